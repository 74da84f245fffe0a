// The managed half of logging: log types, the logger with its filter, the
// one log handler that hands text to the engine's log, and the static
// debug facade every script writes through.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
// The numbers carry meaning: Logger::IsLogTypeAllowed compares them, and they are handed to the
// engine as int32_t. Reordering or renumbering them would change both what is filtered and what
// the engine receives.
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    // Highest in number yet not the least important; the filter treats it as a special case.
    Exception = 4,
};
}  // namespace ZeruzEngine

ZERUZ_ENUM(ZeruzEngine::LogType, ZERUZ_CORE_MODULE, "ZeruzEngine", "LogType")

namespace ZeruzEngine
{
// Holds the arguments for the numbered placeholders: element 0 fills {0}, element 1 fills {1}.
typedef rt::Array<Ref<System::Object>> ObjectArray;

// The output end of logging. It receives messages that a Logger has already let through and does
// no filtering of its own in DebugLogHandler.
struct ILogHandler
{
    virtual ~ILogHandler() {}
    // context may be null; the overloads without a context argument pass it that way.
    virtual void LogFormat(LogType logType, Ref<ZeruzEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args) = 0;
    virtual void LogException(Ref<System::Exception> exception, Ref<ZeruzEngine::Object> context) = 0;
    ZERUZ_INTERFACE(ILogHandler, ZERUZ_CORE_MODULE, "ZeruzEngine", "ILogHandler")
    {
        b.Method<&ILogHandler::LogFormat>("LogFormat").Method<&ILogHandler::LogException>("LogException");
    }
};

// A logger is itself a handler, so one logger can serve as the handler of another. The inheritance
// is virtual so that a class reaching ILogHandler by several routes holds a single base.
struct ILogger : virtual ILogHandler
{
    virtual void Log(LogType logType, Ref<System::Object> message) = 0;
    virtual void Log(LogType logType, Ref<System::Object> message, Ref<ZeruzEngine::Object> context) = 0;
    ZERUZ_INTERFACE(ILogger, ZERUZ_CORE_MODULE, "ZeruzEngine", "ILogger")
    {
        b.Implements<ILogHandler>();
    }
};

// Stands between the callers and a handler: it decides whether a message passes and prepares its
// arguments, but formats and outputs nothing itself.
struct Logger : System::Object, virtual ILogger
{
    // Replaceable at any time through set_logHandler. Null is accepted there and raises a
    // null-reference exception at the next message that passes the filter.
    Ref<ILogHandler> m_LogHandler;
    // The master switch: when false, exceptions are held back too.
    bool m_LogEnabled;
    // The highest type number let through, except that Exception here admits exceptions alone.
    LogType m_FilterLogType;

    void Ctor(Ref<ILogHandler> logHandler);

    Ref<ILogHandler> get_logHandler() { return m_LogHandler; }
    void set_logHandler(Ref<ILogHandler> value) { m_LogHandler = value; }
    bool get_logEnabled() { return m_LogEnabled; }
    void set_logEnabled(bool value) { m_LogEnabled = value; }
    LogType get_filterLogType() { return m_FilterLogType; }
    void set_filterLogType(LogType value) { m_FilterLogType = value; }

    // Depends only on the switch and the filter, so callers can ask first and skip building a
    // costly message.
    bool IsLogTypeAllowed(LogType logType);
    // Static, as it uses no logger state; a null message becomes a fixed word.
    static Ref<System::String> GetString(Ref<System::Object> message);

    void Log(LogType logType, Ref<System::Object> message) override;
    void Log(LogType logType, Ref<System::Object> message, Ref<ZeruzEngine::Object> context) override;
    // The first parameter sets this form apart: a string is a tag and logs at type Log, while a
    // LogType picks the type.
    void Log(Ref<System::String> tag, Ref<System::Object> message);
    void LogWarning(Ref<System::String> tag, Ref<System::Object> message);
    void LogError(Ref<System::String> tag, Ref<System::Object> message);
    void LogFormat(LogType logType, Ref<ZeruzEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args) override;
    void LogException(Ref<System::Exception> exception, Ref<ZeruzEngine::Object> context) override;

