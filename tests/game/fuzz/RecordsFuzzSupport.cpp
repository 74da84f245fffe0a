#include "tests/game/fuzz/RecordsFuzzSupport.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "platform/managed/Corlib.h"
#include "platform/managed/ManagedRuntime.h"
#include "tests/support/ManagedCollect.h"
#include "tests/support/fuzz/ProgramRoots.h"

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
    // The heap an input makes is a few kilobytes: one marker marks it
    // sooner than waking the others would take (unless GC_MARKERS says).
    setenv("GC_MARKERS", "1", 0);
    RuntimeInit("Game Records Fuzz Domain");
    // Each input ends in full collections: they scan the program's own
    // variables, not the fuzzer's and sanitizers' records beside them.
    zeruz_test::NarrowStaticRoots();
    RegisterAllInternalCalls();
    SetLogEntryCallback(&Quiet);
    std::atexit([] { RuntimeShutdown(); });
}

namespace
{
// The runtime keeps the last 64 raised exceptions rooted, so that a thrown
// pointer outlives its unwinding.  An input that ended in a raise would
// leave its exception there, and with it (through the collector's
// conservative scan) objects the input let go of, whose engine records the
// per-input leak check then reports.  Raising that many harmless ones
// first lets the input's exceptions go.
__attribute__((noinline)) void ForgetRecentRaises()
{
    for (int i = 0; i < 64; ++i)
    {
        try
        {
            rt::RaiseNullReference();
        }
        catch (System::Exception*)
        {
        }
    }
}
}  // namespace

void CollectAtInputEnd()
{
    ForgetRecentRaises();
    // Objects that only finalizable ones kept go in the round after their
    // finalizers ran; a round that ran none left nothing more to free.
    for (int round = 0; round < 3; ++round)
    {
        zeruz_test::ScrubStack();
        RuntimeGCCollect();
        if (RuntimeRunFinalizers() == 0)
            break;
    }
}
}  // namespace gamefuzz
