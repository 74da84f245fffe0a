/*
 * Hands out variable-sized blocks from one fixed buffer in ring order, each behind a small header.
 * Free just marks a block; Reclaim, which Allocate and IsEmpty run first, moves the tail over
 * marked blocks up to the oldest live one. No lock is taken, so calls must not overlap.
 */
#include "Runtime/Memory/UploadRingBuffer.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

// The clamp is needed because capacity + 3 would wrap to a tiny value near the 32-bit limit; a
// capacity of 10 becomes 12.
UploadRingBuffer::UploadRingBuffer(uint32_t capacity, MemLabelId label)
    : m_Capacity(capacity > 0xFFFFFFFCu ? 0xFFFFFFFCu : (capacity + 3) & ~3u)
    , m_Label(label)
{
    m_Buffer = static_cast<uint8_t*>(MallocWithLabel(m_Capacity, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
}

UploadRingBuffer::~UploadRingBuffer()
{
    Reclaim(false);
    FreeWithLabel(m_Buffer, m_Label);
}

void UploadRingBuffer::Reclaim(bool force)
{
    while (m_Tail != nullptr)
    {
        Header* h = reinterpret_cast<Header*>(m_Tail);
        if (!h->freed && !force)
            break;
        if (m_Tail == m_Head)
        {
            m_Head = m_Tail = nullptr;
            break;
        }
        m_Tail = h->wrap ? m_Buffer : m_Tail + h->size;
    }
    if (m_Tail == nullptr)
        m_Head = nullptr;
}

void* UploadRingBuffer::Allocate(uint32_t size)
{
    Reclaim(false);
    if (size > m_Capacity)
        return nullptr;
    // Adds the 8-byte header and rounds up to 4, which keeps the headers aligned: size 5 needs 16
    // bytes.
    const uint32_t need = (size + 11) & ~3u;
    uint32_t place = 0;
    if (m_Head == nullptr)
    {
        if (need > m_Capacity)
            return nullptr;
    }
    else
    {
        const uint32_t headOffset = static_cast<uint32_t>(m_Head - m_Buffer);
        const uint32_t tailOffset = static_cast<uint32_t>(m_Tail - m_Buffer);
        const uint32_t headEnd = headOffset + reinterpret_cast<Header*>(m_Head)->size;
        if (headOffset < tailOffset)
        {
            if (need > tailOffset - headEnd)
                return nullptr;
            place = headEnd;
        }
        else if (m_Capacity - headEnd >= need)
            place = headEnd;
        else if (tailOffset >= need)
            place = 0;
        else
            return nullptr;
    }
    uint8_t* entry = m_Buffer + place;
    Header* h = reinterpret_cast<Header*>(entry);
    *h = Header{kMagic, 0, 0, need};
    // Tells Reclaim where to go after the old head. With capacity 64 and bytes 24 to 48 live, a
    // need of 24 exceeds the 16 bytes left at the end, so it goes to offset 0 and the old head
    // gets wrap = 1.
    if (m_Head != nullptr)
        reinterpret_cast<Header*>(m_Head)->wrap = place == 0 ? 1 : 0;
    else
        m_Tail = entry;
    m_Head = entry;
    return entry + sizeof(Header);
}

void UploadRingBuffer::Free(void* p)
{
    if (p == nullptr)
        return;
    Header* h = reinterpret_cast<Header*>(static_cast<uint8_t*>(p) - sizeof(Header));
    const uint8_t* entry = reinterpret_cast<const uint8_t*>(h);
    if (entry < m_Buffer || entry + sizeof(Header) > m_Buffer + m_Capacity || h->magic != kMagic)
    {
        ErrorString("UploadRingBuffer::Free: pointer is not an entry of this ring");
        return;
    }
    h->freed = 1;
}

bool UploadRingBuffer::IsEmpty()
{
    Reclaim(false);
    return m_Tail == nullptr;
}
