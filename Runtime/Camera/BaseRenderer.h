// What culling and the render loops see of anything drawable: the transform
// data an update pass writes, the settings every render node copies, the
// sorting words, and the operation that fills a render node.  Scene
// renderers (Renderer, its second base) and transient renderers share it.
#pragma once
#include <atomic>
#include <cstdint>

#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix4x4.h"

enum RendererType : int
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 3,
    kRendererTilemap = 4,
    kRendererTrail = 5,
    kRendererLine = 6,
    kRendererParticleSystem = 7,
    kRendererBillboard = 8,
    kRendererVFX = 9,
    kRendererSpriteMask = 10,
    kRendererSpriteShape = 11,
    kRendererIntermediate = 12,
    kRendererQuadTreeBatchedNode = 13,
    kRendererTypeCount = 14,
};
const char* GetRendererTypeName(int type);

enum BaseRendererFlagBits : uint32_t
{
    kRendererTypeMask = 0x3Fu,
    kRendererCastShadowsShift = 6,
    kRendererCastShadowsMask = 3u << 6,
    kRendererReceiveShadowsBit = 1u << 8,
    kRendererLastPositionsBit = 1u << 9,  // keeps last frame's vertex positions
    kRendererMotionVectorsShift = 10,
    kRendererMotionVectorsMask = 3u << 10,
    kRendererVisibleBit = 1u << 12,
    kRendererReflectionProbeShift = 13,
    kRendererReflectionProbeMask = 3u << 13,
    kRendererLightProbeShift = 15,
    kRendererLightProbeMask = 7u << 15,
    kRendererDynamicOccludeeBit = 1u << 18,
};

enum : uint32_t
{
    kNoSortingGroup = 0xFFFFFu,
};

// The block an update pass writes: world matrix onwards.
struct RendererTransformInfo
{
    Matrix4x4f worldMatrix;
    Matrix4x4f prevWorldMatrix;
    AABB worldAABB;
    AABB localAABB;
    int32_t transformType = 0;
    int32_t prevMatrixFrame = -1;
};

enum : uint32_t
{
    kRendererDataDefaultFlags = 0x40540u,  // casts and receives shadows, motion vectors 1, dynamic occludee
    kRendererDataDefaultMask = 0x7FFFFu,   // the bits InitRendererData sets
};

struct LightProbeContext;
struct PageAllocatedList;

// What render-node preparation hands a visible renderer: the node to fill
// and the page list its per-frame arrays come from.
struct RenderNodeContext
{
    float lodFade = 0.0f;
    uint32_t nodeIndex = 0;
    PageAllocatedList* pageList = nullptr;
    const LightProbeContext* lightProbes = nullptr;
};

class ShaderPropertySheet;

class BaseRenderer
{
public:
    explicit BaseRenderer(int rendererType);
    virtual ~BaseRenderer() {}

