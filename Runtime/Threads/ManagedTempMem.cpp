/*
 * Lends each scope a StackAllocator and keeps a per-thread chain of scopes. A scope's constructor
 * pops a node from the shared pool, or builds one when the pool is empty, saves the scope found
 * under the pthread key and puts itself there; the destructor undoes both steps. Nodes move
 * between threads through the lock-free stack alone, while a mutex guards creation and deletion of
 * the key. Scopes must end on the thread that opened them, innermost first, or the saved pointers
 * restore the wrong scope.
 */
#include "Runtime/Threads/ManagedTempMem.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Threads/Mutex.h"

// Holds no data. The checks sit in a struct because the pool befriends it, which lets offsetof
// name a private member.
struct ManagedTempMemPoolLayout
{
    // Two 8-byte pointers and the 48 reserved bytes give 8 + 8 + 48 = 64, so a new member has to
    // take its space from m_Reserved.
    static_assert(offsetof(ManagedTempMemPool, m_Auxiliary) == 64, "the auxiliary address sits 64 bytes in");
    static_assert(sizeof(ManagedTempMemPool) <= 128, "the pool's holder is 128 bytes");
};
static_assert(offsetof(ManagedTempMemNode, allocatorStorage) == 64, "the allocator sits 64 bytes into its node");

namespace
{
void* ManagedTempMemDefaultAllocate(MemLabelId label, size_t size, size_t alignment)
{
    return ZERUZ_MALLOC_ALIGNED(label, size, alignment);
}
void ManagedTempMemDefaultFree(MemLabelId label, void* memory) { ZERUZ_FREE(label, memory); }

const ManagedTempMemPool::MemoryHooks kManagedTempMemDefaultHooks = {&ManagedTempMemDefaultAllocate, &ManagedTempMemDefaultFree};

// The pool's nodes live under the pool allocation label, its auxiliary
// object under the job label, the pool itself under the utility label.
constexpr MemLabelId kManagedTempMemNodeLabel = kMemPoolAlloc;
constexpr MemLabelId kManagedTempMemAuxiliaryLabel = kMemTempJobAlloc;

// The key: created by the static initialiser (or on first use before it),
// deleted at exit.
Mutex s_ManagedTempMemKeyMutex;
pthread_key_t s_ManagedTempMemKey;
std::atomic<bool> s_ManagedTempMemKeyCreated{false};

void DeleteManagedTempMemKeyAtExit()
{
    Mutex::AutoLock lock(s_ManagedTempMemKeyMutex);
    // The exchange lets one caller alone see true, so the key is not deleted twice.
    if (s_ManagedTempMemKeyCreated.exchange(false))
        pthread_key_delete(s_ManagedTempMemKey);
}

pthread_key_t ManagedTempMemKey()
{
    // Double-checked creation: this acquire load pairs with the release store below, so a thread
    // that sees true also sees the key value. The second test, under the mutex, stops a thread
    // that waited there from creating another key.
    if (!s_ManagedTempMemKeyCreated.load(std::memory_order_acquire))
    {
        Mutex::AutoLock lock(s_ManagedTempMemKeyMutex);
        if (!s_ManagedTempMemKeyCreated.load(std::memory_order_relaxed))
        {
            pthread_key_create(&s_ManagedTempMemKey, nullptr);
            // A function-local static is initialised once, so the exit handler is not registered
            // again if this branch is entered a second time.
            static const bool s_AtExit = std::atexit(&DeleteManagedTempMemKeyAtExit) == 0;
            (void)s_AtExit;
            s_ManagedTempMemKeyCreated.store(true, std::memory_order_release);
        }
    }
    return s_ManagedTempMemKey;
}

ZERUZ_STATIC_INITIALIZER(s_ManagedTempMemKeyRecord, RecreateManagedTempMemKey, nullptr, 0, nullptr);

LazyStatic<ManagedTempMemPool> s_ManagedTempMemPool(kMemUtility, "Scripting", "ManagedTempMem");
}  // namespace

void RecreateManagedTempMemKey(void*)
{
    Mutex::AutoLock lock(s_ManagedTempMemKeyMutex);
    // An existing key already had its exit handler registered by whichever function created it, so
    // registration is needed only in the other branch.
    if (s_ManagedTempMemKeyCreated.load(std::memory_order_relaxed))
        pthread_key_delete(s_ManagedTempMemKey);
    else
    {
        static const bool s_AtExit = std::atexit(&DeleteManagedTempMemKeyAtExit) == 0;
        (void)s_AtExit;
    }
    pthread_key_create(&s_ManagedTempMemKey, nullptr);
    s_ManagedTempMemKeyCreated.store(true, std::memory_order_release);
}

