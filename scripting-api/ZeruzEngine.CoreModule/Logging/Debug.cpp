/*
 * Filters log messages on the managed side and passes the survivors to the engine's log. The Debug
 * facade forwards to one shared Logger, which checks its switch and type filter, turns the message
 * into text and calls its ILogHandler. The default handler, DebugLogHandler, does the formatting
 * and makes the native call with finished text. The logger and its handler are created together on
 * first use, so callers need no setup. Line drawing, Break and the debug-build query skip the
 * logger and call the engine directly.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace ZeruzEngine
{
namespace
{
const char kNullText[] = "Null";
const char kOneItemFormat[] = "{0}";
const char kTagFormat[] = "{0}: {1}";
}  // namespace

// --- logger ----------------------------------------------------------------------

void Logger::Ctor(Ref<ILogHandler> logHandler)
{
    m_LogHandler = logHandler;
    m_LogEnabled = true;
    // Log is the widest filter setting, so a new logger lets every type through.
    m_FilterLogType = LogType::Log;
}

// Types pass when their number is not above the filter's. With the filter at Warning (2), Error
// (0), Assert (1) and Warning pass while Log (3) is held back.
bool Logger::IsLogTypeAllowed(LogType logType)
{
    if (!m_LogEnabled)
        return false;
    // Exception has the highest number, 4, so the comparison at the end would reject it under any
    // lower filter; it is let through first.
    if (logType == LogType::Exception)
        return true;
    // A filter of Exception means exceptions only. Without this test the comparison would admit
    // every type, since no number is above 4.
    if (m_FilterLogType == LogType::Exception)
        return false;
    return static_cast<int32_t>(logType) <= static_cast<int32_t>(m_FilterLogType);
}

Ref<System::String> Logger::GetString(Ref<System::Object> message)
{
    // A null message is logged as the word "Null" rather than raising.
    if (message.Get() == nullptr)
        return Api::Str(kNullText);
    // Numbers format with the invariant culture (Api::ObjectToText).
    return Api::Str(Api::ObjectToText(message.Get()));
}

void Logger::Log(LogType logType, Ref<System::Object> message)
{
    // Checked before anything else, so a filtered message costs no text conversion, and a missing
    // handler raises only for messages that would have been logged.
    if (!IsLogTypeAllowed(logType))
        return;
    // The message travels as an argument of "{0}" and not as the format itself, so braces in it,
    // as in "a {1} b", are printed and not read as placeholders.
    Ref<ObjectArray> args = Api::ObjectArray({GetString(message)});
    if (m_LogHandler.Get() == nullptr)
        Api::RaiseNullReference();
    m_LogHandler->LogFormat(logType, nullptr, Api::Str(kOneItemFormat), args);
}

void Logger::Log(LogType logType, Ref<System::Object> message, Ref<ZeruzEngine::Object> context)
{
    if (!IsLogTypeAllowed(logType))
        return;
    Ref<ObjectArray> args = Api::ObjectArray({GetString(message)});
    if (m_LogHandler.Get() == nullptr)
        Api::RaiseNullReference();
    m_LogHandler->LogFormat(logType, context, Api::Str(kOneItemFormat), args);
}

void Logger::LogTagged(LogType kind, Ref<System::String> tag, Ref<System::Object> message)
{
    if (!IsLogTypeAllowed(kind))
        return;
    // The tag goes in as it is, while the message passes through GetString; tag "Net" and message
    // "down" come out as "Net: down".
    Ref<ObjectArray> args = Api::ObjectArray({Ref<System::Object>(tag), GetString(message)});
    if (m_LogHandler.Get() == nullptr)
        Api::RaiseNullReference();
    m_LogHandler->LogFormat(kind, nullptr, Api::Str(kTagFormat), args);
}

void Logger::Log(Ref<System::String> tag, Ref<System::Object> message)
{
    LogTagged(LogType::Log, tag, message);
}
void Logger::LogWarning(Ref<System::String> tag, Ref<System::Object> message)
{
    LogTagged(LogType::Warning, tag, message);
}
void Logger::LogError(Ref<System::String> tag, Ref<System::Object> message)
{
    LogTagged(LogType::Error, tag, message);
}

void Logger::LogFormat(LogType logType, Ref<ZeruzEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args)
{
    if (!IsLogTypeAllowed(logType))
        return;
    if (m_LogHandler.Get() == nullptr)
        Api::RaiseNullReference();
    // format and args are passed on untouched; the null check on format and the formatting itself
    // belong to the handler.
    m_LogHandler->LogFormat(logType, context, format, args);
}

void Logger::LogException(Ref<System::Exception> exception, Ref<ZeruzEngine::Object> context)
{
    // The filter is not consulted for exceptions, only the switch.
    if (!m_LogEnabled)
        return;
    // Comes after the switch, so a disabled logger without a handler stays silent instead of
    // raising.
    if (m_LogHandler.Get() == nullptr)
        Api::RaiseNullReference();
    m_LogHandler->LogException(exception, context);
}

// --- the engine's handler ---------------------------------------------------------------

void DebugLogHandler::LogFormat(LogType logType, Ref<ZeruzEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args)
{
    if (format.Get() == nullptr)
        Api::RaiseArgumentNull("format");
    // Formatting is finished here, so the engine receives plain text and does not interpret
    // placeholders.
    Ref<System::String> text = Api::Format(Api::Text(format.Get()), args.Get());
    Internal_Log(logType, text, context);
}

void DebugLogHandler::LogException(Ref<System::Exception> exception, Ref<ZeruzEngine::Object> context)
{
    // Only the handler makes this check, so a null exception raises when logging is enabled and
    // passes unnoticed when it is disabled.
    if (exception.Get() == nullptr)
        Api::RaiseArgumentNull("exception");
    Internal_LogException(exception, context);
}

void DebugLogHandler::Internal_Log(LogType level, Ref<System::String> msg, Ref<ZeruzEngine::Object> obj)
{
    // The string names the engine function to call and has to match the engine's registered name
    // exactly, parameter types included. The enum crosses as its int32_t value.
    ZERUZ_INTERNAL_CALL(LogCalls::InternalLogFn, "ZeruzEngine.DebugLogHandler::Internal_Log(ZeruzEngine.LogType,System.String,ZeruzEngine.Object)")
    (static_cast<int32_t>(level), msg.Get(), obj.GetObject());
}

void DebugLogHandler::Internal_LogException(Ref<System::Exception> exception, Ref<ZeruzEngine::Object> obj)
{
    ZERUZ_INTERNAL_CALL(LogCalls::InternalLogExceptionFn, "ZeruzEngine.DebugLogHandler::Internal_LogException(System.Exception,ZeruzEngine.Object)")
    (exception.GetObject(), obj.GetObject());
}

// --- facade ---------------------------------------------------------------------------

namespace
{
// Made before the first use of the facade and never replaced; static data is
// scanned by the collector, so the logger stays alive.
Logger* SharedLogger()
{
    // Initialisation of a function-local static runs once even if several threads arrive together,
    // so all of them get the same logger.
    static Logger* const logger = [] {
        Ref<DebugLogHandler> handler = rt::New<DebugLogHandler>();
        return rt::New<Logger>(Ref<ILogHandler>(handler.Get()));
    }();
    return logger;
}

ILogger* TheLogger()
{
    // Returned as the interface, so the facade's calls are dispatched virtually and the tag
    // overloads, which exist only on Logger, are out of reach.
    return SharedLogger();
}
}  // namespace

Ref<ILogger> Debug::get_zeruzLogger()
{
    return TheLogger();
}

void Debug::Log(Ref<System::Object> message)
{
    TheLogger()->Log(LogType::Log, message);
}
void Debug::LogWarning(Ref<System::Object> message)
{
    TheLogger()->Log(LogType::Warning, message);
}
void Debug::LogWarning(Ref<System::Object> message, Ref<ZeruzEngine::Object> context)
{
    TheLogger()->Log(LogType::Warning, message, context);
}
void Debug::LogError(Ref<System::Object> message)
{
    TheLogger()->Log(LogType::Error, message);
}
void Debug::LogError(Ref<System::Object> message, Ref<ZeruzEngine::Object> context)
{
    TheLogger()->Log(LogType::Error, message, context);
}
void Debug::LogAssertion(Ref<System::Object> message)
{
    // Carries its own type, so a filter set to Error hides failed assertions while errors still
    // show.
    TheLogger()->Log(LogType::Assert, message);
}
void Debug::LogErrorFormat(Ref<ZeruzEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args)
{
    TheLogger()->LogFormat(LogType::Error, context, format, args);
}
void Debug::LogWarningFormat(Ref<ZeruzEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args)
{
    TheLogger()->LogFormat(LogType::Warning, context, format, args);
}
void Debug::LogException(Ref<System::Exception> exception)
{
    TheLogger()->LogException(exception, nullptr);
}
void Debug::LogException(Ref<System::Exception> exception, Ref<ZeruzEngine::Object> context)
{
    TheLogger()->LogException(exception, context);
}

void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
{
    // The vectors and the colour are passed by address, pointing at this call's own parameters, so
    // the pointers are valid only until it returns.
    ZERUZ_INTERNAL_CALL(LogCalls::DrawLineFn,
                "ZeruzEngine.Debug::DrawLine_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&,ZeruzEngine.Color&,System.Single,System.Boolean)")
    (&start, &end, &color, duration, depthTest);
}
void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration)
{
    DrawLine(start, end, color, duration, true);
}
void Debug::DrawLine(Vector3 start, Vector3 end, Color color)
{
    // The short forms use a duration of 0 and turn the depth test on.
    DrawLine(start, end, color, 0.0f, true);
}
void Debug::DrawRay(Vector3 start, Vector3 dir, Color color, float duration, bool depthTest)
{
    // dir is an offset from start, not an end point, and its length counts: start (1,0,0) with dir
    // (0,2,0) draws to (1,2,0).
    Vector3 end = start + dir;
    DrawLine(start, end, color, duration, depthTest);
}
void Debug::DrawRay(Vector3 start, Vector3 dir, Color color)
{
    DrawRay(start, dir, color, 0.0f, true);
}
void Debug::Break()
{
    // Bypasses the logger, so neither the switch nor the filter affects it.
    ZERUZ_INTERNAL_CALL(LogCalls::BreakFn, "ZeruzEngine.Debug::Break()")();
}
bool Debug::get_isDebugBuild()
{
    return ZERUZ_INTERNAL_CALL(LogCalls::IsDebugBuildFn, "ZeruzEngine.Debug::get_isDebugBuild()")();
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::LogType)
ZERUZ_REGISTER(ZeruzEngine::ILogHandler)
ZERUZ_REGISTER(ZeruzEngine::ILogger)
ZERUZ_REGISTER(ZeruzEngine::Logger)
ZERUZ_REGISTER(ZeruzEngine::DebugLogHandler)
ZERUZ_REGISTER(ZeruzEngine::Debug)
