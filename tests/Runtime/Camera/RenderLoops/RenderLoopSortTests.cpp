/*
 * Tests RenderLoopSort for correct order, for which of its strategies runs, and for a ceiling on
 * comparisons. The helpers supply inputs and comparators: seeded random ints, three-key items with
 * a plain and a context comparator, and an adversary that invents its values in answer to the
 * sort's own comparisons. RenderLoopSortStats carries the insertion sort, partition and heap sort
 * counts back to the tests. The last test runs two sorts through the job queue and checks the
 * arrays once both handles have been waited on.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
struct SortKeyedItem
{
    int queue;
    int material;
    int order;
};

struct SortKeyedLess
{
    bool operator()(const SortKeyedItem& a, const SortKeyedItem& b) const
    {
        if (a.queue != b.queue)
            return a.queue < b.queue;
        if (a.material != b.material)
            return a.material < b.material;
        return a.order < b.order;
    }
};

// The loops' form: a context and two items; here the context says which
// way the last key runs.
struct SortKeyedContext
{
    bool descendingOrder;
};
bool SortKeyedContextLess(const SortKeyedContext& context, const SortKeyedItem& a, const SortKeyedItem& b)
{
    if (a.queue != b.queue)
        return a.queue < b.queue;
    if (a.material != b.material)
        return a.material < b.material;
    // Both directions are strict, so two items with equal keys give false either way round, as a
    // sort comparator must.
    return context.descendingOrder ? a.order > b.order : a.order < b.order;
}

struct SortIntLess
{
    bool operator()(int a, int b) const { return a < b; }
};

std::vector<int> SortRandomInts(size_t n, int distinct, uint32_t seed)
{
    std::mt19937 rng(seed);
    // Both ends of the distribution are inclusive, hence distinct - 1: 3 gives values 0 to 2, and
    // 1 gives all zeros. distinct must be at least 1, or the range is invalid.
    std::uniform_int_distribution<int> dist(0, distinct - 1);
    std::vector<int> v(n);
    for (int& x : v)
        x = dist(rng);
    return v;
}

// Builds, while the sort runs, the input that drives a quicksort's
// partitions to their worst: values stay undecided ("gas") until a
// comparison forces them, and the pivot candidate is always frozen low.
struct SortAdversary
{
    std::vector<int> value;
    int gas;
    int solid = 0;
    int candidate = 0;
    long comparisons = 0;

    explicit SortAdversary(int n)
        : value(n, n)
        , gas(n)
    {
    }
    int Compare(int x, int y)
    {
        ++comparisons;
        // With n = 4, a first Compare(2, 3) finds both at gas 4 and freezes item 3 to 0, then
        // makes 2 the candidate and returns 4, so 2 sorts after 3. Later freezes take larger
        // numbers but stay below gas, so answers already given remain true.
        if (value[x] == gas && value[y] == gas)
            value[x == candidate ? x : y] = solid++;
        if (value[x] == gas)
            candidate = x;
        else if (value[y] == gas)
            candidate = y;
        return value[x] - value[y];
    }
};

struct SortAdversaryLess
{
    // Held by pointer, so the const call operator can change the adversary and copies of the
    // comparator share its state.
    SortAdversary* adversary;
    bool operator()(int x, int y) const { return adversary->Compare(x, y) < 0; }
};

struct SortCountingLess
{
    long* comparisons;
    bool operator()(int a, int b) const
    {
        ++*comparisons;
        return a < b;
    }
};
} // namespace

TEST(RenderLoopSort, UpTo31ItemsUseInsertionAloneAndMoreArePartitionedFirst)
{
    for (size_t n : { size_t(31), size_t(32) })
    {
        std::vector<int> v = SortRandomInts(n, 1000, 7);
        RenderLoopSortStats stats;
        RenderLoopSort(v.data(), v.size(), SortIntLess(), &stats);
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << n;
        if (n == 31)
        {
            EXPECT_EQ(0, stats.partitions);
            EXPECT_EQ(1, stats.insertionSorts);
        }
        else
        {
            EXPECT_GE(stats.partitions, 1);
        }
        EXPECT_EQ(0, stats.heapSorts) << n;
    }
}

TEST(RenderLoopSort, MatchesOrderedSequenceForManySizesAndDuplicates)
{
    struct Case
    {
        size_t n;
        int distinct;
    };
    const Case cases[] = { { 0, 1 }, { 1, 1 }, { 2, 2 }, { 33, 3 }, { 64, 64 }, { 65, 2 }, { 1000, 1 }, { 5000, 17 }, { 20000, 1 << 30 } };
    for (const Case& c : cases)
    {
        std::vector<int> v = SortRandomInts(c.n, c.distinct, uint32_t(c.n));
        std::vector<int> expected = v;
        // Equal ints cannot be told apart, so std::sort gives the one valid result even for inputs
        // full of duplicates.
        std::sort(expected.begin(), expected.end());
        RenderLoopSort(v.data(), v.size(), SortIntLess());
        EXPECT_EQ(expected, v) << c.n << " items, " << c.distinct << " keys";
    }
    // Already ordered and reversed input.
    std::vector<int> up(3000), down(3000);
    for (int i = 0; i < 3000; ++i)
    {
        up[i] = i;
        down[i] = 3000 - i;
    }
    RenderLoopSortStats stats;
    RenderLoopSort(up.data(), up.size(), SortIntLess(), &stats);
    RenderLoopSort(down.data(), down.size(), SortIntLess(), &stats);
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    EXPECT_TRUE(std::is_sorted(down.begin(), down.end()));
    EXPECT_EQ(0, stats.heapSorts);
}

TEST(RenderLoopSort, ItemsEqualOnAllButTheLastKeyComeOutInThatKeyOrder)
{
    // All items share queue and material, and their order values are unique, so exactly one
    // arrangement passes whether or not the sort is stable.
    std::vector<SortKeyedItem> items(2000);
    for (int i = 0; i < 2000; ++i)
        items[i] = { 2000, 5, i };
    std::shuffle(items.begin(), items.end(), std::mt19937(3));
    RenderLoopSort(items.data(), items.size(), SortKeyedLess());
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(i, items[i].order) << "at " << i;

    // The same through a context comparator that runs the last key backwards.
    const SortKeyedContext backwards { true };
    std::shuffle(items.begin(), items.end(), std::mt19937(4));
    RenderLoopSort(items.data(), items.size(), RenderLoopContextLess<SortKeyedContext, SortKeyedItem, &SortKeyedContextLess> { &backwards });
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(1999 - i, items[i].order) << "at " << i;
}

TEST(RenderLoopSort, AdversarialInputEndsInHeapSortWithinNLogN)
{
    const int n = 20000;
    // Items double as indices into adversary.value, so they must run from 0 to n - 1. Starting
    // item i at position i also lets value be replayed below as an array in the same layout.
    std::vector<int> indices(n);
    for (int i = 0; i < n; ++i)
        indices[i] = i;
    SortAdversary adversary(n);
    RenderLoopSortStats stats;
    RenderLoopSort(indices.data(), indices.size(), SortAdversaryLess { &adversary }, &stats);
    EXPECT_GE(stats.heapSorts, 1);
    // For 20000 items this is about 1.71 million comparisons, while quadratic behaviour would cost
    // on the order of n * n / 2, or 200 million.
    const double bound = 6.0 * n * std::log2(double(n));
    EXPECT_LT(double(adversary.comparisons), bound);

    // The values the adversary settled on are a fixed input with the same
    // effect; sorting it as plain numbers must also stay in budget.
    std::vector<int> input = adversary.value;
    long comparisons = 0;
    RenderLoopSortStats replay;
    RenderLoopSort(input.data(), input.size(), SortCountingLess { &comparisons }, &replay);
    EXPECT_TRUE(std::is_sorted(input.begin(), input.end()));
    EXPECT_GE(replay.heapSorts, 1);
    EXPECT_LT(double(comparisons), bound);
}

TEST(RenderLoopSort, ListsSortAsJobsOnTheJobQueue)
{
    CreateJobQueue("Job", "Worker", 2);
    std::vector<int> a = SortRandomInts(50000, 1 << 30, 11);
    std::vector<SortKeyedItem> b(30000);
    // The remainders give 21 queue and material pairs, so roughly 1430 items share each pair and
    // order has to separate them.
    for (int i = 0; i < 30000; ++i)
        b[i] = { i % 3, i % 7, i };
    std::shuffle(b.begin(), b.end(), std::mt19937(5));

    // The jobs are given raw pointers into a and b, so neither vector may be resized or read until
    // both waits below have returned.
    RenderLoopSortJob<int, SortIntLess> jobA(a.data(), a.size(), SortIntLess());
    RenderLoopSortJob<SortKeyedItem, SortKeyedLess> jobB(b.data(), b.size(), SortKeyedLess());
    JobWaitHandle handleA, handleB;
    ScheduleRenderLoopSort(handleA, jobA);
    ScheduleRenderLoopSort(handleB, jobB, handleA);
    WaitForJobAndClear(handleB);
    WaitForJobAndClear(handleA);
    DestroyJobQueue();

    EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
    EXPECT_TRUE(std::is_sorted(b.begin(), b.end(), SortKeyedLess()));
}
