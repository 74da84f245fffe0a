// The one table of everything culling can see.  Every enabled scene renderer
// owns a node (with its world box and visibility state, same index); nodes
// that follow the baked occlusion data come first (node i is the data's
// object i), the dynamic part follows.  The frame's transient renderers live
// in a second, short-lived table.  While the scene is iterated (culling,
// visibility messages) additions and removals are queued and applied later.
#pragma once
#include <cstdint>

#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Utilities/dynamic_array.h"

// Baked occlusion data as the scene's static order reads it: the data's
// objects and, per object, the index into the table of renderer instance
// IDs built from the loaded scenes' settings.
struct SceneOcclusionData
{
    struct SceneEntry
    {
        uint8_t sceneGUID[16] = {};
        int32_t firstIndex = 0;
        int32_t objectCount = 0;
    };
    dynamic_array<SceneEntry> scenes;
    dynamic_array<int32_t> objectTableIndices;  // one per object

    // The entry of the scene with this GUID, or null.
    const SceneEntry* FindScene(const uint8_t sceneGUID[16]) const;
    // The renderers of every scene: the size of the renderer table.
    int32_t GetTotalRendererCount() const;
};

// A loaded scene's claim on occlusion data: its GUID and its static
// renderers' instance IDs in baked order.
struct SceneOcclusionSettings
{
    const SceneOcclusionData* data = nullptr;
    uint8_t sceneGUID[16] = {};
    dynamic_array<int32_t> staticRendererIDs;
};

class RendererScene
{
public:
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // The handle, or -1 when the addition is queued.
    int32_t AddRenderer(BaseRenderer* renderer);
    // A node for the renderer (or an empty slot) with a bounds entry the
    // renderer keeps up to date.
    int32_t AddNode(BaseRenderer* renderer, int32_t layer);
    // The renderer that held the handle, or null ("Invalid SceneHandle").
    BaseRenderer* RemoveRenderer(int32_t handle);
    void CancelPendingAdd(BaseRenderer* renderer);
    bool HasPendingAdd(const BaseRenderer* renderer) const;

    void ApplyPendingChanges();
    void PrepareForRendering();
    void SetOrderDirty() { m_OrderDirty = true; }

    // Occlusion order: the data and the loaded scenes that refer to it.
    void SetOcclusionSource(const SceneOcclusionData* data, const SceneOcclusionSettings* const* scenes, int sceneCount);
    void RebuildOcclusionOrder();
    void ClearOcclusionOrder();

    // Culling's results: lists 0 and 1 hold static-part indices and indices
    // from the start of the dynamic part.
    void OnCullingFinished(const VisibleNodeList* visibleLists);
    void NotifyInvisible();
    static void ChangeIterationDepth(RendererScene& scene, bool enter);
    int32_t GetIterationDepth() const { return m_IterationDepth; }
    int32_t GetAddGuardDepth() const { return m_AddGuardDepth; }

    // Transient renderers of this frame.
    int32_t AddIntermediateRenderer(BaseRenderer* renderer);
    void TruncateIntermediateNodes(size_t count);
    void ClearIntermediateRenderers();
    // The release operation of a transient renderer, set by its module.
    typedef void (*IntermediateReleaseFunction)(BaseRenderer* renderer);
    void SetIntermediateRelease(IntermediateReleaseFunction f) { m_ReleaseIntermediate = f; }

    RendererSceneNode* GetNodes() { return m_Nodes.data(); }
    const RendererSceneNode* GetNodes() const { return m_Nodes.data(); }
    AABB* GetBounds() { return m_Bounds.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    int32_t GetNodeCount() const { return static_cast<int32_t>(m_Nodes.size()); }
    int32_t GetStaticNodeCount() const { return m_StaticCount; }
    const RendererSceneNode* GetDynamicNodes() const { return m_Nodes.data() + m_StaticCount; }
    const AABB* GetDynamicBounds() const { return m_Bounds.data() + m_StaticCount; }
    int32_t GetDynamicNodeCount() const { return GetNodeCount() - m_StaticCount; }
    const RendererSceneNode* GetIntermediateNodes() const { return m_IntermediateNodes.data(); }
    const AABB* GetIntermediateBounds() const { return m_IntermediateBounds.data(); }
    int32_t GetIntermediateNodeCount() const { return static_cast<int32_t>(m_IntermediateNodes.size()); }
    uint8_t GetVisibilityState(int32_t handle) const { return m_Visibility[static_cast<size_t>(handle)]; }

    RendererSceneNode& GetNode(int32_t handle) { return m_Nodes[static_cast<size_t>(handle)]; }
    const RendererSceneNode& GetNode(int32_t handle) const { return m_Nodes[static_cast<size_t>(handle)]; }
    AABB& GetBounds(int32_t handle) { return m_Bounds[static_cast<size_t>(handle)]; }
    const AABB& GetBounds(int32_t handle) const { return m_Bounds[static_cast<size_t>(handle)]; }

    // The scene's static sources of culling views: the three node sources
    // (static, dynamic, intermediate) in list order.
    void GetNodeSources(SceneNodeSource* sources) const;

private:
    struct PendingAdd
    {
        BaseRenderer* renderer;
        bool beforeRemovals;
    };
    void RemoveDynamicNode(int32_t handle);
    void SwapNodes(int32_t a, int32_t b);
    void SetHandle(int32_t handle);

    dynamic_array<RendererSceneNode> m_IntermediateNodes;
    dynamic_array<AABB> m_IntermediateBounds;
    int32_t m_AddGuardDepth = 0;
    dynamic_array<PendingAdd> m_PendingAdds;
    dynamic_array<int32_t> m_PendingRemovals;
    dynamic_array<RendererSceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_Visibility;
    void* m_OcclusionVisibility = nullptr;
    const SceneOcclusionData* m_OcclusionData = nullptr;
    int32_t m_IterationDepth = 0;
    bool m_OrderDirty = false;

    int32_t m_StaticCount = 0;
    const SceneOcclusionData* m_OcclusionSource = nullptr;
    dynamic_array<const SceneOcclusionSettings*> m_OcclusionScenes;
    IntermediateReleaseFunction m_ReleaseIntermediate = nullptr;
};

enum RendererVisibilityStateBits : uint8_t
{
    kVisibleThisFrame = 1,
    kVisiblePreviousFrame = 2,
    kBecameVisibleSent = 4,
};

RendererScene& GetRendererScene();
// The scene when something has made it, else null.
RendererScene* PeekRendererScene();
