#include "platform/host/sdl/SdlHost.h"

#include "platform/host/sdl/SdlInput.h"

#include "platform/app/Clock.h"
#include "platform/app/Screen.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace sdlhost
{
bool CanRunHere()
{
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if ((x11 == nullptr || x11[0] == '\0') && (wayland == nullptr || wayland[0] == '\0'))
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    bool ok = SDL_GetNumVideoDisplays() > 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

SdlHost::SdlHost() = default;

SdlHost::~SdlHost()
{
    if (m_Window != nullptr)
        SDL_DestroyWindow(static_cast<SDL_Window*>(m_Window));
    if (m_VideoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlHost::Start(app::Application& app)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        fprintf(stderr, "sdl host: cannot start video: %s\n", SDL_GetError());
        return false;
    }
    m_VideoStarted = true;
    app::ScreenInfo& screen = app::MainScreen();
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        screen.maximumFramesPerSecond = mode.refresh_rate;
    SDL_Window* window = SDL_CreateWindow("zeruz-player", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          screen.widthPoints, screen.heightPoints, SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr)
    {
        fprintf(stderr, "sdl host: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    m_Window = window;
    m_App = &app;
    app::SetClock(nullptr);
    return true;
}

void SdlHost::Stop(app::Application&)
{
    if (m_Window != nullptr)
        SDL_DestroyWindow(static_cast<SDL_Window*>(m_Window));
    m_Window = nullptr;
    m_App = nullptr;
}

void SdlHost::PumpEvents()
{
    if (m_App == nullptr)
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e))
    {
        app::InputEvent in;
        in.time = app::GetClock().Now();
        switch (e.type)
        {
            case SDL_QUIT:
                m_App->HandleLifecycleEvent(app::LifecycleEvent::kTerminate);
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event)
                {
                    case SDL_WINDOWEVENT_FOCUS_LOST: m_App->HandleLifecycleEvent(app::LifecycleEvent::kResignActive); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: m_App->HandleLifecycleEvent(app::LifecycleEvent::kBecomeActive); break;
                    case SDL_WINDOWEVENT_MINIMIZED: m_App->HandleLifecycleEvent(app::LifecycleEvent::kEnterBackground); break;
                    case SDL_WINDOWEVENT_RESTORED: m_App->HandleLifecycleEvent(app::LifecycleEvent::kEnterForeground); break;
                    default: break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Mouse events SDL makes up from fingers come as fingers.
                if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID)
                    break;
                m_MouseDown = e.type == SDL_MOUSEBUTTONDOWN;
                in.type = m_MouseDown ? app::InputEvent::kTouchBegan : app::InputEvent::kTouchEnded;
                in.x = static_cast<float>(e.button.x);
                in.y = static_cast<float>(e.button.y);
                m_App->DeliverInputEvent(in);
                break;
            case SDL_MOUSEMOTION:
                if (!m_MouseDown || e.motion.which == SDL_TOUCH_MOUSEID)
                    break;
                in.type = app::InputEvent::kTouchMoved;
                in.x = static_cast<float>(e.motion.x);
                in.y = static_cast<float>(e.motion.y);
                m_App->DeliverInputEvent(in);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (e.key.repeat)
                    break;
                in.type = e.type == SDL_KEYDOWN ? app::InputEvent::kKeyDown : app::InputEvent::kKeyUp;
                in.keyCode = EngineKeyCodeFromSdl(e.key.keysym.sym);
                m_App->DeliverInputEvent(in);
                break;
            default:
                ForwardSdlFingerEvent(e, static_cast<SDL_Window*>(m_Window), *m_App);
                break;
        }
    }
}

bool SdlHost::OpenURL(const std::string& url)
{
    // SDL starts the desktop's opener directly, with the address as one
    // argument; no shell sees it.
    return SDL_OpenURL(url.c_str()) == 0;
}

void SdlHost::WaitForEvents(double seconds)
{
    int ms = static_cast<int>(seconds * 1000.0);
    if (ms > 0)
        SDL_WaitEventTimeout(nullptr, ms);
}
}
