/*
 * Runs a DelayedCallManager against a fake clock whose times and frame count the tests assign
 * directly, so a call falls due only when a test moves them and calls Update. Call and OtherCall
 * log the name of the tag they get as user data, Cleanup logs that tag's release, and the tests
 * compare both logs with the order they expect. The fixture puts in a fresh clock, manager and
 * target object before each test and takes them down in the reverse order.
 */
#include <functional>
#include <memory>

#include "tests/Runtime/Misc/GameObjectUtility/GameObjectUtilityTestSupport.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Threads/ManagedTempMem.h"

using namespace goutest;

namespace
{
double s_Fixed = 0.0;
double s_Frame = 0.0;
double s_Current = 0.0;
int64_t s_FrameCount = 0;
// The lambdas read the variables above at each call, so a plain assignment in a test moves the
// clock at once. The order is fixed time, frame time, current time, frame count.
DelayedCallClock s_Clock{[] { return s_Fixed; }, [] { return s_Frame; }, [] { return s_Current; }, [] { return s_FrameCount; }};

std::vector<std::string> s_Calls;
std::vector<std::string> s_Cleanups;
DelayedCallManager* s_Manager = nullptr;

struct Tag
{
    std::string name;
    // What Call returns: with 1 the manager runs the cleanup after the call, with 0 it leaves the
    // data alone.
    int answer = 1;
    // Work a call does while it runs.
    std::function<void()> during;
};

// Logs the name before running the tag's extra work, so whatever that work logs comes after it.
// The tag is read again for the answer, so it has to survive its own work, even a cancel of its
// own record.
int Call(Object*, void* data)
{
    Tag* tag = static_cast<Tag*>(data);
    s_Calls.push_back(tag->name);
    if (tag->during)
        tag->during();
    return tag->answer;
}

// A second function address for the same object and cleanup, for tests that tell records apart by
// function. It ignores the tag's work and answer.
int OtherCall(Object*, void* data)
{
    s_Calls.push_back("other:" + static_cast<Tag*>(data)->name);
    return 1;
}

// Only logs: the fixture owns the tags, so a cleanup that ran twice would show up as a second
// entry.
void Cleanup(void* data)
{
    s_Cleanups.push_back(static_cast<Tag*>(data)->name);
}

class DelayedCallTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Fixed = s_Frame = s_Current = 0.0;
        s_FrameCount = 0;
        s_Calls.clear();
        s_Cleanups.clear();
        SetDelayedCallClock(&s_Clock);
        s_Manager = static_cast<DelayedCallManager*>(Object::Produce(TypeOf<GlobalGameManager>(), TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // ScheduleDestroy is given no manager, so its records reach this one through the context.
        SetManagerPtrInContext(kDelayedCallManager, s_Manager);
        m_Target = MakeGameObject("Target");
        // Kept because m_Target dangles once a test destroys the object, while an ID can still be
        // looked up.
        m_ID = m_Target->GetInstanceID();
    }
    void TearDown() override
    {
        // Some tests destroy the target themselves; the look-up keeps it from being destroyed
        // twice.
        if (Object::IDToPointer(m_ID) != nullptr)
            DestroyObject(m_Target);
        // Goes while the clock is still installed. The tags are fixture members and outlive
        // TearDown, so records still pending here keep valid data.
        DestroySingleObject(s_Manager);
        s_Manager = nullptr;
        SetDelayedCallClock(nullptr);
    }
    Tag* NewTag(const std::string& name, int answer = 1)
    {
        // Each tag has its own allocation, so the pointers handed to the manager stay valid when
        // the vector grows.
        m_Tags.emplace_back(new Tag{name, answer, nullptr});
        return m_Tags.back().get();
    }
    // Schedules Call for the target with the logging cleanup. With the default rate of 0 the call
    // runs once; a positive rate repeats it.
    void Schedule(Tag* tag, int32_t mode, float delay, float rate = 0.0f)
    {
        s_Manager->Schedule(&Call, m_ID, tag, &Cleanup, mode, delay, rate);
    }
    GameObject* m_Target = nullptr;
    int32_t m_ID = 0;
    std::vector<std::unique_ptr<Tag>> m_Tags;
};
}

