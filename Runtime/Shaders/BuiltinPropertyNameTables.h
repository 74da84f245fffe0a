// The fixed texts of the built-in property names: one array of every
// canonical name (per-draw matrices, vectors, matrices, textures, each run
// indexed by its table's index), the old names kept as aliases and the array
// names that stand for a run of elements.  Included by FastPropertyName.cpp only.
#pragma once
#include <cstdint>

namespace builtin_names
{
// These counts cut kNames into runs: per-draw matrices at 0 to 5, vectors at 6 to 126, matrices at
// 127 to 147 and textures at 148 to 172. The tables below store indices relative to their own run,
// so vector 8 is kNames[6 + 8], "zeruz_LightPosition0".
inline constexpr int kPerDrawMatrixCount = 6;
inline constexpr int kVectorCount = 121;
inline constexpr int kMatrixCount = 21;
inline constexpr int kTextureCount = 25;
inline constexpr int kNameCount = kPerDrawMatrixCount + kVectorCount + kMatrixCount + kTextureCount;

// The position of a text is its index, so inserting or moving one shifts the names after it and
// breaks the numbers in the alias and array tables. Four texts, such as "zeruz_MatrixV", stand in
// both the per-draw and the matrix run, so a text alone does not name one slot. Spelling pairs
// such as "gray" and "grey" have an index each.
inline constexpr const char* kNames[kNameCount] = {
    // per-draw matrices
    "zeruz_ObjectToWorld",
    "zeruz_WorldToObject",
    "zeruz_MatrixV",
    "zeruz_MatrixInvV",
    "glstate_matrix_projection",
    "zeruz_MatrixVP",
    // vectors
    "zeruz_LightColor0",
    "zeruz_LightColor1",
    "zeruz_LightColor2",
    "zeruz_LightColor3",
    "zeruz_LightColor4",
    "zeruz_LightColor5",
    "zeruz_LightColor6",
    "zeruz_LightColor7",
    "zeruz_LightPosition0",
    "zeruz_LightPosition1",
    "zeruz_LightPosition2",
    "zeruz_LightPosition3",
    "zeruz_LightPosition4",
    "zeruz_LightPosition5",
    "zeruz_LightPosition6",
    "zeruz_LightPosition7",
    "zeruz_SpotDirection0",
    "zeruz_SpotDirection1",
    "zeruz_SpotDirection2",
    "zeruz_SpotDirection3",
    "zeruz_SpotDirection4",
    "zeruz_SpotDirection5",
    "zeruz_SpotDirection6",
    "zeruz_SpotDirection7",
    "zeruz_LightAtten0",
    "zeruz_LightAtten1",
    "zeruz_LightAtten2",
    "zeruz_LightAtten3",
    "zeruz_LightAtten4",
    "zeruz_LightAtten5",
    "zeruz_LightAtten6",
    "zeruz_LightAtten7",
    "zeruz_VertexLightParams",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0",
    "_LightColor0",
    "_WorldSpaceCameraPos",
    "zeruz_WorldTransformParams",
    "_ProjectionParams",
    "_ScreenParams",
    "_ZBufferParams",
    "zeruz_OrthoParams",
    "_LightPositionRange",
    "_LightProjectionParams",
    "zeruz_Ambient",
    "zeruz_LightmapFade",
    "zeruz_OcclusionMaskSelector",
    "zeruz_ProbesOcclusion",
    "_ShadowOffsets0",
    "_ShadowOffsets1",
    "_ShadowOffsets2",
    "_ShadowOffsets3",
    "_LightShadowData",
    "zeruz_LightShadowBias",
    "_LightSplitsNear",
    "_LightSplitsFar",
    "zeruz_ShadowSplitSpheres0",
    "zeruz_ShadowSplitSpheres1",
    "zeruz_ShadowSplitSpheres2",
    "zeruz_ShadowSplitSpheres3",
    "zeruz_ShadowSplitSqRadii",
    "zeruz_ShadowCascadeScales",
    "zeruz_ShadowFadeCenterAndType",
    "zeruz_ShadowColor",
    "zeruz_LODFade",
    "zeruz_RenderingLayer",
    "zeruz_LightmapST",
    "zeruz_DynamicLightmapST",
    "zeruz_SHAr",
    "zeruz_SHAg",
    "zeruz_SHAb",
    "zeruz_SHBr",
    "zeruz_SHBg",
    "zeruz_SHBb",
    "zeruz_SHC",
    "_Time",
    "_LastTime",
    "_SinTime",
    "_CosTime",
    "_PiTime",
    "zeruz_DeltaTime",
    "zeruz_4LightPosX0",
    "zeruz_4LightPosY0",
    "zeruz_4LightPosZ0",
    "zeruz_4LightAtten0",
    "zeruz_FogStart",
    "zeruz_FogEnd",
    "zeruz_FogDensity",
    "zeruz_FogColor",
    "zeruz_FogParams",
    "zeruz_CameraWorldClipPlanes0",
    "zeruz_CameraWorldClipPlanes1",
    "zeruz_CameraWorldClipPlanes2",
    "zeruz_CameraWorldClipPlanes3",
    "zeruz_CameraWorldClipPlanes4",
    "zeruz_CameraWorldClipPlanes5",
    "zeruz_AmbientSky",
    "zeruz_AmbientEquator",
    "zeruz_AmbientGround",
    "zeruz_IndirectSpecColor",
    "zeruz_SpecCube0_HDR",
    "zeruz_SpecCube0_BoxMax",
    "zeruz_SpecCube0_BoxMin",
    "zeruz_SpecCube0_ProbePosition",
    "zeruz_SpecCube1_HDR",
    "zeruz_SpecCube1_BoxMax",
    "zeruz_SpecCube1_BoxMin",
    "zeruz_SpecCube1_ProbePosition",
    "zeruz_BillboardNormal",
    "zeruz_BillboardTangent",
    "zeruz_BillboardCameraParams",
    "zeruz_ProbeVolumeMin",
    "zeruz_ProbeVolumeSizeInv",
    "zeruz_ProbeVolumeParams",
    "zeruz_StereoEyeIndex",
    "zeruz_LightIndicesOffsetAndCount",
    "zeruz_4LightIndices0",
    "zeruz_4LightIndices1",
    "zeruz_ReflectionProbeIndicesOffsetAndCount",
    "zeruz_MotionVectorsParams",
    "zeruz_HalfStereoSeparation",
    // matrices
    "glstate_matrix_projection",
    "zeruz_MatrixV",
    "zeruz_MatrixInvV",
    "zeruz_MatrixVP",
    "zeruz_WorldToCamera",
    "zeruz_CameraToWorld",
    "zeruz_WorldToShadow0",
    "zeruz_WorldToShadow1",
    "zeruz_WorldToShadow2",
    "zeruz_WorldToShadow3",
    "zeruz_LightmapMatrix",
    "zeruz_Projector",
    "zeruz_ProjectorDistance",
    "zeruz_ProjectorClip",
    "zeruz_GUIClipTextureMatrix",
    "zeruz_WorldToLight",
    "zeruz_CameraProjection",
    "zeruz_CameraInvProjection",
    "zeruz_ProbeVolumeWorldToObject",
    "zeruz_MatrixPreviousM",
    "zeruz_MatrixPreviousMI",
    // textures
    "white",
    "black",
    "red",
    "gray",
    "grey",
    "linearGray",
    "linearGrey",
    "grayscaleRamp",
    "greyscaleRamp",
    "bump",
    "blackCube",
    "lightmap",
    "zeruz_Lightmap",
    "zeruz_LightmapInd",
    "zeruz_ShadowMask",
    "zeruz_DynamicLightmap",
    "zeruz_DynamicDirectionality",
    "zeruz_DynamicNormal",
    "_DitherMaskLOD",
    "_DitherMaskLOD2D",
    "zeruz_RandomRotation16",
    "zeruz_NHxRoughness",
    "zeruz_SpecCube0",
    "zeruz_SpecCube1",
    "zeruz_ProbeVolumeSH",
};
// The array's length comes from kNameCount, so this pins the sum 6 + 121 + 21 + 25 = 173. A run's
// count and its list of texts have to change together.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == 173, "173 canonical names");

// A second text for a name that already has an index; it adds no slot of its own.
struct Alias
{
    const char* name;
    // Counted from the start of the alias's own run, not from the start of kNames.
    uint32_t index;
};

// Both targets lie in the per-draw run, so 0 here is "zeruz_ObjectToWorld" and not vector 0.
inline constexpr Alias kPerDrawMatrixAliases[] = {
    {"_Object2World", 0},
    {"_World2Object", 1},
};
// An index is the start of the property's run plus the light number: light 2's position is 8 + 2 =
// 10 and its attenuation 24 + 2 = 26. The canonical runs hold eight lights, but old names exist
// for lights 0 to 3.
inline constexpr Alias kVectorAliases[] = {
    {"glstate_light0_diffuse", 0}, // zeruz_LightColor0
    {"glstate_light1_diffuse", 1}, // zeruz_LightColor1
    {"glstate_light2_diffuse", 2}, // zeruz_LightColor2
    {"glstate_light3_diffuse", 3}, // zeruz_LightColor3
    {"glstate_light0_position", 8}, // zeruz_LightPosition0
    {"glstate_light1_position", 9}, // zeruz_LightPosition1
    {"glstate_light2_position", 10}, // zeruz_LightPosition2
    {"glstate_light3_position", 11}, // zeruz_LightPosition3
    {"glstate_light0_attenuation", 24}, // zeruz_LightAtten0
    {"glstate_light1_attenuation", 25}, // zeruz_LightAtten1
    {"glstate_light2_attenuation", 26}, // zeruz_LightAtten2
    {"glstate_light3_attenuation", 27}, // zeruz_LightAtten3
    {"glstate_light0_spotDirection", 16}, // zeruz_SpotDirection0
    {"glstate_light1_spotDirection", 17}, // zeruz_SpotDirection1
    {"glstate_light2_spotDirection", 18}, // zeruz_SpotDirection2
    {"glstate_light3_spotDirection", 19}, // zeruz_SpotDirection3
};
// Several old texts may share an index: "_World2Shadow", "_World2Shadow0" and their "zeruz_" forms
// all give 6. The old names without a number stand for the first matrix alone, while
// "zeruz_WorldToShadow" is listed in kMatrixArrays as a run of four.
inline constexpr Alias kMatrixAliases[] = {
    {"_World2Shadow", 6}, // zeruz_WorldToShadow0
    {"_World2Shadow0", 6}, // zeruz_WorldToShadow0
    {"_World2Shadow1", 7}, // zeruz_WorldToShadow1
    {"_World2Shadow2", 8}, // zeruz_WorldToShadow2
    {"_World2Shadow3", 9}, // zeruz_WorldToShadow3
    {"zeruz_World2Shadow", 6}, // zeruz_WorldToShadow0
    {"zeruz_World2Shadow0", 6}, // zeruz_WorldToShadow0
    {"zeruz_World2Shadow1", 7}, // zeruz_WorldToShadow1
    {"zeruz_World2Shadow2", 8}, // zeruz_WorldToShadow2
    {"zeruz_World2Shadow3", 9}, // zeruz_WorldToShadow3
    {"_WorldToCamera", 4}, // zeruz_WorldToCamera
    {"_CameraToWorld", 5}, // zeruz_CameraToWorld
    {"_GUIClipTextureMatrix", 14}, // zeruz_GUIClipTextureMatrix
    {"_LightMatrix0", 15}, // zeruz_WorldToLight
    {"_Projector", 11}, // zeruz_Projector
    {"_ProjectorDistance", 12}, // zeruz_ProjectorDistance
    {"_ProjectorClip", 13}, // zeruz_ProjectorClip
};

// A name without an element number that covers neighbouring slots. These bare names do not occur
// in kNames themselves.
struct ArrayName
{
    const char* name;
    uint32_t firstIndex;
    // The last slot covered is firstIndex + count - 1: {56, 4} covers 56 to 59.
    uint16_t count;
};

// An entry is right only while its elements stay adjacent and in order in kNames. The clip planes
// take 90 to 95, and "zeruz_AmbientSky" follows at 96. "_LightColor0", vector 35, is a separate
// name and no part of the "zeruz_LightColor" run at 0 to 7.
inline constexpr ArrayName kVectorArrays[] = {
    {"zeruz_LightColor", 0, 8},
    {"zeruz_LightPosition", 8, 8},
    {"zeruz_SpotDirection", 16, 8},
    {"zeruz_LightAtten", 24, 8},
    {"_ShadowOffsets", 48, 4},
    {"zeruz_ShadowSplitSpheres", 56, 4},
    {"zeruz_CameraWorldClipPlanes", 90, 6},
};
// Covers matrices 6 to 9, the same slots the numbered shadow aliases point to.
inline constexpr ArrayName kMatrixArrays[] = {
    {"zeruz_WorldToShadow", 6, 4},
};
} // namespace builtin_names
