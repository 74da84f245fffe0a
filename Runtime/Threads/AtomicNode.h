// Lock-free stack and queue of nodes {next, three data words}.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Threads/TaggedAtomic.h"

// The link every record on an AtomicStack starts with.  Other threads may
// read it while a pop races with a reuse of the record, hence atomic.
struct AtomicStackLink
{
    std::atomic<AtomicStackLink*> next { nullptr };
};

struct AtomicNode : AtomicStackLink
{
    // A dequeue reads a node's words while another consumer may already be
    // reusing it (the read is then discarded), so the words are atomic.
    std::atomic<void*> data[3] = { nullptr, nullptr, nullptr };

    AtomicNode* Next() const { return static_cast<AtomicNode*>(next.load(std::memory_order_acquire)); }
    void* GetData(int i) const { return data[i].load(std::memory_order_relaxed); }
    void SetData(int i, void* v) { data[i].store(v, std::memory_order_relaxed); }
};

class alignas(64) AtomicStack
{
public:
    AtomicStack() = default;
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void Push(AtomicStackLink* node);
    // first..last must already be linked through their next fields.
    void PushAll(AtomicStackLink* first, AtomicStackLink* last);
    AtomicStackLink* Pop();
    AtomicStackLink* PopAll();
    bool IsEmpty() const { return m_Head.Word() == 0; }

    // A counter the stack's user may keep on the head's cache line: a thread
    // that has just pushed or popped owns that line, so changing the counter
    // right before or after costs no further transfer between caches.
    std::atomic<int32_t>& SideCounter() { return m_SideCounter; }
    const std::atomic<int32_t>& SideCounter() const { return m_SideCounter; }

private:
    TaggedAtomic m_Head;
    std::atomic<int32_t> m_SideCounter { 0 };
};

AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);

class alignas(64) AtomicQueue
{
public:
    // The dummy node is allocated under the label and freed by the destructor.
    explicit AtomicQueue(MemLabelId label);
    ~AtomicQueue();
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    void Enqueue(AtomicNode* node);
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // Returns a node carrying the oldest entry's data words; it is not the
    // node that was enqueued with them (that one becomes the new dummy).
    AtomicNode* Dequeue();
    bool IsEmpty() const;

private:
    TaggedAtomic m_Head;
    alignas(64) std::atomic<AtomicNode*> m_Tail;
    MemLabelId m_Label;
};

AtomicQueue* CreateAtomicQueue(MemLabelId label);
void DestroyAtomicQueue(AtomicQueue* queue, MemLabelId label);

// A fresh node under the given label (alignment 16), data cleared.
AtomicNode* NewAtomicNode(MemLabelId label);
void DeleteAtomicNode(AtomicNode* node, MemLabelId label);
