#include "platform/host/sdl/SdlInput.h"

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
        id = s_Next;
        s_Next = s_Next >= (1 << 30) ? 1 : s_Next + 1;
        s_Ids[finger] = id;
    }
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

int EngineKeyCodeFromSdl(int32_t symbol)
{
    // The ASCII range is shared; the rest by table.
    if (symbol >= 0 && symbol < 128)
        return symbol;
    if (symbol >= SDLK_KP_1 && symbol <= SDLK_KP_9)
        return 257 + (symbol - SDLK_KP_1);
    if (symbol >= SDLK_F1 && symbol <= SDLK_F12)
        return 282 + (symbol - SDLK_F1);
    if (symbol >= SDLK_F13 && symbol <= SDLK_F15)
        return 294 + (symbol - SDLK_F13);
    switch (symbol)
    {
        case SDLK_KP_0: return 256;
        case SDLK_KP_PERIOD: return 266;
        case SDLK_KP_DIVIDE: return 267;
        case SDLK_KP_MULTIPLY: return 268;
        case SDLK_KP_MINUS: return 269;
        case SDLK_KP_PLUS: return 270;
        case SDLK_KP_ENTER: return 271;
        case SDLK_KP_EQUALS: return 272;
        case SDLK_UP: return 273;
        case SDLK_DOWN: return 274;
        case SDLK_RIGHT: return 275;
        case SDLK_LEFT: return 276;
        case SDLK_INSERT: return 277;
        case SDLK_HOME: return 278;
        case SDLK_END: return 279;
        case SDLK_PAGEUP: return 280;
        case SDLK_PAGEDOWN: return 281;
        case SDLK_NUMLOCKCLEAR: return 300;
        case SDLK_CAPSLOCK: return 301;
        case SDLK_SCROLLLOCK: return 302;
        case SDLK_RSHIFT: return 303;
        case SDLK_LSHIFT: return 304;
        case SDLK_RCTRL: return 305;
        case SDLK_LCTRL: return 306;
        case SDLK_RALT: return 307;
        case SDLK_LALT: return 308;
        case SDLK_RGUI: return 309;
        case SDLK_LGUI: return 310;
        default: return 0;
    }
}
}
