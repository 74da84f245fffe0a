// The application object, its delegate and the entry that runs them: the
// stand-in for the platform's application main.  A host (headless or a
// desktop window) supplies the clock, the screen and the events; the
// application turns its life-cycle events into delegate calls in the order a
// device delivers them.
#pragma once
#include "platform/app/RunLoop.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace app
{
class Application;

using LaunchOptions = std::map<std::string, std::string>;

// The delegate's callbacks, one per life-cycle message, default no-ops.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool WillFinishLaunchingWithOptions(Application& app, const LaunchOptions& options);
    virtual bool DidFinishLaunchingWithOptions(Application& app, const LaunchOptions& options);
    virtual void DidBecomeActive(Application& app);
    virtual void WillResignActive(Application& app);
    virtual void DidEnterBackground(Application& app);
    virtual void WillEnterForeground(Application& app);
    virtual void DidReceiveMemoryWarning(Application& app);
    virtual void WillTerminate(Application& app);
};

// Delegate classes are created by name, as the application main asks.
using DelegateFactory = std::unique_ptr<ApplicationDelegate> (*)();
void RegisterDelegateClass(const std::string& name, DelegateFactory factory);
std::unique_ptr<ApplicationDelegate> CreateDelegate(const std::string& name);

// Touches (points in screen coordinates) and keys from the host.
struct InputEvent
{
    enum Type
    {
        kTouchBegan,
        kTouchMoved,
        kTouchEnded,
        kTouchCancelled,
        kKeyDown,
        kKeyUp,
    };
    Type type = kTouchBegan;
    int touchId = 0;
    float x = 0.0f;
    float y = 0.0f;
    int keyCode = 0;
    double time = 0.0;
};

// Posted on the default notification centre with the application as object,
// each right after the delegate heard of the event.
extern const char* const kApplicationDidFinishLaunchingNotification;
extern const char* const kApplicationDidBecomeActiveNotification;
extern const char* const kApplicationWillResignActiveNotification;
extern const char* const kApplicationDidEnterBackgroundNotification;
extern const char* const kApplicationWillEnterForegroundNotification;
extern const char* const kApplicationWillTerminateNotification;
extern const char* const kApplicationDidReceiveMemoryWarningNotification;

enum class LifecycleEvent
{
    kResignActive,
    kEnterBackground,
    kEnterForeground,
    kBecomeActive,
    kMemoryWarning,
    kTerminate,
};

enum class ApplicationState
{
    kNotRunning,
    kInactive,
    kActive,
    kBackground,
};

// The platform under the application.
class Host
{
public:
    virtual ~Host() = default;
    virtual const char* Name() const = 0;
    // Before launching: set the clock and the screen, open windows, schedule
    // scripted events.  False (after reporting why on stderr) ends the run.
    virtual bool Start(Application& app) = 0;
    // Once the application's run loop exists, before launching.
    virtual void DidCreateRunLoop(Application& app, RunLoop& loop)
    {
        (void)app;
        (void)loop;
    }
    // After the delegate was told of termination.
    virtual void Stop(Application& app) { (void)app; }
    // Pumped once per run-loop turn; null when the host has no events of
    // its own.
    virtual EventSource* GetEventSource() { return nullptr; }
    // Hands a checked web address to the system's opener; false when there
    // is none.
    virtual bool OpenURL(const std::string& url)
    {
        (void)url;
        return false;
    }
    // Display-link ticks after which the application terminates (negative:
    // never).
    long long terminateAfterTicks = -1;
    // Called once the run loop exists, after DidCreateRunLoop (the player's
    // own tick observers); may be empty.
    std::function<void(RunLoop&)> runLoopCreated;
};

class Application
{
public:
    Application(Host& host, std::unique_ptr<ApplicationDelegate> delegate);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application while one runs, else null.
    static Application* Shared();

    ApplicationDelegate* Delegate() const { return m_Delegate.get(); }
    Host& GetHost() const { return m_Host; }
    RunLoop& GetRunLoop() { return *m_RunLoop; }
    ApplicationState State() const { return m_State; }

    // Starts the host, launches, runs the loop until termination and tells
    // the delegate; the result is the process status (0, or 1 when the host
    // could not start).
    int Run();

    // Life-cycle events as a host reports them; a missing step in between is
    // delivered too (becoming active from the background first enters the
    // foreground), and events that make no sense in the current state are
    // ignored.
    void HandleLifecycleEvent(LifecycleEvent event);

    // Ends the run loop; the delegate hears WillTerminate once it has stopped.
    void Terminate();

    // Terminate after this many display-link ticks of the run loop (negative:
    // never).
    void SetTerminateAfterTicks(long long ticks) { m_TickLimit = ticks; }
    unsigned long long DisplayLinkTicks() const { return m_Ticks; }

    void SetInputEventHandler(std::function<void(const InputEvent&)> handler) { m_InputHandler = std::move(handler); }
    void DeliverInputEvent(const InputEvent& event);
    bool IsIgnoringInteractionEvents() const { return false; }

private:
    Host& m_Host;
    std::unique_ptr<ApplicationDelegate> m_Delegate;
    std::unique_ptr<RunLoop> m_RunLoop;
    ApplicationState m_State = ApplicationState::kNotRunning;
    long long m_TickLimit = -1;
    unsigned long long m_Ticks = 0;
    bool m_Terminating = false;
    std::function<void(const InputEvent&)> m_InputHandler;
};

// The host the application main runs on (set by the process entry before
// calling it).
void SetApplicationHost(Host* host);
Host* GetApplicationHost();

// Creates the delegate of the named class and runs the application on the
// host set with SetApplicationHost.  The principal class name is accepted for
// the familiar signature; only the default application class exists.
// Returns the process status once the application has terminated.
int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName);
}
