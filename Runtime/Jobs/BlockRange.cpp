/*
 * Divides work into ranges for parallel jobs in three ways: even shares of an item count, blocks
 * of fixed capacity filled item by item, and chunks that keep equal sorted keys together. Callers
 * supply the output storage and must use the returned count, which can be smaller than the number
 * of jobs asked for. The block helpers read and shrink the blocks that the builder fills.
 */
#include <algorithm>
#include <cstdint>

#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"

// With 4 workers, 100 items and at least 8 per job, the items allow 13 jobs and the workers 2 * 4
// + 2 = 10, so the answer is 10 unless kMaxBlockRanges is lower. Without workers it is 1, even for
// no items.
int CalculateJobCount(int itemCount, int minimumItemsPerJob)
{
    int workers = static_cast<int>(GetJobQueueThreadCount());
    if (workers == 0)
        return 1;
    if (minimumItemsPerJob < 1)
        minimumItemsPerJob = 1;
    if (itemCount <= 0)
        return 0;
    // In 64 bits: item counts near INT_MAX must not overflow the rounding.
    int64_t byItems = (static_cast<int64_t>(itemCount) + minimumItemsPerJob - 1) / minimumItemsPerJob;
    return static_cast<int>(std::min<int64_t>({ 2 * static_cast<int64_t>(workers) + 2, byItems, kMaxBlockRanges }));
}

int FillBlockRanges(BlockRange* ranges, int itemCount, int jobCount)
{
    if (jobCount <= 0 || itemCount <= 0)
        return 0;
    const uint64_t items = static_cast<uint64_t>(itemCount);
    // Rounding up can leave fewer ranges than jobs: 5 items over 4 jobs gives 2 per range and 3
    // ranges, sized 2, 2 and 1.
    const uint64_t per = (items + jobCount - 1) / jobCount;
    const uint64_t count = (items + per - 1) / per;
    for (uint64_t i = 0; i < count; ++i)
    {
        ranges[i].startIndex = i * per;
        ranges[i].rangeSize = i + 1 == count ? items - (count - 1) * per : per;
        ranges[i].rangesTotal = count;
    }
    return static_cast<int>(count);
}

int SplitIntoBlockRanges(BlockRange* ranges, int itemCount, int minimumItemsPerJob)
{
    int jobs = std::min<int>(CalculateJobCount(itemCount, minimumItemsPerJob), kMaxBlockRanges);
    return FillBlockRanges(ranges, itemCount, jobs);
}

// Ranges count units within the item, not across items. With capacity 10, fill 7 and 15 units, it
// adds (0, 3), (3, 10) and (13, 2), opening two new blocks. An item of 0 units adds no range but
// still uses up an index.
JobBlockBuilder::Added JobBlockBuilder::AddItem(uint64_t units, std::vector<BlockRange>& ranges, std::vector<int32_t>& itemIndices)
{
    const int64_t first = static_cast<int64_t>(ranges.size());
    // A capacity of 0 would never fit a unit: such a builder keeps one block.
    const uint64_t capacity = blockCapacity != 0 ? blockCapacity : UINT64_MAX;
    uint64_t placed = 0;
    while (placed < units)
    {
        // A new block opens only when another unit needs room, so filling one exactly leaves no
        // empty block behind. The blocks array must have space for each block opened.
        if (static_cast<uint64_t>(fill) >= capacity)
        {
            ++currentBlock;
            blocks[currentBlock] = JobBlock { static_cast<int64_t>(ranges.size()), 0, 0 };
            fill = 0;
        }
        uint64_t take = std::min(capacity - static_cast<uint64_t>(fill), units - placed);
        ranges.push_back(BlockRange { placed, take, 0 });
        itemIndices.push_back(static_cast<int32_t>(itemsAdded));
        blocks[currentBlock].rangeCount += 1;
        fill += static_cast<int64_t>(take);
        placed += take;
    }
    itemsAdded += 1;
    return Added { first, static_cast<int64_t>(ranges.size()) - first };
}

// One past the last range of the last block that still has any; trailing empty blocks are skipped.
int32_t GetJobBlockEnd(const JobBlock* blocks, int blockCount)
{
    for (int i = blockCount - 1; i >= 0; --i)
    {
        if (blocks[i].rangeCount != 0)
            return static_cast<int32_t>(blocks[i].firstRange + blocks[i].rangeCount);
    }
    return 0;
}

// Takes from the back, and only from blocks after ownBlock. A block with firstRange 6 and
// rangeCount 3 drops to 2 and yields index 8. The decrement is not atomic, so callers must
// serialize access to the blocks.
int32_t StealLastJobBlockItem(JobBlock* blocks, int blockCount, int ownBlock)
{
    for (int i = blockCount - 1; i > ownBlock; --i)
    {
        if (blocks[i].rangeCount != 0)
        {
            blocks[i].rangeCount -= 1;
            return static_cast<int32_t>(blocks[i].firstRange + blocks[i].rangeCount);
        }
    }
    return -1;
}

// Null keys must sort first, as only leading ones are skipped, and equal keys must be adjacent.
int SplitIntoJobRanges(const void* const* sortedKeys, int count, int jobCount, BlockRange* ranges)
{
    int start = 0;
    while (start < count && sortedKeys[start] == nullptr)
        ++start;
    if (start >= count || jobCount < 1)
        return 0;
    // The skipped nulls still count here: 10 distinct entries after sorting, the first 2 null,
    // with 4 jobs give chunks of 3 and the ranges 2..5, 5..8 and 8..10.
    const int chunk = (count + jobCount - 1) / jobCount;
    int made = 0;
    while (start < count && made < jobCount)
    {
        int end = std::min(count, start + chunk);
        // The last chunk takes whatever is left.
        if (made == jobCount - 1)
            end = count;
        // Stretches the chunk so that no key is shared between two ranges. Keys A A B B B C with 2
        // jobs are cut at 3, extended to 5, and leave C for the second range.
        while (end < count && sortedKeys[end] == sortedKeys[end - 1])
            ++end;
        ranges[made].startIndex = uint64_t(start);
        ranges[made].rangeSize = uint64_t(end - start);
        ++made;
        start = end;
    }
    // The total is known only now, since long runs of one key can use up the items before all jobs
    // get a range.
    for (int i = 0; i < made; ++i)
        ranges[i].rangesTotal = uint64_t(made);
    return made;
}
