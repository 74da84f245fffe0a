#include "Runtime/Misc/WallClockTicks.h"

#include <cstdint>
#include <sys/time.h>

namespace
{
// Exact in 128 bits, then clamped: a time outside the tick range becomes the
// nearest representable one instead of wrapping around.
int64_t Clamp(__int128 ticks)
{
    if (ticks > INT64_MAX)
        return INT64_MAX;
    if (ticks < INT64_MIN)
        return INT64_MIN;
    return static_cast<int64_t>(ticks);
}
}

int64_t TimevalToTicks(int64_t seconds, int64_t microseconds)
{
    return Clamp(static_cast<__int128>(seconds) * kTicksPerSecond + static_cast<__int128>(microseconds) * 10 + kUnixEpochTicks);
}

int64_t CurrentTicks()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return TimevalToTicks(tv.tv_sec, tv.tv_usec);
}

int64_t UnixSecondsToTicks(int64_t seconds)
{
    return Clamp(static_cast<__int128>(seconds) * kTicksPerSecond + kUnixEpochTicks);
}
