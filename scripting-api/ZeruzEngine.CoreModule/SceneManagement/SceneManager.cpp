#include "scripting-api/ZeruzEngine.CoreModule/SceneManagement/SceneManager.h"

#include <atomic>

namespace ZeruzEngine::SceneManagement
{
rt::Ref<SceneManager::SceneLoadedHandler> SceneManager::sceneLoaded;
rt::Ref<SceneManager::SceneUnloadedHandler> SceneManager::sceneUnloaded;
rt::Ref<SceneManager::ActiveSceneChangedHandler> SceneManager::activeSceneChanged;

namespace
{
typedef int32_t CountFn();
typedef void SceneAtFn(int32_t, Scene*);
typedef void* LoadFn(System::String*, int32_t, LoadSceneParameters*, int32_t);
typedef void* UnloadFn(System::String*, int32_t, int32_t, UnloadSceneOptions, int32_t*);

AsyncOperation* AsOperation(void* result)
{
    return static_cast<AsyncOperation*>(static_cast<System::Object*>(result));
}

template<class Handler>
void ExchangeHandler(rt::Ref<Handler>& field, Handler* value, bool add)
{
    Delegates::ExchangeField(*reinterpret_cast<Handler**>(&field), value, add);
}

template<class Handler>
Handler* Current(rt::Ref<Handler>& field)
{
    return std::atomic_ref<Handler*>(*reinterpret_cast<Handler**>(&field)).load(std::memory_order_acquire);
}
}  // namespace

bool Scene::Equals(const System::Object* other) const
{
    if (other == nullptr || other->rt_class != rt::ClassOf<Scene>())
        return false;
    return rt::Unbox<Scene>(const_cast<System::Object*>(other)).m_Handle == m_Handle;
}

int32_t SceneManager::get_sceneCount()
{
    return ZERUZ_INTERNAL_CALL(CountFn, "ZeruzEngine.SceneManagement.SceneManager::get_sceneCount()")();
}

Scene SceneManager::GetSceneAt(int32_t index)
{
    rt::InjectedResult<Scene> scene;
    ZERUZ_INTERNAL_CALL(SceneAtFn, "ZeruzEngine.SceneManagement.SceneManager::GetSceneAt_Injected(System.Int32,ZeruzEngine.SceneManagement.Scene&)")(
        index, scene.Out());
    return scene.value;
}

rt::Ref<AsyncOperation> SceneManager::LoadSceneAsyncNameIndexInternal(rt::Ref<System::String> sceneName, int32_t sceneBuildIndex,
                                                                      LoadSceneParameters parameters, bool mustCompleteNextFrame)
{
    return AsOperation(ZERUZ_INTERNAL_CALL(LoadFn, "ZeruzEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal_Injected("
                                           "System.String,System.Int32,ZeruzEngine.SceneManagement.LoadSceneParameters&,System.Boolean)")(
        sceneName.Get(), sceneBuildIndex, &parameters, mustCompleteNextFrame ? 1 : 0));
}

rt::Ref<AsyncOperation> SceneManager::UnloadSceneNameIndexInternal(rt::Ref<System::String> sceneName, int32_t sceneBuildIndex,
                                                                   bool immediately, UnloadSceneOptions options, bool* outSuccess)
{
    int32_t success = 0;
    void* operation = ZERUZ_INTERNAL_CALL(UnloadFn, "ZeruzEngine.SceneManagement.SceneManager::UnloadSceneNameIndexInternal(System.String,"
                                            "System.Int32,System.Boolean,ZeruzEngine.SceneManagement.UnloadSceneOptions,System.Boolean&)")(
        sceneName.Get(), sceneBuildIndex, immediately ? 1 : 0, options, &success);
    if (outSuccess != nullptr)
        *outSuccess = success != 0;
    return AsOperation(operation);
}

Scene SceneManager::LoadScene(rt::Ref<System::String> sceneName)
{
    return LoadScene(sceneName, LoadSceneParameters());
}

Scene SceneManager::LoadScene(rt::Ref<System::String> sceneName, LoadSceneParameters parameters)
{
    LoadSceneAsyncNameIndexInternal(sceneName, -1, parameters, true);
    return GetSceneAt(get_sceneCount() - 1);
}

Scene SceneManager::LoadScene(int32_t sceneBuildIndex)
{
    return LoadScene(sceneBuildIndex, LoadSceneParameters());
}

Scene SceneManager::LoadScene(int32_t sceneBuildIndex, LoadSceneParameters parameters)
{
    LoadSceneAsyncNameIndexInternal(nullptr, sceneBuildIndex, parameters, true);
    return GetSceneAt(get_sceneCount() - 1);
}

rt::Ref<AsyncOperation> SceneManager::LoadSceneAsync(rt::Ref<System::String> sceneName, LoadSceneMode mode)
{
    return LoadSceneAsyncNameIndexInternal(sceneName, -1, LoadSceneParameters(mode, LocalPhysicsMode::None), false);
}

rt::Ref<AsyncOperation> SceneManager::LoadSceneAsync(rt::Ref<System::String> sceneName, LoadSceneParameters parameters)
{
    return LoadSceneAsyncNameIndexInternal(sceneName, -1, parameters, false);
}

rt::Ref<AsyncOperation> SceneManager::UnloadSceneAsync(rt::Ref<System::String> sceneName)
{
    bool success = false;
    return UnloadSceneNameIndexInternal(sceneName, -1, false, UnloadSceneOptions::None, &success);
}

void SceneManager::add_sceneLoaded(rt::Ref<SceneLoadedHandler> handler)
{
    ExchangeHandler(sceneLoaded, handler.Get(), true);
}
void SceneManager::remove_sceneLoaded(rt::Ref<SceneLoadedHandler> handler)
{
    ExchangeHandler(sceneLoaded, handler.Get(), false);
}
void SceneManager::add_sceneUnloaded(rt::Ref<SceneUnloadedHandler> handler)
{
    ExchangeHandler(sceneUnloaded, handler.Get(), true);
}
void SceneManager::remove_sceneUnloaded(rt::Ref<SceneUnloadedHandler> handler)
{
    ExchangeHandler(sceneUnloaded, handler.Get(), false);
}
void SceneManager::add_activeSceneChanged(rt::Ref<ActiveSceneChangedHandler> handler)
{
    ExchangeHandler(activeSceneChanged, handler.Get(), true);
}
void SceneManager::remove_activeSceneChanged(rt::Ref<ActiveSceneChangedHandler> handler)
{
    ExchangeHandler(activeSceneChanged, handler.Get(), false);
}

void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
{
    if (SceneLoadedHandler* handler = Current(sceneLoaded))
        handler->Invoke(scene, mode);
}

void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    if (SceneUnloadedHandler* handler = Current(sceneUnloaded))
        handler->Invoke(scene);
}

void SceneManager::Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene)
{
    if (ActiveSceneChangedHandler* handler = Current(activeSceneChanged))
        handler->Invoke(previousActiveScene, newActiveScene);
}
}  // namespace ZeruzEngine::SceneManagement

ZERUZ_REGISTER(ZeruzEngine::SceneManagement::LoadSceneMode)
ZERUZ_REGISTER(ZeruzEngine::SceneManagement::LocalPhysicsMode)
ZERUZ_REGISTER(ZeruzEngine::SceneManagement::UnloadSceneOptions)
ZERUZ_REGISTER(ZeruzEngine::SceneManagement::Scene)
ZERUZ_REGISTER(ZeruzEngine::SceneManagement::LoadSceneParameters)
ZERUZ_REGISTER(ZeruzEngine::SceneManagement::SceneManager)
