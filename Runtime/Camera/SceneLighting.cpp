/*
 * Reacts to scene load, unload, active-scene change and world destruction by editing the active
 * lightmap settings and the lightmap indices stored in renderers. The event handlers collect the
 * objects involved and pass them to the merge and cut functions, which work only on their
 * arguments. Appending or removing lightmaps moves array positions, so both functions also remap
 * the affected renderers. A map from scene handle to settings ID links the handlers, and its
 * existence marks the module as started.
 */
#include "Runtime/Camera/SceneLighting.h"

#include <unordered_map>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Interfaces/IRealtimeGI.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/AwakeQueues.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
const char* LightmapsModeName(int mode)
{
    return mode == 0 ? "Non-Directional" : "Directional";
}

// Scene handle -> that scene's own lightmap settings (instance id).
std::unordered_map<int, int32_t>* s_SceneLightmapSettings = nullptr;

LightmapSettings* SceneLightmapSettingsOf(int sceneHandle)
{
    if (s_SceneLightmapSettings == nullptr)
        return nullptr;
    auto it = s_SceneLightmapSettings->find(sceneHandle);
    if (it == s_SceneLightmapSettings->end())
        return nullptr;
    // The map holds instance IDs, not pointers, so settings destroyed in the meantime resolve to
    // null here. The type check must precede the static cast.
    Object* object = InstanceIDToObject(it->second);
    return object != nullptr && object->Is<LightmapSettings>() ? static_cast<LightmapSettings*>(object) : nullptr;
}

void OnSceneLoadedLighting(int sceneHandle, AwakeFromLoadQueue& queue, int mode)
{
    LightmapSettings* loaded = nullptr;
    std::vector<BaseRenderer*> renderers;
    // One pass over every awake queue picks the first lightmap settings found and gathers all
    // renderers; IDs that no longer resolve are skipped.
    for (int q = 0; q < kAwakeQueueCount; ++q)
        for (const AwakeQueues::Item& item : queue.Queue(q))
        {
            Object* object = InstanceIDToObject(item.instanceID);
            if (object == nullptr)
                continue;
            if (loaded == nullptr && object->Is<LightmapSettings>())
                loaded = static_cast<LightmapSettings*>(object);
            else if (object->Is<Renderer>())
                renderers.push_back(static_cast<Renderer*>(object));
        }
    if (loaded != nullptr && s_SceneLightmapSettings != nullptr)
        (*s_SceneLightmapSettings)[sceneHandle] = loaded->GetInstanceID();
    // The merge comes before the realtime GI notification, so the GI side is told about the scene
    // once the active mapping already contains it.
    if (LightmapSettings* active = GetLightmapSettingsPtr())
        MergeLoadedSceneLighting(sceneHandle, mode, *active, loaded, renderers);
    if (IEnlighten* gi = GetIEnlighten())
        gi->OnSceneLoaded(sceneHandle);
}

void OnSceneUnloadedLighting(int sceneHandle)
{
    // The entry is dropped before the early return below, so a stale handle does not linger even
    // when there are no active settings.
    if (s_SceneLightmapSettings != nullptr)
        s_SceneLightmapSettings->erase(sceneHandle);
    LightmapSettings* active = GetLightmapSettingsPtr();
    if (active == nullptr)
        return;
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<Renderer>(), objects);
    std::vector<BaseRenderer*> renderers;
    // Persistent objects are filtered out, so their stored lightmap indices stay untouched by the
    // cut.
    for (Object* object : objects)
        if (!object->IsPersistent())
            renderers.push_back(static_cast<Renderer*>(object));
    // The scene's range has to leave the mapping before that mapping is handed to the GI systems.
    CutUnloadedSceneLighting(sceneHandle, *active, renderers);
    if (IEnlighten* gi = GetIEnlighten())
        gi->SynchronizeSystems(sceneHandle, core::string(), active->GetEnlightenSceneMapping());
}

void OnActiveSceneChangedLighting(int previousHandle, int newHandle)
{
    // The copy runs from the old active scene's settings into the new one's. If either scene has
    // no registered settings, nothing is copied.
    LightmapSettings* previous = SceneLightmapSettingsOf(previousHandle);
    LightmapSettings* next = SceneLightmapSettingsOf(newHandle);
    if (previous != nullptr && next != nullptr)
        next->CopyFrom(*previous);
}

void ClearSceneLightingRegistry()
{
    // Only the entries go; the map itself stays, because a null map would mean that the module is
    // not running.
    if (s_SceneLightmapSettings != nullptr)
        s_SceneLightmapSettings->clear();
}
}

void RemapRendererLightmapIndices(const std::vector<BaseRenderer*>& renderers, uint64_t bakedRemap, uint64_t realtimeRemap)
{
    // A zero upper half in both remaps means there is nothing to apply, which saves touching every
    // renderer.
    if ((bakedRemap >> 32) == 0 && (realtimeRemap >> 32) == 0)
        return;
    for (BaseRenderer* renderer : renderers)
    {
        renderer->SetLightmapIndex(ApplyLightmapRemap(renderer->GetLightmapIndex(), bakedRemap));
        renderer->SetLightmapIndexDynamic(ApplyLightmapRemap(renderer->GetLightmapIndexDynamic(), realtimeRemap));
    }
}

