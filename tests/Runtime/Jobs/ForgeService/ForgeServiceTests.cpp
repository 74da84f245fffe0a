/*
 * Runs stand-alone job functions through RunForgeCompiledJob and checks what they can look up and
 * where their aborts land. A job finds forge_abort by name in the service's table and calls it;
 * the abort logs, then jumps back into the runner, which releases the landing slot and returns
 * false. Names can also come from internal calls and from a separate function registry that a
 * domain unload empties. Slots nest within a thread, and each thread has its own current one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Jobs/ForgeAbort.h"
#include "Runtime/Jobs/ForgeService/ForgeCompilerService.h"
#include "Runtime/Logging/LogAssert.h"
#include "tests/support/StaticInitializerEnvironment.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
ZERUZ_TEST_STATIC_INITIALIZER_ENVIRONMENT();

// Needed because the threaded test logs from four threads at once.
std::mutex s_LogMutex;
std::vector<std::string> s_Log;
bool Capture(const LogEntry& e)
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    s_Log.push_back(e.message);
    return false;
}

// Empties the log before the callback goes in, so a test's entry counts start at zero.
struct LogScope
{
    LogScope()
    {
        s_Log.clear();
        SetLogEntryCallback(&Capture);
    }
    ~LogScope() { SetLogEntryCallback(nullptr); }
};

// The tests compare just the addresses of this function and NativeSub. The bodies differ, so a
// linker that folds identical functions cannot merge the two.
int32_t NativeAdd(int32_t a, int32_t b)
{
    return a + b;
}
int32_t NativeSub(int32_t a, int32_t b)
{
    return a - b;
}

// Separately compiled job code as it reaches the engine: plain functions
// that find the abort routine in the table and call it through a pointer.
typedef void (*AbortFunction)(const char*, const char*);
struct JobState
{
    // A job that aborts after its first increment leaves this at 1; a 2 would mean that the abort
    // had returned.
    int steps = 0;
    // Starts true, so that false can come only from the nested run's result.
    bool nestedCompleted = true;
    bool abortAfterNested = false;
};

// The abort leaves by a long jump that runs no destructors, so this function must not hold locals
// that need one. The same goes for OuterJob.
extern "C" void AbortingJob(void* user)
{
    JobState* state = static_cast<JobState*>(user);
    ++state->steps;
    reinterpret_cast<AbortFunction>(const_cast<void*>(ForgeCompilerServiceLookup("forge_abort")))("System.InvalidOperationException", "bad state");
    ++state->steps;  // never reached
}

extern "C" void FinishingJob(void* user)
{
    ++static_cast<JobState*>(user)->steps;
}

// The nested run takes a second slot on the same thread. Its abort must end in the inner runner,
// so that the step below still runs and a later abort here finds the outer slot.
extern "C" void OuterJob(void* user)
{
    JobState* state = static_cast<JobState*>(user);
    JobState inner;
    state->nestedCompleted = RunForgeCompiledJob(&AbortingJob, &inner);
    ++state->steps;
    if (state->abortAfterNested)
        reinterpret_cast<AbortFunction>(const_cast<void*>(ForgeCompilerServiceLookup("forge_abort")))("E", "outer");
}
}

TEST(ForgeCompilerService, HoldsForgeAbortAndMirrorsInternalCallsRegisteredLater)
{
    ASSERT_TRUE(IsForgeCompilerServiceCreated());
    ForgeCompilerService& service = GetForgeCompilerService();
    EXPECT_EQ(service.Find("forge_abort"), reinterpret_cast<const void*>(&ForgeAbort));
    EXPECT_TRUE(service.GetSecondaryFunctions().empty());
    EXPECT_TRUE(service.GetSecondaryFunctions().is_shared_empty());

    // The service was fetched before this call, so finding the name shows that a later
    // registration reaches a service that already exists.
    RegisterInternalCall("Test.Maths::Combine", reinterpret_cast<const void*>(&NativeAdd));
    EXPECT_EQ(service.Find("Test.Maths::Combine"), reinterpret_cast<const void*>(&NativeAdd));
    RegisterInternalCall("Test.Maths::Combine", reinterpret_cast<const void*>(&NativeSub));  // overwritten
    EXPECT_EQ(service.Find("Test.Maths::Combine"), reinterpret_cast<const void*>(&NativeSub));
    EXPECT_EQ(ForgeCompilerServiceLookup("Test.Maths::Combine"), reinterpret_cast<const void*>(&NativeSub));
    EXPECT_EQ(service.Find("Test.Maths::Missing"), nullptr);
    EXPECT_EQ(ForgeCompilerServiceLookup(nullptr), nullptr);
}

TEST(ForgeCompilerService, RegistryIsEmptiedWhenTheDomainIsAboutToUnload)
{
    ForgeFunctionRegistryAdd("compiled_helper", reinterpret_cast<const void*>(&NativeAdd));
    EXPECT_EQ(ForgeFunctionRegistryFind("compiled_helper"), reinterpret_cast<const void*>(&NativeAdd));
    EXPECT_EQ(ForgeCompilerServiceLookup("compiled_helper"), reinterpret_cast<const void*>(&NativeAdd));
    // Invoked directly, so the registry's handler runs without a real domain being unloaded.
    GetEngineCallbackRegistry().beforeDomainUnload.Invoke();
    EXPECT_EQ(ForgeFunctionRegistrySize(), 0u);
    EXPECT_EQ(ForgeFunctionRegistryFind("compiled_helper"), nullptr);
    // The service's own table is not touched by the unload.
    EXPECT_NE(GetForgeCompilerService().Find("forge_abort"), nullptr);
}

TEST(ForgeCompiledJobs, AnAbortLogsAndLandsBackInTheRunnerWithTheSlotReleased)
{
    LogScope log;
    JobState state;
    EXPECT_FALSE(RunForgeCompiledJob(&AbortingJob, &state));
    EXPECT_EQ(state.steps, 1);
    EXPECT_EQ(GetCurrentForgeLandingSlot(), -1);
    ASSERT_EQ(s_Log.size(), 1u);
    // rfind with position 0 matches only at the start, so this is a prefix check.
    EXPECT_EQ(s_Log[0].rfind("System.InvalidOperationException: bad state\nThis Exception was thrown from a job compiled with Forge", 0), 0u);

    JobState done;
    EXPECT_TRUE(RunForgeCompiledJob(&FinishingJob, &done));
    EXPECT_EQ(done.steps, 1);
    // A null function counts as not completed.
    EXPECT_FALSE(RunForgeCompiledJob(nullptr, nullptr));
}

TEST(ForgeCompiledJobs, NestedRunsKeepTheOuterLandingPoint)
{
    LogScope log;
    JobState outer;
    EXPECT_TRUE(RunForgeCompiledJob(&OuterJob, &outer));
    EXPECT_FALSE(outer.nestedCompleted);
    EXPECT_EQ(outer.steps, 1);

    // After the inner abort the outer job still lands in its own slot.
    JobState aborting;
    aborting.abortAfterNested = true;
    EXPECT_FALSE(RunForgeCompiledJob(&OuterJob, &aborting));
    EXPECT_EQ(aborting.steps, 1);
    EXPECT_EQ(GetCurrentForgeLandingSlot(), -1);
    // One entry from the first run's inner abort, then two from the second run, inner and outer.
    EXPECT_EQ(s_Log.size(), 3u);
}

TEST(ForgeCompiledJobs, NoFreeSlotMeansTheJobDoesNotRun)
{
    std::vector<int> taken;
    for (int s; (s = AcquireForgeLandingSlot()) >= 0;)
        taken.push_back(s);
    LogScope log;
    JobState state;
    // FinishingJob would return true if it ran, so false with no steps means that the runner gave
    // up first; it logs one entry about it.
    EXPECT_FALSE(RunForgeCompiledJob(&FinishingJob, &state));
    EXPECT_EQ(state.steps, 0);
    EXPECT_EQ(s_Log.size(), 1u);
    // Last taken, first released, the order in which nested runs would give them back.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        ReleaseForgeLandingSlot(*it);
    EXPECT_EQ(GetCurrentForgeLandingSlot(), -1);
}

TEST(ForgeCompiledJobs, ReleasingOutOfOrderNeverLeavesAStaleLandingSlot)
{
    const int a = AcquireForgeLandingSlot();
    const int b = AcquireForgeLandingSlot();
    // Releasing a slot that is not the current one must leave the current one alone.
    ReleaseForgeLandingSlot(a);
    EXPECT_EQ(GetCurrentForgeLandingSlot(), b);
    ReleaseForgeLandingSlot(b);  // a is gone: no slot, rather than a released one
    EXPECT_EQ(GetCurrentForgeLandingSlot(), -1);
}

TEST(ForgeCompiledJobs, ThreadsAbortIntoTheirOwnSlots)
{
    LogScope log;
    std::atomic<int> landed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&landed] {
            for (int i = 0; i < 50; ++i)
            {
                JobState state;
                // The current slot is checked on the thread that ran the job, since another thread
                // would see its own.
                if (!RunForgeCompiledJob(&AbortingJob, &state) && state.steps == 1 && GetCurrentForgeLandingSlot() == -1)
                    landed.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Four threads with 50 aborts each. The joins above make the relaxed increments visible here.
    EXPECT_EQ(landed.load(), 200);
    std::lock_guard<std::mutex> lock(s_LogMutex);
    EXPECT_EQ(s_Log.size(), 200u);
}
