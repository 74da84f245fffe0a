#include "platform/host/headless/HeadlessHost.h"

#include "platform/app/Screen.h"
#include "platform/audiokit/HostSettings.h"
#include "platform/controller/GameController.h"
#include "platform/motion/MotionManager.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>

namespace headless
{
namespace
{
// The controllers scripts connected, by script id.  Main thread only.
std::map<int, std::shared_ptr<gc::GCController>>& ScriptedControllers()
{
    static std::map<int, std::shared_ptr<gc::GCController>> s_Controllers;
    return s_Controllers;
}

void DeliverMotion(const ScriptMotionSample& m, double timestamp)
{
    const double* v = m.values;
    switch (m.sensor)
    {
        case ScriptMotionSample::kAccelerometer:
        {
            motion::CMAccelerometerData d;
            d.timestamp = timestamp;
            d.acceleration = {v[0], v[1], v[2]};
            motion::InjectAccelerometerData(d);
            break;
        }
        case ScriptMotionSample::kGyro:
        {
            motion::CMGyroData d;
            d.timestamp = timestamp;
            d.rotationRate = {v[0], v[1], v[2]};
            motion::InjectGyroData(d);
            break;
        }
        case ScriptMotionSample::kDeviceMotion:
        {
            motion::CMDeviceMotion d;
            d.timestamp = timestamp;
            d.attitude.quaternion = {v[0], v[1], v[2], v[3]};
            d.rotationRate = {v[4], v[5], v[6]};
            d.gravity = {v[7], v[8], v[9]};
            d.userAcceleration = {v[10], v[11], v[12]};
            motion::InjectDeviceMotion(d);
            break;
        }
    }
}

gc::GCControllerButtonInput* FindButton(gc::GCController& c, int button)
{
    gc::GCGamepadProfile* p = c.profile();
    gc::GCExtendedGamepad* x = c.extendedGamepad();
    switch (button)
    {
        case kButtonA: return &p->buttonA();
        case kButtonB: return &p->buttonB();
        case kButtonX: return &p->buttonX();
        case kButtonY: return &p->buttonY();
        case kButtonLeftShoulder: return &p->leftShoulder();
        case kButtonRightShoulder: return &p->rightShoulder();
    }
    if (x == nullptr)
        return nullptr;
    switch (button)
    {
        case kButtonLeftTrigger: return &x->leftTrigger();
        case kButtonRightTrigger: return &x->rightTrigger();
        case kButtonLeftStick: return &x->leftThumbstickButton();
        case kButtonRightStick: return &x->rightThumbstickButton();
        case kButtonMenu: return &x->buttonMenu();
        case kButtonOptions: return &x->buttonOptions();
    }
    return nullptr;
}

gc::GCControllerDirectionPad* FindPad(gc::GCController& c, int pad)
{
    if (pad == kPadDpad)
        return &c.profile()->dpad();
    gc::GCExtendedGamepad* x = c.extendedGamepad();
    if (x == nullptr)
        return nullptr;
    return pad == kPadLeftStick ? &x->leftThumbstick() : &x->rightThumbstick();
}

void DeliverController(const ScriptControllerEvent& e)
{
    auto& controllers = ScriptedControllers();
    if (e.action == ScriptControllerEvent::kConnect)
    {
        auto c = std::make_shared<gc::GCController>(e.extended ? gc::GCProfileKind::kExtended : gc::GCProfileKind::kBasic, e.vendor,
                                                    e.wired, e.hasMotion);
        controllers[e.id] = c;
        gc::AttachController(c);
        return;
    }
    auto it = controllers.find(e.id);
    // The parser refuses scripts that name unconnected controllers; events
    // injected by tests without parsing may still do it.
    if (it == controllers.end())
        return;
    std::shared_ptr<gc::GCController> c = it->second;
    const double* v = e.values;
    switch (e.action)
    {
        case ScriptControllerEvent::kConnect: break;
        case ScriptControllerEvent::kDisconnect:
            controllers.erase(it);
            gc::DetachController(c);
            break;
        case ScriptControllerEvent::kButton:
            if (gc::GCControllerButtonInput* b = FindButton(*c, e.element))
                b->SetValue(static_cast<float>(v[0]));
            break;
        case ScriptControllerEvent::kPad:
            if (gc::GCControllerDirectionPad* p = FindPad(*c, e.element))
                p->SetValues(static_cast<float>(v[0]), static_cast<float>(v[1]));
            break;
        case ScriptControllerEvent::kPause: c->PressPause(); break;
        case ScriptControllerEvent::kMotion:
            if (gc::GCMotion* m = c->motion())
            {
                m->gravity = {v[0], v[1], v[2]};
                m->userAcceleration = {v[3], v[4], v[5]};
                m->rotationRate = {v[6], v[7], v[8]};
                m->attitude = {v[9], v[10], v[11], v[12]};
            }
            break;
    }
}
}

HeadlessHost::HeadlessHost(HeadlessOptions options) : m_Options(std::move(options)) {}

HeadlessHost::~HeadlessHost()
{
    if (m_ClockInstalled && &app::GetClock() == &m_Clock)
        app::SetClock(nullptr);
    if (m_ClockInstalled)
    {
        audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_SDL);
        audiokit::SetAutomaticOutputFile("");
    }
    DisconnectScriptedControllers();
}

