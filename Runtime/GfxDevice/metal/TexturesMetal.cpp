#include "Runtime/GfxDevice/metal/TexturesMetal.h"

#include <cstring>

#include "Runtime/Misc/StaticInitializer.h"

namespace
{
constexpr uint8_t kNoFreeEntry = 0xFF;
}

TextureEntryPool::~TextureEntryPool()
{
    for (Block* block = m_First; block != nullptr;)
    {
        Block* next = block->next;
        delete block;
        block = next;
    }
}

TextureEntryPool::Block* TextureEntryPool::NewBlock()
{
    Block* block = new Block();
    for (int i = 0; i < kBlockEntries; ++i)
    {
        const uint8_t next = i + 1 < kBlockEntries ? static_cast<uint8_t>(i + 1) : kNoFreeEntry;
        std::memcpy(&block->entries[i], &next, 1);
    }
    block->next = nullptr;
    block->firstFree = 0;
    block->freeCount = kBlockEntries;
    return block;
}

TextureEntryMetal* TextureEntryPool::Allocate()
{
    Block* block = m_AllocationCursor;
    if (block == nullptr || block->freeCount == 0)
    {
        block = m_First;
        Block* last = nullptr;
        while (block != nullptr && block->freeCount == 0)
        {
            last = block;
            block = block->next;
        }
        if (block == nullptr)
        {
            block = NewBlock();
            (last != nullptr ? last->next : m_First) = block;
        }
        m_AllocationCursor = block;
    }
    TextureEntryMetal* entry = &block->entries[block->firstFree];
    uint8_t next = 0;
    std::memcpy(&next, entry, 1);
    block->firstFree = next;
    --block->freeCount;
    std::memset(entry, 0, sizeof *entry);
    return entry;
}

void TextureEntryPool::Release(TextureEntryMetal* entry)
{
    if (entry == nullptr)
        return;
    Block* block = m_ReleaseCursor;
    if (block == nullptr || !Contains(block, entry))
    {
        block = m_First;
        while (block != nullptr && !Contains(block, entry))
            block = block->next;
        if (block == nullptr)
            return;
        m_ReleaseCursor = block;
    }
    const uint8_t index = static_cast<uint8_t>(entry - block->entries);
    std::memset(entry, 0, sizeof *entry);
    std::memcpy(entry, &block->firstFree, 1);
    block->firstFree = index;
    ++block->freeCount;
}

size_t TextureEntryPool::GetBlockCount() const
{
    size_t n = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        ++n;
    return n;
}

size_t TextureEntryPool::GetFreeCount() const
{
    size_t n = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        n += block->freeCount;
    return n;
}

namespace
{
TextureEntryPool* g_TextureEntryPool = nullptr;

void CreateTextureEntryPool(void*)
{
    g_TextureEntryPool = new TextureEntryPool();
}

void DestroyTextureEntryPool(void*)
{
    delete g_TextureEntryPool;
    g_TextureEntryPool = nullptr;
}
} // namespace

ZERUZ_STATIC_INITIALIZER(s_TextureEntryPoolInitializer, CreateTextureEntryPool, DestroyTextureEntryPool, 0, nullptr);

TextureEntryPool* GetTextureEntryPool()
{
    return g_TextureEntryPool;
}
