// Caches of three class attributes of scripts, each asked of the managed
// helper at most once per class until the caches are flushed: the
// components a script requires, the base class of which only one component
// may exist on a game object, and the default execution order.
//
// Thread rule: main thread only.
#pragma once
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ManagedAttributeManager;

void CreateManagedAttributeManager();
void DestroyManagedAttributeManager();
ManagedAttributeManager* GetManagedAttributeManager();
// Empties all three caches (the engine's flush of script-related caches).
void FlushManagedAttributeCaches();

void GetRequiredComponentClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& result);
ScriptingClassPtr GetDisallowMultipleParentClass(ScriptingClassPtr klass);
int32_t GetDefaultExecutionOrder(ScriptingClassPtr klass);
