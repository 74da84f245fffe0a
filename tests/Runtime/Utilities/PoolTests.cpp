/*
 * Checks three allocators by the exact addresses, handles and slot numbers they return: blocks cut
 * from larger bubbles, versioned indices, and integer slots with columns of per-slot data. Reuse
 * order is part of what is checked, so a change to a free list shows up here even when nothing is
 * lost. Steps within a test build on each other, and one inserted in the middle shifts the numbers
 * expected after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "Runtime/Utilities/BlockPool.h"
#include "Runtime/Utilities/IndexAllocator.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace
{
TEST(BlockPool, SizesAreRaisedAndRounded)
{
    struct Case
    {
        // Requested sizes; the next line holds what the pool makes of them. A block of 4 becomes 8
        // and a bubble of 5000 becomes 8192, giving 8192 / 8 = 1024 blocks. A block of 24 stays
        // 24, and 170 of them fill 4080 of 4096 bytes, with the last 16 unused.
        int blockSize, bubbleSize;
        int expectedBlock, expectedBubble, expectedPerBubble;
    };
    const Case cases[] = {
        {4, 5000, 8, 8192, 1024},
        {64, 4096, 64, 4096, 64},
        {24, 1, 24, 4096, 170},
        {4096, 4096, 4096, 4096, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.blockSize << "/" << c.bubbleSize);
        BlockPool pool(kMemPoolAlloc, "test", c.blockSize, c.bubbleSize, 16);
        EXPECT_EQ(pool.GetBlockSize(), c.expectedBlock);
        EXPECT_EQ(pool.GetBubbleSize(), c.expectedBubble);
        EXPECT_EQ(pool.GetBlocksPerBubble(), c.expectedPerBubble);
        EXPECT_EQ(pool.GetBubbleCount(), 0u);
        // Every block of a bubble is handed out in address order, then a new bubble.
        char* first = static_cast<char*>(pool.AllocateBlock());
        ASSERT_EQ(pool.GetBubbleCount(), 1u);
        EXPECT_EQ(first, pool.GetBubble(0));
        for (int i = 1; i < c.expectedPerBubble; ++i)
            ASSERT_EQ(pool.AllocateBlock(), first + static_cast<size_t>(i) * c.expectedBlock);
        EXPECT_EQ(pool.GetBubbleCount(), 1u);
        void* next = pool.AllocateBlock();
        EXPECT_EQ(pool.GetBubbleCount(), 2u);
        EXPECT_EQ(next, pool.GetBubble(1));
    }
}

TEST(BlockPool, RecycleAndRefusals)
{
    BlockPool pool(kMemPoolAlloc, "test", 64, 4096, 16);
    void* a = pool.Allocate(10);
    void* b = pool.Allocate(64);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::fill_n(static_cast<char*>(b), 64, 'z'); // whole block is usable
    pool.Deallocate(a);
    pool.Deallocate(b);
    EXPECT_EQ(pool.AllocateBlock(), b); // last in, first out
    EXPECT_EQ(pool.AllocateBlock(), a);
    // Both freed blocks are in use again at this point, and freeing null adds nothing to reuse, so
    // the next block has to be a fresh one.
    pool.Deallocate(nullptr);
    void* c = pool.AllocateBlock();
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);

    LogCapture log;
    EXPECT_EQ(pool.Allocate(65), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "requested larger amount than block size! requested: 65, blocksize: 64");
    EXPECT_EQ(log.Entries()[0].mode & kError, kError);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);

    // A block that cannot fit any bubble: refused, nothing is handed out.
    BlockPool huge(kMemPoolAlloc, "huge", 10000, 4096, 16);
    EXPECT_EQ(huge.AllocateBlock(), nullptr);
    EXPECT_EQ(huge.GetBubbleCount(), 0u);
}

TEST(IndexAllocator, VersionsAndStaleHandles)
{
    IndexAllocator ia;
    const uint32_t h1 = ia.Allocate();
    EXPECT_EQ(IndexAllocator::IndexOf(h1), 1u);
    EXPECT_EQ(IndexAllocator::VersionOf(h1), 1u);
    const uint32_t h2 = ia.Allocate();
    EXPECT_EQ(IndexAllocator::IndexOf(h2), 2u);
    EXPECT_TRUE(ia.IsValid(h1));

    // Free takes a bare index here and a whole handle in the loop below; both release the same
    // index.
    ia.Free(IndexAllocator::IndexOf(h1));
    EXPECT_FALSE(ia.IsValid(h1));
    const uint32_t h1b = ia.Allocate();
    EXPECT_EQ(IndexAllocator::IndexOf(h1b), 1u);
    EXPECT_EQ(IndexAllocator::VersionOf(h1b), 2u);
    EXPECT_FALSE(ia.IsValid(h1)); // the stale handle stays stale
    EXPECT_TRUE(ia.IsValid(h1b));
    EXPECT_FALSE(ia.IsValid(0));

    // 255 further reissues wrap the version to 0.
    uint32_t h = h1b;
    for (int i = 0; i < 254; ++i)
    {
        ia.Free(h);
        h = ia.Allocate();
        ASSERT_EQ(IndexAllocator::IndexOf(h), 1u);
    }
    // Version 2 plus 254 reissues makes 256, which an eight-bit version shows as 0. Versions
    // therefore repeat after 256 issues of the same index.
    EXPECT_EQ(IndexAllocator::VersionOf(h), 0u);

    // Freeing what is not in use would corrupt the free list: refused.
    LogCapture log;
    // The first call is valid and silent. The repeat, index 0 and the unissued 999 are each
    // logged, which makes three entries. Index 2 then comes out once, followed by the new index 3;
    // getting 2 twice would mean the double free had reached the free list.
    ia.Free(2);
    ia.Free(2);
    ia.Free(0);
    ia.Free(999);
    EXPECT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(IndexAllocator::IndexOf(ia.Allocate()), 2u);
    EXPECT_EQ(IndexAllocator::IndexOf(ia.Allocate()), 3u);
}

TEST(SlotPool, ReuseDelay)
{
    struct Case
    {
        int delay;
        std::vector<int> frees;
        // With delay 0 the latest freed slot comes first: frees 1, 3 give 3, 1, then the new slot
        // 5. With a delay the oldest eligible slot comes first: at delay 2, frees 4, 3, 2, 1 still
        // hold back 2 and 1, so 4 and 3 return before 5. If no freed slot is eligible yet, a new
        // one is opened.
        std::vector<int> expectedNext;
    };
    // Slots 0..4 are allocated first; then the frees, then three allocations.
    const Case cases[] = {
        {0, {1, 3}, {3, 1, 5}},
        {2, {1, 3}, {5, 6, 7}},
        {2, {1, 3, 0}, {1, 5, 6}},
        {2, {4, 3, 2, 1}, {4, 3, 5}},
        {1, {0, 1, 2, 3}, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay);
        SlotPool pool(c.delay);
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(pool.Allocate(), i);
        for (int s : c.frees)
            pool.Free(s);
        std::vector<int> got;
        for (size_t i = 0; i < c.expectedNext.size(); ++i)
            got.push_back(pool.Allocate());
        EXPECT_EQ(got, c.expectedNext);
    }

    // Long run with a delay: a freed slot never comes back before `delay`
    // further frees, and no live slot is handed out twice.
    SlotPool pool(3);
    std::vector<int> live;
    std::set<int> liveSet;
    std::vector<int> freedOrder;
    for (int step = 0; step < 2000; ++step)
    {
        // Eight slots are taken first. After that, frees and allocations alternate so that 7 to 9
        // slots stay live, which keeps reuse constant and the modulo below away from zero.
        if (live.size() < 8 || step % 3 == 0)
        {
            const int s = pool.Allocate();
            ASSERT_TRUE(liveSet.insert(s).second) << "slot " << s << " handed out twice";
            live.push_back(s);
            // Searching from the back finds the slot's latest free, and the distance from the back
            // is the number of frees made since then.
            auto f = std::find(freedOrder.rbegin(), freedOrder.rend(), s);
            if (f != freedOrder.rend())
            {
                ASSERT_GE(f - freedOrder.rbegin(), 3) << "slot reused too soon";
            }
        }
        else
        {
            const int s = live[static_cast<size_t>(step) % live.size()];
            live.erase(std::find(live.begin(), live.end(), s));
            liveSet.erase(s);
            pool.Free(s);
            freedOrder.push_back(s);
        }
    }
}

TEST(SlotPool, ColumnsFollowTheSlots)
{
    SlotPool pool;
    // New slots start as true in this column and freed ones read false; the data column below
    // gives 7 to new slots and -1 to freed ones.
    SlotFlagColumn on(pool, true);
    SlotFlagColumn off(pool, false);
    SlotDataColumn<int> data(pool, 7, -1);
    EXPECT_EQ(data.GetData(), nullptr);
    EXPECT_EQ(on.GetBits(), nullptr);

    std::vector<int> capacities;
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ(pool.Allocate(), i);
        if (capacities.empty() || capacities.back() != pool.GetCapacity())
            capacities.push_back(pool.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 8, 16, 32, 64}));
    EXPECT_EQ(on.GetSetCount(), 40);
    EXPECT_EQ(off.GetSetCount(), 0);
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_TRUE(on.Get(i));
        EXPECT_FALSE(off.Get(i));
        EXPECT_EQ(data[i], 7);
    }

    pool.Free(33);
    pool.Free(5);
    off.Set(6, true);
    EXPECT_EQ(on.GetSetCount(), 38);
    EXPECT_FALSE(on.Get(33));
    EXPECT_EQ(data[5], -1);
    EXPECT_EQ(off.GetSetCount(), 1);
    pool.Free(6);
    EXPECT_EQ(off.GetSetCount(), 0);

    // A column attached later gets storage at once: live slots new, freed slots freed.
    SlotDataColumn<short> late(pool, 3, 9);
    SlotFlagColumn lateFlag(pool, true);
    ASSERT_NE(late.GetData(), nullptr);
    EXPECT_EQ(late[0], 3);
    EXPECT_EQ(late[5], 9);
    // 40 slots less the freed 33, 5 and 6 leaves 37; the unused capacity up to 64 is not counted.
    EXPECT_EQ(lateFlag.GetSetCount(), 37);
    EXPECT_FALSE(lateFlag.Get(6));
    EXPECT_EQ(pool.Allocate(), 6); // delay 0: the latest freed slot
    EXPECT_EQ(late[6], 3);
    EXPECT_EQ(lateFlag.GetSetCount(), 38);

    LogCapture log;
    // Slot 40 lies within the capacity of 64 but was not handed out, so it is refused just like a
    // negative one.
    pool.Free(40);
    pool.Free(-1);
    EXPECT_EQ(log.Entries().size(), 2u);

    std::vector<int> ints(5, 0);
    FillMinusOne(ints.data(), 4);
    EXPECT_EQ(ints, (std::vector<int>{-1, -1, -1, -1, 0}));
}
}
