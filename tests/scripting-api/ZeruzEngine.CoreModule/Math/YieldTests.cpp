/*
 * Steps a real-time wait by hand against a fake clock and checks when it starts, ends and can be
 * used again. The fixture puts the clock behind the runtime's time call; a test sets g_Now and
 * calls MoveNext, which returns true while the wait goes on. The clock also counts its reads,
 * which shows that construction does not touch the time.
 */
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/CustomYieldInstruction.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/Math/MathTestSupport.h"

using ZeruzEngine::WaitForSecondsRealtime;

namespace
{
// A real-time clock the test moves by hand; reads are counted.
float g_Now = 0.0f;
int g_Reads = 0;
float FakeRealtime()
{
    ++g_Reads;
    return g_Now;
}

class WaitForSecondsRealtimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The clock has to be installed before the first MoveNext. Its value and read count are
        // globals that outlive a test, so they start again from 0 here.
        RuntimeAddInternalCall("ZeruzEngine.Time::get_realtimeSinceStartup", reinterpret_cast<const void*>(&FakeRealtime));
        g_Now = 0.0f;
        g_Reads = 0;
    }
};

TEST_F(WaitForSecondsRealtimeTest, TheWaitStartsAtTheFirstStep)
{
    rt::Ref<WaitForSecondsRealtime> w = rt::New<WaitForSecondsRealtime>(2.0f);
    // -1 means that no wait is running.
    EXPECT_EQ(w->m_WaitUntilTime, -1.0f);
    EXPECT_EQ(g_Reads, 0);
    g_Now = 10.0f;  // yielded ten seconds after construction
    EXPECT_TRUE(w->MoveNext());
    EXPECT_EQ(w->m_WaitUntilTime, 12.0f);
    // The first step reads the clock twice: once to set the end, 10 + 2 = 12, and once to compare
    // against it.
    EXPECT_EQ(g_Reads, 2);
    g_Now = 11.9f;
    EXPECT_TRUE(w->MoveNext());
    EXPECT_EQ(g_Reads, 3);  // only the second read once running
    g_Now = 12.0f;
    // Reaching the end time exactly finishes the wait, and the end goes back to -1 so that the
    // object can be yielded again.
    EXPECT_FALSE(w->MoveNext());
    EXPECT_EQ(w->m_WaitUntilTime, -1.0f);
    // Yielded again: a full wait from the new first step.
    g_Now = 20.0f;
    EXPECT_TRUE(w->MoveNext());
    g_Now = 21.5f;
    EXPECT_TRUE(w->MoveNext());
    g_Now = 22.0f;
    EXPECT_FALSE(w->MoveNext());
}

TEST_F(WaitForSecondsRealtimeTest, NoWaitForZeroOrNegativeTimes)
{
    for (float t : {0.0f, -1.0f})
    {
        rt::Ref<WaitForSecondsRealtime> w = rt::New<WaitForSecondsRealtime>(t);
        g_Now = 5.0f;
        // For 0 the end is 5, which the clock has already reached; for -1 it is 4, already past.
        EXPECT_FALSE(w->MoveNext()) << t;
        EXPECT_EQ(w->m_WaitUntilTime, -1.0f);
    }
}

TEST_F(WaitForSecondsRealtimeTest, ChangingTheTimeDoesNotMoveARunningWait)
{
    rt::Ref<WaitForSecondsRealtime> w = rt::New<WaitForSecondsRealtime>(1.0f);
    EXPECT_TRUE(w->MoveNext());
    // The end time was fixed at 1 by the first step, so the new length is stored but would count
    // only for a later wait.
    w->set_waitTime(100.0f);
    g_Now = 1.0f;
    EXPECT_FALSE(w->MoveNext());
    EXPECT_EQ(w->get_waitTime(), 100.0f);
}

TEST_F(WaitForSecondsRealtimeTest, AnEnumeratorWithANullCurrent)
{
    rt::Ref<WaitForSecondsRealtime> w = rt::New<WaitForSecondsRealtime>(1.0f);
    // A plain pointer to the interface; the reference above keeps the object alive.
    System::Collections::IEnumerator* e = w.Get();
    EXPECT_TRUE(e->MoveNext());
    EXPECT_EQ(e->get_Current().Get(), nullptr);
    float until = w->m_WaitUntilTime;
    // Reset through the interface leaves the running wait as it is.
    e->Reset();
    EXPECT_EQ(w->m_WaitUntilTime, until);
    EXPECT_TRUE(rt::ClassOf<WaitForSecondsRealtime>()->parent == rt::ClassOf<ZeruzEngine::CustomYieldInstruction>());
}
}  // namespace
