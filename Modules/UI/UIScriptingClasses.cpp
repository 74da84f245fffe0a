#include "Modules/UI/UIScriptingClasses.h"

const char* const UIScriptingClasses::kAssembly = "ZeruzEngine.UIModule.dll";

const ScriptingClassSlot UIScriptingClasses::kSlots[] = {
#define ZERUZ_TABLE_ROW(slot, isMethod, lookup, ns, klass, method) {isMethod, lookup, ns, klass, method},
    ZERUZ_UI_SCRIPTING_CLASSES(ZERUZ_TABLE_ROW)
#undef ZERUZ_TABLE_ROW
};
const size_t UIScriptingClasses::kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);

typedef ScriptingClassTableHolder<UIScriptingClasses> Table;

UIScriptingClasses& GetUIScriptingClasses() { return Table::Get(); }
void BuildUIScriptingClasses() { Table::Build(); }
void ReleaseUIScriptingClasses() { Table::Release(); }
bool IsUIScriptingClassesBuilt() { return Table::IsBuilt(); }
