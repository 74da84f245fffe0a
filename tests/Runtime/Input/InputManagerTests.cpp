#include "Runtime/Input/InputManager.h"

#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Misc/PlayerLoop.h"

#include <gtest/gtest.h>

namespace
{
TEST(InputManager, TransitionsLastUntilTheFrameEnds)
{
    InputManager& in = GetInputManager();
    in = InputManager();
    in.RecordKeyState('a', true);
    in.RecordKeyState('a', true);  // still down: no second transition
    in.AppendInputChar('a');
    EXPECT_TRUE(in.GetKey('a'));
    EXPECT_TRUE(in.GetKeyDown('a'));
    EXPECT_FALSE(in.GetKeyUp('a'));

    // The player's end-of-frame step forgets the transitions and the typed
    // text; the key stays down.
    RegisterPlayerFrameSteps();
    PlayerLoopSlot(kPlayerLoop_PostLateUpdate_InputEndFrame)();
    EXPECT_TRUE(in.GetKey('a'));
    EXPECT_FALSE(in.GetKeyDown('a'));
    EXPECT_TRUE(in.GetInputString().empty());

    // Released and pressed again within one frame: both transitions.
    in.RecordKeyState('a', false);
    in.RecordKeyState('a', true);
    EXPECT_TRUE(in.GetKeyUp('a'));
    EXPECT_TRUE(in.GetKeyDown('a'));
    EXPECT_TRUE(in.GetKey('a'));

    // Out of range codes and axes are ignored.
    in.RecordKeyState(670, true);
    in.RecordKeyState(-1, true);
    EXPECT_FALSE(in.GetKey(670));
    in.SetJoystickAxisValue(16, 27, 0.5f);
    in.SetJoystickAxisValue(17, 0, 1.0f);
    in.SetJoystickAxisValue(1, 28, 1.0f);
    EXPECT_EQ(in.GetJoystickAxisValue(16, 27), 0.5f);
    EXPECT_EQ(in.GetJoystickAxisValue(17, 0), 0.0f);
    in = InputManager();
}

// A text field that takes the keyboard during a frame resets the axes at the
// frame's end; one that already had it when the frame began does not.
TEST(InputManager, TextFieldTakenDuringTheFrameResetsTheAxes)
{
    InputManager& in = GetInputManager();
    in = InputManager();
    RegisterPlayerFrameSteps();
    struct Case
    {
        bool atCheck;
        bool atEnd;
        bool reset;
    };
    for (const Case& c : {Case{false, true, true}, Case{true, true, false}, Case{false, false, false}})
    {
        in.textFieldInput = c.atCheck;
        in.SetKeyState(StringToKey("right"), true);
        in.ProcessInput(1.0f / 60.0f);
        PlayerLoopSlot(kPlayerLoop_PreUpdate_CheckTexFieldInput)();
        in.textFieldInput = c.atEnd;
        PlayerLoopSlot(kPlayerLoop_PostLateUpdate_ResetInputAxis)();
        EXPECT_EQ(in.GetKey(StringToKey("right")), !c.reset) << c.atCheck << c.atEnd;
        EXPECT_EQ(in.GetAxis("Horizontal") == 0.0f, c.reset) << c.atCheck << c.atEnd;
        in = InputManager();
    }
}
}

