/*
 * Drives the run loop and display link mostly on a manual clock, so time moves just when a test
 * says so and deadlines can be compared to the last bit. RunOnce(false) runs what is already due,
 * while RunOnce(true) first jumps the clock to the next deadline. A link adds its own deadlines to
 * the loop it joins, next to posted tasks, and its period comes from the main screen's rate. That
 * rate is shared by the whole process, so the link tests pin it for their scope. One test uses a
 * steady clock and a second thread.
 */
#include "platform/app/DisplayLink.h"
#include "platform/app/RunLoop.h"
#include "platform/app/Screen.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Overrides the main screen's rate for one scope. The initialiser reads the old rate before the
// constructor body overwrites it, and the destructor puts it back even when a failed ASSERT leaves
// the test early.
struct ScreenRate
{
    explicit ScreenRate(int fps) : saved(app::MainScreen().maximumFramesPerSecond) { app::MainScreen().maximumFramesPerSecond = fps; }
    ~ScreenRate() { app::MainScreen().maximumFramesPerSecond = saved; }
    int saved;
};

TEST(RunLoop, TasksRunByDeadlineThenPostingOrderAndCancelledOnesNever)
{
    app::ManualClock clock(10.0);
    // With the clock at 10.0, "first" and "second" are due at once, "cancelled" and "mid" at 10.25
    // and "late" at 10.5. They are posted out of order so that a plain queue would fail.
    app::RunLoop loop(clock);
    std::vector<std::string> ran;
    loop.PostDelayed([&] { ran.push_back("late"); }, 0.5);
    loop.Post([&] { ran.push_back("first"); });
    auto cancelled = loop.PostDelayed([&] { ran.push_back("cancelled"); }, 0.25);
    loop.PostDelayed([&] { ran.push_back("mid"); }, 0.25);
    loop.Post([&] { ran.push_back("second"); });
    EXPECT_TRUE(loop.Cancel(cancelled));
    // The id is spent after the first Cancel, so a repeat reports false and disturbs nothing else.
    EXPECT_FALSE(loop.Cancel(cancelled));

    EXPECT_TRUE(loop.RunOnce(false));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(loop.RunOnce(false)) << "nothing is due before the clock moves";

    EXPECT_TRUE(loop.RunOnce(true));  // a manual clock jumps to the next deadline
    EXPECT_DOUBLE_EQ(clock.Now(), 10.25);
    EXPECT_TRUE(loop.RunOnce(true));
    EXPECT_DOUBLE_EQ(clock.Now(), 10.5);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "mid", "late"}));
    EXPECT_EQ(loop.PendingTaskCount(), 0u);
    EXPECT_FALSE(loop.Run()) << "an idle virtual loop ends instead of spinning";
}

TEST(RunLoop, TaskPostedByATaskWaitsForTheNextTurnAndMayCancelALaterOne)
{
    app::ManualClock clock;
    app::RunLoop loop(clock);
    std::vector<int> ran;
    app::RunLoop::TaskId victim = 0;
    // The task captures victim by reference because the id is only assigned by a later Post. By
    // the time the loop runs the task, it holds the real id.
    loop.Post([&] {
        ran.push_back(1);
        loop.Post([&] { ran.push_back(3); });
        EXPECT_TRUE(loop.Cancel(victim));
    });
    victim = loop.Post([&] { ran.push_back(99); });
    loop.Post([&] { ran.push_back(2); });
    loop.RunOnce(false);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    loop.RunOnce(false);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(RunLoop, QuitEndsRunAndCrossThreadPostsWakeARealClockLoop)
{
    app::SteadyClock clock;
    app::RunLoop loop(clock);
    int ran = 0;
    std::thread poster([&] {
        // The pause lets Run() reach its wait first, so the post has to wake the loop and not
        // merely be found on entry.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.Post([&] {
            ++ran;
            loop.Quit();
        });
    });
    EXPECT_TRUE(loop.Run());
    poster.join();
    EXPECT_EQ(ran, 1);
}

