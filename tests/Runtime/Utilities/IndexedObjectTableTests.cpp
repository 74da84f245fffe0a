/*
 * Takes indices from a table, frees some and takes them again, checking that one column and two
 * bit sets follow along with their defaults, values and counts.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Utilities/IndexedObjectTable.h"

TEST(IndexedObjectTable, IndicesReuseAndGrowWithTheirColumnsAndBitSets)
{
    IndexedObjectTable table;
    const int32_t minusOne = -1;
    const int next = table.RegisterColumn(sizeof(int32_t), &minusOne);
    const int dirty = table.RegisterBitSet(true);
    const int visible = table.RegisterBitSet(false);
    EXPECT_EQ(table.GetCapacity(), 0u);
    // Capacity doubles when an index no longer fits: the third allocation goes from 2 to 4, the
    // fifth from 4 to 8.
    const uint32_t capacities[] = {1, 2, 4, 4, 8};
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(table.AllocateIndex(), i);
        EXPECT_EQ(table.GetCapacity(), capacities[i]) << i;
        EXPECT_TRUE(table.GetBitSet(dirty).Get(i));
        EXPECT_FALSE(table.GetBitSet(visible).Get(i));
        table.GetColumn<int32_t>(next)[i] = int32_t(i) * 10;
    }
    EXPECT_EQ(table.GetBitSet(dirty).GetCount(), 5u);
    // Columns keep their values across growth; the slots past the used ones
    // hold the default.
    EXPECT_EQ(table.GetColumn<int32_t>(next)[3], 30);
    EXPECT_EQ(table.GetColumn<int32_t>(next)[6], -1);

    table.GetBitSet(visible).Set(2, true);
    table.GetBitSet(visible).Set(2, true);
    EXPECT_EQ(table.GetBitSet(visible).GetCount(), 1u) << "setting a set bit leaves the count";
    // Bit 3 is cleared before its index is freed, so freeing it must not lower the count again: 5
    // less 1 here, less 1 for freeing index 2, leaves 3.
    table.GetBitSet(dirty).Set(3, false);
    table.FreeIndex(2);
    table.FreeIndex(3);
    EXPECT_EQ(table.GetBitSet(visible).GetCount(), 0u);
    EXPECT_EQ(table.GetBitSet(dirty).GetCount(), 3u) << "only the bit that was set is taken off";
    EXPECT_EQ(table.GetColumn<int32_t>(next)[2], -1);
    // Freed indices come back, last freed first, with the defaults again.
    EXPECT_EQ(table.AllocateIndex(), 3u);
    EXPECT_TRUE(table.GetBitSet(dirty).Get(3));
    EXPECT_EQ(table.AllocateIndex(), 2u);
    // Both freed indices are in use again, so this one is new: 5, which still fits the capacity of
    // 8. The three allocations set their dirty bits by default, taking that count from 3 to 6.
    EXPECT_EQ(table.AllocateIndex(), 5u);
    EXPECT_EQ(table.GetCapacity(), 8u);
    EXPECT_EQ(table.GetBitSet(dirty).GetCount(), 6u);
}