ManagedTempMemPool::ManagedTempMemPool(const MemoryHooks* hooks)
    : m_Stack(nullptr), m_Hooks(hooks != nullptr ? hooks : &kManagedTempMemDefaultHooks), m_Reserved{}, m_Auxiliary(nullptr)
{
    void* head = m_Hooks->allocate(kMemUtility, sizeof(AtomicStack), alignof(AtomicStack));
    m_Stack = new (head) AtomicStack();
}

ManagedTempMemPool::~ManagedTempMemPool()
{
    // The auxiliary object goes back under the job label, the one SetAuxiliary also frees with, so
    // it must have been allocated from these same hooks.
    if (m_Auxiliary != nullptr)
        m_Hooks->free(kManagedTempMemAuxiliaryLabel, m_Auxiliary);
    m_Auxiliary = nullptr;
    while (AtomicStackLink* link = m_Stack->Pop())
    {
        // The cast relies on link being the first member of the node. The allocator was built by
        // placement new in raw bytes, so its destructor has to be called by hand before the node's
        // memory is freed.
        ManagedTempMemNode* node = reinterpret_cast<ManagedTempMemNode*>(link);
        node->Allocator().~StackAllocator();
        node->~ManagedTempMemNode();
        m_Hooks->free(kManagedTempMemNodeLabel, node);
    }
    m_Stack->~AtomicStack();
    m_Hooks->free(kMemUtility, m_Stack);
    m_Stack = nullptr;
}

ManagedTempMemNode* ManagedTempMemPool::Acquire()
{
    // A pooled node needs no preparation, because Release emptied its allocator before pushing it.
    if (AtomicStackLink* link = m_Stack->Pop())
        return reinterpret_cast<ManagedTempMemNode*>(link);
    void* memory = m_Hooks->allocate(kManagedTempMemNodeLabel, sizeof(ManagedTempMemNode), alignof(ManagedTempMemNode));
    ManagedTempMemNode* node = new (memory) ManagedTempMemNode();
    new (node->allocatorStorage) StackAllocator(kManagedTempMemBlockSize, kMemTempJobAlloc, "ManagedTempMem");
    // Counts creations, not nodes in the pool: reuse leaves it unchanged. Relaxed order is enough
    // as no other data is published through it.
    m_Stack->SideCounter().fetch_add(1, std::memory_order_relaxed);
    return node;
}

void ManagedTempMemPool::Release(ManagedTempMemNode* node)
{
    if (node == nullptr)
        return;
    // Must come before the push: once on the stack, the node may be popped and used by another
    // thread.
    node->Allocator().ReleaseAll();
    m_Stack->Push(&node->link);
}

void ManagedTempMemPool::SetAuxiliary(void* object)
{
    // Setting the same object again keeps it; a different one, or null, frees the old object
    // first.
    if (m_Auxiliary != nullptr && m_Auxiliary != object)
        m_Hooks->free(kManagedTempMemAuxiliaryLabel, m_Auxiliary);
    m_Auxiliary = object;
}

int32_t ManagedTempMemPool::GetCreatedNodeCount() const { return m_Stack->SideCounter().load(std::memory_order_relaxed); }

int32_t ManagedTempMemPool::CountPooledNodes()
{
    // Detaches the whole list, walks it to find its length and last link, then puts it back as one
    // chain. An Acquire running meanwhile would find the pool empty and create a node.
    AtomicStackLink* first = m_Stack->PopAll();
    int32_t count = 0;
    AtomicStackLink* last = nullptr;
    for (AtomicStackLink* link = first; link != nullptr; link = link->next.load(std::memory_order_relaxed))
    {
        last = link;
        ++count;
    }
    if (first != nullptr)
        m_Stack->PushAll(first, last);
    return count;
}

ManagedTempMemPool& GetManagedTempMemPool() { return *s_ManagedTempMemPool; }

ManagedTempMemScope::ManagedTempMemScope()
    : m_Node(GetManagedTempMemPool().Acquire()),
      m_Previous(static_cast<ManagedTempMemScope*>(pthread_getspecific(ManagedTempMemKey())))
{
    pthread_setspecific(ManagedTempMemKey(), this);
}

ManagedTempMemScope::~ManagedTempMemScope()
{
    // The outer scope becomes current again before the node is given up, so GetCurrent does not
    // return a scope whose allocator is back in the pool.
    pthread_setspecific(ManagedTempMemKey(), m_Previous);
    GetManagedTempMemPool().Release(m_Node);
}

ManagedTempMemScope* ManagedTempMemScope::GetCurrent()
{
    return static_cast<ManagedTempMemScope*>(pthread_getspecific(ManagedTempMemKey()));
}
