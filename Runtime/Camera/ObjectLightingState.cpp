/*
 * Writes per-object lighting values (harmonics, LOD fade, probe volume, reflection probes,
 * transform sign) into the device's built-in value store, and resets a lighting snapshot. Names
 * are resolved to slots, mostly once and then kept in function statics. Each Begin puts defaults
 * into the store and resets the state's own copy, so it has to run before the first Set of a loop.
 * The LOD fade state compares before writing; the harmonics and probe volume states write on each
 * Set call. Vector writes go through one helper that also raises the store's changed flag.
 */
#include "Runtime/Camera/ObjectLightingState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/LODFade.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/BuiltinTextures.h"

namespace
{
// The slot starts at -1 and callers index the store with the result unchecked, so a name passed
// here must be a known built-in vector.
int ObjectLightingVector(const char* name)
{
    int slot = -1;
    FindBuiltinVector(name, &slot);
    return slot;
}

int ObjectLightingTexture(const char* name)
{
    int slot = -1;
    FindBuiltinTexture(name, &slot);
    return slot;
}

// There is one changed flag for the whole store. Code that writes through GetVector, GetMatrix or
// GetTexture directly does not raise it and must either set it or also call this helper.
void ObjectLightingSet(BuiltinValueStore& store, int slot, float x, float y, float z, float w)
{
    store.GetVector(slot) = ShaderVector4f{x, y, z, w};
    store.changed = 1;
}

// Rows follow the slot order in ObjectLightingWriteSH: three SHA, three SHB, then SHC. The default
// is zero lighting with 1 in the last row's w.
const float kObjectDefaultSH[7][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}};

void ObjectLightingWriteSH(BuiltinValueStore& store, const float v[7][4])
{
    // Looked up on the first call only. The order of the names must match the rows of v.
    static const int slots[7] = {ObjectLightingVector("zeruz_SHAr"), ObjectLightingVector("zeruz_SHAg"), ObjectLightingVector("zeruz_SHAb"),
                                 ObjectLightingVector("zeruz_SHBr"), ObjectLightingVector("zeruz_SHBg"), ObjectLightingVector("zeruz_SHBb"),
                                 ObjectLightingVector("zeruz_SHC")};
    for (int i = 0; i < 7; ++i)
        ObjectLightingSet(store, slots[i], v[i][0], v[i][1], v[i][2], v[i][3]);
}

} // namespace

// Keeps the ambient probe twice: the 27 raw coefficients and the seven shader vectors made from
// them.
void CaptureLightingSnapshot(LightingSnapshot& snapshot, const SphericalHarmonicsL2& ambientProbe, float realtimeProbeScale)
{
    std::memcpy(snapshot.ambientProbe, ambientProbe.sh, sizeof(snapshot.ambientProbe));
    ambientProbe.GetShaderConstants(snapshot.ambientVectors);
    snapshot.realtimeProbeScale = realtimeProbeScale;
    // Clears the light-probe pointers so that a reused snapshot does not keep those of an earlier
    // capture. A caller with light probes has to fill them and the flags after this call.
    snapshot.probeSet = nullptr;
    snapshot.bakedCoefficients = nullptr;
    snapshot.occlusion = nullptr;
    snapshot.realtimeCoefficients = nullptr;
    snapshot.flags = 0;
}

void SetWorldTransformSign(BuiltinValueStore& store, bool oddNegativeScale)
{
    static const int slot = ObjectLightingVector("zeruz_WorldTransformParams");
    // Read, change and write back: only w belongs to the sign, and x, y and z keep what is in the
    // store.
    ShaderVector4f v = store.GetVector(slot);
    v.w = oddNegativeScale ? -1.0f : 1.0f;
    store.GetVector(slot) = v;
    store.changed = 1;
}

