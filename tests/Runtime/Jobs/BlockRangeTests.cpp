/*
 * Checks how work is cut up for jobs and how an aborting job gets back to its caller. The first
 * tests go from worker and job counts to the ranges made from them, then to blocks that share out
 * the units of several items and can be stolen from at the end. The abort tests take a landing
 * slot, jump into it and give it back. The job queue and the log callback are process-wide, so a
 * test that sets one up also takes it down.
 */
#include <csetjmp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/ForgeAbort.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "tests/support/DeathTest.h"

TEST(BlockRange, WorkerCountsAndJobCounts)
{
    struct Count
    {
        int requested;
        int processors;
        unsigned expected;
    };
    // A request of -1 takes one less than the processors, held between 1 and 128: 8 gives 7, 1
    // still gives 1, 200 gives 128. Other requests ignore the processors, so 5 on 2 stays 5, but
    // they keep the same limits.
    const Count counts[] = { { -1, 1, 1 }, { -1, 8, 7 }, { -1, 200, 128 }, { 0, 8, 1 }, { 300, 8, 128 }, { 5, 2, 5 } };
    for (const Count& c : counts)
        EXPECT_EQ(c.expected, JobWorkerCountFor(c.requested, c.processors)) << c.requested << " " << c.processors;

    // Without a queue every loop is one job.
    ASSERT_FALSE(JobQueueExists());
    EXPECT_EQ(1, CalculateJobCount(100000, 1));
    EXPECT_EQ(1, CalculateJobCount(0, 16));

    struct Case
    {
        int workers;
        int items;
        int minimum;
        int expected;
    };
    // The minimum sets the count while items are few: 1000 / 256 rounds up to 4. Past that the
    // worker count caps it, at 12 for five workers and 16 for seven. The 2147483647 case would
    // overflow an int if the rounding up added 4095 first.
    const Case cases[] = {
        { 5, 1000, 256, 4 }, { 5, 0, 16, 0 }, { 5, 100000, 1, 12 }, { 7, 100000, 1, 16 }, { 7, 17, 1, 16 }, { 5, 2147483647, 4096, 12 },
    };
    for (int workers : { 5, 7 })
    {
        // The worker count is fixed when the queue is created, so each count needs a queue of its
        // own and runs just the cases meant for it.
        CreateJobQueue("Job", "Worker", workers);
        for (const Case& c : cases)
        {
            if (c.workers == workers)
            {
                EXPECT_EQ(c.expected, CalculateJobCount(c.items, c.minimum)) << c.items << "/" << c.minimum;
            }
        }
        BlockRange ranges[kMaxBlockRanges];
        // Four ranges of 250 are each below the minimum of 256: the minimum decides how many
        // ranges there are, not the least size of one.
        ASSERT_EQ(4, SplitIntoBlockRanges(ranges, 1000, 256));
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(250u * i, ranges[i].startIndex);
            EXPECT_EQ(250u, ranges[i].rangeSize);
            EXPECT_EQ(4u, ranges[i].rangesTotal);
        }
        DestroyJobQueue();
    }
}

TEST(BlockRange, FillBlockRanges)
{
    struct Case
    {
        int items;
        int jobs;
        std::vector<std::pair<uint64_t, uint64_t>> expected;
    };
    // The range size is the item count over the jobs, rounded up: 10 over 4 gives 3, with 1 left
    // for the last range. With 9 over 4 the size is 3 again and three ranges use everything up, so
    // fewer come back than were asked for.
    const Case cases[] = {
        { 10, 4, { { 0, 3 }, { 3, 3 }, { 6, 3 }, { 9, 1 } } },
        { 9, 4, { { 0, 3 }, { 3, 3 }, { 6, 3 } } },
        { 1, 16, { { 0, 1 } } },
        { 0, 4, {} },
        { 5, 0, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.items << " over " << c.jobs);
        BlockRange ranges[kMaxBlockRanges];
        int n = FillBlockRanges(ranges, c.items, c.jobs);
        ASSERT_EQ(c.expected.size(), static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ(c.expected[i].first, ranges[i].startIndex);
            EXPECT_EQ(c.expected[i].second, ranges[i].rangeSize);
            EXPECT_EQ(static_cast<uint64_t>(n), ranges[i].rangesTotal);
        }
    }
}

