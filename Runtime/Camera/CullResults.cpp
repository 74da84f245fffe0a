/*
 * Holds what culling a view produces and turns it into render nodes that can be shared. Jobs fill
 * the visible index lists, lights and probes of a CullResults; each reader here first waits for
 * the job whose output it needs. GetSharedRenderSceneData builds the reference-counted node data
 * on its first call, through PrepareRenderNodesForCulling, and later calls return the same object.
 * Light and probe data are handled through two process-wide hook tables, whose entries are tested
 * for null before use. Destruction runs in the same spirit: jobs first, then the data they write.
 */
#include "Runtime/Camera/CullResults.h"

#include "Runtime/Camera/LightProbeContext.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"

// Overwrites the list without freeing what it held, so a list in use must go through FreeIndexList
// first. A capacity of zero or less gives a null array with nothing reserved.
void AllocateIndexList(IndexList& list, int32_t capacity)
{
    list.indices = capacity > 0 ? static_cast<int32_t*>(ZERUZ_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(int32_t) * static_cast<size_t>(capacity), 16)) : nullptr;
    list.size = 0;
    list.reservedSize = capacity > 0 ? capacity : 0;
}

void FreeIndexList(IndexList& list)
{
    if (list.indices != nullptr)
        ZERUZ_FREE(kMemTempJobAlloc, list.indices);
    // The reset drops the freed pointer along with the sizes, so no stale array can be read
    // through the list.
    list = IndexList();
}

CullResults::CullResults() : willRenderObject(kMemTempJobAlloc), lodData(kMemTempJobAlloc), lodMaskCopy(kMemTempJobAlloc), lodFadeCopy(kMemTempJobAlloc), providers(kMemTempJobAlloc)
{
    for (dynamic_array<BaseRenderer*>& a : visibilityCallbackRenderers)
        a.set_memory_label(kMemTempJobAlloc);
    // The LOD arrays start on storage inside this object, which spares a heap allocation for small
    // scenes. They are then cleared because emptiness has a meaning later:
    // PrepareRenderNodesForCulling takes the LOD data of the parameters when lodData is empty.
    lodData.assign_external(lodDataInline, lodDataInline + kInlineLODManagers);
    lodData.clear();
    lodMaskCopy.assign_external(lodMaskInline, lodMaskInline + kInlineLODGroups);
    lodMaskCopy.clear();
    lodFadeCopy.assign_external(lodFadeInline, lodFadeInline + kInlineLODGroups);
    lodFadeCopy.clear();
}

CullResults::~CullResults()
{
    // Nothing is freed while a job may still write into it.
    JobWaitHandle* jobs[] = {&sceneCullingJob, &occlusionJob, &shadowCasterJob, &lightCullingJob, &lightVisibilityJob, &probeCullingJob,
        &probeCombineJob, &visibilityCollectionJob};
    for (JobWaitHandle* j : jobs)
        if (!j->IsNull())
            WaitForJobAndClear(*j);
    // Gives up only this object's reference; the shared data lives on while another holder has
    // one.
    if (sharedData != nullptr)
        sharedData->Release();
    sharedData = nullptr;
    if (visibleLights != nullptr && GetLightCullingHooks().releaseResults != nullptr)
        GetLightCullingHooks().releaseResults(*this);
    // Tested after the call above, so the hook runs a second time only if shadowCasters is still
    // set by then.
    if (shadowCasters != nullptr && GetLightCullingHooks().releaseResults != nullptr)
        GetLightCullingHooks().releaseResults(*this);
    ZERUZ_DELETE(shadowCullData, kMemTempJobAlloc);
    shadowCullData = nullptr;
    if (frameProbes != nullptr && GetReflectionProbeCullingHooks().releaseResults != nullptr)
        GetReflectionProbeCullingHooks().releaseResults(*this);
    for (IndexList& l : visible)
        FreeIndexList(l);
    for (RenderNodeProvider* p : providers)
        if (p != nullptr)
            p->Release();
}

void CullResults::AllocateVisibleLists()
{
    for (int g = 0; g < kSceneListCount; ++g)
    {
        // Freeing first lets this be called again without a leak, but it also invalidates the
        // index pointers handed out earlier by GetVisibleNodeLists.
        FreeIndexList(visible[g]);
        // Room for every node of the source, so the worst case of all being visible fits: 500
        // nodes reserve 500 indices. A group without nodes gets an empty list.
        AllocateIndexList(visible[g], groups[g].source.nodes != nullptr ? groups[g].source.count : 0);
    }
}

// Both output arrays need kVisibleListCount entries. The lists point at the indices owned by this
// object and take the sizes as they are now, so culling must have finished and the results must
// outlive them.
void CullResults::GetVisibleNodeLists(VisibleNodeList* lists, SceneNodeSource* sources) const
{
    for (int l = 0; l < kVisibleListCount; ++l)
    {
        lists[l] = VisibleNodeList{visible[l].indices, visible[l].size, 0};
        sources[l] = groups[l].source;
    }
}

// The label is kept because Release deletes the object with it; it must be the one the object was
// allocated with.
SharedRenderSceneData::SharedRenderSceneData(MemLabelId memLabel) : label(memLabel), nodes(memLabel), secondNodes(memLabel) {}

SharedRenderSceneData::~SharedRenderSceneData()
{
    if ((visibleLights != nullptr || perObjectLights != nullptr) && GetLightCullingHooks().releaseSharedData != nullptr)
        GetLightCullingHooks().releaseSharedData(*this);
    if (frameProbes != nullptr && GetReflectionProbeCullingHooks().releaseSharedData != nullptr)
        GetReflectionProbeCullingHooks().releaseSharedData(*this);
}

