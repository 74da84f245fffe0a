/*
 * Turns one SDL finger event into an app::InputEvent and delivers it before returning, with a
 * touch id that stays with the finger from its first event until it lifts.
 */
#include "platform/host/sdl/SdlTouchInput.h"

#include "platform/app/Clock.h"

#include <SDL.h>

#include <map>

namespace sdlhost
{
namespace
{
// Host touch ids for SDL's fingers; 0 stays the mouse's.
int TouchIdFor(SDL_FingerID finger, bool forget)
{
    static std::map<SDL_FingerID, int> s_Ids;
    static int s_Next = 1;
    auto it = s_Ids.find(finger);
    int id;
    if (it != s_Ids.end())
        id = it->second;
    else
    {
        // Ids count from 1 up to 1 << 30 and then start again at 1, so 0 is not handed out.
        id = s_Next;
        s_Next = s_Next >= (1 << 30) ? 1 : s_Next + 1;
        s_Ids[finger] = id;
    }
    // Erased only after the id was read: the lift event still carries the finger's id, and its
    // next touch takes a new one.
    if (forget)
        s_Ids.erase(finger);
    return id;
}
}

bool ForwardSdlFingerEvent(const SDL_Event& event, SDL_Window* window, app::Application& application)
{
    if (event.type != SDL_FINGERDOWN && event.type != SDL_FINGERMOTION && event.type != SDL_FINGERUP)
        return false;
    int w = 0, h = 0;
    if (window != nullptr)
        SDL_GetWindowSize(window, &w, &h);
    app::InputEvent in;
    in.time = app::GetClock().Now();
    in.type = event.type == SDL_FINGERDOWN ? app::InputEvent::kTouchBegan
              : event.type == SDL_FINGERUP ? app::InputEvent::kTouchEnded
                                           : app::InputEvent::kTouchMoved;
    in.touchId = TouchIdFor(event.tfinger.fingerId, event.type == SDL_FINGERUP);
    // Finger positions are fractions of the window.
    in.x = event.tfinger.x * static_cast<float>(w);
    in.y = event.tfinger.y * static_cast<float>(h);
    application.DeliverInputEvent(in);
    return true;
}
}
