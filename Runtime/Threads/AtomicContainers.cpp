#include <new>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Threads/AtomicNode.h"

namespace
{
// After a lost exchange the winner's line is still moving between caches;
// retrying at once only takes it away again.  Growing pauses, capped.
inline void BackOff(unsigned& pauses, unsigned cap)
{
    for (unsigned i = 0; i < pauses; ++i)
        __builtin_ia32_pause();
    if (pauses < cap)
        pauses *= 2;
}
// A pusher usually feeds many poppers (one thread scheduling, the workers
// taking): it backs off only briefly, and losing poppers back off long, so
// a stack with work on it is not fought over while its producer waits.
const unsigned kPushBackOffCap = 4;
const unsigned kPopBackOffCap = 256;
}

void AtomicStack::Push(AtomicStackLink* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicStackLink* first, AtomicStackLink* last)
{
    TaggedValue seen = m_Head.Load();
    for (unsigned pauses = 1;; BackOff(pauses, kPushBackOffCap))
    {
        // Release: a stale reader of another structure (a queue consumer
        // holding an old head) may follow this link before the exchange
        // fails, and must see the node it leads to fully built.
        last->next.store(reinterpret_cast<AtomicStackLink*>(seen.word), std::memory_order_release);
        if (m_Head.CompareExchange(seen, TaggedValue { reinterpret_cast<uint64_t>(first), seen.tag + 1 }))
            return;
    }
}

AtomicStackLink* AtomicStack::Pop()
{
    TaggedValue seen = m_Head.Load();
    for (unsigned pauses = 1;; BackOff(pauses, kPopBackOffCap))
    {
        AtomicStackLink* top = reinterpret_cast<AtomicStackLink*>(seen.word);
        if (top == nullptr)
            return nullptr;
        // The node may be popped and reused meanwhile; the tag then makes the
        // exchange fail and the stale next is never installed.  Records are
        // never freed while a stack that held them is in use.
        AtomicStackLink* next = top->next.load(std::memory_order_relaxed);
        if (m_Head.CompareExchange(seen, TaggedValue { reinterpret_cast<uint64_t>(next), seen.tag + 1 }))
            return top;
    }
}

AtomicStackLink* AtomicStack::PopAll()
{
    TaggedValue seen = m_Head.Load();
    for (;;)
    {
        if (seen.word == 0)
            return nullptr;
        if (m_Head.CompareExchange(seen, TaggedValue { 0, seen.tag + 1 }))
            return reinterpret_cast<AtomicStackLink*>(seen.word);
    }
}

AtomicStack* CreateAtomicStack()
{
    void* mem = ZERUZ_MALLOC_ALIGNED(kMemThread, sizeof(AtomicStack), 64);
    return new (mem) AtomicStack();
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~AtomicStack();
    ZERUZ_FREE(kMemThread, stack);
}

AtomicNode* NewAtomicNode(MemLabelId label)
{
    void* mem = ZERUZ_MALLOC_ALIGNED(label, sizeof(AtomicNode), 16);
    return new (mem) AtomicNode();
}

void DeleteAtomicNode(AtomicNode* node, MemLabelId label)
{
    if (node == nullptr)
        return;
    node->~AtomicNode();
    ZERUZ_FREE(label, node);
}

AtomicQueue::AtomicQueue(MemLabelId label) : m_Label(label)
{
    AtomicNode* dummy = NewAtomicNode(label);
    m_Head.StorePrivate(TaggedValue { reinterpret_cast<uint64_t>(dummy), 0 });
    m_Tail.store(dummy, std::memory_order_relaxed);
}

AtomicQueue::~AtomicQueue()
{
    DeleteAtomicNode(reinterpret_cast<AtomicNode*>(m_Head.Word()), m_Label);
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    last->next.store(nullptr, std::memory_order_relaxed);
    AtomicNode* previous = m_Tail.exchange(last, std::memory_order_acq_rel);
    // Publishes the run (and the data words written before this call).
    previous->next.store(first, std::memory_order_release);
}

AtomicNode* AtomicQueue::Dequeue()
{
    TaggedValue seen = m_Head.Load();
    for (;;)
    {
        AtomicNode* dummy = reinterpret_cast<AtomicNode*>(seen.word);
        AtomicNode* next = dummy->Next();
        if (next == nullptr)
        {
            // The pair may have been torn or stale: confirm before reporting empty.
            TaggedValue now = m_Head.Load();
            if (now == seen)
                return nullptr;
            seen = now;
            continue;
        }
        // Read the entry's words before the exchange: once the head moves on,
        // another consumer may dequeue past `next` and rewrite them.
        void* d0 = next->GetData(0);
        void* d1 = next->GetData(1);
        void* d2 = next->GetData(2);
        if (m_Head.CompareExchange(seen, TaggedValue { reinterpret_cast<uint64_t>(next), seen.tag + 1 }))
        {
            dummy->SetData(0, d0);
            dummy->SetData(1, d1);
            dummy->SetData(2, d2);
            dummy->next.store(nullptr, std::memory_order_relaxed);
            return dummy;
        }
    }
}

bool AtomicQueue::IsEmpty() const
{
    return reinterpret_cast<AtomicNode*>(m_Head.Word())->Next() == nullptr;
}

AtomicQueue* CreateAtomicQueue(MemLabelId label)
{
    void* mem = ZERUZ_MALLOC_ALIGNED(label, sizeof(AtomicQueue), 64);
    return new (mem) AtomicQueue(label);
}

void DestroyAtomicQueue(AtomicQueue* queue, MemLabelId label)
{
    if (queue == nullptr)
        return;
    queue->~AtomicQueue();
    ZERUZ_FREE(label, queue);
}
