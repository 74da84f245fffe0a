// Scenes as scripts see them: a scene is a handle the engine gives out; the
// scene manager loads and unloads scenes synchronously or as asynchronous
// operations, lists the loaded ones and relays the engine's scene events
// (loaded, unloaded, active scene changed) to managed handlers.
//
// Thread rule: main thread, except the handler add and remove accessors,
// which are safe against concurrent callers.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/CoroutineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"

namespace ZeruzEngine::SceneManagement
{
enum class LoadSceneMode : int32_t
{
    Single = 0,
    Additive = 1,
};

enum class LocalPhysicsMode : int32_t
{
    None = 0,
};

enum class UnloadSceneOptions : int32_t
{
    None = 0,
};
}  // namespace ZeruzEngine::SceneManagement

ZERUZ_ENUM(ZeruzEngine::SceneManagement::LoadSceneMode, ZERUZ_CORE_MODULE, "ZeruzEngine.SceneManagement", "LoadSceneMode")
ZERUZ_ENUM(ZeruzEngine::SceneManagement::LocalPhysicsMode, ZERUZ_CORE_MODULE, "ZeruzEngine.SceneManagement", "LocalPhysicsMode")
ZERUZ_ENUM(ZeruzEngine::SceneManagement::UnloadSceneOptions, ZERUZ_CORE_MODULE, "ZeruzEngine.SceneManagement", "UnloadSceneOptions")

namespace ZeruzEngine::SceneManagement
{
// One loaded scene, named by the engine's handle; 0 names none.
struct Scene
{
    int32_t m_Handle = 0;

    int32_t get_handle() const { return m_Handle; }
    // True only for a boxed Scene with the same handle.
    bool Equals(const System::Object* other) const;
    int32_t GetHashCode() const { return m_Handle; }

    ZERUZ_STRUCT(Scene, ZERUZ_CORE_MODULE, "ZeruzEngine.SceneManagement", "Scene", false)
    {
        b.Field("m_Handle", &Scene::m_Handle, rt::kFieldPrivate);
    }
};
static_assert(sizeof(Scene) == 4, "one handle");
inline bool operator==(Scene a, Scene b)
{
    return a.m_Handle == b.m_Handle;
}
inline bool operator!=(Scene a, Scene b)
{
    return a.m_Handle != b.m_Handle;
}

// Passed to the engine by address: the load mode, then the local physics
// mode.  Zeroed parameters are a single load.
struct LoadSceneParameters
{
    LoadSceneMode m_LoadSceneMode = LoadSceneMode::Single;
    LocalPhysicsMode m_LocalPhysicsMode = LocalPhysicsMode::None;

    LoadSceneParameters() = default;
    explicit LoadSceneParameters(LoadSceneMode mode) : m_LoadSceneMode(mode) {}
    LoadSceneParameters(LoadSceneMode mode, LocalPhysicsMode physicsMode) : m_LoadSceneMode(mode), m_LocalPhysicsMode(physicsMode) {}
    LoadSceneMode get_loadSceneMode() const { return m_LoadSceneMode; }
    void set_loadSceneMode(LoadSceneMode mode) { m_LoadSceneMode = mode; }
    LocalPhysicsMode get_localPhysicsMode() const { return m_LocalPhysicsMode; }
    void set_localPhysicsMode(LocalPhysicsMode mode) { m_LocalPhysicsMode = mode; }

    ZERUZ_STRUCT(LoadSceneParameters, ZERUZ_CORE_MODULE, "ZeruzEngine.SceneManagement", "LoadSceneParameters", false)
    {
        b.Field("m_LoadSceneMode", &LoadSceneParameters::m_LoadSceneMode, rt::kFieldPrivate)
            .Field("m_LocalPhysicsMode", &LoadSceneParameters::m_LocalPhysicsMode, rt::kFieldPrivate);
    }
};
static_assert(sizeof(LoadSceneParameters) == 8, "two 32-bit fields");

struct SceneManager : System::Object
{
    typedef Events::ZeruzAction<Scene, LoadSceneMode> SceneLoadedHandler;
    typedef Events::ZeruzAction<Scene> SceneUnloadedHandler;
    typedef Events::ZeruzAction<Scene, Scene> ActiveSceneChangedHandler;

    static rt::Ref<SceneLoadedHandler> sceneLoaded;
    static rt::Ref<SceneUnloadedHandler> sceneUnloaded;
    static rt::Ref<ActiveSceneChangedHandler> activeSceneChanged;

    static int32_t get_sceneCount();
    static Scene GetSceneAt(int32_t index);

