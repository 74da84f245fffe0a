// A producer thread and a consumer thread on one provider at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Modules/Audio/Public/AudioSampleProvider.h"

// Streams the rising values 1 to 200000 through a small mono provider while another thread drains
// it. The producer never offers more than the free space, so nothing should be discarded, and the
// consumer runs until the producer is done and the ring is empty. Since the values rise, the
// largest one received shows how far the stream got.
TEST(AudioSampleProviderThreads, ProducerAndConsumerRunConcurrently)
{
    const uint32_t id = AudioSampleProvider::Create(1, 4800);
    AudioSampleProvider* provider = AudioSampleProvider::Acquire(id);
    constexpr uint32_t kTotal = 200000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        std::vector<float> chunk(256);
        uint32_t next = 1;
        while (next <= kTotal)
        {
            // The smallest of chunk size, free space and what is left: at next = 199900 at most
            // 101 frames. A full ring gives 0, and the thread yields.
            const uint32_t n = std::min<uint32_t>({256u, provider->GetFreeSampleFrameCount(), kTotal - next + 1});
            for (uint32_t i = 0; i < n; ++i)
                chunk[i] = static_cast<float>(next + i);
            // Advances by what was accepted, so a refused frame would be offered again.
            next += provider->QueueSampleFrames(chunk.data(), n);
            if (n == 0)
                std::this_thread::yield();
        }
        done = true;
    });
    std::vector<float> block(512);
    float largest = 0.0f;
    // The flag is read before the ring. Once it is true no more frames can come, so an empty ring
    // then really is the end.
    while (!done.load() || provider->GetAvailableSampleFrameCount() > 0)
    {
        const uint32_t frames = provider->ConsumeSampleFrames(block.data(), 512);
        for (uint32_t i = 0; i < frames; ++i)
            largest = std::max(largest, block[i]);
    }
    producer.join();
    // Everything queued was consumed: the stream's end arrived, faded out
    // over the last 64 frames only.
    EXPECT_EQ(provider->GetAvailableSampleFrameCount(), 0u);
    EXPECT_LE(largest, static_cast<float>(kTotal));
    // 98% is 196000. The last 64 values may be faded, but those around 199900 should pass at
    // nearly full gain.
    EXPECT_GT(largest, static_cast<float>(kTotal) * 0.98f);
    provider->Release();
    EXPECT_TRUE(AudioSampleProvider::Destroy(id));
}
