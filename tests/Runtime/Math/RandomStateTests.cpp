/*
 * Checks how the four-word random state is seeded: from one device path, from a second, or from a
 * hashed record when neither supplies sixteen bytes. The paths are parameters, so missing devices
 * and short reads are staged with bad paths and temporary files. The remaining tests cover the
 * shared process state, the tick clock and the replaceable vendor identifier.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Math/RandomState.h"
#include "tests/support/TempDir.h"

namespace
{
const char kMissing[] = "/nonexistent-device-folder/urandom";
const char kMissingFallback[] = "/nonexistent-device-folder/random";

// Seeds in a child process with both devices unreadable and hands the four
// words back through a pipe.
bool SeedInChild(uint32_t out[4])
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        uint32_t state[4];
        SeedRandomState(state, kMissing, kMissingFallback);
        const bool ok = write(fds[1], state, sizeof(state)) == static_cast<ssize_t>(sizeof(state));
        // _exit skips the exit handlers and stdio flushing that the child inherited from the test
        // runner.
        _exit(ok ? 0 : 1);
    }
    // The parent must drop its write end before reading. Otherwise a child that dies without
    // writing would leave read() waiting forever instead of returning 0.
    close(fds[1]);
    const ssize_t n = read(fds[0], out, 16);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid > 0 && n == 16 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

TEST(RandomState, TwoProcessesWithoutDevicesGetDifferentSeeds)
{
    uint32_t a[4] = {}, b[4] = {};
    ASSERT_TRUE(SeedInChild(a));
    ASSERT_TRUE(SeedInChild(b));
    EXPECT_NE(0, std::memcmp(a, b, 16));
    EXPECT_NE(0u, a[0] | a[1] | a[2] | a[3]);
}

TEST(RandomState, FallbackDiffersBetweenCallsOfOneProcess)
{
    uint32_t a[4], b[4];
    SeedRandomState(a, kMissing, kMissingFallback);
    SeedRandomState(b, kMissing, kMissingFallback);
    EXPECT_NE(0, std::memcmp(a, b, 16));
}

TEST(RandomState, DeviceBytesAreTheStateAndShortReadsFallBack)
{
    zeruz_test::TempDir dir;
    // Sixteen characters fill the four 32-bit words exactly, so the state can be compared byte for
    // byte.
    const std::string bytes = "0123456789abcdef";
    const std::string full = dir.Write("full", bytes);
    uint32_t state[4];
    SeedRandomState(state, full.c_str(), nullptr);
    EXPECT_EQ(0, std::memcmp(state, bytes.data(), 16));

    // The first device missing: the second one is read.
    SeedRandomState(state, kMissing, full.c_str());
    EXPECT_EQ(0, std::memcmp(state, bytes.data(), 16));

    // Eight bytes are not enough: the hashed record is used instead.
    const std::string shortFile = dir.Write("short", "01234567");
    uint32_t other[4];
    SeedRandomState(state, shortFile.c_str(), nullptr);
    SeedRandomState(other, shortFile.c_str(), nullptr);
    EXPECT_NE(0, std::memcmp(state, "01234567", 8));
    EXPECT_NE(0, std::memcmp(state, other, 16));
}

TEST(RandomState, ProcessStateIsSeededOnce)
{
    uint32_t* state = GetRandomState();
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(state, GetRandomState());
    EXPECT_NE(0u, state[0] | state[1] | state[2] | state[3]);
}

TEST(RandomState, TimeOfDayTicksCountFrom1601)
{
    timeval before{};
    gettimeofday(&before, nullptr);
    const uint64_t ticks = GetTimeOfDayTicks();
    // Seconds and microseconds become 100 ns ticks, then the 11644473600 seconds between 1601 and
    // 1970 are added, also as ticks.
    const uint64_t expected = static_cast<uint64_t>(before.tv_sec) * 10000000ull +
                              static_cast<uint64_t>(before.tv_usec) * 10ull + 116444736000000000ull;
    EXPECT_GE(ticks, expected);
    EXPECT_LT(ticks - expected, 10000000ull);  // within a second
}

TEST(RandomState, VendorIdentifierSource)
{
    EXPECT_STREQ("", GetVendorIdentifier());
    SetVendorIdentifierSource([] { return "vendor-7"; });
    EXPECT_STREQ("vendor-7", GetVendorIdentifier());
    // The source outlives the test body, so it is reset here for whatever runs next.
    SetVendorIdentifierSource(nullptr);
    EXPECT_STREQ("", GetVendorIdentifier());
}
