#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Threads/EventRingBuffer.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
unsigned TestSeed()
{
    if (const char* s = getenv("ZERUZ_TEST_SEED"))
        return static_cast<unsigned>(strtoul(s, nullptr, 10));
    return static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::atomic<int> g_WriterWaits { 0 };
std::atomic<int> g_ReaderWaits { 0 };
void WriterWaiting(bool waiting)
{
    if (waiting)
        g_WriterWaits.fetch_add(1);
}
void ReaderWaiting(bool waiting)
{
    if (waiting)
        g_ReaderWaits.fetch_add(1);
}

uint8_t PatternByte(uint32_t block, uint32_t i)
{
    return static_cast<uint8_t>((block * 131u + i * 7u) ^ (i >> 8));
}
}

TEST(ThreadedStreamBuffer, WrapsExactlyPastTheEnd)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 4096, kMemThread);
    EXPECT_EQ(2048, buffer.GetLargestUnstreamedBlock());
    const char* base = buffer.GetReadDataPointer();
    EXPECT_EQ(base, buffer.GetWritePointer(4092));
    EXPECT_EQ(base + 4092, buffer.GetWritePointer(4));  // ends exactly at the size: no wrap
    buffer.WriteSubmitData();
    EXPECT_EQ(base, buffer.GetReadPointer(4092));
    EXPECT_EQ(base + 4092, buffer.GetReadPointer(4));
    buffer.ReadReleaseData();
    buffer.WriteValue<int32_t>(7);
    buffer.WriteValue<int32_t>(8);
    buffer.WriteSubmitData();
    // The writer started over at 0 and its base grew by the ring size.
    EXPECT_EQ(7, buffer.ReadValue<int32_t>());
    EXPECT_EQ(base + 4, buffer.GetReadPointer(4) );
}

TEST(ThreadedStreamBuffer, GrowableAndReadOnlyModes)
{
    ThreadedStreamBuffer recording(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    EXPECT_EQ(0x7FFFFFFF, recording.GetLargestUnstreamedBlock());
    struct Step
    {
        uint32_t bytes;
        uint32_t ringAfter;
    };
    // 100 bytes: 4096; to 4100: doubles to 8192; to 24100: straight to the end.
    const Step steps[] = { { 100, 4096 }, { 4000, 8192 }, { 20000, 24100 } };
    uint32_t written = 0;
    for (const Step& s : steps)
    {
        char* p = static_cast<char*>(recording.GetWritePointer(s.bytes));
        memset(p, 0x5A, s.bytes);
        written += s.bytes;
        EXPECT_EQ(written, recording.GetCurrentSize());
        // The whole ring is addressable: the last byte of it can be written.
        const_cast<char*>(recording.GetReadDataPointer())[s.ringAfter - 1] = 1;
    }
    EXPECT_EQ(written, recording.GetCurrentSize());
    recording.ResetWriteData();
    EXPECT_EQ(0u, recording.GetCurrentSize());

    std::vector<int32_t> values(1000);
    for (int i = 0; i < 1000; ++i)
        values[i] = i * 3 - 7;
    ThreadedStreamBuffer replay(values.data(), static_cast<uint32_t>(values.size() * sizeof(int32_t)));
    EXPECT_EQ(ThreadedStreamBuffer::kModeReadOnly, replay.GetMode());
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(values[i], replay.ReadValue<int32_t>());
}

// One writer and one reader over a small ring: values of mixed sizes and
// streamed blocks larger than the ring, with a slow start on the reader so
// that the writer must sleep, and a slow phase on the writer so that the
// reader must sleep.
TEST(ThreadedStreamBuffer, ProducerConsumer)
{
    const unsigned seed = TestSeed();
    SCOPED_TRACE(::testing::Message() << "seed " << seed << " (ZERUZ_TEST_SEED)");
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 8192, kMemThread);
    g_WriterWaits = 0;
    g_ReaderWaits = 0;
    buffer.SetWriterWaitNotification(&WriterWaiting);
    buffer.SetReaderWaitNotification(&ReaderWaiting);

    const int kMessages = 3000;
    std::vector<uint32_t> blockSizes(kMessages, 0);
    std::mt19937 rng(seed);
    for (int i = 0; i < kMessages; ++i)
        blockSizes[i] = (rng() % 16 == 0) ? 1 + rng() % 40000 : 0;

    std::atomic<int> errors { 0 };
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::vector<uint8_t> block;
        for (int i = 0; i < kMessages; ++i)
        {
            if (buffer.ReadValue<int32_t>() != i)
                errors.fetch_add(1);
            uint64_t big = buffer.ReadValue<uint64_t>();
            if (big != (static_cast<uint64_t>(i) << 33 | 5))
                errors.fetch_add(1);
            if (blockSizes[i] != 0)
            {
                block.assign(blockSizes[i], 0);
                buffer.ReadStreamingData(i % 3 == 0 ? nullptr : block.data(), blockSizes[i]);
                if (i % 3 != 0)
                    for (uint32_t b = 0; b < blockSizes[i]; ++b)
                        if (block[b] != PatternByte(i, b))
                        {
                            errors.fetch_add(1);
                            break;
                        }
            }
            buffer.ReadReleaseData();
        }
    });
    std::vector<uint8_t> block;
    for (int i = 0; i < kMessages; ++i)
    {
        if (i == kMessages / 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        buffer.WriteValue<int32_t>(i);
        buffer.WriteValue<uint64_t>(static_cast<uint64_t>(i) << 33 | 5);
        if (blockSizes[i] != 0)
        {
            block.resize(blockSizes[i]);
            for (uint32_t b = 0; b < blockSizes[i]; ++b)
                block[b] = PatternByte(i, b);
            buffer.WriteStreamingData(block.data(), blockSizes[i]);
        }
        buffer.WriteSubmitData();
    }
    reader.join();
    EXPECT_EQ(0, errors.load());
    EXPECT_GT(g_WriterWaits.load(), 0);
    EXPECT_GT(g_ReaderWaits.load(), 0);
}

