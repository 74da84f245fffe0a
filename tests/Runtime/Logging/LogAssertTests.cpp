/*
 * Pins down how a log entry becomes console text: the kind and level its mode selects, whether a
 * stack trace is fetched and printed, and which callbacks are told. The LogSink fixture installs a
 * print hook that stores each formatted text in g_Printed, so the cases can compare whole strings,
 * and TraceCallback supplies a fixed trace while noting its arguments in g_TraceCalls. Hooks and
 * trace tables are global state. The fixture resets the tables, the print hook and the trace
 * callback around each test, but a test that sets an entry callback or registers a log callback
 * has to remove it itself.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogStackTrace.h"
#include "Runtime/Threads/Thread.h"
#include "tests/Runtime/Utilities/LogCapture.h"
#include "tests/support/DeathTest.h"

namespace
{
struct Printed
{
    int level;
    std::string text;
};
std::vector<Printed> g_Printed;
// What the print hook returns: 0 keeps the text off standard output, 1 lets it be written there as
// well.
int g_HookResult = 0;

// Formats at once, because the argument list is only valid during the call. Text beyond the buffer
// is cut by vsnprintf.
int CapturePrint(int level, const char* format, va_list args)
{
    char buf[12000];
    vsnprintf(buf, sizeof(buf), format, args);
    g_Printed.push_back({level, buf});
    return g_HookResult;
}

std::vector<std::string> Texts()
{
    std::vector<std::string> texts;
    for (const Printed& p : g_Printed)
        texts.push_back(p.text);
    return texts;
}

struct CallbackCall
{
    std::string message, file;
    int line, mode, instanceID;
};
std::vector<CallbackCall> g_TraceCalls;

// Stands in for the scripting manager: a trace, and the place moved to the
// script's own file.
void TraceCallback(const std::string& message, std::string& script, std::string& full, int, std::string& file, int& line, int mode,
                   int instanceID)
{
    g_TraceCalls.push_back({message, file, line, mode, instanceID});
    full = "Game.Player:Update ()";
    script = "Update";
    file = "Game/P.cs";
    line = 99;
}

// Default tables, a capturing hook that keeps standard output clean.
class LogSink : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Printed.clear();
        g_TraceCalls.clear();
        g_HookResult = 0;
        ResetTables();
        SetPrintConsoleCallback(&CapturePrint);
    }
    void TearDown() override
    {
        SetPrintConsoleCallback(nullptr);
        SetLogStackTraceCallback(nullptr);
        ResetTables();
    }
    // The force is lifted first because a forced type wins over a default, so defaults set under a
    // force would not take effect. The table is indexed by log type; its single 0, at index 3,
    // means that plain logs carry no trace.
    static void ResetTables()
    {
        ForceStackTraceTypeForAll(-1);
        const int defaults[kLogTypeCount] = {1, 1, 1, 0, 1, 1};
        for (int t = 0; t < kLogTypeCount; ++t)
            SetStackTraceTypeDefault(t, defaults[t]);
    }
};
}

TEST(LogAssert, ModeFlagsChooseTheKind)
{
    struct Case { int mode; LogType type; };
    // The combined rows fix the precedence: 0x20000 makes an exception even with the error bit
    // 0x1, and 0x2000 turns the warning 0x200 into an error. A mode with no deciding bit, such as
    // 0 or 0x400, is a plain log.
    const Case cases[] = {
        {0x20000 | 1, LogType_Exception}, {1, LogType_Error}, {0x11, LogType_Error}, {0x8011, LogType_Error},
        {0x100, LogType_Error}, {0x2, LogType_Assert}, {0x200000, LogType_Assert}, {0x200, LogType_Warning},
        {0x40200, LogType_Warning}, {0x80, LogType_Warning}, {0x4, LogType_Log}, {0, LogType_Log},
        {0x460100, LogType_Exception}, {0x2000 | 0x200, LogType_Error}, {0x200002 | 0x1000, LogType_Assert},
        {0x400, LogType_Log},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type, LogTypeFromMode(c.mode)) << "mode 0x" << std::hex << c.mode;
}

TEST_F(LogSink, ConsoleLineFollowsModeAndStackTraceType)
{
    // The long form with an empty trace: the trace text would stand just before the blank on the
    // second line, as in "Trace \n(Filename".
    const std::string longForm = "M\n \n(Filename: F Line: 12)\n\n";
    struct Case
    {
        const char* name;
        int mode;
        int forceAll;   // -1: the default tables
        int forceType;  // log type forced to forceValue, -1 none
        int forceValue;
        bool withCallback;
        int errorNum;
        // When given, it becomes the full trace and "short" the stripped one; the expected text
        // shows that the full one is printed.
        const char* suppliedTrace;  // null: the caller leaves the traces empty
        std::string expected;
        int level;
        // How often TraceCallback must be asked. The row with mode 0x40001 has the callback
        // installed and still expects 0 calls.
        size_t traceCalls;
    };
    const Case cases[] = {
        {"message", 0x4, -1, -1, 0, true, 0, nullptr, "M\n", 3, 0},
        {"warning", 0x200, -1, -1, 0, false, 0, nullptr, longForm, 2, 0},
        {"error without trace", 0x40001, -1, -1, 0, true, 0, nullptr, longForm, 0, 0},
        {"None: scripting error", 0x100, 0, -1, 0, true, 0, nullptr, longForm, 0, 0},
        {"None: scripting warning", 0x200, 0, -1, 0, true, 0, nullptr, longForm, 2, 0},
        {"None: plain error", 0x1, 0, -1, 0, true, 0, nullptr, "M\n", 0, 0},
        {"exception with own traces", 0x420100, -1, -1, 0, true, 0, "Trace", "M\nTrace \n(Filename: F Line: 12)\n\n", 0, 0},
        {"exception type None", 0x420100, -1, LogType_Exception, 0, true, 0, "Trace", longForm, 0, 0},
        {"error number", 0x200, -1, -1, 0, false, 5, nullptr, "M\n \n(Error: 5 Filename: F Line: 12)\n\n", 2, 0},
        {"Full", 0x1, -1, LogType_Error, 2, true, 0, nullptr,
         "M\nStacktrace is not supported on this platform. \n(Filename: F Line: 12)\n\n", 0, 0},
        {"ScriptOnly without callback", 0x1, -1, -1, 0, false, 0, nullptr, longForm, 0, 0},
        {"ScriptOnly with callback", 0x1, -1, -1, 0, true, 0, nullptr, "M\nGame.Player:Update () \n(Filename: Game/P.cs Line: 99)\n\n", 0, 1},
        {"assert", 0x2, -1, -1, 0, false, 0, nullptr, longForm, 1, 0},
        {"asset warning", 0x80, -1, -1, 0, false, 0, nullptr, longForm, 2, 0},
        {"Log forced ScriptOnly", 0x4, -1, LogType_Log, 1, false, 0, nullptr, longForm, 3, 0},
    };
    for (const Case& c : cases)
    {
        // Without this the force set by one row would carry over into the next.
        ResetTables();
        if (c.forceAll != -1)
            ForceStackTraceTypeForAll(c.forceAll);
        if (c.forceType != -1)
            ForceStackTraceType(c.forceType, c.forceValue);
        SetLogStackTraceCallback(c.withCallback ? &TraceCallback : nullptr);
        g_Printed.clear();
        g_TraceCalls.clear();
        LogEntry entry;
        entry.message = "M";
        entry.file = "F";
        entry.line = 12;
        entry.mode = c.mode;
        entry.errorNum = c.errorNum;
        entry.instanceID = 42;
        if (c.suppliedTrace != nullptr)
        {
            entry.stacktrace = c.suppliedTrace;
            entry.strippedStacktrace = "short";
        }
        LogMessageEntry(entry);
        // Fatal on mismatch, because the next checks index the first element.
        ASSERT_EQ(g_Printed.size(), 1u) << c.name;
        EXPECT_EQ(g_Printed[0].text, c.expected) << c.name;
        EXPECT_EQ(g_Printed[0].level, c.level) << c.name;
        ASSERT_EQ(g_TraceCalls.size(), c.traceCalls) << c.name;
        if (c.traceCalls == 1)
        {
            EXPECT_EQ(g_TraceCalls[0].message, "M");
            EXPECT_EQ(g_TraceCalls[0].file, "F");
            EXPECT_EQ(g_TraceCalls[0].line, 12);
            EXPECT_EQ(g_TraceCalls[0].mode, c.mode);
            EXPECT_EQ(g_TraceCalls[0].instanceID, 42);
        }
    }
}

TEST_F(LogSink, MultiLineMessageAndPlainPrintLevel)
{
    // Log forced to None: the message alone, even with a line feed in it.
    DebugStringToFile("a\nb", 0, "F", 3, kLog);
    // Warning: a message with a line feed is multi-line even without a trace.
    LogEntry entry;
    entry.message = "a\nb";
    entry.file = "F";
    entry.line = 3;
    // The entry claims to bring its trace but the pointer is null, which must print like an empty
    // trace. The expected text also shows that a message with a line feed is followed directly by
    // the blank, where the one-line M gets a line feed first.
    entry.mode = 0x200 | kStackTraceSupplied;
    entry.stacktrace = nullptr;
    LogMessageEntry(entry);
    PrintConsole("plain %d", 7);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a\nb\n", "a\nb \n(Filename: F Line: 3)\n\n", "plain 7"}));
    ASSERT_EQ(g_Printed.size(), 3u);
    // Direct console prints carry level 5, apart from the levels 0 to 3 that the log entries above
    // produce.
    EXPECT_EQ(g_Printed[2].level, 5);
}

// Covers three sources of a trace. The error uses the script callback, which also moves the file.
// The warning, forced to Full, gets the fixed text in both trace fields and keeps its file F. The
// plain log, whose default is None, leaves both fields empty.
TEST_F(LogSink, StackTraceFieldsReachTheCallbacks)
{
    // Static because the lambda must convert to a plain function pointer and so cannot capture. It
    // is cleared since a repeated run in the same process would find the old content.
    static std::vector<std::string> seen;
    seen.clear();
    SetLogEntryCallback([](const LogEntry& e) {
        seen.push_back(std::string(e.message) + "|" + e.strippedStacktrace + "|" + e.stacktrace + "|" + e.file);
        return true;
    });
    SetLogStackTraceCallback(&TraceCallback);
    DebugStringToFile("boom", 0, "F", 7, kError);
    ForceStackTraceType(LogType_Warning, kStackTraceFull);
    DebugStringToFile("warn", 0, "F", 8, kScriptingWarning);
    DebugStringToFile("note", 0, "F", 9, kLog);
    SetLogEntryCallback(nullptr);
    const std::string none = "Stacktrace is not supported on this platform.";
    EXPECT_EQ(seen, (std::vector<std::string>{"boom|Update|Game.Player:Update ()|Game/P.cs", "warn|" + none + "|" + none + "|F",
                                              "note|||F"}));
}

// A program's own hook (a test environment's) outlives a capture made inside
// one of its cases: the capture takes the entries while it lives and then
// gives the hook back.
TEST_F(LogSink, ACaptureGivesBackTheHookItFound)
{
    static std::vector<std::string> outer;
    outer.clear();
    const LogEntryCallback outerHook = [](const LogEntry& e) {
        outer.push_back(e.message);
        return false;
    };
    // The setter returns the hook it replaces, so this also checks that no earlier test left one
    // behind. The last line of the test uses the same result to prove the capture restored
    // outerHook, and removes it in the same call.
    EXPECT_EQ(SetLogEntryCallback(outerHook), nullptr);
    {
        LogCapture capture;
        DebugStringToFile("inner", 0, "F", 1, kError);
        ASSERT_EQ(LogCapture::Entries().size(), 1u);
        EXPECT_EQ(LogCapture::Entries()[0].message, "inner");
    }
    DebugStringToFile("after", 0, "F", 2, kError);
    EXPECT_EQ(outer, (std::vector<std::string>{"after"}));
    EXPECT_EQ(SetLogEntryCallback(nullptr), outerHook);
}

TEST_F(LogSink, HookResultDecidesWhetherStandardOutputIsWritten)
{
    for (int result : {0, 1})
    {
        g_Printed.clear();
        g_HookResult = result;
        testing::internal::CaptureStdout();
        PrintConsole("   %s\n", "engine intialization failed");
        LogString("logged");
        // Ends the capture before the checks run, since failure messages also go to standard
        // output and would be swallowed.
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Texts(), (std::vector<std::string>{"   engine intialization failed\n", "logged\n"}));
        EXPECT_EQ(out, result == 1 ? "   engine intialization failed\nlogged\n" : "") << result;
    }
}

// Walks through the two layers, forced type over default, and then through values out of range.
// Log types run from 0 to 5 and trace types from 0 to 2, so type 6, type -1, force 3 and default 7
// must all be ignored.
TEST_F(LogSink, StackTraceTablesForceAndDefault)
{
    EXPECT_EQ(GetStackTraceType(LogType_Log), kStackTraceNone);
    EXPECT_EQ(GetForcedStackTraceType(LogType_Log), -1);
    ForceStackTraceType(LogType_Log, kStackTraceFull);
    // Under a force the new default has no visible effect, so the type stays Full.
    SetStackTraceTypeDefault(LogType_Log, kStackTraceNone);
    EXPECT_EQ(GetStackTraceType(LogType_Log), kStackTraceFull) << "a forced type wins over the default";
    SetStackTraceTypeDefault(LogType_Warning, kStackTraceNone);
    EXPECT_EQ(GetStackTraceType(LogType_Warning), kStackTraceNone);
    // Lifting a force keeps the type in effect and lets defaults in again.
    ForceStackTraceType(LogType_Log, -1);
    EXPECT_EQ(GetStackTraceType(LogType_Log), kStackTraceFull);
    SetStackTraceTypeDefault(LogType_Log, kStackTraceScriptOnly);
    EXPECT_EQ(GetStackTraceType(LogType_Log), kStackTraceScriptOnly);
    // Out of range changes nothing.
    ForceStackTraceType(6, kStackTraceNone);
    ForceStackTraceType(-1, kStackTraceNone);
    ForceStackTraceTypeForAll(3);
    SetStackTraceTypeDefault(LogType_Error, 7);
    // Only index 2, the warning set to None above, and index 3, the log set to ScriptOnly, differ
    // from the defaults.
    const int expected[kLogTypeCount] = {1, 1, 0, 1, 1, 1};
    for (int t = 0; t < kLogTypeCount; ++t)
        EXPECT_EQ(GetStackTraceType(t), expected[t]) << t;
    // Reading a type out of range gives None rather than an entry of the table.
    EXPECT_EQ(GetStackTraceType(6), kStackTraceNone);
}

namespace
{
struct Notified
{
    std::string message;
    LogType type;
    bool onMainThread;
};
std::vector<Notified> g_Notified;

// Logs one level deeper for each message it is told about.
void NestingCallback(const LogEntry& e, LogType type, bool onMainThread, void*)
{
    g_Notified.push_back({e.message, type, onMainThread});
    const std::string m = e.message;
    if (m == "outer")
        DebugStringToFile("inner", 0, "", 0, kLog);
    else if (m == "inner")
        DebugStringToFile("deepest", 0, "", 0, kScriptingWarning);
}
}

// The printed order shows that callbacks run before the entry itself is printed: "inner" comes out
// while "outer" is still being announced. "deepest" must appear neither in the printed texts nor
// among the notifications.
TEST_F(LogSink, RecordsLoggedFromCallbacksAreHandledOneLevelDeep)
{
    g_Notified.clear();
    // The threads library's own start-up recorder is only linked in when
    // something else pulls it, so the test names its main thread itself.
    RecordMainThreadID();
    ASSERT_TRUE(RegisterLogCallback(&NestingCallback, nullptr));
    EXPECT_TRUE(IsLogCallbackRegistered(&NestingCallback, nullptr));
    DebugStringToFile("outer", 0, "", 0, kError | kDontExtractStacktrace);
    // The inner record is printed before the outer one, the third is dropped.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"inner\n", "outer\n \n(Filename:  Line: 0)\n\n"}));
    ASSERT_EQ(g_Notified.size(), 2u);
    EXPECT_EQ(g_Notified[0].message, "outer");
    EXPECT_EQ(g_Notified[0].type, LogType_Error);
    EXPECT_TRUE(g_Notified[0].onMainThread);
    EXPECT_EQ(g_Notified[1].type, LogType_Log);

    // Another thread is told it is not the main thread; a record that asks
    // for no notification is printed but not passed on.
    g_Notified.clear();
    // Joined at once, so the vectors are never touched by two threads together and the result is
    // complete when it is read.
    std::thread([] { DebugStringToFile("away", 0, "", 0, kLog); }).join();
    LogEntry quiet;
    quiet.message = "quiet";
    quiet.mode = kLog;
    quiet.notifyCallbacks = false;
    LogMessageEntry(quiet);
    // Function and user data are both passed, matching the registration. TearDown does not undo
    // this, so later tests would still reach the callback without it.
    UnregisterLogCallback(&NestingCallback, nullptr);
    EXPECT_FALSE(IsLogCallbackRegistered(&NestingCallback, nullptr));
    ASSERT_EQ(g_Notified.size(), 1u);
    EXPECT_EQ(g_Notified[0].message, "away");
    EXPECT_FALSE(g_Notified[0].onMainThread);
    EXPECT_EQ(g_Printed.back().text, "quiet\n");
}

// Carriage returns and line feeds both end a line, and empty lines are dropped, so "\n\r\n" prints
// nothing. A line over the limit is cut into pieces, each printed with its own line feed.
TEST_F(LogSink, PrintConsoleLinesSplitsAndCuts)
{
    struct Case
    {
        const char* text;
        int limit;
        std::vector<std::string> lines;
    };
    // The rows keep raw pointers, so this string has to outlive the table.
    const std::string longLine(1100, 'q');
    // Limit 3 turns "abcdefg" into pieces of 3, 3 and 1, while "abcdef" divides evenly and leaves
    // no empty piece. Limit -1 still cuts at 1023 characters: 1100 gives 1023 and 77. Limit 0
    // leaves "ab" whole.
    const Case cases[] = {
        {"\r\nfirst\r\n\r\nsecond", -1, {"first\n", "second\n"}},
        {"abcdefg", 3, {"abc\n", "def\n", "g\n"}},
        {"abcdef\nxy\n", 3, {"abc\n", "def\n", "xy\n"}},
        {"\n\r\n", -1, {}},
        {longLine.c_str(), -1, {std::string(1023, 'q') + "\n", std::string(77, 'q') + "\n"}},
        {"ab", 0, {"ab\n"}},
    };
    for (const Case& c : cases)
    {
        g_Printed.clear();
        PrintConsoleLines(c.text, c.limit);
        EXPECT_EQ(Texts(), c.lines) << c.limit;
        for (const Printed& p : g_Printed)
            EXPECT_EQ(p.level, 5);
    }
}

// Runs outside the fixture, so no hook takes the text and it goes to standard output. Death tests
// match only the child's standard error, hence the redirection inside the first statement.
TEST(LogAssertDeathTest, FatalBitStopsAfterPrinting)
{
    // The message is printed before the stop, and the stop is a trap, not an exit.
    EXPECT_EXIT({ ZERUZ_STDOUT_TO_STDERR(); DebugStringToFile("x", 0, "F", 1, kError | kFatal); }, testing::KilledBySignal(SIGTRAP),
                "x\n \n\\(Filename: F Line: 1\\)");
    ZERUZ_EXPECT_DEATH(DebugStringToFile("Overflow in memory allocator.", 0, "", 0, kError | kFatal), "Overflow in memory allocator\\.");
}
