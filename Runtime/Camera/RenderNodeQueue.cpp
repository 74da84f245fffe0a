/*
 * Prepares render nodes in three steps. PrepareRenderNodes reserves one slot per visible item and
 * starts jobs that fill nodes by renderer kind; a combine step closes the gaps they leave;
 * FinishPrepareRenderNodes waits, fills what the jobs deferred, appends the providers' nodes and
 * trims the array. Jobs write only to the slots of their own range, so they share the node array
 * without a lock. The finish call deletes the prepare data, so each non-null result needs exactly
 * one finish. The queue holds its nodes' references until Cleanup gives them back.
 */
#include "Runtime/Camera/RenderNodeQueue.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RendererPrepareContext.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
struct RenderNodeKindEntry
{
    RenderNodeKindCreateFunction create = nullptr;
    RenderNodeKindDestroyFunction destroy = nullptr;
    RenderNodeKindFunction mainThread = nullptr;  // set: the kind is registered
    RenderNodeKindFunction job = nullptr;
};
RenderNodeKindEntry s_RenderNodeKinds[kRenderNodeKindCount];

// A node removed since culling (its renderer may be gone already) has no
// kind: nothing reads its renderer.
int RenderNodeItemKind(const RendererSceneNode& node)
{
    // The mask keeps kinds within 0 to 63, so -1 cannot be mistaken for a real kind.
    return node.renderer != nullptr && !IsSceneNodeRemovalPending(node) ? (node.renderer->GetRendererType() & 0x3F) : -1;
}

// Unregistered kinds on a worker: every item that is not being removed goes
// to the main thread.
void DeferRenderNodesJob(RenderNodePrepareContext& c)
{
    const int kind = RenderNodeItemKind(c.CurrentNode());
    while (c.position < c.end && RenderNodeItemKind(c.CurrentNode()) == kind)
    {
        if (!IsSceneNodeRemovalPending(c.CurrentNode()))
            DeferCurrentRenderNodeItem(c);
        ++c.position;
    }
}

void AddRenderNodesOnMainThread(RenderNodePrepareContext& c);

void SetContextList(RenderNodePrepareContext& c, const RenderNodePrepareData& data, int list);
}

// Shared by the steps of one preparation. The jobs hold a raw pointer to it and its contexts point
// back to it, so it must neither move nor be freed before the fence is done.
struct RenderNodePrepareData
{
    RenderNodeQueue* queue = nullptr;
    // Index of the first slot this preparation writes; nodes before it were in the queue already
    // and stay untouched.
    int32_t preparedAtStart = 0;
    VisibleNodeList lists[kVisibleListCount];
    SceneNodeSource sources[kVisibleListCount];
    const LODVisibilityData* lodData = nullptr;
    uint32_t lodDataCount = 0;
    int32_t jobCount = 0;
    RenderNodePrepareContext contexts[kMaxBlockRanges];
    JobWaitHandle fence;
    // Counted over all visible lists laid end to end, not within one list.
    BlockRange ranges[kMaxBlockRanges];
    uint32_t flags = 0;
    // What each kind's create function returned, handed back to its destroy function at the end.
    void* kindData[kRenderNodeKindCount] = {};
    const LightProbeContext* lightProbes = nullptr;
    int32_t customNodeCount = 0;
};