void SetDeviceLODFade(BuiltinValueStore& store, ShaderKeywordSet& keywords, float fade)
{
    static const int slot = ObjectLightingVector("zeruz_LODFade");
    static const ShaderKeyword keyword = GetShaderKeywordIndex("LOD_FADE_CROSSFADE");
    float v[4];
    LODFadeVector(fade, v);
    ObjectLightingSet(store, slot, v[0], v[1], v[2], v[3]);
    if (fade > 0.0f)
        keywords.Enable(keyword);
    else
        keywords.Disable(keyword);
}

// Resets the store and last together. Set trusts last to mirror the store, so changing one without
// the other would make it skip a needed write.
void ObjectLODFadeState::Begin(BuiltinValueStore& store)
{
    static const int slot = ObjectLightingVector("zeruz_LODFade");
    ObjectLightingSet(store, slot, 0, 0, 0, 0);
    last = 0.0f;
}

bool ObjectLODFadeState::Set(BuiltinValueStore& store, ShaderKeywordSet& keywords, float fade)
{
    if (LODFadeEquivalent(fade, last))
        return false;
    SetDeviceLODFade(store, keywords, fade);
    // Updated only after a real write. Small changes that were skipped are thus measured against
    // the value in the store and cannot add up unnoticed.
    last = fade;
    return true;
}

// Default harmonics go with the LIGHTPROBE_SH keyword off, for objects that get no probe lighting
// of their own.
void ObjectSHState::Begin(BuiltinValueStore& store, ShaderKeywordSet& keywords)
{
    static const ShaderKeyword keyword = GetShaderKeywordIndex("LIGHTPROBE_SH");
    std::memcpy(current, kObjectDefaultSH, sizeof(current));
    keywords.Disable(keyword);
    ObjectLightingWriteSH(store, current);
}

// Writes without comparing. current keeps a copy of the vectors last written, which a caller can
// test against before calling.
void ObjectSHState::Set(BuiltinValueStore& store, ShaderKeywordSet& keywords, const float vectors[7][4], bool enabled)
{
    static const ShaderKeyword keyword = GetShaderKeywordIndex("LIGHTPROBE_SH");
    if (enabled)
        keywords.Enable(keyword);
    else
        keywords.Disable(keyword);
    std::memcpy(current, vectors, sizeof(current));
    ObjectLightingWriteSH(store, current);
}

// Describes "no volume": x of the params is 0, as Set writes for an invalid volume, and the matrix
// is the identity. The matrix and texture writes rely on the vector writes before them to raise
// the changed flag.
void ObjectProbeVolumeState::Begin(BuiltinValueStore& store)
{
    static const int minSlot = ObjectLightingVector("zeruz_ProbeVolumeMin");
    static const int sizeSlot = ObjectLightingVector("zeruz_ProbeVolumeSizeInv");
    static const int paramsSlot = ObjectLightingVector("zeruz_ProbeVolumeParams");
    int matrixSlot = -1;
    FindBuiltinMatrix("zeruz_ProbeVolumeWorldToObject", &matrixSlot);
    lastVolume = -1;
    const float inf = std::numeric_limits<float>::infinity();
    ObjectLightingSet(store, minSlot, -inf, -inf, -inf, 0.0f);
    ObjectLightingSet(store, sizeSlot, 1, 1, 1, 0);
    ObjectLightingSet(store, paramsSlot, 0, 1, 1, 0);
    store.GetMatrix(matrixSlot).SetIdentity();
    // Shaders that sample the volume still find a 3D texture.
    static const int textureSlot = ObjectLightingTexture("zeruz_ProbeVolumeSH");
    TextureValue& t = store.GetTexture(textureSlot);
    t.textureId = static_cast<int32_t>(GetDefaultTextureID(3).m_ID);
    t.textureDimension = 3;
}

