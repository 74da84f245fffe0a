#include "platform/host/sdl/SdlHost.h"

#include "platform/host/sdl/SdlInput.h"

#include "platform/app/Clock.h"
#include "platform/app/RunLoop.h"
#include "platform/audiokit/HostSettings.h"
#include "platform/app/Screen.h"
#include "platform/foundation/Foundation.h"
#include "platform/gl/EAGLLayer.h"
#include "platform/gl/GLESFunctions.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace sdlhost
{
namespace
{
// The general pasteboard is the window system's clipboard while the window
// is up.
bool SdlClipboardGetText(std::string& out)
{
    if (!SDL_HasClipboardText())
        return false;
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
        return false;
    out = text;
    SDL_free(text);
    return true;
}

void SdlClipboardSetText(const std::string& text)
{
    if (SDL_SetClipboardText(text.c_str()) != 0)
        fprintf(stderr, "sdl host: cannot set the clipboard: %s\n", SDL_GetError());
}

const foundation::PasteboardBackend kSdlClipboard = {&SdlClipboardGetText, &SdlClipboardSetText};
}  // namespace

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

SdlHost::SdlHost(std::string audioWav, std::string eventScript) : m_AudioWav(std::move(audioWav)), m_EventScript(std::move(eventScript)) {}

SdlHost::~SdlHost()
{
    if (m_AudioOutputChosen)
    {
        audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_SDL);
        audiokit::SetAutomaticOutputFile("");
    }
    if (m_Context != nullptr)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_Context));
    if (m_Window != nullptr)
        SDL_DestroyWindow(static_cast<SDL_Window*>(m_Window));
    if (m_VideoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlHost::Start(app::Application& app)
{
    if (!m_EventScript.empty())
    {
        std::vector<headless::ScriptEvent> events;
        std::string error;
        if (!headless::ReadEventScript(m_EventScript, events, error))
        {
            fprintf(stderr, "sdl host: %s\n", error.c_str());
            return false;
        }
        m_Events.SetEvents(std::move(events));
        // SDL drops pad input while its window lacks the focus; a script's
        // pads stand for the person at the window, focused or not.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }
    // The engine's own contexts are EGL ones; the window's context is made
    // through EGL too, so the thread can switch between them.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        fprintf(stderr, "sdl host: cannot start video: %s\n", SDL_GetError());
        return false;
    }
    m_VideoStarted = true;
    foundation::SetPasteboardBackend(&kSdlClipboard);
    app::ScreenInfo& screen = app::MainScreen();
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        screen.maximumFramesPerSecond = mode.refresh_rate;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("zeruz-player", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          screen.widthPoints, screen.heightPoints, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL);
    // A video driver without OpenGL (SDL's dummy one) still gets a window;
    // frames then stay off screen.
    const bool hasGL = window != nullptr;
    if (window == nullptr)
        window = SDL_CreateWindow("zeruz-player", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen.widthPoints, screen.heightPoints,
                                  SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr)
    {
        fprintf(stderr, "sdl host: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    m_Window = window;
    m_App = &app;
    SDL_GLContext context = hasGL ? SDL_GL_CreateContext(window) : nullptr;
    if (context != nullptr)
    {
        m_Context = context;
        SDL_GL_SetSwapInterval(0);
        SDL_GL_MakeCurrent(window, nullptr);
        SetEAGLPresentSink(&SdlHost::ShowFrame, this);
    }
    else
        fprintf(stderr, "sdl host: no OpenGL ES 3 context for the window (%s); frames are not shown\n", SDL_GetError());
    app::SetClock(nullptr);
    if (!m_AudioWav.empty())
    {
        // The file takes the mix in place of the device; the run loop's
        // ticks step it (DidCreateRunLoop).
        audiokit::SetAutomaticOutputFile(m_AudioWav.c_str());
        audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_WAVWRITER);
        m_AudioOutputChosen = true;
    }
    return true;
}

void SdlHost::DidCreateRunLoop(app::Application& app, app::RunLoop& loop)
{
    if (!m_Events.Empty())
    {
        // Controller lines drive SDL's own controllers where SDL can stand
        // for the pad, so a script plays the road a person's pad plays.
        m_Events.SetDelivery([this, &loop](app::Application& a, const headless::ScriptEvent& e) {
            if (e.kind != headless::ScriptEvent::kController)
            {
                headless::DeliverScriptEvent(a, e);
                return;
            }
            m_ScriptPads.Deliver(a, e.controller, [&loop](std::function<void()> task, double after) {
                loop.PostAt(std::move(task), app::GetClock().Now() + after);
            });
        });
        // Times count from the moment the loop exists, as headless.
        m_Events.Start(app, loop, app::GetClock().Now());
    }
    if (m_AudioWav.empty())
        return;
    // Each engine frame brings the file the time since the one before on
    // the link's grid, so late frames that dropped refreshes lose no audio.
    loop.AddTickObserver([&loop] { audiokit::StepHostOutputs(loop.TickTimestamp(), loop.TickDuration()); });
}

void SdlHost::Stop(app::Application&)
{
    m_ScriptPads.Reset();
    m_KeyboardPad.Reset();
    foundation::SetPasteboardBackend(nullptr);
    SetEAGLPresentSink(nullptr, nullptr);
    if (m_Context != nullptr)
    {
        if (SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_Window), static_cast<SDL_GLContext>(m_Context)) == 0)
            if (const GLESFunctions* gl = GetGLESFunctions())
            {
                gl->glDeleteFramebuffers(1, &m_ReadFramebuffer);
                gl->glDeleteTextures(1, &m_Texture);
            }
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_Window), nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_Context));
        m_Context = nullptr;
        m_Texture = m_ReadFramebuffer = 0;
    }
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
                HandleWindowEvent(e.window.event);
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
                // The game hears the key as a key code and, for the pad's
                // keys, as the keyboard's pad as well.
                m_KeyboardPad.HandleKey(e.key.keysym.sym, e.type == SDL_KEYDOWN);
                break;
            default:
                ForwardSdlFingerEvent(e, static_cast<SDL_Window*>(m_Window), *m_App);
                break;
        }
    }
}

