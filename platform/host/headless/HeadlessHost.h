// The headless host: a virtual clock behind the run loop and the display
// link (each tick moves time on by exactly one period), no window, and input
// and life-cycle events injected by tests or read from an event script.
#pragma once
#include "platform/app/Application.h"
#include "platform/app/Clock.h"
#include "platform/host/headless/EventScript.h"

#include <functional>
#include <string>
#include <vector>

namespace headless
{
// Plays timed events into a run loop: each at the loop's start time plus its
// own, in time order (equal times as given).  Both hosts use it, so a script
// plays the same in the window as headless.
class EventPlayer
{
public:
    // Takes the events (sorted here when they are not).
    void SetEvents(std::vector<ScriptEvent> events);
    bool Empty() const { return m_Events.empty(); }
    // Starts posting, counting times from START on the loop's clock.  The
    // player, the application and the loop must outlive the loop's tasks.
    void Start(app::Application& app, app::RunLoop& loop, double start);
    // Where events go; by default DeliverScriptEvent.
    void SetDelivery(std::function<void(app::Application&, const ScriptEvent&)> deliver) { m_Deliver = std::move(deliver); }

private:
    void PostEvents(app::Application& app, app::RunLoop& loop, double now);

    std::vector<ScriptEvent> m_Events;
    std::function<void(app::Application&, const ScriptEvent&)> m_Deliver;
    size_t m_NextEvent = 0;
    double m_Start = 0.0;
};

// The script named by PATH, as main() checked it or read now; false with the
// error otherwise.
bool ReadEventScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error);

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
    EventPlayer m_Player;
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
