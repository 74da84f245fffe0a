// The headless host: a virtual clock behind the run loop and the display
// link (each tick moves time on by exactly one period), no window, and input
// and life-cycle events injected by tests or read from an event script.
#pragma once
#include "platform/app/Application.h"
#include "platform/app/Clock.h"
#include "platform/host/headless/EventScript.h"

#include <string>
#include <vector>

namespace headless
{
struct HeadlessOptions
{
    int framesPerSecond = 60;   // the virtual display's refresh rate
    std::string eventScript;    // empty: none
    std::vector<ScriptEvent> events;  // injected in addition to the script
    std::string audioWav;       // empty: the mix is stepped without sound
};

class HeadlessHost final : public app::Host
{
public:
    explicit HeadlessHost(HeadlessOptions options);
    ~HeadlessHost() override;

    const char* Name() const override { return "headless"; }
    bool Start(app::Application& app) override;
    void DidCreateRunLoop(app::Application& app, app::RunLoop& loop) override;

    app::ManualClock& Clock() { return m_Clock; }

private:
    HeadlessOptions m_Options;
    app::ManualClock m_Clock;
    void PostEvents(app::Application& app, app::RunLoop& loop, double now);

    std::vector<ScriptEvent> m_Events;
    size_t m_NextEvent = 0;
    double m_Start = 0.0;
    bool m_ClockInstalled = false;
};

// Delivers one scripted event now: touches, keys and life-cycle events to the
// application, sensor samples to the motion stand-in's injected device,
// controller events to the controller stand-in.
void DeliverScriptEvent(app::Application& app, const ScriptEvent& event);
// Disconnects every controller scripts connected (the host's destructor does
// it, so none outlives the run).
void DisconnectScriptedControllers();

// Manual display-link stepping: runs turns of the loop (a manual clock jumps
// to each next deadline) until the loop's display links have ticked the given
// number of times, or nothing is left to run.  Returns the ticks delivered.
unsigned long long StepDisplayLinkTicks(app::RunLoop& loop, unsigned long long ticks);
}