// "late" goes in first but is due at 2.0, so order follows the due time and only then the order of
// scheduling. At 1.0 the calls due at exactly 1.0 already run, and one record is left.
TEST_F(DelayedCallTest, EqualDueTimesRunInScheduleOrderAndLaterOnesWait)
{
    Schedule(NewTag("late"), kRunDynamicFrameRate, 2.0f);
    Schedule(NewTag("a"), kRunDynamicFrameRate, 1.0f);
    Schedule(NewTag("b"), kRunDynamicFrameRate, 1.0f);
    Schedule(NewTag("c"), kRunDynamicFrameRate, 1.0f);
    s_Frame = 1.0;
    s_Manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(s_Cleanups, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(s_Manager->GetRecordCount(), 1u);
}

TEST_F(DelayedCallTest, CallsRunInsideTheirPassesScratchMemoryScope)
{
    std::vector<ManagedTempMemScope*> seen;
    Tag* a = NewTag("a");
    Tag* b = NewTag("b");
    // Both tags share one closure, so seen gets one entry for each call in the pass.
    a->during = b->during = [&] { seen.push_back(ManagedTempMemScope::GetCurrent()); };
    Schedule(a, kRunDynamicFrameRate, 0.0f);
    Schedule(b, kRunDynamicFrameRate, 0.0f);
    ASSERT_EQ(ManagedTempMemScope::GetCurrent(), nullptr);
    s_Manager->Update(kRunDynamicFrameRate);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[1], seen[0]) << "one scope for the whole pass";
    EXPECT_EQ(ManagedTempMemScope::GetCurrent(), nullptr);
}

// The clock never moves, so "inner" is already due when "outer" schedules it. Only the rule that a
// pass leaves out records made during it holds "inner" back until the second Update.
TEST_F(DelayedCallTest, CallsScheduledDuringAPassWaitForTheNextPass)
{
    Tag* inner = NewTag("inner");
    Tag* outer = NewTag("outer");
    outer->during = [&] { Schedule(inner, kRunDynamicFrameRate, 0.0f); };
    Schedule(outer, kRunDynamicFrameRate, 0.0f);
    // The pass still visits "after", and then reaches the new record in its walk.
    Schedule(NewTag("after"), kRunDynamicFrameRate, 0.0f);
    s_Manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"outer", "after"}));
    s_Manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"outer", "after", "inner"}));
}

// The delay of 0 is met from the start; what holds the call back is the frame count, equal to the
// one at scheduling. Two passes in frame 0 therefore run nothing, and the first pass of frame 1
// runs it.
TEST_F(DelayedCallTest, NextFrameCallsSkipEveryPassOfTheirFrame)
{
    Schedule(NewTag("n"), kRunDynamicFrameRate | kWaitForNextFrame, 0.0f);
    s_Manager->Update(kRunDynamicFrameRate);
    s_Manager->Update(kRunDynamicFrameRate);
    EXPECT_TRUE(s_Calls.empty());
    s_FrameCount = 1;
    s_Manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"n"}));
}

// First due at 0.1 and then every 0.1, with the clock standing at 0.35: three passes run the calls
// due at 0.1, 0.2 and 0.3, one each, and the fourth finds 0.4 still ahead.
TEST_F(DelayedCallTest, LaggingRepeatIsWorkedOffOnePerPass)
{
    Tag* r = NewTag("r");
    Schedule(r, kRunDynamicFrameRate, 0.1f, 0.1f);
    s_Frame = 0.35;
    s_Manager->Update(kRunDynamicFrameRate);  // due 0.1
    EXPECT_EQ(s_Calls.size(), 1u);
    s_Manager->Update(kRunDynamicFrameRate);  // 0.2
    s_Manager->Update(kRunDynamicFrameRate);  // 0.3
    EXPECT_EQ(s_Calls.size(), 3u);
    s_Manager->Update(kRunDynamicFrameRate);  // 0.4 is ahead of the clock
    EXPECT_EQ(s_Calls.size(), 3u);
    // A repeat needs its data again, so the cleanup waits until the record is cancelled.
    EXPECT_TRUE(s_Cleanups.empty());
    // Without a compare function the search goes by object and function only, so the null data
    // still finds the record.
    EXPECT_TRUE(s_Manager->HasCall(m_ID, &Call, nullptr, nullptr));
    s_Manager->Cancel(m_ID, &Call, nullptr, nullptr);
    EXPECT_EQ(s_Cleanups, (std::vector<std::string>{"r"}));
    EXPECT_FALSE(s_Manager->HasCall(m_ID, &Call, nullptr, nullptr));
}

TEST_F(DelayedCallTest, CleanupRunsOnlyWhenTheCallAnswersOne)
{
    Schedule(NewTag("keep", 0), kRunDynamicFrameRate, 0.0f);
    Schedule(NewTag("release", 1), kRunDynamicFrameRate, 0.0f);
    s_Manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"keep", "release"}));
    EXPECT_EQ(s_Cleanups, (std::vector<std::string>{"release"}));
}