namespace
{
void SetContextList(RenderNodePrepareContext& c, const RenderNodePrepareData& data, int list)
{
    c.list = list;
    c.indices = data.lists[list].indices;
    c.extra = data.lists[list].extra;
    c.source = data.sources[list];
}

void AddRenderNodesOnMainThread(RenderNodePrepareContext& c)
{
    RenderNodeQueue& queue = c.Queue();
    const int kind = RenderNodeItemKind(c.CurrentNode());
    while (c.position < c.end && RenderNodeItemKind(c.CurrentNode()) == kind)
    {
        const RendererSceneNode& node = c.CurrentNode();
        RenderNodeContext context;
        context.lodFade = c.LODFadeOf(node);
        context.nodeIndex = static_cast<uint32_t>(c.nextNodeIndex);
        context.pageList = &c.pageList;
        context.lightProbes = c.prepareData->lightProbes;
        const int filled = node.renderer->AddAsRenderNode(queue, context);
        // A negative result means that no node was written, so the index stays and the next item
        // reuses the slot.
        if (filled >= 0)
            c.nextNodeIndex = filled + 1;
        ++c.position;
    }
}

// Hands the context's items to the function for their kind, one run at a time. On a job, a kind
// without both a main-thread and a job function is deferred; on the main thread, an unregistered
// kind falls back to the renderer's own operation. Table entries are therefore never null.
void RunRenderNodeKinds(RenderNodePrepareContext& c, bool job)
{
    RenderNodeKindFunction table[kRenderNodeKindCount];
    for (int k = 0; k < kRenderNodeKindCount; ++k)
    {
        const RenderNodeKindEntry& e = s_RenderNodeKinds[k];
        if (job)
            table[k] = e.mainThread != nullptr && e.job != nullptr ? e.job : &DeferRenderNodesJob;
        else
            table[k] = e.mainThread != nullptr ? e.mainThread : &AddRenderNodesOnMainThread;
    }
    while (c.position < c.end)
    {
        const int kind = RenderNodeItemKind(c.CurrentNode());
        if (kind < 0 || kind >= kRenderNodeKindCount)
        {
            // An empty slot or a kind no table has: nothing to draw.
            ++c.position;
            continue;
        }
        const int32_t before = c.position;
        table[kind](c);
        // A function that returns without advancing has its item skipped, so the loop always ends.
        if (c.position == before)
            ++c.position;
    }
}

// Maps the job's range back to the lists it covers. With lists of 100 and 80 items and a range
// from 90 to 150, the first list gives positions 90 to 100 and the second, whose base is 100,
// gives 0 to 50.
void PrepareRenderNodesJob(void* userData, unsigned index)
{
    RenderNodePrepareData& data = *static_cast<RenderNodePrepareData*>(userData);
    RenderNodePrepareContext& c = data.contexts[index];
    const int64_t rangeStart = static_cast<int64_t>(data.ranges[index].startIndex);
    const int64_t rangeEnd = rangeStart + static_cast<int64_t>(data.ranges[index].rangeSize);
    int64_t listBase = 0;
    for (int l = 0; l < kVisibleListCount && listBase < rangeEnd; ++l)
    {
        const int64_t count = data.lists[l].count;
        if (count > 0 && listBase + count > rangeStart)
        {
            SetContextList(c, data, l);
            c.position = static_cast<int32_t>(std::max<int64_t>(rangeStart - listBase, 0));
            c.end = static_cast<int32_t>(std::min<int64_t>(count, rangeEnd - listBase));
            RunRenderNodeKinds(c, true);
        }
        // A negative count adds nothing, as in the total that PrepareRenderNodes splits; the two
        // sums must agree or the ranges would point at the wrong items.
        listBase += std::max<int64_t>(count, 0);
    }
}

// Closes the gaps the jobs left behind their filled nodes, keeping the
// nodes in list order so the queue does not depend on how the items were
// split.
void CombinePreparedRenderNodes(void* userData)
{
    RenderNodePrepareData& data = *static_cast<RenderNodePrepareData*>(userData);
    RenderNode* nodes = data.queue->nodes.data();
    int32_t write = data.preparedAtStart;
    // Ranges are taken in rising order, so the write position does not pass the start of a range
    // still to be moved. With 10 nodes at the start and ranges of 128, a first job that fills 100
    // leaves the write position at 110; 50 nodes of the second job then move from 138 to 110, and
    // the count becomes 160.
    for (int k = 0; k < data.jobCount; ++k)
    {
        const int32_t start = data.preparedAtStart + static_cast<int32_t>(data.ranges[k].startIndex);
        const int32_t filled = data.contexts[k].nextNodeIndex - start;
        // Nodes move as raw bytes, so reference counts do not change. The old and new places can
        // overlap, which is why this is memmove.
        if (filled > 0 && write != start)
            std::memmove(static_cast<void*>(nodes + write), nodes + start, sizeof(RenderNode) * static_cast<size_t>(filled));
        write += std::max(filled, 0);
    }
    data.queue->preparedCount = write;
}

// Gives back the references of one node. The node's own cleanup runs first, while its properties
// and materials can still be read. The arrays are not freed here, and the pointers are nulled so
// that a second call releases neither sheets nor materials again.
void ReleaseRenderNodeReferences(RenderNodeQueue& queue, uint32_t index)
{
    RenderNode& node = queue.nodes[index];
    if (node.cleanup != nullptr)
        node.cleanup(queue, index);
    if (node.HasPropertyArray())
    {
        const RenderNodePropertyEntry* entries = node.GetPropertyArray();
        for (uint32_t i = 0; i < node.propertyCount; ++i)
            if (entries[i].sheet != nullptr)
                entries[i].sheet->Release();
    }
    else if (const ShaderPropertySheet* sheet = node.GetSingleProperties())
        sheet->Release();
    node.properties = nullptr;
    if (node.materials != nullptr)
        for (int32_t i = 0; i < node.materialCount; ++i)
            if (node.materials[i].sharedMaterial != nullptr)
                node.materials[i].sharedMaterial->Release();
    node.materials = nullptr;
}
}

