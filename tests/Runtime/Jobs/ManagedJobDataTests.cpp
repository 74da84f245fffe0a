// Managed job data is released when the scripting domain is about to
// unload: the handles of every listed record, after the global batcher has
// handed its jobs on.
#include <gtest/gtest.h>

#include <atomic>

#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Jobs/ManagedJobData.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "platform/managed/Corlib.h"
#include "platform/managed/ManagedRuntime.h"

namespace
{
class ManagedJobDataTest : public testing::Test
{
protected:
    // The runtime starts once for the binary (a restart would leave the
    // first domain behind); the last test shuts it down.
    void SetUp() override
    {
        ExecuteStaticInitializers();
        const char* const args[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, args));
    }

    // A record whose three handles hold three new managed strings.
    static ManagedJobData* NewRecord(RuntimeGCHandle* handles)
    {
        ManagedJobData* record = ZERUZ_NEW(ManagedJobData, kMemNativeArray);
        for (int i = 0; i < 3; ++i)
        {
            ScriptingGCHandleOps::AcquireStrong(record->handles[i], rt::NewString("held for a job"));
            handles[i] = static_cast<RuntimeGCHandle>(record->handles[i].handle);
            EXPECT_NE(RuntimeGCHandleGetTarget(handles[i]), nullptr);
        }
        return record;
    }
};

TEST_F(ManagedJobDataTest, BeforeDomainUnloadReleasesEveryListedRecordsHandles)
{
    EXPECT_TRUE(GetEngineCallbackRegistry().beforeDomainUnload.IsRegistered(&ReleaseManagedJobData));
    RuntimeGCHandle first[3], second[3];
    AddManagedJobDataForRelease(NewRecord(first));
    AddManagedJobDataForRelease(NewRecord(second));
    AddManagedJobDataForRelease(nullptr);
    EXPECT_EQ(GetManagedJobDataPendingCount(), 2u);

    GetEngineCallbackRegistry().beforeDomainUnload.Invoke();
    EXPECT_EQ(GetManagedJobDataPendingCount(), 0u);
    for (RuntimeGCHandle h : first)
        EXPECT_EQ(RuntimeGCHandleGetTarget(h), nullptr);
    for (RuntimeGCHandle h : second)
        EXPECT_EQ(RuntimeGCHandleGetTarget(h), nullptr);
    // An empty list is nothing to do.
    GetEngineCallbackRegistry().beforeDomainUnload.Invoke();
    EXPECT_EQ(GetManagedJobDataPendingCount(), 0u);
}

std::atomic<int> g_JobRuns{0};
void CountRun(void*) { g_JobRuns.fetch_add(1); }

// The global batcher's jobs may use the data: they are handed to the
// workers first, but only when there is something to release.
TEST_F(ManagedJobDataTest, KicksTheGlobalBatcherOnlyWhenThereIsDataToRelease)
{
    g_JobRuns = 0;
    CreateJobQueue("Job", "Worker", 1);
    CreateGlobalJobBatcher();
    JobWaitHandle handle;
    GetGlobalJobBatcher()->ScheduleJob(handle, &CountRun, nullptr);
    ASSERT_FALSE(GetGlobalJobBatcher()->IsEmpty());

    ReleaseManagedJobData();
    EXPECT_FALSE(GetGlobalJobBatcher()->IsEmpty()) << "nothing listed: the batch stays";

    RuntimeGCHandle handles[3];
    AddManagedJobDataForRelease(NewRecord(handles));
    ReleaseManagedJobData();
    EXPECT_TRUE(GetGlobalJobBatcher()->IsEmpty());
    WaitForJobAndClear(handle);
    EXPECT_EQ(g_JobRuns.load(), 1);
    DestroyGlobalJobBatcher();
    DestroyJobQueue();
}

// Last: it ends the runtime.
TEST_F(ManagedJobDataTest, TheScriptingHostsShutdownReleasesThem)
{
    RuntimeGCHandle handles[3];
    AddManagedJobDataForRelease(NewRecord(handles));
    CleanupScriptingRuntime();
    EXPECT_EQ(GetManagedJobDataPendingCount(), 0u);
}
}  // namespace
