// Splitting a loop over N items into at most 16 jobs, and packing items of
// different sizes into blocks of bounded size.
#pragma once
#include <cstdint>
#include <vector>

struct BlockRange
{
    uint64_t startIndex;
    uint64_t rangeSize;
    uint64_t rangesTotal;
};

enum { kMaxBlockRanges = 16 };

int CalculateJobCount(int itemCount, int minimumItemsPerJob);
int FillBlockRanges(BlockRange* ranges, int itemCount, int jobCount);
// ranges must hold kMaxBlockRanges entries.
int SplitIntoBlockRanges(BlockRange* ranges, int itemCount, int minimumItemsPerJob);

struct JobBlock
{
    int64_t firstRange;
    int64_t rangeCount;
    int64_t userWord;
};

struct JobBlockBuilder
{
    int64_t currentBlock = -1;
    int64_t fill = -1;
    int64_t itemsAdded = 0;
    JobBlock* blocks = nullptr;  // enough records for every block started
    uint64_t blockCapacity = 0;

    struct Added
    {
        int64_t firstRange;
        int64_t rangeCount;
    };
    // Cuts an item of n units into pieces so that no block holds more than
    // the capacity; appends one range and one item index per piece.
    Added AddItem(uint64_t units, std::vector<BlockRange>& ranges, std::vector<int32_t>& itemIndices);
};

int32_t GetJobBlockEnd(const JobBlock* blocks, int blockCount);
// Callers serialise these calls: the records are not atomic.
int32_t StealLastJobBlockItem(JobBlock* blocks, int blockCount, int ownBlock);

// Chunks of entries sorted by key for at most jobCount jobs: leading null
// keys are skipped, each chunk takes ceil(count / jobCount) entries and is
// extended to the end of its run of equal keys, so no key spans two chunks.
// ranges must hold jobCount entries; answers the number of chunks.
int SplitIntoJobRanges(const void* const* sortedKeys, int count, int jobCount, BlockRange* ranges);
