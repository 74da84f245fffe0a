// Runs the current case again in a fresh copy of this test binary, with an
// environment variable set that the case reads to run its scenario.  A
// child merely forked from a process whose earlier cases drew would inherit
// the software rasteriser without the threads it waits on, and hang.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zeruz_test
{
// The child's wait status; -1 when it could not be started.
inline int RunThisCaseInAFreshCopy(const char* variable, const std::string& value)
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0)
    {
        setenv(variable, value.c_str(), 1);
        // One run of the case whatever repeat the parent was given.
        execl("/proc/self/exe", "fresh-copy", filter.c_str(), "--gtest_repeat=1", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child ? status : -1;
}
}  // namespace zeruz_test
