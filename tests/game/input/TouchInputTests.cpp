/*
 * Drives the touch readers frame by frame with scripted fingers and checks what they report: touch
 * phase, gesture, steering and glide. A test replaces the fixture's finger list and calls Update
 * once per frame, so each step compares the new list with what the reader kept from earlier ones.
 * The readers also take their state from the installed session, the screen metrics, the saved
 * sensitivity and the touch tunables, which is why the order of the steps and of the settings
 * matters.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "tests/game/input/InputTestSupport.h"

namespace
{
using namespace Game;
using inputtest::Finger;

class TouchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session = rt::New<inputtest::TestSession>();
        InputSession::Set(session);
        // The metrics and save data are reached through Services rather than owned by the fixture.
        // Tests change them (a height of 1000, a sensitivity index of 4), so each set-up writes
        // them again.
        Ref<ScreenMetrics> m = Services::GetScreenMetrics();
        m->SetScreenWidth(1920);
        m->SetScreenHeight(1080);
        m->SetAspectFactor(1.0f);
        m->SetHeightStretch(1.0f);
        Services::GetSaveData()->SetValue(6, 2);  // sensitivity multiplier 1
        reader = rt::New<inputtest::ScriptedDragInput>();
        // The reader keeps the address of the fixture's vector, so Step only has to replace the
        // contents before it calls Update.
        reader->fingers = &fingers;
    }
    void TearDown() override { InputSession::Set(nullptr); }
    void Step(std::vector<Finger> now, float dt = 1.0f / 60.0f)
    {
        fingers = std::move(now);
        reader->Update(dt);
    }
    std::vector<Finger> fingers;
    Ref<inputtest::TestSession> session;
    Ref<inputtest::ScriptedDragInput> reader;
    // Members initialise in declaration order: the tunables must stay above the two distances read
    // from them.
    const TouchValues tunables = TouchValues::Read();
    // Pixels on the 1920-wide test screen.
    const float swipe = tunables.swipeDistance;
    const float radius = tunables.dragRadius;
};

TEST_F(TouchTest, QuickTapBeginsInOneUpdateAndEndsInTheNext)
{
    EXPECT_EQ(reader->GetIdleTime(), FLT_MAX);
    Step({});
    Step({});
    EXPECT_EQ(reader->GetIdleTime(), FLT_MAX);  // adding frame times leaves it unchanged
    EXPECT_EQ(reader->GetPhase(), 0);
    EXPECT_FALSE(reader->IsTouching());

    // The centre of the screen is (0, 0) of the 1920 x 1080 reference frame.
    Step({{4, 960, 540}});
    EXPECT_EQ(reader->GetPhase(), 1);
    EXPECT_TRUE(reader->IsBegan());
    EXPECT_TRUE(reader->IsTouching());
    EXPECT_EQ(reader->GetIdleTime(), 0.0f);
    EXPECT_FALSE(reader->IsReleasedIn(-10, -10, 20, 20));
    Step({});
    EXPECT_EQ(reader->GetPhase(), 3);
    EXPECT_TRUE(reader->IsEnded());
    EXPECT_TRUE(reader->IsReleasedIn(-10, -10, 20, 20));
    EXPECT_FALSE(reader->IsReleasedIn(0.5f, -10, 20, 20));  // the left edge is inside, beyond it is not
    Step({});
    EXPECT_EQ(reader->GetPhase(), 0);
    EXPECT_FALSE(reader->IsReleasedIn(-10, -10, 20, 20));
    // The release frame and the empty frame after it each add 1/60 s.
    EXPECT_FLOAT_EQ(reader->GetIdleTime(), 2.0f / 60.0f);
}

TEST_F(TouchTest, DragsTurnIntoOneSwipeHorizontalFirst)
{
    // Truncating and adding one gives the first whole pixel strictly past the limit: 20.0 and 20.5
    // both become 21.
    const int32_t r = static_cast<int32_t>(radius) + 1;
    const int32_t s = static_cast<int32_t>(swipe) + 1;
    const struct
    {
        const char* name;
        int32_t dx, dy;
        // Expected codes: 1 is a drag still running, 2 up, 3 down, 4 left, 5 right; 0 means no
        // gesture yet and 6 a swipe already reported.
        int32_t gesture;
    } cases[] = {
        {"right", s, 0, 5}, {"left", -s, 0, 4}, {"down", 0, -s, 3}, {"up", 0, s, 2}, {"diagonal counts as horizontal", s, s, 5},
        {"short of the swipe distance", s - 2, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        reader->Reset();
        Step({{1, 500, 500}});
        Step({{1, 500 + r / 2, 500}});
        EXPECT_EQ(reader->GetGesture(), 0);  // within the drag radius
        EXPECT_EQ(reader->GetFrameDeltaX(), static_cast<float>(r / 2));
        Step({{1, 500 + r, 500}});
        ASSERT_EQ(reader->GetGesture(), 1);
        ZeruzEngine::Vector2 drag;
        // dx and dy count from the point where the drag began, while the down offset counts from
        // the first touch and so includes r. The short case stays a drag although its down offset
        // is r + s - 2.
        Step({{1, 500 + r + c.dx, 500 + c.dy}});
        EXPECT_EQ(reader->GetGesture(), c.gesture);
        EXPECT_EQ(reader->GetDownOffsetX(), static_cast<float>(r + c.dx));
        if (c.gesture == 1)
        {
            ASSERT_TRUE(reader->TryGetDragVector(drag));
            EXPECT_EQ(drag.x, static_cast<float>(c.dx));
            continue;
        }
        EXPECT_FALSE(reader->TryGetDragVector(drag));
        Step({{1, 500 + r + c.dx, 500 + c.dy}});
        EXPECT_EQ(reader->GetGesture(), 6);  // reported once
        // Another full swipe distance with the same finger gives no second swipe.
        Step({{1, 500 + r + 2 * c.dx, 500 + 2 * c.dy}});
        EXPECT_EQ(reader->GetGesture(), 6);
    }
}

TEST_F(TouchTest, ANewFingerTakesThePrimaryAndGivesItBackAfterItsEnd)
{
    Step({{1, 100, 100}});
    Step({{1, 100, 100}});
    fingers = {{1, 100, 100}, {2, 800, 300}};
    reader->Update(1.0f / 60.0f);
    EXPECT_EQ(reader->GetCurrentX(), 800.0f);
    EXPECT_EQ(reader->GetPhase(), 1);
    Step({{1, 100, 100}, {2, 800, 300}});
    Step({{1, 110, 100}});  // the second finger lifts
    EXPECT_EQ(reader->GetPhase(), 3);
    // In the frame of the lift the reader still shows the second finger at its last place,
    // although the first has moved to 110. The next frame returns to the first finger in phase 2,
    // not 1, since it never lifted.
    EXPECT_EQ(reader->GetCurrentPosition().x, 800.0f);
    Step({{1, 120, 100}});
    EXPECT_EQ(reader->GetPhase(), 2);
    EXPECT_EQ(reader->GetCurrentX(), 120.0f);

    // More fingers than records: the extra one is not tracked.
    Step({{1, 120, 100}, {3, 1, 1}, {4, 2, 2}, {5, 3, 3}, {6, 4, 4}, {7, 5, 5}});
    // Finger 6, at x = 4, is the newest to get a record, beside 1, 3, 4 and 5; finger 7 would have
    // read 5.
    EXPECT_EQ(reader->GetCurrentX(), 4.0f);
    EXPECT_TRUE(reader->IsAnyBegan(true));
}

TEST_F(TouchTest, DragSteeringFollowsTheFingerAndGlides)
{
    const float g = tunables.gain;
    // 10 pixels are 1 % of a 1000-pixel screen height.
    Services::GetScreenMetrics()->SetScreenHeight(1000);
    Step({{1, 500, 500}});
    EXPECT_EQ(reader->GetStickX(), 0.0f);  // a touch that has just begun does not steer
    Step({{1, 500 + 10, 500}});
    // The same drag feeds both values with different caps: the stick stops at 1, the glide at its
    // tunable limit.
    EXPECT_NEAR(reader->m_fStickX, std::min(0.01f * g, 1.0f), 1e-6f);
    EXPECT_NEAR(reader->m_fGlideX, std::min(0.01f * g, tunables.glideLimit), 1e-6f);
    EXPECT_EQ(reader->GetStickY(), 0.0f);
    Step({{1, 510, 500}});
    EXPECT_EQ(reader->GetStickX(), 0.0f);  // a still finger does not steer

    // The sensitivity setting multiplies the drag.
    Services::GetSaveData()->SetValue(6, 4);
    Step({{1, 520, 500}});
    EXPECT_NEAR(reader->m_fStickX, std::min(0.01f * reader->Sensitivity() * g, 1.0f), 1e-6f);
    EXPECT_EQ(reader->Sensitivity(), (*reader->m_hSensitivity)[4]);

    // Without an active level everything is cleared each frame.
    session->levelActive = false;
    // These 40 pixels would steer in an active level.
    Step({{1, 560, 500}});
    EXPECT_EQ(reader->m_fStickX, 0.0f);
    EXPECT_EQ(reader->m_fGlideX, 0.0f);
}

TEST_F(TouchTest, GlidesBelowOneAreNoneAndSlowModeHalvesTheDecay)
{
    // 0.9 on both axes after a release counts as no glide.
    Step({{1, 500, 500}});
    Step({{1, 500, 500}});
    // The length of (0.9, 0.9) is about 1.27, so this passes only if each axis is held against 1
    // by itself.
    reader->m_fGlideX = reader->m_fGlideY = 0.9f;
    reader->m_bGliding = true;
    Step({});
    EXPECT_FALSE(reader->m_bGliding);
    EXPECT_EQ(reader->m_fStickX, 0.0f);
    EXPECT_EQ(reader->m_fGlideX, 0.0f);

    const float d = tunables.glideDecay, dt = 0.1f;
    for (const bool slow : {false, true})
    {
        SCOPED_TRACE(slow ? "slow" : "normal");
        reader->Reset();
        reader->SetForceGlide(slow);
        reader->m_fGlideX = 2.5f;
        // The last drag's steering caps the normal glide: 2.5 would saturate the stick at 1, but
        // 0.4 holds it there. In slow mode the cap is not applied.
        reader->m_fLastAbsX = 0.4f;
        reader->m_bGliding = true;
        Step({}, dt);
        EXPECT_NEAR(reader->m_fGlideX, 2.5f - (slow ? d / 2.0f : d) * dt, 1e-6f);
        // The glide steers, bounded by the last drag's steering unless slow.
        EXPECT_NEAR(reader->m_fStickX, slow ? 1.0f : 0.4f, 1e-6f);
        // A new touch does not steer while the glide runs.
        Step({{1, 10, 10}}, dt);
        Step({{1, 90, 10}}, dt);
        EXPECT_NEAR(reader->m_fStickX, slow ? 1.0f : 0.4f, 1e-6f);
    }
}

TEST_F(TouchTest, AReleaseGlidesUnlessThePlayerRestsInItsStoredState)
{
    for (const bool stored : {false, true})
    {
        SCOPED_TRACE(stored ? "stored state" : "moving");
        reader->Reset();
        session->player = true;
        session->storedState = stored;
        Step({{1, 500, 500}});
        for (int i = 1; i <= 4; ++i)
            Step({{1, 500 + 40 * i, 500}});
        // Read before the release, because the release frame's stick is the smaller of the glide
        // and this value.
        const float last = reader->m_fLastAbsX;
        // A glide below 1 would not start on release, and the moving case would then prove
        // nothing.
        ASSERT_GE(reader->m_fGlideX, 1.0f);
        Step({});
        EXPECT_EQ(reader->m_bGliding, !stored);
        EXPECT_EQ(reader->m_fStickX, stored ? 0.0f : std::min(reader->m_fGlideX, last));
    }
}

TEST_F(TouchTest, SmoothReaderBlendsTheDragAndHalvesOutsidePlay)
{
    auto smooth = rt::New<inputtest::ScriptedSmoothInput>();
    smooth->fingers = &fingers;
    const float g = tunables.gain;
    fingers = {{1, 100, 100}};
    smooth->Update(0.016f);
    fingers = {{1, 120, 100}};
    smooth->Update(0.016f);
    // This reader measures the drag as a share of the screen width, 20 of 1920 pixels; the drag
    // reader above uses the height.
    const float u = 20.0f / 1920.0f;
    // The new delta weighs 0.8 and the previous smoothed one 0.2, which is still zero here.
    EXPECT_NEAR(smooth->m_vSmoothedDelta.x, 0.8f * u, 1e-7f);
    EXPECT_NEAR(smooth->m_fStickX, std::min(g * 0.8f * u, 1.0f), 1e-6f);
    session->inPlay = false;
    fingers = {{1, 140, 100}};
    smooth->Update(0.016f);
    // Outside play only the new share is halved, not the carried one: 0.4 u + 0.16 u = 0.56 u.
    EXPECT_NEAR(smooth->m_vSmoothedDelta.x, 0.8f * u * 0.5f + 0.2f * 0.8f * u, 1e-7f);
}
}  // namespace

ZERUZ_REGISTER(inputtest::TestSession)
ZERUZ_REGISTER(inputtest::ScriptedDragInput)
ZERUZ_REGISTER(inputtest::ScriptedSmoothInput)
