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

// A held host key repeats its command like the platform's key repeat: first
// after this delay, then at this interval, until the key is let go.  Both
// stay below the half second after which the keyboard layer releases a key.
constexpr double kKeyRepeatDelay = 0.35;
constexpr double kKeyRepeatInterval = 0.1;

struct HeldKey
{
    KeyCommand command;
    app::RunLoop::TaskId repeat = 0;
};

struct HostTouches
{
    std::map<int, ShellTouchRef> active;  // host finger id -> touch
    TouchView screenView;
    double lastTapEnd = -1.0;
    float lastTapPos[2] = {0.0f, 0.0f};
    int lastTapCount = 0;
    std::map<int, HeldKey> keys;  // engine key code -> its repeating command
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

void ScheduleKeyRepeat(int code, double delay)
{
    app::Application* application = app::Application::Shared();
    auto it = Host().keys.find(code);
    if (application == nullptr || it == Host().keys.end())
        return;
    it->second.repeat = application->GetRunLoop().PostDelayed(
        [code] {
            auto held = Host().keys.find(code);
            if (held == Host().keys.end())
                return;
            // While the on-screen keyboard edits there are no key commands.
            if (GetKeyCommands() != nullptr)
                HandleKeyCommand(held->second.command);
            ScheduleKeyRepeat(code, kKeyRepeatInterval);
        },
        delay);
}

void ReleaseHostKey(int code)
{
    auto it = Host().keys.find(code);
    if (it == Host().keys.end())
        return;
    if (app::Application* application = app::Application::Shared())
        application->GetRunLoop().Cancel(it->second.repeat);
    Host().keys.erase(it);
}
} // namespace

void ResetHostKeys()
{
    while (!Host().keys.empty())
        ReleaseHostKey(Host().keys.begin()->first);
}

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
            // A key-down for a held key counts as one more repeat.
            ReleaseHostKey(event.keyCode);
            KeyCommand cmd;
            if (!KeyCommandForKeyCode(event.keyCode, cmd))
                return;
            HandleKeyCommand(cmd);
            h.keys[event.keyCode].command = cmd;
            ScheduleKeyRepeat(event.keyCode, kKeyRepeatDelay);
            return;
        }
        case app::InputEvent::kKeyUp:
            // Key commands have no release: the repeat stops and the layer
            // lets the key go itself.
            ReleaseHostKey(event.keyCode);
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
