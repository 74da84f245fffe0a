/*
 * Turns the XR module's row list into the lookup table for its managed classes and methods, and
 * calls two of those methods from C++. One shared table holder serves the get, build, release and
 * is-built functions. The two proxies fetch their method slot from that table on each call, so
 * they use whatever the latest build stored there.
 */
#include "Modules/XR/XRScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

const char* const XRScriptingClasses::kAssembly = "ZeruzEngine.XRModule.dll";

// Drops the slot name from each row and keeps the other five values, in the order of the struct's
// fields.
const ScriptingClassSlot XRScriptingClasses::kSlots[] = {
#define ZERUZ_TABLE_ROW(slot, isMethod, lookup, ns, klass, method) {isMethod, lookup, ns, klass, method},
    ZERUZ_XR_SCRIPTING_CLASSES(ZERUZ_TABLE_ROW)
#undef ZERUZ_TABLE_ROW
};
const size_t XRScriptingClasses::kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);

typedef ScriptingClassTableHolder<XRScriptingClasses> Table;

XRScriptingClasses& GetXRScriptingClasses() { return Table::Get(); }
void BuildXRScriptingClasses() { Table::Build(); }
void ReleaseXRScriptingClasses() { Table::Release(); }
bool IsXRScriptingClassesBuilt() { return Table::IsBuilt(); }

namespace Internal_SubsystemDescriptorsProxy
{
ScriptingObjectPtr Internal_ClearManagedDescriptors(ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(GetXRScriptingClasses().Internal_SubsystemDescriptors_Internal_ClearManagedDescriptors);
    return InvokeClassTableMethod(call, exception);
}
}  // namespace Internal_SubsystemDescriptorsProxy

namespace Internal_SubsystemInstancesProxy
{
ScriptingObjectPtr Internal_ClearManagedInstances(ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(GetXRScriptingClasses().Internal_SubsystemInstances_Internal_ClearManagedInstances);
    return InvokeClassTableMethod(call, exception);
}
}  // namespace Internal_SubsystemInstancesProxy
