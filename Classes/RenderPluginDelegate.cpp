/*
 * Turns application notifications into virtual calls on a listener, and fans display and
 * life-cycle messages out to an array of delegates. The base mainDisplayInited is where a delegate
 * joins in: it stores the surface and registers an observer for each life-cycle method the
 * delegate answers. The array delegate registers itself the same way, and its overrides send each
 * message through Forward, which checks an element's answer mask before calling it.
 */
#include "Classes/RenderPluginDelegate.h"

#include "platform/app/Application.h"
#include "platform/app/Foundation.h"

LifeCycleListener::~LifeCycleListener()
{
    // The observer lambdas hold a raw pointer to this listener, so a token left registered would
    // call into a destroyed object.
    for (int token : m_Observers)
        app::RemoveNotificationObserver(token);
}

// Call this once per listener: nothing here looks for earlier tokens, so a second call would add a
// second set of observers.
void RegisterLifeCycleListener(LifeCycleListener* listener)
{
    if (listener == nullptr)
        return;
    struct Entry
    {
        RenderPluginMethod method;
        const char* notification;
        // Calls through these base-class member pointers still dispatch virtually, so a row
        // reaches the derived override.
        void (LifeCycleListener::*handler)(const std::string&);
    };
    static const Entry kEntries[] = {
        {kDidFinishLaunching, app::kApplicationDidFinishLaunchingNotification, &LifeCycleListener::didFinishLaunching},
        {kDidBecomeActive, app::kApplicationDidBecomeActiveNotification, &LifeCycleListener::didBecomeActive},
        {kWillResignActive, app::kApplicationWillResignActiveNotification, &LifeCycleListener::willResignActive},
        {kDidEnterBackground, app::kApplicationDidEnterBackgroundNotification, &LifeCycleListener::didEnterBackground},
        {kWillEnterForeground, app::kApplicationWillEnterForegroundNotification, &LifeCycleListener::willEnterForeground},
        {kWillTerminate, app::kApplicationWillTerminateNotification, &LifeCycleListener::willTerminate},
    };
    // The answer mask is read here, at registration; a method the listener starts to answer later
    // gets no observer.
    for (const Entry& e : kEntries)
        if (listener->respondsTo(e.method))
        {
            auto handler = e.handler;
            listener->m_Observers.push_back(app::AddNotificationObserver(
                e.notification, [listener, handler](const std::string& name, const void*, const app::NotificationUserInfo&) {
                    (listener->*handler)(name);
                }));
        }
}

void RenderPluginDelegate::mainDisplayInited(ZeruzDisplaySurfaceBase* surface)
{
    mainDisplaySurface = surface;
    RegisterLifeCycleListener(this);
}

// A method overridden in this class but left out of the mask is not delivered. Without
// kDidFinishLaunching, registration makes five observers, not six.
unsigned RenderPluginArrayDelegate::answeredMethods() const
{
    return kMainDisplayInited | kBeforeMainDisplaySurfaceRecreate | kAfterMainDisplaySurfaceRecreate | kFrameResolved | kDidBecomeActive |
           kWillResignActive | kDidEnterBackground | kWillEnterForeground | kWillTerminate;
}

namespace
{
// A copy of the array: a delegate that changes the array while hearing a
// message does not change who else hears it.
template<class F>
void Forward(const std::vector<std::shared_ptr<RenderPluginDelegate>>& array, RenderPluginMethod method, F&& send)
{
    // The copied shared pointers also keep a delegate alive until the loop ends, even if a handler
    // removes it from the array.
    const std::vector<std::shared_ptr<RenderPluginDelegate>> copy = array;
    for (const auto& d : copy)
        if (d && d->respondsTo(method))
            send(*d);
}
}

void RenderPluginArrayDelegate::mainDisplayInited(ZeruzDisplaySurfaceBase* surface)
{
    // The base call comes first, so this object has its surface and observers before an element
    // runs.
    RenderPluginDelegate::mainDisplayInited(surface);
    Forward(delegateArray, kMainDisplayInited, [surface](RenderPluginDelegate& d) { d.mainDisplayInited(surface); });
}

void RenderPluginArrayDelegate::onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    // The elements share one params object, so a later delegate sees the changes an earlier one
    // made.
    Forward(delegateArray, kBeforeMainDisplaySurfaceRecreate, [params](RenderPluginDelegate& d) { d.onBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::onAfterMainDisplaySurfaceRecreate()
{
    Forward(delegateArray, kAfterMainDisplaySurfaceRecreate, [](RenderPluginDelegate& d) { d.onAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::onFrameResolved()
{
    Forward(delegateArray, kFrameResolved, [](RenderPluginDelegate& d) { d.onFrameResolved(); });
}

void RenderPluginArrayDelegate::didBecomeActive(const std::string& n)
{
    // Capturing the name by reference works because Forward finishes sending before it returns.
    Forward(delegateArray, kDidBecomeActive, [&n](RenderPluginDelegate& d) { d.didBecomeActive(n); });
}

void RenderPluginArrayDelegate::willResignActive(const std::string& n)
{
    Forward(delegateArray, kWillResignActive, [&n](RenderPluginDelegate& d) { d.willResignActive(n); });
}

void RenderPluginArrayDelegate::didEnterBackground(const std::string& n)
{
    Forward(delegateArray, kDidEnterBackground, [&n](RenderPluginDelegate& d) { d.didEnterBackground(n); });
}

void RenderPluginArrayDelegate::willEnterForeground(const std::string& n)
{
    Forward(delegateArray, kWillEnterForeground, [&n](RenderPluginDelegate& d) { d.willEnterForeground(n); });
}

void RenderPluginArrayDelegate::willTerminate(const std::string& n)
{
    Forward(delegateArray, kWillTerminate, [&n](RenderPluginDelegate& d) { d.willTerminate(n); });
}
