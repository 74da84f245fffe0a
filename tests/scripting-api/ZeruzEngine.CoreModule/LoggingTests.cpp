// Loggers, the debug facade, the log bindings, the console writer, the
// unhandled-exception handler and assertions.
#include <gtest/gtest.h>

#include <clocale>
#include <thread>

#include "Runtime/Logging/ScriptBindings/LogBindings.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Assertions.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/UnhandledExceptionHandler.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ApiTestSupport.h"

using namespace ZeruzEngine;
using apitest::LogCapture;
using apitest::Thrown;
using rt::Ref;

namespace
{
// Follows log messages from the script-side calls through the shared logger to the records that
// LogCapture collects, and checks their mode, text and context. Further tests cover the console
// writer, which must leave no log record, the handler for unhandled exceptions, which logs a chain
// and fills the crash info, and assertions, which log or throw. Much of this works on state that
// outlives a test: the logger's switch, filter and handler, the crash info and
// Assert::raiseExceptions. The fixture resets the switch and the filter; the tests look after the
// rest themselves.
const int kIgnoreLine = 0x4000;

Logger* SharedLogger()
{
    // The cast gives null if the facade holds some other kind of logger, so these tests need a
    // Logger to be installed there.
    return dynamic_cast<Logger*>(Debug::get_zeruzLogger().Get());
}

// Restores the shared logger's switch and filter after each test.
struct LoggingTest : testing::Test
{
    // gtest runs this even when an ASSERT leaves the test body early, so a changed filter cannot
    // leak into the next test. The log handler is not restored here.
    void TearDown() override
    {
        SharedLogger()->set_logEnabled(true);
        SharedLogger()->set_filterLogType(ZeruzEngine::LogType::Log);
    }
    static std::vector<apitest::Captured>& Entries() { return LogCapture::Entries(); }
};

// Builds an exception that was never thrown, so the inner exception and the stack trace are
// written straight into its fields. The class must be one from the System namespace of the core
// library; "ArgumentException" gets the trace "at ArgumentException".
Ref<System::Exception> MakeException(const char* klass, const char* message, System::Exception* inner = nullptr)
{
    auto* e = static_cast<System::Exception*>(RuntimeExceptionFromName(RuntimeGetCorlibImage(), "System", klass, message));
    e->_innerException = inner;
    e->_stackTraceString = rt::NewString((std::string("at ") + klass).c_str());
    return e;
}
}  // namespace

TEST_F(LoggingTest, EveryEntryPointLogsWithTheModeOfItsLogType)
{
    // The mode is given without the kIgnoreLine bit, which is added at the comparison: 0x400 for
    // Log is checked as 0x4400. The lambdas capture nothing, so they convert to plain function
    // pointers.
    struct Case
    {
        const char* name;
        void (*log)();
        int mode;
    };
    const Case cases[] = {
        {"Log", [] { Debug::Log(rt::NewString("m")); }, 0x400},
        {"LogWarning", [] { Debug::LogWarning(rt::NewString("m")); }, 0x200},
        {"LogWarning+context", [] { Debug::LogWarning(rt::NewString("m"), nullptr); }, 0x200},
        {"LogError", [] { Debug::LogError(rt::NewString("m")); }, 0x100},
        {"LogError+context", [] { Debug::LogError(rt::NewString("m"), nullptr); }, 0x100},
        {"LogAssertion", [] { Debug::LogAssertion(rt::NewString("m")); }, 0x200000},
        {"LogErrorFormat", [] { Debug::LogErrorFormat(nullptr, rt::NewString("{0}"), Api::ObjectArray({rt::NewString("m")})); }, 0x100},
        {"LogWarningFormat", [] { Debug::LogWarningFormat(nullptr, rt::NewString("{0}"), Api::ObjectArray({rt::NewString("m")})); }, 0x200},
        {"Logger tag Log", [] { SharedLogger()->Log(rt::NewString("t"), rt::NewString("m")); }, 0x400},
        {"Logger tag LogWarning", [] { SharedLogger()->LogWarning(rt::NewString("t"), rt::NewString("m")); }, 0x200},
        {"Logger tag LogError", [] { SharedLogger()->LogError(rt::NewString("t"), rt::NewString("m")); }, 0x100},
    };
    for (const Case& c : cases)
    {
        // A new capture for each row, so the count of one below belongs to that row alone.
        LogCapture log;
        c.log();
        ASSERT_EQ(Entries().size(), 1u) << c.name;
        EXPECT_EQ(Entries()[0].mode, c.mode | kIgnoreLine) << c.name;
    }
    {
        LogCapture log;
        Debug::LogException(MakeException("InvalidOperationException", "bad"));
        ASSERT_EQ(Entries().size(), 1u);
        // Unlike the modes in the table, this one does not contain the kIgnoreLine bit.
        EXPECT_EQ(Entries()[0].mode, 0x420100);  // a script exception with its own stack trace
        EXPECT_EQ(Entries()[0].message, "System.InvalidOperationException: bad");
    }
    EXPECT_EQ(ScriptLogModeFromLogType(4), 0x20000 | kIgnoreLine);
    // 7 and -1 both give the mode that LogAssertion has above, 0x204000 with the extra bit.
    EXPECT_EQ(ScriptLogModeFromLogType(7), 0x200000 | kIgnoreLine);
    EXPECT_EQ(ScriptLogModeFromLogType(-1), 0x200000 | kIgnoreLine);
}

