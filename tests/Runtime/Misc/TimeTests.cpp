#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Runtime/Misc/TimeSinceStartup.h"
#include "tests/support/DeathTest.h"

TEST(TimeSinceStartup, FirstCallIsZeroThenMonotonic)
{
    // In a fresh process, so that this call is the first one.
    ZERUZ_EXPECT_EXIT(
        {
            const double first = GetTimeSinceStartup();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const double later = GetTimeSinceStartup();
            const double last = GetTimeSinceStartup();
            const bool ok = first == 0.0 && later >= 0.015 && later < 5.0 && last >= later;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    // Racing first calls agree on one time zero: nobody sees time run backwards.
    std::atomic<bool> backwards{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            double previous = 0.0;
            for (int k = 0; k < 1000; ++k)
            {
                const double t = GetTimeSinceStartup();
                if (t < previous || t < 0.0)
                    backwards.store(true);
                previous = t;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(backwards.load());
}
