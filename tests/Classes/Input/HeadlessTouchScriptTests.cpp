// Touches written in the headless host's event script, delivered by the host
// at their virtual times and read back once per display-link tick, as the
// frame driver does.
#include "Classes/Input/TouchTracking.h"

#include "Classes/Input/HardwareKeyboard.h"
#include "Classes/Input/InputSetup.h"
#include "Runtime/Input/InputManager.h"
#include "platform/controller/GameController.h"
#include "platform/motion/MotionManager.h"

#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/app/DisplayLink.h"
#include "platform/host/headless/HeadlessHost.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A global because the log callback is a plain function with no object to write to. SetUp empties
// it, so entries from an earlier test cannot fail this one.
std::vector<std::string> g_ScriptErrors;
// Keeps every entry whatever its kind, so an empty list means that nothing at all was logged while
// the callback was set.
bool CaptureScriptLog(const LogEntry& entry)
{
    g_ScriptErrors.emplace_back(entry.message);
    return false;
}

struct FrameRecord
{
    std::vector<TouchPublicData> touches;
    bool keyA = false;
};

// Records what the engine side sees at each tick, with touch tracking on or off as the test asks.
class TouchApp : public app::ApplicationDelegate
{
public:
    TouchApp(bool tracking, std::vector<FrameRecord>& frames) : m_Tracking(tracking), m_Frames(frames) {}
    bool DidFinishLaunchingWithOptions(app::Application& a, const app::LaunchOptions&) override
    {
        SetTouchTrackingEnabled(m_Tracking);
        SetHostTouchScreenSize(320.0f, 480.0f);
        // With 320 by 480 points above and 640 by 960 pixels here, one point is two pixels on both
        // axes. The expected pixel positions in the tests rest on this factor.
        SetTouchScreenPixelSizeSource([](float& w, float& h) { w = 640.0f; h = 960.0f; });
        ResetHostTouches();
        ResetInput();
        a.SetInputEventHandler(HandleHostInputEvent);
        SetupHostInput(a, nullptr);
        // Touches and keys are brought up to date before anything is read, so a record never mixes
        // this tick's input with the last one's.
        m_Link = std::make_unique<app::DisplayLink>([this](app::DisplayLink&) {
            UpdateTouchPool();
            ProcessKeyboard();
            FrameRecord f;
            f.keyA = GetInputManager().GetKey('a');
            // The vector is sized first because GetTouch fills an existing element by index.
            f.touches.resize(GetTouchCount());
            for (uint32_t i = 0; i < f.touches.size(); ++i)
                GetTouch(i, f.touches[i]);
            m_Frames.push_back(f);
        });
        m_Link->AddToRunLoop(a.GetRunLoop());
        return true;
    }

private:
    bool m_Tracking;
    std::vector<FrameRecord>& m_Frames;
    std::unique_ptr<app::DisplayLink> m_Link;
};

class HeadlessTouchScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_ScriptErrors.clear();
        SetLogEntryCallback(CaptureScriptLog);
        GetGUIEventManager().Clear();
    }
    void TearDown() override
    {
        // Removed first, so that nothing logged by the resets below is collected.
        SetLogEntryCallback(nullptr);
        SetTouchScreenPixelSizeSource(nullptr);
        SetTouchTrackingEnabled(false);
        ResetHostTouches();
        ResetHostKeys();
        ClearHardwareKeys();
        SetKeyboardClock(nullptr);
        // The input manager is shared by the whole process: a key still held when a run stops
        // would otherwise read as down in the next test.
        GetInputManager() = InputManager();
        motion::SetSensorSource(motion::SensorSource::kNone);
        gc::SetControllerSource(gc::ControllerSource::kNone);
        ResetInput();
        GetGUIEventManager().Clear();
    }
    // Runs the script on a 10 Hz virtual display for the given ticks.
    std::vector<FrameRecord> Run(const std::string& script, int ticks, bool tracking = true)
    {
        zeruz_test::TempDir dir;
        headless::HeadlessOptions options;
        options.framesPerSecond = 10;
        options.eventScript = dir.Write("events.txt", script);
        headless::HeadlessHost host(options);
        host.terminateAfterTicks = ticks;
        // Declared before the application, whose delegate keeps a reference to it, and so
        // destroyed after it.
        std::vector<FrameRecord> frames;
        app::Application application(host, std::make_unique<TouchApp>(tracking, frames));
        EXPECT_EQ(application.Run(), 0);
        return frames;
    }
};

