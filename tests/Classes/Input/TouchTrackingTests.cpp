/*
 * Feeds host finger events and raw shell touches to the touch tracker and checks which touches a
 * frame reports. Events come in through HandleHostInputEvent or ProcessTouches; Frame then
 * advances the pool once and copies what it exposes. The host's finger ids and the slot ids in a
 * snapshot are separate, and several tests depend on the difference. With tracking off, the same
 * events must turn into GUI mouse events instead. The last test reads device capabilities in child
 * processes, because those answers are cached.
 */
#include "Classes/Input/TouchTracking.h"
#include "Classes/Services/DeviceInfo.h"

#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/app/Application.h"
#include "platform/foundation/Foundation.h"
#include "tests/support/DeathTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Errors;

bool CaptureLog(const LogEntry& entry)
{
    g_Errors.emplace_back(entry.message);
    return false;
}

// Screen: 320 x 480 points, rendered at 640 x 960 pixels.
constexpr float kW = 640.0f, kH = 960.0f;
// Points count from the top left and pixels from the bottom left, so y is flipped as well as
// scaled: point (100, 200) is pixel (200, 560).
float PixelX(float px) { return kW * px / 320.0f; }
float PixelY(float py) { return kH * (1.0f - py / 480.0f); }

// The id is the host's finger id. It ties a begin to its later moves and end, and is not the
// touchId that a snapshot reports.
app::InputEvent Finger(app::InputEvent::Type type, int id, float x, float y, double time)
{
    app::InputEvent e;
    e.type = type;
    e.touchId = id;
    e.x = x;
    e.y = y;
    e.time = time;
    return e;
}

class TouchTrackingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetTouchTrackingEnabled(true);
        SetHostTouchScreenSize(320.0f, 480.0f);
        SetTouchScreenPixelSizeSource([](float& w, float& h) { w = kW; h = kH; });
        // The host layer's fingers and the tracker's slots are separate state, so both are reset.
        ResetHostTouches();
        ResetInput();
        GetGUIEventManager().Clear();
        g_Errors.clear();
        SetLogEntryCallback(CaptureLog);
    }
    void TearDown() override
    {
        SetLogEntryCallback(nullptr);
        ResetHostTouches();
        ResetInput();
        GetGUIEventManager().Clear();
    }

    // Stands for one game frame. A call moves the phases on, so calling it again just to look
    // twice would give a different result.
    static std::vector<TouchPublicData> Frame()
    {
        UpdateTouchPool();
        std::vector<TouchPublicData> out(GetTouchCount());
        for (uint32_t i = 0; i < out.size(); ++i)
            EXPECT_TRUE(GetTouch(i, out[i]));
        return out;
    }
};

using T = app::InputEvent;

