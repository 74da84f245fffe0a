// The least renderer interface culling and the render loops use: the
// transform data an update pass writes, the settings render nodes copy and
// the sorting words.  Scene renderers (Renderer) and transient renderers
// share it.
#pragma once
#include <cstdint>

#include "Runtime/Camera/RenderNode.h"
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

// What a render-node build hands each visible renderer.
struct RenderNodeContext
{
    float lodFade = 0.0f;
};

class BaseRenderer
{
public:
    explicit BaseRenderer(int rendererType);
    virtual ~BaseRenderer() {}

    virtual int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context) = 0;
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

    int GetRendererType() const { return static_cast<int>(m_RendererFlags & kRendererTypeMask); }
    uint32_t GetRendererFlags() const { return m_RendererFlags; }
    bool IsVisibleFlagSet() const { return (m_RendererFlags & kRendererVisibleBit) != 0; }
    int GetCastShadows() const { return static_cast<int>((m_RendererFlags & kRendererCastShadowsMask) >> kRendererCastShadowsShift); }
    void SetCastShadows(int mode) { SetPackedBits(kRendererCastShadowsMask, kRendererCastShadowsShift, static_cast<uint32_t>(mode)); }
    bool GetReceiveShadows() const { return (m_RendererFlags & kRendererReceiveShadowsBit) != 0; }
    void SetReceiveShadows(bool v) { SetPackedBits(kRendererReceiveShadowsBit, 8, v ? 1 : 0); }
    int GetMotionVectors() const { return static_cast<int>((m_RendererFlags & kRendererMotionVectorsMask) >> kRendererMotionVectorsShift); }
    int GetReflectionProbeUsage() const { return static_cast<int>((m_RendererFlags & kRendererReflectionProbeMask) >> kRendererReflectionProbeShift); }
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

    // Copies the settings every node carries; answers the node index.
    uint32_t FillRenderNode(RenderNodeQueue& queue, float lodFade, int32_t instanceID) const;

protected:
    void SetPackedBits(uint32_t mask, uint32_t shift, uint32_t value) { m_RendererFlags = (m_RendererFlags & ~mask) | ((value << shift) & mask); }

    RendererTransformInfo m_TransformInfo;
    uint16_t m_StaticBatchFirstSubMesh = 0;
    uint16_t m_StaticBatchSubMeshCount = 0;
    uint32_t m_SortKey = 0;
    uint32_t m_SortingGroupWord = kNoSortingGroup << 12;
    float m_LightmapST[4] = {1, 1, 0, 0};
    float m_LightmapSTDynamic[4] = {1, 1, 0, 0};
    uint16_t m_LightmapIndex = 0xFFFF;
    uint16_t m_LightmapIndexDynamic = 0xFFFF;
    uint32_t m_RendererFlags = 0;
    uint32_t m_RenderingLayerMask = 1;
    int32_t m_RendererPriority = 0;
    ShaderPropertySheet* m_CustomProperties = nullptr;
};
