#include "Modules/GameCenter/GameCenterScriptingClasses.h"

const char* const GameCenterScriptingClasses::kAssembly = "ZeruzEngine.GameCenterModule.dll";

const ScriptingClassSlot GameCenterScriptingClasses::kSlots[] = {
#define ZERUZ_TABLE_ROW(slot, isMethod, lookup, ns, klass, method) {isMethod, lookup, ns, klass, method},
    ZERUZ_GAMECENTER_SCRIPTING_CLASSES(ZERUZ_TABLE_ROW)
#undef ZERUZ_TABLE_ROW
};
const size_t GameCenterScriptingClasses::kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);

typedef ScriptingClassTableHolder<GameCenterScriptingClasses> Table;

GameCenterScriptingClasses& GetGameCenterScriptingClasses() { return Table::Get(); }
void BuildGameCenterScriptingClasses() { Table::Build(); }
void ReleaseGameCenterScriptingClasses() { Table::Release(); }
bool IsGameCenterScriptingClassesBuilt() { return Table::IsBuilt(); }
