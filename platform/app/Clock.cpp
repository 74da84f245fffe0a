/*
 * Reads monotonic time and holds the replaceable clock pointer; while that is null, GetClock
 * returns the steady clock.
 */
#include "platform/app/Clock.h"

#include <atomic>
#include <ctime>

namespace app
{
double SteadyClock::Now() const
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

namespace
{
SteadyClock g_SteadyClock;
std::atomic<Clock*> g_Clock{nullptr};
}

Clock& GetClock()
{
    Clock* clock = g_Clock.load(std::memory_order_acquire);
    return clock != nullptr ? *clock : g_SteadyClock;
}

void SetClock(Clock* clock)
{
    // Pairs with the acquire load in GetClock.
    g_Clock.store(clock, std::memory_order_release);
}
}