RenderNodeQueue::RenderNodeQueue(MemLabelId label) : nodes(label), pagesLabel(label), pendingFences(kMemDynamicArray) {}

RenderNodeQueue::~RenderNodeQueue()
{
    // Jobs behind the added fences may still be using the nodes, so the wait comes before anything
    // is released.
    WaitForFences();
    Cleanup(false);
    if (pages != nullptr)
        ZERUZ_DELETE(pages, pages->GetLabel());
}

// Creates the allocator on first use. PrepareRenderNodes calls it while setting up the contexts,
// so it exists before any job of that preparation starts.
PageAllocator& RenderNodeQueue::GetPageAllocator()
{
    if (pages == nullptr)
        pages = ZERUZ_NEW(PageAllocator, pagesLabel, "RenderNodeQueue", pagesLabel);
    return *pages;
}

// Reads every element of the array, so it must not run between a prepare and its finish, when
// reserved slots may still be uninitialised.
void RenderNodeQueue::Cleanup(bool keepMemory)
{
    for (size_t i = 0; i < nodes.size(); ++i)
        ReleaseRenderNodeReferences(*this, static_cast<uint32_t>(i));
    if (keepMemory)
        nodes.clear();
    else
        nodes = dynamic_array<RenderNode>(nodes.get_memory_label());
    // Pages go back after the loop above, because the nodes' cleanup may still read data that was
    // allocated from them.
    if (pages != nullptr)
        pages->ReleaseAll();
    preparedCount = 0;
    extraCount = 0;
}

void RenderNodeQueue::AddFence(const JobWaitHandle& fence)
{
    pendingFences.push_back(fence);
}

void RenderNodeQueue::WaitForFences()
{
    for (JobWaitHandle& f : pendingFences)
        if (!f.IsNull())
            WaitForJobAndClear(f);
    pendingFences.clear();
}

// Hands out memory from the list's current page and takes a new page when the request does not
// fit, giving up the rest of the old one. A request above the default page size gets a page of its
// own size.
void* AllocateFromPageList(PageAllocatedList& list, size_t size, size_t alignment)
{
    // Rounds the offset up, which needs a power-of-two alignment: 13 used bytes with alignment 8
    // give (13 + 7) & ~7 = 16.
    size_t at = (static_cast<size_t>(list.usedCount) + alignment - 1) & ~(alignment - 1);
    if (list.currentPage == nullptr || at + size > static_cast<size_t>(list.capacity))
    {
        list.Reset(std::max<size_t>(PageAllocator::kDefaultPageSize, size));
        at = 0;
    }
    list.usedCount = static_cast<int>(at + size);
    return static_cast<char*>(list.currentPage) + at;
}

