#include <gtest/gtest.h>

#include <csignal>

#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogStackTrace.h"
#include "tests/support/DeathTest.h"

namespace
{
std::vector<std::string> g_Printed;

bool CapturePrint(int, const char* format, va_list args)
{
    char buf[1024];
    vsnprintf(buf, sizeof(buf), format, args);
    g_Printed.push_back(buf);
    return false;
}

struct ConsoleCapture
{
    ConsoleCapture() { g_Printed.clear(); SetConsolePrintCallback(CapturePrint); }
    ~ConsoleCapture() { SetConsolePrintCallback(nullptr); }
};
}

TEST(LogAssert, ModeFlagsChooseTheKind)
{
    struct Case { int mode; LogType type; };
    const Case cases[] = {
        {0x20000 | 1, LogType_Exception}, {1, LogType_Error}, {0x11, LogType_Error}, {0x8011, LogType_Error},
        {0x100, LogType_Error}, {0x2, LogType_Assert}, {0x200000, LogType_Assert}, {0x200, LogType_Warning},
        {0x40200, LogType_Warning}, {0x80, LogType_Warning}, {0x4, LogType_Log}, {0, LogType_Log},
        {0x460100, LogType_Exception},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type, LogTypeFromMode(c.mode)) << "mode 0x" << std::hex << c.mode;
}

TEST(LogAssert, ConsoleCallbackDecidesWhetherStdoutIsWritten)
{
    ConsoleCapture capture;
    PrintConsole("   %s\n", "engine intialization failed");
    ASSERT_EQ(1u, g_Printed.size());
    EXPECT_EQ("   engine intialization failed\n", g_Printed[0]);
}

TEST(LogAssert, EntryPrintsKindMessageAndPlace)
{
    ConsoleCapture capture;
    DebugStringToFile("no boot config - using default values", 0, "Boot.cpp", 12, kScriptingWarning);
    ASSERT_EQ(2u, g_Printed.size());
    EXPECT_EQ("Warning: no boot config - using default values\n", g_Printed[0]);
    EXPECT_EQ("(Filename: Boot.cpp Line: 12)\n\n", g_Printed[1]);
}

TEST(LogAssertDeathTest, FatalBitStopsAfterPrinting)
{
    // The message is printed before the stop, and the stop is a trap, not an exit.
    EXPECT_EXIT({ ZERUZ_STDOUT_TO_STDERR(); DebugStringToFile("x", 0, "", 0, kError | kFatal); }, testing::KilledBySignal(SIGTRAP), "Error: x");
    ZERUZ_EXPECT_DEATH(DebugStringToFile("Overflow in memory allocator.", 0, "", 0, kError | kFatal), "Overflow in memory allocator\\.");
}

namespace
{
struct ProviderCall
{
    std::string message, file;
    int line, mode;
};
std::vector<ProviderCall> g_ProviderCalls;
std::vector<std::string> g_SeenTraces;

void TestProvider(const char* message, std::string& stripped, std::string& trace, int, const char* file, int line, int mode)
{
    g_ProviderCalls.push_back({message, file, line, mode});
    // Logging from inside the provider must not ask it again.
    LogString("from the provider");
    trace = std::string("Game.Player:Update ()\n[") + file + "]";
    stripped = "Game.Player:Update ()\n";
}

bool CaptureTraces(const LogEntry& e)
{
    g_SeenTraces.push_back(std::string(e.message) + "|" + e.strippedStacktrace + "|" + e.stacktrace);
    return true;
}
}

TEST(LogAssert, StackTraceProviderFillsEntriesThatAskForScriptTraces)
{
    g_ProviderCalls.clear();
    g_SeenTraces.clear();
    SetLogStackTraceProvider(TestProvider);
    EXPECT_EQ(GetLogStackTraceProvider(), &TestProvider);
    SetLogEntryCallback(CaptureTraces);
    {
        ConsoleCapture console;
        DebugStringToFile("boom", 0, "Game/P.cs", 7, kError);
        // The provider's own line comes first, then the entry with its trace.
        ASSERT_EQ(g_Printed.size(), 5u);
        EXPECT_EQ(g_Printed[0], "from the provider\n");
        EXPECT_EQ(std::vector<std::string>(g_Printed.begin() + 2, g_Printed.end()),
                  (std::vector<std::string>{"Error: boom\n", "Game.Player:Update ()\n[Game/P.cs]\n", "(Filename: Game/P.cs Line: 7)\n\n"}));
    }
    DebugStringToFile("note", 0, "f", 1, kLog);
    DebugStringToFile("warn", 0, "f", 2, kScriptingWarning);
    DebugStringToFile("quiet", 0, "f", 3, kError | kDontExtractStacktrace);
    LogEntry own;
    own.message = "thrown";
    own.strippedStacktrace = "own stripped";
    own.stacktrace = "own trace";
    own.mode = 0x420100;
    LogMessageEntry(own);
    SetLogStackTraceProvider(nullptr);
    EXPECT_EQ(GetLogStackTraceProvider(), nullptr);
    DebugStringToFile("after", 0, "f", 4, kError);
    SetLogEntryCallback(nullptr);

    ASSERT_EQ(g_ProviderCalls.size(), 2u) << "asked for the error and the warning only";
    EXPECT_EQ(g_ProviderCalls[0].message, "boom");
    EXPECT_EQ(g_ProviderCalls[0].file, "Game/P.cs");
    EXPECT_EQ(g_ProviderCalls[0].line, 7);
    EXPECT_EQ(g_ProviderCalls[0].mode, kError);
    EXPECT_EQ(g_ProviderCalls[1].message, "warn");
    const std::vector<std::string> expected = {
        "from the provider||",
        "boom|Game.Player:Update ()\n|Game.Player:Update ()\n[Game/P.cs]",
        "note||",
        "from the provider||",
        "warn|Game.Player:Update ()\n|Game.Player:Update ()\n[f]",
        "quiet||",
        "thrown|own stripped|own trace",
        "after||",
    };
    EXPECT_EQ(g_SeenTraces, expected);
}
