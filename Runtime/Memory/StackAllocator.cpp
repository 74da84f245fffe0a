/*
 * Carves blocks from one malloc'ed region in stack order, and sends what does not fit to the
 * allocator that the fallback label selects. Each block's header links to the block below, and
 * m_Top is null or the highest block not yet freed. Blocks may be freed in any order, but space
 * returns only when the top is popped. No method here takes a lock.
 */
#include "Runtime/Memory/StackAllocator.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Memory/AsanPoison.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Header in the 16 bytes before p: previous top (8 bytes), then size x 2
// with bit 0 set once freed (32 bits).
uint8_t* PreviousTop(const uint8_t* p)
{
    uint8_t* prev;
    memcpy(&prev, p - 16, sizeof(prev));
    return prev;
}

uint32_t SizeWord(const uint8_t* p)
{
    // A live block of 100 bytes stores 200 and a freed one 201, so shifting right by one gives the
    // size either way.
    uint32_t w;
    memcpy(&w, p - 8, sizeof(w));
    return w;
}

void SetSizeWord(uint8_t* p, uint32_t w) { memcpy(p - 8, &w, sizeof(w)); }

uintptr_t AlignUpTo(uintptr_t v, uintptr_t a) { return (v + a - 1) / a * a; }

// Doubled, this is 0xFFFFFFFE, which still fits the 32-bit size word and leaves bit 0 for the
// freed mark.
constexpr size_t kMaxStackAllocation = 0x7FFFFFFF;
}

// If malloc fails the size is zero, and Allocate then sends every request to the fallback.
StackAllocator::StackAllocator(size_t size, MemLabelId fallbackLabel, const char* name, MemoryManager* manager)
    : BaseAllocator(name)
    , m_Block(static_cast<uint8_t*>(malloc(size)))
    , m_BlockSize(m_Block != nullptr ? size : 0)
    , m_InitialSize(m_BlockSize)
    , m_FallbackLabel(fallbackLabel)
    , m_Manager(manager)
{
    UpdateStatistics(0, 0, static_cast<int64_t>(m_BlockSize), 0);
    PoisonMemory(m_Block, m_BlockSize);
}

StackAllocator::~StackAllocator()
{
    UnpoisonMemory(m_Block, m_BlockSize);
    free(m_Block);
}

BaseAllocator* StackAllocator::Fallback() const
{
    MemoryManager& manager = m_Manager != nullptr ? *m_Manager : GetMemoryManager();
    return manager.GetAllocator(m_FallbackLabel);
}

bool StackAllocator::InBlock(const void* p) const
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return m_Block != nullptr && b >= m_Block && b < m_Block + m_BlockSize;
}

void* StackAllocator::Allocate(size_t size, int alignment)
{
    const size_t a = AlignTo16Multiple(static_cast<size_t>(alignment));
    if (m_Block != nullptr && size <= kMaxStackAllocation)
    {
        const uintptr_t freeStart = m_Top != nullptr ? reinterpret_cast<uintptr_t>(m_Top) + (SizeWord(m_Top) >> 1) : reinterpret_cast<uintptr_t>(m_Block);
        const uintptr_t aligned = AlignUpTo(freeStart, a);
        // Signed, because rounding up can pass the end of the block; an unsigned result would wrap
        // to a huge room.
        const intptr_t room = static_cast<intptr_t>(m_BlockSize) - static_cast<intptr_t>(aligned - reinterpret_cast<uintptr_t>(m_Block));
        if (room > 0)
        {
            // The header takes a whole alignment step so that p stays aligned. With a = 16 and
            // size = 100, header is 16 and need is 131 / 16 * 16 = 128.
            const size_t header = AlignUpTo(16, a);
            const size_t need = (a - 1 + size + header) / a * a;
            if (static_cast<size_t>(room) >= need)
            {
                uint8_t* p = reinterpret_cast<uint8_t*>(aligned + header);
                UnpoisonMemory(p - 16, size + 16);
                memcpy(p - 16, &m_Top, sizeof(m_Top));
                SetSizeWord(p, static_cast<uint32_t>(size << 1));
                m_Top = p;
                UpdateStatistics(static_cast<int64_t>(size), 16, 0, 1);
                return p;
            }
        }
    }
    BaseAllocator* fallback = Fallback();
    return fallback != nullptr ? fallback->Allocate(size, static_cast<int>(a)) : nullptr;
}

void StackAllocator::MarkFreed(uint8_t* p)
{
    const uint32_t w = SizeWord(p);
    UpdateStatistics(-static_cast<int64_t>(w >> 1), -16, 0, -1);
    SetSizeWord(p, w | 1);
    // Only the payload is poisoned: popping and ReleaseAll still read the header afterwards.
    PoisonMemory(p, w >> 1);
}

