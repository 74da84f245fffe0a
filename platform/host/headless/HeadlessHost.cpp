#include "platform/host/headless/HeadlessHost.h"

#include "platform/app/Screen.h"

#include <cstdio>
#include <limits>
#include <memory>

namespace headless
{
HeadlessHost::HeadlessHost(HeadlessOptions options) : m_Options(std::move(options)) {}

HeadlessHost::~HeadlessHost()
{
    if (m_ClockInstalled && &app::GetClock() == &m_Clock)
        app::SetClock(nullptr);
}

void DeliverScriptEvent(app::Application& app, const ScriptEvent& event)
{
    if (event.kind == ScriptEvent::kLifecycle)
        app.HandleLifecycleEvent(event.lifecycle);
    else
        app.DeliverInputEvent(event.input);
}

bool HeadlessHost::Start(app::Application&)
{
    m_Events = m_Options.events;
    if (!m_Options.eventScript.empty())
    {
        std::vector<ScriptEvent> scripted;
        std::string error;
        if (!LoadEventScript(m_Options.eventScript, scripted, error))
        {
            fprintf(stderr, "headless host: %s\n", error.c_str());
            return false;
        }
        m_Events.insert(m_Events.end(), scripted.begin(), scripted.end());
    }
    app::MainScreen().maximumFramesPerSecond = m_Options.framesPerSecond;
    app::SetClock(&m_Clock);
    m_ClockInstalled = true;
    return true;
}

void HeadlessHost::DidCreateRunLoop(app::Application& app, app::RunLoop& loop)
{
    // Times count from the moment the loop exists; a task posted at the
    // same deadline as a tick runs before it.
    const double start = m_Clock.Now();
    for (const ScriptEvent& ev : m_Events)
        loop.PostAt([&app, ev] { DeliverScriptEvent(app, ev); }, start + ev.time);
}

unsigned long long StepDisplayLinkTicks(app::RunLoop& loop, unsigned long long ticks)
{
    unsigned long long seen = 0;
    app::RunLoop::ObserverId id = loop.AddTickObserver([&seen] { ++seen; });
    while (seen < ticks && !loop.QuitRequested())
    {
        if (!loop.RunOnce(true) && loop.NextDeadline() == std::numeric_limits<double>::infinity())
            break;
    }
    loop.RemoveTickObserver(id);
    return seen;
}
}
