/*
 * Checks the job allocator that hands out memory from a limited table of blocks and passes
 * requests it can't place to an overflow allocator. Single-threaded tests pin the size limit, the
 * switch between blocks, the checks on invalid frees and the frame ages. The last test runs
 * several threads against one allocator and looks for overlapping memory. Live blocks must be
 * freed before the final checks, because the tests expect the used bytes and the overflow count to
 * come back to zero.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Memory/ThreadsafeLinearAllocator.h"
#include "tests/Runtime/Memory/MemoryTestSupport.h"

using memory_test::LogCapture;
using memory_test::PrivateManager;

namespace
{
// Small on purpose, so that a few requests of 1000 bytes are enough to fill a block.
constexpr int kBlock = 4096;
}

TEST(ThreadsafeLinearAllocator, LargestRequestIsServedFromABlockAndOneByteMoreOverflows)
{
    PrivateManager manager;
    BaseAllocator* overflow = manager->GetAllocator(kMemTempOverflow);
    struct Case
    {
        size_t size;
        bool overflows;
    };
    // The largest request served from a block is 8 * 4096 - 31 = 32737 bytes, and 32738 goes to
    // the overflow allocator. A request of exactly 4096 bytes must still be served without
    // overflowing.
    const Case cases[] = {{8 * kBlock - 16 - 15, false}, {8 * kBlock - 16 - 15 + 1, true}, {100, false}, {kBlock, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        // A fresh allocator for each row keeps an enlarged block from one row from serving the
        // next.
        ThreadsafeLinearAllocator a(kBlock, 64, true, "ALLOC_TEMP_JOB", manager.get());
        const uint64_t overflowUsedBefore = overflow->GetAllocatedMemorySize();
        void* p = a.Allocate(c.size, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_EQ(a.GetOverflowCount(), c.overflows ? 1 : 0);
        // The overflow is seen from both sides: the allocator counts it, and the used bytes of the
        // fallback rise only in that case.
        EXPECT_EQ(overflow->GetAllocatedMemorySize() > overflowUsedBefore, c.overflows);
        EXPECT_TRUE(a.Contains(p));
        EXPECT_EQ(a.GetPtrSize(p), c.size);
        memset(p, 0x5A, c.size);
        // Of the four rows only 32737 gets here: 100 and 4096 aren't above the block size, and
        // 32738 isn't in a block at all.
        if (!c.overflows && c.size > static_cast<size_t>(kBlock))
        {
            // A block was made for the request: 8 x the block size.
            EXPECT_EQ(a.GetBlockSizeOf(a.GetCurrentBlock()), 8 * kBlock);
        }
        a.Deallocate(p);
        EXPECT_EQ(a.GetOverflowCount(), 0);
        EXPECT_EQ(overflow->GetAllocatedMemorySize(), overflowUsedBefore);
        EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
    }
}

TEST(ThreadsafeLinearAllocator, FullTableOverflowsUntilABlockDrains)
{
    PrivateManager manager;
    ThreadsafeLinearAllocator a(kBlock, 2, true, "ALLOC_TEMP_JOB", manager.get());
    // Fill both blocks; every further request overflows.
    std::vector<void*> first, second;
    // Stops once the second block is current. The request that caused the switch no longer fitted
    // in block 0 and already lies in block 1, so it is moved to the other list below.
    while (a.GetBlockCount() < 2 || a.GetCurrentBlock() == 0)
        first.push_back(a.Allocate(1000, 16));
    second.push_back(first.back());
    first.pop_back();
    while (a.GetCurrentBlock() == 1)
        second.push_back(a.Allocate(1000, 16));
    // In the same way, the request that ended the second loop found both blocks full, so the last
    // entry is the one that overflowed.
    void* overflowed = second.back();
    second.pop_back();
    // With no block left to allocate from, the current index is -1.
    EXPECT_EQ(a.GetCurrentBlock(), -1);
    EXPECT_EQ(a.GetOverflowCount(), 1);
    void* more = a.Allocate(10, 16);
    EXPECT_EQ(a.GetOverflowCount(), 2);
    EXPECT_TRUE(a.Contains(more));

    // Used bytes count only what was handed out.
    const uint64_t used = a.GetAllocatedMemorySize();
    // The lower bound is 1000 bytes for each request placed in a block. The upper bound is the
    // 8192 bytes that the two blocks can hold.
    EXPECT_GE(used, (first.size() + second.size()) * 1000);
    EXPECT_LE(used, 2u * kBlock);

    for (void* p : first)
        a.Deallocate(p);
    // Freeing the last allocation of block 0 drains it and makes it current again without a new
    // request. The overflow count then stays at 2 for the next allocation, since that one fits.
    EXPECT_EQ(a.GetCurrentBlock(), 0);
    void* back = a.Allocate(10, 16);
    EXPECT_EQ(a.GetOverflowCount(), 2);
    EXPECT_EQ(a.GetCurrentBlock(), 0);
    a.Deallocate(back);
    // Blocks that overflowed are returned through the same call, and each one lowers the overflow
    // count.
    a.Deallocate(overflowed);
    a.Deallocate(more);
    for (void* p : second)
        a.Deallocate(p);
    EXPECT_EQ(a.GetOverflowCount(), 0);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
}

TEST(ThreadsafeLinearAllocator, ReallocateAndInvalidFrees)
{
    PrivateManager manager;
    ThreadsafeLinearAllocator a(kBlock, 4, true, "ALLOC_TEMP_JOB", manager.get());
    char* p = static_cast<char*>(a.Allocate(100, 16));
    memcpy(p, "linear", 7);
    // Shrinking keeps the address. Growing to 500 bytes with a stricter alignment moves the block
    // and frees the old one, which makes p a stale pointer below.
    EXPECT_EQ(a.Reallocate(p, 50, 16), p);
    char* q = static_cast<char*>(a.Reallocate(p, 500, 64));
    ASSERT_NE(q, p);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 64, 0u);
    EXPECT_STREQ(q, "linear");

    LogCapture log;
    a.Deallocate(p);  // already freed by the move
    int local = 0;
    a.Deallocate(&local);
    EXPECT_FALSE(a.TryDeallocate(&local));
    // Three bad releases give two messages: Deallocate reports a pointer it doesn't own, while
    // TryDeallocate just answers false.
    EXPECT_EQ(log.Count("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"), 2u);
    a.Deallocate(q);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
}

TEST(ThreadsafeLinearAllocator, FrameAgesAreCheckedOnFreeAndByMaintenance)
{
    PrivateManager manager;
    struct Case
    {
        int framesAlive;
        bool lifetimeWarning;
    };
    // The permitted lifetime is 4 frames inclusive, so age 4 stays silent and age 5 is the first
    // to warn.
    for (const Case c : {Case{0, false}, Case{4, false}, Case{5, true}, Case{9, true}, Case{15, true}})
    {
        SCOPED_TRACE(c.framesAlive);
        ThreadsafeLinearAllocator a(kBlock, 4, true, "ALLOC_TEMP_JOB", manager.get());
        // Three frames pass before the allocation, so an age counted from frame 0 instead of from
        // the allocation would come out 3 too high.
        for (int i = 0; i < 3; ++i)
            a.FrameMaintenance(false);
        LogCapture log;
        void* p = a.Allocate(32, 16);
        for (int i = 0; i < c.framesAlive; ++i)
            a.FrameMaintenance(false);
        a.Deallocate(p);
        const std::string text = "older than its permitted lifetime of 4 frames (age = " + std::to_string(c.framesAlive) + ")";
        EXPECT_EQ(log.Count(text), c.lifetimeWarning ? 1u : 0u);
    }

    // A live allocation is reported four frames after it was made, again
    // every 16 frames; the background variant never reports.
    for (bool checkAges : {true, false})
    {
        ThreadsafeLinearAllocator a(kBlock, 4, checkAges, checkAges ? "ALLOC_TEMP_JOB" : "ALLOC_TEMP_BACKGROUND_JOB", manager.get());
        LogCapture log;
        void* p = a.Allocate(32, 16);
        std::vector<int> reportedAt;
        for (int frame = 0; frame < 40; ++frame)
        {
            // Comparing the count before and after each frame tells which frame produced a report.
            // The indexes start at 0, so 4 is the fifth call; 20 and 36 follow 16 frames apart,
            // and 52 would lie beyond the 40 frames run.
            const size_t before = log.Count("more than 4 frames old");
            a.FrameMaintenance(false);
            if (log.Count("more than 4 frames old") > before)
                reportedAt.push_back(frame);
        }
        if (checkAges)
        {
            EXPECT_EQ(reportedAt, (std::vector<int>{4, 20, 36}));
            EXPECT_EQ(log.Count("TLA_DEBUG_STACK_LEAK"), 3u);
        }
        else
            EXPECT_TRUE(reportedAt.empty());
        for (const auto& e : log.Take())
            EXPECT_EQ(e.mode, kScriptingWarning | kDontExtractStacktrace) << e.message;

        // Clean-up reports remaining allocations once.
        a.FrameMaintenance(true);
        a.FrameMaintenance(true);
        EXPECT_EQ(log.Count("There are remaining Allocations on the JobTempAlloc"), 1u);
        a.Deallocate(p);
    }
}

// Many threads allocate, write, check and free at once; blocks are switched,
// drained and reused under contention.  The seed is printed on failure.
TEST(ThreadsafeLinearAllocator, ConcurrentAllocationsNeverOverlap)
{
    PrivateManager manager;
    ThreadsafeLinearAllocator a(kBlock, 8, false, "ALLOC_TEMP_BACKGROUND_JOB", manager.get());
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Up to 4 * 16 blocks of at most 700 bytes can be live, 44800 bytes in total. That is more
    // than eight blocks of 4096 hold, so the overflow path can be taken as well.
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            // Each thread draws from its own sequence, so a printed seed repeats the requests,
            // though not the way the threads interleave.
            std::mt19937 rng(seed + t);
            std::vector<std::pair<uint8_t*, size_t>> live;
            for (int i = 0; i < 3000; ++i)
            {
                // Roughly two of three draws allocate until 16 blocks are live. An empty list
                // forces an allocation, so the remainder by live.size() below never divides by
                // zero.
                if (live.size() < 16 && (rng() % 3 != 0 || live.empty()))
                {
                    const size_t size = 1 + rng() % 700;
                    uint8_t* p = static_cast<uint8_t*>(a.Allocate(size, 16 << (rng() % 3)));
                    if (p == nullptr)
                    {
                        failures.fetch_add(1);
                        continue;
                    }
                    // Each thread writes its own value, 1 to 4, so memory shared with another
                    // thread shows up as a foreign byte when it is checked before the free.
                    memset(p, t + 1, size);
                    live.push_back({p, size});
                }
                else
                {
                    const size_t k = rng() % live.size();
                    auto [p, size] = live[k];
                    for (size_t b = 0; b < size; ++b)
                        if (p[b] != t + 1)
                        {
                            failures.fetch_add(1);
                            break;
                        }
                    a.Deallocate(p);
                    // Overwriting the freed entry with the last one removes it without shifting
                    // the rest, and blocks are freed in random order.
                    live[k] = live.back();
                    live.pop_back();
                }
            }
            for (auto [p, size] : live)
                a.Deallocate(p);
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(a.GetOverflowCount(), 0);
}
