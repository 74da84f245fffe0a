/*
 * Defines the row array behind the TextRendering class table and forwards four free functions to
 * the ScriptingClassTableHolder for it. The rows expand from the header's macro list, so a lookup
 * row and its struct member come from the same line.
 */
#include "Modules/TextRendering/TextRenderingScriptingClasses.h"

const char* const TextRenderingScriptingClasses::kAssembly = "ZeruzEngine.TextRenderingModule.dll";

const ScriptingClassSlot TextRenderingScriptingClasses::kSlots[] = {
#define ZERUZ_TABLE_ROW(slot, isMethod, lookup, ns, klass, method) {isMethod, lookup, ns, klass, method},
    ZERUZ_TEXTRENDERING_SCRIPTING_CLASSES(ZERUZ_TABLE_ROW)
#undef ZERUZ_TABLE_ROW
};
// Computed here because the header declares kSlots without a bound; its length is known once the
// initializer above is complete.
const size_t TextRenderingScriptingClasses::kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);

typedef ScriptingClassTableHolder<TextRenderingScriptingClasses> Table;

TextRenderingScriptingClasses& GetTextRenderingScriptingClasses() { return Table::Get(); }
void BuildTextRenderingScriptingClasses() { Table::Build(); }
void ReleaseTextRenderingScriptingClasses() { Table::Release(); }
bool IsTextRenderingScriptingClassesBuilt() { return Table::IsBuilt(); }
