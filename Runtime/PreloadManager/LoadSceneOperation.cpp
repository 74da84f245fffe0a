/*
 * Loads a scene in a background half and a main-thread half that share the awake queue, the
 * level's instance IDs and the scene record. Perform reads the preload assets, the shared file and
 * the level file, and splits the level's pending objects between the awake queue and the inherited
 * object queue. Time-sliced steps drain the object queue; the final step then replaces the world
 * unless the load is additive, and awakes the scene's objects together. Events and module hooks
 * fire at set points of that sequence, so its order matters to their listeners.
 */
#include "Runtime/PreloadManager/LoadSceneOperation.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "Runtime/Misc/AsyncOperation/LiveObject.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Interfaces/IRealtimeGI.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
std::vector<SceneLoadTimingCallback> s_TimingCallbacks;
// Borrowed, not copied: the struct must outlive its use here. The table and each hook in it may be
// null.
const SceneLoadModuleHooks* s_ModuleHooks = nullptr;

bool IsOfAny(const RuntimeTypeRecord* type, const std::vector<const RuntimeTypeRecord*>& bases)
{
    if (type == nullptr)
        return false;
    // A class and its descendants fill one run of type indices, and the count includes the class
    // itself: a base at index 40 with a count of 5 covers 40 to 44.
    for (const RuntimeTypeRecord* base : bases)
        if (base != nullptr && type->runtimeTypeIndex - base->runtimeTypeIndex < base->descendantCount)
            return true;
    return false;
}

// Classes a scene's level file may hold that are loaded but not awoken with
// the scene (they integrate through the object queue).  Classes this build
// does not have are left out.
const std::vector<const RuntimeTypeRecord*>& AssetClassesOutsideAwakeQueue()
{
    static std::vector<const RuntimeTypeRecord*> types;
    static std::once_flag once;
    // The names are looked up on the first call, and the result is kept from then on. A class
    // registered after that call would not be added.
    std::call_once(once, [] {
        for (const char* name : {"Material", "Sprite", "AnimationClip", "Texture", "AudioClip", "Mesh"})
            if (const RuntimeTypeRecord* type = FindTypeByName(name))
                types.push_back(type);
    });
    return types;
}

// The scene's own lightmap settings among the objects just read.
LightmapSettings* LoadedLightmapSettings(AwakeFromLoadQueue& queue)
{
    // Stops at the first match in queue order, so a file with several such objects uses the one
    // queued earliest.
    for (int q = 0; q < kAwakeQueueCount; ++q)
        for (const AwakeQueues::Item& item : queue.Queue(q))
            if (item.object != nullptr && item.object->Is<LightmapSettings>())
                return static_cast<LightmapSettings*>(item.object);
    return nullptr;
}

// Realtime GI reads the scene's GI data here, on the loading thread, so the
// main thread only commits it when the scene is integrated.
void ReadSceneGIData(int sceneHandle, AwakeFromLoadQueue& queue)
{
    IEnlighten* gi = GetIEnlighten();
    // Without a GI backend the queues are not searched. Without lightmap settings in the scene no
    // GI data is read.
    LightmapSettings* settings = gi != nullptr ? LoadedLightmapSettings(queue) : nullptr;
    if (settings == nullptr)
        return;
    core::string folder;
    gi->GetSceneGIDataFolder(sceneHandle, folder);
    gi->LoadSceneGIData(sceneHandle, folder, settings->GetEnlightenSceneMapping());
    if (settings->IsRealtimeGIEnabled())
    {
        gi->UpdateAllSystemsAlbedo();
        gi->InvalidateEnvironment();
    }
}
} // namespace

void AddSceneLoadTimingCallback(SceneLoadTimingCallback callback)
{
    // A callback already in the list is not added again, so it is called once per load however
    // often it was registered.
    if (std::find(s_TimingCallbacks.begin(), s_TimingCallbacks.end(), callback) == s_TimingCallbacks.end())
        s_TimingCallbacks.push_back(callback);
}

void RemoveSceneLoadTimingCallback(SceneLoadTimingCallback callback)
{
    s_TimingCallbacks.erase(std::remove(s_TimingCallbacks.begin(), s_TimingCallbacks.end(), callback), s_TimingCallbacks.end());
}

void SetSceneLoadModuleHooks(const SceneLoadModuleHooks* hooks)
{
    s_ModuleHooks = hooks;
}