TEST(DisplayLink, TicksOnAnAbsoluteGridOfExactPeriods)
{
    ScreenRate rate(60);
    app::ManualClock clock(0.0);
    app::RunLoop loop(clock);
    std::vector<double> stamps;
    app::DisplayLink link([&](app::DisplayLink& l) { stamps.push_back(l.Timestamp()); });
    link.AddToRunLoop(loop);
    for (int i = 0; i < 120; ++i)
        ASSERT_TRUE(loop.RunOnce(true));
    ASSERT_EQ(stamps.size(), 120u);
    // Compared exactly: each stamp has to equal a single division, tick / 60. Adding 1/60 again
    // and again need not give the same last bits.
    for (size_t i = 0; i < stamps.size(); ++i)
        EXPECT_EQ(stamps[i], static_cast<double>(i + 1) / 60.0) << "tick " << i;
    EXPECT_EQ(clock.Now(), 2.0);
    EXPECT_EQ(link.TargetTimestamp(), 121.0 / 60.0);
}

TEST(DisplayLink, PreferredRateIsCappedAtTheScreenAndChangesFromTheLastTick)
{
    struct Case
    {
        int screen;
        int preferred;
        double expected;
    };
    // Zero and negative preferences fall back to the screen's rate, 120 on a 60 Hz screen is
    // capped at 60, and 90 on a 120 Hz screen is kept although it does not divide 120.
    const Case cases[] = {{60, 0, 60}, {60, 30, 30}, {60, 120, 60}, {120, 90, 90}, {60, -5, 60}};
    for (const Case& c : cases)
    {
        ScreenRate rate(c.screen);
        app::DisplayLink link([](app::DisplayLink&) {});
        link.SetPreferredFramesPerSecond(c.preferred);
        EXPECT_EQ(link.FramesPerSecond(), c.expected) << c.screen << "/" << c.preferred;
    }

    ScreenRate rate(60);
    app::ManualClock clock(0.0);
    app::RunLoop loop(clock);
    std::vector<double> stamps;
    app::DisplayLink link([&](app::DisplayLink& l) { stamps.push_back(l.Timestamp()); });
    link.AddToRunLoop(loop);
    loop.RunOnce(true);  // 1/60
    link.SetPreferredFramesPerSecond(30);
    loop.RunOnce(true);
    loop.RunOnce(true);
    ASSERT_EQ(stamps.size(), 3u);
    // The new period counts from the last tick: 1/60, then 3/60, then 5/60. A 30 Hz grid counted
    // from zero would have put the second tick at 2/60.
    EXPECT_DOUBLE_EQ(stamps[1], 1.0 / 60 + 1.0 / 30);
    EXPECT_DOUBLE_EQ(stamps[2], 1.0 / 60 + 2.0 / 30);
}

TEST(DisplayLink, LateTicksFireOnceAndMissedDeadlinesAreDropped)
{
    ScreenRate rate(60);
    app::ManualClock clock(0.0);
    app::RunLoop loop(clock);
    std::vector<double> stamps;
    app::DisplayLink link([&](app::DisplayLink& l) { stamps.push_back(l.Timestamp()); });
    link.AddToRunLoop(loop);
    clock.AdvanceTo(5.5 / 60.0);  // deadlines 1..5 have passed
    EXPECT_TRUE(loop.RunOnce(false));
    EXPECT_FALSE(loop.RunOnce(false)) << "missed ticks are not queued";
    ASSERT_EQ(stamps.size(), 1u);
    // The single tick carries the latest missed deadline, 5/60, not the clock's 5.5/60, and so the
    // next one stays on the grid at 6/60.
    EXPECT_DOUBLE_EQ(stamps[0], 5.0 / 60.0);
    EXPECT_DOUBLE_EQ(link.TargetTimestamp(), 6.0 / 60.0);
    loop.RunOnce(true);
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_DOUBLE_EQ(stamps[1], 6.0 / 60.0);
}

