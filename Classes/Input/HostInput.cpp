// The hosts deliver finger and key events; this turns them into platform
// touch objects (with the platform's tap counting) and key commands.
#include "Classes/Input/HardwareKeyboard.h"
#include "Classes/Input/TouchTracking.h"

#include "platform/app/Application.h"

#include <cmath>
#include <map>

namespace
{
// A tap follows the previous one when it starts this soon after it ended and
// this close to where it ended.
constexpr double kMultiTapInterval = 0.35;
constexpr float kMultiTapDistance = 20.0f;

struct HostTouches
{
    std::map<int, ShellTouchRef> active;  // host finger id -> touch
    TouchView screenView;
    double lastTapEnd = -1.0;
    float lastTapPos[2] = {0.0f, 0.0f};
    int lastTapCount = 0;
};

HostTouches& Host()
{
    static HostTouches s_Host;
    return s_Host;
}

const TouchView* EventView()
{
    return &Host().screenView;
}
} // namespace

void ResetHostTouches()
{
    Host().active.clear();
    Host().lastTapEnd = -1.0;
    Host().lastTapCount = 0;
}

void HandleHostInputEvent(const app::InputEvent& event)
{
    HostTouches& h = Host();
    switch (event.type)
    {
        case app::InputEvent::kKeyDown:
        {
            KeyCommand cmd;
            if (KeyCommandForKeyCode(event.keyCode, cmd))
                HandleKeyCommand(cmd);
            return;
        }
        case app::InputEvent::kKeyUp:
            // Key commands have no release: the layer lets keys go itself.
            return;
        default:
            break;
    }

    ShellTouchRef touch;
    auto it = h.active.find(event.touchId);
    if (event.type == app::InputEvent::kTouchBegan)
    {
        if (it != h.active.end())
        {
            // A second "began" for a finger already down: the first one ended
            // unseen; start a new touch object.
            h.active.erase(it);
        }
        touch = std::make_shared<ShellTouch>();
        touch->view = EventView();
        touch->location[0] = touch->previousLocation[0] = event.x;
        touch->location[1] = touch->previousLocation[1] = event.y;
        const float dx = event.x - h.lastTapPos[0];
        const float dy = event.y - h.lastTapPos[1];
        const bool follows = h.lastTapEnd >= 0.0 && event.time - h.lastTapEnd <= kMultiTapInterval &&
                             std::sqrt(dx * dx + dy * dy) <= kMultiTapDistance;
        touch->tapCount = follows ? h.lastTapCount + 1 : 1;
        touch->phase = kTouchPhaseBegan;
        h.active[event.touchId] = touch;
    }
    else
    {
        if (it == h.active.end())
            return;  // no such finger down
        touch = it->second;
        touch->previousLocation[0] = touch->location[0];
        touch->previousLocation[1] = touch->location[1];
        touch->location[0] = event.x;
        touch->location[1] = event.y;
        touch->phase = event.type == app::InputEvent::kTouchMoved   ? kTouchPhaseMoved
                       : event.type == app::InputEvent::kTouchEnded ? kTouchPhaseEnded
                                                                    : kTouchPhaseCancelled;
    }
    touch->timestamp = event.time;

    std::vector<ShellTouchRef> all;
    for (const auto& [id, t] : h.active)
        all.push_back(t);
    ProcessTouches({touch}, all);

    if (touch->phase == kTouchPhaseEnded || touch->phase == kTouchPhaseCancelled)
    {
        if (touch->phase == kTouchPhaseEnded)
        {
            h.lastTapEnd = event.time;
            h.lastTapPos[0] = event.x;
            h.lastTapPos[1] = event.y;
            h.lastTapCount = touch->tapCount;
        }
        h.active.erase(event.touchId);
    }
}

void SetHostTouchScreenSize(float width, float height)
{
    Host().screenView.width = width;
    Host().screenView.height = height;
    SetTouchEngineView(&Host().screenView);
}

const TouchView* GetHostTouchView()
{
    return &Host().screenView;
}
