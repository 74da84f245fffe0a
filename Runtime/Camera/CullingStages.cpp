/*
 * Culls a camera's node groups into lists of visible indices, then tells the visible renderers
 * about it. CullRendererGroups splits a group into ranges that worker jobs test in parallel, and a
 * combine step joins the partial results. CollectVisibilityCallbacks chains a second set of jobs
 * behind the first to pick out renderers that want messages or callbacks. CullSceneStages runs the
 * sequence, waiting for each set before using its output, and calls user code on its own thread.
 * Without a job queue the same work runs inline, in the same order.
 */
#include "Runtime/Camera/CullingStages.h"

#include <cstring>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// Shared by the range jobs of one group and deleted by CullGroupCombine. The parameters and the
// output list are borrowed, so both must outlive the jobs.
struct CullGroupJobData
{
    const CullingParameters* parameters;
    SceneNodeGroup group;
    IndexList* out;
    int32_t groupIndex;
    int32_t rangeCount;
    SceneRangeTestFunction test;
    // On entry count is the number of nodes to test; CullGroupRangeJob overwrites it with the
    // number of survivors.
    struct Range
    {
        int32_t begin;
        int32_t count;
    } ranges[kMaxBlockRanges];
};

// Uses begin both as the first node index and as the offset into the output, so concurrent ranges
// never share a slot. This needs a list with room for one index per node of the group.
void CullGroupRangeJob(void* userData, unsigned index)
{
    CullGroupJobData& d = *static_cast<CullGroupJobData*>(userData);
    CullGroupJobData::Range& range = d.ranges[index];
    // A range writes only its own part of the group's list.
    IndexList part(d.out->indices + range.begin, 0, range.count);
    d.test(part, *d.parameters, d.group.source.nodes, d.group.source.bounds, range.begin, range.begin + range.count);
    // Runs before the count is stored, so whatever the group callback removes from the part is
    // left out of the combined list too.
    if (d.group.callback != nullptr)
        d.group.callback(d.group.source.nodes, d.group.source.bounds, part, d.group.userData);
    range.count = part.size;
}

// Closes the gaps between the ranges' parts, once all ranges are done. With ranges starting at 0
// and 256 that kept 100 and 40 nodes, the second part moves from 256 to 100 and the size becomes
// 140.
void CullGroupCombine(void* userData)
{
    CullGroupJobData* d = static_cast<CullGroupJobData*>(userData);
    int32_t total = 0;
    for (int r = 0; r < d->rangeCount; ++r)
    {
        // Source and target may overlap, hence memmove. Going through the ranges in rising order
        // keeps the target at or before the source, so no part is overwritten before it has moved.
        if (total != d->ranges[r].begin && d->ranges[r].count > 0)
            std::memmove(d->out->indices + total, d->out->indices + d->ranges[r].begin, sizeof(int32_t) * static_cast<size_t>(d->ranges[r].count));
        total += d->ranges[r].count;
    }
    d->out->size = total;
    ZERUZ_DELETE(d, kMemTempJobAlloc);
}

// One collected visible node: its renderer, whether it wants
// "OnWillRenderObject", and its type when that type has callbacks (-1).
struct CollectedRenderer
{
    BaseRenderer* renderer;
    uint8_t willRender;
    int8_t callbackType;
};

// One range's output on a cache line of its own: the ranges append at once.
struct alignas(64) CollectedRange
{
    dynamic_array<CollectedRenderer> items;
};

// One output per group and range lets the jobs append without locks, and lets the combine step
// restore list order whatever order the jobs finish in.
struct CollectJobData
{
    CullResults* results;
    uint8_t typeHasCallbacks[kRendererVisibilityListCount];
    int32_t rangeCount[kSceneListCount];
    BlockRange ranges[kSceneListCount][kMaxBlockRanges];
    CollectedRange outputs[kSceneListCount][kMaxBlockRanges];
};

void FindTypesWithCallbacks(uint8_t* typeHasCallbacks)
{
    for (int t = 0; t < kRendererVisibilityListCount; ++t)
        typeHasCallbacks[t] = GetEngineCallbackRegistry().rendererVisibility[t].GetNumRegistered() != 0 ? 1 : 0;
}

// Whether a visible node wants "OnWillRenderObject" or its type's
// visibility callbacks, and so is collected.
inline bool ClassifyVisibleNode(const RendererSceneNode& node, const uint8_t* typeHasCallbacks, CollectedRenderer& out)
{
    // The range test is supplied by the caller and need not have refused these nodes; the renderer
    // is dereferenced next.
    if (node.renderer == nullptr || IsSceneNodeRemovalPending(node))
        return false;
    const int type = node.renderer->GetRendererType();
    const bool will = (node.flags & kSceneNodeWillRenderObject) != 0;
    // A type beyond the table has no callback list, so the bound is checked before the array is
    // read.
    const bool callbacks = type < kRendererVisibilityListCount && typeHasCallbacks[type] != 0;
    out = CollectedRenderer{node.renderer, static_cast<uint8_t>(will ? 1 : 0), static_cast<int8_t>(callbacks ? type : -1)};
    return will || callbacks;
}

