#include "tests/game/fuzz/RecordsFuzzSupport.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "platform/managed/ManagedRuntime.h"
#include "tests/support/ManagedCollect.h"

#include <cstdlib>

namespace gamefuzz
{
namespace
{
bool Quiet(const LogEntry&)
{
    return true;
}
}  // namespace

void StartRuntime()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RuntimeSetUnhandledExceptionPolicy(0);
    RuntimeInit("Game Records Fuzz Domain");
    RegisterAllInternalCalls();
    SetLogEntryCallback(&Quiet);
    std::atexit([] { RuntimeShutdown(); });
}

void CollectAtInputEnd()
{
    zeruz_test::CollectManaged();
}
}  // namespace gamefuzz
