/*
 * Keeps the list of runtime scenes and carries them through loading, activation, merging and
 * unloading. A load puts a new scene in m_Scenes and m_LoadingScenes and queues an operation on
 * the preload manager; BeginSceneIntegration, SetupLevelManagers and FinishSceneIntegration are
 * the steps that make it a loaded scene. An unload destroys the roots and level managers, after
 * which RemoveScene drops the list's reference. Scenes are reference counted and chain their root
 * transforms in a ring whose nodes live in the transforms. Engine events and transform hooks reach
 * the manager through s_SceneManager.
 */
#include "Runtime/SceneManager/SceneManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "Runtime/Misc/AsyncOperation/LiveObject.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/UnloadUnusedAssets.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/LoadOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
// Null until GetSceneManager has finished constructing the manager, and still set while the
// destructor runs. The hooks that use it test it first.
RuntimeSceneManager* s_SceneManager = nullptr;
const SceneManagedCallbacks* s_Managed = nullptr;

void OnCollectUnloadRoots(void* context)
{
    if (s_SceneManager == nullptr || context == nullptr)
        return;
    // A scene holds its level managers only as instance IDs, so they are marked here; otherwise
    // the sweep for unused objects could take them for unreferenced.
    GenericSlowGarbageCollector& collector = *static_cast<GenericSlowGarbageCollector*>(context);
    for (int i = 0; i < s_SceneManager->GetSceneCount(); ++i)
        for (int32_t id : s_SceneManager->GetSceneAt(i)->levelManagers)
            MarkInstanceID(id, collector);
}

void OnSceneUnloaded(int handle)
{
    // The table may be missing, and so may any single entry in it, so both are tested before the
    // call.
    if (s_Managed != nullptr && s_Managed->sceneUnloaded != nullptr)
        s_Managed->sceneUnloaded(handle);
}

void OnActiveSceneChanged(int previous, int now)
{
    if (s_Managed != nullptr && s_Managed->activeSceneChanged != nullptr)
        s_Managed->activeSceneChanged(previous, now);
}

// The transforms' scene side.
void HookRemoveRoot(Transform* root)
{
    RuntimeScene::RemoveRootTransform(root);
}
void HookAddRoot(RuntimeScene* scene, Transform* root)
{
    scene->AddRootTransform(root);
}
RuntimeScene* HookSceneForNewRoots()
{
    return s_SceneManager != nullptr ? s_SceneManager->GetSceneForNewRoots() : nullptr;
}
RuntimeScene* HookLastAddedScene()
{
    return s_SceneManager != nullptr ? s_SceneManager->GetLastAddedScene() : nullptr;
}
void HookNotify(GameObject* gameObject, RuntimeScene* newScene, RuntimeScene* oldScene)
{
    if (s_SceneManager != nullptr)
        s_SceneManager->NotifyGameObjectChangedScene(gameObject, newScene, oldScene);
}
// The table's address also serves as its identity: the manager's destructor uninstalls the
// interface only if it is still this one.
const TransformSceneInterface s_TransformHooks{&HookRemoveRoot, &HookAddRoot, &HookSceneForNewRoots, &HookLastAddedScene, &HookNotify};

// Folds only the letters A to Z, so "Level1" equals "LEVEL1" while bytes outside ASCII must match
// exactly.
bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// "Assets/Levels/Intro.scene" gives "Intro". The dot is searched for after the folders are cut
// off, so "v1.2/Boss" gives "Boss" and not "v1". Only the last extension goes: "a.b.c" gives
// "a.b".
std::string SceneNameFromPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

// Index 3 gives "sharedassets3.assets". Even the longest int leaves room in the buffer.
std::string SharedAssetsName(int buildIndex)
{
    char text[64];
    snprintf(text, sizeof(text), "sharedassets%d.assets", buildIndex);
    return text;
}

// Events carry 0 where there is no scene, for example as the previous scene on the first
// activation.
int HandleOf(const RuntimeScene* scene)
{
    return scene != nullptr ? scene->handle : 0;
}

// Accepts a game object or one of its components. Any other object, a component without a game
// object, or null gives null.
GameObject* GameObjectOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->Is<GameObject>())
        return static_cast<GameObject*>(object);
    if (object->Is<Zeruz::Component>())
        return static_cast<Zeruz::Component*>(object)->GetGameObjectPtr();
    return nullptr;
}
} // namespace

void SetSceneManagedCallbacks(const SceneManagedCallbacks* callbacks)
{
    // Only the pointer is kept, so the table must stay alive until another one or null is set.
    s_Managed = callbacks;
}

// ---------------------------------------------------------------------------
// RuntimeScene

RuntimeScene::RuntimeScene(MemLabelId memoryLabel) : label(memoryLabel)
{
    // The list head is a sentinel linked to itself. An empty list is therefore a ring of one, and
    // linking or unlinking a node needs no null tests.
    rootList.previous = &rootList;
    rootList.next = &rootList;
    handle = Object::AllocateFreeInstanceID();
}

