#include "Runtime/Scripting/CoreScriptingClasses.h"

#include "Runtime/Scripting/ScriptingInvocation.h"

const char* const CoreScriptingClasses::kAssembly = "ZeruzEngine.CoreModule.dll";

const ScriptingClassSlot CoreScriptingClasses::kSlots[] = {
#define ZERUZ_CORE_CLASS_ROW(slot, ns, name, lookup) {false, lookup, ns, name, nullptr},
#define ZERUZ_CORE_METHOD_ROW(slot, ns, klass, method, lookup) {true, lookup, ns, klass, method},
    ZERUZ_CORE_SCRIPTING_CLASSES(ZERUZ_CORE_CLASS_ROW, ZERUZ_CORE_METHOD_ROW)
#undef ZERUZ_CORE_CLASS_ROW
#undef ZERUZ_CORE_METHOD_ROW
};
const size_t CoreScriptingClasses::kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);

typedef ScriptingClassTableHolder<CoreScriptingClasses> CoreTable;

CoreScriptingClasses& GetCoreScriptingClasses() { return CoreTable::Get(); }
void BuildCoreScriptingClasses() { CoreTable::Build(); }
void ReleaseCoreScriptingClasses() { CoreTable::Release(); }
bool IsCoreScriptingClassesBuilt() { return CoreTable::IsBuilt(); }

namespace
{
ScriptingObjectPtr CallStatic(ScriptingMethodPtr method, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(method);
    return InvokeClassTableMethod(call, exception);
}
}  // namespace

namespace ApplicationProxy
{
bool Internal_ApplicationWantsToQuit(ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(GetCoreScriptingClasses().Application_Internal_ApplicationWantsToQuit);
    return InvokeClassTableMethodBool(call, exception);
}
ScriptingObjectPtr Internal_ApplicationQuit(ScriptingExceptionPtr* exception)
{
    return CallStatic(GetCoreScriptingClasses().Application_Internal_ApplicationQuit, exception);
}
ScriptingObjectPtr InvokeFocusChanged(bool focus, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(GetCoreScriptingClasses().Application_InvokeFocusChanged);
    call.AddBoolean(focus);
    return InvokeClassTableMethod(call, exception);
}
ScriptingObjectPtr InvokeOnBeforeRender(ScriptingExceptionPtr* exception)
{
    return CallStatic(GetCoreScriptingClasses().Application_InvokeOnBeforeRender, exception);
}
}  // namespace ApplicationProxy

namespace BuiltinRuntimeReflectionSystemProxy
{
ScriptingObjectPtr Internal_BuiltinRuntimeReflectionSystem_New(ScriptingExceptionPtr* exception)
{
    return CallStatic(GetCoreScriptingClasses().BuiltinRuntimeReflectionSystem_Internal_BuiltinRuntimeReflectionSystem_New, exception);
}
}  // namespace BuiltinRuntimeReflectionSystemProxy

namespace ScriptableRuntimeReflectionSystemSettingsProxy
{
ScriptingObjectPtr set_Internal_ScriptableRuntimeReflectionSystemSettings_system(ScriptingObjectPtr system, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(GetCoreScriptingClasses().ScriptableRuntimeReflectionSystemSettings_set_Internal_ScriptableRuntimeReflectionSystemSettings_system);
    call.AddObject(system);
    return InvokeClassTableMethod(call, exception);
}
ScriptingObjectPtr get_Internal_ScriptableRuntimeReflectionSystemSettings_instance(ScriptingExceptionPtr* exception)
{
    return CallStatic(GetCoreScriptingClasses().ScriptableRuntimeReflectionSystemSettings_get_Internal_ScriptableRuntimeReflectionSystemSettings_instance, exception);
}
}  // namespace ScriptableRuntimeReflectionSystemSettingsProxy

namespace ScriptableRuntimeReflectionSystemWrapperProxy
{
ScriptingObjectPtr Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(ScriptingObjectPtr& wrapper, void* result,
                                                                                      ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(wrapper, GetCoreScriptingClasses().ScriptableRuntimeReflectionSystemWrapper_Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes);
    call.AddIntPtr(result);
    return InvokeClassTableMethod(call, exception);
}
}  // namespace ScriptableRuntimeReflectionSystemWrapperProxy

namespace SupportedRenderingFeaturesProxy
{
ScriptingObjectPtr IsLightmapBakeTypeSupportedByRef(int32_t bakeType, void* result, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(GetCoreScriptingClasses().SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef);
    call.AddEnum(bakeType);
    call.AddIntPtr(result);
    return InvokeClassTableMethod(call, exception);
}
}  // namespace SupportedRenderingFeaturesProxy

namespace CameraProxy
{
namespace
{
ScriptingObjectPtr CallWithCamera(ScriptingMethodPtr method, ScriptingObjectPtr camera, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(method);
    call.AddObject(camera);
    return InvokeClassTableMethod(call, exception);
}
}  // namespace
ScriptingObjectPtr FireOnPreCull(ScriptingObjectPtr camera, ScriptingExceptionPtr* exception)
{
    return CallWithCamera(GetCoreScriptingClasses().Camera_FireOnPreCull, camera, exception);
}
ScriptingObjectPtr FireOnPreRender(ScriptingObjectPtr camera, ScriptingExceptionPtr* exception)
{
    return CallWithCamera(GetCoreScriptingClasses().Camera_FireOnPreRender, camera, exception);
}
ScriptingObjectPtr FireOnPostRender(ScriptingObjectPtr camera, ScriptingExceptionPtr* exception)
{
    return CallWithCamera(GetCoreScriptingClasses().Camera_FireOnPostRender, camera, exception);
}
}  // namespace CameraProxy

namespace SendMouseEventsProxy
{
ScriptingObjectPtr SetMouseMoved(ScriptingExceptionPtr* exception)
{
    return CallStatic(GetCoreScriptingClasses().SendMouseEvents_SetMouseMoved, exception);
}
ScriptingObjectPtr DoSendMouseEvents(int32_t skipRTCameras, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(GetCoreScriptingClasses().SendMouseEvents_DoSendMouseEvents);
    call.AddInt(skipRTCameras);
    return InvokeClassTableMethod(call, exception);
}
}  // namespace SendMouseEventsProxy

namespace ZeruzSynchronizationContextProxy
{
ScriptingObjectPtr ExecuteTasks(ScriptingExceptionPtr* exception)
{
    return CallStatic(GetCoreScriptingClasses().ZeruzSynchronizationContext_ExecuteTasks, exception);
}
ScriptingObjectPtr InitializeSynchronizationContext(ScriptingExceptionPtr* exception)
{
    return CallStatic(GetCoreScriptingClasses().ZeruzSynchronizationContext_InitializeSynchronizationContext, exception);
}
}  // namespace ZeruzSynchronizationContextProxy