// Splits every group's visible list (known once culling is done).
void CollectSetUpJob(void* userData)
{
    CollectJobData& d = *static_cast<CollectJobData*>(userData);
    FindTypesWithCallbacks(d.typeHasCallbacks);
    for (int g = 0; g < kSceneListCount; ++g)
    {
        const int32_t n = d.results->groups[g].source.nodes != nullptr ? d.results->visible[g].size : 0;
        // A count of zero makes all range jobs of this group return at once.
        d.rangeCount[g] = n > 0 ? SplitIntoBlockRanges(d.ranges[g], n, kMinNodesPerVisibilityJob) : 0;
    }
}

// The index encodes group and range: kMaxBlockRanges + 2 is range 2 of group 1.
void CollectRangeJob(void* userData, unsigned index)
{
    CollectJobData& d = *static_cast<CollectJobData*>(userData);
    const int g = static_cast<int>(index) / kMaxBlockRanges;
    const int r = static_cast<int>(index) % kMaxBlockRanges;
    if (r >= d.rangeCount[g])
        return;
    const IndexList& list = d.results->visible[g];
    const RendererSceneNode* nodes = d.results->groups[g].source.nodes;
    dynamic_array<CollectedRenderer>& out = d.outputs[g][r].items;
    const int64_t begin = static_cast<int64_t>(d.ranges[g][r].startIndex);
    const int64_t end = begin + static_cast<int64_t>(d.ranges[g][r].rangeSize);
    CollectedRenderer c;
    for (int64_t i = begin; i < end; ++i)
        if (ClassifyVisibleNode(nodes[list.indices[i]], d.typeHasCallbacks, c))
            out.push_back(c);
}

// A renderer can enter both lists: one for the message, one for its type's callbacks.
void AddCollectedRenderer(CullResults& results, const CollectedRenderer& c)
{
    if (c.willRender != 0)
        results.willRenderObject.push_back(c.renderer);
    if (c.callbackType >= 0)
        results.visibilityCallbackRenderers[c.callbackType].push_back(c.renderer);
}

// Runs after all ranges, so it can append to the shared result lists without locking. Walking
// groups, then ranges, gives the same order as the inline path.
void CollectCombineJob(void* userData)
{
    CollectJobData* d = static_cast<CollectJobData*>(userData);
    CullResults& results = *d->results;
    for (int g = 0; g < kSceneListCount; ++g)
        for (int r = 0; r < d->rangeCount[g]; ++r)
            for (const CollectedRenderer& c : d->outputs[g][r].items)
                AddCollectedRenderer(results, c);
    ZERUZ_DELETE(d, kMemTempJobAlloc);
}
}

// Counts a group by its node pointer alone, so one with a pointer but no nodes is included.
int CountNodeGroupsWithLists(const SceneNodeGroup* groups)
{
    int n = 0;
    for (int g = 0; g < kSceneListCount; ++g)
        n += groups[g].source.nodes != nullptr ? 1 : 0;
    return n;
}

// Returns while jobs may still be running: parameters and results must stay alive and in place
// until the handle has been waited on.
void CullRendererGroups(JobWaitHandle& handle, const CullingParameters& parameters, CullResults& results, JobBatcher* batcher,
    SceneRangeTestFunction test)
{
    const bool inline_ = !JobQueueExists();
    JobWaitHandle groupHandles[kSceneListCount];
    unsigned scheduled = 0;
    for (int g = 0; g < kSceneListCount; ++g)
    {
        const SceneNodeGroup& group = results.groups[g];
        // Reset before any skip below, so a group without nodes ends with an empty list, not the
        // previous one.
        results.visible[g].size = 0;
        if (group.source.nodes == nullptr)
            continue;
        BlockRange ranges[kMaxBlockRanges];
        const int rangeCount = group.source.count > 0 ? SplitIntoBlockRanges(ranges, group.source.count, kMinNodesPerCullingJob) : 0;
        if (rangeCount == 0)
            continue;
        CullGroupJobData* d = ZERUZ_NEW(CullGroupJobData, kMemTempJobAlloc);
        d->parameters = &parameters;
        d->group = group;
        d->out = &results.visible[g];
        d->groupIndex = g;
        d->rangeCount = rangeCount;
        d->test = test;
        for (int r = 0; r < rangeCount; ++r)
            d->ranges[r] = CullGroupJobData::Range{static_cast<int32_t>(ranges[r].startIndex), static_cast<int32_t>(ranges[r].rangeSize)};
        if (inline_)
        {
            // No workers: the same steps on this thread.
            for (int r = 0; r < rangeCount; ++r)
                CullGroupRangeJob(d, static_cast<unsigned>(r));
            CullGroupCombine(d);
        }
        else if (batcher != nullptr)
            batcher->ScheduleJobForEach(groupHandles[scheduled++], &CullGroupRangeJob, d, static_cast<unsigned>(rangeCount), &CullGroupCombine);
        else
            ScheduleJobForEach(groupHandles[scheduled++], &CullGroupRangeJob, d, static_cast<unsigned>(rangeCount), &CullGroupCombine);
    }
    if (batcher != nullptr)
        batcher->Kick();
    // With nothing scheduled, as on the inline path, the handle stays clear. A single job's handle
    // is passed on directly, without a combining job.
    handle.Clear();
    if (scheduled == 1)
        handle = groupHandles[0];
    else if (scheduled > 1)
        handle = GetJobQueue()->CombineDependencies(nullptr, nullptr, groupHandles, scheduled);
}

