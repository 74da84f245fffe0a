#include <gtest/gtest.h>

#include <csignal>

#include "Runtime/Diagnostics/DiagnosticsUtils.h"
#include "tests/support/DeathTest.h"

namespace
{
using namespace DiagnosticsUtils_Bindings;

TEST(ForceCrashDeathTest, EachCategoryEndsTheProcessItsWay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ZERUZ_EXPECT_EXIT(ForceCrash(kForcedCrashAccessViolation), testing::KilledBySignal(SIGSEGV),
                      "Forcing a crash -- Intentionally Dereferencing NULL pointer");
    // A fatal log entry stops on SIGTRAP after printing the message.
    ZERUZ_EXPECT_EXIT(ForceCrash(kForcedCrashFatalError), testing::KilledBySignal(SIGTRAP), "Intentionally caused fatal error");
    ZERUZ_EXPECT_EXIT(ForceCrash(kForcedCrashAbort), testing::KilledBySignal(SIGABRT), "");
    ZERUZ_EXPECT_EXIT(ForceCrash(kForcedCrashPureVirtualFunction), testing::KilledBySignal(SIGABRT), "pure virtual");
}

TEST(ForceCrashTest, OtherCategoriesAnswerTheArgumentError)
{
    EXPECT_STREQ(ForceCrash(7).c_str(), "Invalid crash type: 7");
    EXPECT_STREQ(ForceCrash(4).c_str(), "Invalid crash type: 4");
    EXPECT_STREQ(ForceCrash(-1).c_str(), "Invalid crash type: -1");
}
}
