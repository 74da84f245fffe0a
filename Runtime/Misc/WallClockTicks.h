// Wall-clock time as 100-nanosecond ticks since 0001-01-01 00:00 UTC.
#pragma once
#include <cstdint>

inline constexpr int64_t kTicksPerSecond = 10000000;
inline constexpr int64_t kUnixEpochTicks = 621355968000000000;

int64_t CurrentTicks();
// Seconds since the Unix epoch as ticks; saturates instead of overflowing.
int64_t UnixSecondsToTicks(int64_t seconds);
// gettimeofday's seconds and microseconds as ticks.
int64_t TimevalToTicks(int64_t seconds, int64_t microseconds);
