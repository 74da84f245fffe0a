/*
 * Checks how dynamic_array grows, borrows outside memory, and hands its block over on swap and
 * move. Some tests go through the class, others call the functions on DynamicArrayStorage
 * directly, where element size and alignment are passed by hand and the test sets m_size and frees
 * the block itself. Capacities are compared exactly, so a change to the growth rule shows up here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Utilities/dynamic_array.h"

namespace
{
TEST(DynamicArray, PushBackDoublesCapacityAndKeepsElements)
{
    dynamic_array<int> a(kMemDefault);
    EXPECT_EQ(a.capacity(), 0u);
    std::vector<size_t> capacities;
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i * 3);
        capacities.push_back(a.capacity());
    }
    // The first push allocates one element, and after that a push into a full array doubles it:
    // the fifth goes from 4 to 8, the ninth from 8 to 16.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a[i], i * 3);
    EXPECT_TRUE(a.owns_data());
    EXPECT_EQ(a.get_memory_label(), kMemDefault);
}

TEST(DynamicArray, PushBackOfOwnElementSurvivesGrowth)
{
    // The pushed reference points into the block that growth replaces.
    dynamic_array<uint64_t> a;
    a.push_back(0x1234567890ull);
    // Growth happens on the second, third and fifth push overall, each time with the argument
    // still referring to a[0] in the old block. The value has to be read before that block is
    // given up.
    for (int i = 0; i < 6; ++i)
        a.push_back(a[0]);
    ASSERT_EQ(a.size(), 7u);
    for (uint64_t v : a)
        EXPECT_EQ(v, 0x1234567890ull);
}

TEST(DynamicArray, ReserveRules)
{
    struct Case
    {
        uint64_t start;
        uint64_t request;
        bool exact;
        uint64_t expected;
    };
    // Without exact, growth takes the larger of the request and twice the old capacity: from 8, a
    // request of 10 gives 16 and one of 20 gives 20. With exact, the request is taken as it is, so
    // 10 gives 10.
    const Case cases[] = {
        {8, 10, false, 16},
        {8, 20, false, 20},
        {8, 16, false, 16},
        {8, 10, true, 10},
        {0, 5, false, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " request " << c.request << " exact " << c.exact);
        DynamicArrayStorage s;
        s.m_label = kMemDefault;
        DynamicArrayReallocate(s, c.start, sizeof(int), alignof(int));
        for (uint64_t i = 0; i < c.start; ++i)
            static_cast<int*>(s.m_ptr)[i] = static_cast<int>(i + 1);
        // The reallocation only provided room; setting the count makes the values written above
        // elements that the reserve has to carry over.
        s.m_size = c.start;
        DynamicArrayReserve(s, c.request, c.exact, sizeof(int), alignof(int));
        EXPECT_EQ(s.CapacityCount(), c.expected);
        EXPECT_TRUE(s.OwnsStorage());
        for (uint64_t i = 0; i < c.start; ++i)
            EXPECT_EQ(static_cast<int*>(s.m_ptr)[i], static_cast<int>(i + 1));
        DynamicArrayFree(s);
    }
}

TEST(DynamicArray, AssignReservesExactlyAndShrinkingCutsSize)
{
    const int src[] = {7, 8, 9};
    dynamic_array<int> a;
    a.assign(src, src + 3);
    EXPECT_EQ(a.capacity(), 3u);
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a[2], 9);

    // Assigning a sub-range of itself (overlapping, no growth).
    a.assign(a.begin() + 1, a.end());
    // The source held 8 and 9 in slots 1 and 2 and the destination is slots 0 and 1, so slot 1 is
    // both read and written.
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], 8);
    EXPECT_EQ(a[1], 9);

    DynamicArrayStorage s;
    DynamicArrayReallocate(s, 4, sizeof(int), alignof(int));
    s.m_size = 4;
    // Shrinking below the element count has to lower m_size from 4 to 2 as well, or the size would
    // exceed the capacity.
    DynamicArrayReallocate(s, 2, sizeof(int), alignof(int));
    EXPECT_EQ(s.m_size, 2u);
    EXPECT_EQ(s.CapacityCount(), 2u);
    DynamicArrayFree(s);
}

TEST(DynamicArray, ExternalStorageIsCopiedOnGrowthAndNeverFreed)
{
    int external[4] = {1, 2, 3, 4};
    {
        dynamic_array<int> a(kMemDefault);
        a.assign_external(external, external + 4);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(a.capacity(), 4u);
        EXPECT_EQ(a.data(), external);

        // The borrowed block is full at 4 of 4, so this push copies it into an owned block of
        // twice the capacity. The write to a[0] below then no longer reaches external.
        a.push_back(5);
        EXPECT_TRUE(a.owns_data());
        EXPECT_NE(a.data(), external);
        EXPECT_EQ(a.capacity(), 8u);
        a[0] = 100;
        ASSERT_EQ(a.size(), 5u);
        EXPECT_EQ(a[4], 5);
        EXPECT_EQ(a[3], 4);
    }
    // The borrowed block is untouched (and, being on the stack, was not freed:
    // the sanitizer would report it).
    EXPECT_EQ(external[0], 1);
    EXPECT_EQ(external[3], 4);

    dynamic_array<int> b;
    b.assign_external(external, external + 4);
    b.reserve(2, true); // within capacity: stays borrowed
    EXPECT_FALSE(b.owns_data());
    b.reserve(6, true);
    EXPECT_TRUE(b.owns_data());
    EXPECT_EQ(b.capacity(), 6u);
    EXPECT_EQ(b[1], 2);
}

TEST(DynamicArray, SwapAndMoveExchangeStorageAndLabel)
{
    dynamic_array<int> a(kMemDefault), b(kMemString);
    a.push_back(1);
    b.push_back(2);
    b.push_back(3);
    // The label travels with the block, so each block stays paired with the label it was allocated
    // under.
    a.swap(b);
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(a.get_memory_label(), kMemString);
    EXPECT_EQ(b.get_memory_label(), kMemDefault);
    EXPECT_EQ(b[0], 1);

    // The cast to an rvalue selects the move constructor: c takes over the block and a is left
    // with a null pointer and size 0.
    dynamic_array<int> c(static_cast<dynamic_array<int>&&>(a));
    EXPECT_EQ(c.size(), 2u);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.data(), nullptr);

    dynamic_array<int> d(c);
    EXPECT_EQ(d.size(), 2u);
    EXPECT_NE(d.data(), c.data());
    EXPECT_EQ(d[1], 3);

    d.erase(d.begin());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0], 3);
}

TEST(DynamicArray, EraseOfNothingLeavesTheArrayAsItIs)
{
    // Empty ranges at the ends and in the middle, of a never-allocated array
    // (null pointers) and of a filled one.
    dynamic_array<int> empty;
    ASSERT_EQ(empty.data(), nullptr);
    EXPECT_EQ(empty.erase(empty.begin(), empty.end()), empty.begin());
    EXPECT_EQ(empty.size(), 0u);

    dynamic_array<int> filled;
    for (int v : {1, 2, 3})
        filled.push_back(v);
    // Position 3 is the end iterator, where there is no element to move.
    for (size_t at : {size_t(0), size_t(1), size_t(3)})
    {
        filled.erase(filled.begin() + at, filled.begin() + at);
        ASSERT_EQ(filled.size(), 3u) << at;
        // Packs the three elements into one decimal number, so a single comparison checks both
        // values and order.
        EXPECT_EQ(filled[0] * 100 + filled[1] * 10 + filled[2], 123) << at;
    }
    filled.erase(filled.begin() + 1, filled.end());
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(filled[0], 1);
}
}
