// The culling stages of a camera on the job system: renderer culling per
// node group (ranges of at least 256 nodes), collection of the renderers
// whose type has visibility callbacks (ranges of at least 500), the
// cullingFinished event and "OnWillRenderObject".  The stage functions run
// on the main thread and only schedule, wait and combine.
#pragma once
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingTests.h"

class JobBatcher;

enum
{
    kMinNodesPerCullingJob = 256,
    kMinNodesPerVisibilityJob = 500,
};

// The per-range test: the parameters against nodes [first, end), writing
// the survivors' indices from the start of out (CullSceneRange: mask, LOD,
// planes, layer distances and the parameters' range callback).
typedef void (*SceneRangeTestFunction)(IndexList& out, const CullingParameters& parameters, const RendererSceneNode* nodes, const AABB* bounds,
    int first, int end);

// Schedules the renderer culling of every group with nodes into the
// results' visible lists; handle names the combined jobs.
void CullRendererGroups(JobWaitHandle& handle, const CullingParameters& parameters, CullResults& results, JobBatcher* batcher = nullptr,
    SceneRangeTestFunction test = &CullSceneRange);
int CountNodeGroupsWithLists(const SceneNodeGroup* groups);
// Schedules the per-type collection after the renderer culling.
void CollectVisibilityCallbacks(CullResults& results);
// Renderer culling, visibility collection, cullingFinished,
// "OnWillRenderObject" and the per-type visibility callbacks, in order.
void CullSceneStages(CullResults& results, SceneRangeTestFunction test = &CullSceneRange);
void SendWillRenderObject(const dynamic_array<BaseRenderer*>& renderers);
// Per renderer type with visible renderers, that type's visibility callbacks
// for each of them.
void InvokeVisibilityCallbacksPerType(CullResults& results);