void DisconnectScriptedControllers()
{
    auto& controllers = ScriptedControllers();
    while (!controllers.empty())
    {
        std::shared_ptr<gc::GCController> c = controllers.begin()->second;
        controllers.erase(controllers.begin());
        gc::DetachController(c);
    }
}

void DeliverScriptEvent(app::Application& app, const ScriptEvent& event)
{
    switch (event.kind)
    {
        case ScriptEvent::kLifecycle: app.HandleLifecycleEvent(event.lifecycle); break;
        case ScriptEvent::kInput: app.DeliverInputEvent(event.input); break;
        case ScriptEvent::kMotion: DeliverMotion(event.motion, event.time); break;
        case ScriptEvent::kController: DeliverController(event.controller); break;
    }
}

bool ReadEventScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error)
{
    return TakeLoadedEventScript(path, events) || LoadEventScript(path, events, error);
}

void EventPlayer::SetEvents(std::vector<ScriptEvent> events)
{
    m_Events = std::move(events);
    m_NextEvent = 0;
    // In time order (equal times as given) for posting a window at a time.
    const auto earlier = [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; };
    if (!std::is_sorted(m_Events.begin(), m_Events.end(), earlier))
        std::stable_sort(m_Events.begin(), m_Events.end(), earlier);
}

void EventPlayer::Start(app::Application& app, app::RunLoop& loop, double start)
{
    m_Start = start;
    m_NextEvent = 0;
    PostEvents(app, loop, start);
}

// The events are posted a window ahead of the clock rather than all at
// once, so a long script costs no run-loop task per event up front.  Each
// batch is posted kEventWindow seconds or more before its deadlines, which
// is longer than any display period (fps >= 1), so no tick at one of those
// deadlines has been posted yet and every event still runs before it.
void EventPlayer::PostEvents(app::Application& app, app::RunLoop& loop, double now)
{
    constexpr double kEventWindow = 2.0;
    const double end = now + 2 * kEventWindow;
    // The tasks point into m_Events, which stays as it is for the player's
    // life: a copy of each event per task would double a long script.
    for (; m_NextEvent < m_Events.size() && m_Start + m_Events[m_NextEvent].time < end; ++m_NextEvent)
    {
        const ScriptEvent* event = &m_Events[m_NextEvent];
        loop.PostAt(
            [this, &app, event] {
                if (m_Deliver)
                    m_Deliver(app, *event);
                else
                    DeliverScriptEvent(app, *event);
            },
            m_Start + event->time);
    }
    if (m_NextEvent == m_Events.size())
        return;
    const double next = std::max(now + kEventWindow, m_Start + m_Events[m_NextEvent].time - 1.5 * kEventWindow);
    loop.PostAt([this, &app, &loop, next] { PostEvents(app, loop, next); }, next);
}

bool HeadlessHost::Start(app::Application&)
{
    std::vector<ScriptEvent> events = m_Options.events;
    if (!m_Options.eventScript.empty())
    {
        std::vector<ScriptEvent> scripted;
        std::string error;
        if (!ReadEventScript(m_Options.eventScript, scripted, error))
        {
            fprintf(stderr, "headless host: %s\n", error.c_str());
            return false;
        }
        if (events.empty())
            events.swap(scripted);
        else
            events.insert(events.end(), std::make_move_iterator(scripted.begin()), std::make_move_iterator(scripted.end()));
    }
    m_Player.SetEvents(std::move(events));
    app::MainScreen().maximumFramesPerSecond = m_Options.framesPerSecond;
    // The audio kit's automatic output mixes only when this host steps it,
    // so the mix follows the virtual clock and two runs give the same output.
    audiokit::SetAutomaticOutputFile(m_Options.audioWav.c_str());
    audiokit::SetAutomaticOutput(m_Options.audioWav.empty() ? FMOD_OUTPUTTYPE_NOSOUND_STEPPED : FMOD_OUTPUTTYPE_WAVWRITER);
    app::SetClock(&m_Clock);
    m_ClockInstalled = true;
    return true;
}

void HeadlessHost::DidCreateRunLoop(app::Application& app, app::RunLoop& loop)
{
    // Times count from the moment the loop exists; a task posted at the
    // same deadline as a tick runs before it.
    m_Player.Start(app, loop, m_Clock.Now());
    // The audio mix follows the virtual clock by whole blocks: each engine
    // frame brings the time since the one before, which is the display
    // link's period at the engine's rate, not the display's refresh.
    loop.AddTickObserver([&loop] { audiokit::StepHostOutputs(loop.TickTimestamp(), loop.TickDuration()); });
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
