// The time manager driven by a virtual clock through the real player loop.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "tests/Runtime/Misc/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using player_test::g_Errors;
using player_test::g_Now;

// Game time as read from inside the fixed steps of one frame, where the manager reports the fixed
// clock and not the frame clock.
std::vector<double> g_FixedTimesSeen;
void RecordFixedStep()
{
    g_FixedTimesSeen.push_back(GetTimeManager().GetCurTimeDouble());
}

constexpr double kTick = 1.0 / 30.0;

TEST(TimeManager, VirtualClockAt30HzThroughThePlayerLoop)
{
    TimeManager& time = player_test::InstallTimeManager();
    RegisterPlayerFrameSteps();
    // The recorder takes the physics slot of the fixed phase, so it is called once per fixed step.
    PlayerLoopSlot(kPlayerLoop_FixedUpdate_PhysicsFixedUpdate) = &RecordFixedStep;

    struct Frame
    {
        const char* what;
        double clockAdvance;  // before the frame
        float timeScale;
        double time;          // game time after the frame
        float delta;
        int fixedSteps;
    };
    const float clamp = 1.0f / 3.0f;
    const double afterPause = 0.02;
    // The 0.5 s gap counts only up to the maximum delta of 1/3 s, so game time reaches about
    // 0.3533.
    const double afterGap = afterPause + static_cast<double>(clamp);
    // Step counts follow from multiples of 0.02 up to the frame time. The gap frame ends near
    // 0.3533 with 0.02 already done, which leaves 0.04 to 0.34, 16 steps. The next frame ends near
    // 0.3867 and adds 0.36 and 0.38. The resumed frame reaches 0.42 and adds 0.40 and 0.42; the
    // double-speed one reaches 0.4867 and adds 0.44, 0.46 and 0.48.
    const Frame frames[] = {
        {"first frame: no time passes, one fixed step at 0", 0.0, 1.0f, 0.0, 0.02f, 1},
        {"after-pause step", kTick, 1.0f, afterPause, 0.02f, 1},
        {"0.5 s gap clamped", 0.5, 1.0f, afterGap, clamp, 16},
        {"the clock's delta", kTick, 1.0f, afterGap + kTick, static_cast<float>(kTick), 2},
        {"scale 0 freezes", kTick, 0.0f, afterGap + kTick, 0.0f, 0},
        {"still frozen", kTick, 0.0f, afterGap + kTick, 0.0f, 0},
        {"scale 1 resumes from the frozen time", kTick, 1.0f, afterGap + 2 * kTick, static_cast<float>(kTick), 2},
        {"scale 2 doubles the clock's delta", kTick, 2.0f, afterGap + 4 * kTick, static_cast<float>(2 * kTick), 3},
        {"frames closer than 10 us still advance", 0.000001, 1.0f, afterGap + 4 * kTick + 0.00001, 0.00001f, 0},
    };
    double fixedTime = 0.0;
    // The very first step runs at fixed time 0, so it must not add a delta to the expected time.
    bool firstFixed = true;
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(f.what);
        g_Now += f.clockAdvance;
        // Set before the loop runs, so the new scale already applies to this frame.
        time.SetTimeScale(f.timeScale);
        g_FixedTimesSeen.clear();
        PlayerLoop();
        EXPECT_NEAR(time.GetCurTimeDouble(), f.time, 1e-7);
        EXPECT_NEAR(time.GetDeltaTime(), f.delta, 1e-6f);
        EXPECT_EQ(GetCameraLODFrameDelta(), time.GetDeltaTime()) << "camera culling steps LOD fades by the frame delta";
        // Frozen frames have a delta of 0; they report an inverse of 1 instead of dividing by
        // zero.
        EXPECT_EQ(time.GetInvDeltaTime(), time.GetDeltaTime() > 0.00001f ? 1.0f / time.GetDeltaTime() : 1.0f);
        EXPECT_FALSE(time.IsInFixedStep()) << "the fixed phase ends on the frame clock";
        ASSERT_EQ(static_cast<int>(g_FixedTimesSeen.size()), f.fixedSteps);
        // Fixed steps advance in exact multiples of the fixed delta and never
        // pass the frame time.
        for (double seen : g_FixedTimesSeen)
        {
            if (!firstFixed)
                fixedTime += time.GetFixedDeltaTime();
            firstFixed = false;
            EXPECT_DOUBLE_EQ(seen, fixedTime);
            EXPECT_LE(seen, time.GetCurTimeDouble());
        }
        EXPECT_GT(fixedTime + time.GetFixedDeltaTime(), time.GetCurTimeDouble()) << "no due step is left behind";
    }
    // Frames with scale 0 are counted too.
    EXPECT_EQ(time.GetFrameCount(), static_cast<int64_t>(sizeof(frames) / sizeof(frames[0])));
    // Real time follows the clock itself, untouched by the clamp, the pauses and the scale.
    EXPECT_NEAR(time.GetRealtimeSinceStartup(), g_Now, 1e-12);
}