TEST(DisplayLink, PausedLinkDoesNotTickAndResumesOnTheNextDeadline)
{
    ScreenRate rate(60);
    app::ManualClock clock(0.0);
    app::RunLoop loop(clock);
    int ticks = 0;
    app::DisplayLink link([&](app::DisplayLink&) { ++ticks; });
    link.AddToRunLoop(loop);
    link.SetPaused(true);
    EXPECT_EQ(loop.NextDeadline(), std::numeric_limits<double>::infinity());
    clock.AdvanceTo(0.5);
    EXPECT_FALSE(loop.RunOnce(false));
    link.SetPaused(false);
    EXPECT_FALSE(loop.RunOnce(false)) << "deadlines passed while paused are dropped";
    // The clock stands at 0.5, which is deadline 30 of the grid. That one counts as passed too, so
    // the next is 31/60.
    EXPECT_DOUBLE_EQ(loop.NextDeadline(), 31.0 / 60.0);
    loop.RunOnce(true);
    EXPECT_EQ(ticks, 1);

    // Pausing and resuming inside the tick, as the frame driver does, keeps
    // the grid.
    app::DisplayLink selfPausing([&](app::DisplayLink& l) {
        l.SetPaused(true);
        l.SetPaused(false);
    });
    app::ManualClock clock2(0.0);
    app::RunLoop loop2(clock2);
    selfPausing.AddToRunLoop(loop2);
    for (int i = 0; i < 3; ++i)
        loop2.RunOnce(true);
    // Resuming at the very moment of a deadline must neither fire it again nor skip the next:
    // three turns give three ticks, the last at 3/60.
    EXPECT_DOUBLE_EQ(selfPausing.Timestamp(), 3.0 / 60.0);
    EXPECT_EQ(selfPausing.TickCount(), 3u);
}

TEST(DisplayLink, InvalidateStopsTicksAlsoFromInsideTheTick)
{
    ScreenRate rate(60);
    app::ManualClock clock(0.0);
    app::RunLoop loop(clock);
    int ticks = 0;
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    app::DisplayLink link([&, token](app::DisplayLink& l) {
        if (++ticks == 2)
            l.Invalidate();
    });
    // From here on the callback's captured copy is what keeps the int alive, so watch expires when
    // the link lets go of its callback.
    token.reset();
    link.AddToRunLoop(loop);
    for (int i = 0; i < 5; ++i)
        loop.RunOnce(true);
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(link.IsValid());
    EXPECT_TRUE(watch.expired()) << "the target is released once its last tick returned";
    link.AddToRunLoop(loop);
    EXPECT_EQ(loop.NextDeadline(), std::numeric_limits<double>::infinity()) << "an invalidated link cannot be added again";

    // A link destroyed while added leaves the loop cleanly.
    {
        app::DisplayLink temporary([&](app::DisplayLink&) { ++ticks; });
        temporary.AddToRunLoop(loop);
    }
    // Had the destroyed link stayed registered, this turn would tick through a dead object. With
    // no deadline left the turn reports false.
    EXPECT_FALSE(loop.RunOnce(true));
    EXPECT_EQ(ticks, 2);
}

TEST(DisplayLink, TasksDueAtATickRunBeforeItAndObserversFollowEachTick)
{
    ScreenRate rate(60);
    app::ManualClock clock(0.0);
    app::RunLoop loop(clock);
    std::vector<std::string> order;
    app::DisplayLink link([&](app::DisplayLink&) { order.push_back("tick"); });
    link.AddToRunLoop(loop);
    // Posted for exactly the first tick's time, so both fall due in the same turn and their order
    // is decided by the loop alone.
    loop.PostAt([&] { order.push_back("task"); }, 1.0 / 60.0);
    auto id = loop.AddTickObserver([&] { order.push_back("observer"); });
    loop.RunOnce(true);
    loop.RemoveTickObserver(id);
    loop.RunOnce(true);
    EXPECT_EQ(order, (std::vector<std::string>{"task", "tick", "observer", "tick"}));
}
}