    ZERUZ_CLASS(Logger, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Logger")
    {
        // The registered names differ from the C++ member names, so a lookup by name has to use
        // the spelling given here.
        b.Field("<logHandler>k__BackingField", &Logger::m_LogHandler, rt::kFieldPrivate)
            .Field("<logEnabled>k__BackingField", &Logger::m_LogEnabled, rt::kFieldPrivate)
            .Field("<filterLogType>k__BackingField", &Logger::m_FilterLogType, rt::kFieldPrivate)
            .Implements<ILogHandler>()
            .Implements<ILogger>()
            .Method<&Logger::IsLogTypeAllowed>("IsLogTypeAllowed")
            .Method<&Logger::get_logEnabled>("get_logEnabled")
            .Method<&Logger::set_logEnabled>("set_logEnabled")
            .Method<&Logger::get_filterLogType>("get_filterLogType")
            .Method<&Logger::set_filterLogType>("set_filterLogType");
    }

private:
    // Shared body of the three tag forms, which differ only in the type they pass.
    void LogTagged(LogType kind, Ref<System::String> tag, Ref<System::Object> message);
};

// Holds no state, so its one instance can serve any number of loggers.
struct DebugLogHandler : System::Object, virtual ILogHandler
{
    void Ctor() {}
    void LogFormat(LogType logType, Ref<ZeruzEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args) override;
    void LogException(Ref<System::Exception> exception, Ref<ZeruzEngine::Object> context) override;
    // The native step itself, without null checks; LogFormat and LogException check their main
    // argument first.
    static void Internal_Log(LogType level, Ref<System::String> msg, Ref<ZeruzEngine::Object> obj);
    static void Internal_LogException(Ref<System::Exception> exception, Ref<ZeruzEngine::Object> obj);
    ZERUZ_CLASS(DebugLogHandler, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "DebugLogHandler")
    {
        b.Implements<ILogHandler>().Ctor<&DebugLogHandler::Ctor>();
    }
};

// Static entry points only. The logging methods share one logger, so changing the filter or
// handler of the logger returned by get_zeruzLogger affects all of them.
struct Debug : System::Object
{
    static Ref<ILogger> get_zeruzLogger();
    static void Log(Ref<System::Object> message);
    static void LogWarning(Ref<System::Object> message);
    static void LogWarning(Ref<System::Object> message, Ref<ZeruzEngine::Object> context);
    static void LogError(Ref<System::Object> message);
    static void LogError(Ref<System::Object> message, Ref<ZeruzEngine::Object> context);
    static void LogAssertion(Ref<System::Object> message);
    // context comes first here, unlike in LogWarning and LogError, where it follows the message.
    static void LogErrorFormat(Ref<ZeruzEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args);
    static void LogWarningFormat(Ref<ZeruzEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args);
    static void LogException(Ref<System::Exception> exception);
    static void LogException(Ref<System::Exception> exception, Ref<ZeruzEngine::Object> context);
    static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest);
    // Without a depthTest argument the test is on.
    static void DrawLine(Vector3 start, Vector3 end, Color color, float duration);
    static void DrawLine(Vector3 start, Vector3 end, Color color);
    static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration, bool depthTest);
    static void DrawRay(Vector3 start, Vector3 dir, Color color);
    static void Break();
    static bool get_isDebugBuild();

    ZERUZ_CLASS(Debug, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Debug")
    {
        // The casts select the one-argument overload where a name has several. The context, format
        // and drawing methods are not registered here.
        b.Method<&Debug::get_zeruzLogger>("get_zeruzLogger")
            .Method<static_cast<void (*)(Ref<System::Object>)>(&Debug::Log)>("Log")
            .Method<static_cast<void (*)(Ref<System::Object>)>(&Debug::LogWarning)>("LogWarning")
            .Method<static_cast<void (*)(Ref<System::Object>)>(&Debug::LogError)>("LogError")
            .Method<&Debug::LogAssertion>("LogAssertion")
            .Method<static_cast<void (*)(Ref<System::Exception>)>(&Debug::LogException)>("LogException")
            .Method<&Debug::Break>("Break")
            .Method<&Debug::get_isDebugBuild>("get_isDebugBuild");
    }
};

// Internal-call signatures (engine side registers these names).
namespace LogCalls
{
// These types must agree with the engine's functions in parameter order and width, since calls are
// made through them. Strings and objects cross as raw pointers.
typedef void InternalLogFn(int32_t logType, System::String* message, System::Object* context);
typedef void InternalLogExceptionFn(System::Object* exception, System::Object* context);
typedef void DrawLineFn(const Vector3* start, const Vector3* end, const Color* color, float duration, bool depthTest);
typedef void BreakFn();
typedef bool IsDebugBuildFn();
typedef void WriteStringFn(System::String* text);
typedef void NativeUnhandledExceptionFn(System::String* type, System::String* message, System::String* stackTrace);
}  // namespace LogCalls
}  // namespace ZeruzEngine
