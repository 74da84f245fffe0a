// Eight threads making their first blit at the same moment: the conversion
// tables are built once and every thread sees the same complete tables.
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

// Each thread blits and then digests the tables it sees. The main thread compares results only
// after joining all threads, so no lock is needed.
TEST(BlitFirstUse, ConcurrentFirstBlitsShareOneBuild)
{
    const int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<uint64_t> digests(kThreads, 0);
    // Holds int rather than bool because vector<bool> packs its elements into shared words, and
    // the threads write their own elements at the same time.
    std::vector<int> correct(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            uint8_t source[2 * 2 * 3];
            // Values differ between threads and stay within a byte: thread 7 uses 112 to 123.
            for (int i = 0; i < 12; ++i)
                source[i] = uint8_t(t * 16 + i);
            uint8_t destination[4 * 4 * 4] = {};
            // A spin barrier: no thread starts its blit until all eight have arrived, which makes
            // the first uses overlap.
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            // RGB24 scaled into ARGB32: slots, luminance-free conversion and
            // the sampler all come from the tables.
            ImageBlit(ImageReference(2, 2, 6, kTexFormatRGB24, source), ImageReference(4, 4, 16, kTexFormatARGB32, destination), 1);
            // Checks the first pixel as alpha, red, green, blue, and the blue byte of the last
            // pixel, which must equal the last source byte.
            correct[size_t(t)] = destination[0] == 255 && destination[1] == source[0] && destination[2] == source[1] && destination[3] == source[2] &&
                                 destination[63] == source[11];
            uint64_t digest = 1469598103934665603ull;
            for (int s = 0; s < 25; ++s)
                for (int d = 0; d < 25; ++d)
                {
                    const ConverterCell* cell = GetConverterCell(s, d);
                    // Function addresses go into the digest, so digests are comparable only within
                    // one process.
                    uint64_t words[3] = {reinterpret_cast<uintptr_t>(cell->scalar), reinterpret_cast<uintptr_t>(cell->vector), cell->blockWord};
                    for (uint64_t w : words)
                        digest = (digest ^ w) * 1099511628211ull;
                }
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 256; ++i)
                    digest = (digest ^ GetLuminanceTable(c)[i]) * 1099511628211ull;
            digests[size_t(t)] = digest ^ uint64_t(GetConverterSlot(kTexFormatRGB9e5Float));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
    {
        EXPECT_EQ(digests[size_t(t)], digests[0]) << t;
        EXPECT_TRUE(correct[size_t(t)]) << t;
    }
    // Equal digests would also result from tables that were all equally empty, so known entries
    // are checked too.
    EXPECT_EQ(GetConverterSlot(kTexFormatRGB9e5Float), 23);
    EXPECT_NE(GetConverterCell(0, 4)->scalar, nullptr);
}
