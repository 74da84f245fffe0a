// The managed temporary memory pool: its teardown, scopes nesting per thread,
// and many threads taking and returning allocators at once.
#include "Runtime/Threads/ManagedTempMem.h"
#include "Runtime/Memory/MemoryMacros.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Checks who frees what in the temporary memory pool and which allocator a scope hands out. The
// teardown tests build their own pools with recording hooks, so the global list shows the label,
// address and order of what was freed. The scope tests use the shared pool, first on one thread
// and then on eight. Because that pool outlives a single test, the node count at the end allows
// for nodes made earlier.
struct ManagedTempMemFreeRecord
{
    int label;
    void* memory;
};
// Shared by the teardown tests, so each clears it before building a pool.
std::vector<ManagedTempMemFreeRecord> g_ManagedTempMemFrees;

void* ManagedTempMemTestAllocate(MemLabelId label, size_t size, size_t alignment)
{
    return ZERUZ_MALLOC_ALIGNED(label, size, alignment);
}
void ManagedTempMemTestFree(MemLabelId label, void* memory)
{
    // The address is noted before the memory goes back. Afterwards it is used as a value to
    // compare and not read through.
    g_ManagedTempMemFrees.push_back({label.identifier, memory});
    ZERUZ_FREE(label, memory);
}
// Pools receive the address of this table, so it has static storage and outlives them.
const ManagedTempMemPool::MemoryHooks kManagedTempMemRecordingHooks = {&ManagedTempMemTestAllocate, &ManagedTempMemTestFree};

TEST(ManagedTempMemPool, TeardownOfAnEmptyPoolFreesTheAuxiliaryObjectAndTheStackHead)
{
    g_ManagedTempMemFrees.clear();
    // Allocated under the label the pool is expected to free it with. The test does not free it
    // itself, since SetAuxiliary leaves that to the pool's teardown.
    void* auxiliary = ZERUZ_MALLOC(kMemTempJobAlloc, 32);
    {
        // The inner block makes the pool's destructor run before the records are checked.
        ManagedTempMemPool pool(&kManagedTempMemRecordingHooks);
        pool.SetAuxiliary(auxiliary);
    }
    ASSERT_EQ(g_ManagedTempMemFrees.size(), 2u);
    EXPECT_EQ(g_ManagedTempMemFrees[0].label, kMemTempJobAlloc.identifier);
    EXPECT_EQ(g_ManagedTempMemFrees[0].memory, auxiliary);
    EXPECT_EQ(g_ManagedTempMemFrees[1].label, kMemUtility.identifier) << "the stack head, last";
}

TEST(ManagedTempMemPool, TeardownFreesEveryPooledNode)
{
    g_ManagedTempMemFrees.clear();
    std::vector<void*> nodes;
    {
        ManagedTempMemPool pool(&kManagedTempMemRecordingHooks);
        ManagedTempMemNode* a = pool.Acquire();
        ManagedTempMemNode* b = pool.Acquire();
        // Nothing has been returned yet, so the second Acquire must create a node of its own.
        EXPECT_NE(a, b);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
        EXPECT_EQ(a->Allocator().GetBlockSize(), kManagedTempMemBlockSize);
        EXPECT_STREQ(a->Allocator().GetName(), "ManagedTempMem");
        nodes = {a, b};
        pool.Release(a);
        pool.Release(b);
        // The pool works as a stack: after a and then b are returned, b is on top. Taking it again
        // creates nothing, so the created count stays at 2.
        EXPECT_EQ(pool.Acquire(), b) << "the last returned is taken first";
        // Returned once more so that both nodes are in the pool when it is torn down.
        pool.Release(b);
        EXPECT_EQ(pool.GetCreatedNodeCount(), 2);
    }
    ASSERT_EQ(g_ManagedTempMemFrees.size(), 3u) << "two nodes and the head; no auxiliary object";
    EXPECT_EQ(g_ManagedTempMemFrees[0].label, kMemPoolAlloc.identifier);
    EXPECT_EQ(g_ManagedTempMemFrees[1].label, kMemPoolAlloc.identifier);
    EXPECT_EQ(g_ManagedTempMemFrees[2].label, kMemUtility.identifier);
}

TEST(ManagedTempMemScope, NestedScopesGetTheirOwnAllocatorAndRestoreTheOuterOne)
{
    EXPECT_EQ(ManagedTempMemScope::GetCurrent(), nullptr);
    {
        ManagedTempMemScope outer;
        EXPECT_EQ(ManagedTempMemScope::GetCurrent(), &outer);
        void* kept = outer.GetAllocator().Allocate(100, 16);
        ASSERT_NE(kept, nullptr);
        {
            ManagedTempMemScope inner;
            EXPECT_EQ(ManagedTempMemScope::GetCurrent(), &inner);
            EXPECT_EQ(inner.GetPrevious(), &outer);
            // Were the allocator shared, emptying it at the end of the inner scope would also take
            // the memory kept by the outer one.
            EXPECT_NE(&inner.GetAllocator(), &outer.GetAllocator());
            inner.GetAllocator().Allocate(200, 16);
        }
        EXPECT_EQ(ManagedTempMemScope::GetCurrent(), &outer);
        EXPECT_TRUE(outer.GetAllocator().Contains(kept)) << "the outer scope's memory survives the inner scope";
        EXPECT_FALSE(outer.GetAllocator().IsEmpty());
    }
    EXPECT_EQ(ManagedTempMemScope::GetCurrent(), nullptr);
    // Every allocator came back emptied.
    ManagedTempMemScope again;
    // The allocators were used above, so this shows that a scope empties its allocator before
    // another can take it.
    EXPECT_TRUE(again.GetAllocator().IsEmpty());
}

TEST(ManagedTempMemScope, EightThreadsTakeAndReturnAllocatorsThroughNestedScopes)
{
    ManagedTempMemPool& pool = GetManagedTempMemPool();
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        // The index t is captured by value because the loop changes it while threads are running.
        // The rest is captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            // Holds the threads back until all eight exist, so that they compete for the pool
            // instead of running one after another.
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            for (int round = 0; round < 200; ++round)
            {
                ManagedTempMemScope outer;
                auto* a = static_cast<unsigned char*>(outer.GetAllocator().Allocate(64, 16));
                std::memset(a, t, 64);
                {
                    ManagedTempMemScope inner;
                    auto* b = static_cast<unsigned char*>(inner.GetAllocator().Allocate(64, 16));
                    // The outer blocks are filled with 0 to 7 and the inner ones with 100 to 107.
                    // If two scopes were given the same memory, one would find the other's value
                    // in its block.
                    std::memset(b, t + 100, 64);
                    if (ManagedTempMemScope::GetCurrent() != &inner || b[63] != t + 100)
                        wrong.fetch_add(1);
                }
                // Checked after the inner scope has closed, so it covers both the restored current
                // scope and the outer block's contents.
                if (ManagedTempMemScope::GetCurrent() != &outer || a[0] != t || a[63] != t)
                    wrong.fetch_add(1);
            }
            if (ManagedTempMemScope::GetCurrent() != nullptr)
                wrong.fetch_add(1);
        });
    }
    go.store(true, std::memory_order_release);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Eight threads with two nested scopes need at most 16 nodes at once, however many rounds they
    // run, because returned nodes are reused.
    EXPECT_LE(pool.GetCreatedNodeCount(), 16 + 2) << "at most two per thread, plus those of earlier tests";
    // The counts can be compared here because the threads have been joined and no scope is open.
    EXPECT_EQ(pool.CountPooledNodes(), pool.GetCreatedNodeCount()) << "every allocator went back to the pool";
}
}  // namespace
