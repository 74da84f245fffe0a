// A mouse made of touches: the first three touches hold mouse buttons 0..2,
// their mean position is the pointer, and the matching mouse events go to
// the GUI event queue.
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"

#include <algorithm>

namespace
{
// Touch i drives key 323 + i, so the three touches hold keys 323 to 325.
constexpr int kMouseButtonKey = 323;
constexpr float kFarAway = 3.4028235e38f;

// What one call of the simulation hands to the next. Key releases go by previousCount and the
// delta by previousMean, while postedDown records what the GUI queue was last told.
struct TouchMouseState
{
    TouchMouseSource source;
    uint32_t previousCount = 0;
    float previousMean[2] = {0.0f, 0.0f};
    // Two entries only: a third touch sets its key state but posts no button event.
    bool postedDown[2] = {false, false};
};

TouchMouseState& SimulationState()
{
    static TouchMouseState state;
    return state;
}

// The bits add up, so left shift with right alt gives 1 + 4 = 5; holding both keys of a pair sets
// the bit once.
int ModifierBits(const InputManager& input)
{
    auto either = [&input](const char* a, const char* b) {
        return input.GetKeyOrDown(StringToKey(a)) || input.GetKeyOrDown(StringToKey(b));
    };
    int bits = 0;
    if (either("right shift", "left shift"))
        bits |= 1;
    if (either("right ctrl", "left ctrl"))
        bits |= 2;
    if (either("right alt", "left alt"))
        bits |= 4;
    if (either("right cmd", "left cmd"))
        bits |= 8;
    return bits;
}
}  // namespace

void SetTouchMouseSource(const TouchMouseSource& source)
{
    SimulationState().source = source;
}

// The callbacks survive the reset. No mouse-up is posted and no key is released here.
void ResetTouchMouseSimulation()
{
    TouchMouseState& s = SimulationState();
    const TouchMouseSource source = s.source;
    s = TouchMouseState();
    s.source = source;
}

// Updates key states first, then the pointer, then posts events; a move is queued ahead of a
// button change from the same call.
void InputManager::SimulateMouseWithTouches(int displayIndex)
{
    TouchMouseState& s = SimulationState();
    // These three callbacks are required, and without them no state changes. The screen height is
    // optional and counts as 0 when absent.
    if (s.source.activeTouchCount == nullptr || s.source.touchCount == nullptr || s.source.getTouch == nullptr)
        return;
    // A negative count would turn into a huge unsigned value below and press all three buttons.
    const int active = std::max(0, s.source.activeTouchCount());
    const uint32_t n = static_cast<uint32_t>(active);
    bool pressed[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        pressed[i] = i < n;
        // The flag gates key states only. pressed is already filled in, so the GUI events further
        // down follow the touches either way.
        if (!simulateMouseWithTouches)
            continue;
        // Going from three touches to one sets key 323 again and releases 324 and 325. A key that
        // no touch held in the previous call is left alone.
        if (i < n)
            SetKeyState(kMouseButtonKey + static_cast<int>(i), true);
        else if (i < s.previousCount)
            SetKeyState(kMouseButtonKey + static_cast<int>(i), false);
    }
    s.previousCount = n;

    const uint32_t touchCount = s.source.touchCount();
    float sum[2] = {0.0f, 0.0f};
    int clickCount = 1;
    for (uint32_t i = 0; i < touchCount; ++i)
    {
        TouchMouseSource::Touch touch{};
        if (!s.source.getTouch(i, touch))
            continue;
        // One touch in phase 4 discards the positions summed so far and puts the pointer far
        // outside the screen.
        if (touch.phase == 4)
        {
            sum[0] = sum[1] = kFarAway;
            break;
        }
        if (touch.type == 1)
            continue;
        sum[0] += touch.position[0];
        sum[1] += touch.position[1];
    }
    // The click count is the largest tap count among the active touches.
    for (uint32_t i = 0; i < n && i < touchCount; ++i)
    {
        TouchMouseSource::Touch touch{};
        if (s.source.getTouch(i, touch))
            clickCount = std::max(clickCount, static_cast<int>(touch.tapCount));
    }
    // With no touches left, mousePosition keeps the last mean, so the mouse-up below still carries
    // the place of the last touch.
    if (touchCount > 0)
    {
        mousePosition = {sum[0] / static_cast<float>(touchCount), sum[1] / static_cast<float>(touchCount)};
        // A mean of (200, 300) after one of (190, 300) gives a delta of (10, 0).
        mouseDelta = {mousePosition.x - s.previousMean[0], mousePosition.y - s.previousMean[1]};
        scrollDelta = {0.0f, 0.0f};
        s.previousMean[0] = mousePosition.x;
        s.previousMean[1] = mousePosition.y;
    }

    const float height = s.source.screenHeight != nullptr ? s.source.screenHeight() : 0.0f;
    const int modifiers = ModifierBits(*this);
    auto makeEvent = [&](int64_t type, int button) {
        InputEvent e(displayIndex);
        e.type = type;
        e.mousePosition[0] = mousePosition.x;
        // Flips the vertical axis: on a screen 1080 high, y = 1000 becomes 80.
        e.mousePosition[1] = height - mousePosition.y;
        e.delta[0] = mouseDelta.x;
        e.delta[1] = mouseDelta.y;
        e.button = button;
        e.modifiers = modifiers;
        e.pressure = 1.0f;
        e.clickCount = clickCount;
        return e;
    };
    GUIEventManager& queue = GetGUIEventManager();
    const float moved = mouseDelta.x * mouseDelta.x + mouseDelta.y * mouseDelta.y + scrollDelta.x * scrollDelta.x + scrollDelta.y * scrollDelta.y;
    // This is a squared length, so movement of about 0.001 or less posts nothing.
    if (moved > 1e-6f)
    {
        int64_t type = InputEvent::kMouseMove;
        int button = 0;
        // A drag needs a mouse-down posted by an earlier call; on the call where a press begins
        // the event is still a plain move. With both buttons held, button 1 is reported.
        if (pressed[0] && s.postedDown[0])
            type = InputEvent::kMouseDrag;
        if (pressed[1] && s.postedDown[1])
        {
            type = InputEvent::kMouseDrag;
            button = 1;
        }
        queue.QueueEvent(makeEvent(type, button));
    }
    // Only a change against postedDown posts an event, so a held button yields one mouse-down
    // however many calls it lasts.
    for (int b = 0; b < 2; ++b)
    {
        if (pressed[b] == s.postedDown[b])
            continue;
        queue.QueueEvent(makeEvent(pressed[b] ? InputEvent::kMouseDown : InputEvent::kMouseUp, b));
        if (!pressed[b])
        {
            // Moves the GUI's idea of the pointer off every control.
            InputEvent away(displayIndex);
            away.type = InputEvent::kMouseUp;
            away.mousePosition[0] = away.mousePosition[1] = kFarAway;
            queue.QueueEvent(away);
        }
        s.postedDown[b] = pressed[b];
    }
}