TEST_F(HeadlessTouchScriptTest, PhasesAcrossFramesAndTapCounts)
{
    // Frame n is read at (n + 1) / 10 s, so the touch begun at 0.05 is in frame 0 and its end at
    // 0.35 in frame 3. Touch 2 begins and ends before the tick at 0.5: frame 4 reports only the
    // begin, and the end is held back to frame 5 so that neither phase is lost.
    const std::vector<FrameRecord> frames = Run(
        "0.05 touch-began 1 100 100\n"
        "0.15 touch-moved 1 110 100\n"
        "0.35 touch-ended 1 110 100\n"
        "# a second tap close by and soon after: tap count 2, begun and ended in one frame\n"
        "0.45 touch-began 2 112 102\n"
        "0.48 touch-ended 2 112 102\n"
        "# far away: a fresh tap\n"
        "0.65 touch-began 3 300 400\n"
        "0.75 touch-ended 3 300 400\n",
        9);
    struct Expect { std::vector<int32_t> phases; std::vector<int32_t> taps; };
    // The second tap starts 0.1 s after the first ended and 2 points away on each axis, so it
    // counts as 2. The third comes only 0.17 s after the second, so its distance is what starts
    // the count again. Nothing moves in frame 2, which makes the touch stationary, and an ended
    // touch is gone one frame later, as frame 8 shows.
    const Expect expected[] = {
        {{kTouchPhaseBegan}, {1}},
        {{kTouchPhaseMoved}, {1}},
        {{kTouchPhaseStationary}, {1}},
        {{kTouchPhaseEnded}, {1}},
        {{kTouchPhaseBegan}, {2}},
        {{kTouchPhaseEnded}, {2}},
        {{kTouchPhaseBegan}, {1}},
        {{kTouchPhaseEnded}, {1}},
        {{}, {}},
    };
    ASSERT_EQ(frames.size(), std::size(expected));
    for (size_t f = 0; f < frames.size(); ++f)
    {
        SCOPED_TRACE(f);
        // Fatal, because the loop below indexes both lists with the same i.
        ASSERT_EQ(frames[f].touches.size(), expected[f].phases.size());
        for (size_t i = 0; i < frames[f].touches.size(); ++i)
        {
            EXPECT_EQ(frames[f].touches[i].phase, expected[f].phases[i]);
            EXPECT_EQ(frames[f].touches[i].tapCount, expected[f].taps[i]);
        }
    }
    // The move: 10 points right is 20 pixels.
    EXPECT_FLOAT_EQ(frames[1].touches[0].positionDelta[0], 20.0f);
    // 110 points at two pixels each.
    EXPECT_FLOAT_EQ(frames[1].touches[0].position[0], 220.0f);
    EXPECT_TRUE(g_ScriptErrors.empty());
}

TEST_F(HeadlessTouchScriptTest, The129thSimultaneousTouchIsDropped)
{
    std::ostringstream script;
    // Each finger's x equals its id, so a touch can be told by its position. All share one time
    // and so are down together at the first tick.
    for (int id = 1; id <= 129; ++id)
        script << "0.05 touch-began " << id << " " << id << " 10\n";
    script << "0.15 touch-moved 129 200 10\n";  // the dropped finger stays unknown
    const std::vector<FrameRecord> frames = Run(script.str(), 2);
    ASSERT_EQ(frames.size(), 2u);
    ASSERT_EQ(frames[0].touches.size(), 128u);
    for (const TouchPublicData& t : frames[0].touches)
        EXPECT_EQ(t.phase, kTouchPhaseBegan);
    // Index 127 is finger 128, the last one to find a free slot. The raw position is still in
    // points: in pixels it would be 256.
    EXPECT_FLOAT_EQ(frames[0].touches[127].rawPosition[0], 128.0f);
    // The move of finger 129 neither adds a touch nor pushes out one of the 128.
    EXPECT_EQ(frames[1].touches.size(), 128u);
    // At least one entry is enough: only the first message is fixed here, and later ones may
    // follow.
    ASSERT_GE(g_ScriptErrors.size(), 1u);
    EXPECT_EQ(g_ScriptErrors[0], "Out of free touches!");
}

TEST_F(HeadlessTouchScriptTest, WithoutTrackingTouchesBecomeGUIMouseEvents)
{
    const std::vector<FrameRecord> frames = Run(
        "0.05 touch-began 4 10 40\n"
        "0.15 touch-moved 4 20 60\n"
        "0.25 touch-ended 4 20 60\n",
        3, false);
    for (const FrameRecord& f : frames)
        EXPECT_TRUE(f.touches.empty());
    GUIEventManager& q = GetGUIEventManager();
    // SetUp emptied this shared queue, so the three events all come from this run, one for each
    // script line.
    ASSERT_EQ(q.GetEventCount(), 3);
    const int64_t types[] = {InputEvent::kMouseDown, InputEvent::kMouseDrag, InputEvent::kMouseUp};
    for (int64_t type : types)
    {
        InputEvent ev;
        // Events are taken out in the order they were queued, so the loop also proves the order
        // down, drag, up.
        ASSERT_TRUE(q.GetNextEvent(ev));
        EXPECT_EQ(ev.type, type);
        if (type == InputEvent::kMouseUp)
        {
            // Top-left origin in pixels: (20, 60) points is (40, 120).
            EXPECT_FLOAT_EQ(ev.mousePosition[0], 40.0f);
            EXPECT_FLOAT_EQ(ev.mousePosition[1], 120.0f);
            EXPECT_EQ(ev.clickCount, 1);
        }
    }
}

// A scripted key held for over a second stays pressed through the host's key
// repeat and is let go half a second after its last repeat.
TEST_F(HeadlessTouchScriptTest, HeldKeysRepeatUntilLetGo)
{
    // 97 is the code of 'a', the key that TouchApp reads each tick.
    const std::vector<FrameRecord> frames = Run("0.05 key-down 97\n1.25 key-up 97\n", 20);
    ASSERT_EQ(frames.size(), 20u);
    for (size_t f = 0; f < 12; ++f)  // ticks at 0.1 .. 1.2 s
        EXPECT_TRUE(frames[f].keyA) << "tick " << f;
    // The ticks from 1.3 to 1.8 s are left out because the release depends on when the last repeat
    // came. That is no later than the key-up at 1.25 s, so half a second on, at 1.75 s, the key is
    // up.
    for (size_t f = 18; f < 20; ++f)  // 1.9 s and later
        EXPECT_FALSE(frames[f].keyA) << "tick " << f;
    // One press in all: repeats refresh the key without new presses.
    size_t changes = 0;
    // The key is already down in frame 0, so the one change allowed is its release. Being let go
    // and pressed again at any tick, even an unchecked one, would make it three.
    for (size_t f = 1; f < frames.size(); ++f)
        changes += frames[f].keyA != frames[f - 1].keyA;
    EXPECT_EQ(changes, 1u);
}
}
