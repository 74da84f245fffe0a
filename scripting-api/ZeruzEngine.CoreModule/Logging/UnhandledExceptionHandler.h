#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"

namespace System
{
struct UnhandledExceptionEventArgs : Object
{
    Ref<Object> _exception;
    Ref<Object> get_ExceptionObject() { return _exception; }
    ZERUZ_CLASS(UnhandledExceptionEventArgs, Object, "mscorlib.dll", "System", "UnhandledExceptionEventArgs")
    {
        b.Field("_exception", &UnhandledExceptionEventArgs::_exception, rt::kFieldPrivate);
    }
};

struct UnhandledExceptionEventHandler : MulticastDelegate
{
    void Invoke(Ref<Object> sender, Ref<UnhandledExceptionEventArgs> e)
    {
        void* slots[2] = {sender.GetObject(), e.GetObject()};
        ZeruzEngine::Delegates::Invoke(this, slots);
    }
    template<auto F>
    static UnhandledExceptionEventHandler* Bind(Ref<Object> target = nullptr)
    {
        return static_cast<UnhandledExceptionEventHandler*>(ZeruzEngine::Delegates::Create(
            rt::ClassOf<UnhandledExceptionEventHandler>(), {rt::TypeOf<Ref<Object>>(), rt::TypeOf<Ref<UnhandledExceptionEventArgs>>()},
            target.GetObject(), ZeruzEngine::Delegates::MethodOf<F>()));
    }
    ZERUZ_CLASS(UnhandledExceptionEventHandler, MulticastDelegate, "mscorlib.dll", "System", "UnhandledExceptionEventHandler") {}
};

// The current domain's unhandled-exception event.  The runtime reports an
// exception nobody caught through RaiseUnhandledException when it has a
// subscriber.
struct AppDomainEvents
{
    static Ref<UnhandledExceptionEventHandler> s_Handlers;
    static void add_UnhandledException(Ref<UnhandledExceptionEventHandler> handler);
    static void RaiseUnhandledException(Ref<Object> exceptionObject);
};
}  // namespace System

namespace ZeruzEngine
{
struct CoreUnhandledExceptionHandler : System::Object
{
    static Ref<System::UnhandledExceptionEventHandler> s_Handler;

    static void RegisterUECatcher();
    static void HandleUnhandledException(Ref<System::Object> sender, Ref<System::UnhandledExceptionEventArgs> args);
    static void PrintException(Ref<System::String> title, Ref<System::Exception> exception);
    static void iOSNativeUnhandledExceptionHandler(Ref<System::String> managedExceptionType, Ref<System::String> managedExceptionMessage,
                                                   Ref<System::String> managedExceptionStack);
    ZERUZ_CLASS(CoreUnhandledExceptionHandler, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "UnhandledExceptionHandler")
    {
        b.Method<&CoreUnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher", rt::kMethodPublic)
            .Method<&CoreUnhandledExceptionHandler::HandleUnhandledException>("HandleUnhandledException", rt::kMethodPublic)
            .Method<&CoreUnhandledExceptionHandler::PrintException>("PrintException", rt::kMethodPublic);
    }
};
}  // namespace ZeruzEngine