RenderNodeQueue& RenderNodePrepareContext::Queue() const
{
    return *prepareData->queue;
}

const LightProbeContext* RenderNodePrepareContext::LightProbes() const
{
    return prepareData != nullptr ? prepareData->lightProbes : nullptr;
}

// Two lookups lead to the fade: the node's data index picks a visibility set, and its group index
// picks the mask and fade within that set. Group 0 means no LOD group, and each missing piece
// gives 0.
float RenderNodePrepareContext::LODFadeOf(const RendererSceneNode& node) const
{
    const uint32_t group = node.GetLODGroupIndex();
    const LODVisibilityData* lod = prepareData != nullptr ? prepareData->lodData : nullptr;
    // As culling does, an index past the list names no LOD data.
    if (group == 0 || node.lodMask == 0 || lod == nullptr || node.lodDataIndex >= prepareData->lodDataCount)
        return 0.0f;
    const LODVisibilityData& set = lod[node.lodDataIndex];
    if (group >= set.groupCount || set.lodFades == nullptr || set.lodMasks == nullptr)
        return 0.0f;
    // The renderer's share of the group's cross-fade, by which of the
    // blending levels it belongs to.
    return CalculateLODFade(node.lodMask, set.lodMasks[group], set.lodFades[group]);
}

// Records the list and position rather than the node, so that FinishPrepareRenderNodes can set the
// context up again for the item. Each context has its own list, so jobs need no lock here.
void DeferCurrentRenderNodeItem(RenderNodePrepareContext& context)
{
    context.deferred.push_back(RenderNodeDeferredItem{context.list, context.position});
}

// Replaces any earlier entry of the kind and ignores kinds out of range. Without a main-thread
// function the kind counts as unregistered, even if a job function is given. The table is read by
// running jobs and again at the finish, so it must not change between the two calls.
void RegisterRenderNodeFillFunctions(int kind, RenderNodeKindFunction mainThread, RenderNodeKindFunction job, RenderNodeKindCreateFunction create,
    RenderNodeKindDestroyFunction destroy)
{
    if (kind < 0 || kind >= kRenderNodeKindCount)
        return;
    s_RenderNodeKinds[kind] = RenderNodeKindEntry{create, destroy, mainThread, job};
}

RenderNodeKindFunction GetRenderNodeFillFunction(int kind, bool job)
{
    if (kind < 0 || kind >= kRenderNodeKindCount)
        return nullptr;
    // This is the plain table entry and may be null; the substitutes for missing functions are
    // chosen in RunRenderNodeKinds.
    return job ? s_RenderNodeKinds[kind].job : s_RenderNodeKinds[kind].mainThread;
}

void* GetRenderNodeKindData(const RenderNodePrepareContext& context, int kind)
{
    return kind >= 0 && kind < kRenderNodeKindCount ? context.prepareData->kindData[kind] : nullptr;
}

void SetRendererPrepareView(RendererPrepareContext& context, const Matrix4x4f& worldToView, const Matrix4x4f& projection)
{
    context.viewMatrix = worldToView;
    context.worldToView = worldToView;
    context.projection = projection;
    context.hasViewMatrices = 1;
}