// Depends on results.sceneCullingJob, so CullRendererGroups must have filled that handle first.
void CollectVisibilityCallbacks(CullResults& results)
{
    if (!JobQueueExists())
    {
        // No workers: one walk over the visible lists, in the order the
        // ranges' outputs would be combined.
        uint8_t typeHasCallbacks[kRendererVisibilityListCount];
        FindTypesWithCallbacks(typeHasCallbacks);
        CollectedRenderer c;
        for (int g = 0; g < kSceneListCount; ++g)
        {
            const RendererSceneNode* nodes = results.groups[g].source.nodes;
            if (nodes == nullptr)
                continue;
            const IndexList& list = results.visible[g];
            for (int32_t i = 0; i < list.size; ++i)
                if (ClassifyVisibleNode(nodes[list.indices[i]], typeHasCallbacks, c))
                    AddCollectedRenderer(results, c);
        }
        return;
    }
    CollectJobData* d = ZERUZ_NEW(CollectJobData, kMemTempJobAlloc);
    d->results = &results;
    for (auto& group : d->outputs)
        for (CollectedRange& a : group)
            a.items.set_memory_label(kMemDynamicArray);
    JobWaitHandle setUp;
    ScheduleJobDepends(setUp, &CollectSetUpJob, d, results.sceneCullingJob);
    // The visible counts are not known at scheduling time, so a job is scheduled for every
    // possible range and the surplus ones do nothing.
    ScheduleJobForEachDepends(results.visibilityCollectionJob, &CollectRangeJob, d, static_cast<unsigned>(kSceneListCount) * static_cast<unsigned>(kMaxBlockRanges), setUp, &CollectCombineJob);
}

// The two iteration depth calls bracket the messages and must stay paired on any path added here.
// Entries that are not a Renderer are skipped.
void SendWillRenderObject(const dynamic_array<BaseRenderer*>& renderers)
{
    RendererScene& scene = GetRendererScene();
    RendererScene::ChangeIterationDepth(scene, true);
    for (BaseRenderer* r : renderers)
        if (Renderer* renderer = dynamic_cast<Renderer*>(r))
        {
            MessageData data;
            renderer->SendMessage(kOnWillRenderObject, data);
        }
    RendererScene::ChangeIterationDepth(scene, false);
}

void InvokeVisibilityCallbacksPerType(CullResults& results)
{
    EngineCallbackRegistry& registry = GetEngineCallbackRegistry();
    for (int t = 0; t < kRendererVisibilityListCount; ++t)
        for (BaseRenderer* r : results.visibilityCallbackRenderers[t])
            registry.rendererVisibility[t].Invoke(r, true);
}

// Needs results.parameters set. The lists are allocated first because the culling jobs write
// straight into them.
void CullSceneStages(CullResults& results, SceneRangeTestFunction test)
{
    results.AllocateVisibleLists();
    CullRendererGroups(results.sceneCullingJob, *results.parameters, results, nullptr, test);
    CollectVisibilityCallbacks(results);
    // Zeroed here so the counts read as none when a hook is missing or its stage is switched off.
    results.visibleLightCount = 0;
    results.shadowedLightCount = 0;
    results.visibleProbeCount = 0;
    // The probe and light hooks run before the wait below, so the visible lists may still be
    // changing under them.
    if (results.cullReflectionProbes != 0 && GetReflectionProbeCullingHooks().cullProbes != nullptr)
        GetReflectionProbeCullingHooks().cullProbes(results);
    if (results.cullLights != 0 && GetLightCullingHooks().cullLights != nullptr)
        GetLightCullingHooks().cullLights(results);
    // The visible lists are complete from here on, which the cullingFinished handlers rely on. The
    // collection jobs may still be running during that event.
    WaitForJobAndClear(results.sceneCullingJob);
    VisibleNodeList lists[kVisibleListCount];
    SceneNodeSource sources[kVisibleListCount];
    results.GetVisibleNodeLists(lists, sources);
    GetEngineCallbackRegistry().cullingFinished.Invoke(lists, sources);
    // The combine job fills the two renderer lists used below, so they must not be read earlier.
    WaitForJobAndClear(results.visibilityCollectionJob);
    SendWillRenderObject(results.willRenderObject);
    InvokeVisibilityCallbacksPerType(results);
}