// Each side publishes one value at a time with pauses long enough for the
// other to fall asleep: every publish must wake a sleeper, whichever of the
// two handshake orders the race takes.  A lost wake-up hangs here.
TEST(ThreadedStreamBuffer, EveryPublishWakesASleepingSide)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 256, kMemThread);
    g_WriterWaits = 0;
    g_ReaderWaits = 0;
    buffer.SetWriterWaitNotification(&WriterWaiting);
    buffer.SetReaderWaitNotification(&ReaderWaiting);
    const uint32_t kValues = 4000;
    // Far longer than the waiting side's spin phase, even instrumented on a
    // loaded machine, so that side really goes to sleep.
    const auto kPause = std::chrono::milliseconds(10);
    std::atomic<int> errors { 0 };
    std::thread reader([&] {
        for (uint32_t i = 0; i < kValues; ++i)
        {
            if (buffer.ReadValue<uint32_t>() != i)
                errors.fetch_add(1);
            buffer.ReadReleaseData();
            // The second half: the reader is the slow side and the writer,
            // finding the small ring full, sleeps.
            if (i >= kValues / 2 && i % 64 == 0)
                std::this_thread::sleep_for(kPause);
        }
    });
    for (uint32_t i = 0; i < kValues; ++i)
    {
        buffer.WriteValue<uint32_t>(i);
        buffer.WriteSubmitData();
        if (i < kValues / 2 && i % 64 == 0)
            std::this_thread::sleep_for(kPause);
    }
    reader.join();
    EXPECT_EQ(0, errors.load());
    EXPECT_GT(g_ReaderWaits.load(), 0);
    EXPECT_GT(g_WriterWaits.load(), 0);
}

// A streamed block whose first chunk wraps while the message's leading values
// are neither published by the writer nor released by the reader: both sides
// must hand over what they have before they wait, or each waits for the other.
TEST(ThreadedStreamBuffer, WrappingChunkBehindUnpublishedValues)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 8192, kMemThread);
    std::vector<uint8_t> block(8000);
    for (uint32_t b = 0; b < block.size(); ++b)
        block[b] = PatternByte(1, b);
    std::atomic<int> errors { 0 };
    std::thread reader([&] {
        buffer.GetReadPointer(4084);
        buffer.ReadReleaseData();
        if (buffer.ReadValue<int32_t>() != 1 || buffer.ReadValue<uint64_t>() != 2)
            errors.fetch_add(1);
        std::vector<uint8_t> got(block.size());
        buffer.ReadStreamingData(got.data(), static_cast<uint32_t>(got.size()));
        if (got != block)
            errors.fetch_add(1);
    });
    memset(buffer.GetWritePointer(4084), 0, 4084);
    buffer.WriteSubmitData();
    buffer.WriteValue<int32_t>(1);
    buffer.WriteValue<uint64_t>(2);
    buffer.WriteStreamingData(block.data(), static_cast<uint32_t>(block.size()));
    reader.join();
    EXPECT_EQ(0, errors.load());
}

