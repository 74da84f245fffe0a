/*
 * Expands the Animation class list into the lookup rows of kSlots and gives the table its one
 * shared holder. The free functions at the end hand that holder out, so other code reaches the
 * table without naming the holder type.
 */
#include "Modules/Animation/AnimationScriptingClasses.h"

const char* const AnimationScriptingClasses::kAssembly = "ZeruzEngine.AnimationModule.dll";

const ScriptingClassSlot AnimationScriptingClasses::kSlots[] = {
#define ZERUZ_TABLE_ROW(slot, isMethod, lookup, ns, klass, method) {isMethod, lookup, ns, klass, method},
    ZERUZ_ANIMATION_SCRIPTING_CLASSES(ZERUZ_TABLE_ROW)
#undef ZERUZ_TABLE_ROW
};
// Taken from the array itself, so a new row in the list is counted without an edit here.
const size_t AnimationScriptingClasses::kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);

typedef ScriptingClassTableHolder<AnimationScriptingClasses> Table;

AnimationScriptingClasses& GetAnimationScriptingClasses() { return Table::Get(); }
void BuildAnimationScriptingClasses() { Table::Build(); }
void ReleaseAnimationScriptingClasses() { Table::Release(); }
bool IsAnimationScriptingClassesBuilt() { return Table::IsBuilt(); }
