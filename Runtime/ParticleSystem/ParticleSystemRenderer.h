// The renderer of the particle system on the same game object: its
// settings and serialized form, bounds from the system's particles, and
// render nodes whose draw writes the particles' quads on a geometry job
// into the frame's shared buffers and draws them in chunks of the shared
// quad index pattern.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Math/Vector3.h"

class MeshVertexFormat;
class ParticleSystem;

// What the vertex layout reads of the first cached mesh in mesh mode.
struct ParticleLayoutMesh
{
    bool present = false;
    bool normals = false;
    bool tangents = false;
    // Texture coordinate sets 0 to 3, counted up to the highest present.
    int texCoords = 0;
};

enum ParticleRenderMode : uint16_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontalBillboard = 2,
    kParticleRenderVerticalBillboard = 3,
    kParticleRenderMesh = 4,
    kParticleRenderNone = 5,
};

enum ParticleSortMode : uint16_t
{
    kParticleSortNone = 0,
    kParticleSortByDistance = 1,
    kParticleSortOldestInFront = 2,
    kParticleSortYoungestInFront = 3,
};

enum ParticleRenderAlignment : int32_t
{
    kParticleAlignView = 0,
    kParticleAlignWorld = 1,
    kParticleAlignLocal = 2,
    kParticleAlignFacing = 3,
    kParticleAlignVelocity = 4,
};

// Stream ids of the default list and the end marker.
constexpr uint8_t kParticleVertexStreamEnd = 45;
constexpr int kParticleMaxVertexStreams = 45;

// The settings block the geometry jobs copy.
struct ParticleRendererData
{
    uint16_t m_RenderMode = kParticleRenderBillboard;
    uint16_t m_SortMode = kParticleSortNone;
    float m_MinParticleSize = 0.0f;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    float m_ShadowBias = 0.0f;
    int32_t m_RenderAlignment = kParticleAlignView;
    Vector3f m_Pivot{0, 0, 0};
    Vector3f m_Flip{0, 0, 0};
    uint8_t m_UseCustomVertexStreams = 0;
    uint8_t m_EnableGPUInstancing = 1;
    uint8_t m_ApplyActiveColorSpace = 1;
    uint8_t m_AllowRoll = 1;
    uint8_t noiseSumStreamUsed = 0;
    uint8_t noiseImpulseStreamUsed = 0;
    uint32_t streamListHash = 0;
    int32_t trailLightingKey = 0;
    uint8_t customStreams[kParticleMaxVertexStreams + 1] = {0, 1, 3, 4, kParticleVertexStreamEnd};
    uint8_t activeStreams[kParticleMaxVertexStreams + 1] = {};
    uint16_t vertexStride = 0;
    uint16_t customStreamStride = 0;
    uint16_t texCoordCount = 0;
    // The layout of activeStreams and its interned format.
    VertexChannelsInfo vertexChannels{};
    MeshVertexFormat* vertexFormat = nullptr;

    // The number of entries before the end marker.
    int CustomStreamCount() const;
    // Stores the list, keeping at most 45 entries (false when it was cut).
    bool SetCustomStreams(const uint8_t* ids, size_t count);
    // Sizes at least 0 and max at least min; normal direction and flips
    // within [0, 1].
    void CheckConsistency();
};

class GfxBuffer;

// Where one view's preparation put a renderer's geometry: every renderer of
// the view writes into the same vertex and index buffers under one fence,
// each at its own byte offsets (absolute in the buffers, multiples of its
// stride and index size).  Billboards of the view share one quad index
// pattern.  serial names the preparation.
struct ParticlePreparedDraw
{
    uint32_t serial = 0;
    uint32_t fence = 0xFFFFFFFFu;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    // Particles: quads (billboard modes) or a mesh-mode triangle list.
    uint64_t vertexOffset = 0;
    uint64_t indexOffset = 0;
    uint32_t stride = 0;
    uint32_t quads = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint8_t indices32 = 0;
    // Trails: one triangle strip of their own vertices.
    uint32_t trailStride = 0;
    uint64_t trailVertexOffset = 0;
    uint32_t trailVertexCount = 0;
    // The system's particles when the view was prepared.
    uint32_t particleCount = 0;
};

