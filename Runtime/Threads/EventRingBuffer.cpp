/*
 * Passes length-prefixed messages through a ring from several producers to one consumer. A
 * producer claims space with Reserve, fills it and calls Commit, which publishes messages in the
 * order they were reserved; the consumer peeks, copies out and then releases. The reserve offset
 * leads, the commit offset follows and the read offset comes last. Each successful Reserve needs
 * its Commit, or later commits keep waiting.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Threads/EventRingBuffer.h"
#include "Runtime/Threads/Thread.h"

EventRingBuffer::~EventRingBuffer()
{
    if (m_Buffer != nullptr)
        ZERUZ_FREE(kMemThread, m_Buffer);
}

void EventRingBuffer::Initialize(uint32_t size)
{
    if (m_Buffer != nullptr)
        ZERUZ_FREE(kMemThread, m_Buffer);
    m_Buffer = static_cast<char*>(ZERUZ_MALLOC_ALIGNED(kMemThread, size, 16));
    m_End = m_Buffer + size;
    m_Size = size;
    // These relaxed resets order nothing between threads, so no other thread may use the ring
    // during this call. The size must be a power of two for the offset masks to work.
    m_ReadOffset.store(0, std::memory_order_relaxed);
    m_CommitOffset.store(0, std::memory_order_relaxed);
    m_ReserveOffset.store(0, std::memory_order_relaxed);
}

int32_t* EventRingBuffer::Reserve(uint32_t length)
{
    const uint32_t mask = m_Size - 1;
    // A message must leave at least one free slot, or the ring would look empty.
    if (length >= m_Size)
        return nullptr;
    const uint32_t n = MessageBytes(length);
    if (n >= m_Size)
        return nullptr;
    uint32_t w = m_ReserveOffset.load(std::memory_order_relaxed);
    for (;;)
    {
        // Acquire pairs with the release store in ReleaseMessage, so space is reused only after
        // the consumer has finished reading it.
        const uint32_t r = m_ReadOffset.load(std::memory_order_acquire);
        if (r - w == 1 || (r == 0 && w == mask))
            return nullptr;
        const uint32_t end = w + n;
        if (w < r && end >= r)
            return nullptr;
        const uint32_t wrapped = end & mask;
        // A wrapped offset must stay below the read offset, since equal offsets mean empty. With
        // size 64, r 8, w 56 and n 16, end is 72 and wraps to 8, so the message is refused.
        if (r <= w && wrapped >= r && end != wrapped)
            return nullptr;
        if (m_ReserveOffset.compare_exchange_weak(w, wrapped, std::memory_order_acq_rel, std::memory_order_relaxed))
            break;
    }
    int32_t* message = reinterpret_cast<int32_t*>(m_Buffer + w);
    *message = static_cast<int32_t>(length);
    return message;
}

void EventRingBuffer::CopyPayload(int32_t* message, const void* source, uint32_t offset, uint32_t length)
{
    char* destination = reinterpret_cast<char*>(message) + 4 + offset;
    const char* from = static_cast<const char*>(source);
    // A payload crossing the end is split: in a ring of 64, a message at 56 with offset 0 and ten
    // bytes puts 4 at index 60 and 6 at index 0.
    if (destination < m_End)
    {
        size_t first = std::min<size_t>(length, static_cast<size_t>(m_End - destination));
        memcpy(destination, from, first);
        memcpy(m_Buffer, from + first, length - first);
    }
    else
    {
        memcpy(m_Buffer + (destination - m_End), from, length);
    }
}

void EventRingBuffer::Commit(int32_t* message, const void* source, uint32_t offset, uint32_t length)
{
    // A null source suits a payload already written through CopyPayload.
    if (source != nullptr && length >= 1)
        CopyPayload(message, source, offset, length);
    const uint32_t mask = m_Size - 1;
    const uint32_t at = static_cast<uint32_t>(reinterpret_cast<char*>(message) - m_Buffer);
    const uint32_t next = (at + MessageBytes(static_cast<uint32_t>(*message))) & mask;
    for (;;)
    {
        uint32_t commit = m_CommitOffset.load(std::memory_order_acquire);
        if (commit != at)
        {
            // An earlier reservation is still being filled.
            Thread::Sleep(0.000001);
            continue;
        }
        // The release half makes the payload visible to the acquire load in PeekMessage.
        if (m_CommitOffset.compare_exchange_strong(commit, next, std::memory_order_acq_rel, std::memory_order_relaxed))
            return;
    }
}

const int32_t* EventRingBuffer::PeekMessage() const
{
    uint32_t r = m_ReadOffset.load(std::memory_order_relaxed);
    if (r == m_CommitOffset.load(std::memory_order_acquire))
        return nullptr;
    return reinterpret_cast<const int32_t*>(m_Buffer + r);
}

void EventRingBuffer::CopyOutPayload(const int32_t* message, void* destination, uint32_t offset, uint32_t length) const
{
    const char* from = reinterpret_cast<const char*>(message) + 4 + offset;
    char* to = static_cast<char*>(destination);
    if (from < m_End)
    {
        size_t first = std::min<size_t>(length, static_cast<size_t>(m_End - from));
        memcpy(to, from, first);
        memcpy(to + first, m_Buffer, length - first);
    }
    else
    {
        memcpy(to, m_Buffer + (from - m_End), length);
    }
}

void EventRingBuffer::ReleaseMessage()
{
    uint32_t r = m_ReadOffset.load(std::memory_order_relaxed);
    if (r == m_CommitOffset.load(std::memory_order_acquire))
        return;
    // Read before the store below, after which producers may overwrite the message.
    uint32_t length = static_cast<uint32_t>(*reinterpret_cast<const int32_t*>(m_Buffer + r));
    m_ReadOffset.store((r + MessageBytes(length)) & (m_Size - 1), std::memory_order_release);
}
