/*
 * Scripted touches go through SimulateMouseWithTouches, and the tests check the pointer position,
 * the held buttons and the posted events. The fixture installs a touch source that reads
 * g_SimTouches, so a test edits that vector and calls Frame to play one frame. Simulation state
 * and the event queue live outside the InputManager member, so SetUp clears both before each test.
 */
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<TouchMouseSource::Touch> g_SimTouches;

// Leaves out touches in phase 3 or 4 and those of type 1; SimTouchCount counts these too.
int SimActiveCount()
{
    int n = 0;
    for (const auto& t : g_SimTouches)
        n += (t.phase != 3 && t.phase != 4 && t.type != 1) ? 1 : 0;
    return n;
}
uint32_t SimTouchCount() { return static_cast<uint32_t>(g_SimTouches.size()); }
bool SimGetTouch(uint32_t i, TouchMouseSource::Touch& out)
{
    if (i >= g_SimTouches.size())
        return false;
    out = g_SimTouches[i];
    return true;
}
float SimHeight() { return 480.0f; }

struct TouchMouse : testing::Test
{
    InputManager in;
    void SetUp() override
    {
        SetTouchMouseSource({SimActiveCount, SimTouchCount, SimGetTouch, SimHeight});
        ResetTouchMouseSimulation();
        GetGUIEventManager().Clear();
        g_SimTouches.clear();
    }
    void TearDown() override
    {
        SetTouchMouseSource({});
        GetGUIEventManager().Clear();
    }
    // Drains the queue before ending the frame, so events of one frame never count in the next.
    // Buttons checked after it returns are held state that outlives InputEndFrame.
    std::vector<InputEvent> Frame()
    {
        in.SimulateMouseWithTouches(0);
        std::vector<InputEvent> events;
        InputEvent e;
        while (GetGUIEventManager().GetNextEvent(e))
            events.push_back(e);
        in.InputEndFrame();
        return events;
    }
};

TEST_F(TouchMouse, TwoTouchesHoldTwoButtonsAndLiftingBothPostsFarAwayUps)
{
    g_SimTouches = {{{100, 100}, 1, 0, 0}, {{200, 300}, 2, 0, 0}};
    std::vector<InputEvent> down = Frame();
    EXPECT_TRUE(in.GetKey(323));
    EXPECT_TRUE(in.GetKey(324));
    EXPECT_FALSE(in.GetKey(325));
    ASSERT_EQ(down.size(), 3u);  // move to the mean, then two downs
    EXPECT_EQ(down[0].type, InputEvent::kMouseMove);
    EXPECT_EQ(down[0].mousePosition[0], 150.0f);
    // The mean y, (100 + 300) / 2 = 200, is flipped against the source height: 480 - 200 = 280.
    EXPECT_EQ(down[0].mousePosition[1], 480.0f - 200.0f);
    EXPECT_EQ(down[0].clickCount, 2);
    EXPECT_EQ(down[1].type, InputEvent::kMouseDown);
    EXPECT_EQ(down[1].button, 0);
    EXPECT_EQ(down[2].button, 1);
    EXPECT_EQ(down[2].pressure, 1.0f);

    // Moving while both are down drags with button 1.
    g_SimTouches[0].position[0] = 110;
    std::vector<InputEvent> drag = Frame();
    ASSERT_EQ(drag.size(), 1u);
    EXPECT_EQ(drag[0].type, InputEvent::kMouseDrag);
    EXPECT_EQ(drag[0].button, 1);
    // One touch moved by 10, so the mean of the two moved by 5, from 150 to 155.
    EXPECT_EQ(drag[0].delta[0], 5.0f);

    g_SimTouches[0].phase = 3;
    g_SimTouches[1].phase = 3;
    std::vector<InputEvent> up = Frame();
    EXPECT_FALSE(in.GetKey(323));
    EXPECT_FALSE(in.GetKey(324));
    ASSERT_EQ(up.size(), 4u);
    for (int b = 0; b < 2; ++b)
    {
        EXPECT_EQ(up[2 * b].type, InputEvent::kMouseUp);
        EXPECT_EQ(up[2 * b].button, b);
        EXPECT_EQ(up[2 * b + 1].type, InputEvent::kMouseUp);
        EXPECT_EQ(up[2 * b + 1].mousePosition[0], 3.4028235e38f);
        EXPECT_EQ(up[2 * b + 1].mousePosition[1], 3.4028235e38f);
        EXPECT_EQ(up[2 * b + 1].pressure, 0.0f);
    }
}

TEST_F(TouchMouse, CancelledTouchSendsThePointerFarAwayOverTheCount)
{
    g_SimTouches = {{{10, 10}, 1, 0, 0}, {{20, 20}, 1, 4, 0}, {{30, 30}, 1, 0, 0}};
    Frame();
    // The largest float is divided by all three touches, the cancelled one included.
    EXPECT_EQ(in.mousePosition.x, 3.4028235e38f / 3.0f);
    EXPECT_EQ(in.mousePosition.y, 3.4028235e38f / 3.0f);
}

TEST_F(TouchMouse, TinyMovesPostNothingAndSimulationOffLeavesButtonsAlone)
{
    g_SimTouches = {{{50, 50}, 1, 1, 0}};
    Frame();
    g_SimTouches[0].position[0] = 50.0005f;
    EXPECT_TRUE(Frame().empty());

    // Both the simulation's own state and the button held in the InputManager must go, or the
    // touch below would not start from nothing.
    ResetTouchMouseSimulation();
    InputManager fresh;
    in = fresh;
    in.simulateMouseWithTouches = false;
    g_SimTouches = {{{40, 60}, 1, 0, 0}};
    std::vector<InputEvent> events = Frame();
    EXPECT_FALSE(in.GetKey(323));
    EXPECT_EQ(in.mousePosition.x, 40.0f);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].type, InputEvent::kMouseDown);

    // An indirect touch counts in the divisor but not the sum.
    g_SimTouches.push_back({{1000, 1000}, 1, 0, 1});
    Frame();
    // (40 + nothing) / 2 = 20.
    EXPECT_EQ(in.mousePosition.x, 20.0f);
}
}  // namespace