class ParticleSystemRenderer : public Renderer
{
    ZERUZ_OBJECT_TYPE(ParticleSystemRenderer)
    ZERUZ_DECLARE_TRANSFER(ParticleSystemRenderer)
public:
    explicit ParticleSystemRenderer(MemLabelId label);

    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SetDefaultMaterialCount() override;
    void CleanupBeforeDestroy() override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    void BecameVisible() override;
    int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context) override;
    void SetMaterialIDAt(uint32_t index, int32_t materialID) override;

    ParticleRendererData& GetData() { return m_Data; }
    const ParticleRendererData& GetData() const { return m_Data; }
    int32_t GetMaskInteraction() const { return m_MaskInteraction; }
    // 0 none, 1 drawn inside sprite masks, 2 outside them.
    void SetMaskInteraction(int32_t interaction);
    void ApplyMaskInteraction();
    int GetMeshCount() const;
    // Mesh mode: the four mesh references; the meshes fit to draw (one
    // triangle-list or strip sub-mesh, readable data) are cached packed
    // first, with the box around them.
    void SetMesh(int slot, int32_t meshInstanceID);
    int32_t GetMeshID(int slot) const { return m_Mesh[slot & 3].m_InstanceID; }
    int GetCachedMeshCount() const;
    int32_t GetCachedMesh(int index) const { return m_CachedMeshes[index & 3]; }
    // The triangle list of a cached mesh whose only sub-mesh is a strip;
    // empty for triangle lists.
    const std::vector<uint32_t>& GetMeshTriangleCache(int index) const { return m_MeshTriangleCaches[index & 3]; }
    Vector3f GetMeshBoundsSize() const;
    // Rebuilds the layout when the hash is 0 or force is set.
    void RebuildVertexLayout(bool force);

    // The system on the same game object, or null.
    ParticleSystem* GetParticleSystem() const;
    // World bounds from the system's particles, widened by the largest start
    // size, into the renderer scene.
    void UpdateBounds();

    // Per view, before its render nodes are made: the nodes of a
    // shadow-caster pass draw as casters (shadow bias, Facing as View).
    void SetPreparedForShadowPass(bool shadowPass) { m_PreparedForShadowPass = shadowPass; }
    bool IsPreparedForShadowPass() const { return m_PreparedForShadowPass; }
    // The geometry of the latest view prepared; its render nodes draw it.
    const ParticlePreparedDraw& GetPreparedDraw() const { return m_PreparedDraw; }
    ParticlePreparedDraw& GetPreparedDraw() { return m_PreparedDraw; }
    // The cached meshes and the vertex layout brought up to date.
    void RefreshMeshesAndLayout();

    static void InitializeClass();
    static void CleanupClass();
    // The particle systems' transform interest, which the update of this
    // kind takes with its own.
    static void SetSystemTransformInterest(uint64_t mask);

    // The normal bend of billboards from m_NormalDirection.
    static float NormalBendFor(float normalDirection, uint16_t renderMode);

private:
    static void UpdateTransforms(RendererJobData* data, unsigned start, const TransformAccess* accesses, const uint64_t* changeMasks, unsigned count);
    static void FinishUpdatePass(RendererJobData* data, MemLabelId label);
    static void UpdateAllBounds(RendererScene& scene, int32_t frameIndex);
    // The older forms' settings, after a read by name.
    template<class TransferFunction>
    void ConvertOlderVersion(TransferFunction& transfer);

    void UpdateCachedMeshes();

    ParticleRendererData m_Data;
    RendererMeshPPtr m_Mesh[4];
    int32_t m_CachedMeshes[4] = {0, 0, 0, 0};
    std::vector<uint32_t> m_MeshTriangleCaches[4];
    bool m_CachedMeshesValid = false;
    Vector3f m_MeshBoundsMin{0, 0, 0};
    Vector3f m_MeshBoundsMax{0, 0, 0};
    int32_t m_MaskInteraction = 0;
    int32_t m_SceneListIndex = -1;
    bool m_PreparedForShadowPass = false;
    // Set by the update job of the transform when the move carried the
    // system's interest; the main thread brings the system up to date.
    bool m_SystemTransformMoved = false;
    ParticlePreparedDraw m_PreparedDraw;
};

// The active stream list, strides, noise flags, channels and hash of the
// renderer's settings; ids past the last are logged and skipped.
void BuildParticleVertexLayout(ParticleRendererData& data, const ParticleLayoutMesh& mesh, bool instancing);
// The bytes of one instance record of the list, and their part beside the
// transform and colour.
uint32_t GetParticleInstanceStride(const uint8_t* streams, uint32_t* customPart = nullptr);

void RegisterParticleSystemRendererClass();
// The serial of the latest view preparation (0 before the first).
uint32_t GetParticlePrepareSerial();
// The draw ranges of a renderer's quads: chunks of at most 16384 over the
// shared quad pattern.
void BuildParticleQuadRanges(uint32_t particles, std::vector<DrawBuffersRange>& ranges);
// The stream list of the old 14-bit stream mask, in bit order; answers the
// number of ids written (at most 23).
int ConvertParticleStreamMask(uint32_t mask, uint8_t* out);