LoadSceneOperation::LoadSceneOperation(RuntimeScene* scene, const std::string& levelPath, int mode, bool mustCompleteNextFrame)
    : LoadOperation(kMemFile), m_Scene(scene), m_LevelPath(levelPath), m_Mode(mode), m_MustCompleteNextFrame(mustCompleteNextFrame)
{
    // Keeps the scene record alive for both halves of the load; the destructor gives the reference
    // back.
    m_Scene->AddRef();
}

LoadSceneOperation::~LoadSceneOperation()
{
    m_Scene->Release();
}

// Reads in dependency order, preload assets, then the shared file, then the level, so what the
// scene's objects refer to is read before them. The results are left in the awake queue, the
// object queue and the scene's embedded asset list for the main thread.
void LoadSceneOperation::Perform()
{
    PersistentManager& pm = GetPersistentManager();
    if (IEnlighten* gi = GetIEnlighten())
        gi->BeginSceneLoad();

    // The preload list: the shared-assets file's preload data.
    std::vector<int32_t> preload;
    const std::string shared = m_Scene->sharedAssetsPath;
    if (!shared.empty())
    {
        const int32_t id = pm.GetInstanceIDFromPathAndLocalID(shared, 1);
        // The preload data may be live already, may be read but still await integration, or may
        // have to be read now. The lookups go in that order, so the file is read for it just when
        // the first two fail.
        Object* object = id != 0 ? Object::IDToPointer(id, true) : nullptr;
        if (object == nullptr && id != 0)
            object = pm.FindReadCompleteObject(id);
        if (object == nullptr && id != 0 && pm.IsObjectAvailable(id))
        {
            int32_t request = id;
            // The progress total is not set until ResetLoadProgress below, so this single read
            // goes without a progress record. The object can still be pending afterwards, hence
            // the second lookup.
            pm.LoadObjects(&request, 1, nullptr, false);
            object = Object::IDToPointer(id, true);
            if (object == nullptr)
                object = pm.FindReadCompleteObject(id);
        }
        if (object != nullptr && object->Is<PreloadData>())
            for (const PPtr<Object>& asset : static_cast<PreloadData*>(object)->m_Assets)
                if (asset.m_InstanceID != 0)
                    preload.push_back(asset.m_InstanceID);
    }

    // The level file's objects, sorted into the awake queue and the scene's
    // embedded assets.
    std::vector<int64_t> localIDs;
    std::vector<const RuntimeTypeRecord*> classes;
    std::vector<int64_t> load;
    std::vector<bool> toAwake, embedded;
    pm.Lock(kPersistentStreamLock);
    pm.GetLoadableObjectsAtPath(m_LevelPath, localIDs, &classes);
    pm.Unlock(kPersistentStreamLock);
    const std::vector<const RuntimeTypeRecord*> sceneKinds{TypeOf<GameObject>(), TypeOf<Zeruz::Component>(), TypeOf<LevelGameManager>()};
    for (size_t i = 0; i < localIDs.size(); ++i)
    {
        // A class missing from the list counts as unknown. It matches no base, so the object is
        // loaded, awoken with the scene and listed as embedded.
        const RuntimeTypeRecord* type = i < classes.size() ? classes[i] : nullptr;
        if (type != nullptr && IsOfAny(type, {TypeOf<GlobalGameManager>()}))
            continue;
        // These three arrays and the ids array below run in parallel, so each kept object must add
        // one entry to each. A GameObject gets awake true and embedded false; a Material gets
        // awake false and embedded true.
        load.push_back(localIDs[i]);
        toAwake.push_back(!IsOfAny(type, AssetClassesOutsideAwakeQueue()));
        embedded.push_back(!IsOfAny(type, sceneKinds));
    }
    ResetLoadProgress(0.9f, static_cast<int>(load.size() + preload.size()));

    if (!preload.empty())
        pm.LoadObjects(preload.data(), static_cast<int>(preload.size()), &GetLoadProgress(), false);
    if (!shared.empty())
        pm.LoadFileCompletely(shared, nullptr, nullptr, -1, 0, &GetLoadProgress());
    // Empties the pending objects of the preload and shared reads into the object queue before the
    // level is read, so that they do not mix with the level's own.
    QueuePendingObjects(0);

    std::vector<int32_t> ids(load.size(), 0);
    // The lock is held from the level read until its pending objects are sorted out. The calls in
    // between receive the lock flag, which tells them that this thread has it already.
    pm.Lock(kPersistentStreamLock);
    if (!load.empty())
        pm.LoadFileCompletely(m_LevelPath, load.data(), ids.data(), static_cast<int>(load.size()), kLoadFileAllocateRange, &GetLoadProgress(),
            kPersistentStreamLock);
    m_LevelIDs = ids;
    std::vector<int32_t> awake;
    // The list is rebuilt from this load and does not add to earlier entries. Objects whose ID
    // stayed zero are left out of it and of the awake list.
    m_Scene->embeddedAssets.clear();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (ids[i] == 0)
            continue;
        if (embedded[i])
            m_Scene->embeddedAssets.push_back(ids[i]);
        if (toAwake[i])
            awake.push_back(ids[i]);
    }
    // The awake objects must be taken out first: the next call queues everything still pending,
    // and scene objects caught by it would be integrated one at a time instead of awaking
    // together.
    pm.ExtractPendingObjects(awake.data(), static_cast<int>(awake.size()), m_AwakeQueue, kPersistentStreamLock);
    QueuePendingObjects(kPersistentStreamLock);
    pm.Unlock(kPersistentStreamLock);
    // Needs the filled awake queue, because the lightmap settings are searched there.
    ReadSceneGIData(m_Scene->handle, m_AwakeQueue);

    if (!pm.IsPathRetained(m_LevelPath))
        pm.UnloadStream(m_LevelPath, true);
    if (!shared.empty() && !pm.IsPathRetained(shared))
        pm.UnloadStream(shared, true);
    // The last tenth is left for the main thread, which sets 1 when the scene is finished.
    SetProgress(0.9f);
}

