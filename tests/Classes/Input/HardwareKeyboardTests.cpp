/*
 * Feeds key commands and host key events into the hardware keyboard layer and checks what comes
 * out in three places: the layer's own held-key record, the input manager's key state and the GUI
 * event queue. Time is simulated, so a press is made at a chosen moment and a later repaint at
 * another moment lets the layer time the key out. The state under test is global, which is why the
 * fixture resets it around each test. The last test stands apart and checks only the table between
 * key codes and names.
 */
#include "Classes/Input/HardwareKeyboard.h"
#include "Runtime/Input/InputManager.h"
#include "Classes/Input/TouchTracking.h"

#include "Runtime/IMGUI/GUIEventManager.h"
#include "platform/app/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Simulated time in seconds. The clock installed by SetUp reads it, and the Key and Repaint
// helpers move it.
double g_Now = 100.0;

struct KeyReport { int64_t type; int code; uint16_t character; };

class HardwareKeyboardTest : public ::testing::Test
{
protected:
    // Also called by hand inside a test to restart between cases, so it has to restore everything
    // a case may change, including the disabled flag that one test leaves set.
    void SetUp() override
    {
        g_Now = 100.0;
        SetKeyboardClock([] { return g_Now; });
        SetKeyboardStatusSource(nullptr);
        SetOldInputManagerDisabled(false);
        ClearHardwareKeys();
        GetInputManager() = InputManager();
        GetGUIEventManager().Clear();
    }
    void TearDown() override
    {
        ClearHardwareKeys();
        SetKeyboardClock(nullptr);
        SetKeyboardStatusSource(nullptr);
        GetGUIEventManager().Clear();
    }

    // Empties the queue as it reads, so a second call returns only what was queued since the
    // first.
    static std::vector<KeyReport> Drain()
    {
        std::vector<KeyReport> out;
        InputEvent ev;
        while (GetGUIEventManager().GetNextEvent(ev))
            out.push_back({ev.type, ev.keycode, ev.character});
        return out;
    }

    // Sets the clock and the event's own time stamp to the same moment, so the press has one age
    // whichever of the two is used.
    static void Key(int code, double at)
    {
        g_Now = at;
        app::InputEvent e;
        e.type = app::InputEvent::kKeyDown;
        e.keyCode = code;
        e.time = at;
        HandleHostInputEvent(e);
    }

    static void Repaint(double at)
    {
        g_Now = at;
        ProcessKeyboard();
    }
};

TEST_F(HardwareKeyboardTest, CommandSetAsBuilt)
{
    const auto& cmds = CreateKeyboardCommands();
    ASSERT_EQ(cmds.size(), 126u);
    EXPECT_EQ(std::count_if(cmds.begin(), cmds.end(), [](const KeyCommand& c) { return c.input[0] == u'\\'; }), 2);
    EXPECT_EQ(std::count_if(cmds.begin(), cmds.end(), [](const KeyCommand& c) { return c.input[0] == 0; }), 5);
    EXPECT_EQ(std::count_if(cmds.begin(), cmds.end(),
                            [](const KeyCommand& c) { return c.modifierFlags == kKeyModifierNumericPad; }),
              17);
    EXPECT_EQ(cmds.front().input[0], u'1');
    EXPECT_EQ(cmds.back().modifierFlags, uint32_t(kKeyModifierCommand));
    // Compares addresses: both functions must hand out the same long-lived list, not equal copies.
    EXPECT_EQ(GetKeyCommands(), &cmds);
    SetKeyboardStatusSource([] { return 0; });
    EXPECT_EQ(GetKeyCommands(), nullptr);
}

TEST_F(HardwareKeyboardTest, CommandsMapToKeyCodes)
{
    static const char16_t kAccented[] = {0xE9, 0};
    struct Case { const char* name; KeyCommand cmd; int code; uint16_t character; };
    // A command yields exactly one key. Shift with Q reports the modifier, 304, and not the
    // letter; keypad 5 becomes 256 + 5 = 261 and carries no character. The accented input, 0xE9 =
    // 233, still queues a key down, with code 0. The codes all differ, so the input manager, which
    // is not reset between cases, can't pass a check on an earlier case's key.
    const Case cases[] = {
        {"letter", {u"a", 0}, 'a', 'a'},
        {"shift+Q", {u"Q", kKeyModifierShift}, 304, 0},
        {"numeric pad 5", {u"5", kKeyModifierNumericPad}, 261, 0},
        {"numeric pad enter", {u"\r", kKeyModifierNumericPad}, 271, 0},
        {"numeric pad equals", {u"=", kKeyModifierNumericPad}, 272, 0},
        {"return", {u"\r", 0}, 13, 13},
        {"up arrow", {kKeyInputUpArrow, 0}, 273, 0},
        {"escape", {kKeyInputEscape, 0}, 27, 27},
        {"control alone", {u"", kKeyModifierControl}, 306, 0},
        {"command wins over shift", {u"", kKeyModifierShift | kKeyModifierCommand}, 310, 0},
        {"outside 1-127", {kAccented, 0}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearHardwareKeys();
        GetGUIEventManager().Clear();
        HandleKeyCommand(c.cmd);
        const auto reports = Drain();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].type, InputEvent::kKeyDown);
        EXPECT_EQ(reports[0].code, c.code);
        EXPECT_EQ(reports[0].character, c.character);
        EXPECT_TRUE(IsHardwareKeyHeld(c.code));
        EXPECT_TRUE(GetInputManager().GetKey(c.code));
    }
}

