/*
 * Implements a pool that carves large allocations into equal blocks, and a process-wide list of
 * pools. Init must set the sizes before the pool can grow; after that Allocate pops the head of
 * the free list, adding a bubble when it is empty, and Deallocate pushes a block back, so the
 * block returned last is handed out first. The list stores plain pointers and does not own the
 * pools.
 */
#include "Runtime/Utilities/BlockPool.h"

#include <cstring>

#include <new>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Utilities/stl_allocator.h"

namespace
{
typedef std::vector<BlockPool*, stl_allocator<BlockPool*>> BlockPoolList;
BlockPoolList* s_BlockPools = nullptr;

void CreateBlockPoolList(void*)
{
    if (s_BlockPools == nullptr)
        s_BlockPools = ZERUZ_NEW(BlockPoolList, kMemPoolAlloc, stl_allocator<BlockPool*>(kMemPoolAlloc));
}

// Deletes the list but none of the pools in it. The null pointer afterwards makes the two lookup
// functions answer 0 and null.
void DestroyBlockPoolList(void*)
{
    ZERUZ_DELETE(s_BlockPools, kMemPoolAlloc);
    s_BlockPools = nullptr;
}

ZERUZ_STATIC_INITIALIZER(s_BlockPoolList, &CreateBlockPoolList, &DestroyBlockPoolList, 0, nullptr);
}

void RegisterBlockPool(BlockPool* pool)
{
    // A pool built before the initialisers ran still gets listed.
    CreateBlockPoolList(nullptr);
    s_BlockPools->push_back(pool);
}

size_t GetRegisteredBlockPoolCount()
{
    return s_BlockPools == nullptr ? 0 : s_BlockPools->size();
}

BlockPool* GetRegisteredBlockPool(size_t index)
{
    return s_BlockPools != nullptr && index < s_BlockPools->size() ? (*s_BlockPools)[index] : nullptr;
}

BlockPool::~BlockPool()
{
    FreeBubbles();
}

// Every block from these bubbles becomes invalid, including those still handed out.
void BlockPool::FreeBubbles()
{
    for (void* bubble : m_Bubbles)
        FreeWithLabel(bubble, m_Label);
    m_Bubbles = dynamic_array<void*>(m_Label);
    m_FreeList = nullptr;
}

void BlockPool::Init(MemLabelId label, const char*, int blockSize, int bubbleSize, int alignment)
{
    // Must come before the label changes, because the old bubbles are freed under the label they
    // were allocated with.
    FreeBubbles();
    m_Label = label;
    m_Bubbles.set_memory_label(label);
    m_BlockSize = blockSize < 8 ? 8 : blockSize;
    // The sum is done in 64 bits so that adding 4095 cannot overflow. A bubble size of 5000
    // becomes 8192; blocks of 100 bytes then fit 81 times and the last 92 bytes stay unused.
    const int64_t rounded = ((static_cast<int64_t>(bubbleSize < 0 ? 0 : bubbleSize) + 4095) / 4096) * 4096;
    m_BubbleSize = rounded > INT32_MAX - 4095 ? (INT32_MAX / 4096) * 4096 : static_cast<int>(rounded);
    m_Alignment = alignment;
    m_CanGrow = true;
    if (m_BlockSize > m_BubbleSize)
    {
        // A bubble that holds no block would thread an empty run.
        ErrorStringMsg("block size %d exceeds bubble size %d", m_BlockSize, m_BubbleSize);
        m_BlocksPerBubble = 0;
        m_CanGrow = false;
        return;
    }
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

void* BlockPool::Allocate(size_t size)
{
    if (size > static_cast<size_t>(m_BlockSize))
    {
        ErrorStringMsg("requested larger amount than block size! requested: %d, blocksize: %d", static_cast<int>(size > INT32_MAX ? INT32_MAX : size), m_BlockSize);
        return nullptr;
    }
    if (m_FreeList == nullptr)
        AddBubble();
    if (m_FreeList == nullptr)
        return nullptr;
    void* block = m_FreeList;
    std::memcpy(&m_FreeList, block, sizeof(void*));
    return block;
}

void BlockPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    // The link overwrites the start of the block, so its old contents are lost. It is copied with
    // memcpy because a block size such as 12 leaves blocks that are not aligned for a pointer.
    std::memcpy(block, &m_FreeList, sizeof(void*));
    m_FreeList = block;
}

void BlockPool::AddBubble()
{
    if (m_CanGrow && m_BlocksPerBubble > 0)
    {
        char* bubble = static_cast<char*>(MallocWithLabel(static_cast<size_t>(m_BubbleSize), static_cast<size_t>(m_Alignment), m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        if (bubble != nullptr)
        {
            m_Bubbles.push_back(bubble);
            for (int i = 0; i < m_BlocksPerBubble; ++i)
            {
                char* block = bubble + static_cast<size_t>(i) * m_BlockSize;
                // Blocks are linked in address order, and the last one links to whatever the free
                // list held before.
                void* next = i + 1 < m_BlocksPerBubble ? static_cast<void*>(block + m_BlockSize) : m_FreeList;
                std::memcpy(block, &next, sizeof(void*));
            }
            m_FreeList = bubble;
        }
    }
    // Also reached when Init refused the sizes or has not run, since m_CanGrow is then false.
    if (m_FreeList == nullptr)
        ErrorString("out of memory!");
}