// Gathers the visible renderers by type over all lists, then calls each type's callbacks once with
// the whole array. A renderer that is in two lists appears twice.
void InvokeRendererPrepareCallbacks(const RenderNodePrepareInput& input, const RendererPrepareContext& context)
{
    EngineCallbackRegistry& registry = GetEngineCallbackRegistry();
    bool any = false;
    // With no callback registered for any type, the walk over the visible items is skipped
    // altogether.
    for (const auto& callbacks : registry.rendererTypePrepare)
        any = any || callbacks.GetNumRegistered() != 0;
    if (!any)
        return;
    dynamic_array<BaseRenderer*> byType[kRendererVisibilityListCount];
    for (int l = 0; l < kVisibleListCount; ++l)
    {
        const VisibleNodeList& list = input.lists[l];
        const SceneNodeSource& source = input.sources[l];
        if (list.indices == nullptr || source.nodes == nullptr)
            continue;
        for (int32_t i = 0; i < list.count; ++i)
        {
            const int32_t at = list.indices[i];
            // A source count of 0 or less sets no upper limit; negative indices are skipped in
            // either case.
            if (at < 0 || (source.count > 0 && at >= source.count))
                continue;
            const int type = RenderNodeItemKind(source.nodes[at]);
            if (type >= 0 && type < kRendererVisibilityListCount && registry.rendererTypePrepare[type].GetNumRegistered() != 0)
                byType[type].push_back(source.nodes[at].renderer);
        }
    }
    for (int t = 0; t < kRendererVisibilityListCount; ++t)
        if (!byType[t].empty())
            registry.rendererTypePrepare[t].Invoke(byType[t].data(), static_cast<int>(byType[t].size()), &context);
}

// Returns null when there is nothing visible and no custom nodes are expected. Custom nodes alone
// still give a result without jobs, so that the finish call can run the providers.
RenderNodePrepareData* PrepareRenderNodes(RenderNodeQueue& queue, const RenderNodePrepareInput& input, int32_t customNodeCount, uint32_t flags,
    JobBatcher* batcher)
{
    int64_t visibleTotal = 0;
    for (int l = 0; l < kVisibleListCount; ++l)
        visibleTotal += std::max(input.lists[l].count, 0);
    if (visibleTotal == 0 && customNodeCount <= 0)
        return nullptr;

    RenderNodePrepareData* data = ZERUZ_NEW(RenderNodePrepareData, kMemTempJobAlloc);
    // Created before any job is scheduled, since the fills look this data up through
    // GetRenderNodeKindData.
    for (int k = 0; k < kRenderNodeKindCount; ++k)
        if (s_RenderNodeKinds[k].mainThread != nullptr && s_RenderNodeKinds[k].create != nullptr)
            data->kindData[k] = s_RenderNodeKinds[k].create();
    data->queue = &queue;
    for (int l = 0; l < kVisibleListCount; ++l)
    {
        data->lists[l] = input.lists[l];
        data->sources[l] = input.sources[l];
    }
    data->lodData = input.lodData;
    data->lodDataCount = input.lodDataCount;
    data->lightProbes = input.lightProbes;
    data->flags = flags;
    data->customNodeCount = std::max(customNodeCount, 0);

    // The render manager's extra node sources are its projectors, and no
    // component registers one: nothing is reserved for them.
    const size_t total = static_cast<size_t>(queue.preparedCount) + static_cast<size_t>(visibleTotal) + static_cast<size_t>(data->customNodeCount);
    // Resizing can move the array, so the contexts take their node pointers after it, and the
    // array must not be resized again while jobs run.
    queue.nodes.resize_uninitialized(total);

    if (visibleTotal > 0)
        data->jobCount = SplitIntoBlockRanges(data->ranges, static_cast<int>(visibleTotal), 128);
    for (int k = 0; k < data->jobCount; ++k)
    {
        RenderNodePrepareContext& c = data->contexts[k];
        c.nodes = queue.nodes.data();
        c.pageList.Clear();
        c.pageList.owner = &queue.GetPageAllocator();
        // A job's first slot lies as far into the reserved part as its first item lies in the
        // lists. One node per item at most keeps it out of the next job's slots.
        c.nextNodeIndex = queue.preparedCount + static_cast<int32_t>(data->ranges[k].startIndex);
        c.position = 0;
        c.prepareData = data;
    }
    // Must be set before scheduling, because the combine step reads it to find where the jobs'
    // nodes begin.
    data->preparedAtStart = queue.preparedCount;
    if (data->jobCount > 0 && !JobQueueExists())
    {
        // No workers (start-up, tools): the same steps on this thread.
        for (int k = 0; k < data->jobCount; ++k)
            PrepareRenderNodesJob(data, static_cast<unsigned>(k));
        CombinePreparedRenderNodes(data);
    }
    else if (data->jobCount > 0)
    {
        if (batcher != nullptr)
            batcher->ScheduleJobForEach(data->fence, &PrepareRenderNodesJob, data, static_cast<unsigned>(data->jobCount), &CombinePreparedRenderNodes);
        else
            ScheduleJobForEach(data->fence, &PrepareRenderNodesJob, data, static_cast<unsigned>(data->jobCount), &CombinePreparedRenderNodes);
    }
    return data;
}

