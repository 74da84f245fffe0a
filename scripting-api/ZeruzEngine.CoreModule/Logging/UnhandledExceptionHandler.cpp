// The engine assembly's hook for exceptions nobody handled: it logs the
// exception chain through the debug facade and hands the outermost
// exception's type name, message and stack trace to the engine for its crash
// report.
#include "scripting-api/ZeruzEngine.CoreModule/Logging/UnhandledExceptionHandler.h"

#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "platform/managed/ManagedRuntime.h"

namespace System
{
Ref<UnhandledExceptionEventHandler> AppDomainEvents::s_Handlers;

namespace
{
void RaiseFromRuntime(RuntimeObject* exception)
{
    AppDomainEvents::RaiseUnhandledException(Ref<Object>(exception));
}
}  // namespace

void AppDomainEvents::add_UnhandledException(Ref<UnhandledExceptionEventHandler> handler)
{
    s_Handlers = static_cast<UnhandledExceptionEventHandler*>(
        ZeruzEngine::Delegates::Combine(s_Handlers.Get(), handler.Get()));
    RuntimeSetUnhandledExceptionEvent(&RaiseFromRuntime);
}

void AppDomainEvents::RaiseUnhandledException(Ref<Object> exceptionObject)
{
    if (s_Handlers.Get() == nullptr)
        return;
    Ref<UnhandledExceptionEventArgs> args = rt::New<UnhandledExceptionEventArgs>();
    args->_exception = exceptionObject;
    s_Handlers->Invoke(nullptr, args);
}
}  // namespace System

namespace ZeruzEngine
{
Ref<System::UnhandledExceptionEventHandler> CoreUnhandledExceptionHandler::s_Handler;

void CoreUnhandledExceptionHandler::RegisterUECatcher()
{
    if (s_Handler.Get() == nullptr)
        s_Handler = System::UnhandledExceptionEventHandler::Bind<&CoreUnhandledExceptionHandler::HandleUnhandledException>();
    System::AppDomainEvents::add_UnhandledException(s_Handler);
}

void CoreUnhandledExceptionHandler::HandleUnhandledException(Ref<System::Object> sender, Ref<System::UnhandledExceptionEventArgs> args)
{
    (void)sender;
    if (args.Get() == nullptr)
        Api::RaiseNullReference();
    auto* exception = dynamic_cast<System::Exception*>(args->_exception.Get());
    if (exception == nullptr)
    {
        iOSNativeUnhandledExceptionHandler(nullptr, nullptr, nullptr);
        return;
    }
    PrintException(Api::Str("Unhandled Exception: "), exception);
    Ref<System::String> type = Api::Str(Api::ClassFullName(exception->rt_class));
    Ref<System::String> message = exception->get_Message();
    Ref<System::String> trace = exception->_stackTraceString;
    iOSNativeUnhandledExceptionHandler(type, message, trace);
}

void CoreUnhandledExceptionHandler::PrintException(Ref<System::String> title, Ref<System::Exception> exception)
{
    (void)title;
    for (Ref<System::Exception> e = exception; e.Get() != nullptr; e = e->_innerException)
        Debug::LogException(e);
}

void CoreUnhandledExceptionHandler::iOSNativeUnhandledExceptionHandler(Ref<System::String> managedExceptionType, Ref<System::String> managedExceptionMessage,
                                                                   Ref<System::String> managedExceptionStack)
{
    ZERUZ_INTERNAL_CALL(LogCalls::NativeUnhandledExceptionFn,
                "ZeruzEngine.UnhandledExceptionHandler::iOSNativeUnhandledExceptionHandler(System.String,System.String,System.String)")
    (managedExceptionType.Get(), managedExceptionMessage.Get(), managedExceptionStack.Get());
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(System::UnhandledExceptionEventArgs)
ZERUZ_REGISTER(ZeruzEngine::CoreUnhandledExceptionHandler)
