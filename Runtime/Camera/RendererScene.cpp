/*
 * Holds the renderers as nodes in parallel arrays of nodes, bounds and visibility bits, where a
 * renderer's handle is its index. Static nodes, ordered by the occlusion data, come first and
 * dynamic ones follow; intermediate renderers live in arrays of their own. While the scene is
 * iterated, adds and removals are queued, and they are applied once the depth is back at zero.
 * Culling results set visibility bits that drive the BecameVisible and BecameInvisible callbacks.
 * PrepareForRendering applies the queues and rebuilds the static order when it is dirty.
 */
#include "Runtime/Camera/RendererScene.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
LazyStatic<RendererScene> s_RendererSceneInstance(kMemRenderer, "Camera", "RendererScene");

void RendererSceneCullingFinished(const void* userData, const void* visibleLists, const void* sources)
{
    RendererScene& scene = *static_cast<RendererScene*>(const_cast<void*>(userData));
    // Another table's culling (a shadow pass of a test scene, say) names
    // nodes that are not this scene's.
    const SceneNodeSource* s = static_cast<const SceneNodeSource*>(sources);
    // The address of the dynamic node array identifies the scene; a call without sources is
    // accepted as this scene's.
    if (s != nullptr && s[kSceneListDynamic].nodes != scene.GetDynamicNodes())
        return;
    scene.OnCullingFinished(static_cast<const VisibleNodeList*>(visibleLists));
}

void RendererSceneRaiseDepth(int32_t& depth, bool enter)
{
    depth += enter ? 1 : -1;
}
}

RendererScene::RendererScene()
{
    GetEngineCallbackRegistry().cullingFinished.Register(nullptr, &RendererSceneCullingFinished, this);
}

RendererScene::~RendererScene()
{
    ClearIntermediateRenderers();
    ClearOcclusionOrder();
    GetEngineCallbackRegistry().cullingFinished.Unregister(&RendererSceneCullingFinished, this);
}

// Tells a renderer its new index after its node has moved. Empty static slots have no renderer to
// tell.
void RendererScene::SetHandle(int32_t handle)
{
    BaseRenderer* r = m_Nodes[static_cast<size_t>(handle)].renderer;
    if (r != nullptr)
        r->SetSceneHandle(handle);
}

// Grows the three parallel arrays together and returns the new index. A null renderer makes a
// placeholder node, which the occlusion order uses for objects without a registered renderer.
int32_t RendererScene::AddNode(BaseRenderer* renderer, int32_t layer)
{
    RendererSceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    if (renderer != nullptr)
        node.sceneHandle = renderer->GetSceneMask();
    m_Nodes.push_back(node);
    m_Bounds.push_back();
    m_Visibility.push_back(0);
    return static_cast<int32_t>(m_Nodes.size() - 1);
}

// Returns the handle at once when nothing iterates the scene. Otherwise it queues the renderer and
// returns -1, and ApplyPendingChanges later calls its UpdateSceneRegistration.
int32_t RendererScene::AddRenderer(BaseRenderer* renderer)
{
    if (m_IterationDepth == 0)
        return AddNode(renderer, static_cast<int32_t>(renderer->GetLayer()));
    PendingAdd* entry = nullptr;
    // Reusing an existing entry keeps a renderer queued at most once.
    for (size_t i = m_PendingAdds.size(); i-- > 0;)
        if (m_PendingAdds[i].renderer == renderer)
        {
            entry = &m_PendingAdds[i];
            break;
        }
    if (entry == nullptr)
        entry = &m_PendingAdds.push_back();
    entry->renderer = renderer;
    entry->beforeRemovals = true;
    // Re-added while its old node waits for removal: after the removal.
    for (int32_t h : m_PendingRemovals)
        if (m_Nodes[static_cast<size_t>(h)].renderer == renderer)
            entry->beforeRemovals = false;
    return -1;
}