bool LoadSceneOperation::IntegrateTimeSliced(int budgetMs)
{
    if (!DrainObjectQueue(budgetMs))
        return false;
    // The scene activates one step after its queues drained.
    if (GetState() == kPerformed && !m_ExtraStepDone)
    {
        m_ExtraStepDone = true;
        return false;
    }
    // A drained queue also gives true while Perform is still running. The manager disregards that,
    // since it goes on only if the state it read before this call was already performed.
    return true;
}

// Wakes the loaded objects as one group: links are repaired, objects registered and level managers
// set up before the first object awakes. For a load that replaces the world it must run after the
// old world is destroyed, or links into that world would still look live.
void LoadSceneOperation::AwakeScene()
{
    RuntimeSceneManager& scenes = GetSceneManager();
    // Everything else of the load is integrated by now, and the world it
    // replaces was destroyed: a link to anything that is not live is stale.
    m_AwakeQueue.RepairLoadedLinks(true);
    m_AwakeQueue.RegisterAll();
    scenes.SetupLevelManagers(m_Scene, m_AwakeQueue);
    // An additive scene joins a running world, so its level managers are set up but not activated
    // here.
    if (m_Mode != kSceneLoadAdditive)
        scenes.ActivateLevelManagers(m_Scene);
    EngineCallbackRegistry& events = GetEngineCallbackRegistry();
    // Both events hand the awake queue to their listeners, so the queue has to stay filled until
    // after the second one.
    events.beforeSceneAwake.Invoke(m_Scene->handle, m_AwakeQueue, m_Mode);
    m_AwakeQueue.AwakeAllSorted(kDidLoadThreaded);
    events.afterSceneAwake.Invoke(m_Scene->handle, m_AwakeQueue, m_Mode);
}

