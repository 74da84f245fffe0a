/*
 * Expands the header's row list into the lookup table and forwards the module's get, build,
 * release and built-test calls to the table holder.
 */
#include "Modules/Video/VideoScriptingClasses.h"

const char* const VideoScriptingClasses::kAssembly = "ZeruzEngine.VideoModule.dll";

// Rows stand in the same order as the struct's fields, because both expand the same list.
const ScriptingClassSlot VideoScriptingClasses::kSlots[] = {
#define ZERUZ_TABLE_ROW(slot, isMethod, lookup, ns, klass, method) {isMethod, lookup, ns, klass, method},
    ZERUZ_VIDEO_SCRIPTING_CLASSES(ZERUZ_TABLE_ROW)
#undef ZERUZ_TABLE_ROW
};
const size_t VideoScriptingClasses::kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);

typedef ScriptingClassTableHolder<VideoScriptingClasses> Table;

VideoScriptingClasses& GetVideoScriptingClasses() { return Table::Get(); }
void BuildVideoScriptingClasses() { Table::Build(); }
void ReleaseVideoScriptingClasses() { Table::Release(); }
bool IsVideoScriptingClassesBuilt() { return Table::IsBuilt(); }
