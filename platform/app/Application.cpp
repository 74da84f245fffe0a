/*
 * Runs one application from launch to termination. UIApplicationMain builds the named delegate and
 * an Application on the host set beforehand, and Run takes them through host start, run loop
 * creation, launch callbacks, the loop itself and shutdown, in that order. Host events enter
 * through HandleLifecycleEvent, which moves the state, then calls the delegate, then posts the
 * matching notification. The delegate registry and the host and application pointers are
 * process-wide and unlocked, so host and delegate classes must be registered before
 * UIApplicationMain is called.
 */
#include "platform/app/Application.h"

#include "platform/app/Foundation.h"

#include <cstdio>

namespace app
{
const char* const kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
const char* const kApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";

bool ApplicationDelegate::WillFinishLaunchingWithOptions(Application&, const LaunchOptions&) { return true; }
bool ApplicationDelegate::DidFinishLaunchingWithOptions(Application&, const LaunchOptions&) { return true; }
void ApplicationDelegate::DidBecomeActive(Application&) {}
void ApplicationDelegate::WillResignActive(Application&) {}
void ApplicationDelegate::DidEnterBackground(Application&) {}
void ApplicationDelegate::WillEnterForeground(Application&) {}
void ApplicationDelegate::DidReceiveMemoryWarning(Application&) {}
void ApplicationDelegate::WillTerminate(Application&) {}

namespace
{
// The map is built on the first call, so a registration made during static initialisation finds it
// ready whatever the order of the translation units.
std::map<std::string, DelegateFactory>& DelegateClasses()
{
    static std::map<std::string, DelegateFactory> classes;
    return classes;
}
Application* g_SharedApplication = nullptr;
Host* g_ApplicationHost = nullptr;
}

void RegisterDelegateClass(const std::string& name, DelegateFactory factory)
{
    // A second registration under the same name replaces the first.
    DelegateClasses()[name] = factory;
}

std::unique_ptr<ApplicationDelegate> CreateDelegate(const std::string& name)
{
    auto it = DelegateClasses().find(name);
    // A name registered with a null factory counts as unknown; find, unlike operator[], adds no
    // entry for a missed name.
    if (it == DelegateClasses().end() || it->second == nullptr)
        return nullptr;
    return it->second();
}

Application::Application(Host& host, std::unique_ptr<ApplicationDelegate> delegate)
    : m_Host(host), m_Delegate(std::move(delegate))
{
}

Application::~Application()
{
    if (g_SharedApplication == this)
        g_SharedApplication = nullptr;
}

Application* Application::Shared()
{
    return g_SharedApplication;
}

int Application::Run()
{
    // Set before the host starts, so that Shared() already answers inside Start; a failed start
    // takes it back.
    g_SharedApplication = this;
    if (!m_Host.Start(*this))
    {
        g_SharedApplication = nullptr;
        return 1;
    }
    // The host may have swapped the clock: the loop is made after it started.
    if (m_TickLimit < 0)
        m_TickLimit = m_Host.terminateAfterTicks;
    m_RunLoop = std::make_unique<RunLoop>(app::GetClock());
    m_RunLoop->SetEventSource(m_Host.GetEventSource());
    // With a limit of 3, ticks 1 and 2 pass and the third terminates; a negative limit never
    // matches.
    m_RunLoop->AddTickObserver([this] {
        ++m_Ticks;
        if (m_TickLimit >= 0 && m_Ticks >= static_cast<unsigned long long>(m_TickLimit))
            Terminate();
    });
    SetMainRunLoop(m_RunLoop.get());
    m_Host.DidCreateRunLoop(*this, *m_RunLoop);
    if (m_Host.runLoopCreated)
        m_Host.runLoopCreated(*m_RunLoop);

    // HandleLifecycleEvent drops everything in kNotRunning, so the state has to move before any
    // event can be delivered.
    m_State = ApplicationState::kInactive;
    LaunchOptions options;
    if (m_Delegate)
    {
        // Neither result is looked at: launching goes on whatever the delegate returns.
        m_Delegate->WillFinishLaunchingWithOptions(*this, options);
        m_Delegate->DidFinishLaunchingWithOptions(*this, options);
    }
    PostNotification(kApplicationDidFinishLaunchingNotification, this);
    // A limit of 0 does not wait for a tick; the activation posted below is then ignored, because
    // m_Terminating is set.
    if (m_TickLimit == 0)
        Terminate();
    // Activation is its own event, after launching has returned.
    m_RunLoop->Post([this] { HandleLifecycleEvent(LifecycleEvent::kBecomeActive); });

    if (!m_RunLoop->Run())
    {
        // Only a virtual clock can run dry: nothing is left that could ever
        // happen, so end the run instead of spinning.
        fprintf(stderr, "%s host: nothing left to run; terminating\n", m_Host.Name());
    }
    if (m_Delegate)
        m_Delegate->WillTerminate(*this);
    PostNotification(kApplicationWillTerminateNotification, this);
    // Changed only after the delegate and the observers were told, so they still see the state the
    // application ended in.
    m_State = ApplicationState::kNotRunning;
    m_Host.Stop(*this);
    SetMainRunLoop(nullptr);
    g_SharedApplication = nullptr;
    return 0;
}

void Application::Terminate()
{
    // Once this is set HandleLifecycleEvent delivers nothing more; WillTerminate comes from Run,
    // after the loop has returned.
    m_Terminating = true;
    if (m_RunLoop)
        m_RunLoop->Quit();
}

// Each transition stores the new state before calling out, so a callback reading State() sees it
// and a repeated event finds its condition false.
void Application::HandleLifecycleEvent(LifecycleEvent event)
{
    if (m_Terminating || m_State == ApplicationState::kNotRunning)
        return;
    ApplicationDelegate* d = m_Delegate.get();
    switch (event)
    {
        case LifecycleEvent::kResignActive:
            if (m_State == ApplicationState::kActive)
            {
                m_State = ApplicationState::kInactive;
                if (d)
                    d->WillResignActive(*this);
                PostNotification(kApplicationWillResignActiveNotification, this);
            }
            break;
        case LifecycleEvent::kEnterBackground:
            // From kActive this passes through kInactive first, so the delegate hears
            // WillResignActive, then DidEnterBackground; from kInactive the nested call does
            // nothing.
            HandleLifecycleEvent(LifecycleEvent::kResignActive);
            if (m_State == ApplicationState::kInactive)
            {
                m_State = ApplicationState::kBackground;
                if (d)
                    d->DidEnterBackground(*this);
                PostNotification(kApplicationDidEnterBackgroundNotification, this);
            }
            break;
        case LifecycleEvent::kEnterForeground:
            if (m_State == ApplicationState::kBackground)
            {
                m_State = ApplicationState::kInactive;
                if (d)
                    d->WillEnterForeground(*this);
                PostNotification(kApplicationWillEnterForegroundNotification, this);
            }
            break;
        case LifecycleEvent::kBecomeActive:
            // From kBackground the delegate hears WillEnterForeground, then DidBecomeActive; when
            // already active, neither step applies.
            HandleLifecycleEvent(LifecycleEvent::kEnterForeground);
            if (m_State == ApplicationState::kInactive)
            {
                m_State = ApplicationState::kActive;
                if (d)
                    d->DidBecomeActive(*this);
                PostNotification(kApplicationDidBecomeActiveNotification, this);
            }
            break;
        // Changes no state and is delivered in the background as well.
        case LifecycleEvent::kMemoryWarning:
            if (d)
                d->DidReceiveMemoryWarning(*this);
            PostNotification(kApplicationDidReceiveMemoryWarningNotification, this);
            break;
        case LifecycleEvent::kTerminate:
            Terminate();
            break;
    }
}

void Application::DeliverInputEvent(const InputEvent& event)
{
    // Input is dropped while no handler is set; calling an empty std::function would throw.
    if (m_InputHandler)
        m_InputHandler(event);
}

void SetApplicationHost(Host* host)
{
    // Only the pointer is kept, so the host must outlive the run.
    g_ApplicationHost = host;
}

Host* GetApplicationHost()
{
    return g_ApplicationHost;
}

int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName)
{
    (void)argc;
    (void)argv;
    // Null or empty selects the default application; any other name is refused with status 1
    // before a delegate is created.
    if (principalClassName != nullptr && principalClassName[0] != '\0')
    {
        fprintf(stderr, "application main: no principal class '%s'; only the default application exists\n", principalClassName);
        return 1;
    }
    Host* host = g_ApplicationHost;
    if (host == nullptr)
    {
        fprintf(stderr, "application main: no host to run on\n");
        return 1;
    }
    std::unique_ptr<ApplicationDelegate> delegate = CreateDelegate(delegateClassName != nullptr ? delegateClassName : "");
    if (!delegate)
    {
        fprintf(stderr, "application main: unknown delegate class '%s'\n", delegateClassName != nullptr ? delegateClassName : "");
        return 1;
    }
    // Lives on this stack frame, so the delegate and the run loop are destroyed before the status
    // reaches the caller.
    Application application(*host, std::move(delegate));
    return application.Run();
}
}
