/*
 * Hands out memory for animation records in three ways: straight from the labelled heap, by
 * bumping a position through a linked list of chunks, or by bumping through one block supplied by
 * the caller. Both bump schemes ignore single frees. The chunked one opens another chunk when the
 * current one is full and gives them all back together, while the fixed block returns null once a
 * request does not fit.
 */
#include "Runtime/Animation/kinema/memory.h"

#include <algorithm>

#include "Runtime/Memory/MemoryMacros.h"

namespace
{
uintptr_t AlignUp(uintptr_t v, size_t alignment)
{
    // Works for powers of two only: 0x1009 aligned to 16 gives 0x1010, and a value already aligned
    // stays put.
    return (v + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
}
}  // namespace

namespace kinema
{
namespace memory
{
void* HeapAllocator::Allocate(size_t size, size_t alignment)
{
    return MallocWithLabel(size, alignment, m_Label, kAllocateOptionNone, "", 0);
}

void HeapAllocator::Deallocate(void* p)
{
    if (p != nullptr)
        FreeWithLabel(p, m_Label);
}

bool ChainedAllocator::AddChunk(size_t& size, size_t& alignment)
{
    const uint64_t usable = std::max<uint64_t>(size, m_DefaultChunkSize);
    const size_t a = std::max<size_t>(alignment, 16);
    const size_t header = AlignUp(sizeof(Chunk), a);
    // Aligned to a (not only 16) so that a start aligned above 16 cannot
    // pass the end of the block.
    void* raw = MallocWithLabel(header + AlignUp(static_cast<uintptr_t>(usable), a), a, m_Label, kAllocateOptionNone, "", 0);
    if (raw == nullptr)
        return false;
    Chunk* chunk = static_cast<Chunk*>(raw);
    chunk->next = nullptr;
    chunk->size = usable;
    chunk->start = reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(chunk + 1), alignment));
    if (m_Current != nullptr)
        m_Current->next = chunk;
    else
        m_First = chunk;
    m_Current = chunk;
    m_Position = chunk->start;
    return true;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (m_First == nullptr && !AddChunk(size, alignment))
        return nullptr;
    uintptr_t at = AlignUp(reinterpret_cast<uintptr_t>(m_Position), alignment);
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_Current->start) + m_Current->size;
    // Comparing size with the room left avoids adding a huge size to the address and wrapping
    // round. Alignment alone can push at past end, hence the first test.
    if (at > end || size > end - at)
    {
        // The tail of the old chunk stays unused until release. The new chunk has an aligned start
        // and at least size bytes, so the fit needs no second test.
        if (!AddChunk(size, alignment))
            return nullptr;
        at = AlignUp(reinterpret_cast<uintptr_t>(m_Position), alignment);
    }
    m_Position = reinterpret_cast<uint8_t*>(at + size);
    return reinterpret_cast<void*>(at);
}

void ChainedAllocator::ReleaseChunks()
{
    for (Chunk* c = m_First; c != nullptr;)
    {
        // The link lies inside the block about to be freed, so it is read first.
        Chunk* next = c->next;
        FreeWithLabel(c, m_Label);
        c = next;
    }
    m_First = m_Current = nullptr;
    m_Position = nullptr;
}

void ChainedAllocator::Reset()
{
    ReleaseChunks();
}

void* InPlaceAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    const uintptr_t at = AlignUp(reinterpret_cast<uintptr_t>(m_Position), alignment);
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_Start) + m_Size;
    if (at > end || size > end - at)
        return nullptr;
    m_Position = reinterpret_cast<uint8_t*>(at + size);
    return reinterpret_cast<void*>(at);
}
}  // namespace memory
}  // namespace kinema