TEST_F(HardwareKeyboardTest, KeysReleaseHalfASecondAfterTheLastCommand)
{
    struct Case { const char* name; std::vector<double> presses; double releasedAfter; };
    // The release time is the last press plus 0.5: 100.9 + 0.5 = 101.4. The repeats are 0.3 apart,
    // under the limit, so the key never lapses between them.
    const Case cases[] = {
        {"single press", {100.0}, 100.5},
        {"held with repeat", {100.0, 100.3, 100.6, 100.9}, 101.4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        for (double t : c.presses)
        {
            Key('a', t);
            Repaint(t + 0.01);
        }
        Repaint(c.releasedAfter - 0.02);  // just under 0.5 s: still held
        EXPECT_TRUE(GetInputManager().GetKey('a'));
        Repaint(c.releasedAfter + 0.05);
        EXPECT_FALSE(GetInputManager().GetKey('a'));
        const auto reports = Drain();
        // Four presses in the second case still give one down and one up: a repeat extends the
        // hold without queuing another event or adding to the input string.
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[0].type, InputEvent::kKeyDown);
        EXPECT_EQ(reports[1].type, InputEvent::kKeyUp);
        EXPECT_EQ(reports[1].code, 'a');
        EXPECT_EQ(GetInputManager().GetInputString(), "a");
    }
}

TEST_F(HardwareKeyboardTest, HostKeysBecomeCommandsUnlessTheOnScreenKeyboardEdits)
{
    Key(304, 100.0);  // left shift alone
    Key(265, 100.0);  // keypad 9
    Key(276, 100.0);  // left arrow
    app::InputEvent up;
    up.type = app::InputEvent::kKeyUp;
    up.keyCode = 304;
    HandleHostInputEvent(up);  // releases come from the layer's own timeout
    EXPECT_TRUE(IsHardwareKeyHeld(304));
    const auto reports = Drain();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].code, 304);
    EXPECT_EQ(reports[1].code, 265);
    EXPECT_EQ(reports[2].code, 276);
    // One second after the presses, all three keys are overdue and go up in a single pass.
    Repaint(101.0);
    const auto released = Drain();
    ASSERT_EQ(released.size(), 3u);
    EXPECT_EQ(released[0].code, 265);  // ascending key order
    EXPECT_EQ(released[2].code, 304);

    SetKeyboardStatusSource([] { return 0; });
    Key('b', 102.0);
    EXPECT_TRUE(Drain().empty());
    EXPECT_FALSE(IsHardwareKeyHeld('b'));

    SetKeyboardStatusSource([] { return 1; });
    // With the old input manager disabled the layer still tracks the key as held, but neither the
    // GUI queue nor the input manager hears of it.
    SetOldInputManagerDisabled(true);
    Key('b', 103.0);
    EXPECT_TRUE(IsHardwareKeyHeld('b'));
    EXPECT_TRUE(Drain().empty());
    EXPECT_FALSE(GetInputManager().GetKey('b'));
}

TEST_F(HardwareKeyboardTest, KeyNameTableRoundTrips)
{
    struct Case { int code; const char* name; };
    // Joystick codes start at 330 with 20 per joystick, the first block standing for any joystick:
    // 335 is 330 + 5, and 372 is 330 + 2 * 20 + 2. Codes 65 and 670 have no name.
    const Case cases[] = {{8, "backspace"}, {13, "return"}, {27, "escape"}, {97, "a"}, {65, ""}, {261, "[5]"},
                          {271, "enter"}, {282, "f1"}, {304, "left shift"}, {335, "joystick button 5"},
                          {372, "joystick 2 button 2"}, {670, ""}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(KeyCodeToName(c.code), c.name) << c.code;
        // Unnamed codes share the empty string, which maps back to 0, so they can't make the round
        // trip.
        if (c.name[0] != 0)
        {
            EXPECT_EQ(KeyCodeFromName(c.name), c.code) << c.name;
        }
    }
    EXPECT_EQ(KeyCodeFromName("no such key"), 0);
    EXPECT_EQ(KeyCodeFromName(""), 0);
}
} // namespace
