// The core module's table of managed classes and methods the engine reaches
// by name (the list in CoreScriptingClassList.h), and the invokers of the
// methods native code calls through it.
#pragma once
#include "Runtime/Scripting/CoreScriptingClassList.h"
#include "Runtime/Scripting/ScriptingClassTable.h"

struct CoreScriptingClasses
{
#define ZERUZ_CORE_CLASS_SLOT(slot, ns, name, lookup) ScriptingClassPtr slot;
#define ZERUZ_CORE_METHOD_SLOT(slot, ns, klass, method, lookup) ScriptingMethodPtr slot;
    ZERUZ_CORE_SCRIPTING_CLASSES(ZERUZ_CORE_CLASS_SLOT, ZERUZ_CORE_METHOD_SLOT)
#undef ZERUZ_CORE_CLASS_SLOT
#undef ZERUZ_CORE_METHOD_SLOT

    static const char* const kAssembly;
    static const ScriptingClassSlot kSlots[];
    static const size_t kSlotCount;
};
static_assert(sizeof(CoreScriptingClasses) == 345 * sizeof(void*), "345 slots");

CoreScriptingClasses& GetCoreScriptingClasses();
void BuildCoreScriptingClasses();
void ReleaseCoreScriptingClasses();
// Whether a table is current (without building one).
bool IsCoreScriptingClassesBuilt();

// Invokers: the exception slot, when given, receives the exception and
// nothing is logged; without it the exception is logged.
namespace ApplicationProxy
{
bool Internal_ApplicationWantsToQuit(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr Internal_ApplicationQuit(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeFocusChanged(bool focus, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeOnBeforeRender(ScriptingExceptionPtr* exception = nullptr);
}
namespace BuiltinRuntimeReflectionSystemProxy
{
ScriptingObjectPtr Internal_BuiltinRuntimeReflectionSystem_New(ScriptingExceptionPtr* exception = nullptr);
}
namespace ScriptableRuntimeReflectionSystemSettingsProxy
{
ScriptingObjectPtr set_Internal_ScriptableRuntimeReflectionSystemSettings_system(ScriptingObjectPtr system, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr get_Internal_ScriptableRuntimeReflectionSystemSettings_instance(ScriptingExceptionPtr* exception = nullptr);
}
namespace ScriptableRuntimeReflectionSystemWrapperProxy
{
ScriptingObjectPtr Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(ScriptingObjectPtr& wrapper, void* result,
                                                                                      ScriptingExceptionPtr* exception = nullptr);
}
namespace SupportedRenderingFeaturesProxy
{
ScriptingObjectPtr IsLightmapBakeTypeSupportedByRef(int32_t bakeType, void* result, ScriptingExceptionPtr* exception = nullptr);
}
namespace CameraProxy
{
// The camera's managed events, each given the camera's wrapper.
ScriptingObjectPtr FireOnPreCull(ScriptingObjectPtr camera, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr FireOnPreRender(ScriptingObjectPtr camera, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr FireOnPostRender(ScriptingObjectPtr camera, ScriptingExceptionPtr* exception = nullptr);
}
namespace SendMouseEventsProxy
{
ScriptingObjectPtr SetMouseMoved(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr DoSendMouseEvents(int32_t skipRTCameras, ScriptingExceptionPtr* exception = nullptr);
}
namespace ZeruzSynchronizationContextProxy
{
ScriptingObjectPtr ExecuteTasks(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InitializeSynchronizationContext(ScriptingExceptionPtr* exception = nullptr);
}