// Completes a preparation and deletes its data. Returns whether it added any node; null data gives
// false.
bool FinishPrepareRenderNodes(RenderNodePrepareData* data, RenderNodeProvider* const* providers, int providerCount)
{
    if (data == nullptr)
        return false;
    // The combine step writes the queue's prepared count, so nothing below may read it before this
    // wait.
    if (!data->fence.IsNull())
        WaitForJobAndClear(data->fence);
    RenderNodeQueue& queue = *data->queue;
    for (int k = 0; k < data->jobCount; ++k)
    {
        RenderNodePrepareContext& c = data->contexts[k];
        c.nodes = queue.nodes.data();
        // The context moves from its job's slots to the end of the packed nodes. Deferred items
        // left their slots unused, so there is room, but their nodes follow all job-filled ones
        // instead of keeping list order.
        c.nextNodeIndex = queue.preparedCount;
        // A main-thread function has nobody to defer to: what it would defer
        // now is dropped, and the list may grow while it is walked.
        const size_t deferredCount = c.deferred.size();
        for (size_t i = 0; i < deferredCount; ++i)
        {
            const RenderNodeDeferredItem item = c.deferred[i];
            SetContextList(c, *data, item.list);
            c.position = item.position;
            // A window of one item. Its kind is read again, so an item whose removal became
            // pending after it was deferred is skipped.
            c.end = item.position + 1;
            RunRenderNodeKinds(c, false);
        }
        queue.preparedCount = c.nextNodeIndex;
    }
    if (providers != nullptr)
    {
        PageAllocatedList pageList;
        pageList.Clear();
        pageList.owner = &queue.GetPageAllocator();
        // Providers carry on in the first job's page list, which uses up the space left in its
        // page; the local list serves when no job ran.
        PageAllocatedList& list = data->jobCount > 0 ? data->contexts[0].pageList : pageList;
        const LightProbeContext* probes = (data->flags & kPrepareProvidersGetLightProbes) != 0 ? data->lightProbes : nullptr;
        for (int i = 0; i < providerCount; ++i)
            if (providers[i] != nullptr)
                queue.preparedCount = providers[i]->AddNodes(queue, queue.preparedCount, data->lodData, probes, list);
    }
    queue.extraCount = 0;
    // Drops the reserved slots that were not filled; Cleanup would otherwise release references
    // read from uninitialised nodes.
    queue.nodes.resize_uninitialized(static_cast<size_t>(queue.preparedCount + queue.extraCount));
    for (int k = 0; k < kRenderNodeKindCount; ++k)
        if (data->kindData[k] != nullptr && s_RenderNodeKinds[k].destroy != nullptr)
            s_RenderNodeKinds[k].destroy(data->kindData[k]);
    // Compared with the count at the start, so nodes from an earlier preparation do not count as
    // produced. It has to be read before the data is deleted.
    const bool produced = queue.preparedCount + queue.extraCount != data->preparedAtStart;
    ZERUZ_DELETE(data, kMemTempJobAlloc);
    return produced;
}
