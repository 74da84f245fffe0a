#include "Modules/ZeruzWebRequest/ZeruzWebRequestScriptingClasses.h"

const char* const ZeruzWebRequestScriptingClasses::kAssembly = "ZeruzEngine.ZeruzWebRequestModule.dll";

const ScriptingClassSlot ZeruzWebRequestScriptingClasses::kSlots[] = {
#define ZERUZ_TABLE_ROW(slot, isMethod, lookup, ns, klass, method) {isMethod, lookup, ns, klass, method},
    ZERUZ_ZERUZWEBREQUEST_SCRIPTING_CLASSES(ZERUZ_TABLE_ROW)
#undef ZERUZ_TABLE_ROW
};
const size_t ZeruzWebRequestScriptingClasses::kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);

typedef ScriptingClassTableHolder<ZeruzWebRequestScriptingClasses> Table;

ZeruzWebRequestScriptingClasses& GetZeruzWebRequestScriptingClasses() { return Table::Get(); }
void BuildZeruzWebRequestScriptingClasses() { Table::Build(); }
void ReleaseZeruzWebRequestScriptingClasses() { Table::Release(); }
bool IsZeruzWebRequestScriptingClassesBuilt() { return Table::IsBuilt(); }
