// Eight threads making their first ASTC decode at the same moment: the
// decoder's set-up runs once, and each thread decodes with its own context.
#include "Runtime/Graphics/ImageDecompression.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(AstcFirstUse, ConcurrentFirstDecodesShareOneSetUp)
{
    const int kThreads = 8;
    // A first use within this process: an earlier run of the case made the
    // set-up already.
    ForgetAstcDecoderSetUp();
    ASSERT_FALSE(IsAstcDecoderReady());
    std::atomic<int> ready{0};
    std::vector<int> correct(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Constant-colour blocks of 6 x 6 texels: every texel takes the
            // block's 16-bit channels.
            const uint8_t c = uint8_t(t * 16 + 8);
            std::vector<uint8_t> blocks;
            for (int b = 0; b < 4; ++b)
            {
                const uint8_t block[16] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, c, c, uint8_t(255 - c), uint8_t(255 - c), 0, 0, 0xFF, 0xFF};
                blocks.insert(blocks.end(), block, block + 16);
            }
            std::vector<uint8_t> out(12 * 12 * 4, 0);
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            bool ok = DecompressNativeTextureFormat(kTexFormatASTC_RGBA_6x6, kTexFormatRGBA32, 12, 12, blocks.data(), blocks.size(), 12, 12, out.data());
            for (int p = 0; p < 144 && ok; ++p)
                ok = out[size_t(p) * 4] == c && out[size_t(p) * 4 + 1] == 255 - c && out[size_t(p) * 4 + 2] == 0 && out[size_t(p) * 4 + 3] == 255;
            correct[size_t(t)] = ok;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(correct[size_t(t)]) << t;
    EXPECT_TRUE(IsAstcDecoderReady());
}
