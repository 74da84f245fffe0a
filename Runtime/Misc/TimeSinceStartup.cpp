#include "Runtime/Misc/TimeSinceStartup.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace
{
// Monotonic nanoseconds; 0 is kept as "not started yet", so a clock reading
// of exactly 0 is nudged to 1.
std::atomic<int64_t> s_StartNanoseconds{0};

int64_t MonotonicNanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    int64_t ns = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    return ns == 0 ? 1 : ns;
}
}

double GetTimeSinceStartup()
{
    const int64_t now = MonotonicNanoseconds();
    int64_t start = s_StartNanoseconds.load(std::memory_order_acquire);
    if (start == 0)
    {
        // The first caller fixes time zero; a racing caller adopts its value.
        int64_t expected = 0;
        if (s_StartNanoseconds.compare_exchange_strong(expected, now, std::memory_order_acq_rel))
            return 0.0;
        start = expected;
    }
    const int64_t elapsed = now - start;
    return elapsed > 0 ? static_cast<double>(elapsed) * 1e-9 : 0.0;
}
