// The IMGUI module's table of the managed classes and methods it reaches by
// name in "ZeruzEngine.IMGUIModule.dll": X(slot, is method, lookup, namespace, class, method).
#pragma once
#include <type_traits>

#include "Runtime/Scripting/ScriptingClassTable.h"

// One list drives both the struct's fields and the name rows, so a new entry is added here once
// and both follow. The 14 in the assertion below must then change too. A class row has false and a
// null method name; a method row has true and names both. GUIContent is the only row marked
// optional.
#define ZERUZ_IMGUI_SCRIPTING_CLASSES(X) \
    X(Event_Internal_MakeMasterEventCurrent, true, kRequired, "ZeruzEngine", "Event", "Internal_MakeMasterEventCurrent") \
    X(GUI_CallWindowDelegate, true, kRequired, "ZeruzEngine", "GUI", "CallWindowDelegate") \
    X(GUIContent, false, kOptional, "ZeruzEngine", "GUIContent", nullptr) \
    X(GUISkin, false, kRequired, "ZeruzEngine", "GUISkin", nullptr) \
    X(GUIStyle, false, kRequired, "ZeruzEngine", "GUIStyle", nullptr) \
    X(GUITargetAttribute_GetGUITargetAttrValue, true, kRequired, "ZeruzEngine", "GUITargetAttribute", "GetGUITargetAttrValue") \
    X(GUIUtility_EndContainerGUIFromException, true, kRequired, "ZeruzEngine", "GUIUtility", "EndContainerGUIFromException") \
    X(GUIUtility_EndGUIFromException, true, kRequired, "ZeruzEngine", "GUIUtility", "EndGUIFromException") \
    X(GUIUtility_ProcessEvent, true, kRequired, "ZeruzEngine", "GUIUtility", "ProcessEvent") \
    X(GUIUtility_BeginGUI, true, kRequired, "ZeruzEngine", "GUIUtility", "BeginGUI") \
    X(GUIUtility_EndGUI, true, kRequired, "ZeruzEngine", "GUIUtility", "EndGUI") \
    X(GUIUtility_MarkGUIChanged, true, kRequired, "ZeruzEngine", "GUIUtility", "MarkGUIChanged") \
    X(GUIUtility_RemoveCapture, true, kRequired, "ZeruzEngine", "GUIUtility", "RemoveCapture") \
    X(GUIUtility_TakeCapture, true, kRequired, "ZeruzEngine", "GUIUtility", "TakeCapture")

// Holds one pointer for each row of the list, in list order, and nothing else that takes space:
// the members below the slots are static.
struct IMGUIScriptingClasses
{
// The is-method flag picks the field's type at compile time: GUISkin has false and becomes a
// ScriptingClassPtr, GUI_CallWindowDelegate has true and becomes a ScriptingMethodPtr. The other
// columns are not used here.
#define ZERUZ_TABLE_SLOT(slot, isMethod, lookup, ns, klass, method) std::conditional_t<isMethod, ScriptingMethodPtr, ScriptingClassPtr> slot;
    ZERUZ_IMGUI_SCRIPTING_CLASSES(ZERUZ_TABLE_SLOT)
#undef ZERUZ_TABLE_SLOT

    static const char* const kAssembly;
    // Declared without a bound, so other files must take the length from kSlotCount; sizeof does
    // not work on it here.
    static const ScriptingClassSlot kSlots[];
    static const size_t kSlotCount;
};
// Fails the build if the list grows or shrinks without this number, or if a slot is not pointer
// sized. With 8-byte pointers the struct is 112 bytes.
static_assert(sizeof(IMGUIScriptingClasses) == 14 * sizeof(void*), "14 slots");

// Gives a reference to the one shared table, so its slots must not be used outside the span
// between build and release.
IMGUIScriptingClasses& GetIMGUIScriptingClasses();
void BuildIMGUIScriptingClasses();
void ReleaseIMGUIScriptingClasses();
bool IsIMGUIScriptingClassesBuilt();

namespace EventProxy
{
// In this and the other proxies the exception pointer may be left out; it then goes to the invoke
// helper as null.
ScriptingObjectPtr Internal_MakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionPtr* exception = nullptr);
}
namespace GUIProxy
{
ScriptingObjectPtr CallWindowDelegate(ScriptingObjectPtr windowFunction, int32_t windowID, int32_t second, ScriptingObjectPtr skin,
                                      int32_t flag, float width, float height, ScriptingObjectPtr style,
                                      ScriptingExceptionPtr* exception = nullptr);
}
namespace GUITargetAttributeProxy
{
int GetGUITargetAttrValue(ScriptingObjectPtr scriptType, const char* methodName, ScriptingExceptionPtr* exception = nullptr);
}
namespace GUIUtilityProxy
{
// Takes two different exceptions: the first is the argument handed to the managed method, the
// second receives what the call itself throws.
bool EndGUIFromException(ScriptingObjectPtr exceptionObject, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr BeginGUI(int32_t a, int32_t b, int32_t c, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr EndGUI(int32_t a, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr MarkGUIChanged(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr RemoveCapture(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr TakeCapture(ScriptingExceptionPtr* exception = nullptr);
}
