// The reflection system's internal calls: the built-in system's update of
// the realtime probes and the dirty mark of the current system.
#include "Runtime/Camera/ScriptableRuntimeReflectionSystem.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Scripting/ScriptingAPI.h"

int32_t BuiltinRuntimeReflectionSystem_BuiltinUpdate()
{
    return BindingCall([&](ScriptingExceptionPtr*) -> int32_t { return BindingBoolResult(BuiltinReflectionSystemUpdate()); });
}

void ScriptableRuntimeReflectionSystemSettings_ScriptingDirtyReflectionSystemInstance()
{
    BindingCall([&](ScriptingExceptionPtr*) { MarkReflectionSystemDirty(); });
}

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Experimental.Rendering.BuiltinRuntimeReflectionSystem::BuiltinUpdate",
                             BuiltinRuntimeReflectionSystem_BuiltinUpdate)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Experimental.Rendering.ScriptableRuntimeReflectionSystemSettings::ScriptingDirtyReflectionSystemInstance",
                             ScriptableRuntimeReflectionSystemSettings_ScriptingDirtyReflectionSystemInstance)