TEST(JobBlockBuilder, CutsItemsAcrossBlocksAndSteals)
{
    JobBlock blocks[8] = {};
    JobBlockBuilder builder;
    builder.blocks = blocks;
    builder.blockCapacity = 10;
    std::vector<BlockRange> ranges;
    std::vector<int32_t> items;
    struct Expect
    {
        int64_t first, count;
    };
    // With 10 units to a block, item 0 puts 4 in block 0. Item 1 fills it with 6 and puts 9 in
    // block 1; item 2 adds 1 there and puts 2 in block 2. Item 3 has no units: it gets no range
    // but still counts as added.
    const uint64_t units[] = { 4, 15, 3, 0 };
    const Expect added[] = { { 0, 1 }, { 1, 2 }, { 3, 2 }, { 5, 0 } };
    for (int i = 0; i < 4; ++i)
    {
        JobBlockBuilder::Added a = builder.AddItem(units[i], ranges, items);
        EXPECT_EQ(added[i].first, a.firstRange) << i;
        EXPECT_EQ(added[i].count, a.rangeCount) << i;
    }
    // Start and size of each piece, counted within its own item and not within the block.
    const std::pair<uint64_t, uint64_t> pieces[] = { { 0, 4 }, { 0, 6 }, { 6, 9 }, { 0, 1 }, { 1, 2 } };
    const int32_t owners[] = { 0, 1, 1, 2, 2 };
    ASSERT_EQ(5u, ranges.size());
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(pieces[i].first, ranges[i].startIndex) << i;
        EXPECT_EQ(pieces[i].second, ranges[i].rangeSize) << i;
        EXPECT_EQ(owners[i], items[i]) << i;
    }
    EXPECT_EQ(2, builder.currentBlock);
    EXPECT_EQ(4, builder.itemsAdded);
    const Expect blockRecords[] = { { 0, 2 }, { 2, 2 }, { 4, 1 } };
    for (int b = 0; b < 3; ++b)
    {
        EXPECT_EQ(blockRecords[b].first, blocks[b].firstRange) << b;
        EXPECT_EQ(blockRecords[b].count, blocks[b].rangeCount) << b;
    }
    EXPECT_EQ(5, GetJobBlockEnd(blocks, 3));
    // Stealing takes the last range of the last block that still has one, so ranges come back from
    // the end: 4, 3, then 2.
    EXPECT_EQ(4, StealLastJobBlockItem(blocks, 3, 0));
    EXPECT_EQ(4, GetJobBlockEnd(blocks, 3));  // block 2 is empty now
    EXPECT_EQ(3, StealLastJobBlockItem(blocks, 3, 0));
    EXPECT_EQ(-1, StealLastJobBlockItem(blocks, 3, 1));
    EXPECT_EQ(2, StealLastJobBlockItem(blocks, 3, 0));
    blocks[0].rangeCount = 0;
    EXPECT_EQ(0, GetJobBlockEnd(blocks, 3));
}

namespace
{
std::vector<LogEntry> g_Entries;
std::vector<std::string> g_Texts;
// Keeps the text as a string of its own, so the checks made after the abort do not depend on how
// long the entry's message lives.
bool CaptureEntry(const LogEntry& e)
{
    g_Entries.push_back(e);
    g_Texts.push_back(e.message);
    return false;
}
}

TEST(ForgeAbort, LogsAndLandsInTheJobsSlot)
{
    g_Entries.clear();
    g_Texts.clear();
    SetLogEntryCallback(&CaptureEntry);
    int slot = AcquireForgeLandingSlot();
    ASSERT_GE(slot, 0);
    EXPECT_EQ(slot, GetCurrentForgeLandingSlot());
    volatile int landed = 0;
    // setjmp gives 0 on the direct call and nonzero when ForgeAbort jumps back. It has to be
    // called in this function, whose frame is still live at the jump; slot keeps its value because
    // nothing changes it in between.
    if (setjmp(*GetForgeLandingBuffer(slot)) == 0)
        ForgeAbort("System.IndexOutOfRangeException", "Index was outside the bounds of the array.");
    else
        landed = 1;
    ReleaseForgeLandingSlot(slot);
    SetLogEntryCallback(nullptr);
    EXPECT_EQ(1, landed);
    EXPECT_EQ(-1, GetCurrentForgeLandingSlot());
    ASSERT_EQ(1u, g_Entries.size());
    EXPECT_EQ("System.IndexOutOfRangeException: Index was outside the bounds of the array.\n"
              "This Exception was thrown from a job compiled with Forge, which has limited exception support. "
              "Turn off forge (Jobs -> Enable Forge Compiler) to inspect full exceptions & stacktraces.",
        g_Texts[0]);
    EXPECT_EQ(0x460100, g_Entries[0].mode);
    EXPECT_EQ(-1, g_Entries[0].line);
    EXPECT_EQ(0, g_Entries[0].errorNum);

    // All 128 slots can be taken, then none is left; released ones return.
    std::vector<int> taken;
    for (int s; (s = AcquireForgeLandingSlot()) >= 0;)
        taken.push_back(s);
    EXPECT_EQ(static_cast<size_t>(kForgeLandingSlotCount), taken.size());
    for (int s : taken)
        ReleaseForgeLandingSlot(s);
    int again = AcquireForgeLandingSlot();
    EXPECT_GE(again, 0);
    ReleaseForgeLandingSlot(again);
}

// GoogleTest runs suites whose names end in DeathTest before the others, so the suffix matters.
TEST(ForgeAbortDeathTest, WithoutASlotStopsTheProcess)
{
    ZERUZ_EXPECT_DEATH(ForgeAbort("E", "m"), "ForgeAbort called outside a job with a landing slot");
}
