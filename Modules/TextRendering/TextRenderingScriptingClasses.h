// The TextRendering module's table of the managed classes and methods it reaches by
// name in "ZeruzEngine.TextRenderingModule.dll": X(slot, is method, lookup, namespace, class, method).
#pragma once
#include <type_traits>

#include "Runtime/Scripting/ScriptingClassTable.h"

// Single source for both the struct members and the lookup rows: the two expansions share this
// order, so row 0 belongs to CharacterInfo and row 1 to the Font method. A class row passes
// nullptr as its method name.
#define ZERUZ_TEXTRENDERING_SCRIPTING_CLASSES(X) \
    X(CharacterInfo, false, kOptional, "ZeruzEngine", "CharacterInfo", nullptr) \
    X(Font_InvokeTextureRebuilt_Internal, true, kRequired, "ZeruzEngine", "Font", "InvokeTextureRebuilt_Internal") \
    X(TextGenerator, false, kOptional, "ZeruzEngine", "TextGenerator", nullptr) \
    X(UICharInfo, false, kOptional, "ZeruzEngine", "UICharInfo", nullptr) \
    X(UILineInfo, false, kOptional, "ZeruzEngine", "UILineInfo", nullptr) \
    X(UIVertex, false, kOptional, "ZeruzEngine", "UIVertex", nullptr)

struct TextRenderingScriptingClasses
{
// The is-method flag picks the member type at compile time, so false gives a ScriptingClassPtr and
// true a ScriptingMethodPtr.
#define ZERUZ_TABLE_SLOT(slot, isMethod, lookup, ns, klass, method) std::conditional_t<isMethod, ScriptingMethodPtr, ScriptingClassPtr> slot;
    ZERUZ_TEXTRENDERING_SCRIPTING_CLASSES(ZERUZ_TABLE_SLOT)
#undef ZERUZ_TABLE_SLOT

    static const char* const kAssembly;
    static const ScriptingClassSlot kSlots[];
    static const size_t kSlotCount;
};
// Static members add nothing to the size, so this counts slots alone; adding a seventh row means
// raising the 6.
static_assert(sizeof(TextRenderingScriptingClasses) == 6 * sizeof(void*), "6 slots");

TextRenderingScriptingClasses& GetTextRenderingScriptingClasses();
void BuildTextRenderingScriptingClasses();
void ReleaseTextRenderingScriptingClasses();
bool IsTextRenderingScriptingClassesBuilt();
