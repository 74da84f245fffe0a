// The script handles of coroutines and asynchronous operations, through the
// real player loop and preload manager: a coroutine yielding an operation
// waits for its completion, a done operation resumes next frame, an
// operation yielded twice is reported, a stopped coroutine is not resumed
// and frees the operation for another waiter at once, and letting go of a
// coroutine handle never stops the coroutine.  The
// loading thread that performs the operations is known to the managed
// runtime.
#include <gtest/gtest.h>

#include <atomic>

#include "Runtime/Export/Scenes/AsyncOperationBindings.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/PreloadManager/LoadOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Threads/Thread.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"

namespace behaviourtest
{
namespace
{
// Completes once the test opens it (the preload manager integrates an
// operation only while it allows activation).
class GateOperation : public PreloadManagerOperation
{
public:
    GateOperation() : PreloadManagerOperation(kMemDefault) {}
    bool GetAllowSceneActivation() const override { return m_Open.load(); }
    void SetAllowSceneActivation(bool open) override { m_Open.store(open); }

private:
    std::atomic<bool> m_Open{false};
};

Ref<ZeruzEngine::AsyncOperation> g_Gate;

Ref<System::Object> YieldGate()
{
    return g_Gate;
}

void RecordCompleted(Ref<ZeruzEngine::AsyncOperation>)
{
    Record("completed");
}

class AsyncOperationYields : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetWorld();
        Frame();
        ClearEvents();
        m_Records = GetLiveCoroutineRecordCount();
        GateOperation* gate = ZERUZ_NEW(GateOperation, kMemDefault);
        GetPreloadManager().AddToQueue(gate);
        // The loading thread (started by the frame's preload step) performs
        // it first; only then can it complete.
        for (int i = 0; i < 2000 && gate->GetState() == AsyncOperation::kQueued; ++i)
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.001);
        }
        ASSERT_NE(gate->GetState(), AsyncOperation::kQueued);
        g_Gate = static_cast<ZeruzEngine::AsyncOperation*>(
            static_cast<System::Object*>(WrapAsyncOperationForScript(gate, GetCoreScriptingClasses().AsyncOperation)));
        ASSERT_NE(g_Gate.Get(), nullptr);
        Yielder::s_Yield = &YieldGate;
    }
    void TearDown() override
    {
        g_Gate->set_allowSceneActivation(true);
        Frame();
        EXPECT_TRUE(g_Gate->get_isDone());
        ResetWorld();
        EXPECT_EQ(GetLiveCoroutineRecordCount(), m_Records) << "every record is freed with its coroutine";
        // What the wrapper's finalizer does.
        ZeruzEngine::AsyncOperation::InternalDestroy(g_Gate->m_Ptr);
        g_Gate->m_Ptr = nullptr;
        g_Gate = nullptr;
    }
    MonoBehaviour* MakeYielder(const char* name)
    {
        GameObject* go = MakeGameObject(name);
        MonoBehaviour* y = AddScript(*go, ClassOf<Yielder>());
        Frame();
        ClearEvents();
        return y;
    }
    size_t m_Records = 0;
};

TEST_F(AsyncOperationYields, TheWaitEndsWithTheCompletionAndADoneOperationResumesNextFrame)
{
    MonoBehaviour* y = MakeYielder("Y");
    g_Gate->add_completed(ZeruzEngine::AsyncOperation::CompletedHandler::Bind<&RecordCompleted>());
    y->StartCoroutineByName("YieldTwice", nullptr);
    Frames(3);
    EXPECT_EQ(Joined(), "Y.step0 -- -- --") << "held while the operation is not done";
    ClearEvents();

    g_Gate->set_allowSceneActivation(true);
    Frames(2);
    // Resumed by the completion, before the completion handlers; the second
    // yield finds the operation done and resumes in the next frame.
    EXPECT_EQ(Joined(), "Y.step1 completed -- Y.step2 --");
    EXPECT_EQ(y->GetCoroutineCount(), 0u);
}

TEST_F(AsyncOperationYields, ASecondCoroutineYieldingTheSameOperationIsReportedAndGoesOn)
{
    MonoBehaviour* first = MakeYielder("A");
    MonoBehaviour* second = MakeYielder("B");
    LogCapture log;
    first->StartCoroutineByName("YieldTwice", nullptr);
    second->StartCoroutineByName("YieldTwice", nullptr);
    EXPECT_EQ(log.Count("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can "
                        "only be yielded once."),
              1u);
    Frame();
    // B resumed next frame and yielded the operation again, still held by A.
    EXPECT_EQ(Joined(), "A.step0 B.step0 B.step1 --");
    EXPECT_EQ(log.CountContaining("already being yielded"), 2u);
    Frame();
    EXPECT_EQ(Joined(), "A.step0 B.step0 B.step1 -- B.step2 --");
    EXPECT_EQ(first->GetCoroutineCount(), 1u) << "A still waits for the completion";
}