TEST_F(LoggingTest, MessagesAreRenderedWithTheFixedTextsAndTheInvariantCulture)
{
    const char* previous = setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string that the query returned.
    std::string saved = previous ? previous : "C";
    // A comma-decimal locale where one is installed; the text must not change.
    setlocale(LC_ALL, "de_DE.UTF-8");
    LogCapture log;
    // A null message is logged as the text "Null"; it is neither dropped nor an error.
    Debug::Log(nullptr);
    Debug::Log(rt::Box(1.5f));
    Debug::Log(rt::Box(0.1f));
    Debug::Log(rt::Box(2.25));
    Debug::Log(rt::Box<int32_t>(-42));
    Debug::Log(rt::Box(true));
    SharedLogger()->LogWarning(rt::NewString("{0}"), rt::Box(3.5f));  // the tag is not a format
    // F2 turns 1.0 into "1.00", the width 4 pads 7 to "   7", and doubled braces come out as
    // single ones.
    Debug::LogErrorFormat(nullptr, rt::NewString("{0:F2}|{1,4}|{{x}}"), Api::ObjectArray({rt::Box(1.0f), rt::Box<int32_t>(7)}));
    // Restored before the first check, because a failing ASSERT_EQ returns at once and would leave
    // the changed locale in place for later tests.
    setlocale(LC_ALL, saved.c_str());
    ASSERT_EQ(Entries().size(), 8u);
    EXPECT_EQ(Entries()[0].message, "Null");
    EXPECT_EQ(Entries()[1].message, "1.5");
    EXPECT_EQ(Entries()[2].message, "0.1");
    EXPECT_EQ(Entries()[3].message, "2.25");
    EXPECT_EQ(Entries()[4].message, "-42");
    EXPECT_EQ(Entries()[5].message, "True");
    EXPECT_EQ(Entries()[6].message, "{0}: 3.5");
    EXPECT_EQ(Entries()[7].message, "1.00|   7|{x}");
}

TEST_F(LoggingTest, TheFilterAndTheSwitchDecideWhatPasses)
{
    Logger* logger = SharedLogger();
    // Writes one message of each type in a fixed order, so that the list of texts that got through
    // shows what the filter did.
    auto writeAll = [] {
        Debug::Log(rt::NewString("log"));
        Debug::LogWarning(rt::NewString("warning"));
        Debug::LogError(rt::NewString("error"));
        Debug::LogAssertion(rt::NewString("assert"));
        Debug::LogException(MakeException("Exception", "exception"));
    };
    auto written = [&] {
        std::vector<std::string> out;
        for (const auto& e : Entries())
            out.push_back(e.message);
        return out;
    };
    struct Case
    {
        ZeruzEngine::LogType filter;
        std::vector<std::string> expected;
    };
    // Warning lets asserts through but Error does not. The exception passes in each row, even with
    // a filter of -1, which holds back the other four.
    const Case cases[] = {
        {ZeruzEngine::LogType::Log, {"log", "warning", "error", "assert", "System.Exception: exception"}},
        {ZeruzEngine::LogType::Warning, {"warning", "error", "assert", "System.Exception: exception"}},
        {ZeruzEngine::LogType::Error, {"error", "System.Exception: exception"}},
        {ZeruzEngine::LogType::Exception, {"System.Exception: exception"}},
        {static_cast<ZeruzEngine::LogType>(-1), {"System.Exception: exception"}},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        logger->set_filterLogType(c.filter);
        writeAll();
        EXPECT_EQ(written(), c.expected) << static_cast<int>(c.filter);
    }
    LogCapture log;
    logger->set_filterLogType(ZeruzEngine::LogType::Log);
    // The switch is stronger than the filter: with it off, even exceptions are not logged.
    logger->set_logEnabled(false);
    writeAll();
    Debug::LogException(nullptr);  // nothing raised while disabled
    EXPECT_TRUE(Entries().empty());
    logger->set_logEnabled(true);
    // The same call raises once logging is on again, so the null check comes after the test of the
    // switch.
    EXPECT_EQ(Thrown([] { Debug::LogException(nullptr); }), "ArgumentNullException");
}

