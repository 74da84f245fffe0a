// An override controller's change reaches its script side: the engine calls
// "OnInvalidateOverrideController" by name with the controller's wrapper,
// which runs the change callback a script set.  A controller no script has
// seen has no wrapper and nothing to tell.
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
void TellOverrideControllerScript(AnimatorOverrideController& controller)
{
    ScriptingObjectPtr wrapper = controller.GetCachedScriptingObject();
    if (wrapper == nullptr)
        return;
    ScriptingClassPtr klass = GetScriptingClass("ZeruzEngine.AnimationModule.dll", "ZeruzEngine", "AnimatorOverrideController");
    ScriptingMethodPtr method = klass != nullptr ? ScriptingClassGetMethodByName(klass, "OnInvalidateOverrideController") : nullptr;
    if (method == nullptr)
        return;
    ScriptingInvocation call(method);
    call.AddObject(wrapper);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation::InvokeChecked(call, &exception);
}

void InstallOverrideControllerScriptHook(void*)
{
    SetOverrideControllerChangedHook(&TellOverrideControllerScript);
}

void RemoveOverrideControllerScriptHook(void*)
{
    SetOverrideControllerChangedHook(nullptr);
}
}  // namespace

ZERUZ_STATIC_INITIALIZER(s_OverrideControllerScriptHookInit, InstallOverrideControllerScriptHook, RemoveOverrideControllerScriptHook, 0, nullptr);