bool StackAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    uint8_t* p = static_cast<uint8_t*>(ptr);
    if (m_Top != nullptr && InBlock(p))
    {
        // A second free of the same block must not count twice.
        if ((SizeWord(p) & 1) == 0)
            MarkFreed(p);
        // With A, B and C stacked, freeing B only marks it; freeing C then pops both and leaves A
        // on top.
        if (p == m_Top)
        {
            do
                m_Top = PreviousTop(m_Top);
            while (m_Top != nullptr && (SizeWord(m_Top) & 1) != 0);
        }
        return true;
    }
    // The stack is empty, so the block was already released, for example by ReleaseAll; the
    // fallback must not be asked about it.
    if (InBlock(p))
        return true;
    BaseAllocator* fallback = Fallback();
    return fallback != nullptr && fallback->TryDeallocate(p);
}

void StackAllocator::Deallocate(void* p)
{
    TryDeallocate(p);
}

bool StackAllocator::Contains(const void* p) const
{
    if (p == nullptr)
        return false;
    if (p == m_Top || (m_Top != nullptr && InBlock(p)))
        return true;
    if (InBlock(p))
        return false;
    BaseAllocator* fallback = Fallback();
    return fallback != nullptr && fallback->Contains(p);
}

size_t StackAllocator::GetPtrSize(const void* p) const
{
    if (InBlock(p))
        return SizeWord(static_cast<const uint8_t*>(p)) >> 1;
    BaseAllocator* fallback = Fallback();
    return fallback != nullptr ? fallback->GetPtrSize(p) : 0;
}

void* StackAllocator::Reallocate(void* ptr, size_t size, int alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    const size_t a = AlignTo16Multiple(static_cast<size_t>(alignment));
    uint8_t* p = static_cast<uint8_t*>(ptr);
    if (!InBlock(p))
    {
        BaseAllocator* fallback = Fallback();
        if (fallback == nullptr || !fallback->Contains(p))
            return nullptr;
        return fallback->Reallocate(p, size, static_cast<int>(a));
    }
    if (m_Top == nullptr)
        return nullptr;
    const size_t old = SizeWord(p) >> 1;
    const uintptr_t topEnd = AlignUpTo(reinterpret_cast<uintptr_t>(m_Top) + (SizeWord(m_Top) >> 1), a);
    const intptr_t roomSigned = static_cast<intptr_t>(m_BlockSize) - static_cast<intptr_t>(topEnd - reinterpret_cast<uintptr_t>(m_Block));
    const size_t room = roomSigned > 0 ? static_cast<size_t>(roomSigned) : 0;
    // Only the top block can grow in place, as others have a neighbour above. For a top of 100
    // bytes at offset 16 in a 1024-byte block with a = 16, topEnd is 128 and room 896, so sizes up
    // to 995 fit.
    if ((old >= size || p == m_Top) && reinterpret_cast<uintptr_t>(p) % a == 0 && old + room > size && size <= kMaxStackAllocation)
    {
        UnpoisonMemory(p, size);
        SetSizeWord(p, static_cast<uint32_t>(size << 1) | (SizeWord(p) & 1));
        if (size < old)
            PoisonMemory(p + size, old - size);
        UpdateStatistics(static_cast<int64_t>(size) - static_cast<int64_t>(old), 0, 0, 0);
        return p;
    }
    void* n = Allocate(size, static_cast<int>(a));
    if (n == nullptr)
        return nullptr;
    // The old block is freed only after the copy, and stays untouched if Allocate failed. If the
    // new block lies above it, its space returns once that one is popped.
    memcpy(n, p, old < size ? old : size);
    TryDeallocate(p);
    return n;
}

void StackAllocator::FrameMaintenance(bool)
{
    // The stack must be empty because realloc may move the block, while headers and callers hold
    // absolute addresses into it.
    if (m_BlockSize == m_InitialSize || m_Top != nullptr)
        return;
    UnpoisonMemory(m_Block, m_BlockSize);
    uint8_t* block = static_cast<uint8_t*>(realloc(m_Block, m_InitialSize));
    if (block == nullptr)
        return;
    UpdateStatistics(0, 0, static_cast<int64_t>(m_InitialSize) - static_cast<int64_t>(m_BlockSize), 0);
    m_Block = block;
    m_BlockSize = m_InitialSize;
    PoisonMemory(m_Block, m_BlockSize);
}

void StackAllocator::ReleaseAll()
{
    // Blocks already freed are skipped so that their statistics are not subtracted twice. The
    // region itself is kept for reuse, and fallback blocks are not touched.
    for (uint8_t* p = m_Top; p != nullptr; p = PreviousTop(p))
        if ((SizeWord(p) & 1) == 0)
            MarkFreed(p);
    m_Top = nullptr;
}
