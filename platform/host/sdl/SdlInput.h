// Input of the desktop host: SDL's finger events become the application's
// touches, in points of the window, and SDL's key symbols engine key codes.
#pragma once
#include "platform/app/Application.h"

#include <cstdint>

union SDL_Event;
struct SDL_Window;

namespace sdlhost
{
// True when the event was a finger event (and was delivered).
bool ForwardSdlFingerEvent(const SDL_Event& event, SDL_Window* window, app::Application& application);
// The engine key code of an SDL key symbol; 0 for keys the engine has no
// code for.
int EngineKeyCodeFromSdl(int32_t symbol);
}

#include "platform/host/headless/EventScript.h"

#include <functional>
#include <map>
#include <memory>

namespace gc
{
class GCController;
}

namespace sdlhost
{
// The keyboard as an extended game pad, so a person without one can play
// the pad's road: the arrow keys are the left stick, Z, X, C and V the A,
// B, X and Y buttons, Enter the menu button and Escape the pause button.
// The pad connects at the first of these keys and disconnects at Reset.
class KeyboardPad
{
public:
    ~KeyboardPad();
    // True when the key is one of the pad's (and was applied to it).
    bool HandleKey(int32_t symbol, bool down);
    // Disconnects the pad and forgets the keys held.
    void Reset();
    // The pad while it is connected.
    const std::shared_ptr<gc::GCController>& Controller() const { return m_Pad; }

private:
    std::shared_ptr<gc::GCController> m_Pad;
    bool m_Left = false, m_Right = false, m_Up = false, m_Down = false;
};

// Controller lines of an event script played in the window: extended pads
// without motion become SDL virtual game controllers, which reach the game
// the way a real pad does (SDL's controller poll); the rest, which SDL's
// virtual devices cannot stand for, go to the controller stand-in as the
// headless host sends them.  The pause button is SDL's start button, held
// for kPauseHold seconds so a poll sees the press.
class ScriptPads
{
public:
    static constexpr double kPauseHold = 0.05;
    ~ScriptPads();
    // Applies one controller event; RELEASE_LATER is asked to run a task
    // after the given seconds (the pause button's release).
    void Deliver(app::Application& app, const headless::ScriptControllerEvent& event,
                 const std::function<void(std::function<void()>, double)>& releaseLater);
    // Detaches every virtual pad and disconnects the stand-in's ones.
    void Reset();

private:
    struct Virtual
    {
        int instance = -1;
        void* joystick = nullptr;  // SDL_Joystick
    };
    std::map<int, Virtual> m_Virtual;
    bool m_Started = false;
};
}
