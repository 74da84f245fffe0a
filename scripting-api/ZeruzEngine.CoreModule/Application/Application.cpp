/*
 * Carries application queries and commands to the engine through internal calls, and passes the
 * engine's notifications on to script delegates held in static fields. Adding a log handler also
 * tells the engine that log messages are wanted. When quitting is asked for,
 * Internal_ApplicationWantsToQuit polls the handlers for a veto, while Internal_ApplicationQuit
 * merely notifies. The before-render walk has its own callback list and lock.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"

namespace System
{
// Runs the whole list even after a false, so handlers answering true, false, true give true. An
// empty list gives false. Internal_ApplicationWantsToQuit walks the list itself because it must
// stop at the first false.
bool FuncBoolDelegate::Invoke()
{
    bool result = false;
    const int32_t count = ZeruzEngine::Delegates::HandlerCount(this);
    for (int32_t i = 0; i < count; ++i)
        result = InvokeSingle(ZeruzEngine::Delegates::Handler(this, i));
    return result;
}

// Calls the handler's method through its metadata, with the handler's own target and no arguments.
// The answer comes back boxed, and a null box counts as false.
bool FuncBoolDelegate::InvokeSingle(Delegate* handler)
{
    if (handler == nullptr)
        ZeruzEngine::Api::RaiseNullReference();
    Object* boxed = handler->method->invoke(handler->m_target.Get(), nullptr);
    return boxed != nullptr && rt::Unbox<bool>(boxed);
}
}  // namespace System

namespace ZeruzEngine
{
namespace
{
// Each type must agree with the signature text at the call that uses it, since the text picks the
// engine function and the type decides how it is called.
typedef void QuitFn(int32_t);
typedef bool BoolFn();
typedef int32_t IntFn();
typedef System::String* StringFn();
typedef void StringArgFn(System::String*);
typedef void IntArgFn(int32_t);
typedef void BoolArgFn(bool);
}  // namespace

std::recursive_mutex BeforeRenderHelper::s_Lock;
Ref<System::Collections::Generic::List<int32_t>> BeforeRenderHelper::s_Orders;
Ref<System::Collections::Generic::List<Ref<Events::ZeruzAction<>>>> BeforeRenderHelper::s_Callbacks;

// Holds the lock for the whole walk. The mutex is recursive, so a callback may come back here on
// the same thread without deadlocking.
void BeforeRenderHelper::Invoke()
{
    std::lock_guard<std::recursive_mutex> guard(s_Lock);  // released also when a callback raises
    if (s_Callbacks.Get() == nullptr)
    {
        // Both lists are created together on the first call, because the test above looks at
        // s_Callbacks alone.
        s_Orders = rt::New<System::Collections::Generic::List<int32_t>>();
        s_Callbacks = rt::New<System::Collections::Generic::List<Ref<Events::ZeruzAction<>>>>();
    }
    // The count is read again on each pass, so an entry appended by a callback is still reached in
    // this walk.
    for (int32_t i = 0; i < s_Callbacks->get_Count(); ++i)
    {
        // The local reference keeps the call independent of changes the callback makes to the
        // list; null entries are skipped.
        Ref<Events::ZeruzAction<>> callback = s_Callbacks->get_Item(i);
        if (callback.Get() != nullptr)
            callback->Invoke();
    }
}

Ref<ApplicationLowMemoryCallback> Application::lowMemory;
Ref<ApplicationLogCallback> Application::s_LogCallbackHandler;
Ref<ApplicationLogCallback> Application::s_LogCallbackHandlerThreaded;
Ref<System::ActionDelegate<bool>> Application::focusChanged;
Ref<System::FuncBoolDelegate> Application::wantsToQuit;
Ref<System::ActionDelegate<>> Application::quitting;

void Application::Quit(int32_t exitCode)
{
    ZERUZ_INTERNAL_CALL(QuitFn, "ZeruzEngine.Application::Quit(System.Int32)")(exitCode);
}
bool Application::get_isPlaying() { return ZERUZ_INTERNAL_CALL(BoolFn, "ZeruzEngine.Application::get_isPlaying()")(); }
int32_t Application::get_platform() { return ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.Application::get_platform()")(); }
bool Application::get_runInBackground() { return ZERUZ_INTERNAL_CALL(BoolFn, "ZeruzEngine.Application::get_runInBackground()")(); }
Ref<System::String> Application::get_persistentDataPath()
{
    return ZERUZ_INTERNAL_CALL(StringFn, "ZeruzEngine.Application::get_persistentDataPath()")();
}
Ref<System::String> Application::get_temporaryCachePath()
{
    return ZERUZ_INTERNAL_CALL(StringFn, "ZeruzEngine.Application::get_temporaryCachePath()")();
}
Ref<System::String> Application::get_zeruzVersion() { return ZERUZ_INTERNAL_CALL(StringFn, "ZeruzEngine.Application::get_zeruzVersion()")(); }
Ref<System::String> Application::get_version() { return ZERUZ_INTERNAL_CALL(StringFn, "ZeruzEngine.Application::get_version()")(); }
void Application::OpenURL(Ref<System::String> url) { ZERUZ_INTERNAL_CALL(StringArgFn, "ZeruzEngine.Application::OpenURL(System.String)")(url.Get()); }
void Application::set_targetFrameRate(int32_t value)
{
    ZERUZ_INTERNAL_CALL(IntArgFn, "ZeruzEngine.Application::set_targetFrameRate(System.Int32)")(value);
}
void Application::SetLogCallbackDefined(bool defined)
{
    ZERUZ_INTERNAL_CALL(BoolArgFn, "ZeruzEngine.Application::SetLogCallbackDefined(System.Boolean)")(defined);
}
// The enum crosses to the engine as its underlying int32_t, while the signature text keeps the
// enum's name.
void Application::set_backgroundLoadingPriority(ThreadPriority value)
{
    ZERUZ_INTERNAL_CALL(IntArgFn, "ZeruzEngine.Application::set_backgroundLoadingPriority(ZeruzEngine.ThreadPriority)")(static_cast<int32_t>(value));
}

// Joins the handler to the current list and stores the result. The field is assigned after the
// class check, so a mismatch raises and leaves the old list in place.
void Application::add_logMessageReceived(Ref<ApplicationLogCallback> handler)
{
    System::Delegate* combined = Delegates::Combine(s_LogCallbackHandler.Get(), handler.Get());
    // static_cast checks nothing at run time, so the exact class is compared first. A null result
    // is allowed and leaves the field empty.
    if (combined != nullptr && combined->rt_class != rt::ClassOf<ApplicationLogCallback>())
        Api::RaiseInvalidCast("Specified cast is not valid.");
    s_LogCallbackHandler = static_cast<ApplicationLogCallback*>(combined);
    SetLogCallbackDefined(true);
}

void Application::remove_logMessageReceived(Ref<ApplicationLogCallback> handler)
{
    // The engine is not told: its forwarder stays registered.
    System::Delegate* rest = Delegates::Remove(s_LogCallbackHandler.Get(), handler.Get());
    // Null here means that no handler is left, which CallLogCallback treats as nothing to call.
    if (rest != nullptr && rest->rt_class != rt::ClassOf<ApplicationLogCallback>())
        Api::RaiseInvalidCast("Specified cast is not valid.");
    s_LogCallbackHandler = static_cast<ApplicationLogCallback*>(rest);
}

// A message from the main thread goes to the plain handlers first and then to the threaded ones. A
// message from another thread goes to the threaded handlers alone, so plain handlers need not cope
// with other threads.
void Application::CallLogCallback(Ref<System::String> logString, Ref<System::String> stackTrace, LogType type, bool invokedOnMainThread)
{
    if (invokedOnMainThread)
    {
        Ref<ApplicationLogCallback> handler = s_LogCallbackHandler;
        if (handler.Get() != nullptr)
            handler->Invoke(logString, stackTrace, type);
    }
    Ref<ApplicationLogCallback> threaded = s_LogCallbackHandlerThreaded;
    if (threaded.Get() != nullptr)
        threaded->Invoke(logString, stackTrace, type);
}

void Application::CallLowMemory()
{
    // The local copy makes the delegate tested and the delegate invoked the same one, even if the
    // field changes in between.
    Ref<ApplicationLowMemoryCallback> handler = lowMemory;
    if (handler.Get() != nullptr)
        handler->Invoke();
}

// Asks the handlers one by one and stops at the first false, which vetoes the quit. With no
// handlers the answer is true. A handler that raises is logged and does not count as a veto:
// raise, true, false still asks all three and returns false.
bool Application::Internal_ApplicationWantsToQuit()
{
    Ref<System::FuncBoolDelegate> handlers = wantsToQuit;
    if (handlers.Get() == nullptr)
        return true;
    const int32_t count = Delegates::HandlerCount(handlers.Get());
    for (int32_t i = 0; i < count; ++i)
    {
        System::Delegate* h = Delegates::Handler(handlers.Get(), i);
        // This check stands outside the try block, so a wrong class leaves the method as an
        // exception instead of being logged and passed over.
        if (h->rt_class != rt::ClassOf<System::FuncBoolDelegate>())
            Api::RaiseInvalidCast("Specified cast is not valid.");
        try
        {
            if (!System::FuncBoolDelegate::InvokeSingle(h))
                return false;
        }
        catch (System::Exception* e)
        {
            Debug::LogException(e);
        }
    }
    return true;
}

// The handlers return nothing, so they cannot hold back the quit at this point.
void Application::Internal_ApplicationQuit()
{
    Ref<System::ActionDelegate<>> handler = quitting;
    if (handler.Get() != nullptr)
        handler->Invoke();
}

void Application::InvokeOnBeforeRender()
{
    BeforeRenderHelper::Invoke();
}

void Application::InvokeFocusChanged(bool focus)
{
    Ref<System::ActionDelegate<bool>> handler = focusChanged;
    if (handler.Get() != nullptr)
        handler->Invoke(focus);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::ApplicationLogCallback)
ZERUZ_REGISTER(ZeruzEngine::ApplicationLowMemoryCallback)
ZERUZ_REGISTER(ZeruzEngine::ThreadPriority)
ZERUZ_REGISTER(ZeruzEngine::BeforeRenderHelper)
ZERUZ_REGISTER(ZeruzEngine::Application)