    // Fills queue.nodes[context.nodeIndex]; answers that index, or -1 when
    // there is nothing to draw.
    virtual int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context) = 0;
    // The visibility callbacks of the renderer's type, for this renderer alone.
    virtual void InvokeVisibilityCallbacks();
    virtual uint32_t GetLayer() const = 0;
    virtual uint32_t GetMaterialCount() const = 0;
    virtual int32_t GetMaterialID(uint32_t index) const = 0;
    virtual int32_t GetStaticBatchMeshID() const { return 0; }
    virtual int GetSortingEntryCount() const { return 1; }
    virtual uint32_t GetSortingGroupID(int entry = 0) const { (void)entry; return m_SortingGroupWord >> 12; }
    virtual void SetSortingGroupID(uint32_t id, int entry = 0) { (void)entry; m_SortingGroupWord = (m_SortingGroupWord & 0xFFFu) | ((id & 0xFFFFFu) << 12); }
    virtual uint32_t GetSortingGroupOrder(int entry = 0) const { (void)entry; return m_SortingGroupWord & 0xFFFu; }
    virtual void SetSortingGroupOrder(uint32_t order, int entry = 0) { (void)entry; m_SortingGroupWord = (m_SortingGroupWord & ~0xFFFu) | (order & 0xFFFu); }
    virtual uint64_t GetSortingData(int entry = 0) const { (void)entry; return (static_cast<uint64_t>(m_SortingGroupWord) << 32) | m_SortKey; }
    virtual void SetSortingData(uint64_t data, int entry = 0) { (void)entry; m_SortKey = static_cast<uint32_t>(data); m_SortingGroupWord = static_cast<uint32_t>(data >> 32); }

    // Culling's collection jobs read the type bits on workers while the main
    // thread marks the renderer visible in the same word, so both sides of
    // that pair go through atomic accesses; the type bits never change.
    int GetRendererType() const { return static_cast<int>(LoadRendererFlags() & kRendererTypeMask); }
    uint32_t GetRendererFlags() const { return m_RendererFlags; }
    bool IsVisibleFlagSet() const { return (LoadRendererFlags() & kRendererVisibleBit) != 0; }
    int GetCastShadows() const { return static_cast<int>((m_RendererFlags & kRendererCastShadowsMask) >> kRendererCastShadowsShift); }
    void SetCastShadows(int mode) { SetPackedBits(kRendererCastShadowsMask, kRendererCastShadowsShift, static_cast<uint32_t>(mode)); }
    bool GetReceiveShadows() const { return (m_RendererFlags & kRendererReceiveShadowsBit) != 0; }
    void SetReceiveShadows(bool v) { SetPackedBits(kRendererReceiveShadowsBit, 8, v ? 1 : 0); }
    int GetMotionVectors() const { return static_cast<int>((m_RendererFlags & kRendererMotionVectorsMask) >> kRendererMotionVectorsShift); }
    // 0 off, 1 blend probes, 2 blend probes and the sky, 3 simple.
    void SetReflectionProbeUsage(int usage) { SetPackedBits(kRendererReflectionProbeMask, kRendererReflectionProbeShift, static_cast<uint32_t>(usage)); }
    int GetReflectionProbeUsage() const { return static_cast<int>((m_RendererFlags & kRendererReflectionProbeMask) >> kRendererReflectionProbeShift); }
    void SetLightProbeUsage(int usage) { SetPackedBits(kRendererLightProbeMask, kRendererLightProbeShift, static_cast<uint32_t>(usage)); }
    int GetLightProbeUsage() const { return static_cast<int>((m_RendererFlags & kRendererLightProbeMask) >> kRendererLightProbeShift); }
    bool GetDynamicOccludee() const { return (m_RendererFlags & kRendererDynamicOccludeeBit) != 0; }
    void SetDynamicOccludee(bool v) { SetPackedBits(kRendererDynamicOccludeeBit, 18, v ? 1 : 0); }

    uint32_t GetSortKey() const { return m_SortKey; }
    uint32_t GetSortingGroupWord() const { return m_SortingGroupWord; }
    uint16_t GetStaticBatchFirstSubMesh() const { return m_StaticBatchFirstSubMesh; }
    uint16_t GetStaticBatchSubMeshCount() const { return m_StaticBatchSubMeshCount; }
    bool IsStaticallyBatched() const { return m_StaticBatchSubMeshCount != 0; }

    // The transform data as last written (no update is triggered here).
    const RendererTransformInfo& GetTransformInfoRaw() const { return m_TransformInfo; }
    RendererTransformInfo& GetTransformInfoRaw() { return m_TransformInfo; }

    // What the renderer scene tells a scene renderer.
    virtual void BecameVisible() {}
    virtual void BecameInvisible() {}
    // Adds or removes itself as it should be in the scene, and refreshes its
    // node's kind bits and flag byte.
    virtual void UpdateSceneRegistration() {}
    // The scene-membership bits of the renderer's game object.
    virtual uint64_t GetSceneMask() const { return kSceneNodeNoSceneHandle; }

    // The node handle the renderer scene keeps current (-1: none).
    int32_t GetSceneHandle() const { return m_SceneHandle; }
    void SetSceneHandle(int32_t handle) { m_SceneHandle = handle; }

    // The common fill: matrices, bounds and settings, LOD fade, layer.
    void FillRenderNode(RenderNode& node, float lodFade) const;
    // One sheet is stored single (hash word = content hash << 1), two or more
    // as an array in the page list (hash word 1).
    static void FillRenderNodeProperties(const ShaderPropertySheet* const* sheets, uint32_t count, PageAllocatedList& pageList, RenderNode& node);
    // The material list: shared data (one reference each) and custom queues;
    // unresolved slots take the default material and -1.
    void FillRenderNodeMaterials(PageAllocatedList& pageList, RenderNode& node) const;
    // Whether every material is built and can be read from a worker.
    bool AreAllMaterialsReady() const;
    const float* GetLightmapST() const { return m_LightmapST; }
    const float* GetLightmapSTDynamic() const { return m_LightmapSTDynamic; }
    uint16_t GetLightmapIndex() const { return m_LightmapIndex; }
    uint16_t GetLightmapIndexDynamic() const { return m_LightmapIndexDynamic; }
    void SetLightmapIndexDynamic(uint16_t index) { m_LightmapIndexDynamic = index; }
    void SetLightmapIndex(uint16_t index) { m_LightmapIndex = index; }
    void SetLightmapST(const float st[4])
    {
        for (int i = 0; i < 4; ++i)
            m_LightmapST[i] = st[i];
    }
    void SetLightmapSTDynamic(const float st[4])
    {
        for (int i = 0; i < 4; ++i)
            m_LightmapSTDynamic[i] = st[i];
    }
    uint32_t GetRenderingLayerMask() const { return m_RenderingLayerMask; }
    int32_t GetRendererPriority() const { return m_RendererPriority; }