// Returns the renderer the node held, or null for a bad handle or an empty slot. The removed
// renderer's own stored handle is not changed here.
BaseRenderer* RendererScene::RemoveRenderer(int32_t handle)
{
    if (handle < 0 || handle >= GetNodeCount())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    BaseRenderer* renderer = m_Nodes[static_cast<size_t>(handle)].renderer;
    if (m_IterationDepth > 0)
    {
        // An add still queued for this node's renderer is dropped, so the removal is not undone
        // when the queues are applied.
        for (PendingAdd& a : m_PendingAdds)
            if (a.renderer != nullptr && a.renderer->GetSceneHandle() == handle)
                a.renderer = nullptr;
        // The node stays in place so that running loops keep their indices; the flag makes the
        // visibility callbacks skip it.
        m_Nodes[static_cast<size_t>(handle)].flags |= kSceneNodeRemovalPending;
        // A handle is queued once: removing the same index twice would also take out the node that
        // had been swapped into it.
        if (std::find(m_PendingRemovals.begin(), m_PendingRemovals.end(), handle) == m_PendingRemovals.end())
            m_PendingRemovals.push_back(handle);
        return renderer;
    }
    if (handle < m_StaticCount)
    {
        // The slot belongs to the occlusion data's object of that index.
        m_Visibility[static_cast<size_t>(handle)] = 0;
        m_Nodes[static_cast<size_t>(handle)].renderer = nullptr;
        m_Nodes[static_cast<size_t>(handle)].flags &= ~kSceneNodeRemovalPending;
        return renderer;
    }
    RemoveDynamicNode(handle);
    return renderer;
}

