// The desktop host: an SDL2 window with an OpenGL ES 3 context, whose frames
// are driven by the shared run loop and display link on the process's steady
// clock.  The engine renders off screen; each frame the main display presents
// is copied into the window and shown.  Events: mouse as touches, keys, focus
// as resign/become active, minimising and restoring as background and
// foreground, closing the window or quitting as termination; SDL's game
// controllers and the keyboard as pads; an events script played on the
// steady clock as the headless host plays it on its virtual one.
#pragma once
#include "platform/app/Application.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/host/sdl/SdlInput.h"

#include <string>

struct EAGLFrame;

namespace sdlhost
{
// True when a display is reachable and SDL's video system starts on it.
bool CanRunHere();

class SdlHost final : public app::Host, private app::EventSource
{
public:
    // audioWav: a file the mix is written to instead of the sound device;
    // each display-link tick then mixes one period of audio.  eventScript:
    // a script of timed events (read at Start; a bad one stops the start).
    explicit SdlHost(std::string audioWav = std::string(), std::string eventScript = std::string());
    ~SdlHost() override;

    const char* Name() const override { return "sdl"; }
    bool Start(app::Application& app) override;
    void Stop(app::Application& app) override;
    app::EventSource* GetEventSource() override { return this; }
    bool OpenURL(const std::string& url) override;
    void DidCreateRunLoop(app::Application& app, app::RunLoop& loop) override;

    // Frames shown in the window so far.
    unsigned long long FramesShown() const { return m_FramesShown; }

private:
    void PumpEvents() override;
    void WaitForEvents(double seconds) override;
    void HandleWindowEvent(int event);

    static void ShowFrame(const EAGLFrame& frame, void* self);

    std::string m_AudioWav;
    std::string m_EventScript;
    headless::EventPlayer m_Events;
    ScriptPads m_ScriptPads;
    KeyboardPad m_KeyboardPad;
    bool m_AudioOutputChosen = false;

    app::Application* m_App = nullptr;
    void* m_Window = nullptr;
    void* m_Context = nullptr;
    unsigned m_Texture = 0;
    unsigned m_ReadFramebuffer = 0;
    unsigned long long m_FramesShown = 0;
    int m_FrameWidth = 0;
    int m_FrameHeight = 0;
    bool m_VideoStarted = false;
    bool m_MouseDown = false;
};
}
