/*
 * Checks how the preload manager orders, finishes, holds and stops asynchronous operations that
 * are performed on a loading thread and integrated on the main one. Probe operations and coroutine
 * callbacks append lines to one mutex-guarded log, which the tests compare with the expected
 * sequence. The fixture clears that log and the destruction counter before a test starts. The
 * queue tests create operations, hand them to the manager, drive it from the test thread and
 * release their own references, while the scene tests do the same with real scene loads.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/Misc/AsyncOperation/AsyncOperation.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "tests/Runtime/SceneManager/SceneTestEnvironment.h"

namespace scenetest
{
namespace
{
// Needed because Perform notes its line on the loading thread while integration and callbacks note
// theirs on the main thread.
std::mutex s_LogMutex;
std::vector<std::string> s_Log;

void Note(const std::string& line)
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    s_Log.push_back(line);
}

// Swapping empties the shared log, so a later call returns only the lines noted since this one.
std::vector<std::string> TakeLog()
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    std::vector<std::string> out;
    out.swap(s_Log);
    return out;
}

// Atomic, so the count holds whichever thread drops the last reference.
std::atomic<int> s_Destroyed{0};

// An operation that notes its perform and integration, and can be held in
// Perform until released.
class ProbeOperation : public AsyncOperation
{
public:
    // The semaphore is borrowed and has to outlive Perform; with null, Perform returns at once.
    ProbeOperation(const std::string& name, int priority, Semaphore* hold = nullptr) : AsyncOperation(kMemDefault), m_Name(name), m_Hold(hold)
    {
        SetPriority(priority);
    }
    ~ProbeOperation() override { ++s_Destroyed; }
    void Perform() override
    {
        Note("perform:" + m_Name);
        // Set after the note and before the wait, so a test that sees the flag knows the perform
        // line is logged and the operation has been taken from the queue.
        m_Performing.store(true);
        if (m_Hold != nullptr)
            m_Hold->WaitForSignal();
    }
    void IntegrateMainThread() override { Note("integrate:" + m_Name); }
    std::atomic<bool> m_Performing{false};

private:
    std::string m_Name;
    Semaphore* m_Hold;
};

// The caller owns one reference and has to Release it even after queueing, as the manager holds
// and drops a reference of its own.
template<class... Args>
ProbeOperation* MakeProbe(Args&&... args)
{
    return ZERUZ_NEW(ProbeOperation, kMemDefault, std::forward<Args>(args)...);
}

// `user` is the operation's name as a C string. Only the pointer is passed along, so the tests
// give it static storage.
void Completed(Object*, void* user)
{
    Note(std::string("completed:") + static_cast<const char*>(user));
}
void Cleaned(void* user)
{
    Note(std::string("cleanup:") + static_cast<const char*>(user));
}

class PreloadTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The result is dropped on purpose: this discards lines left by an earlier test.
        TakeLog();
        s_Destroyed = 0;
    }
};

TEST_F(PreloadTest, BudgetFollowsTheBackgroundPriority)
{
    // Each pair is a priority and its budget in milliseconds. Values outside 0 to 4, here 5 and
    // -1, get the same 4 as priority 1.
    const int expected[][2] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {5, 4}, {-1, 4}};
    for (const auto& e : expected)
        EXPECT_EQ(PreloadManager::GetIntegrationBudgetMs(e[0]), e[1]) << e[0];
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), 1) << "the loading thread starts below normal";
}

TEST_F(PreloadTest, HigherPriorityIsTakenFirstAndEqualOnesInArrivalOrder)
{
    PreloadManager& preload = GetPreloadManager();
    // Arrival order differs from the expected order: priorities 0, 5, 5, 3 should come out as
    // high, high2, mid, low.
    std::vector<ProbeOperation*> ops{MakeProbe("low", 0), MakeProbe("high", 5), MakeProbe("high2", 5),
        MakeProbe("mid", 3)};
    {
        // Held at the gate, the thread finds all four queued when it wakes.
        std::lock_guard<std::mutex> gate(preload.GetGateMutex());
        for (ProbeOperation* op : ops)
            preload.AddToQueue(op);
        EXPECT_FALSE(preload.UpdatePreloadingSingleStep(0, 0)) << "starts the thread, nothing performed yet";
        EXPECT_TRUE(preload.IsThreadRunning());
    }
    preload.WaitForAllAsyncOperationsToComplete();
    // The thread performs them in priority order and the main thread
    // integrates them in the same order, each after its perform; how the
    // two threads' steps interleave is the scheduler's.
    const std::vector<std::string> log = TakeLog();
    std::vector<std::string> performed, integrated;
    // The prefix picks the list and the rest is the name: "perform:high" adds "high" to performed,
    // and a line with any other prefix goes to integrated.
    for (const std::string& step : log)
        (step.rfind("perform:", 0) == 0 ? performed : integrated).push_back(step.substr(step.find(':') + 1));
    const std::vector<std::string> order{"high", "high2", "mid", "low"};
    EXPECT_EQ(performed, order);
    EXPECT_EQ(integrated, order);
    for (const std::string& name : order)
    {
        const auto perform = std::find(log.begin(), log.end(), "perform:" + name), integrate = std::find(log.begin(), log.end(), "integrate:" + name);
        EXPECT_LT(perform - log.begin(), integrate - log.begin()) << name;
    }
    for (ProbeOperation* op : ops)
    {
        EXPECT_TRUE(op->IsDone());
        EXPECT_EQ(op->GetRefCount(), 1) << "the manager dropped its reference";
        // This was the last reference, so each Release destroys its probe and the counter reaches
        // 4.
        op->Release();
    }
    EXPECT_EQ(s_Destroyed.load(), 4);
}

TEST_F(PreloadTest, StopWithQueuedOperationsRunsTheirCleanupAndEnds)
{
    // Nothing has signalled it yet, so the running probe blocks in Perform until the helper thread
    // signals.
    Semaphore hold;
    PreloadManager& preload = GetPreloadManager();
    ProbeOperation* running = MakeProbe("running", 0, &hold);
    ProbeOperation* queued1 = MakeProbe("queued1", 0);
    ProbeOperation* queued2 = MakeProbe("queued2", 0);
    static const char* names[] = {"running", "queued1", "queued2"};
    // The behaviour object of a coroutine: any live object.
    Object* behaviour = Object::Produce(TypeOf<NamedObject>(), FindTypeByName("TextAsset"), 0, kMemBaseObject, kCreateObjectDefault);
    running->SetCoroutineCallback(&Completed, behaviour, const_cast<char*>(names[0]), &Cleaned);
    queued1->SetCoroutineCallback(&Completed, behaviour, const_cast<char*>(names[1]), &Cleaned);
    queued2->SetCoroutineCallback(&Completed, behaviour, const_cast<char*>(names[2]), &Cleaned);
    preload.AddToQueue(running);
    preload.AddToQueue(queued1);
    preload.AddToQueue(queued2);
    // From here the manager's references alone keep the probes alive. `running` may still be read
    // below because it can't finish before the signal, but none of the three may be touched after
    // Stop.
    running->Release();
    queued1->Release();
    queued2->Release();
    preload.UpdatePreloadingSingleStep(0, 0);
    // Waits until the thread is inside Perform; otherwise Stop might find all three still queued.
    while (!running->m_Performing.load())
        Thread::Sleep(0.001);
    // The running load finishes while Stop drains; the thread then ends
    // without taking the queued ones.
    std::thread release([&hold] {
        Thread::Sleep(0.05);
        hold.Signal();
    });
    preload.Stop();
    release.join();
    EXPECT_FALSE(preload.IsThreadRunning());
    EXPECT_FALSE(preload.IsLoadingOrQueued());
    // The running probe goes through every stage, with cleanup after completion. The queued ones
    // get cleanup alone: no perform, integration or completion.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"perform:running", "integrate:running", "completed:running", "cleanup:running",
                             "cleanup:queued1", "cleanup:queued2"}));
    EXPECT_EQ(s_Destroyed.load(), 3) << "every operation was released";
    // Destroyed only after Stop, since a dead behaviour would have suppressed "completed:running".
    DestroySingleObject(behaviour);

    // Stopping a manager whose thread never started ends at once, and a
    // stopped manager starts its thread again for new work.
    ProbeOperation* later = MakeProbe("later", 0);
    preload.AddToQueue(later);
    // No single step is run first: the wait itself has to get the thread going again.
    preload.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(later->IsDone());
    later->Release();
    preload.Stop();
    // The second call finds the thread already ended and has to return all the same.
    preload.Stop();
}

TEST_F(PreloadTest, CompletionIsSkippedForADestroyedObjectButCleanupRuns)
{
    ProbeOperation* op = MakeProbe("op", 0);
    Object* behaviour = Object::Produce(TypeOf<NamedObject>(), FindTypeByName("TextAsset"), 0, kMemBaseObject, kCreateObjectDefault);
    static const char name[] = "op";
    op->SetCoroutineCallback(&Completed, behaviour, const_cast<char*>(name), &Cleaned);
    // The behaviour dies before the operation is even queued, so it's certainly gone at
    // integration. Cleanup still has to run, as it's the callback that can free the user data.
    DestroySingleObject(behaviour);
    GetPreloadManager().AddToQueue(op);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"perform:op", "integrate:op", "cleanup:op"}));
    op->Release();
}

// Condition for RunFrames: the loading thread's part is done and the final main-thread step is
// still to come.
bool PerformedAndHeld(void* context)
{
    AsyncOperation* op = static_cast<AsyncOperation*>(context);
    return op->GetState() == AsyncOperation::kPerformed;
}

TEST_F(PreloadTest, SceneActivationIsHeldAtNinetyPercentUntilAllowed)
{
    Build(LevelDescription("level0", "Alpha") + LevelDescription("level1", "Beta"));
    SetBuildScenes({"Alpha", "Beta"});
    RuntimeSceneManager& scenes = GetSceneManager();
    SceneLoadParameters additive;
    additive.mode = kSceneLoadAdditive;
    // The first round loads scene 0 and the second scene 1. Both are additive, so the first stays
    // loaded and the count at the end is 2.
    for (bool forced : {false, true})
    {
        SCOPED_TRACE(forced ? "forced by a wait for all" : "allowed later");
        LoadSceneOperation* op = scenes.LoadSceneByBuildIndexOrName("", forced ? 1 : 0, additive, false);
        ASSERT_NE(op, nullptr);
        // Has to come before any frame runs, or the scene could activate before the hold is in
        // place.
        op->SetAllowSceneActivation(false);
        // A later operation waits behind the held scene.
        ProbeOperation* behind = MakeProbe("behind", 0);
        GetPreloadManager().AddToQueue(behind);
        ASSERT_GT(RunFrames(&PerformedAndHeld, op, 2000), 0);
        // Reaching kPerformed once doesn't prove a hold, as an operation passes through that state
        // anyway. Twenty more updates show that it stays there.
        for (int i = 0; i < 20; ++i)
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.001);
        }
        EXPECT_FLOAT_EQ(op->GetProgress(), 0.9f);
        EXPECT_EQ(op->GetState(), AsyncOperation::kPerformed);
        EXPECT_FALSE(op->IsDone());
        EXPECT_EQ(op->GetScene()->state, RuntimeScene::kLoading);
        EXPECT_FALSE(behind->IsDone()) << "the held scene holds back every later final step";
        // Activation is never allowed in this round, so the wait for all has to override the hold
        // by itself.
        if (forced)
            GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        else
        {
            op->SetAllowSceneActivation(true);
            struct Both
            {
                static bool Done(void* c) { return static_cast<AsyncOperation*>(c)->IsDone(); }
            };
            // Waiting for the later probe is enough: it can't finish before the scene ahead of it.
            EXPECT_GT(RunFrames(&Both::Done, behind, 500), 0);
        }
        EXPECT_TRUE(op->IsDone());
        EXPECT_TRUE(behind->IsDone());
        EXPECT_FLOAT_EQ(op->GetProgress(), 1.0f);
        EXPECT_EQ(op->GetScene()->state, RuntimeScene::kLoaded);
        op->Release();
        behind->Release();
    }
    EXPECT_EQ(scenes.GetSceneCount(), 2);
}

TEST_F(PreloadTest, AQueuedMustCompleteLoadMakesTheNextUpdateFinishEverything)
{
    Build(LevelDescription("level0", "Alpha"));
    SetBuildScenes({"Alpha"});
    SceneLoadParameters additive;
    additive.mode = kSceneLoadAdditive;
    ProbeOperation* first = MakeProbe("first", 0);
    GetPreloadManager().AddToQueue(first);
    // Index -1 leaves the choice to the name, and the last argument, false in the previous test,
    // makes this a load that must complete.
    LoadSceneOperation* op = GetSceneManager().LoadSceneByBuildIndexOrName("Alpha", -1, additive, true);
    ASSERT_NE(op, nullptr);
    // A single update with no frame loop has to finish both, including the ordinary probe queued
    // ahead of the scene.
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(op->IsDone());
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    first->Release();
    op->Release();
}
} // namespace
} // namespace scenetest