// Fills the gap with the last node to keep the arrays dense. Removing handle 2 of 5 moves node 4
// into slot 2 and gives its renderer handle 2, so handles saved elsewhere can go stale. The last
// node is simply popped.
void RendererScene::RemoveDynamicNode(int32_t handle)
{
    const size_t last = m_Nodes.size() - 1;
    if (static_cast<size_t>(handle) != last)
    {
        m_Nodes[static_cast<size_t>(handle)] = m_Nodes[last];
        m_Bounds[static_cast<size_t>(handle)] = m_Bounds[last];
        m_Visibility[static_cast<size_t>(handle)] = m_Visibility[last];
        SetHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
}

// Entries are nulled, not erased; ApplyPendingChanges skips them.
void RendererScene::CancelPendingAdd(BaseRenderer* renderer)
{
    for (PendingAdd& a : m_PendingAdds)
        if (a.renderer == renderer)
            a.renderer = nullptr;
}

bool RendererScene::HasPendingAdd(const BaseRenderer* renderer) const
{
    for (const PendingAdd& a : m_PendingAdds)
        if (a.renderer == renderer)
            return true;
    return false;
}

// Works in three steps: adds without an old node, then removals, then the adds that had to wait
// for their old node to go. Does nothing during an iteration, which leaves the queues for a later
// call.
void RendererScene::ApplyPendingChanges()
{
    if (m_IterationDepth > 0)
        return;
    // Registrations may queue nothing now (depth 0), but they may append:
    // walk by index over a copy.
    dynamic_array<PendingAdd> adds(kMemTempJobAlloc);
    adds.assign(m_PendingAdds.begin(), m_PendingAdds.end());
    m_PendingAdds.clear();
    for (const PendingAdd& a : adds)
        if (a.renderer != nullptr && a.beforeRemovals)
            a.renderer->UpdateSceneRegistration();
    if (!m_PendingRemovals.empty())
    {
        dynamic_array<int32_t> removals(kMemTempJobAlloc);
        removals.assign(m_PendingRemovals.begin(), m_PendingRemovals.end());
        m_PendingRemovals.clear();
        std::sort(removals.begin(), removals.end());
        // Highest first: the swap with the last node never moves a node that
        // is still to be removed.
        for (size_t i = removals.size(); i-- > 0;)
        {
            m_Nodes[static_cast<size_t>(removals[i])].flags &= ~kSceneNodeRemovalPending;
            // With six nodes and removals 2 and 5, node 5 is popped first and slot 2 then receives
            // node 4. In the other order, node 5 would move into slot 2 and handle 5 would be out
            // of range.
            RemoveRenderer(removals[i]);
        }
        m_PendingRemovals.shrink_to_fit();
    }
    for (const PendingAdd& a : adds)
        if (a.renderer != nullptr && !a.beforeRemovals)
            a.renderer->UpdateSceneRegistration();
}

void RendererScene::PrepareForRendering()
{
    // Queued removals are stored as indices, so they must be applied before the rebuild below
    // moves nodes around.
    ApplyPendingChanges();
    if (m_OrderDirty)
    {
        m_OrderDirty = false;
        RebuildOcclusionOrder();
    }
}

// Raises or lowers both depths together: the iteration depth queues adds and removals, the add
// guard refuses intermediate renderers.
void RendererScene::ChangeIterationDepth(RendererScene& scene, bool enter)
{
    RendererSceneRaiseDepth(scene.m_IterationDepth, enter);
    RendererSceneRaiseDepth(scene.m_AddGuardDepth, enter);
}

void RendererScene::OnCullingFinished(const VisibleNodeList* lists)
{
    if (lists == nullptr)
        return;
    const int32_t offsets[2] = {0, m_StaticCount};
    const int32_t counts[2] = {m_StaticCount, GetDynamicNodeCount()};
    for (int l = 0; l < 2; ++l)
        for (int32_t i = 0; i < lists[l].count; ++i)
        {
            // List indices count from the start of their own list: with 10 static nodes, dynamic
            // index 3 marks slot 13. Only the static and dynamic lists are read, so intermediate
            // renderers get no visibility callbacks from here.
            const int32_t index = lists[l].indices[i];
            if (index >= 0 && index < counts[l])
                m_Visibility[static_cast<size_t>(offsets[l] + index)] |= kVisibleThisFrame;
        }
    // The callbacks may add or remove renderers; the raised depth queues those changes so that
    // m_Nodes stays as it is under the loop.
    ChangeIterationDepth(*this, true);
    // The exact comparison picks nodes with no other bit set. A node seen last frame, or already
    // notified by an earlier culling of this frame, is passed over.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        if (m_Visibility[i] == kVisibleThisFrame && m_Nodes[i].renderer != nullptr && !IsSceneNodeRemovalPending(m_Nodes[i]))
        {
            m_Visibility[i] |= kBecameVisibleSent;
            m_Nodes[i].renderer->BecameVisible();
        }
    // Changes queued by the callbacks are not applied here; they wait for NotifyInvisible or
    // PrepareForRendering.
    ChangeIterationDepth(*this, false);
}

// Closes a frame for the visibility bits. A node seen in frame 1 is marked as previous by that
// frame's call; if no culling in frame 2 finds it, the next call sends BecameInvisible and clears
// it.
void RendererScene::NotifyInvisible()
{
    ChangeIterationDepth(*this, true);
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        if (m_Visibility[i] == kVisiblePreviousFrame && m_Nodes[i].renderer != nullptr && !IsSceneNodeRemovalPending(m_Nodes[i]))
            m_Nodes[i].renderer->BecameInvisible();
        // Dropping the sent bit along with the rest is harmless, as the previous-frame bit now
        // holds back a second BecameVisible.
        m_Visibility[i] = (m_Visibility[i] & kVisibleThisFrame) != 0 ? kVisiblePreviousFrame : 0;
    }
    ChangeIterationDepth(*this, false);
    ApplyPendingChanges();
}

