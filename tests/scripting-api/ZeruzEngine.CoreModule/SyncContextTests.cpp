// The main thread's synchronization context.
#include <gtest/gtest.h>

#include <thread>

#include "scripting-api/ZeruzEngine.CoreModule/Application/SynchronizationContext.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ApiTestSupport.h"

using namespace ZeruzEngine;
using System::Threading::SendOrPostCallback;
using System::Threading::SynchronizationContext;
using rt::Ref;

namespace
{
// Each run of Record adds the posted number and the id of the thread it ran on, so a test can
// check order and thread afterwards.
std::vector<std::pair<int, std::thread::id>> g_Ran;
std::mutex g_RanLock;

void Record(Ref<System::Object> state)
{
    std::lock_guard<std::mutex> guard(g_RanLock);
    g_Ran.emplace_back(rt::Unbox<int32_t>(state.GetObject()), std::this_thread::get_id());
}

void Fail(Ref<System::Object>)
{
    rt::RaiseNamed("System", "InvalidOperationException", "work failed");
}

struct OtherContext : SynchronizationContext
{
    ZERUZ_CLASS(OtherContext, SynchronizationContext, "Game.dll", "ApiTest", "OtherContext") {}
};

// Installs a fresh context on the calling (main) thread for each test.
struct SyncContextTest : testing::Test
{
    // The current context is set to null first because InitializeSynchronizationContext leaves a
    // context of another class in place; the cast then proves that the engine's own class was
    // installed.
    void SetUp() override
    {
        g_Ran.clear();
        SynchronizationContext::SetSynchronizationContext(nullptr);
        ZeruzSynchronizationContext::InitializeSynchronizationContext();
        context = dynamic_cast<ZeruzSynchronizationContext*>(SynchronizationContext::get_Current().Get());
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override { SynchronizationContext::SetSynchronizationContext(nullptr); }
    ZeruzSynchronizationContext* context = nullptr;
};
}  // namespace

ZERUZ_REGISTER(OtherContext)

TEST_F(SyncContextTest, WorkPostedFromOtherThreadsRunsOnTheMainThreadInOrder)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    Ref<SendOrPostCallback> record = SendOrPostCallback::Bind<&Record>();
    ZeruzSynchronizationContext* c = context;
    std::vector<std::thread> producers;
    // Each value carries its producer and its index: producer 2's last item is 2 * 1000 + 49 =
    // 2049, which the checks split again into 2049 / 1000 = 2 and 2049 % 1000 = 49.
    for (int p = 0; p < 3; ++p)
        producers.emplace_back([c, record, p] {
            RuntimeAttachThread(RuntimeGetDomain());
            for (int i = 0; i < 50; ++i)
                c->Post(record, rt::Box<int32_t>(p * 1000 + i));
        });
    for (std::thread& t : producers)
        t.join();
    EXPECT_TRUE(context->HasPendingTasks());
    EXPECT_TRUE(g_Ran.empty());  // nothing runs before the frame's step
    ZeruzSynchronizationContext::ExecuteTasks();
    ASSERT_EQ(g_Ran.size(), 150u);
    // Starts at -1 so that each producer's first index, 0, already counts as greater. The strict
    // comparison rejects a repeated item as well as a swapped one, while the interleaving between
    // producers stays free.
    int last[3] = {-1, -1, -1};
    for (const auto& [value, thread] : g_Ran)
    {
        EXPECT_EQ(thread, mainThread);
        const int producer = value / 1000;
        EXPECT_GT(value % 1000, last[producer]);  // each producer's work in its order
        last[producer] = value % 1000;
    }
    EXPECT_FALSE(context->HasPendingTasks());
}

TEST_F(SyncContextTest, AFailingRequestIsLoggedAndStillSignalsItsWaiter)
{
    apitest::LogCapture log;
    ZeruzSynchronizationContext* c = context;
    Ref<SendOrPostCallback> fail = SendOrPostCallback::Bind<&Fail>();
    Ref<SendOrPostCallback> record = SendOrPostCallback::Bind<&Record>();
    std::atomic<bool> returned{false};
    std::thread sender([c, fail, &returned] {
        RuntimeAttachThread(RuntimeGetDomain());
        // Send blocks its caller, so it needs a thread of its own; called here on the main thread
        // it would keep ExecuteTasks below from being reached.
        c->Send(fail, nullptr);  // waits until the main thread ran it
        returned.store(true);
    });
    c->Post(record, rt::Box<int32_t>(1));
    // Without this wait ExecuteTasks could run before the Send was queued, and the join would then
    // never end. The count is read under the queue's lock because the sender adds to the queue at
    // the same time, and the break releases that lock before the work runs.
    for (;;)  // until the sender's request is queued too
    {
        {
            std::lock_guard<std::mutex> guard(c->m_QueueLock);
            if (c->m_AsyncWorkQueue->get_Count() >= 2)
                break;
        }
        std::this_thread::yield();
    }
    ZeruzSynchronizationContext::ExecuteTasks();
    sender.join();
    EXPECT_TRUE(returned.load());
    // The exception of Fail ends only its own request: Record still ran, and the one log entry
    // holds class name and message.
    ASSERT_EQ(g_Ran.size(), 1u);
    ASSERT_EQ(apitest::LogCapture::Entries().size(), 1u);
    EXPECT_EQ(apitest::LogCapture::Entries()[0].message, "System.InvalidOperationException: work failed");
}

TEST_F(SyncContextTest, ExecutePendingTasksRunsWorkWithinItsTimeLimit)
{
    context->Post(SendOrPostCallback::Bind<&Record>(), rt::Box<int32_t>(7));
    // An elapsed 0 does not exceed a limit of 0: the work runs.
    EXPECT_TRUE(ZeruzSynchronizationContext::ExecutePendingTasks(0));
    ASSERT_EQ(g_Ran.size(), 1u);
    EXPECT_EQ(g_Ran[0].first, 7);
    EXPECT_TRUE(ZeruzSynchronizationContext::ExecutePendingTasks(-1));  // nothing pending
    context->Post(SendOrPostCallback::Bind<&Record>(), rt::Box<int32_t>(8));
    // Elapsed time is at least 0 and so exceeds -1; item 8 is not run and g_Ran keeps its single
    // entry.
    EXPECT_FALSE(ZeruzSynchronizationContext::ExecutePendingTasks(-1));  // already past the limit
    EXPECT_EQ(g_Ran.size(), 1u);
}

TEST_F(SyncContextTest, AnotherContextClassIsLeftAloneAndNeverRun)
{
    context->Post(SendOrPostCallback::Bind<&Record>(), rt::Box<int32_t>(1));
    Ref<OtherContext> other = rt::New<OtherContext>();
    SynchronizationContext::SetSynchronizationContext(other);
    ZeruzSynchronizationContext::InitializeSynchronizationContext();
    EXPECT_EQ(SynchronizationContext::get_Current().Get(), other.Get());
    // Both calls go by the current context, which is now of a foreign class. The request waiting
    // in the fixture's context is therefore not run, and ExecutePendingTasks still reports true.
    ZeruzSynchronizationContext::ExecuteTasks();
    EXPECT_TRUE(ZeruzSynchronizationContext::ExecutePendingTasks(1000));
    EXPECT_TRUE(g_Ran.empty());
}