TEST_F(LoggingTest, AFailingFormatOrNullHandlerReachesTheCallerAndLogsNothing)
{
    LogCapture log;
    // The format asks for argument 1, but the array has just argument 0.
    EXPECT_EQ(Thrown([] { Debug::LogErrorFormat(nullptr, rt::NewString("{1}"), Api::ObjectArray({rt::NewString("a")})); }),
              "FormatException");
    Logger* logger = SharedLogger();
    // Held here so that the handler can be put back after the logger has been given null.
    Ref<ILogHandler> handler = logger->get_logHandler();
    logger->set_logHandler(nullptr);
    // The result is kept and checked after the handler is back, so that the logger is usable again
    // before any check.
    std::string thrown = Thrown([] { Debug::Log(rt::NewString("x")); });
    logger->set_logHandler(handler);
    EXPECT_EQ(thrown, "NullReferenceException");
    EXPECT_TRUE(Entries().empty());
}

TEST_F(LoggingTest, AContextCountsOnlyOnTheMainThread)
{
    LogCapture log;
    // A wrapper whose native object is gone contributes nothing.
    auto* destroyed = rt::New<ZeruzEngine::Object>();
    Debug::LogWarning(rt::NewString("main"), destroyed);
    ZeruzEngine::Object* live = apitest::MakeLiveObject();  // not dereferenced off the main thread
    std::thread worker([live] {
        // A thread that the runtime did not start has to be attached before it may create managed
        // objects such as the string below.
        RuntimeAttachThread(RuntimeGetDomain());
        Debug::LogWarning(rt::NewString("worker"), live);
    });
    // The entries are read after the join, so the worker's record is complete and the order of the
    // two messages is certain.
    worker.join();
    ASSERT_EQ(Entries().size(), 2u);
    EXPECT_EQ(Entries()[0].instanceID, 0);
    EXPECT_EQ(Entries()[1].message, "worker");
    // The object is alive this time, so the 0 comes from the thread the call was made on.
    EXPECT_EQ(Entries()[1].instanceID, 0);
}

TEST_F(LoggingTest, TheConsoleWriterPrintsTextUnchangedWithoutALogRecord)
{
    LogCapture log;
    apitest::ConsoleCapture console;
    ZeruzLogWriter::Init();
    // Writing null adds nothing, so the captured text starts with "line one".
    System::Console::Write(nullptr);
    System::Console::WriteLine(rt::NewString("line one"));
    System::Console::get_Out()->Write(u'!');
    auto* chars = rt::NewArray<char16_t>(5);
    for (int i = 0; i < 5; ++i)
        chars->data()[i] = static_cast<char16_t>(u'a' + i);
    // The array holds a to e; starting at index 1 and taking 3 gives "bcd".
    System::Console::get_Out()->Write(chars, 1, 3);
    EXPECT_EQ(apitest::ConsoleCapture::Text(), "line one\n!bcd");
    // Index 3 plus 3 characters would need elements 3 to 5, but the last one is 4.
    EXPECT_EQ(Thrown([&] { System::Console::get_Out()->Write(chars, 3, 3); }), "ArgumentOutOfRangeException");
    EXPECT_TRUE(Entries().empty());
}

