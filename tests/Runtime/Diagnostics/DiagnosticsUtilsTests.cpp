/*
 * Checks that ForceCrash ends a child process by the signal and message that belong to each crash
 * category, and that other numbers get an error text back instead.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>

#include "Runtime/Diagnostics/DiagnosticsUtils.h"
#include "tests/support/DeathTest.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZERUZ_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested because a preprocessor without __has_feature could not parse the call in the
// same condition.
#define ZERUZ_TEST_ASAN 1
#endif
#endif

namespace
{
using namespace DiagnosticsUtils_Bindings;

// The address sanitizer takes the segmentation fault itself and exits with
// an error status after its report.
bool EndedBySegmentationFault(int status)
{
#if defined(ZERUZ_TEST_ASAN)
    if (WIFEXITED(status))
        return WEXITSTATUS(status) != 0;
#endif
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV;
}

TEST(ForceCrashDeathTest, EachCategoryEndsTheProcessItsWay)
{
    // The threadsafe style runs the test program afresh for each child instead of carrying on from
    // a bare fork, which matters if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ZERUZ_EXPECT_EXIT(ForceCrash(kForcedCrashAccessViolation), EndedBySegmentationFault,
                      "Forcing a crash -- Intentionally Dereferencing NULL pointer");
    // A fatal log entry stops on SIGTRAP after printing the message.
    ZERUZ_EXPECT_EXIT(ForceCrash(kForcedCrashFatalError), testing::KilledBySignal(SIGTRAP), "Intentionally caused fatal error");
    ZERUZ_EXPECT_EXIT(ForceCrash(kForcedCrashAbort), testing::KilledBySignal(SIGABRT), "");
    ZERUZ_EXPECT_EXIT(ForceCrash(kForcedCrashPureVirtualFunction), testing::KilledBySignal(SIGABRT), "pure virtual");
}

TEST(ForceCrashTest, OtherCategoriesAnswerTheArgumentError)
{
    // ForceCrash returns here, so no child process is needed.
    EXPECT_STREQ(ForceCrash(7).c_str(), "Invalid crash type: 7");
    EXPECT_STREQ(ForceCrash(4).c_str(), "Invalid crash type: 4");
    EXPECT_STREQ(ForceCrash(-1).c_str(), "Invalid crash type: -1");
}
}