RuntimeScene::~RuntimeScene()
{
    ClearRootList();
}

void RuntimeScene::Release()
{
    // The thread that takes the count from 1 to 0 deletes the scene; acquire-release ordering
    // makes the other owners' earlier writes visible to it. The label must be the one the scene
    // was allocated with.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ZERUZ_DELETE(this, label);
}

void RuntimeScene::AddRootTransform(Transform* transform)
{
    TransformSceneRootNode& node = transform->GetSceneRootNode();
    // A node can be in one ring at a time. A root still linked in any scene is left where it is,
    // so a caller that moves it must call RemoveRootTransform first.
    if (node.IsLinked())
        return;
    node.owner = transform;
    // Links the node before the sentinel, at the tail, so roots keep the order in which they were
    // added.
    node.previous = rootList.previous;
    node.next = &rootList;
    rootList.previous->next = &node;
    rootList.previous = &node;
    transform->SetSceneInternal(this);
}

void RuntimeScene::RemoveRootTransform(Transform* transform)
{
    // Needs no scene, because the neighbours' links are enough to take the node out of whichever
    // ring holds it. The transform's scene is cleared even if the node was not linked.
    TransformSceneRootNode& node = transform->GetSceneRootNode();
    if (node.IsLinked())
    {
        node.previous->next = node.next;
        node.next->previous = node.previous;
        node.previous = nullptr;
        node.next = nullptr;
    }
    transform->SetSceneInternal(nullptr);
}

// Appends to out without clearing it. Callers that destroy or move roots work from such a copy,
// since changing the ring would upset a walk over it.
void RuntimeScene::GetRoots(std::vector<Transform*>& out) const
{
    for (const TransformSceneRootNode* n = rootList.next; n != &rootList; n = n->next)
        out.push_back(n->owner);
}

size_t RuntimeScene::GetRootCount() const
{
    // No count is stored, so this walks the whole ring.
    size_t count = 0;
    for (const TransformSceneRootNode* n = rootList.next; n != &rootList; n = n->next)
        ++count;
    return count;
}

void RuntimeScene::ClearRootList()
{
    // Detaches the roots without destroying them: each transform merely ends up without a scene.
    TransformSceneRootNode* n = rootList.next;
    while (n != &rootList)
    {
        // Read before the links are cleared, as the node no longer leads anywhere afterwards.
        TransformSceneRootNode* next = n->next;
        n->previous = nullptr;
        n->next = nullptr;
        if (n->owner != nullptr)
            n->owner->SetSceneInternal(nullptr);
        n = next;
    }
    rootList.previous = &rootList;
    rootList.next = &rootList;
}

void RuntimeScene::SpliceRootsOnto(RuntimeScene& destination)
{
    // With an empty ring the first node would be the sentinel itself, and the steps below would
    // link it into the destination.
    if (!HasRoots())
        return;
    // Moves the whole chain by changing its two ends: A, B spliced onto C gives C, A, B. The
    // transforms' own scene pointers are not touched, so the caller sets them, as MergeScenes
    // does.
    TransformSceneRootNode* first = rootList.next;
    TransformSceneRootNode* last = rootList.previous;
    first->previous = destination.rootList.previous;
    destination.rootList.previous->next = first;
    last->next = &destination.rootList;
    destination.rootList.previous = last;
    rootList.previous = &rootList;
    rootList.next = &rootList;
}

// ---------------------------------------------------------------------------
// The manager

RuntimeSceneManager& GetSceneManager()
{
    if (s_SceneManager == nullptr)
        s_SceneManager = ZERUZ_NEW(RuntimeSceneManager, kMemSceneManager);
    return *s_SceneManager;
}

RuntimeSceneManager* GetSceneManagerPtr()
{
    return s_SceneManager;
}

void DestroySceneManager()
{
    if (s_SceneManager == nullptr)
        return;
    // The global is cleared only after the delete, so hooks called during destruction still find
    // the manager.
    RuntimeSceneManager* manager = s_SceneManager;
    ZERUZ_DELETE(manager, kMemSceneManager);
    s_SceneManager = nullptr;
}