TEST(TimeManager, SmoothingRestartsAfterPauseAndScaleNearOneFollowsTheClock)
{
    TimeManager& time = player_test::InstallTimeManager();
    time.Update();  // first frame
    g_Now += 0.1;
    time.Update();  // after pause: 0.02, smoothing restarted
    EXPECT_FLOAT_EQ(time.GetSmoothDeltaTime(), 0.02f) << "the first smoothed delta equals the delta";
    // The weight restarts after the after-pause frame: the next smoothed
    // delta is its delta again, then the weight grows to 0.36.
    g_Now += 0.05;
    time.Update();
    EXPECT_FLOAT_EQ(time.GetSmoothDeltaTime(), time.GetDeltaTime());
    EXPECT_NEAR(time.GetDeltaTime(), 0.05f, 1e-6f);
    g_Now += 0.04;
    time.Update();
    // The new delta's share is 0.2 / 0.36, about 0.556, so the result is 0.04 x 0.556 + 0.05 x
    // 0.444, about 0.0444.
    const float k = 0.2f / 0.36f;
    EXPECT_NEAR(time.GetSmoothDeltaTime(), 0.04f * k + 0.05f * (1.0f - k), 1e-6f);

    // 1.0000005 counts as 1: game time is the clock minus the zero point,
    // here exactly the clock's delta added to the frame time.
    time.SetTimeScale(1.0000005f);
    const double before = time.GetCurTimeDouble();
    g_Now += 0.03;
    time.Update();
    // The tolerance is tight on purpose: multiplying a float delta by the scale would be off by
    // far more than 1e-12.
    EXPECT_NEAR(time.GetCurTimeDouble() - before, 0.03, 1e-12);
    time.SetTimeScale(1.5f);
    g_Now += 0.03;
    const double before2 = time.GetCurTimeDouble();
    time.Update();
    // Any other scale goes through the float delta, 0.03 x 1.5 = 0.045, hence the looser
    // tolerance.
    EXPECT_NEAR(time.GetCurTimeDouble() - before2, static_cast<double>(0.03f * 1.5f), 1e-7);

    // A pause re-arms the 0.02 x scale step.
    time.SetAfterPauseFlag();
    g_Now += 5.0;
    const double before3 = time.GetCurTimeDouble();
    time.Update();
    // The 5 s that passed on the clock do not count; the frame advances by 0.03.
    EXPECT_NEAR(time.GetCurTimeDouble() - before3, 1.5 * 0.02, 1e-9);

    // Capture frame rate: every frame advances by 1 / rate x scale.
    time.SetCaptureFramerate(25);
    g_Now += 3.0;
    const double before4 = time.GetCurTimeDouble();
    time.Update();
    // Again the clock's 3 s are ignored: 1 / 25 x 1.5 = 0.06.
    EXPECT_NEAR(time.GetCurTimeDouble() - before4, (1.0f / 25.0f) * 1.5f, 1e-7);
    EXPECT_FLOAT_EQ(time.GetSmoothDeltaTime(), time.GetDeltaTime()) << "smoothing restarted after the pause";
    // A rate of 0 hands the frame delta back to the clock.
    time.SetCaptureFramerate(0);

    // Suspended: frames are counted, time stands.
    time.SetUpdateSuspended(true);
    const int64_t frames = time.GetFrameCount();
    const double frozen = time.GetCurTimeDouble();
    g_Now += 1.0;
    time.Update();
    EXPECT_EQ(time.GetFrameCount(), frames + 1);
    EXPECT_EQ(time.GetCurTimeDouble(), frozen);
}