TEST_F(DelayedCallTest, CancellingTheNextRecordFromACallSkipsNothingElse)
{
    Tag* first = NewTag("first");
    Tag* victim = NewTag("victim");
    // All three records share object and function, so the predicate picks out the victim by its
    // data pointer.
    first->during = [&] { s_Manager->Cancel(m_ID, &Call, [](void* data, void* target) { return data == target; }, victim); };
    Schedule(first, kRunDynamicFrameRate, 0.0f);
    Schedule(victim, kRunDynamicFrameRate, 0.0f);
    Schedule(NewTag("last"), kRunDynamicFrameRate, 0.0f);
    s_Manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"first", "last"}));
    // The victim is cleaned up inside first's call, hence ahead of first's own cleanup, which
    // follows its return.
    EXPECT_EQ(s_Cleanups, (std::vector<std::string>{"victim", "first", "last"}));
    EXPECT_EQ(s_Manager->GetRecordCount(), 0u);
}

TEST_F(DelayedCallTest, PassesRunOnlyTheirKindAndGoneObjectsOnlyCleanUp)
{
    Schedule(NewTag("fixed"), kRunFixedFrameRate, 0.0f);
    // Both clocks pass the due time, so only the kind of pass can keep the fixed call from running
    // in the dynamic one.
    s_Frame = s_Fixed = 5.0;
    s_Manager->Update(kRunDynamicFrameRate);
    EXPECT_TRUE(s_Calls.empty());
    s_Manager->Update(kRunFixedFrameRate);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"fixed"}));

    Schedule(NewTag("gone"), kRunDynamicFrameRate, 0.0f);
    s_Manager->Schedule(&OtherCall, m_ID, NewTag("either"), &Cleanup, kRunDynamicFrameRate, 0.0f, 0.0f);
    // With the target gone neither function is called, but both cleanups still run, so the user
    // data isn't leaked.
    DestroyObject(m_Target);
    s_Manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"fixed"}));
    EXPECT_EQ(s_Cleanups, (std::vector<std::string>{"fixed", "gone", "either"}));
}

// One call matches records under either function: the two of Call and the one of OtherCall all go,
// each with its cleanup, well before their due time.
TEST_F(DelayedCallTest, CancelEitherRemovesBothCalls)
{
    Schedule(NewTag("a"), kRunDynamicFrameRate, 1.0f);
    s_Manager->Schedule(&OtherCall, m_ID, NewTag("b"), &Cleanup, kRunDynamicFrameRate, 1.0f, 0.0f);
    Schedule(NewTag("elsewhere"), kRunDynamicFrameRate, 1.0f);
    s_Manager->CancelEither(m_ID, &OtherCall, &Call);
    EXPECT_EQ(s_Manager->GetRecordCount(), 0u);
    EXPECT_EQ(s_Cleanups.size(), 3u);
}

// Clearing at time 0, long before the 10 seconds are up, still destroys the target, while the
// plain call is dropped with just its cleanup. The record of the object destroyed beforehand has
// nothing left to act on and does no harm.
TEST_F(DelayedCallTest, DelayedDestroyRunsOnClearingAndNotForGoneObjects)
{
    ScheduleDestroy(m_Target, 10.0f);
    Schedule(NewTag("plain"), kRunDynamicFrameRate, 10.0f);
    GameObject* gone = MakeGameObject("Gone");
    ScheduleDestroy(gone, 10.0f);
    DestroyObject(gone);
    s_Manager->RemoveAllCalls();
    EXPECT_EQ(Object::IDToPointer(m_ID), nullptr);
    EXPECT_TRUE(s_Calls.empty());
    EXPECT_EQ(s_Cleanups, (std::vector<std::string>{"plain"}));
    EXPECT_EQ(s_Manager->GetRecordCount(), 0u);
}

TEST_F(DelayedCallTest, DelayedDestroyHappensWhenDue)
{
    ScheduleDestroy(m_Target, 0.5f);
    // The fixed and frame clocks move together; at 0.4 the object must still exist, and at exactly
    // 0.5 it goes.
    s_Frame = s_Fixed = 0.4;
    s_Manager->Update(kRunDynamicFrameRate);
    EXPECT_NE(Object::IDToPointer(m_ID), nullptr);
    s_Frame = s_Fixed = 0.5;
    s_Manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(Object::IDToPointer(m_ID), nullptr);
}

// kRunOnClearAll makes RemoveAllCalls run the call although it is due only at 1.0. The call then
// cancels its own record in the middle of the clearing, and the cleanup must still run exactly
// once.
TEST_F(DelayedCallTest, ACallThatCancelsItselfWhileClearingIsCleanedUpOnce)
{
    Tag* self = NewTag("self");
    self->during = [&] { s_Manager->Cancel(m_ID, &Call, nullptr, nullptr); };
    Schedule(self, kRunDynamicFrameRate | kRunOnClearAll, 1.0f);
    s_Manager->RemoveAllCalls();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"self"}));
    EXPECT_EQ(s_Cleanups, (std::vector<std::string>{"self"}));
}
