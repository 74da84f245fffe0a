// Fixed-size blocks handed out from large bubbles, with a free list threaded
// through the unused blocks.  Blocks never go back to the memory manager one
// by one; the bubbles are freed when the pool is destroyed.  No lock: one
// thread uses a pool at a time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Utilities/dynamic_array.h"

class BlockPool
{
public:
    BlockPool() = default;
    BlockPool(MemLabelId label, const char* name, int blockSize, int bubbleSize, int alignment) { Init(label, name, blockSize, bubbleSize, alignment); }
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // Blocks are at least 8 bytes (each free one holds the next link) and the
    // bubble size is rounded up to whole 4096-byte pages; a block larger than
    // the bubble is refused (the pool then hands out nothing).
    void Init(MemLabelId label, const char* name, int blockSize, int bubbleSize, int alignment);

    // A block, or null when size exceeds the block size or memory ran out.
    void* Allocate(size_t size);
    void* AllocateBlock() { return Allocate(static_cast<size_t>(m_BlockSize)); }
    void Deallocate(void* block);

    int GetBlockSize() const { return m_BlockSize; }
    int GetBubbleSize() const { return m_BubbleSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    void* GetBubble(size_t i) const { return m_Bubbles[i]; }

private:
    void AddBubble();
    void FreeBubbles();

    int m_BlockSize = 0;
    int m_BubbleSize = 0;
    int m_BlocksPerBubble = 0;
    dynamic_array<void*> m_Bubbles;
    void* m_FreeList = nullptr;
    bool m_CanGrow = false;
    int m_Alignment = 16;
    MemLabelId m_Label = kMemPoolAlloc;
};

// Adds a pool to the process-wide list of pools.
void RegisterBlockPool(BlockPool* pool);
// Number of pools in the list and one of them (for reports and tests).
size_t GetRegisteredBlockPoolCount();
BlockPool* GetRegisteredBlockPool(size_t index);