TEST(TimeManager, FixedStepsAndLevelLoadOffsetAfterReset)
{
    TimeManager& time = player_test::InstallTimeManager();
    // Right after installation a step is already due, before any frame has been updated.
    EXPECT_TRUE(time.IsFixedStepDue()) << "the first fixed step is pending";
    // A successful step also switches the reported time to the fixed clock, which the next two
    // checks rely on.
    EXPECT_TRUE(time.StepFixedTime());
    EXPECT_EQ(time.GetCurTimeDouble(), 0.0) << "the first step runs at fixed time 0";
    EXPECT_TRUE(time.IsInFixedStep());
    EXPECT_FALSE(time.StepFixedTime()) << "nothing more is due until the frame time reaches the fixed delta";
    EXPECT_FALSE(time.IsFixedStepDue());

    time.Update();
    g_Now += 0.5;
    time.Update();  // 0.02
    // Makes the current game time, 0.02, the zero point of the level time and re-arms the
    // first-frame handling.
    time.OnSceneLoaded();
    EXPECT_NEAR(time.GetTimeSinceLevelLoad(), 0.0, 1e-12);
    g_Now += 0.1;
    time.Update();  // first frame after the load: no time passes
    EXPECT_NEAR(time.GetCurTimeDouble(), 0.02, 1e-12);
    g_Now += 0.1;
    time.Update();  // after-pause step again
    // Game time is now 0.04; less the 0.02 at which the level was loaded, that leaves 0.02.
    EXPECT_NEAR(time.GetTimeSinceLevelLoad(), 0.02, 1e-9);
}

TEST(TimeManager, SettingsAreCorrectedAndBadScalesRefused)
{
    struct Case
    {
        float fixed, maximum, particle;
        float wantFixed, wantMaximum, wantParticle;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fixed delta is held between 0.0001 and 10, and the other two are raised to at least the
    // corrected value. In the first row 20 becomes 10, and 0.5 and 0.03 both rise to 10, not to
    // 20; in the second only the maximum of 0.01 is too small and becomes 0.02.
    const Case cases[] = {
        {20.0f, 0.5f, 0.03f, 10.0f, 10.0f, 10.0f},
        {0.02f, 0.01f, 0.03f, 0.02f, 0.02f, 0.03f},
        {0.00001f, 0.1f, 0.00002f, 0.0001f, 0.1f, 0.0001f},
        {-1.0f, 0.5f, 0.5f, 0.0001f, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        TimeManager time;
        time.Reset();
        time.SetFixedDeltaTime(c.fixed);
        time.SetMaximumDeltaTime(c.maximum);
        time.SetMaximumParticleTimestep(c.particle);
        time.CheckConsistency();
        EXPECT_FLOAT_EQ(time.GetFixedDeltaTime(), c.wantFixed) << c.fixed;
        EXPECT_FLOAT_EQ(time.GetMaximumDeltaTime(), c.wantMaximum) << c.fixed;
        EXPECT_FLOAT_EQ(time.GetMaximumParticleTimestep(), c.wantParticle) << c.fixed;
    }
    TimeManager time;
    time.Reset();
    time.SetMaximumDeltaTime(nan);
    time.CheckConsistency();
    // Comparisons with NaN are false, so the lower limit does not catch it.
    EXPECT_TRUE(std::isnan(time.GetMaximumDeltaTime())) << "a NaN maximum is kept";

    // A NaN fixed delta never becomes due, so the fixed phase cannot spin.
    player_test::InstallTimeManager();
    TimeManager& t = GetTimeManager();
    t.SetFixedDeltaTime(nan);
    // The pending first step does not depend on the fixed delta, so it runs even with NaN.
    EXPECT_TRUE(t.StepFixedTime()) << "the pending first step";
    g_Now += 1.0;
    // The first update lets no time pass; the second takes the after-pause step, so the frame time
    // has moved on when the loop below asks for steps.
    t.Update();
    t.Update();
    int steps = 0;
    // The cap of 1000 turns an endless fixed phase into a failed check instead of a hanging test.
    while (t.StepFixedTime() && steps < 1000)
        ++steps;
    EXPECT_EQ(steps, 0);

    g_Errors.clear();
    SetLogEntryCallback(&player_test::RecordErrors);
    t.SetTimeScale(0.5f);
    t.SetTimeScale(-1.0f);
    SetLogEntryCallback(nullptr);
    // The refused -1 leaves the earlier 0.5 in place and logs exactly one error.
    EXPECT_EQ(t.GetTimeScale(), 0.5f);
    EXPECT_EQ(g_Errors, std::vector<std::string>{"Time.timeScale is out of range. The value cannot be less than 0.0"});
    // NaN is not less than 0, so it passes the range check that stopped -1.
    t.SetTimeScale(nan);
    EXPECT_TRUE(std::isnan(t.GetTimeScale())) << "NaN is stored";
}
}