int32_t RendererScene::AddIntermediateRenderer(BaseRenderer* renderer)
{
    // Intermediate nodes are appended directly and have no queue, so an add during an iteration is
    // refused with -1.
    if (m_AddGuardDepth > 0)
    {
        ErrorString("Transient renderers cannot be added while the renderer scene is iterated");
        return -1;
    }
    RendererSceneNode node;
    node.renderer = renderer;
    node.layer = static_cast<int32_t>(renderer->GetLayer());
    // The shadow-casting mode is packed into the node's flag bits from kSceneNodeKindShift up.
    node.flags = static_cast<uint32_t>(renderer->GetCastShadows()) << kSceneNodeKindShift;
    m_IntermediateNodes.push_back(node);
    m_IntermediateBounds.push_back(renderer->GetTransformInfoRaw().worldAABB);
    // This index refers to the intermediate arrays and is not a handle for RemoveRenderer.
    return static_cast<int32_t>(m_IntermediateNodes.size() - 1);
}

// Drops the nodes from count on, first passing their renderers to the release callback if one is
// set. It only ever shrinks the arrays, so the uninitialized resize exposes no unset elements.
void RendererScene::TruncateIntermediateNodes(size_t count)
{
    if (count >= m_IntermediateNodes.size())
        return;
    if (m_ReleaseIntermediate != nullptr)
        for (size_t i = count; i < m_IntermediateNodes.size(); ++i)
            if (m_IntermediateNodes[i].renderer != nullptr)
                m_ReleaseIntermediate(m_IntermediateNodes[i].renderer);
    m_IntermediateNodes.resize_uninitialized(count);
    m_IntermediateBounds.resize_uninitialized(count);
}

void RendererScene::ClearIntermediateRenderers()
{
    TruncateIntermediateNodes(0);
}

// The sources point straight into the scene's arrays, so they have to be fetched again after nodes
// are added, removed or reordered.
void RendererScene::GetNodeSources(SceneNodeSource* sources) const
{
    sources[kSceneListStatic] = SceneNodeSource{m_Bounds.data(), m_Nodes.data(), m_StaticCount};
    sources[kSceneListDynamic] = SceneNodeSource{GetDynamicBounds(), GetDynamicNodes(), GetDynamicNodeCount()};
    sources[kSceneListIntermediate] = SceneNodeSource{m_IntermediateBounds.data(), m_IntermediateNodes.data(), GetIntermediateNodeCount()};
}

// Stores pointers without copying the data, so data and settings must stay alive while the scene
// can still rebuild from them. The reordering itself waits for PrepareForRendering.
void RendererScene::SetOcclusionSource(const SceneOcclusionData* data, const SceneOcclusionSettings* const* scenes, int sceneCount)
{
    m_OcclusionSource = data;
    m_OcclusionScenes.clear();
    for (int i = 0; i < sceneCount; ++i)
        m_OcclusionScenes.push_back(scenes[i]);
    m_OrderDirty = true;
}

void RendererScene::SwapNodes(int32_t a, int32_t b)
{
    std::swap(m_Nodes[static_cast<size_t>(a)], m_Nodes[static_cast<size_t>(b)]);
    std::swap(m_Bounds[static_cast<size_t>(a)], m_Bounds[static_cast<size_t>(b)]);
    std::swap(m_Visibility[static_cast<size_t>(a)], m_Visibility[static_cast<size_t>(b)]);
    SetHandle(a);
    SetHandle(b);
}

// Turns every node back into a dynamic one and removes the empty slots, which had a purpose only
// while index and occlusion object had to match.
void RendererScene::ClearOcclusionOrder()
{
    if (m_OcclusionVisibility != nullptr)
        ZERUZ_FREE(kMemCulling, m_OcclusionVisibility);
    m_OcclusionVisibility = nullptr;
    m_OcclusionData = nullptr;
    m_StaticCount = 0;
    for (RendererSceneNode& n : m_Nodes)
        n.occlusionIndex = -1;
    // Each removal moves the last node into the slot: look at it again.
    for (size_t i = 0; i < m_Nodes.size();)
    {
        if (m_Nodes[i].renderer == nullptr)
            RemoveDynamicNode(static_cast<int32_t>(i));
        else
            ++i;
    }
}

