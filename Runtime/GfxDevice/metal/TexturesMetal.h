// The Metal device's texture store: one entry per engine texture id, the
// entries coming from a pool of fixed blocks.
#pragma once
#include <cstddef>
#include <cstdint>

class MTLTexture;

// One registered texture id: the texture, the single-sample texture a
// multisampled surface resolves into, the sampler key (filter, wrap u, v,
// w, anisotropy, flags bit 0: has mip levels) and the state (bit 0: the
// native object was handed out).  A new entry is zero but for the texture.
struct TextureEntryMetal
{
    MTLTexture* texture;
    MTLTexture* resolvedTexture;
    uint8_t samplerKey[6];
    uint8_t state;
    uint8_t padding;
};
static_assert(sizeof(TextureEntryMetal) == 24, "a texture entry is 24 bytes");

// Entries from a chain of blocks of 255.  A free entry holds the index of
// the next free entry of its block in its first byte.  Allocation stays on
// the block it last took from until that one is full, then takes the first
// block with room, else appends a block; a released entry goes back on the
// free list of its own block.
class TextureEntryPool
{
public:
    static constexpr int kBlockEntries = 255;

    TextureEntryPool() = default;
    ~TextureEntryPool();
    TextureEntryPool(const TextureEntryPool&) = delete;
    TextureEntryPool& operator=(const TextureEntryPool&) = delete;

    TextureEntryMetal* Allocate();
    // An entry this pool did not hand out is ignored.
    void Release(TextureEntryMetal* entry);
    size_t GetBlockCount() const;
    size_t GetFreeCount() const;

private:
    struct Block
    {
        TextureEntryMetal entries[kBlockEntries];
        Block* next;
        uint8_t firstFree;
        uint8_t freeCount;
    };
    static Block* NewBlock();
    static bool Contains(const Block* block, const TextureEntryMetal* entry)
    {
        return entry >= block->entries && entry < block->entries + kBlockEntries;
    }

    Block* m_First = nullptr;
    Block* m_AllocationCursor = nullptr;
    Block* m_ReleaseCursor = nullptr;
};

// The process-wide pool, made and destroyed by its static initializer;
// null outside that life.
TextureEntryPool* GetTextureEntryPool();
