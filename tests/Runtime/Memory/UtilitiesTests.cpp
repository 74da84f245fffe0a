/*
 * Checks three memory helpers independently: a ring buffer that takes space back in allocation
 * order, a builder that lays several arrays into one block and patches the pointers to them, and
 * an allocator whose pages are released together. The ring and builder tests spell out exact byte
 * offsets, so a change to header size, rounding or alignment makes them fail. Within a test the
 * steps build on each other: offsets expected later depend on what was allocated and freed before.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Memory/ArrayBlockBuilder.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Memory/UploadRingBuffer.h"
#include "tests/support/DeathTest.h"

TEST(UploadRingBuffer, SizesAndCapacity)
{
    struct Case
    {
        uint32_t capacity, request;
        bool fits;
    };
    // A request costs an 8-byte header plus its size rounded up to 4, and capacity is rounded up
    // to 4 too. With 1001, the ring holds 1004 bytes: 996 + 8 fits, while 997 becomes 1000 + 8 and
    // does not. The last request would wrap to 0 if rounded up in 32 bits, and must be refused,
    // not treated as tiny.
    const Case cases[] = {{1000, 992, true}, {1000, 993, false}, {1000, 0, true}, {1001, 996, true}, {1001, 997, false}, {8, 0, true}, {8, 1, false}, {1000, 0xFFFFFFFFu, false}};
    for (const Case& c : cases)
    {
        UploadRingBuffer ring(c.capacity, kMemDefault);
        void* p = ring.Allocate(c.request);
        EXPECT_EQ(p != nullptr, c.fits) << c.capacity << " " << c.request;
        if (p != nullptr)
        {
            memset(p, 1, c.request);
            ring.Free(p);
        }
        // Holds after a refused request as well, which must leave no trace in the ring.
        EXPECT_TRUE(ring.IsEmpty());
    }
    // 100 bytes take 108: header plus the payload rounded up to 4.
    UploadRingBuffer ring(1000, kMemDefault);
    uint8_t* a = static_cast<uint8_t*>(ring.Allocate(100));
    uint8_t* b = static_cast<uint8_t*>(ring.Allocate(1));
    EXPECT_EQ(ring.OffsetOf(a), 8u);
    EXPECT_EQ(b - a, 108);
    // The first two entries take 108 and 12 bytes, leaving 880. A request of 873 rounds to 876 and
    // needs 884, so it fails; 872 needs exactly 880 and fits.
    EXPECT_EQ(ring.Allocate(1000 - 108 - 12 - 7), nullptr);
    EXPECT_NE(ring.Allocate(1000 - 108 - 12 - 8), nullptr);
}

TEST(UploadRingBuffer, SpaceReturnsInAllocationOrderAndWraps)
{
    UploadRingBuffer ring(1000, kMemDefault);
    void* a = ring.Allocate(292);  // 300
    void* b = ring.Allocate(292);
    void* c = ring.Allocate(292);
    ASSERT_NE(c, nullptr);
    ring.Free(b);
    ring.Free(c);
    // Freed entries behind a live one stay in use.
    EXPECT_FALSE(ring.IsEmpty());
    // Three entries take 900 bytes, so 100 remain at the end, and the 600 freed ones are blocked
    // by the first entry.
    EXPECT_EQ(ring.Allocate(292), nullptr);
    // Freeing the oldest entry lets the tail pass over the two already freed ones in the same
    // step.
    ring.Free(a);
    EXPECT_TRUE(ring.IsEmpty());

    // Space after the head is too small but the start has room: wrap.
    a = ring.Allocate(392);  // 400
    b = ring.Allocate(392);  // 400, ends at 800
    ring.Free(a);
    // Only 200 bytes remain after offset 800, but the freed first entry left 0 to 400 open. The
    // 300 bytes needed go there, leaving a gap of 100, too small for the 108 of the next request.
    void* w = ring.Allocate(292);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ring.OffsetOf(w), 8u);
    // Wrapped: the free space is between the head and the tail only.
    EXPECT_EQ(ring.Allocate(100), nullptr);
    ring.Free(b);
    void* after = ring.Allocate(100);
    ASSERT_NE(after, nullptr);
    // The wrapped entry ends at 300, and the 8-byte header comes before the payload.
    EXPECT_EQ(ring.OffsetOf(after), 308u);
    ring.Free(w);
    ring.Free(after);
    EXPECT_TRUE(ring.IsEmpty());

    // Forced reclaim drops live entries too.
    ring.Allocate(10);
    ring.Reclaim(true);
    EXPECT_TRUE(ring.IsEmpty());
}

TEST(ArrayBlockBuilder, PlacesArraysInOneBlock)
{
    struct Record
    {
        uint64_t* words;
        uint8_t* bytes;
        double* values;
    };
    struct Case
    {
        size_t wordCount, byteCount;
        size_t expectedBytesOffset;
    };
    // The words take 8 bytes each, so the bytes start at 56 * 8 = 448, at 8, or at 0 when there
    // are no words.
    const Case cases[] = {{56, 16 * 3, 448}, {1, 16, 8}, {0, 5, 0}};
    for (const Case& c : cases)
    {
        Record record{};
        ArrayBlockBuilder::Entry entries[4];
        ArrayBlockBuilder builder;
        builder.Init(entries, 4);
        // The first argument is the address of the pointer to fill in and -1 means no parent.
        // Allocate writes through it, so the record must still be alive then.
        builder.AddArray(reinterpret_cast<uintptr_t>(&record.words), -1, c.wordCount, 8, 8);
        builder.AddArray(reinterpret_cast<uintptr_t>(&record.bytes), -1, c.byteCount, 1, 8);
        EXPECT_EQ(entries[1].offset, c.expectedBytesOffset);
        EXPECT_EQ(builder.blockAlignment, 8u);
        uint8_t* block = static_cast<uint8_t*>(builder.Allocate(kMemDefault));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(record.words), block);
        EXPECT_EQ(record.bytes, block + c.expectedBytesOffset);
        memset(record.bytes, 0xEE, c.byteCount);
        // The arrays share one block, so a single free releases them all.
        FreeWithLabel(block, kMemDefault);
    }

    // A child array whose pointer lives inside its parent's array, an
    // aligned tail, copied contents.
    double oldValues[3] = {1.5, 2.5, 3.5};
    Record records[2] = {};
    records[1].values = oldValues;
    Record* table = records;
    ArrayBlockBuilder::Entry entries[4];
    ArrayBlockBuilder builder;
    builder.Init(entries, 4);
    const int parent = builder.AddArray(reinterpret_cast<uintptr_t>(&table), -1, 2, sizeof(Record), alignof(Record));
    builder.entries[parent].copyBytes = sizeof(records);
    // With a parent, the first argument is an offset into the parent's array, here the values
    // field of its second record. The real address exists only once the block is allocated.
    const int child = builder.AddArray(sizeof(Record) + offsetof(Record, values), parent, 3, sizeof(double), 32);
    builder.entries[child].copyBytes = sizeof(oldValues);
    // With 64-bit pointers the parent fills 48 bytes, the child starts at 64 for its alignment of
    // 32 and ends at 88, so the total grows to 128.
    builder.AlignTo64();
    EXPECT_EQ(builder.totalSize % 64, 0u);
    EXPECT_EQ(builder.blockAlignment, 64u);
    void* block = builder.Allocate(kMemDefault);
    ASSERT_EQ(static_cast<void*>(table), block);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table[1].values) % 32, 0u);
    EXPECT_EQ(table[1].values[2], 3.5);
    // The copied record still held the old pointer, which must be replaced by the child's place in
    // the new block.
    EXPECT_NE(table[1].values, oldValues);
    // Index 7 names no existing entry, so the call is refused.
    EXPECT_EQ(builder.AddArray(0, 7, 1, 1, 1), -1);
    FreeWithLabel(block, kMemDefault);
}

TEST(PageAllocator, HandsOutPagesAndReleasesThemTogether)
{
    PageAllocator pages("RenderNodeQueue", kMemTempJobAlloc);
    PageAllocatedList list;
    list.Clear();
    EXPECT_EQ(list.currentPage, nullptr);
    list.Init(pages);
    ASSERT_NE(list.currentPage, nullptr);
    EXPECT_EQ(list.capacity, 0x8000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list.currentPage) % 64, 0u);
    memset(list.currentPage, 1, 0x8000);
    // Takes a second page instead of reusing the first, which stays with the allocator until
    // ReleaseAll. After that the list's page pointer must not be used.
    list.Reset(100);
    EXPECT_EQ(list.capacity, 100);
    EXPECT_EQ(pages.GetPageCount(), 2);
    pages.ReleaseAll();
    EXPECT_EQ(pages.GetPageCount(), 0);

    // The limit counts pages, so even 16-byte ones use it up. The early exits print no message and
    // so fail the match, leaving only the one allocation past the limit to pass.
    ZERUZ_EXPECT_DEATH(
        {
            PageAllocator limited("ScriptableRenderContext", kMemDefault);
            for (int i = 0; i < PageAllocator::kMaxPages; ++i)
                if (limited.AllocatePage(16) == nullptr)
                    _exit(3);
            if (limited.GetPageCount() != PageAllocator::kMaxPages)
                _exit(4);
            limited.AllocatePage(16);
        },
        "ScriptableRenderContext Page Allocator out of memory\\. Maximum allowed memory: 256\\.0 MB");
}
