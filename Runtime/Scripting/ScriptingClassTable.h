// The class-table mechanism shared by the core table and every module
// table: a block of pointer-sized slots, each filled by one lookup by name
// when the table is built; built on first access, registered with the
// domain's class callbacks, released at domain end and built again after.
//
// Thread rule: built, released and read on the main thread.
#pragma once
#include <cstddef>

#include "Runtime/Scripting/ScriptingClassProxy.h"
#include "Runtime/Scripting/ScriptingTypes.h"

enum ScriptingSlotLookup : int
{
    kRequired = 0,  // a miss logs "Unable to find type/method ..."
    kOptional = 1,  // a miss leaves null silently
};

struct ScriptingClassSlot
{
    bool isMethod;
    ScriptingSlotLookup lookup;
    const char* ns;
    const char* className;
    const char* methodName;  // method slots only
};

// Allocates the table (label ScriptManager, zero-filled), makes it current
// through `current` before the first lookup, then fills every slot in order.
void BuildScriptingClassTable(void*& current, const char* assembly, const ScriptingClassSlot* slots, size_t count);
void ReleaseScriptingClassTable(void*& current);

// One table type: Slots is the table's struct of pointer slots.
template<class Table>
struct ScriptingClassTableHolder
{
    static inline void* current = nullptr;

    static void Build() { BuildScriptingClassTable(current, Table::kAssembly, Table::kSlots, Table::kSlotCount); }
    // The domain-start callback: a table already built in this domain (the
    // start itself may have asked for it first) is kept, so its misses are
    // reported once and no block is dropped.
    static void BuildIfAbsent()
    {
        if (current == nullptr)
            Build();
    }
    static void Release() { ReleaseScriptingClassTable(current); }
    static Table& Get()
    {
        if (current == nullptr)
        {
            Build();
            RegisterScriptingClassCallbacks(&BuildIfAbsent, &Release);
        }
        return *static_cast<Table*>(current);
    }
    static bool IsBuilt() { return current != nullptr; }
    // Back to before the first use: released, and no longer built again at
    // domain start until asked for.
    static void Forget()
    {
        Release();
        UnregisterScriptingClassCallbacks(&BuildIfAbsent, &Release);
    }
};

// Invoker helper: with an exception slot given, logging is off and the
// exception lands there; without one it is logged with the call's context.
struct ScriptingInvocation;
ScriptingObjectPtr InvokeClassTableMethod(ScriptingInvocation& call, ScriptingExceptionPtr* exception);
bool InvokeClassTableMethodBool(ScriptingInvocation& call, ScriptingExceptionPtr* exception);
int InvokeClassTableMethodInt(ScriptingInvocation& call, ScriptingExceptionPtr* exception);
