#include <gtest/gtest.h>

#include <csignal>

#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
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
