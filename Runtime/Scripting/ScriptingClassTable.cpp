/*
 * Builds and frees blocks of looked-up class and method pointers, and runs managed methods for
 * their users. Each slot description fills the table entry with the same index, so the slot list
 * and the table struct must agree in order. The three invokers share one path that decides whether
 * an exception is logged or handed to the caller.
 */
#include "Runtime/Scripting/ScriptingClassTable.h"

#include <cstring>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

void BuildScriptingClassTable(void*& current, const char* assembly, const ScriptingClassSlot* slots, size_t count)
{
    void** table = static_cast<void**>(NewWithLabel(count * sizeof(void*), kMemScriptManager, 8, __FILE__, __LINE__));
    std::memset(table, 0, count * sizeof(void*));
    // A table built again while one is current replaces it; the old block
    // would otherwise leak.
    if (current != nullptr)
        FreeWithLabel(current, kMemScriptManager);
    // Set before the lookups so that a Get reached from one of them finds a table instead of
    // starting another build; slots not yet filled read as null.
    current = table;
    for (size_t i = 0; i < count; ++i)
    {
        const ScriptingClassSlot& s = slots[i];
        if (s.isMethod)
            table[i] = s.lookup == kRequired ? RequireScriptingMethod(assembly, s.ns, s.className, s.methodName)
                                             : FindScriptingMethod(assembly, s.ns, s.className, s.methodName);
        else
            table[i] = s.lookup == kRequired ? RequireScriptingClass(assembly, s.ns, s.className)
                                             : FindScriptingClassNested(assembly, s.ns, s.className);
    }
}

void ReleaseScriptingClassTable(void*& current)
{
    if (current != nullptr)
        FreeWithLabel(current, kMemScriptManager);
    current = nullptr;
}

static ScriptingObjectPtr RunTableInvocation(ScriptingInvocation& call, ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingExceptionPtr* slot = exception != nullptr ? exception : &local;
    // Overwrites whatever the caller set: this flag sends the exception to the log only when there
    // is no caller's slot to take it.
    call.logException = exception == nullptr;
    return InvokeScriptingMethod(call, slot, false);
}

ScriptingObjectPtr InvokeClassTableMethod(ScriptingInvocation& call, ScriptingExceptionPtr* exception)
{
    return RunTableInvocation(call, exception);
}

bool InvokeClassTableMethodBool(ScriptingInvocation& call, ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr result = RunTableInvocation(call, exception);
    // A throwing call also comes back as null, so this one test covers it and the result is false.
    return result != nullptr && *static_cast<bool*>(ScriptingObjectUnbox(result));
}

int InvokeClassTableMethodInt(ScriptingInvocation& call, ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr result = RunTableInvocation(call, exception);
    // Zero stands for a failed call as well as a real 0; pass an exception slot to tell them
    // apart.
    return result != nullptr ? *static_cast<int32_t*>(ScriptingObjectUnbox(result)) : 0;
}
