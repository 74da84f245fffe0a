#include "Runtime/Misc/WallClockTicks.h"

#include <cstdint>
#include <sys/time.h>

namespace
{
int64_t SaturatingAdd(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

int64_t SaturatingMul(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r))
        return ((a < 0) != (b < 0)) ? INT64_MIN : INT64_MAX;
    return r;
}
}

int64_t TimevalToTicks(int64_t seconds, int64_t microseconds)
{
    return SaturatingAdd(SaturatingAdd(SaturatingMul(seconds, kTicksPerSecond), SaturatingMul(microseconds, 10)), kUnixEpochTicks);
}

int64_t CurrentTicks()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return TimevalToTicks(tv.tv_sec, tv.tv_usec);
}

int64_t UnixSecondsToTicks(int64_t seconds)
{
    return SaturatingAdd(SaturatingMul(seconds, kTicksPerSecond), kUnixEpochTicks);
}