    static Scene LoadScene(rt::Ref<System::String> sceneName);
    static Scene LoadScene(rt::Ref<System::String> sceneName, LoadSceneParameters parameters);
    static Scene LoadScene(int32_t sceneBuildIndex);
    static Scene LoadScene(int32_t sceneBuildIndex, LoadSceneParameters parameters);
    static rt::Ref<AsyncOperation> LoadSceneAsync(rt::Ref<System::String> sceneName, LoadSceneMode mode);
    static rt::Ref<AsyncOperation> LoadSceneAsync(rt::Ref<System::String> sceneName, LoadSceneParameters parameters);
    static rt::Ref<AsyncOperation> UnloadSceneAsync(rt::Ref<System::String> sceneName);

    // The internal calls behind them.
    static rt::Ref<AsyncOperation> LoadSceneAsyncNameIndexInternal(rt::Ref<System::String> sceneName, int32_t sceneBuildIndex,
                                                                   LoadSceneParameters parameters, bool mustCompleteNextFrame);
    static rt::Ref<AsyncOperation> UnloadSceneNameIndexInternal(rt::Ref<System::String> sceneName, int32_t sceneBuildIndex,
                                                                bool immediately, UnloadSceneOptions options, bool* outSuccess);

    static void add_sceneLoaded(rt::Ref<SceneLoadedHandler> handler);
    static void remove_sceneLoaded(rt::Ref<SceneLoadedHandler> handler);
    static void add_sceneUnloaded(rt::Ref<SceneUnloadedHandler> handler);
    static void remove_sceneUnloaded(rt::Ref<SceneUnloadedHandler> handler);
    static void add_activeSceneChanged(rt::Ref<ActiveSceneChangedHandler> handler);
    static void remove_activeSceneChanged(rt::Ref<ActiveSceneChangedHandler> handler);

    // Engine-called.
    static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
    static void Internal_SceneUnloaded(Scene scene);
    static void Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene);

    ZERUZ_CLASS(SceneManager, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.SceneManagement", "SceneManager")
    {
        typedef Scene (*ByName)(rt::Ref<System::String>);
        typedef Scene (*ByNameWith)(rt::Ref<System::String>, LoadSceneParameters);
        typedef Scene (*ByIndex)(int32_t);
        typedef Scene (*ByIndexWith)(int32_t, LoadSceneParameters);
        typedef rt::Ref<AsyncOperation> (*AsyncByMode)(rt::Ref<System::String>, LoadSceneMode);
        typedef rt::Ref<AsyncOperation> (*AsyncWith)(rt::Ref<System::String>, LoadSceneParameters);
        b.StaticField("sceneLoaded", &SceneManager::sceneLoaded, rt::kFieldPrivate)
            .StaticField("sceneUnloaded", &SceneManager::sceneUnloaded, rt::kFieldPrivate)
            .StaticField("activeSceneChanged", &SceneManager::activeSceneChanged, rt::kFieldPrivate)
            .Method<&SceneManager::get_sceneCount>("get_sceneCount", rt::kMethodPublic)
            .Method<&SceneManager::GetSceneAt>("GetSceneAt", rt::kMethodPublic)
            .Method<static_cast<ByName>(&SceneManager::LoadScene)>("LoadScene", rt::kMethodPublic)
            .Method<static_cast<ByNameWith>(&SceneManager::LoadScene)>("LoadScene", rt::kMethodPublic)
            .Method<static_cast<ByIndex>(&SceneManager::LoadScene)>("LoadScene", rt::kMethodPublic)
            .Method<static_cast<ByIndexWith>(&SceneManager::LoadScene)>("LoadScene", rt::kMethodPublic)
            .Method<static_cast<AsyncByMode>(&SceneManager::LoadSceneAsync)>("LoadSceneAsync", rt::kMethodPublic)
            .Method<static_cast<AsyncWith>(&SceneManager::LoadSceneAsync)>("LoadSceneAsync", rt::kMethodPublic)
            .Method<&SceneManager::UnloadSceneAsync>("UnloadSceneAsync", rt::kMethodPublic)
            .Method<&SceneManager::add_sceneLoaded>("add_sceneLoaded", rt::kMethodPublic)
            .Method<&SceneManager::remove_sceneLoaded>("remove_sceneLoaded", rt::kMethodPublic)
            .Method<&SceneManager::add_sceneUnloaded>("add_sceneUnloaded", rt::kMethodPublic)
            .Method<&SceneManager::remove_sceneUnloaded>("remove_sceneUnloaded", rt::kMethodPublic)
            .Method<&SceneManager::add_activeSceneChanged>("add_activeSceneChanged", rt::kMethodPublic)
            .Method<&SceneManager::remove_activeSceneChanged>("remove_activeSceneChanged", rt::kMethodPublic)
            .Method<&SceneManager::Internal_SceneLoaded>("Internal_SceneLoaded")
            .Method<&SceneManager::Internal_SceneUnloaded>("Internal_SceneUnloaded")
            .Method<&SceneManager::Internal_ActiveSceneChanged>("Internal_ActiveSceneChanged");
    }
};
}  // namespace ZeruzEngine::SceneManagement
