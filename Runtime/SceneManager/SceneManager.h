// The scenes of the running game: scene records, the special scene
// "DontDestroyOnLoad", the active scene and the scenes being loaded or
// integrated.  A load request becomes a scene record plus a scene load
// operation on the preload manager; the operation calls back here for the
// main-thread steps (level managers, replacing the world, activation).
//
// Main thread only, except a scene record's reference count, which the
// loading thread's operation may drop.
#pragma once
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Transform/Transform.h"

class AwakeQueues;
class GameObject;
class LoadSceneOperation;
class Object;
class UnloadSceneOperation;

enum SceneLoadingMode : int
{
    kSceneLoadSingle = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadFirstScene = 2,
};

enum SceneUnloadOptions : int
{
    kSceneUnloadDestroyEmbeddedAssets = 1,
};

struct RuntimeScene
{
    enum State : int
    {
        kUnloaded = 0,
        kLoading = 1,
        kLoaded = 2,
        kUnloading = 3,
    };

    explicit RuntimeScene(MemLabelId label);
    ~RuntimeScene();
    RuntimeScene(const RuntimeScene&) = delete;
    RuntimeScene& operator=(const RuntimeScene&) = delete;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // The thread that drops the last reference frees the record.
    void Release();

    // Root list (intrusive, through each root transform's node).
    void AddRootTransform(Transform* transform);
    static void RemoveRootTransform(Transform* transform);
    void GetRoots(std::vector<Transform*>& out) const;
    size_t GetRootCount() const;
    bool HasRoots() const { return rootList.next != &rootList; }
    // Unlinks every root without touching the objects.
    void ClearRootList();
    void SpliceRootsOnto(RuntimeScene& destination);

    MemLabelId label;
    std::atomic<int> refCount{1};
    int handle = 0;
    std::string path;
    std::string name;
    std::string sharedAssetsPath;
    GUID guid;
    int buildIndex = -1;
    int state = kUnloaded;
    int32_t levelManagers[4] = {0, 0, 0, 0};
    TransformSceneRootNode rootList;
    uint64_t rendererKey = 0x8000000000000000ull;
    int physicsScenes[2] = {0, 0};
    // Written by the scene load on the loading thread before it reports
    // Performed; read on the main thread afterwards.
    std::vector<int32_t> embeddedAssets;
};

// The managed side of the scene events, installed by the scripting layer.
struct SceneManagedCallbacks
{
    void (*sceneLoaded)(int handle, int mode) = nullptr;
    void (*sceneUnloaded)(int handle) = nullptr;
    void (*activeSceneChanged)(int previousHandle, int newHandle) = nullptr;
};
void SetSceneManagedCallbacks(const SceneManagedCallbacks* callbacks);

struct SceneLoadParameters
{
    int mode = kSceneLoadSingle;
    int physicsMode = 0;
    bool mustCompleteNextFrame = false;
};

class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    // Lookups: linear over the scenes list, first match wins.
    virtual RuntimeScene* GetSceneByHandle(int handle);
    virtual void MergeScenes(RuntimeScene* source, RuntimeScene* destination);
    RuntimeScene* GetSceneByPath(const std::string& path);
    RuntimeScene* GetSceneByName(const std::string& name);
    RuntimeScene* GetSceneByBuildIndex(int buildIndex);
    RuntimeScene* GetActiveScene();
    int GetSceneCount() const { return static_cast<int>(m_Scenes.size()); }
    RuntimeScene* GetSceneAt(int index) const { return m_Scenes[static_cast<size_t>(index)]; }
    void GetScenesNotUnloaded(std::vector<RuntimeScene*>& out);
    RuntimeScene& GetDontDestroyOnLoadScene() { return m_DontDestroyOnLoadScene; }
    // Where new roots go: the scene being integrated, else the active one.
    RuntimeScene* GetSceneForNewRoots();
    RuntimeScene* GetLastAddedScene();

    // Loading.
    // The script's request: mode 1 is additive, any other value single.
    LoadSceneOperation* LoadSceneByBuildIndexOrName(const std::string& name, int buildIndex, const SceneLoadParameters& parameters, bool mustCompleteNextFrame);
    LoadSceneOperation* LoadSceneAsync(const std::string& path, const std::string& levelFile, const std::string& sharedAssetsFile, const GUID& guid,
        int buildIndex, const SceneLoadParameters& parameters, RuntimeScene** outScene);
    RuntimeScene* LoadScene(const std::string& path, const std::string& levelFile, const std::string& sharedAssetsFile, const GUID& guid,
        int buildIndex, const SceneLoadParameters& parameters);
    RuntimeScene* CreateScene(int physicsMode);
    RuntimeScene* CreateAndActivateScene();

    // Unloading.
    bool CanUnloadScene(RuntimeScene* scene);
    UnloadSceneOperation* UnloadSceneAsync(RuntimeScene* scene, int options);
    bool UnloadScene(RuntimeScene* scene, int options);
    void UnloadSceneInternal(RuntimeScene* scene, int options);
    void RemoveScene(RuntimeScene* scene);
    void UnloadAllLoadingScenes();
    // The script's unload request finds its scene: by build index when one
    // is given (not -1), else by path (completed to "Assets/....zeruz") when
    // the name holds a '/', else by name.
    RuntimeScene* FindSceneToUnload(const std::string& name, int buildIndex);

    bool SetActiveScene(RuntimeScene* scene);

    // Hierarchy bookkeeping.
    void NotifyGameObjectChangedScene(GameObject* gameObject, RuntimeScene* newScene, RuntimeScene* oldScene);
    bool DontDestroyOnLoad(Object* object);

    // Integration steps of a scene load.
    void BeginSceneIntegration(RuntimeScene* scene);
    void SetupLevelManagers(RuntimeScene* scene, AwakeQueues& awakeQueue);
    void ActivateLevelManagers(RuntimeScene* scene);
    void DestroyWorldForSceneLoad();
    void FinishSceneIntegration(RuntimeScene* scene, int mode);
    void CollectDontDestroyOnLoadObjects(std::set<int32_t>& out);

private:
    bool IsListed(const RuntimeScene* scene) const;
    void PrepareWorldUnload();
    void DestroyLevelManagers(RuntimeScene* scene);

    std::vector<RuntimeScene*> m_Scenes;
    std::vector<RuntimeScene*> m_LoadingScenes;
    RuntimeScene* m_ActiveScene = nullptr;
    std::vector<RuntimeScene*> m_IntegratingScenes;
    RuntimeScene m_DontDestroyOnLoadScene;
};

// The scene's root objects with their components, children indented:
//   Scene 'Title' (Assets/Scenes/Title.zeruz), build index 0, 2 roots
//     Main Camera [Transform]
//     Canvas [RectTransform]
//       Logo [RectTransform]
std::string DescribeSceneRoots(const RuntimeScene& scene);

// The process-wide manager: created on first use (and by start-up), which
// also installs it as the transforms' scene side; destroyed at shutdown.
RuntimeSceneManager& GetSceneManager();
RuntimeSceneManager* GetSceneManagerPtr();
void DestroySceneManager();