const SceneOcclusionData::SceneEntry* SceneOcclusionData::FindScene(const uint8_t sceneGUID[16]) const
{
    for (const SceneEntry& e : scenes)
        if (std::memcmp(e.sceneGUID, sceneGUID, sizeof(e.sceneGUID)) == 0)
            return &e;
    return nullptr;
}

int32_t SceneOcclusionData::GetTotalRendererCount() const
{
    int32_t total = 0;
    for (const SceneEntry& e : scenes)
        total += e.objectCount;
    return total;
}

// Rebuilds the static part in three steps: a table from occlusion renderer index to instance ID,
// one node for each occlusion object, and a reordering that puts node i at index i.
void RendererScene::RebuildOcclusionOrder()
{
    ClearOcclusionOrder();
    const SceneOcclusionData* data = m_OcclusionSource;
    if (data == nullptr)
        return;
    m_OcclusionData = data;
    const size_t tableSize = static_cast<size_t>(std::max(0, data->GetTotalRendererCount()));
    dynamic_array<int32_t> table(kMemTempJobAlloc);
    // Zero marks an entry that no loaded scene filled; its object gets a placeholder below.
    table.resize_initialized(tableSize, 0);
    for (const SceneOcclusionSettings* settings : m_OcclusionScenes)
    {
        // Settings that belong to other occlusion data would index a different table, so they are
        // skipped.
        if (settings == nullptr || settings->data != data)
            continue;
        const SceneOcclusionData::SceneEntry* e = data->FindScene(settings->sceneGUID);
        if (e == nullptr)
            continue;
        for (size_t k = 0; k < settings->staticRendererIDs.size(); ++k)
        {
            // Each scene owns a run of the table: with firstIndex 10, its renderer k = 3 goes to
            // entry 13.
            const size_t at = static_cast<size_t>(e->firstIndex) + k;
            if (e->firstIndex >= 0 && at < table.size())
                table[at] = settings->staticRendererIDs[k];
        }
    }
    const int32_t objectCount = static_cast<int32_t>(data->objectTableIndices.size());
    for (int32_t i = 0; i < objectCount; ++i)
    {
        const int32_t tableIndex = data->objectTableIndices[static_cast<size_t>(i)];
        // An object outside the table still owns its slot: node i must be
        // object i for every i.
        const bool inTable = tableIndex >= 0 && static_cast<size_t>(tableIndex) < table.size();
        const int32_t id = inTable ? table[static_cast<size_t>(tableIndex)] : 0;
        Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
        BaseRenderer* renderer = object != nullptr ? dynamic_cast<BaseRenderer*>(object) : nullptr;
        int32_t handle = renderer != nullptr ? renderer->GetSceneHandle() : -1;
        // The handle counts only if its node really holds this renderer; an unregistered renderer
        // or a stale handle gets a placeholder instead.
        if (handle < 0 || handle >= GetNodeCount() || m_Nodes[static_cast<size_t>(handle)].renderer != renderer)
        {
            handle = AddNode(nullptr, 0);
            m_Bounds[static_cast<size_t>(handle)] = AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
        }
        m_Nodes[static_cast<size_t>(handle)].occlusionIndex = i;
    }
    // Every node with an occlusion index goes to that index.
    for (int32_t p = 0; p < GetNodeCount(); ++p)
        while (m_Nodes[static_cast<size_t>(p)].occlusionIndex != -1 && m_Nodes[static_cast<size_t>(p)].occlusionIndex != p)
            SwapNodes(p, m_Nodes[static_cast<size_t>(p)].occlusionIndex);
    m_StaticCount = objectCount;
    m_OcclusionVisibility = ZERUZ_MALLOC(kMemCulling, static_cast<size_t>(objectCount) + 16);
}

RendererScene& GetRendererScene()
{
    return *s_RendererSceneInstance;
}

// Unlike GetRendererScene, this does not create the scene; it answers null when there is none yet.
RendererScene* PeekRendererScene()
{
    return s_RendererSceneInstance.IsCreated() ? &*s_RendererSceneInstance : nullptr;
}
