/*
 * Connects light culling to the camera's culling through a table of hooks, filled once by the
 * install function at the end. For a camera, the cull hook builds a view from the results, fills
 * their visible lights, picks the shadowed ones and starts culling their casters. When shared
 * render data is created, it gets its own copy of those lights and, if wanted, per-node light
 * lists computed by jobs. Results and shared data each have a release hook for what they own, so
 * either can go first.
 */
#include "Runtime/Camera/LightCullingStage.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Camera/RenderLoops/DeferredTargets.h"
#include "Runtime/Camera/RenderLoops/LegacyDeferredRenderLoop.h"

#include <vector>

#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardLoopLights.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"

// The view borrows the plane array of results.parameters, so it must not outlive them. Fields not
// set here keep their defaults: a shadow sphere radius of 0, for instance, means no sphere.
void LightCullingViewFromResults(const CullResults& results, LightCullingView& view)
{
    const CullingParameters& p = *results.parameters;
    view.planes = p.cullingPlanes;
    view.planeCount = p.cullingPlaneCount;
    view.cullingMask = p.cullingMask;
    view.sceneMask = p.sceneMask;
    view.viewPlane.SetNormalAndPosition(results.viewDirection, results.viewPosition);
    view.nearDistance = results.nearClip;
    view.farDistance = results.farClip;
    view.shadowDistance = results.shadowDistance;
    // Both eyes get the same matrix, so the second entry is also filled when eyeCount is 2.
    view.worldToClip[0] = view.worldToClip[1] = p.worldToClipMatrix;
    view.eyeCount = results.stereo != 0 ? 2 : 1;
}

namespace
{
void LightStageCull(CullResults& results)
{
    // A block already present is reused; a new one stays with the results until
    // LightStageReleaseResults deletes it under the same memory label.
    if (results.visibleLights == nullptr)
        results.visibleLights = ZERUZ_NEW(VisibleLights, kMemTempJobAlloc);
    LightCullingView view;
    LightCullingViewFromResults(results, view);
    CullLights(view, *results.visibleLights);
    VisibleLights& lights = *results.visibleLights;
    results.visibleLightCount = static_cast<uint32_t>(lights.lights.size());
    // Shadow records for the directional and visible local lights, whose
    // casters are then culled.
    std::vector<ShadowedLightRecord> records;
    // Fading lights sit at the end of the list, so the sum of the first three groups is where they
    // start. With 1 directional, 2 spot, 3 point and 4 fading lights the end is 6, and entries 6
    // to 9 get no record.
    if (results.cullShadowCasters != 0 && results.shadowsDisabledByQuality == 0)
        AssignShadowCasterRecords(lights, records, 0,
                                  static_cast<int>(lights.directionalCount + lights.visibleSpotCount + lights.visiblePointCount));
    results.shadowedLightCount = static_cast<uint32_t>(records.size());
    std::vector<int32_t> shadowed;
    // Position in this list equals the record's index: if lights 0 and 2 cast shadows, it holds 0,
    // 2. With shadows off it is empty and the count is 0.
    for (const ShadowedLightRecord& r : records)
        shadowed.push_back(r.visibleLightIndex);
    StartShadowCasterCulling(results, shadowed);
}

void LightStageReleaseResults(CullResults& results)
{
    ReleaseShadowCasterCullingState(results);
    ZERUZ_DELETE(results.visibleLights, kMemTempJobAlloc);
    results.visibleLights = nullptr;
}

void LightStageSharedDataCreated(CullResults& results, SharedRenderSceneData& data)
{
    if (results.visibleLights == nullptr)
        return;
    // The copy takes its own reference on each light's data, so it stays valid after the results
    // drop theirs.
    data.visibleLights = ZERUZ_NEW(VisibleLights, kMemTempJobAlloc, *results.visibleLights);
    if (results.computePerObjectLights == 0)
        return;
    data.perObjectLights = ZERUZ_NEW(PerObjectLightLists, kMemTempJobAlloc);
    PerObjectLightsInput input;
    input.renderPath = results.perObjectRenderPath;
    input.nodes = data.nodes.nodes.data();
    input.nodeCount = static_cast<int32_t>(data.nodes.nodes.size());
    // The input points at the copy and at the node array inside data, so neither may move or go
    // away while the jobs run.
    input.lights = data.visibleLights;
    SchedulePerObjectLights(input, *data.perObjectLights);
}

void LightStageReleaseSharedData(SharedRenderSceneData& data)
{
    if (data.perObjectLights != nullptr)
    {
        // The jobs must finish before their lists are deleted, and the lists go before the lights
        // they were built from.
        if (!data.perObjectLights->lightJob.IsNull())
            WaitForJobAndClear(data.perObjectLights->lightJob);
        if (!data.perObjectLights->probeJob.IsNull())
            WaitForJobAndClear(data.perObjectLights->probeJob);
        ZERUZ_DELETE(data.perObjectLights, kMemTempJobAlloc);
        data.perObjectLights = nullptr;
    }
    if (data.visibleLights != nullptr)
    {
        ZERUZ_DELETE(data.visibleLights, kMemTempJobAlloc);
        data.visibleLights = nullptr;
    }
}

// Returns the former setting so that a caller can put it back; without render settings nothing
// changes and the result is false.
bool LightStageSwitchFog(bool fog)
{
    RenderSettings* settings = GetRenderSettings();
    if (settings == nullptr)
        return false;
    const bool previous = settings->m_Fog;
    settings->SetUseFog(fog);
    return previous;
}

Light* LightStageFindSun(uint64_t sceneFilter)
{
    return FindBrightestDirectionalLight(true, sceneFilter);
}
} // namespace

void InstallLightCullingStage()
{
    LightCullingHooks& hooks = GetLightCullingHooks();
    hooks.cullLights = &LightStageCull;
    hooks.releaseResults = &LightStageReleaseResults;
    hooks.sharedDataCreated = &LightStageSharedDataCreated;
    hooks.releaseSharedData = &LightStageReleaseSharedData;
    hooks.setupShadowCullData = &SetupShadowCullDataForResults;
    // The cache arrives untyped and must point to a ShadowMapCache, since it is dereferenced once
    // the path test passes.
    hooks.renderShadowMaps = [](RenderLoopContext& context, CullResults& results, void* cache) {
        // The deferred paths fit the maps to their own receivers; the
        // forward loop draws those of its own lights when it runs.
        if ((context.renderingPath == 2 || context.renderingPath == 3) && context.camera != nullptr && context.replacementShader == 0)
            PrepareDeferredShadowedLights(context, results, *static_cast<ShadowMapCache*>(cache));
    };
    hooks.finishShadowMaps = &ResetForwardShadowCache;
    SetMainDirectionalLightFinder(&LightStageFindSun);
    InstallForwardLoopLights();
    InstallCameraDepthTextures();
    SetRenderLoopDeferredPath(&RenderDeferredPathLoop, &ReleaseDeferredPathTargets, &RenderDeferredPathDepthTextures);
    SetRenderLoopFogSwitch(&LightStageSwitchFog);
    InstallMotionVectorRenderLoop();
}