void SdlHost::HandleWindowEvent(int event)
{
    switch (event)
    {
        case SDL_WINDOWEVENT_FOCUS_LOST: m_App->HandleLifecycleEvent(app::LifecycleEvent::kResignActive); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: m_App->HandleLifecycleEvent(app::LifecycleEvent::kBecomeActive); break;
        case SDL_WINDOWEVENT_MINIMIZED: m_App->HandleLifecycleEvent(app::LifecycleEvent::kEnterBackground); break;
        case SDL_WINDOWEVENT_RESTORED: m_App->HandleLifecycleEvent(app::LifecycleEvent::kEnterForeground); break;
        case SDL_WINDOWEVENT_CLOSE: m_App->HandleLifecycleEvent(app::LifecycleEvent::kTerminate); break;
        default: break;
    }
}

void SdlHost::ShowFrame(const EAGLFrame& frame, void* user)
{
    auto* self = static_cast<SdlHost*>(user);
    auto* window = static_cast<SDL_Window*>(self->m_Window);
    const GLESFunctions* gl = GetGLESFunctions();
    if (window == nullptr || gl == nullptr || frame.width <= 0 || frame.height <= 0 ||
        SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(self->m_Context)) != 0)
        return;
    // The interface turned (or the rendering size changed shape): the
    // window takes the frame's size in points, so nothing is stretched.
    if (frame.width != self->m_FrameWidth || frame.height != self->m_FrameHeight)
    {
        if (self->m_FrameWidth != 0)
        {
            const float scale = app::MainScreen().scale > 0 ? app::MainScreen().scale : 1.0f;
            SDL_SetWindowSize(window, static_cast<int>(static_cast<float>(frame.width) / scale),
                              static_cast<int>(static_cast<float>(frame.height) / scale));
        }
        self->m_FrameWidth = frame.width;
        self->m_FrameHeight = frame.height;
    }
    if (self->m_Texture == 0)
    {
        gl->glGenTextures(1, &self->m_Texture);
        gl->glGenFramebuffers(1, &self->m_ReadFramebuffer);
    }
    gl->glBindTexture(GL_TEXTURE_2D, self->m_Texture);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame.width, frame.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, self->m_ReadFramebuffer);
    gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, self->m_Texture, 0);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    gl->glViewport(0, 0, width, height);
    // The frame's rows run from the top; the window's from the bottom.
    gl->glBlitFramebuffer(0, 0, frame.width, frame.height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(window);
    // The presenting context is made current again behind SDL's back, and
    // SDL skips a make-current it believes is already done: without this
    // release the next frame would be drawn into the presenting context and
    // never reach the window.
    SDL_GL_MakeCurrent(nullptr, nullptr);
    ++self->m_FramesShown;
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
