/*
 * Exercises the blob memory layer: pointers stored as distances, the copier that packs a linked
 * record tree into one block, and the allocators that supply the memory. Leaf and Root name their
 * pointer fields in Transfer, which BlobCopy follows to find what belongs to the tree. The main
 * test builds a tree in scattered chunks, packs it, moves the bytes and compares all three stages
 * through ExpectTreeEqual. The allocator tests pin down when a new chunk opens, where the returned
 * memory starts and what happens when space runs out.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/kinema/memory.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
using kinema::memory::BlockAllocator;
using kinema::memory::ChainedAllocator;
using kinema::memory::HeapAllocator;
using kinema::memory::InPlaceAllocator;

// A record with both kinds of link: a counted array and a pointer to another Leaf, so that the
// copier has to recurse along a chain.
struct Leaf
{
    float value;
    uint32_t m_WeightCount;
    OffsetPtr<float> m_Weights;
    OffsetPtr<Leaf> m_Next;
    // Names the pointer fields only. Plain fields such as value need no entry, but a new pointer
    // field has to be listed here or its target is not carried into the copy.
    void Transfer(kinema::BlobCopy& t)
    {
        t.Array(m_WeightCount, m_Weights);
        t.Pointer(m_Next);
    }
};

// Covers an array of pointers, an array with no elements and a pointer that stays null, the last
// two having nothing to copy.
struct Root
{
    int32_t id;
    uint32_t m_LeafCount;
    OffsetPtr<OffsetPtr<Leaf>> m_Leaves;
    uint32_t m_EmptyCount;
    OffsetPtr<float> m_Empty;
    OffsetPtr<Leaf> m_Missing;
    void Transfer(kinema::BlobCopy& t)
    {
        t.Array(m_LeafCount, m_Leaves);
        t.Array(m_EmptyCount, m_Empty);
        t.Pointer(m_Missing);
    }
};

Leaf* MakeLeaf(RuntimeBaseAllocator& a, float value, uint32_t weights)
{
    Leaf* l = static_cast<Leaf*>(a.Allocate(sizeof(Leaf), alignof(Leaf)));
    // The memory is raw and no constructor runs. Zeroing it makes the links null, because a stored
    // distance of 0 means null.
    std::memset(static_cast<void*>(l), 0, sizeof(Leaf));
    l->value = value;
    kinema::AllocateBlobArray(l->m_WeightCount, l->m_Weights, weights, a);
    // Gives every weight a distinct value, for example 1, 2, 3, 4 for value 1 and four weights, so
    // misplaced elements are noticed.
    for (uint32_t i = 0; i < weights; ++i)
        l->m_Weights[i] = value + static_cast<float>(i);
    return l;
}

// Walks both trees in step. A failed ASSERT leaves just this helper, and the calling test carries
// on.
void ExpectTreeEqual(const Root& a, const Root& b)
{
    EXPECT_EQ(a.id, b.id);
    ASSERT_EQ(a.m_LeafCount, b.m_LeafCount);
    for (uint32_t i = 0; i < a.m_LeafCount; ++i)
    {
        const Leaf* x = a.m_Leaves[i].Get();
        const Leaf* y = b.m_Leaves[i].Get();
        // Both must be null or neither, which has to be settled before y is read inside the loop.
        ASSERT_EQ(x == nullptr, y == nullptr);
        while (x != nullptr)
        {
            EXPECT_EQ(x->value, y->value);
            ASSERT_EQ(x->m_WeightCount, y->m_WeightCount);
            for (uint32_t k = 0; k < x->m_WeightCount; ++k)
                EXPECT_EQ(x->m_Weights[k], y->m_Weights[k]);
            x = x->m_Next.Get();
            y = y->m_Next.Get();
            ASSERT_EQ(x == nullptr, y == nullptr);
        }
    }
    EXPECT_EQ(b.m_EmptyCount, 0u);
    EXPECT_TRUE(b.m_Empty.IsNull());
    EXPECT_TRUE(b.m_Missing.IsNull());
}

TEST(OffsetPtr, StoresDistancesAndZeroIsNull)
{
    struct Pair
    {
        OffsetPtr<int> p;
        int target;
    } pair{};
    EXPECT_EQ(pair.p.Get(), nullptr);
    pair.p = &pair.target;
    // The distance counts from the pointer's own address: p sits at offset 0 of the struct and
    // target at offset 8.
    EXPECT_EQ(pair.p.GetOffset(), 8);
    EXPECT_EQ(pair.p.Get(), &pair.target);
    pair.p = nullptr;
    EXPECT_EQ(pair.p.GetOffset(), 0);
    // A copy at another address still names the same target.
    int other = 5;
    OffsetPtr<int> a;
    a = &other;
    // Copying has to work out a new distance, since b lies at a different address from a and the
    // old distance would lead elsewhere.
    OffsetPtr<int> b(a);
    EXPECT_EQ(b.Get(), &other);
}

TEST(BlobCopy, NestedRecordsSurviveAByteCopyToAnotherAddress)
{
    HeapAllocator heap(kMemAnimation);
    ChainedAllocator build(4096, kMemAnimation);
    Root* root = static_cast<Root*>(build.Allocate(sizeof(Root), alignof(Root)));
    std::memset(static_cast<void*>(root), 0, sizeof(Root));
    root->id = 77;
    kinema::AllocateBlobArray(root->m_LeafCount, root->m_Leaves, 3, build);
    root->m_Leaves[0] = MakeLeaf(build, 1.0f, 4);
    Leaf* chained = MakeLeaf(build, 2.0f, 0);
    chained->m_Next = MakeLeaf(build, 3.0f, 2);
    root->m_Leaves[1] = chained;  // slot 2 stays null
    kinema::AllocateBlobArray(root->m_EmptyCount, root->m_Empty, 0, build);
    EXPECT_TRUE(root->m_Empty.IsNull());

    size_t size = 0;
    Root* blob = kinema::BlobCopy::Copy(*root, heap, size);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blob) % 16, 0u);
    ExpectTreeEqual(*root, *blob);
    EXPECT_TRUE(blob->m_Leaves[2].IsNull());
    // Every pointer of the copy lands inside the block.
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(blob);
    const uint8_t* leaf = reinterpret_cast<const uint8_t*>(blob->m_Leaves[1]->m_Next.Get());
    EXPECT_TRUE(leaf > begin && leaf < begin + size);

    // Moving the bytes elsewhere keeps every link.
    std::vector<uint8_t> moved(size + 16);
    uint8_t* at = moved.data() + (16 - reinterpret_cast<uintptr_t>(moved.data()) % 16) % 16;
    std::memcpy(at, blob, size);
    // The first block is released before the comparison, so a link still leading back into it
    // would not go unnoticed under a memory checker.
    heap.Deallocate(blob);
    ExpectTreeEqual(*root, *reinterpret_cast<Root*>(at));
    // The source tree lives in these chunks, so they are released after the last comparison that
    // reads it.
    build.Reset();
}

TEST(ChainedAllocator, ChunkRules)
{
    ChainedAllocator a(4096, kMemAnimation);
    a.Reset();  // never allocated: nothing happens
    EXPECT_EQ(a.FirstChunk(), nullptr);

    // An oversized first request opens a chunk of exactly its size.
    void* big = a.Allocate(10000, 4);
    ASSERT_NE(a.FirstChunk(), nullptr);
    EXPECT_EQ(a.FirstChunk()->size, 10000u);
    EXPECT_EQ(big, a.FirstChunk()->start);
    std::memset(big, 1, 10000);
    // The next small one does not fit what is left: a default-size chunk.
    void* small = a.Allocate(64, 4);
    const ChainedAllocator::Chunk* second = a.FirstChunk()->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->size, 4096u);
    EXPECT_EQ(small, second->start);
    // Following requests bump inside it.
    uint8_t* next = static_cast<uint8_t*>(a.Allocate(8, 8));
    // The 64 bytes already used are a multiple of 8, so no padding is needed and the block follows
    // directly.
    EXPECT_EQ(next, static_cast<uint8_t*>(small) + 64);
    EXPECT_EQ(second->next, nullptr);

    // Alignments above 16 still get aligned starts, and the whole request
    // fits in the chunk (ASan would see an overrun).
    for (size_t alignment : {32u, 64u, 256u})
        for (size_t size : {alignment, size_t(4096), size_t(5000)})
        {
            uint8_t* p = static_cast<uint8_t*>(a.Allocate(size, alignment));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
            std::memset(p, 2, size);
        }

    // Gives back the chunks, so pointers handed out earlier are invalid from here on, and the next
    // request opens a first chunk of the default size.
    a.Reset();
    EXPECT_EQ(a.FirstChunk(), nullptr);
    void* again = a.Allocate(16, 16);
    ASSERT_NE(a.FirstChunk(), nullptr);
    EXPECT_EQ(again, a.FirstChunk()->start);
    EXPECT_EQ(a.FirstChunk()->size, 4096u);
}

TEST(ChainedAllocator, BlockVariantWithoutDefaultSizeOpensExactChunks)
{
    BlockAllocator b(kMemAnimation);
    RuntimeBaseAllocator& base = b;
    // With no default size, a chunk is as large as the request that opened it: 100 bytes here,
    // then 1 byte for the next.
    void* p = base.Allocate(100, 16);
    EXPECT_EQ(b.FirstChunk()->size, 100u);
    void* q = base.Allocate(1, 1);  // no room left
    ASSERT_NE(b.FirstChunk()->next, nullptr);
    EXPECT_EQ(b.FirstChunk()->next->size, 1u);
    EXPECT_NE(p, q);
    base.Deallocate(p);  // nothing
    b.Reset();
    EXPECT_EQ(b.FirstChunk(), nullptr);
}

TEST(InPlaceAllocator, ServesUntilTheBlockIsUsedUp)
{
    // The block's alignment makes the offsets predictable: 4 bytes at 0, then 16 bytes rounded up
    // to 16 and ending at 32. A request for 33 exceeds the 32 left and returns null without moving
    // the position, so the next 32 still fit and end exactly at 64.
    alignas(16) uint8_t block[64];
    InPlaceAllocator a(block, sizeof(block));
    EXPECT_EQ(a.Allocate(4, 4), block);
    EXPECT_EQ(a.Allocate(16, 16), block + 16);
    EXPECT_EQ(a.Allocate(33, 1), nullptr);  // unchanged position
    EXPECT_EQ(a.Allocate(32, 8), block + 32);
    EXPECT_EQ(a.Allocate(1, 1), nullptr);
}
}  // namespace
