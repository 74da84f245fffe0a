// The shape module: where each new particle starts and which way it leaves.
// Its settings with their serialized form (older data converted by the safe
// reader), the placement of new particles on every primitive shape in
// groups of four with a one-lane twin, the texture that tints and clips new
// particles, and the box the shape contributes to closed-form bounds.
//
// Emission from meshes and sprites keeps its settings and references here;
// the sources themselves are resolved elsewhere (on the main thread, before
// a pass), so those types place nothing until their tables are filled.
#pragma once
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/Utilities/dynamic_array.h"

class ParticleSystemParticles;
class SharedMeshData;
struct MeshSkinningRecord;
struct ParticleSystemReadOnlyState;
struct ParticleSystemPlayback;

enum ShapeType : int32_t
{
    kShapeSphere = 0,
    kShapeSphereShell = 1,
    kShapeHemisphere = 2,
    kShapeHemisphereShell = 3,
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeShell = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeShell = 9,
    kShapeCircle = 10,
    kShapeCircleEdge = 11,
    kShapeEdge = 12,
    kShapeMeshRenderer = 13,
    kShapeSkinnedMeshRenderer = 14,
    kShapeBoxShell = 15,
    kShapeBoxEdge = 16,
    kShapeDonut = 17,
    kShapeRectangle = 18,
    kShapeSprite = 19,
    kShapeSpriteRenderer = 20,
};

enum MultiModeMode : int32_t
{
    kMultiModeRandom = 0,
    kMultiModeLoop = 1,
    kMultiModePingPong = 2,
    kMultiModeBurstSpread = 3,
};

enum MeshPlacementMode : int32_t
{
    kMeshVertex = 0,
    kMeshEdge = 1,
    kMeshTriangle = 2,
};