RuntimeSceneManager::RuntimeSceneManager() : m_DontDestroyOnLoadScene(kMemSceneManager)
{
    // This scene is a member and is not put in m_Scenes, so it does not count as a loaded scene
    // and no unload of a listed scene reaches it.
    m_DontDestroyOnLoadScene.path = "DontDestroyOnLoad";
    m_DontDestroyOnLoadScene.name = "DontDestroyOnLoad";
    m_DontDestroyOnLoadScene.state = RuntimeScene::kLoaded;
    EngineCallbackRegistry& events = GetEngineCallbackRegistry();
    events.collectUnloadRoots.Register(&OnCollectUnloadRoots);
    events.sceneUnloaded.Register(&OnSceneUnloaded);
    events.activeSceneChanged.Register(&OnActiveSceneChanged);
    SetTransformSceneInterface(&s_TransformHooks);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    EngineCallbackRegistry& events = GetEngineCallbackRegistry();
    events.collectUnloadRoots.Unregister(&OnCollectUnloadRoots);
    events.sceneUnloaded.Unregister(&OnSceneUnloaded);
    events.activeSceneChanged.Unregister(&OnActiveSceneChanged);
    // Another interface may have been installed since; that one stays.
    if (GetTransformSceneInterface() == &s_TransformHooks)
        SetTransformSceneInterface(nullptr);
    // A loading scene is normally in both lists and each list holds its own reference, so both are
    // released. m_IntegratingScenes holds plain pointers and is only cleared.
    for (RuntimeScene* scene : m_LoadingScenes)
        scene->Release();
    for (RuntimeScene* scene : m_Scenes)
        scene->Release();
    m_LoadingScenes.clear();
    m_Scenes.clear();
    m_IntegratingScenes.clear();
    m_ActiveScene = nullptr;
}

bool RuntimeSceneManager::IsListed(const RuntimeScene* scene) const
{
    // Compares addresses and never reads the scene, so it can be asked about a pointer whose scene
    // may already be deleted.
    return scene != nullptr && std::find(m_Scenes.begin(), m_Scenes.end(), scene) != m_Scenes.end();
}

RuntimeScene* RuntimeSceneManager::GetSceneByHandle(int handle)
{
    for (RuntimeScene* scene : m_Scenes)
        if (scene->handle == handle)
            return scene;
    // The kept scene is not in m_Scenes, so it is compared separately; the lookups by path, name
    // and build index never return it.
    return m_DontDestroyOnLoadScene.handle == handle ? &m_DontDestroyOnLoadScene : nullptr;
}

RuntimeScene* RuntimeSceneManager::GetSceneByPath(const std::string& path)
{
    for (RuntimeScene* scene : m_Scenes)
        if (scene->path == path)
            return scene;
    return nullptr;
}

RuntimeScene* RuntimeSceneManager::GetSceneByName(const std::string& name)
{
    // A name with a slash is a path, which no scene name can equal because SceneNameFromPath cuts
    // the folders off.
    if (name.find('/') != std::string::npos)
        return nullptr;
    for (RuntimeScene* scene : m_Scenes)
        if (EqualsIgnoringCase(scene->name, name))
            return scene;
    return nullptr;
}

RuntimeScene* RuntimeSceneManager::GetSceneByBuildIndex(int buildIndex)
{
    for (RuntimeScene* scene : m_Scenes)
        if (scene->buildIndex == buildIndex)
            return scene;
    return nullptr;
}

RuntimeScene* RuntimeSceneManager::GetActiveScene()
{
    // The active scene wins here, and a scene being integrated answers only when none is active.
    // GetSceneForNewRoots has the opposite order.
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return m_IntegratingScenes.empty() ? nullptr : m_IntegratingScenes.back();
}

RuntimeScene* RuntimeSceneManager::GetSceneForNewRoots()
{
    // While scene B is integrated and A is active, new roots go to B, but GetActiveScene still
    // answers A.
    return m_IntegratingScenes.empty() ? m_ActiveScene : m_IntegratingScenes.back();
}

RuntimeScene* RuntimeSceneManager::GetLastAddedScene()
{
    return m_Scenes.empty() ? nullptr : m_Scenes.back();
}

void RuntimeSceneManager::GetScenesNotUnloaded(std::vector<RuntimeScene*>& out)
{
    for (RuntimeScene* scene : m_Scenes)
        if (scene->state != RuntimeScene::kUnloaded)
            out.push_back(scene);
}

// ---------------------------------------------------------------------------
// Loading

