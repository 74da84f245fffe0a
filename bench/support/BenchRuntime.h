// The managed runtime with every linked internal call, started once for a
// benchmark process.
#pragma once
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "platform/managed/ManagedRuntime.h"

namespace zeruz_bench
{
inline void StartRuntime()
{
    static bool started = [] {
        RuntimeSetUnhandledExceptionPolicy(0);
        RuntimeInit("Bench Domain");
        RegisterAllInternalCalls();
        return true;
    }();
    (void)started;
}
}  // namespace zeruz_bench
