// The Metal texture store's entry pool: blocks of 255, the allocation
// cursor, and each released entry going back to its own block.
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"

TEST(TextureEntryPool, EntriesComeFromBlocksOf255AndReturnToTheirOwnBlock)
{
    TextureEntryPool pool;
    std::vector<TextureEntryMetal*> first;
    for (int i = 0; i < TextureEntryPool::kBlockEntries; ++i)
    {
        TextureEntryMetal* e = pool.Allocate();
        ASSERT_NE(e, nullptr);
        const TextureEntryMetal zero{};
        EXPECT_EQ(std::memcmp(e, &zero, sizeof zero), 0) << i;
        e->texture = reinterpret_cast<MTLTexture*>(0x1000 + i);
        e->samplerKey[0] = 0xAB;
        first.push_back(e);
    }
    EXPECT_EQ(std::set<TextureEntryMetal*>(first.begin(), first.end()).size(), first.size());
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    // The blocks are graphics-device memory.
    if (!GetMemoryManager().IsMallocOnly())
    {
        EXPECT_EQ(GetMemoryManager().FindOwner(first.front()), GetMemoryManager().GetAllocator(kMemGfxDevice));
    }
    EXPECT_EQ(pool.GetFreeCount(), 0u);

    // A full block: the next entry opens a second one.
    TextureEntryMetal* second = pool.Allocate();
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_EQ(pool.GetFreeCount(), 254u);
    EXPECT_TRUE(second < first.front() || second > first.back());

    // Two entries of the first block go back to it; allocation stays on the
    // second block while it has room.
    pool.Release(first[10]);
    pool.Release(first[200]);
    EXPECT_EQ(pool.GetFreeCount(), 256u);
    std::vector<TextureEntryMetal*> rest;
    for (int i = 1; i < TextureEntryPool::kBlockEntries; ++i)
    {
        TextureEntryMetal* e = pool.Allocate();
        EXPECT_TRUE(e != first[10] && e != first[200]) << i;
        rest.push_back(e);
    }
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_EQ(pool.GetFreeCount(), 2u);
    // Then the first block with room, last released first, zeroed again.
    TextureEntryMetal* reused = pool.Allocate();
    EXPECT_EQ(reused, first[200]);
    EXPECT_EQ(reused->texture, nullptr);
    EXPECT_EQ(reused->samplerKey[0], 0);
    EXPECT_EQ(pool.Allocate(), first[10]);
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    pool.Allocate();
    EXPECT_EQ(pool.GetBlockCount(), 3u);

    // An entry the pool never handed out changes nothing.
    TextureEntryMetal foreign{};
    const size_t freeBefore = pool.GetFreeCount();
    pool.Release(&foreign);
    pool.Release(nullptr);
    EXPECT_EQ(pool.GetFreeCount(), freeBefore);
}