LoadSceneOperation* RuntimeSceneManager::LoadSceneByBuildIndexOrName(const std::string& name, int buildIndex, const SceneLoadParameters& parameters, bool mustCompleteNextFrame)
{
    std::string path, levelFile, sharedAssets;
    BuildSettings* build = GetBuildSettingsPtr();
    // Without build settings the count is 0, so every range test below fails before build is used.
    const int sceneCount = build != nullptr ? static_cast<int>(build->scenes.size()) : 0;
    int index = buildIndex;
    // -1 means that the scene is looked up by name; any other index ignores the name except in the
    // error text.
    if (buildIndex == -1)
    {
        index = build != nullptr && !name.empty() ? build->GetBuildIndexForScene(core::string(name.c_str())) : -1;
        // The scene paths and level files are separate arrays, so the index must fit both. With
        // three scenes, 0 to 2 pass and 3 ends in the error below.
        if (index >= 0 && index < sceneCount && static_cast<size_t>(index) < build->levelFileNames.size())
        {
            path = build->scenes[static_cast<size_t>(index)].c_str();
            levelFile = build->levelFileNames[static_cast<size_t>(index)].c_str();
        }
    }
    else if (buildIndex >= 0 && buildIndex < sceneCount && static_cast<size_t>(buildIndex) < build->levelFileNames.size())
    {
        path = build->scenes[static_cast<size_t>(buildIndex)].c_str();
        levelFile = build->levelFileNames[static_cast<size_t>(buildIndex)].c_str();
    }
    if (path.empty() && levelFile.empty())
    {
        if (buildIndex >= 0)
            ErrorStringMsg("Scene with build index: %d couldn't be loaded because it has not been added to the build settings.\nTo add a scene to the build settings use the menu File->Build Settings...", buildIndex);
        else if (name.empty())
            ErrorStringMsg("Cannot load scene: Invalid scene name (empty string) and invalid build index %d", buildIndex);
        else
            ErrorStringMsg("Scene '%s' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings...", name.c_str());
        return nullptr;
    }
    // Uses the resolved index: for a lookup by name buildIndex is still -1, which would name no
    // real shared assets file.
    sharedAssets = SharedAssetsName(index);
    SceneLoadParameters load;
    // Any mode but additive is treated as single, and only the two low bits of the physics mode
    // survive: 7 becomes 3 and 4 becomes 0.
    load.mode = parameters.mode == kSceneLoadAdditive ? kSceneLoadAdditive : kSceneLoadSingle;
    load.physicsMode = parameters.physicsMode & 3;
    load.mustCompleteNextFrame = mustCompleteNextFrame;
    return LoadSceneAsync(path, levelFile, sharedAssets, GUID(), index, load, nullptr);
}

LoadSceneOperation* RuntimeSceneManager::LoadSceneAsync(const std::string& path, const std::string& levelFile, const std::string& sharedAssetsFile,
    const GUID& guid, int buildIndex, const SceneLoadParameters& parameters, RuntimeScene** outScene)
{
    // The label is given twice, once for the allocation and once for the constructor, which keeps
    // it for the delete in Release.
    RuntimeScene* scene = ZERUZ_NEW(RuntimeScene, kMemSceneLoad, kMemSceneLoad);
    scene->path = path;
    scene->name = SceneNameFromPath(path);
    scene->sharedAssetsPath = sharedAssetsFile;
    scene->guid = guid;
    scene->buildIndex = buildIndex;
    scene->state = RuntimeScene::kUnloaded;
    // The list takes over the reference the scene was created with, which RemoveScene or
    // PrepareWorldUnload releases later.
    m_Scenes.push_back(scene);

    LoadSceneOperation* operation = ZERUZ_NEW(LoadSceneOperation, kMemFile, scene, levelFile, parameters.mode, parameters.mustCompleteNextFrame);
    scene->state = RuntimeScene::kLoading;
    // This second reference belongs to m_LoadingScenes, and FinishSceneIntegration or
    // UnloadAllLoadingScenes gives it back.
    scene->AddRef();
    m_LoadingScenes.push_back(scene);
    PreloadManager& preload = GetPreloadManager();
    preload.AddToQueue(operation);
    if (parameters.mode == kSceneLoadSingle)
    {
        // A single load replaces the world, so a sweep of unused assets is queued after it to
        // follow the load. The queue takes its own reference, hence the Release of the one from
        // Create.
        UnloadUnusedAssetsOperation* sweep = UnloadUnusedAssetsOperation::Create(true, false);
        preload.AddToQueue(sweep);
        sweep->Release();
    }
    if (outScene != nullptr)
        *outScene = scene;
    // The operation's creation reference passes to the caller, who must release it as LoadScene
    // does.
    return operation;
}

RuntimeScene* RuntimeSceneManager::LoadScene(const std::string& path, const std::string& levelFile, const std::string& sharedAssetsFile,
    const GUID& guid, int buildIndex, const SceneLoadParameters& parameters)
{
    SceneLoadParameters forced = parameters;
    forced.mustCompleteNextFrame = true;
    RuntimeScene* scene = nullptr;
    LoadSceneOperation* operation = LoadSceneAsync(path, levelFile, sharedAssetsFile, guid, buildIndex, forced, &scene);
    // Waits for all queued operations, not just this one, so earlier loads and unloads are
    // finished here too.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();
    // A scene that was removed while waiting may be deleted by now, so its address is looked up in
    // the list before it is handed out.
    return IsListed(scene) ? scene : nullptr;
}

RuntimeScene* RuntimeSceneManager::CreateScene(int physicsMode)
{
    (void)physicsMode;
    RuntimeScene* scene = ZERUZ_NEW(RuntimeScene, kMemSceneManager, kMemSceneManager);
    // There is nothing to load, so the scene skips the loading states; SetActiveScene accepts only
    // loaded scenes.
    scene->state = RuntimeScene::kLoaded;
    m_Scenes.push_back(scene);
    // Default level managers: none of their classes is registered yet
    // unless a module registers them; SetupLevelManagers makes what is.
    AwakeQueues none;
    SetupLevelManagers(scene, none);
    return scene;
}

