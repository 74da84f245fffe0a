// Temporary memory for managed-call marshalling.  A ManagedTempMemScope lends
// the calling thread a 16 KB StackAllocator named "ManagedTempMem" for the
// length of the scope: taken from a shared lock-free pool of such allocators,
// or created when the pool is empty, and returned (emptied) at the end of the
// scope.  Scopes nest per thread; a thread-local key holds the innermost.
//
// Any thread.  The pool's teardown runs at exit, when no scope is active.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Threads/AtomicNode.h"

enum : size_t { kManagedTempMemBlockSize = 16 * 1024 };

// A pooled allocator: the stack link, and the allocator 64 bytes in.
struct alignas(64) ManagedTempMemNode
{
    AtomicStackLink link;
    alignas(64) unsigned char allocatorStorage[sizeof(StackAllocator)];

    StackAllocator& Allocator() { return *reinterpret_cast<StackAllocator*>(allocatorStorage); }
};

class ManagedTempMemPool
{
public:
    // Where the pool's own memory comes from and goes back to; the default
    // is the memory manager.  Tests pass a recording pair.
    struct MemoryHooks
    {
        void* (*allocate)(MemLabelId label, size_t size, size_t alignment);
        void (*free)(MemLabelId label, void* memory);
    };

    explicit ManagedTempMemPool(const MemoryHooks* hooks = nullptr);
    // The teardown: frees the auxiliary object, then every pooled node with
    // its allocator, then the stack head.
    ~ManagedTempMemPool();
    ManagedTempMemPool(const ManagedTempMemPool&) = delete;
    ManagedTempMemPool& operator=(const ManagedTempMemPool&) = delete;

    // A node from the pool, or a new one.
    ManagedTempMemNode* Acquire();
    // Empties the node's allocator and returns it to the pool.
    void Release(ManagedTempMemNode* node);

    // An object (memory of label 2, from the hooks) freed with the pool.
    void SetAuxiliary(void* object);
    void* GetAuxiliary() const { return m_Auxiliary; }

    // Nodes ever created by this pool.
    int32_t GetCreatedNodeCount() const;
    // Nodes waiting in the pool; only while no other thread uses it.
    int32_t CountPooledNodes();

private:
    AtomicStack* m_Stack;
    const MemoryHooks* m_Hooks;
    [[maybe_unused]] unsigned char m_Reserved[48];  // the auxiliary address sits 64 bytes in
    void* m_Auxiliary;

    friend struct ManagedTempMemPoolLayout;
};

// The process-wide pool, created on first use (label 75).
ManagedTempMemPool& GetManagedTempMemPool();

class ManagedTempMemScope
{
public:
    ManagedTempMemScope();
    ~ManagedTempMemScope();
    ManagedTempMemScope(const ManagedTempMemScope&) = delete;
    ManagedTempMemScope& operator=(const ManagedTempMemScope&) = delete;

    StackAllocator& GetAllocator() { return m_Node->Allocator(); }
    ManagedTempMemScope* GetPrevious() const { return m_Previous; }

    // The calling thread's innermost scope, null when none.
    static ManagedTempMemScope* GetCurrent();

private:
    ManagedTempMemNode* m_Node;
    ManagedTempMemScope* m_Previous;
};

// The thread-local key's set-up, exposed for tests: deletes an existing key
// and creates a new one (every thread then has no current scope).
void RecreateManagedTempMemKey(void* userData = nullptr);
