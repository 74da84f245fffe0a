// The UI module's table of the managed classes and methods it reaches by
// name in "ZeruzEngine.UIModule.dll": X(slot, is method, lookup, namespace, class, method).
#pragma once
#include <type_traits>

#include "Runtime/Scripting/ScriptingClassTable.h"

#define ZERUZ_UI_SCRIPTING_CLASSES(X) \
    X(Canvas_SendWillRenderCanvases, true, kRequired, "ZeruzEngine", "Canvas", "SendWillRenderCanvases")

struct UIScriptingClasses
{
#define ZERUZ_TABLE_SLOT(slot, isMethod, lookup, ns, klass, method) std::conditional_t<isMethod, ScriptingMethodPtr, ScriptingClassPtr> slot;
    ZERUZ_UI_SCRIPTING_CLASSES(ZERUZ_TABLE_SLOT)
#undef ZERUZ_TABLE_SLOT

    static const char* const kAssembly;
    static const ScriptingClassSlot kSlots[];
    static const size_t kSlotCount;
};
static_assert(sizeof(UIScriptingClasses) == 1 * sizeof(void*), "1 slots");

UIScriptingClasses& GetUIScriptingClasses();
void BuildUIScriptingClasses();
void ReleaseUIScriptingClasses();
bool IsUIScriptingClassesBuilt();