RuntimeScene* RuntimeSceneManager::CreateAndActivateScene()
{
    RuntimeScene* scene = CreateScene(0);
    SetActiveScene(scene);
    return scene;
}

// ---------------------------------------------------------------------------
// Unloading

bool RuntimeSceneManager::CanUnloadScene(RuntimeScene* scene)
{
    if (!IsListed(scene))
        return false;
    // An unloaded but listed scene may always go. One that is loading or already unloading is
    // refused, which stops a second unload of the same scene.
    switch (scene->state)
    {
        case RuntimeScene::kUnloaded:
            return true;
        case RuntimeScene::kLoading:
        case RuntimeScene::kUnloading:
            return false;
        default:
            break;
    }
    // Counts only finished scenes: with A loaded and B still loading the count is 1, so A cannot
    // be unloaded yet.
    int loaded = 0;
    for (RuntimeScene* s : m_Scenes)
        if (s->state == RuntimeScene::kLoaded)
            ++loaded;
    if (loaded <= 1)
    {
        WarningStringMsg("Unloading the last loaded scene %s(build index: %d), is not supported. Please use SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
            scene->path.c_str(), scene->buildIndex);
        return false;
    }
    return true;
}

UnloadSceneOperation* RuntimeSceneManager::UnloadSceneAsync(RuntimeScene* scene, int options)
{
    if (!CanUnloadScene(scene))
        return nullptr;
    UnloadSceneOperation* operation = ZERUZ_NEW(UnloadSceneOperation, kMemDefault, scene->handle, options);
    // Set when the request is made, not when the operation runs, so CanUnloadScene refuses a
    // repeated request in between.
    scene->state = RuntimeScene::kUnloading;
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

bool RuntimeSceneManager::UnloadScene(RuntimeScene* scene, int options)
{
    if (!CanUnloadScene(scene))
        return false;
    // Unloads within this call, without the queue. The state is set first so that CanUnloadScene
    // refuses a nested request from a callback.
    scene->state = RuntimeScene::kUnloading;
    UnloadSceneInternal(scene, options);
    // Releases the list's reference, so the caller must not use the scene afterwards unless it
    // holds a reference of its own.
    RemoveScene(scene);
    return true;
}

void RuntimeSceneManager::DestroyLevelManagers(RuntimeScene* scene)
{
    for (int32_t& id : scene->levelManagers)
    {
        if (id != 0)
        {
            Object* manager = FindLiveObject(id);
            // The context is cleared before the object dies so that no slot keeps a pointer to it.
            // If another scene has been activated, the slots hold that scene's managers and stay
            // as they are.
            for (int slot = kGlobalManagerSlotCount; slot < kManagerCount; ++slot)
                if (manager != nullptr && GetManagerPtrFromContext(slot) == manager)
                    SetManagerPtrInContext(slot, nullptr);
            if (manager != nullptr)
                DestroyObject(manager);
        }
        // A zero ID means no manager, so running this twice does no harm.
        id = 0;
    }
}

void RuntimeSceneManager::UnloadSceneInternal(RuntimeScene* scene, int options)
{
    // A replacement is activated before anything is destroyed, so its level managers take over the
    // context slots. The first other loaded scene in list order is chosen.
    if (scene == m_ActiveScene)
    {
        for (RuntimeScene* other : m_Scenes)
            if (other != scene && other->state == RuntimeScene::kLoaded)
            {
                SetActiveScene(other);
                break;
            }
        // No other scene is loaded: none stays active.
        if (m_ActiveScene == scene)
            m_ActiveScene = nullptr;
    }
    // Takes the front root anew on every pass, because destroying one object may remove other
    // roots as well.
    while (scene->HasRoots())
    {
        Transform* root = scene->rootList.next->owner;
        GameObject* gameObject = root->GetGameObjectPtr();
        if (gameObject != nullptr)
            DestroyObject(gameObject);
        else
            DestroyObject(root);
        // Whatever the destruction left linked is dropped from the list.
        if (scene->HasRoots() && scene->rootList.next->owner == root)
            RuntimeScene::RemoveRootTransform(root);
    }
    // Embedded assets are destroyed only on request; without the option they outlive the scene.
    if ((options & kSceneUnloadDestroyEmbeddedAssets) != 0)
    {
        for (int32_t id : scene->embeddedAssets)
            if (Object* asset = FindLiveObject(id))
                DestroyObject(asset);
        scene->embeddedAssets.clear();
    }
    // Listeners hear of the unload once the roots are gone, but while the scene is still listed
    // and can be found by its handle.
    GetEngineCallbackRegistry().sceneUnloaded.Invoke(scene->handle);
    DestroyLevelManagers(scene);
    scene->state = RuntimeScene::kUnloaded;
}

void RuntimeSceneManager::RemoveScene(RuntimeScene* scene)
{
    auto it = std::find(m_Scenes.begin(), m_Scenes.end(), scene);
    if (it == m_Scenes.end())
        return;
    m_Scenes.erase(it);
    // The pointer is not counted, so it must be dropped before the Release below may delete the
    // scene.
    if (m_ActiveScene == scene)
        m_ActiveScene = nullptr;
    scene->Release();
}

void RuntimeSceneManager::UnloadAllLoadingScenes()
{
    std::vector<RuntimeScene*> loading;
    // The list is emptied before any scene is unloaded, so callbacks run meanwhile do not see
    // half-released entries.
    loading.swap(m_LoadingScenes);
    for (RuntimeScene* scene : loading)
    {
        scene->Release();
        // After the Release above the pointer is good only if m_Scenes still holds its own
        // reference. An unlisted scene may be gone and is not touched.
        if (IsListed(scene))
        {
            UnloadSceneInternal(scene, 0);
            RemoveScene(scene);
        }
    }
}

RuntimeScene* RuntimeSceneManager::FindSceneToUnload(const std::string& name, int buildIndex)
{
    // The build index comes first, then a name with a slash is completed to a path, and anything
    // else is compared as a plain scene name.
    if (buildIndex != -1)
        return GetSceneByBuildIndex(buildIndex);
    if (name.find('/') != std::string::npos)
        return GetSceneByPath(CompleteScenePath(core::string(name.c_str())).c_str());
    return GetSceneByName(name);
}

bool RuntimeSceneManager::SetActiveScene(RuntimeScene* scene)
{
    // False also means that the scene is already active, so a caller cannot take it for an error.
    // In that case no event is sent.
    if (scene == nullptr || scene->state != RuntimeScene::kLoaded || scene == m_ActiveScene)
        return false;
    RuntimeScene* previous = m_ActiveScene;
    // Listeners see the outgoing scene still active, then the new one.
    GetEngineCallbackRegistry().activeSceneChanging.Invoke(HandleOf(previous), scene->handle);
    m_ActiveScene = scene;
    // Done before the second event, so its listeners find the new scene's managers in the context.
    ActivateLevelManagers(scene);
    GetEngineCallbackRegistry().activeSceneChanged.Invoke(HandleOf(previous), scene->handle);
    return true;
}

// ---------------------------------------------------------------------------
// Hierarchy bookkeeping

void RuntimeSceneManager::NotifyGameObjectChangedScene(GameObject* gameObject, RuntimeScene* newScene, RuntimeScene* oldScene)
{
    if (gameObject == nullptr)
        return;
    if (newScene != oldScene)
    {
        GetEngineCallbackRegistry().gameObjectChangedScene.Invoke(gameObject, HandleOf(oldScene));
        // A move between scenes with different physics scenes, or out of every scene, must be
        // followed by the components. An object coming from no scene into one is not switched.
        const bool moveActivation = newScene == nullptr ||
            (oldScene != nullptr && (newScene->physicsScenes[0] != oldScene->physicsScenes[0] || newScene->physicsScenes[1] != oldScene->physicsScenes[1]));
        if (moveActivation && gameObject->IsActive())
        {
            // Only an active object is switched off and on again; an inactive one would otherwise
            // end up active.
            gameObject->SetActive(false);
            gameObject->SetActive(true);
        }
    }
    // Stands in for the key of a missing scene, so a change from none to none sends no event,
    // while a change between none and a scene with another key does.
    const uint64_t none = 0x8000000000000000ull;
    if ((newScene != nullptr ? newScene->rendererKey : none) != (oldScene != nullptr ? oldScene->rendererKey : none))
        GetEngineCallbackRegistry().rendererSceneKeyChanged.Invoke(gameObject);
}

bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    GameObject* gameObject = GameObjectOf(object);
    if (gameObject == nullptr)
        return false;
    Transform* transform = gameObject->QueryComponent<Transform>();
    // Only a root can change scene on its own, as a child goes with its parent. A child is left in
    // place with a warning.
    if (transform != nullptr && transform->GetParent() == nullptr)
    {
        RuntimeScene* oldScene = transform->GetScene();
        if (oldScene == &m_DontDestroyOnLoadScene)
            return true;
        // The root has to leave its old ring first, because AddRootTransform ignores a linked
        // node. This also clears the transform's scene, which is why oldScene was read before.
        RuntimeScene::RemoveRootTransform(transform);
        m_DontDestroyOnLoadScene.AddRootTransform(transform);
        NotifyGameObjectChangedScene(gameObject, &m_DontDestroyOnLoadScene, oldScene);
        return true;
    }
    WarningString("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
    return false;
}

void RuntimeSceneManager::MergeScenes(RuntimeScene* source, RuntimeScene* destination)
{
    if (source == nullptr || destination == nullptr || source->handle == destination->handle)
        return;
    std::vector<Transform*> roots;
    // The listeners called below may change the hierarchy, so the loop runs over a copy of the
    // roots.
    source->GetRoots(roots);
    for (Transform* root : roots)
    {
        // The transform is pointed at the destination before the notification, so listeners
        // already see the new scene; the ring itself follows after the loop.
        root->SetSceneInternal(destination);
        NotifyGameObjectChangedScene(root->GetGameObjectPtr(), destination, source);
    }
    // Has to come before the unload below, which destroys every root the source still holds.
    source->SpliceRootsOnto(*destination);
    GetEngineCallbackRegistry().scenesMerged.Invoke(source->handle, destination->handle);
    // The kept scene is not listed, so as a source it is emptied but never unloaded.
    if (IsListed(source))
    {
        source->state = RuntimeScene::kUnloading;
        UnloadSceneInternal(source, 0);
        RemoveScene(source);
    }
}

// ---------------------------------------------------------------------------
// Integration steps

void RuntimeSceneManager::BeginSceneIntegration(RuntimeScene* scene)
{
    // From here to FinishSceneIntegration new roots go to this scene. No reference is taken, so
    // the scene must stay alive through its other owners.
    m_IntegratingScenes.push_back(scene);
}

void RuntimeSceneManager::SetupLevelManagers(RuntimeScene* scene, AwakeQueues& awakeQueue)
{
    ManagerContext& context = GetManagerContext();
    // IDs left from an earlier setup would be taken for duplicates below.
    for (int32_t& id : scene->levelManagers)
        id = 0;
    for (int i = 0; i < 4; ++i)
    {
        const RuntimeTypeRecord* type = context.classes[kGlobalManagerSlotCount + i];
        if (type == nullptr)
            continue;
        for (const AwakeQueues::Item& item : awakeQueue.Queue(0))
        {
            // The type must match exactly; an object of a derived class is not taken.
            if (item.object == nullptr || item.object->GetType() != type)
                continue;
            // The first manager in the queue wins. Later ones of the same type are reported and
            // not recorded.
            if (scene->levelManagers[i] != 0)
            {
                ErrorStringMsg("Multiple managers are loaded of type: %s", type->className);
                continue;
            }
            if (item.object->Is<LevelGameManager>())
                scene->levelManagers[i] = item.instanceID;
        }
        // The loaded data held no such manager, so a default one is made if the class can be
        // created. A scene from CreateScene always takes this way, as its queue is empty.
        if (scene->levelManagers[i] == 0 && type->factory != nullptr)
        {
            Object* manager = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
            if (manager == nullptr)
                continue;
            manager->Reset();
            manager->AwakeFromLoad(0);
            manager->SetName(type->className);
            scene->levelManagers[i] = manager->GetInstanceID();
        }
    }
}

void RuntimeSceneManager::ActivateLevelManagers(RuntimeScene* scene)
{
    // A slot without a manager in this scene is skipped and keeps its present pointer.
    for (int i = 0; i < 4; ++i)
        if (scene->levelManagers[i] != 0)
            if (Object* manager = FindLiveObject(scene->levelManagers[i]))
                SetManagerPtrInContext(kGlobalManagerSlotCount + i, manager);
}

void RuntimeSceneManager::PrepareWorldUnload()
{
    // Every scene is reported before the first one is released, so listeners still find all of
    // them by handle.
    for (RuntimeScene* scene : m_Scenes)
        if (scene->state == RuntimeScene::kLoaded || scene->state == RuntimeScene::kUnloading)
        {
            scene->state = RuntimeScene::kUnloading;
            GetEngineCallbackRegistry().sceneUnloaded.Invoke(scene->handle);
        }
    std::vector<RuntimeScene*> kept;
    for (RuntimeScene* scene : m_Scenes)
    {
        // The scene being loaded must survive the old world. With A loaded and B loading, A is
        // released and B alone stays in the list.
        if (scene->state == RuntimeScene::kLoading)
        {
            kept.push_back(scene);
            continue;
        }
        if (scene->state == RuntimeScene::kUnloading)
        {
            DestroyLevelManagers(scene);
            scene->ClearRootList();
            scene->state = RuntimeScene::kUnloaded;
        }
        scene->Release();
    }
    m_Scenes.swap(kept);
    // With no active scene left, FinishSceneIntegration activates the scene that is coming in.
    m_ActiveScene = nullptr;
}

void RuntimeSceneManager::DestroyWorldForSceneLoad()
{
    const auto start = std::chrono::steady_clock::now();
    // SetActiveScene accepts only loaded scenes, so none of these can be made active while its
    // objects are being destroyed.
    for (RuntimeScene* scene : m_Scenes)
        if (scene->state == RuntimeScene::kLoaded)
            scene->state = RuntimeScene::kUnloading;

    // IDs are kept instead of pointers, since destroying a root also deletes its children and
    // their pointers would dangle.
    std::vector<int32_t> ids;
    {
        std::vector<Object*> gameObjects;
        Object::FindObjectsOfType(TypeOf<GameObject>(), gameObjects);
        for (Object* o : gameObjects)
            if (!o->IsPersistent() && !Object::HasHideFlag4(o))
                ids.push_back(o->GetInstanceID());
    }
    // Roots first, so whole hierarchies go with them; then what is left.
    for (int32_t id : ids)
    {
        Object* o = FindLiveObject(id);
        if (o == nullptr || !o->Is<GameObject>())
            continue;
        Transform* t = static_cast<GameObject*>(o)->QueryComponent<Transform>();
        if (t == nullptr || t->GetParent() == nullptr)
            DestroyObject(o);
    }
    // IDs of objects that went with their roots find nothing here, so only the survivors of the
    // first pass are destroyed.
    for (int32_t id : ids)
        if (Object* o = FindLiveObject(id))
            DestroyObject(o);

    // Has to follow the destruction: it detaches any roots that are left and releases the old
    // scenes.
    PrepareWorldUnload();
    GetEngineCallbackRegistry().worldDestroyedForSceneLoad.Invoke();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    PrintConsole("UnloadTime: %f ms\n", ms);
}

void RuntimeSceneManager::FinishSceneIntegration(RuntimeScene* scene, int mode)
{
    // Integrations form a stack: the one begun last is marked loaded and popped. The argument is
    // marked only when none was begun.
    RuntimeScene* finished = m_IntegratingScenes.empty() ? scene : m_IntegratingScenes.back();
    finished->state = RuntimeScene::kLoaded;
    auto it = std::find(m_LoadingScenes.begin(), m_LoadingScenes.end(), scene);
    if (it != m_LoadingScenes.end())
    {
        // Gives back the reference taken in LoadSceneAsync. The scene is used further below, so
        // m_Scenes must still hold its own.
        m_LoadingScenes.erase(it);
        scene->Release();
    }
    if (!m_IntegratingScenes.empty())
        m_IntegratingScenes.pop_back();
    // Needs the loaded state set above. An additive load normally finds a scene active and leaves
    // it so; after a single load there is none, and the new scene takes over.
    if (m_ActiveScene == nullptr)
        SetActiveScene(scene);
    // Called last, so the managed side sees the scene loaded and, where that applies, active.
    if (s_Managed != nullptr && s_Managed->sceneLoaded != nullptr)
        s_Managed->sceneLoaded(scene->handle, mode);
}

void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(std::set<int32_t>& out)
{
    out.clear();
    std::vector<Transform*> roots;
    m_DontDestroyOnLoadScene.GetRoots(roots);
    // Every game object below a kept root is kept with it, whether or not
    // a reference leads there.
    std::vector<Transform*> pending(roots.begin(), roots.end());
    // Uses an explicit stack, so a deep hierarchy cannot exhaust the call stack.
    while (!pending.empty())
    {
        Transform* t = pending.back();
        pending.pop_back();
        if (GameObject* gameObject = t->GetGameObjectPtr())
        {
            // The set receives the object itself and whatever CollectPPtrs finds in it, and it
            // absorbs repeated IDs.
            out.insert(gameObject->GetInstanceID());
            CollectPPtrs(*gameObject, out);
        }
        for (Transform* child : t->GetChildren())
            pending.push_back(child);
    }
}

std::string DescribeSceneRoots(const RuntimeScene& scene)
{
    std::vector<Transform*> roots;
    scene.GetRoots(roots);
    std::string text = "Scene '" + scene.name + "' (" + scene.path + "), build index " + std::to_string(scene.buildIndex) + ", " +
        std::to_string(roots.size()) + (roots.size() == 1 ? " root\n" : " roots\n");
    std::vector<std::pair<Transform*, int>> pending;
    // Pushed in reverse because the stack hands out the last entry first; the roots then appear in
    // scene order, each followed by its whole subtree.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        pending.push_back({*it, 1});
    while (!pending.empty())
    {
        const auto [t, depth] = pending.back();
        pending.pop_back();
        GameObject* gameObject = t->GetGameObjectPtr();
        // Two spaces per level, starting at depth 1: a root gets two and its child four, as in "
        // Wheel [Transform, MeshRenderer]".
        text += std::string(static_cast<size_t>(depth) * 2, ' ') + (gameObject != nullptr ? gameObject->GetName() : "?") + " [";
        if (gameObject != nullptr)
            for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
                text += std::string(i != 0 ? ", " : "") + gameObject->ComponentAt(i)->GetClassName();
        text += "]\n";
        const dynamic_array<Transform*>& children = t->GetChildren();
        // Counts down from size to 1 and reads at i - 1, so the unsigned index never goes below
        // zero; an empty list is skipped.
        for (size_t i = children.size(); i > 0; --i)
            pending.push_back({children[i - 1], depth + 1});
    }
    return text;
}
