// Implementations behind the managed scene manager: the loaded-scene list,
// loads by name, path or build index, unloads, and the relay of the
// engine's scene events to the managed handlers.
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Export/Scenes/AsyncOperationBindings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// The managed LoadSceneParameters: load mode, then local physics mode.
struct ManagedLoadSceneParameters
{
    // Filled from the managed side by address, so the two 32-bit fields have to keep the order and
    // size of the managed struct.
    int32_t loadSceneMode;
    int32_t localPhysicsMode;
};

// --- scene events ---------------------------------------------------------------------

void InvokeSceneEvent(ScriptingMethodPtr method, int32_t first, int32_t second, bool twoScenes, bool withMode)
{
    // Without a resolved managed method the event is dropped silently.
    if (method == nullptr)
        return;
    ScriptingInvocation call(method);
    // first and second are parameters of this function, so the addresses handed to AddStruct stay
    // valid until the invocation below has run.
    call.AddStruct(&first);
    // A second scene takes precedence over a mode, and with both flags false the handler gets one
    // argument. A load of handle 7 in mode 1 therefore passes struct 7 and then enum 1.
    if (twoScenes)
        call.AddStruct(&second);
    else if (withMode)
        call.AddEnum(second);
    InvokeScriptingMethod(call, nullptr, false);
}

void ManagedSceneLoaded(int handle, int mode)
{
    InvokeSceneEvent(GetCoreScriptingClasses().SceneManager_Internal_SceneLoaded, handle, mode, false, true);
}
// The 0 only fills the parameter: with both flags false InvokeSceneEvent never adds second to the
// call.
void ManagedSceneUnloaded(int handle)
{
    InvokeSceneEvent(GetCoreScriptingClasses().SceneManager_Internal_SceneUnloaded, handle, 0, false, false);
}
// Both handles travel as scene structs, the previous scene first.
void ManagedActiveSceneChanged(int previous, int now)
{
    InvokeSceneEvent(GetCoreScriptingClasses().SceneManager_Internal_ActiveSceneChanged, previous, now, true, false);
}
// The entries are positional: loaded, unloaded, active scene changed. The table has static storage
// because its address, not a temporary's, is given to the scene manager.
const SceneManagedCallbacks s_ManagedSceneEvents{&ManagedSceneLoaded, &ManagedSceneUnloaded, &ManagedActiveSceneChanged};

void InstallSceneEvents(void*)
{
    SetSceneManagedCallbacks(&s_ManagedSceneEvents);
}
void RemoveSceneEvents(void*)
{
    SetSceneManagedCallbacks(nullptr);
}
ZERUZ_STATIC_INITIALIZER(s_SceneEvents, &InstallSceneEvents, &RemoveSceneEvents, 0, nullptr);

// --- queries and loads ------------------------------------------------------------------

int32_t SceneManager_get_sceneCount()
{
    // Without a scene manager the count is 0, which GetSceneAt below relies on.
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    return scenes != nullptr ? scenes->GetSceneCount() : 0;
}

// Hands back only the scene's handle. The output is cleared first, so it holds 0 whenever the
// index is refused.
void SceneManager_GetSceneAt_Injected(int32_t index, int32_t* outScene)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        *outScene = 0;
        const int32_t count = SceneManager_get_sceneCount();
        // With three scenes 0 to 2 pass, while -1 and 3 raise. Without a scene manager the count
        // is 0 and every index stops here, so the pointer used below is not null.
        if (index < 0 || index >= count)
        {
            *exception = CreateIndexOutOfRangeException("Scene index \"%d\" is out of range.", index);
            return;
        }
        *outScene = GetSceneManagerPtr()->GetSceneAt(index)->handle;
    });
}

// Copies the managed parameters into the engine's SceneLoadParameters and returns the load as a
// managed AsyncOperation. parameters is read without a test, so it has to point at a valid struct.
ScriptingObjectPtr SceneManager_LoadSceneAsyncNameIndexInternal_Injected(ScriptingStringPtr sceneName, int32_t sceneBuildIndex,
                                                                         ManagedLoadSceneParameters* parameters, int32_t mustCompleteNextFrame)
{
    ScriptingStringArgument name(sceneName);
    SceneLoadParameters load;
    load.mode = parameters->loadSceneMode;
    load.physicsMode = parameters->localPhysicsMode;
    LoadSceneOperation* operation =
        GetSceneManager().LoadSceneByBuildIndexOrName(name.ToCoreString().c_str(), sceneBuildIndex, load, mustCompleteNextFrame != 0);
    return WrapAsyncOperationForScript(operation, GetCoreScriptingClasses().AsyncOperation);
}

// One entry point for both kinds of unload. A refused request leaves outSuccess at 0 and returns
// null with the exception slot filled.
ScriptingObjectPtr SceneManager_UnloadSceneNameIndexInternal(ScriptingStringPtr sceneName, int32_t sceneBuildIndex, int32_t immediately,
                                                             int32_t options, int32_t* outSuccess)
{
    *outSuccess = 0;
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        // Physics callbacks run with the no-immediate-destroy guard: a scene
        // cannot go away under them.
        if (immediately != 0 && (GetObjectCallbackGuardFlags() & kGuardNoImmediateDestroy) != 0)
        {
            *exception = CreateInvalidOperationException("Scene cannot be unloaded synchronous during physics callbacks, use UnloadSceneAsync(...)");
            return nullptr;
        }
        ScriptingStringArgument name(sceneName);
        RuntimeSceneManager& scenes = GetSceneManager();
        RuntimeScene* scene = scenes.FindSceneToUnload(name.ToCoreString().c_str(), sceneBuildIndex);
        if (scene == nullptr)
        {
            *exception = CreateArgumentException("Scene to unload is invalid");
            return nullptr;
        }
        // An immediate unload has no operation to wait for, so it returns null even when it
        // succeeds; outSuccess is the only sign of the result.
        if (immediately != 0)
        {
            *outSuccess = scenes.UnloadScene(scene, options) ? 1 : 0;
            return nullptr;
        }
        // Here outSuccess says whether an operation was created, not that the scene is already
        // gone.
        UnloadSceneOperation* operation = scenes.UnloadSceneAsync(scene, options);
        *outSuccess = operation != nullptr ? 1 : 0;
        return WrapAsyncOperationForScript(operation, GetCoreScriptingClasses().AsyncOperation);
    });
}
}  // namespace

// Each string names the managed method as namespace, class and method, and it has to change
// together with the managed declaration and the C++ parameter list.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SceneManagement.SceneManager::get_sceneCount", SceneManager_get_sceneCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SceneManagement.SceneManager::GetSceneAt_Injected", SceneManager_GetSceneAt_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal_Injected",
                             SceneManager_LoadSceneAsyncNameIndexInternal_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SceneManagement.SceneManager::UnloadSceneNameIndexInternal", SceneManager_UnloadSceneNameIndexInternal)
