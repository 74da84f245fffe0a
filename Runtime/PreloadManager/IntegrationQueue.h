// A single-producer single-consumer queue from the loading thread to the
// main thread, built from chunks that double in size (the first holds 1024
// elements).  The writer publishes each element with a release add to its
// chunk's write counter; the reader sees only what was published and frees a
// chunk once it has read past its end and the writer has moved on.
#pragma once
#include <atomic>
#include <cstddef>
#include <new>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Memory/MemoryMacros.h"

template<class T>
class IntegrationQueue
{
public:
    IntegrationQueue() = default;
    ~IntegrationQueue() { Free(); }
    IntegrationQueue(const IntegrationQueue&) = delete;
    IntegrationQueue& operator=(const IntegrationQueue&) = delete;

    // Writer side.
    void Push(const T& value)
    {
        Chunk* tail = m_WriteChunk;
        if (tail == nullptr)
        {
            tail = NewChunk(kFirstCapacity);
            m_WriteChunk = tail;
            m_ReadChunk.store(tail, std::memory_order_release);
        }
        size_t w = tail->write.load(std::memory_order_relaxed);
        if (w == tail->capacity)
        {
            Chunk* next = NewChunk(tail->capacity * 2);
            tail->next.store(next, std::memory_order_release);
            m_WriteChunk = tail = next;
            w = 0;
        }
        tail->elements[w] = value;
        tail->write.store(w + 1, std::memory_order_release);
    }

    // Reader side: the next published element, if any (not consumed).
    bool Peek(T& out)
    {
        Chunk* head = AdvanceReadChunk();
        if (head == nullptr)
            return false;
        const size_t r = head->read.load(std::memory_order_relaxed);
        if (r >= head->write.load(std::memory_order_acquire))
            return false;
        out = head->elements[r];
        return true;
    }
    void Consume()
    {
        Chunk* head = m_ReadChunk.load(std::memory_order_acquire);
        if (head != nullptr)
            head->read.fetch_add(1, std::memory_order_release);
    }
    bool IsEmpty()
    {
        T ignored;
        return !Peek(ignored);
    }

    // Only when the writer is done.
    void Free()
    {
        Chunk* c = m_ReadChunk.load(std::memory_order_acquire);
        while (c != nullptr)
        {
            Chunk* next = c->next.load(std::memory_order_acquire);
            DeleteChunk(c);
            c = next;
        }
        m_ReadChunk.store(nullptr, std::memory_order_release);
        m_WriteChunk = nullptr;
    }

private:
    enum : size_t { kFirstCapacity = 1024 };
    struct alignas(64) Chunk
    {
        alignas(64) std::atomic<size_t> read{0};
        alignas(64) std::atomic<size_t> write{0};
        alignas(64) std::atomic<Chunk*> next{nullptr};
        size_t capacity = 0;
        T* elements = nullptr;
    };

    static Chunk* NewChunk(size_t capacity)
    {
        Chunk* c = ZERUZ_NEW(Chunk, kMemSerialization);
        c->capacity = capacity;
        c->elements = static_cast<T*>(ZERUZ_MALLOC_ALIGNED(kMemSerialization, sizeof(T) * capacity, alignof(T) < 16 ? 16 : alignof(T)));
        for (size_t i = 0; i < capacity; ++i)
            new (&c->elements[i]) T();
        return c;
    }
    static void DeleteChunk(Chunk* c)
    {
        ZERUZ_FREE(kMemSerialization, c->elements);
        ZERUZ_DELETE(c, kMemSerialization);
    }
    Chunk* AdvanceReadChunk()
    {
        Chunk* head = m_ReadChunk.load(std::memory_order_acquire);
        while (head != nullptr && head->read.load(std::memory_order_relaxed) == head->capacity)
        {
            Chunk* next = head->next.load(std::memory_order_acquire);
            if (next == nullptr)
                break;
            m_ReadChunk.store(next, std::memory_order_release);
            DeleteChunk(head);
            head = next;
        }
        return head;
    }

    // The reader's chunk; published by the writer when the first chunk is
    // made, then owned by the reader.
    std::atomic<Chunk*> m_ReadChunk{nullptr};
    Chunk* m_WriteChunk = nullptr;
};