protected:
    void SetPackedBits(uint32_t mask, uint32_t shift, uint32_t value) { m_RendererFlags = (m_RendererFlags & ~mask) | ((value << shift) & mask); }
    void SetVisibleFlag(bool visible)
    {
        std::atomic_ref<uint32_t> flags(m_RendererFlags);
        if (visible)
            flags.fetch_or(kRendererVisibleBit, std::memory_order_relaxed);
        else
            flags.fetch_and(~kRendererVisibleBit, std::memory_order_relaxed);
    }
    uint32_t LoadRendererFlags() const { return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m_RendererFlags)).load(std::memory_order_relaxed); }

    RendererTransformInfo m_TransformInfo;
    uint16_t m_StaticBatchFirstSubMesh = 0;
    uint16_t m_StaticBatchSubMeshCount = 0;
    // The culling data block, copied into render nodes from here through
    // the renderer priority; InitRendererData sets its defaults.
    uint32_t m_SortKey = 0;
    uint32_t m_SortingGroupWord = 0;
    float m_LightmapST[4];
    float m_LightmapSTDynamic[4];
    uint16_t m_LightmapIndex = 0;
    uint16_t m_LightmapIndexDynamic = 0;
    uint32_t m_RendererFlags = 0;
    uint32_t m_RenderingLayerMask = 0;
    int32_t m_RendererPriority = 0;
    ShaderPropertySheet* m_CustomProperties = nullptr;
    int32_t m_SceneHandle = -1;

    friend void InitRendererData(BaseRenderer& renderer, int rendererType);
// Set by the render manager: whether a camera is rendering now.
void SetRendererCurrentCameraQuery(bool (*query)());
};

// The defaults every renderer's culling data starts with: sort key
// 0x80008000, no sorting group, no lightmaps at scale/offset (1, 1, 0, 0),
// flags 0x40540 with the type, rendering layer mask 1, priority 0.
void InitRendererData(BaseRenderer& renderer, int rendererType);
// Set by the render manager: whether a camera is rendering now.
void SetRendererCurrentCameraQuery(bool (*query)());
