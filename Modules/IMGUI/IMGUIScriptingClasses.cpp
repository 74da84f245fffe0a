/*
 * Defines the table of managed GUI classes and methods, and the proxies that call into managed
 * code through it. The table starts as rows of names, which the shared holder turns into class and
 * method pointers when it is built. A proxy then reads its method from the table, adds its
 * arguments to an invocation in order and hands back the result through a class table helper. The
 * table must therefore be built before a proxy is used, and no proxy may run after its release.
 */
#include "Modules/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

const char* const IMGUIScriptingClasses::kAssembly = "ZeruzEngine.IMGUIModule.dll";

// The rows come from the same macro list as the struct's fields, so row i describes field i.
// Reordering one without the other would put pointers in the wrong slots.
const ScriptingClassSlot IMGUIScriptingClasses::kSlots[] = {
#define ZERUZ_TABLE_ROW(slot, isMethod, lookup, ns, klass, method) {isMethod, lookup, ns, klass, method},
    ZERUZ_IMGUI_SCRIPTING_CLASSES(ZERUZ_TABLE_ROW)
#undef ZERUZ_TABLE_ROW
};
// Has to be computed here, where the array's size is known; the header declares kSlots without a
// bound. The list's 14 rows give 14.
const size_t IMGUIScriptingClasses::kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);

typedef ScriptingClassTableHolder<IMGUIScriptingClasses> Table;

IMGUIScriptingClasses& GetIMGUIScriptingClasses() { return Table::Get(); }
void BuildIMGUIScriptingClasses() { Table::Build(); }
void ReleaseIMGUIScriptingClasses() { Table::Release(); }
bool IsIMGUIScriptingClassesBuilt() { return Table::IsBuilt(); }

namespace
{
// Shared by the proxies that pass no arguments; the caller picks the method from the table.
ScriptingObjectPtr CallStatic(ScriptingMethodPtr method, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(method);
    return InvokeClassTableMethod(call, exception);
}
}  // namespace

namespace EventProxy
{
ScriptingObjectPtr Internal_MakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionPtr* exception)
{
    // The method is read from the table at each call and not cached, so a rebuilt table takes
    // effect at once.
    ScriptingInvocation call(GetIMGUIScriptingClasses().Event_Internal_MakeMasterEventCurrent);
    call.AddInt(displayIndex);
    return InvokeClassTableMethod(call, exception);
}
}  // namespace EventProxy

namespace GUIProxy
{
ScriptingObjectPtr CallWindowDelegate(ScriptingObjectPtr windowFunction, int32_t windowID, int32_t second, ScriptingObjectPtr skin,
                                      int32_t flag, float width, float height, ScriptingObjectPtr style, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(GetIMGUIScriptingClasses().GUI_CallWindowDelegate);
    // The arguments are added by position, so this order and these kinds (object, int or float)
    // must match the parameters of the managed method.
    call.AddObject(windowFunction);
    call.AddInt(windowID);
    call.AddInt(second);
    call.AddObject(skin);
    call.AddInt(flag);
    call.AddFloat(width);
    call.AddFloat(height);
    call.AddObject(style);
    return InvokeClassTableMethod(call, exception);
}
}  // namespace GUIProxy

namespace GUITargetAttributeProxy
{
int GetGUITargetAttrValue(ScriptingObjectPtr scriptType, const char* methodName, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(GetIMGUIScriptingClasses().GUITargetAttribute_GetGUITargetAttrValue);
    call.AddObject(scriptType);
    call.AddString(methodName);
    // The int variant of the invoke helper unwraps the result, so the caller gets a plain value
    // and no managed object.
    return InvokeClassTableMethodInt(call, exception);
}
}  // namespace GUITargetAttributeProxy

namespace GUIUtilityProxy
{
bool EndGUIFromException(ScriptingObjectPtr exceptionObject, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(GetIMGUIScriptingClasses().GUIUtility_EndGUIFromException);
    call.AddObject(exceptionObject);
    return InvokeClassTableMethodBool(call, exception);
}
ScriptingObjectPtr BeginGUI(int32_t a, int32_t b, int32_t c, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(GetIMGUIScriptingClasses().GUIUtility_BeginGUI);
    call.AddInt(a);
    call.AddInt(b);
    call.AddInt(c);
    return InvokeClassTableMethod(call, exception);
}
ScriptingObjectPtr EndGUI(int32_t a, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(GetIMGUIScriptingClasses().GUIUtility_EndGUI);
    call.AddInt(a);
    return InvokeClassTableMethod(call, exception);
}
// This call and the two below differ only in the slot they read.
ScriptingObjectPtr MarkGUIChanged(ScriptingExceptionPtr* exception) { return CallStatic(GetIMGUIScriptingClasses().GUIUtility_MarkGUIChanged, exception); }
ScriptingObjectPtr RemoveCapture(ScriptingExceptionPtr* exception) { return CallStatic(GetIMGUIScriptingClasses().GUIUtility_RemoveCapture, exception); }
ScriptingObjectPtr TakeCapture(ScriptingExceptionPtr* exception) { return CallStatic(GetIMGUIScriptingClasses().GUIUtility_TakeCapture, exception); }
}  // namespace GUIUtilityProxy