TEST_F(LoggingTest, AnUnhandledExceptionLogsItsChainThenHandsTheOutermostToTheEngine)
{
    // The crash info outlives a test, so it is cleared first; otherwise an earlier record could
    // satisfy the checks below.
    ClearManagedCrashInfo();
    LogCapture log;
    // Built from the inside out, since each exception needs its inner one to exist already.
    Ref<System::Exception> innermost = MakeException("ArgumentException", "innermost");
    Ref<System::Exception> middle = MakeException("InvalidOperationException", "middle", innermost.Get());
    Ref<System::Exception> outer = MakeException("NotSupportedException", "outer", middle.Get());
    auto* args = rt::New<System::UnhandledExceptionEventArgs>();
    args->_exception = outer;
    CoreUnhandledExceptionHandler::HandleUnhandledException(nullptr, args);
    ASSERT_EQ(Entries().size(), 3u);
    EXPECT_EQ(Entries()[0].message, "System.NotSupportedException: outer");
    EXPECT_EQ(Entries()[1].message, "System.InvalidOperationException: middle");
    EXPECT_EQ(Entries()[2].message, "System.ArgumentException: innermost");
    ManagedCrashInfo info = GetManagedCrashInfo();
    EXPECT_TRUE(info.recorded);
    // The crash info describes the outermost exception alone, with type and message kept apart,
    // while the log joins them as "type: message".
    EXPECT_EQ(info.type, "System.NotSupportedException");
    EXPECT_EQ(info.message, "outer");
    EXPECT_EQ(info.stackTrace, "at NotSupportedException");

    // Something thrown that is not an exception: no record, three empty texts.
    ClearManagedCrashInfo();
    Entries().clear();
    args->_exception = rt::NewString("not an exception");
    CoreUnhandledExceptionHandler::HandleUnhandledException(nullptr, args);
    EXPECT_TRUE(Entries().empty());
    info = GetManagedCrashInfo();
    EXPECT_TRUE(info.recorded);
    // The joined text is empty just when all three parts are.
    EXPECT_EQ(info.type + info.message + info.stackTrace, "");
    // The earlier calls passed a null sender without trouble; null event arguments do raise.
    EXPECT_EQ(Thrown([] { CoreUnhandledExceptionHandler::HandleUnhandledException(nullptr, nullptr); }), "NullReferenceException");

    // Through the domain's event, once registered.
    ClearManagedCrashInfo();
    // Registration has to come before the event is raised, as it connects the handler that fills
    // the crash info.
    CoreUnhandledExceptionHandler::RegisterUECatcher();
    System::AppDomainEvents::RaiseUnhandledException(Ref<System::Object>(MakeException("Exception", "late")));
    EXPECT_EQ(GetManagedCrashInfo().message, "late");
}

TEST_F(LoggingTest, FailedAssertionsLogOneAssertRecordOrThrowWhenAsked)
{
    LogCapture log;
    Assertions::Assert::AreEqual(3, 3);
    EXPECT_TRUE(Entries().empty());
    Assertions::Assert::AreEqual(3, 4);
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_EQ(Entries()[0].mode, 0x200000 | kIgnoreLine);
    // The second argument is printed first, so AreEqual(3, 4) reads "4 == 3".
    EXPECT_EQ(Entries()[0].message, "Assertion failure. Values are not equal.\nExpected: 4 == 3");

    Entries().clear();
    auto* destroyed = rt::New<ZeruzEngine::Object>();
    // A wrapper without a native object counts as equal to null, so this assertion passes and logs
    // nothing.
    Assertions::Assert::AreEqual(Ref<ZeruzEngine::Object>(destroyed), Ref<ZeruzEngine::Object>(nullptr), nullptr);
    EXPECT_TRUE(Entries().empty());

    Assertions::Assert::Fail(nullptr, rt::NewString("user text"));
    ASSERT_EQ(Entries().size(), 1u);
    // The user text comes first, and the null message is replaced by a default sentence.
    EXPECT_EQ(Entries()[0].message, "user text\nAssertion has failed");

    Assertions::Assert::raiseExceptions = true;
    std::string message;
    std::string thrown = Thrown([] { Assertions::Assert::Fail(rt::NewString("m"), rt::NewString("u")); });
    // Static, and not reset by the fixture, so it is switched back before the checks; left on,
    // later failed assertions would throw instead of logging.
    Assertions::Assert::raiseExceptions = false;
    EXPECT_EQ(thrown, "AssertionException");
    auto* e = rt::New<Assertions::AssertionException>(rt::NewString("m"), rt::NewString("u"));
    // The exception puts the message before the user text, the reverse of the order in the log
    // record.
    EXPECT_EQ(rt::ToUtf8(e->get_Message().Get()), "m\nu");
}