ReflectionProbeCullingHooks& GetReflectionProbeCullingHooks()
{
    // Made on the first call and returned by reference, so whoever fills in a hook changes the
    // table that all callers see.
    static ReflectionProbeCullingHooks hooks;
    return hooks;
}

LightCullingHooks& GetLightCullingHooks()
{
    static LightCullingHooks hooks;
    return hooks;
}

void SharedRenderSceneData::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last holder: from 2, the
    // first release sees 2 and keeps the object, the second sees 1 and deletes it. The
    // acquire-release order makes the other holders' writes visible before the delete. The caller
    // must not touch the object afterwards.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ZERUZ_DELETE(this, label);
}

// A file-local helper: the camera's own list, read at its current arrays.
static void RefreshCameraIntermediateSource(const CullResults& results, VisibleNodeList& list, SceneNodeSource& source)
{
    if (results.cameraIntermediateListID == 0 || source.nodes == nullptr)
        return;
    // Entries only ever append until the list is cleared after the render:
    // the culled indices still name the same renderers at the current arrays.
    const IntermediateRenderers* own = FindCameraIntermediateRenderers(results.cameraIntermediateListID);
    // A list that is gone or shorter than at culling time could leave indices past its end, so
    // both source and list are emptied. With 40 entries culled, 55 now are fine, while 12 drop the
    // whole list.
    if (own == nullptr || own->GetCount() < static_cast<size_t>(source.count))
    {
        source = SceneNodeSource{};
        list = VisibleNodeList{};
        return;
    }
    // Appending may have moved the arrays, so the pointers are taken afresh; the count stays at
    // its culled value.
    source.nodes = own->GetEntries();
    source.bounds = own->GetBounds();
}

bool PrepareRenderNodesForCulling(CullResults& results, uint32_t flags, RenderNodeQueue& queue)
{
    // Culling must be complete before its lists are read.
    if (!results.sceneCullingJob.IsNull())
        WaitForJobAndClear(results.sceneCullingJob);
    RenderNodePrepareInput input;
    results.GetVisibleNodeLists(input.lists, input.sources);
    RefreshCameraIntermediateSource(results, input.lists[kSceneListExternal0], input.sources[kSceneListExternal0]);
    // Pointer and count hang on the same test, so they always describe the same array.
    input.lodData = results.lodData.empty() ? results.parameters->lodData : results.lodData.data();
    input.lodDataCount = results.lodData.empty() ? results.parameters->lodDataCount : uint32_t(results.lodData.size());
    // The probes the nodes sample as they are made; the context outlives
    // the preparation, which ends before this returns.
    LightProbeContext probes;
    probes.Init(GetLightmapSettingsPtr(), SphericalHarmonicsL2());
    input.lightProbes = &probes;
    // The total is needed before the queue is prepared; the providers themselves are handed over
    // only in the finishing call, null entries included.
    int32_t customCount = 0;
    for (RenderNodeProvider* p : results.providers)
        if (p != nullptr)
            customCount += p->GetNodeCount();
    // Renderers that build their geometry per view learn it is a camera's.
    RendererPrepareContext view;
    view.cullingMatrix = results.parameters->worldToClipMatrix;
    view.nearClip = results.nearClip;
    view.farClip = results.farClip;
    // Without a set view the renderers get just the culling matrix, clip distances and velocity.
    if (results.viewSet != 0)
        SetRendererPrepareView(view, results.worldToCamera, results.projection);
    view.velocity[0] = results.velocity.x;
    view.velocity[1] = results.velocity.y;
    view.velocity[2] = results.velocity.z;
    // Must come before PrepareRenderNodes, so that geometry built for this view is there when the
    // nodes are made.
    InvokeRendererPrepareCallbacks(input, view);
    RenderNodePrepareData* prepare = PrepareRenderNodes(queue, input, customCount, flags);
    return FinishPrepareRenderNodes(prepare, results.providers.data(), static_cast<int>(results.providers.size()));
}

// The returned pointer is borrowed: no reference is added for the caller, and the destructor of
// the results releases theirs.
SharedRenderSceneData* GetSharedRenderSceneData(CullResults& results)
{
    if (results.sharedData != nullptr)
        return results.sharedData;
    SharedRenderSceneData* data = ZERUZ_NEW(SharedRenderSceneData, kMemTempJobAlloc, kMemTempJobAlloc);
    // Stored before it is filled, so a nested call from a hook gets this object and does not build
    // a second one.
    results.sharedData = data;
    PrepareRenderNodesForCulling(results, kPrepareForCamera, data->nodes);
    // The count is final only once the job is done, and the hook below may read the light results
    // too.
    if (!results.lightCullingJob.IsNull())
        WaitForJobAndClear(results.lightCullingJob);
    data->visibleLightCount = results.visibleLightCount;
    if (GetLightCullingHooks().sharedDataCreated != nullptr)
        GetLightCullingHooks().sharedDataCreated(results, *data);
    // The same order for the probes: wait, copy the count, then let the hook attach its data.
    if (!results.probeCombineJob.IsNull())
        WaitForJobAndClear(results.probeCombineJob);
    data->visibleProbeCount = results.visibleProbeCount;
    if (GetReflectionProbeCullingHooks().sharedDataCreated != nullptr)
        GetReflectionProbeCullingHooks().sharedDataCreated(results, *data);
    return data;
}
