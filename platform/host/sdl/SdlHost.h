// The desktop host: an SDL2 window whose frames are driven by the shared run
// loop and display link on the process's steady clock.  For now it opens the
// window, pumps events (mouse as touches, keys, focus and minimising as the
// life cycle, closing as termination) and quits.
#pragma once
#include "platform/app/Application.h"

namespace sdlhost
{
// True when a display is reachable and SDL's video system starts on it.
bool CanRunHere();

class SdlHost final : public app::Host, private app::EventSource
{
public:
    SdlHost();
    ~SdlHost() override;

    const char* Name() const override { return "sdl"; }
    bool Start(app::Application& app) override;
    void Stop(app::Application& app) override;
    app::EventSource* GetEventSource() override { return this; }
    bool OpenURL(const std::string& url) override;

private:
    void PumpEvents() override;
    void WaitForEvents(double seconds) override;

    app::Application* m_App = nullptr;
    void* m_Window = nullptr;
    bool m_VideoStarted = false;
    bool m_MouseDown = false;
};
}
