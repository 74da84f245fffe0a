// Touch-screen fingers of the desktop host: SDL's finger events become the
// application's touches, in points of the window.
#pragma once
#include "platform/app/Application.h"

union SDL_Event;
struct SDL_Window;

namespace sdlhost
{
// True when the event was a finger event (and was delivered).
bool ForwardSdlFingerEvent(const SDL_Event& event, SDL_Window* window, app::Application& application);
}
