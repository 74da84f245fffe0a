// The one sort every render loop uses for its draw items: an introspective
// quicksort (median-of-three or ninther pivots, insertion sort below 32
// items, heap sort once the depth budget is spent).  Not stable.
//
// The comparator is any callable `less(const T& a, const T& b)` returning
// whether a goes first; loops that need their context (the loop object, a
// front-to-back flag) carry it inside the comparator object.
#pragma once
#include <algorithm>
#include <cstddef>
#include <utility>

#include "Runtime/Jobs/Jobs.h"

// What one sort did; filled only when asked for (tests and diagnostics).
struct RenderLoopSortStats
{
    int partitions = 0;
    int heapSorts = 0;
    int insertionSorts = 0;
};

namespace RenderLoopSortDetail
{
enum : std::ptrdiff_t
{
    kInsertionLimit = 31,
    kMedianOfThreeLimit = 64,
};

// Each item's place in the sorted prefix is found by binary search: the
// loops' comparators read through their items into the render objects, so
// comparisons cost far more than the moves of small items.
template <class T, class Less>
inline void InsertionSort(T* first, T* last, Less& less)
{
    for (T* i = first + 1; i < last; ++i)
    {
        // Already in place: the common case in a partly ordered run.
        if (!less(*i, *(i - 1)))
            continue;
        T* low = first;
        T* high = i - 1;
        while (low < high)
        {
            T* mid = low + (high - low) / 2;
            if (less(*i, *mid))
                high = mid;
            else
                low = mid + 1;
        }
        T value = std::move(*i);
        std::move_backward(low, i, i + 1);
        *low = std::move(value);
    }
}

template <class T, class Less>
inline T* MedianOfThree(T* a, T* b, T* c, Less& less)
{
    if (less(*a, *b))
    {
        if (less(*b, *c))
            return b;
        return less(*a, *c) ? c : a;
    }
    if (less(*a, *c))
        return a;
    return less(*b, *c) ? c : b;
}

template <class T, class Less>
inline T* ChoosePivot(T* first, T* last, Less& less)
{
    const std::ptrdiff_t n = last - first;
    T* lastItem = last - 1;
    T* mid = first + n / 2;
    if (n <= kMedianOfThreeLimit)
        return MedianOfThree(first, mid, lastItem, less);
    const std::ptrdiff_t step = n / 8;
    T* a = MedianOfThree(first, first + step, first + 2 * step, less);
    T* b = MedianOfThree(mid - step, mid, mid + step, less);
    T* c = MedianOfThree(lastItem - 2 * step, lastItem - step, lastItem, less);
    return MedianOfThree(a, b, c, less);
}

// The pivot sits at last - 1; returns its final place.  Both scans stop on
// items equal to the pivot, which keeps runs of equal keys balanced.
template <class T, class Less>
inline T* Partition(T* first, T* last, Less& less)
{
    T* pivot = last - 1;
    T* i = first - 1;
    T* j = pivot;
    for (;;)
    {
        // The pivot itself stops this scan.
        do
            ++i;
        while (less(*i, *pivot));
        do
            --j;
        while (j > first && less(*pivot, *j));
        if (i >= j)
            break;
        std::swap(*i, *j);
    }
    if (i != pivot)
        std::swap(*i, *pivot);
    return i;
}

template <class T, class Less>
void SortRange(T* first, T* last, std::ptrdiff_t budget, Less& less, RenderLoopSortStats* stats)
{
    while (last - first > kInsertionLimit && budget >= 1)
    {
        T* pivot = ChoosePivot(first, last, less);
        if (pivot != last - 1)
            std::swap(*pivot, *(last - 1));
        T* split = Partition(first, last, less);
        if (stats)
            ++stats->partitions;
        budget = budget / 2 + budget / 4;
        if (split - first < last - (split + 1))
        {
            SortRange(first, split, budget, less, stats);
            first = split + 1;
        }
        else
        {
            SortRange(split + 1, last, budget, less, stats);
            last = split;
        }
    }
    const std::ptrdiff_t n = last - first;
    if (n > kInsertionLimit)
    {
        std::make_heap(first, last, less);
        std::sort_heap(first, last, less);
        if (stats)
            ++stats->heapSorts;
    }
    else if (n >= 2)
    {
        InsertionSort(first, last, less);
        if (stats)
            ++stats->insertionSorts;
    }
}
} // namespace RenderLoopSortDetail

template <class T, class Less>
void RenderLoopSort(T* items, std::size_t count, Less less, RenderLoopSortStats* stats = nullptr)
{
    if (count < 2)
        return;
    RenderLoopSortDetail::SortRange(items, items + count, static_cast<std::ptrdiff_t>(count), less, stats);
}

// Adapts a comparator of the form less(context, a, b) (the loops' own
// orders) to the sort; the context must outlive the sort.
template <class Context, class T, bool (*Less)(const Context&, const T&, const T&)>
struct RenderLoopContextLess
{
    const Context* context = nullptr;
    bool operator()(const T& a, const T& b) const { return Less(*context, a, b); }
};

// One list sorted as one job.  The record must outlive the job: loops keep it
// beside the list it sorts and wait on the handle before reading the list.
template <class T, class Less>
struct RenderLoopSortJob
{
    T* items = nullptr;
    std::size_t count = 0;
    Less less;

    RenderLoopSortJob() = default;
    RenderLoopSortJob(T* items_, std::size_t count_, Less less_)
        : items(items_)
        , count(count_)
        , less(std::move(less_))
    {
    }

    static void Run(void* userData)
    {
        RenderLoopSortJob* job = static_cast<RenderLoopSortJob*>(userData);
        RenderLoopSort(job->items, job->count, job->less);
    }
};

template <class T, class Less>
void ScheduleRenderLoopSort(JobWaitHandle& handle, RenderLoopSortJob<T, Less>& job, const JobWaitHandle& dependency = JobWaitHandle())
{
    if (dependency.IsNull())
        ScheduleJob(handle, &RenderLoopSortJob<T, Less>::Run, &job);
    else
        ScheduleJobDepends(handle, &RenderLoopSortJob<T, Less>::Run, &job, dependency);
}
