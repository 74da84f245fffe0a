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