void ObjectProbeVolumeState::Set(BuiltinValueStore& store, const ProbeVolumeRecord& v, int probeUsage, bool valid)
{
    static const int minSlot = ObjectLightingVector("zeruz_ProbeVolumeMin");
    static const int sizeSlot = ObjectLightingVector("zeruz_ProbeVolumeSizeInv");
    static const int paramsSlot = ObjectLightingVector("zeruz_ProbeVolumeParams");
    static const int textureSlot = ObjectLightingTexture("zeruz_ProbeVolumeSH");
    int matrixSlot = -1;
    FindBuiltinMatrix("zeruz_ProbeVolumeWorldToObject", &matrixSlot);
    const Vector3f half = v.size * 0.5f;
    // The minimum corner in each axis: a centre of 5 with a size of 4 gives 3.
    ObjectLightingSet(store, minSlot, v.centre.x - half.x, v.centre.y - half.y, v.centre.z - half.z, 0.0f);
    // A volume that is invalid, tiny or flat in one axis gets 1s, which keeps a zero side out of
    // the divisions.
    if (valid && Magnitude(v.size) > 0.00001f && v.size.x != 0.0f && v.size.y != 0.0f && v.size.z != 0.0f)
        ObjectLightingSet(store, sizeSlot, 0.5f / v.size.x, 0.5f / v.size.y, 0.5f / v.size.z, 0.0f);
    else
        ObjectLightingSet(store, sizeSlot, 1, 1, 1, 0);
    ObjectLightingSet(store, paramsSlot, valid ? 1.0f : 0.0f, v.flag != 0 ? 1.0f : 0.0f, v.scale, 0.0f);
    store.GetMatrix(matrixSlot) = v.worldToObject;
    TextureValue& t = store.GetTexture(textureSlot);
    // Probe usage 3 selects the record's second texture; other usages take the first.
    t.textureId = probeUsage == 3 ? v.secondTextureID : v.textureID;
    t.textureDimension = 3;
}

// Writes the vectors of both probes but not their cube textures; the textureID of a slot is not
// used here.
void WriteReflectionProbePair(BuiltinValueStore& store, const ReflectionProbePair& pair)
{
    static const char* const names[2][4] = {
        {"zeruz_SpecCube0_HDR", "zeruz_SpecCube0_BoxMax", "zeruz_SpecCube0_BoxMin", "zeruz_SpecCube0_ProbePosition"},
        {"zeruz_SpecCube1_HDR", "zeruz_SpecCube1_BoxMax", "zeruz_SpecCube1_BoxMin", "zeruz_SpecCube1_ProbePosition"}};
    for (int p = 0; p < 2; ++p)
    {
        const ReflectionProbeSlot& s = pair.probe[p];
        ObjectLightingSet(store, ObjectLightingVector(names[p][0]), s.hdr[0], s.hdr[1], s.hdr[2], s.hdr[3]);
        ObjectLightingSet(store, ObjectLightingVector(names[p][1]), s.boxCentre[0] + s.boxExtents[0], s.boxCentre[1] + s.boxExtents[1],
                          s.boxCentre[2] + s.boxExtents[2], 1.0f);
        // The pair's blend travels in w of the first probe's box minimum; the second probe has 1
        // there. Corners are centre plus or minus extents, so a centre of 2 with extents of 3
        // spans -1 to 5.
        ObjectLightingSet(store, ObjectLightingVector(names[p][2]), s.boxCentre[0] - s.boxExtents[0], s.boxCentre[1] - s.boxExtents[1],
                          s.boxCentre[2] - s.boxExtents[2], p == 0 ? pair.blend : 1.0f);
        ObjectLightingSet(store, ObjectLightingVector(names[p][3]), s.position[0], s.position[1], s.position[2], s.position[3]);
    }
}

// Resets the caller's pair and the store to the same empty state, so later comparisons against the
// pair hold.
void BeginObjectReflectionProbes(BuiltinValueStore& store, ReflectionProbePair& pair)
{
    pair = ReflectionProbePair{};
    WriteReflectionProbePair(store, pair);
    static const int cube0 = ObjectLightingTexture("zeruz_SpecCube0");
    static const int cube1 = ObjectLightingTexture("zeruz_SpecCube1");
    store.GetTexture(cube0).textureId = 0;
    store.GetTexture(cube1).textureId = 0;
    // The texture ids above were written directly, without the helper that raises this flag.
    store.changed = 1;
}
