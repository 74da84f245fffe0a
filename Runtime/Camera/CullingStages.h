// The culling stages of a camera on the job system: renderer culling per
// node group (ranges of at least 256 nodes), collection of the renderers
// whose type has visibility callbacks (ranges of at least 500), the
// cullingFinished event and "OnWillRenderObject".  The stage functions run
// on the main thread and only schedule, wait and combine.
#pragma once
#include "Runtime/Camera/CullResults.h"

class JobBatcher;

enum
{
    kMinNodesPerCullingJob = 256,
    kMinNodesPerVisibilityJob = 500,
};

// The per-range test: the camera's parameters against nodes [begin, end) of
// one group, writing the survivors' indices from the start of out.
typedef void (*SceneRangeTestFunction)(const CullingParameters& parameters, const SceneNodeSource& source, int32_t begin, int32_t end,
    IndexList& out);
// The engine's range test (mask, LOD, planes, layer distances).
void CullSceneNodeRange(const CullingParameters& parameters, const SceneNodeSource& source, int32_t begin, int32_t end, IndexList& out);

// Schedules the renderer culling of every group with nodes into the
// results' visible lists; handle names the combined jobs.
void CullRendererGroups(JobWaitHandle& handle, const CullingParameters& parameters, CullResults& results, JobBatcher* batcher = nullptr,
    SceneRangeTestFunction test = &CullSceneNodeRange);
int CountNodeGroupsWithLists(const SceneNodeGroup* groups);
// Schedules the per-type collection after the renderer culling.
void CollectVisibilityCallbacks(CullResults& results);
// Renderer culling, visibility collection, cullingFinished,
// "OnWillRenderObject" and the per-type visibility callbacks, in order.
void CullSceneStages(CullResults& results, SceneRangeTestFunction test = &CullSceneNodeRange);
void SendWillRenderObject(const dynamic_array<BaseRenderer*>& renderers);
// Per renderer type with visible renderers, that type's visibility callbacks.
void InvokeVisibilityCallbacksPerType(CullResults& results, const CameraCullingInfo& info);