void MergeLoadedSceneLighting(int sceneHandle, int loadMode, LightmapSettings& active, LightmapSettings* loaded,
    const std::vector<BaseRenderer*>& loadedRenderers)
{
    // Modes 0 and 2 merge nothing: the active settings just have their ranges reset for this
    // scene. Only modes 1 and 5 continue to the merge below.
    if (loadMode == 0 || loadMode == 2)
    {
        active.ResetSceneRanges(sceneHandle);
        return;
    }
    // Settings that are already the active ones must not be merged, or their lightmaps would be
    // appended to themselves.
    if ((loadMode != 1 && loadMode != 5) || loaded == nullptr || loaded == &active)
        return;
    EnlightenSceneMapping& theirs = loaded->GetEnlightenSceneMapping();
    const bool hasLighting = !loaded->GetLightmaps().empty() || !theirs.m_Systems.empty() || !theirs.m_Probesets.empty();
    if (hasLighting)
    {
        if (loaded->GetLightmapsMode() != active.GetLightmapsMode())
            WarningStringMsg("The loaded level has a different lightmaps mode than the current one. Current: %s. Loaded: %s. Will use: %s.",
                LightmapsModeName(active.GetLightmapsMode()), LightmapsModeName(loaded->GetLightmapsMode()),
                LightmapsModeName(active.GetLightmapsMode()));
        // Both offsets must be read before anything is appended, since appending grows the arrays
        // they measure. With 3 active lightmaps and 2 system atlases, the newcomers' baked indices
        // shift by 3 and their realtime indices by 2.
        const int32_t bakedOffset = int32_t(active.GetLightmaps().size());
        const int32_t realtimeOffset = int32_t(active.GetEnlightenSceneMapping().m_SystemAtlases.size());
        RemapRendererLightmapIndices(loadedRenderers, MakeLightmapRemap(0, bakedOffset), MakeLightmapRemap(0, realtimeOffset));
        active.AppendLightmaps(sceneHandle, loaded->GetLightmaps());
        if (!theirs.m_Systems.empty() || !theirs.m_Probesets.empty())
        {
            // A mapping without ranges gets one spanning all its systems and probesets, so that
            // the append has a range to work from. This writes into the loaded settings' own
            // mapping.
            if (theirs.m_SceneRanges.empty())
                EnlightenSceneMapping::CreateSceneRange(sceneHandle, int(theirs.m_Systems.size()), int(theirs.m_Probesets.size()),
                    theirs.m_SceneRanges);
            EnlightenSceneMapping::AppendScene(active.GetEnlightenSceneMapping(), sceneHandle, theirs);
        }
    }
    // Probes are handled outside the lighting check, so a scene that has only probes still brings
    // them. An empty probe set does not displace the active one.
    Object* probes = loaded->GetLightProbes();
    if (probes != nullptr && probes->Is<LightProbes>() && static_cast<LightProbes*>(probes)->m_Data.GetProbeCount() > 0)
        active.SetLightProbes(probes);
}

void CutUnloadedSceneLighting(int sceneHandle, LightmapSettings& active, const std::vector<BaseRenderer*>& remainingRenderers)
{
    // Each remap starts from the no-change value and is replaced only if the scene really had a
    // range of that kind. Renderers are then walked once with both, after the ranges are gone.
    uint64_t realtimeRemap = kNoLightmapRemap;
    EnlightenSceneMapping& mapping = active.GetEnlightenSceneMapping();
    const int range = mapping.FindSceneRange(sceneHandle);
    if (range >= 0)
        realtimeRemap = mapping.RemoveScene(size_t(range));
    const LightmapSettings::RemovedRange removed = active.RemoveSceneLightmaps(sceneHandle);
    const uint64_t bakedRemap = removed.next < 0 ? kNoLightmapRemap : MakeLightmapRemap(uint32_t(removed.next), removed.shift);
    RemapRendererLightmapIndices(remainingRenderers, bakedRemap, realtimeRemap);
}

void SceneLighting::Initialize()
{
    // Repeated calls return here, so the handlers are not registered twice when both the static
    // initialiser and InstallSceneLighting get this far.
    if (s_SceneLightmapSettings != nullptr)
        return;
    s_SceneLightmapSettings = new std::unordered_map<int, int32_t>();
    EngineCallbackRegistry& events = GetEngineCallbackRegistry();
    events.sceneUnloaded.Register(&OnSceneUnloadedLighting);
    events.afterSceneAwake.Register(&OnSceneLoadedLighting);
    events.activeSceneChanged.Register(&OnActiveSceneChangedLighting);
    events.worldDestroyedForSceneLoad.Register(&ClearSceneLightingRegistry);
}

void SceneLighting::Shutdown()
{
    if (s_SceneLightmapSettings == nullptr)
        return;
    EngineCallbackRegistry& events = GetEngineCallbackRegistry();
    // The handlers are unregistered before the map they use is deleted. Resetting the pointer
    // afterwards lets Initialize run again.
    events.sceneUnloaded.Unregister(&OnSceneUnloadedLighting);
    events.afterSceneAwake.Unregister(&OnSceneLoadedLighting);
    events.activeSceneChanged.Unregister(&OnActiveSceneChangedLighting);
    events.worldDestroyedForSceneLoad.Unregister(&ClearSceneLightingRegistry);
    delete s_SceneLightmapSettings;
    s_SceneLightmapSettings = nullptr;
}

namespace
{
void StartSceneLighting(void*)
{
    SceneLighting::Initialize();
}
void StopSceneLighting(void*)
{
    SceneLighting::Shutdown();
}
// Declared ahead of the registration object, because statics in one source file are constructed in
// order and that constructor uses this record.
StaticInitializer s_SceneLightingInitializer;
struct SceneLightingRegistration
{
    SceneLightingRegistration()
    {
        RegisterStaticInitializer(&s_SceneLightingInitializer, &StartSceneLighting, &StopSceneLighting, 0, nullptr);
        UnregisterStaticInitializerAtExit(&s_SceneLightingInitializer);
    }
} s_SceneLightingRegistration;
}

void InstallSceneLighting()
{
    SceneLighting::Initialize();
}