// A reference to an object of the named class, kept as its instance id and
// serialized in the reference form ("m_FileID", "m_PathID") under the type
// name "PPtr<Class>" without needing the class itself here.
template<const char* TypeName>
struct ShapeObjectReference
{
    int32_t m_InstanceID = 0;
    static const char* GetTypeString() { return TypeName; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
extern const char kShapeMeshTypeName[];
extern const char kShapeMeshRendererTypeName[];
extern const char kShapeSkinnedMeshRendererTypeName[];
extern const char kShapeSpriteTypeName[];
extern const char kShapeSpriteRendererTypeName[];
extern const char kShapeTexture2DTypeName[];

// A sampled setting: its extent, how values are drawn over it, the quantum
// as a fraction of the extent and the sweep speed of the loop modes.  The
// has-value flag and the clamp of value are fixed at construction.
struct MultiModeParameter
{
    enum ValueClamp : uint8_t
    {
        kClampNone,
        kClampRadius,  // value >= 0.0001
        kClampArc,     // value in 0..360
    };
    MultiModeParameter(MemLabelId label, bool withValue, ValueClamp valueClamp) : speed(label), hasValue(withValue), clamp(valueClamp) {}
    void Reset(float v)
    {
        value = v;
        mode = kMultiModeRandom;
        spread = 0.0f;
        speed.Reset(kMinMaxCurveConstant, 1.0f);
    }
    static const char* GetTypeString() { return "MultiModeParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float value = 0.0f;
    int32_t mode = kMultiModeRandom;
    float spread = 0.0f;
    MinMaxCurve speed;
    bool hasValue;
    ValueClamp clamp;
};

// The texture sampling set-up of one batch: the module's texels (RGBA, a
// byte a channel, row-major) and its texture settings.
struct ShapeTextureSampler
{
    const ColorRGBA32* pixels = nullptr;
    size_t pixelCount = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t clipChannel = 3;
    int32_t clipThreshold = 0;  // trunc(threshold x 256)
    bool colorAffects = true;
    bool alphaAffects = true;
    bool bilinear = false;

    bool HasTexels() const { return pixels != nullptr && pixelCount != 0 && width > 0 && height > 0; }
    // Four texels at (u, v), or one: coordinates clamped to 0.9999, nearest
    // or bilinear, then the clip and affect rules.  The twins give the same
    // bytes.
    void Sample4(const float u[4], const float v[4], ColorRGBA32 out[4]) const;
    ColorRGBA32 Sample1(float u, float v) const;
    ColorRGBA32 ApplyClip(ColorRGBA32 texel) const;
};

// A primitive of the mesh sampling tables: a triangle's area or a line's
// length, its three vertex numbers (a line repeats its second) and the slot
// of its submesh.
struct MeshPrimitive
{
    float size = 0.0f;
    uint32_t index0 = 0, index1 = 0, index2 = 0;
    int32_t slot = 0;
};
struct PrimitiveLookupEntry
{
    float start = 0.0f;
    int32_t primitive = 0;
};

class ShapeModule : public ParticleSystemModule
{
public:
    explicit ShapeModule(MemLabelId label);
    void Reset() override;
    static const char* GetTypeString() { return "ShapeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Reseeds the four generators from the system's seed (seed + 367 k for
    // generator k) and sets the loop phases and the mesh counter to 0.
    void ResetSeed(const ParticleSystemReadOnlyState& ro);
    // Advances the loop phases of radius, arc and mesh spawn by dt at the
    // speed curves' upper values at the playback's normalised time.
    void UpdatePhases(const ParticleSystemReadOnlyState& ro, const ParticleSystemPlayback& state, float dt);

    // Places particles [first, count) of the store: adds the shape offset
    // to each position and overwrites each velocity with the unit emission
    // direction (both through the emitter matrix's 3x3 part).  Particle k of
    // the batch was emitted at clamp(emissionStep x (emissionOffset + k),
    // 0, 1) of the interval (loop modes).  Groups of four are read and
    // written whole, so the store must be padded to a multiple of 4.
    // random: the generators to draw from (the module's own when null).
    void PlaceNewParticles(const ParticleSystemPlayback& state, ParticleSystemParticles& ps, float emissionStep, float emissionOffset,
                           const Matrix4x4f& emitterMatrix, size_t first, bool allowAxis, size_t batchCount, XorShiftRandom4* random = nullptr);
    // The same one particle at a time, each with its own generator: the
    // same bits.
    void PlaceNewParticles1(const ParticleSystemPlayback& state, ParticleSystemParticles& ps, float emissionStep, float emissionOffset,
                            const Matrix4x4f& emitterMatrix, size_t first, bool allowAxis, size_t batchCount, XorShiftRandom4* random = nullptr);

    // The box that holds every start position grown by the travel along
    // every direction the shape gives, in the emitter's space; travel is
    // (near, far) and may be rewritten to its absolute values.
    void ComputeEmissionBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& emitterScale, float& nearTravel, float& farTravel) const;

    // Whether the shape's sampling can be predicted in closed form: the
    // round shapes with arcs in random mode, the edge with its radius in
    // random mode.
    bool SupportsProceduralSimulation() const;

    // Rebuilds primitives, primitiveLookup and slotColors from the shared
    // data of the source (null: no source, empty tables).  False, with the
    // tables empty, when a used submesh is of quads or another topology
    // without primitives here, or the data has no positions.  Triangles
    // with a vertex number beyond the vertex count are left out.
    bool BuildMeshSamplingTables(const SharedMeshData* data);
    // Drops the reference on meshData and the skinned pose after a pass.
    void ReleaseEmissionData();
    // Whether the type emits from a mesh or sprite source.
    bool IsMeshType() const;

    // The texture's pixels as read for sampling (empty: no texture).
    void SetTexturePixels(const ColorRGBA32* pixels, int32_t width, int32_t height);
    ShapeTextureSampler MakeTextureSampler() const;

    // Settings.
    int32_t type;
    MultiModeParameter radius;
    float angle;
    float length;
    float radiusThickness;
    float donutRadius;
    Vector3f boxThickness;
    MultiModeParameter arc;
    Vector3f m_Position;
    Vector3f m_Rotation;
    Vector3f m_Scale;
    int32_t placementMode;
    int32_t m_MeshMaterialIndex;
    float m_MeshNormalOffset;
    bool m_UseMeshMaterialIndex;
    bool m_UseMeshColors;
    MultiModeParameter m_MeshSpawn;
    ShapeObjectReference<kShapeMeshTypeName> m_Mesh;
    ShapeObjectReference<kShapeMeshRendererTypeName> m_MeshRenderer;
    ShapeObjectReference<kShapeSkinnedMeshRendererTypeName> m_SkinnedMeshRenderer;
    ShapeObjectReference<kShapeSpriteTypeName> m_Sprite;
    ShapeObjectReference<kShapeSpriteRendererTypeName> m_SpriteRenderer;
    ShapeObjectReference<kShapeTexture2DTypeName> m_Texture;
    int32_t m_TextureClipChannel;
    float m_TextureClipThreshold;
    bool m_TextureColorAffectsParticles;
    bool m_TextureAlphaAffectsParticles;
    bool m_TextureBilinearFiltering;
    int32_t m_TextureUVChannel;
    float randomDirectionAmount;
    float sphericalDirectionAmount;
    float randomPositionAmount;
    bool alignToDirection;

    // Runtime state, never serialized.
    XorShiftRandom4 random;
    float radiusPhase = 0.0f, radiusPhasePrevious = 0.0f;
    float arcPhase = 0.0f, arcPhasePrevious = 0.0f;
    float meshSpawnPhase = 0.0f, meshSpawnPhasePrevious = 0.0f;
    int32_t meshEmittedCount = 0;

    // The emission source's tables and bounds (centre, extent); empty until
    // a source is resolved.
    float totalSize = 0.0f;
    int32_t verticesPerPrimitive = 3;
    Vector3f cachedBoundsCenter;
    Vector3f cachedBoundsExtent;
    dynamic_array<MeshPrimitive> primitives;
    dynamic_array<PrimitiveLookupEntry> primitiveLookup;
    // The running sum of the sizes up to and including each primitive, as
    // the tables summed them: the search finds a primitive by bisection.
    dynamic_array<float> primitiveEnds;
    dynamic_array<ColorRGBA32> slotColors;
    dynamic_array<ColorRGBA32> texturePixels;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    // The source's shared data held for emission (one reference, taken and
    // dropped by the system around its passes), the mesh the tables were
    // built from and the settings they were built for.
    const SharedMeshData* meshData = nullptr;
    // The skinned source's current pose, held like meshData; its vertices
    // are placed as the pose deforms them.
    MeshSkinningRecord* skinning = nullptr;
    int32_t cachedMeshID = 0;
    int32_t cachedMaterialIndex = 0;
    bool cachedUseMeshMaterialIndex = false;
    bool cachedUseMeshColors = true;
    // The texture whose pixels texturePixels holds (its instance id; 0 for
    // none): the pixels are read again only when the texture changes.
    int32_t cachedTextureID = 0;
};

// The fast approximations of the placement, four lanes and one, exposed for
// their tests: sine and cosine of an angle in turns, and the cube root.
void ShapeSinCosTurns4(const float turns[4], float sinOut[4], float cosOut[4]);
void ShapeCubeRoot4(const float v[4], float out[4]);