TEST(EventRingBuffer, RefusesWhatWouldFillOrOverrunTheRing)
{
    EventRingBuffer ring;
    ring.Initialize(8192);
    EXPECT_EQ(nullptr, ring.Reserve(8192));
    EXPECT_EQ(nullptr, ring.Reserve(9000));
    int32_t* big = ring.Reserve(8184);  // 8188 bytes, ends at 8188
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(8184, *big);
    // Ending exactly at 8192 with the reader at 0 would make the ring look empty.
    EXPECT_EQ(nullptr, ring.Reserve(0));
    ring.Commit(big, nullptr, 0, 0);
    ASSERT_EQ(big, ring.PeekMessage());
    ring.ReleaseMessage();
    EXPECT_EQ(nullptr, ring.PeekMessage());

    // A message that wraps: its payload continues at the start of the ring.
    int32_t* wrapped = ring.Reserve(12);
    ASSERT_NE(nullptr, wrapped);
    const char text[12] = { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l' };
    ring.Commit(wrapped, text, 0, sizeof(text));
    const int32_t* m = ring.PeekMessage();
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(12, *m);
    char out[12];
    ring.CopyOutPayload(m, out, 0, sizeof(out));
    EXPECT_EQ(0, memcmp(text, out, sizeof(out)));
}

TEST(EventRingBuffer, CommitsBecomeVisibleInReservationOrder)
{
    EventRingBuffer ring;
    ring.Initialize(256);
    int32_t* a = ring.Reserve(4);
    int32_t* b = ring.Reserve(4);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    std::atomic<bool> bDone { false };
    std::thread second([&] {
        int32_t v = 2;
        ring.Commit(b, &v, 0, 4);
        bDone.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(bDone.load());
    EXPECT_EQ(nullptr, ring.PeekMessage());
    int32_t v = 1;
    ring.Commit(a, &v, 0, 4);
    second.join();
    int32_t got[2];
    for (int32_t& g : got)
    {
        const int32_t* m = ring.PeekMessage();
        ASSERT_NE(nullptr, m);
        ring.CopyOutPayload(m, &g, 0, 4);
        ring.ReleaseMessage();
    }
    EXPECT_EQ(1, got[0]);
    EXPECT_EQ(2, got[1]);
}

TEST(EventRingBuffer, ManyProducersOneConsumer)
{
    const unsigned seed = TestSeed();
    SCOPED_TRACE(::testing::Message() << "seed " << seed << " (ZERUZ_TEST_SEED)");
    EventRingBuffer ring;
    ring.Initialize(1024);
    const int kProducers = 3;
    const uint32_t kPerProducer = 3000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            std::minstd_rand rng(seed + p);
            for (uint32_t s = 0; s < kPerProducer;)
            {
                uint32_t words = 2 + rng() % 20;
                int32_t* m = ring.Reserve(words * 4);
                if (m == nullptr)
                {
                    std::this_thread::yield();
                    continue;
                }
                uint32_t payload[32];
                payload[0] = static_cast<uint32_t>(p);
                payload[1] = s;
                for (uint32_t w = 2; w < words; ++w)
                    payload[w] = s * 31 + w;
                ring.Commit(m, payload, 0, words * 4);
                ++s;
            }
        });
    std::vector<uint32_t> next(kProducers, 0);
    int errors = 0;
    for (uint32_t total = 0; total < kProducers * kPerProducer;)
    {
        const int32_t* m = ring.PeekMessage();
        if (m == nullptr)
        {
            std::this_thread::yield();
            continue;
        }
        uint32_t payload[32];
        uint32_t words = static_cast<uint32_t>(*m) / 4;
        ring.CopyOutPayload(m, payload, 0, words * 4);
        ring.ReleaseMessage();
        ++total;
        uint32_t p = payload[0];
        if (p >= kProducers || payload[1] != next[p])
        {
            ++errors;
            continue;
        }
        for (uint32_t w = 2; w < words; ++w)
            errors += payload[w] != payload[1] * 31 + w;
        ++next[p];
    }
    for (auto& t : producers)
        t.join();
    EXPECT_EQ(0, errors);
}
