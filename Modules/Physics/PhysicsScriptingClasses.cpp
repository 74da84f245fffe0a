/*
 * Expands the header's row list into the lookup table and forwards access, building and release to
 * one shared ScriptingClassTableHolder.
 */
#include "Modules/Physics/PhysicsScriptingClasses.h"

const char* const PhysicsScriptingClasses::kAssembly = "ZeruzEngine.PhysicsModule.dll";

// Built from the same list as the struct's members, so row i describes pointer i.
const ScriptingClassSlot PhysicsScriptingClasses::kSlots[] = {
#define ZERUZ_TABLE_ROW(slot, isMethod, lookup, ns, klass, method) {isMethod, lookup, ns, klass, method},
    ZERUZ_PHYSICS_SCRIPTING_CLASSES(ZERUZ_TABLE_ROW)
#undef ZERUZ_TABLE_ROW
};
const size_t PhysicsScriptingClasses::kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);

typedef ScriptingClassTableHolder<PhysicsScriptingClasses> Table;

PhysicsScriptingClasses& GetPhysicsScriptingClasses() { return Table::Get(); }
void BuildPhysicsScriptingClasses() { Table::Build(); }
void ReleasePhysicsScriptingClasses() { Table::Release(); }
bool IsPhysicsScriptingClassesBuilt() { return Table::IsBuilt(); }