// Runs once, when the object queue is drained and activation is allowed. An additive load goes
// straight to awaking its objects; the other modes first protect the objects to keep, destroy the
// old world and then awake the new one. Finishing the scene comes last in both cases.
void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager& scenes = GetSceneManager();
    EngineCallbackRegistry& events = GetEngineCallbackRegistry();
    scenes.BeginSceneIntegration(m_Scene);
    FreeQueues();
    events.loadingBusy.Invoke(true);
    if (m_Mode == kSceneLoadAdditive)
    {
        AwakeScene();
        events.loadingBusy.Invoke(true);
    }
    else
    {
        if (s_ModuleHooks != nullptr && s_ModuleHooks->textInputLostFocus != nullptr)
            s_ModuleHooks->textInputLostFocus();
        // The objects kept across the load are hidden from the world's
        // destruction for its duration.
        std::set<int32_t> kept;
        scenes.CollectDontDestroyOnLoadObjects(kept);
        // So are objects of this level that a damaged file had integrated
        // early (outside the awake queue): the queue's objects link to them.
        for (int32_t id : m_LevelIDs)
            if (Object* object = FindLiveObject(id))
                if (object->Is<GameObject>())
                    kept.insert(id);
        // Records just the objects that lacked the flag, so one that had it beforehand keeps it.
        // Flags of 1 become 5 and return to 1 after the destruction, while flags of 4 stay 4
        // throughout.
        std::vector<int32_t> marked;
        for (int32_t id : kept)
        {
            Object* object = FindLiveObject(id);
            if (object != nullptr && !Object::HasHideFlag4(object))
            {
                object->SetHideFlags(object->GetHideFlags() | 4u);
                marked.push_back(id);
            }
        }
        events.loadingBusy.Invoke(true);
        if (s_ModuleHooks != nullptr && s_ModuleHooks->audioWorldReplaced != nullptr)
            s_ModuleHooks->audioWorldReplaced();
        scenes.DestroyWorldForSceneLoad();
        // Looked up again by ID, because a pointer taken before the destruction could be dangling
        // by now.
        for (int32_t id : marked)
            if (Object* object = FindLiveObject(id))
                object->SetHideFlags(object->GetHideFlags() & ~4u);
        if (s_ModuleHooks != nullptr && s_ModuleHooks->resetTouchInput != nullptr)
            s_ModuleHooks->resetTouchInput();
        AwakeScene();
        if (s_ModuleHooks != nullptr && s_ModuleHooks->postLevelLoadSteps != nullptr)
            s_ModuleHooks->postLevelLoadSteps();
        events.loadingBusy.Invoke(true);
        // Sent after the awake, so the new scene's active objects receive it too. The first scene
        // of a run does not send it.
        if (m_Mode == kSceneLoadSingle)
        {
            MessageData data;
            data.SetData<int>(m_Scene->buildIndex, &GetMessageParameterTypes().intType);
            SendMessageToAllActiveGameObjects(kOnLevelWasLoaded, data);
        }
        events.levelWasLoaded.Invoke();
        if (s_ModuleHooks != nullptr && s_ModuleHooks->didFinishLoadingLevel != nullptr)
            s_ModuleHooks->didFinishLoadingLevel();
        if (m_Mode == kSceneLoadFirstScene)
        {
            events.loadingBusy.Invoke(true);
            if (Object* physics = GetManagerPtrFromContext(kPhysicsManager))
                physics->AwakeFromLoad(0);
        }
    }
    events.loadingBusy.Invoke(true);
    // Must follow the awake in every mode; the runtime-initialize methods of the first scene come
    // after it.
    scenes.FinishSceneIntegration(m_Scene, m_Mode);
    if (m_Mode == kSceneLoadFirstScene)
        RunAfterSceneLoadRuntimeInitializeMethods(m_Mode);
    // The queue's contents were needed by the events around the awake, and are dropped now that
    // the scene is finished.
    m_AwakeQueue.Clear();
    FreeQueues();
    SetProgress(1.0f);
}

void LoadSceneOperation::ReportTimes(double performMs, double integrateMs, double timeSlicedMs, double totalMs)
{
    const SceneLoadTimes times{m_Scene->buildIndex, performMs, integrateMs, timeSlicedMs, totalMs};
    // Works on a copy, so a callback may add or remove callbacks without disturbing this loop;
    // such a change takes effect with the next report.
    const std::vector<SceneLoadTimingCallback> callbacks = s_TimingCallbacks;
    for (SceneLoadTimingCallback callback : callbacks)
        callback(times, m_Scene->name.c_str());
}

UnloadSceneOperation::UnloadSceneOperation(int sceneHandle, int options)
    : PreloadManagerOperation(kMemDefault), m_SceneHandle(sceneHandle), m_Options(options)
{
}

void UnloadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager& scenes = GetSceneManager();
    RuntimeScene* scene = scenes.GetSceneByHandle(m_SceneHandle);
    // A handle whose scene is gone is no error: the operation still completes. The scene holding
    // the objects kept across loads is not unloaded this way.
    if (scene != nullptr && scene != &scenes.GetDontDestroyOnLoadScene())
    {
        scenes.UnloadSceneInternal(scene, m_Options);
        scenes.RemoveScene(scene);
    }
    SetProgress(1.0f);
}