TEST_F(AsyncOperationYields, AStoppedCoroutineIsNotResumedByTheCompletion)
{
    MonoBehaviour* y = MakeYielder("Y");
    LogCapture log;
    y->StartCoroutineByName("YieldTwice", nullptr);
    y->StopAllCoroutines();
    g_Gate->set_allowSceneActivation(true);
    Frames(2);
    EXPECT_EQ(Joined(), "Y.step0 -- --");
    EXPECT_TRUE(g_Gate->get_isDone());
    EXPECT_EQ(log.CountContaining("Coroutine continue failure"), 0u);
}
TEST_F(AsyncOperationYields, AStoppedCoroutineLetsGoOfTheOperationAtOnce)
{
    MonoBehaviour* first = MakeYielder("A");
    MonoBehaviour* second = MakeYielder("B");
    LogCapture log;
    first->StartCoroutineByName("YieldTwice", nullptr);
    first->StopAllCoroutines();
    EXPECT_EQ(GetLiveCoroutineRecordCount(), m_Records) << "the stopped coroutine's record goes with its wait";

    // The operation is free again: B waits for its completion.
    second->StartCoroutineByName("YieldTwice", nullptr);
    Frames(2);
    EXPECT_EQ(log.CountContaining("already being yielded"), 0u);
    EXPECT_EQ(Joined(), "A.step0 B.step0 -- --");
    ClearEvents();
    g_Gate->set_allowSceneActivation(true);
    Frames(2);
    EXPECT_EQ(Joined(), "B.step1 -- B.step2 --");
    EXPECT_EQ(second->GetCoroutineCount(), 0u);
}

Ref<System::Object> YieldNothing()
{
    return nullptr;
}

TEST_F(AsyncOperationYields, LettingGoOfACoroutineHandleLeavesTheCoroutineRunning)
{
    MonoBehaviour* y = MakeYielder("Y");
    Yielder::s_Yield = &YieldNothing;
    struct Case
    {
        const char* name;
        int framesBeforeRelease;
        int framesAfterRelease;
    };
    const Case cases[] = {
        {"released while running", 0, 2},
        {"released after it finished", 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearEvents();
        Ref<ZeruzEngine::Coroutine> handle = static_cast<ZeruzEngine::Coroutine*>(
            static_cast<System::Object*>(WrapCoroutineForScript(y->StartCoroutineByName("YieldTwice", nullptr))));
        ASSERT_NE(handle.Get(), nullptr);
        Frames(c.framesBeforeRelease);
        if (c.framesBeforeRelease > 0)
        {
            EXPECT_EQ(GetLiveCoroutineRecordCount(), m_Records + 1) << "a finished record stays while its handle holds it";
        }
        // What the handle's finalizer does.
        ZeruzEngine::Coroutine::ReleaseCoroutine(handle->m_Ptr);
        handle->m_Ptr = nullptr;
        Frames(c.framesAfterRelease);
        EXPECT_EQ(Joined(), "Y.step0 Y.step1 -- Y.step2 --");
        EXPECT_EQ(GetLiveCoroutineRecordCount(), m_Records);
    }
}
}  // namespace

namespace
{
// -1 until performed; then whether the performing thread was attached to the
// managed runtime, and whether it was the main thread.
std::atomic<int> s_PerformedAttached{-1};
std::atomic<int> s_PerformedOnMain{-1};

class AttachProbeOperation : public PreloadManagerOperation
{
public:
    AttachProbeOperation() : PreloadManagerOperation(kMemDefault) {}
    void Perform() override
    {
        s_PerformedOnMain.store(CurrentThreadIsMainThread() ? 1 : 0);
        s_PerformedAttached.store(ScriptingIsThreadAttached() ? 1 : 0);
    }
};
}  // namespace

// Loading makes managed objects on the loading thread, so the collector must
// know that thread: it attaches to the domain when it starts.
TEST(LoadingThread, PerformsAttachedToTheManagedRuntime)
{
    ASSERT_NE(ScriptingGetDomain(), nullptr);
    AttachProbeOperation* probe = ZERUZ_NEW(AttachProbeOperation, kMemDefault);
    GetPreloadManager().AddToQueue(probe);
    // The queue holds its own reference from here on.
    probe->Release();
    for (int i = 0; i < 2000 && GetPreloadManager().IsLoadingOrQueued(); ++i)
    {
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.001);
    }
    ASSERT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    EXPECT_EQ(s_PerformedOnMain.load(), 0) << "performed on the loading thread";
    EXPECT_EQ(s_PerformedAttached.load(), 1);
}
}  // namespace behaviourtest