TEST_F(TouchTrackingTest, PhasesAcrossFrames)
{
    struct Step { std::vector<app::InputEvent> events; std::vector<int32_t> phases; };
    struct Case { const char* name; std::vector<Step> frames; };
    // An end that arrives in the same frame as its begin is held back for one frame, so that
    // neither phase is lost. An ended or cancelled touch is listed for one frame and then drops
    // out; in the last case this moves the surviving finger from index 1 to index 0.
    const Case cases[] = {
        {"begin and end within one frame",
         {{{Finger(T::kTouchBegan, 1, 10, 10, 1.0), Finger(T::kTouchEnded, 1, 10, 10, 1.01)}, {kTouchPhaseBegan}},
          {{}, {kTouchPhaseEnded}},
          {{}, {}}}},
        {"still finger becomes stationary, then ends",
         {{{Finger(T::kTouchBegan, 1, 10, 10, 1.0)}, {kTouchPhaseBegan}},
          {{}, {kTouchPhaseStationary}},
          {{Finger(T::kTouchMoved, 1, 12, 10, 1.05)}, {kTouchPhaseMoved}},
          {{Finger(T::kTouchCancelled, 1, 12, 10, 1.1)}, {kTouchPhaseCancelled}},
          {{}, {}}}},
        {"two fingers keep their slots",
         {{{Finger(T::kTouchBegan, 7, 10, 10, 1.0), Finger(T::kTouchBegan, 9, 50, 50, 1.0)},
           {kTouchPhaseBegan, kTouchPhaseBegan}},
          {{Finger(T::kTouchEnded, 7, 10, 10, 1.02)}, {kTouchPhaseEnded, kTouchPhaseStationary}},
          {{Finger(T::kTouchMoved, 9, 60, 50, 1.04)}, {kTouchPhaseMoved}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetHostTouches();
        ResetInput();
        for (size_t f = 0; f < c.frames.size(); ++f)
        {
            for (const auto& e : c.frames[f].events)
                HandleHostInputEvent(e);
            // Called for steps without events too, because the passing of a frame alone turns
            // Began into Stationary and releases an end that was held back.
            const auto snap = Frame();
            ASSERT_EQ(snap.size(), c.frames[f].phases.size()) << "frame " << f;
            for (size_t i = 0; i < snap.size(); ++i)
                EXPECT_EQ(snap[i].phase, c.frames[f].phases[i]) << "frame " << f << " touch " << i;
        }
    }
    EXPECT_TRUE(g_Errors.empty());
}

TEST_F(TouchTrackingTest, PositionsAndDeltasAccumulateWithinAFrame)
{
    HandleHostInputEvent(Finger(T::kTouchBegan, 1, 100, 200, 2.0));
    auto snap = Frame();
    ASSERT_EQ(snap.size(), 1u);
    EXPECT_FLOAT_EQ(snap[0].position[0], PixelX(100));
    EXPECT_FLOAT_EQ(snap[0].position[1], PixelY(200));
    EXPECT_FLOAT_EQ(snap[0].rawPosition[0], 100.0f);
    EXPECT_FLOAT_EQ(snap[0].rawPosition[1], 200.0f);
    EXPECT_FLOAT_EQ(snap[0].pressure, 1.0f);

    snap = Frame();
    ASSERT_EQ(snap.size(), 1u);
    EXPECT_EQ(snap[0].phase, kTouchPhaseStationary);
    EXPECT_FLOAT_EQ(snap[0].positionDelta[0], 0.0f);
    EXPECT_FLOAT_EQ(snap[0].positionDelta[1], 0.0f);

    // Two moves in one frame add up: x goes from 100 to 130 points, which is 60 pixels, and y from
    // 200 to 180 points, which is 40 pixels upward and so positive.
    HandleHostInputEvent(Finger(T::kTouchMoved, 1, 110, 190, 2.25));
    HandleHostInputEvent(Finger(T::kTouchMoved, 1, 130, 180, 2.5));
    snap = Frame();
    ASSERT_EQ(snap.size(), 1u);
    EXPECT_EQ(snap[0].phase, kTouchPhaseMoved);
    EXPECT_FLOAT_EQ(snap[0].positionDelta[0], PixelX(130) - PixelX(100));
    EXPECT_FLOAT_EQ(snap[0].positionDelta[1], PixelY(180) - PixelY(200));
    // Runs from the last event at 2.0 s to 2.5 s; the stationary frame in between does not restart
    // it.
    EXPECT_NEAR(snap[0].timeDelta, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(snap[0].position[0], PixelX(130));
}

TEST_F(TouchTrackingTest, IdsFollowSlotsAndOverflowIsDropped)
{
    // The x position equals the loop index, so the snapshot can show which finger got which slot:
    // host id 1000 + i gets touch id i.
    for (int i = 0; i < kMaxTouches; ++i)
        HandleHostInputEvent(Finger(T::kTouchBegan, 1000 + i, float(i), 5, 1.0));
    EXPECT_TRUE(g_Errors.empty());
    // One finger more than there are slots. It is logged and dropped, and the touches already held
    // stay as they were.
    HandleHostInputEvent(Finger(T::kTouchBegan, 5000, 300, 300, 1.0));
    ASSERT_EQ(g_Errors.size(), 1u);
    EXPECT_EQ(g_Errors[0], "Out of free touches!");

    auto snap = Frame();
    ASSERT_EQ(snap.size(), size_t(kMaxTouches));
    for (int i = 0; i < kMaxTouches; ++i)
    {
        EXPECT_EQ(snap[i].touchId, i);
        EXPECT_FLOAT_EQ(snap[i].rawPosition[0], float(i));
    }
    EXPECT_EQ(CountActiveTouches(), kMaxTouches);
    TouchPublicData last{};
    EXPECT_TRUE(GetTouch(GetTouchCount() - 1, last));
    EXPECT_EQ(last.touchId, kMaxTouches - 1);
    EXPECT_FALSE(GetTouch(GetTouchCount(), last));

    // Slot 0 frees and the next new finger takes id 0 again.
    HandleHostInputEvent(Finger(T::kTouchEnded, 1000, 0, 5, 1.1));
    snap = Frame();
    EXPECT_EQ(snap[0].phase, kTouchPhaseEnded);
    // An ended touch is still listed in this frame but no longer counts as active, so the two
    // counts differ by one.
    EXPECT_EQ(CountActiveTouches(), kMaxTouches - 1);
    // The end was reported by the Frame call above, so the slot is free and this finger is no
    // overflow; the error count stays at 1.
    HandleHostInputEvent(Finger(T::kTouchBegan, 6000, 77, 7, 1.2));
    snap = Frame();
    ASSERT_EQ(snap.size(), size_t(kMaxTouches));
    EXPECT_EQ(snap[0].touchId, 0);
    EXPECT_EQ(snap[0].phase, kTouchPhaseBegan);
    EXPECT_FLOAT_EQ(snap[0].rawPosition[0], 77.0f);
    EXPECT_EQ(g_Errors.size(), 1u);
}

TEST_F(TouchTrackingTest, TapCounts)
{
    struct Case { const char* name; double secondStart; float secondX; int expected; };
    // The delay runs from the first release at 10.05 s and the distance from x = 50. So 0.2 s and
    // 2 points still make a second tap, while 0.8 s or 100 points start again at 1.
    const Case cases[] = {
        {"quick tap in place", 0.2, 52, 2},
        {"too late", 0.8, 50, 1},
        {"too far", 0.2, 150, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetHostTouches();
        ResetInput();
        HandleHostInputEvent(Finger(T::kTouchBegan, 1, 50, 50, 10.0));
        HandleHostInputEvent(Finger(T::kTouchEnded, 1, 50, 50, 10.05));
        auto snap = Frame();
        ASSERT_EQ(snap.size(), 1u);
        EXPECT_EQ(snap[0].tapCount, 1);
        // Lets the frame pass in which the first tap reports its end, so the next snapshot holds
        // the second tap alone.
        Frame();
        // A different finger id on purpose: the count goes by time and place, not by finger.
        HandleHostInputEvent(Finger(T::kTouchBegan, 2, c.secondX, 50, 10.05 + c.secondStart));
        snap = Frame();
        ASSERT_EQ(snap.size(), 1u);
        EXPECT_EQ(snap[0].tapCount, c.expected);
    }
}

TEST_F(TouchTrackingTest, IgnoredViewsAndLostTouches)
{
    TouchView toolbar{0, 400, 320, 80};
    auto t = std::make_shared<ShellTouch>();
    t->view = &toolbar;
    t->phase = kTouchPhaseBegan;
    t->timestamp = 1.0;
    // Policy 0 makes the tracker ignore touches on this view. The same object, still in its begin
    // phase, is accepted under policy 2 below, so the ignored send did not register it.
    SetViewTouchPolicy(&toolbar, 0);
    ProcessTouches({t}, {t});
    EXPECT_TRUE(Frame().empty());

    SetViewTouchPolicy(&toolbar, 2);
    ProcessTouches({t}, {t});
    auto snap = Frame();
    ASSERT_EQ(snap.size(), 1u);
    EXPECT_EQ(snap[0].phase, kTouchPhaseBegan);

    // A second touch's event no longer lists the first: it was lost and is cancelled.
    auto u = std::make_shared<ShellTouch>();
    u->view = &toolbar;
    u->phase = kTouchPhaseBegan;
    u->timestamp = 1.1;
    ProcessTouches({u}, {u});
    snap = Frame();
    ASSERT_EQ(snap.size(), 2u);
    EXPECT_EQ(snap[0].phase, kTouchPhaseCancelled);
    EXPECT_EQ(snap[1].phase, kTouchPhaseBegan);
    snap = Frame();
    ASSERT_EQ(snap.size(), 1u);
    // The remaining touch is now at index 0 but keeps id 1, because the id is the slot and not the
    // place in the list.
    EXPECT_EQ(snap[0].touchId, 1);
}

TEST_F(TouchTrackingTest, WithoutTrackingTouchesBecomeGUIMouseEvents)
{
    SetTouchTrackingEnabled(false);
    HandleHostInputEvent(Finger(T::kTouchBegan, 3, 10, 40, 1.0));
    HandleHostInputEvent(Finger(T::kTouchMoved, 3, 20, 60, 1.1));
    HandleHostInputEvent(Finger(T::kTouchEnded, 3, 20, 60, 1.2));
    EXPECT_TRUE(Frame().empty());

    struct Expect { int64_t type; float x, y; int clicks; };
    // GUI positions are pixels from the top, unlike touch positions, so kH - PixelY undoes the
    // flip: point (20, 60) gives (40, 120). The drag carries no click and, like the other two, a
    // zero delta, although the finger has moved.
    const Expect expected[] = {{InputEvent::kMouseDown, 20.0f, 80.0f, 1},
                               {InputEvent::kMouseDrag, PixelX(20), kH - PixelY(60), 0},
                               {InputEvent::kMouseUp, PixelX(20), kH - PixelY(60), 1}};
    GUIEventManager& q = GetGUIEventManager();
    ASSERT_EQ(q.GetEventCount(), 3);
    for (const Expect& e : expected)
    {
        InputEvent ev;
        ASSERT_TRUE(q.GetNextEvent(ev));
        EXPECT_EQ(ev.type, e.type);
        EXPECT_FLOAT_EQ(ev.mousePosition[0], e.x);
        EXPECT_FLOAT_EQ(ev.mousePosition[1], e.y);
        EXPECT_EQ(ev.clickCount, e.clicks);
        EXPECT_EQ(ev.button, 0);
        EXPECT_EQ(ev.displayIndex, 0);
        EXPECT_FLOAT_EQ(ev.pressure, 1.0f);
        EXPECT_FLOAT_EQ(ev.delta[0], 0.0f);
    }
}
} // namespace

namespace
{
TEST_F(TouchTrackingTest, LocationViewFollowsThePolicy)
{
    TouchView child{100, 100, 50, 50};
    struct Case { int policy; float rawX, rawY, pixelX, pixelY; };
    // The view begins at (100, 100). Under policy 2 the touch at (120, 130) is local (20, 30),
    // scaled by the view's own 50 x 50 size to 640 * 20 / 50 = 256 and 960 * (1 - 0.6) = 384.
    // Under policy 1 it stays (120, 130), which is pixel (240, 700).
    const Case cases[] = {
        {2, 20, 30, kW * 20 / 50, kH * (1 - 30.0f / 50)},   // own coordinate space
        {1, 120, 130, PixelX(120), PixelY(130)},           // the engine view's
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.policy);
        ResetInput();
        SetViewTouchPolicy(&child, c.policy);
        auto t = std::make_shared<ShellTouch>();
        t->view = &child;
        t->phase = kTouchPhaseBegan;
        t->location[0] = t->previousLocation[0] = 120;
        t->location[1] = t->previousLocation[1] = 130;
        ProcessTouches({t}, {t});
        const auto snap = Frame();
        ASSERT_EQ(snap.size(), 1u);
        EXPECT_FLOAT_EQ(snap[0].rawPosition[0], c.rawX);
        EXPECT_FLOAT_EQ(snap[0].rawPosition[1], c.rawY);
        EXPECT_FLOAT_EQ(snap[0].position[0], c.pixelX);
        EXPECT_FLOAT_EQ(snap[0].position[1], c.pixelY);
    }
    SetViewTouchPolicy(&child, 2);
}
} // namespace

namespace
{
// In a child process: the device's stylus and pressure answers as an exit
// code (1 stylus, 2 pressure), computed from a fresh profile.
void ExitWithStylusAnswers(const char* model, const char* version)
{
    foundation::DeviceProfile profile;
    std::string error;
    // Code 100 lies outside the possible answers 0 to 3, so a profile that fails to parse cannot
    // pass for a result.
    if (!foundation::ParseDeviceProfile(std::string("model = ") + model + "\nsystemName = iOS\nsystemVersion = " + version + "\n", profile, error))
        exit(100);
    foundation::SetCurrentDeviceProfile(profile);
    // Has to follow the new profile: answers cached earlier would otherwise still describe the
    // previous device.
    ResetDeviceInfoCaches();
    exit((IsStylusSupported() ? 1 : 0) | (IsTouchPressureSupported() ? 2 : 0));
}
}

// A pencil-capable model (generations 27, 30, 35, 36) on system 9.1 or later
// takes a stylus, and with it touch pressure; other models and older systems
// do not.
TEST(TouchCapabilities, AStylusFollowsThePencilCapableModelsOnSystemNinePointOneOrLater)
{
    // The two answers come as a pair, 3 or 0. Version 9.0 sits just under the limit, and 14.4
    // would rank below 9.1 if versions were compared as text.
    const struct
    {
        const char* model;
        const char* version;
        int expected;
    } cases[] = {
        {"iPad6,7", "14.4", 3}, {"iPad6,3", "9.1", 3}, {"iPad7,2", "12.0", 3}, {"iPad7,4", "11.2", 3},
        {"iPad6,7", "9.0", 0},  {"iPad6,11", "14.4", 0}, {"iPhone10,3", "14.4", 0},
    };
    // Each row runs in its own process, so the profile and caches it sets cannot affect the next
    // row or another test.
    for (const auto& c : cases)
        ZERUZ_EXPECT_EXIT(ExitWithStylusAnswers(c.model, c.version), testing::ExitedWithCode(c.expected), "") << c.model << " " << c.version;
}
