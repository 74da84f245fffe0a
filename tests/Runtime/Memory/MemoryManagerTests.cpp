/*
 * Tests how the memory manager picks an allocator for a label and how it finds the real owner when
 * a block is freed or moved under a different one. A private manager is taken from its bootstrap
 * state through normal use to cleanup, and in other tests into its debug and malloc-only modes.
 * Failure paths are checked twice: requests that may fail must answer null, while the others must
 * end the process with a full report. As some allocators claim whole address ranges, owner and
 * used bytes are read before a free and compared afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/DebugAllocator.h"
#include "Runtime/Memory/ThreadsafeLinearAllocator.h"
#include "tests/Runtime/Memory/MemoryTestSupport.h"
#include "tests/support/DeathTest.h"

using memory_test::kHugeSize;
using memory_test::LogCapture;
using memory_test::PrivateManager;

namespace
{
// Gives a text for a block without an owner too, so a failed comparison prints a name instead of
// dereferencing null.
std::string OwnerName(MemoryManager& m, const void* p)
{
    BaseAllocator* owner = m.FindOwner(p);
    return owner != nullptr ? owner->GetName() : "<none>";
}

// Keeps the order of registration, which the comparisons with a full list depend on.
std::vector<std::string> RegisteredNames(MemoryManager& m)
{
    std::vector<std::string> names;
    for (int i = 0; i < m.GetAllocatorCount(); ++i)
        names.push_back(m.GetRegisteredAllocator(i)->GetName());
    return names;
}

// Range-based allocators (stacks, job blocks) claim every address of their
// blocks, so a release shows in their statistics; heap-backed ones answer
// exact membership.
bool Released(BaseAllocator* owner, const void* p, uint64_t usedBefore)
{
    // The caller must read usedBefore ahead of the free. A heap block counts as released once its
    // address is unknown. For a stack block the address still lies in the range, so only a drop in
    // used bytes, say from 112 to 16, proves it.
    return !owner->Contains(p) || owner->GetAllocatedMemorySize() < usedBefore;
}

// Has to be a macro, so that __FILE__ and __LINE__ name the place of use. The label comes before
// the size here, and the order is swapped for the call.
#define ALLOC(m, label, size, align) (m).Allocate((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
}

TEST(MemoryManager, RoutesEachLabelToItsAllocator)
{
    PrivateManager m;
    EXPECT_EQ(RegisteredNames(*m), (std::vector<std::string>{"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "ALLOC_TEMP_BACKGROUND_JOB", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_TEMP_THREAD"}));
    struct Case
    {
        MemLabelId label;
        const char* allocator;
    };
    // Several labels share one allocator, as the geometry and texture labels do. Two labels here
    // lead to allocators with the same name, so the name alone can't tell those apart, and the
    // pointers are compared further down.
    const Case cases[] = {
        {kMemTempLabels, "ALLOC_DEFAULT"}, {kMemTempAlloc, "ALLOC_TEMP_THREAD"}, {kMemTempJobAlloc, "ALLOC_TEMP_JOB"},
        {kMemTempOverflow, "ALLOC_DEFAULT"}, {kMemTempBackgroundJobAlloc, "ALLOC_TEMP_BACKGROUND_JOB"}, {kMemDefault, "ALLOC_DEFAULT"},
        {kMemPermanent, "ALLOC_DEFAULT"}, {kMemNewDelete, "IOS new_delete"}, {kMemManager, "ALLOC_DEFAULT"},
        {kMemBaseObject, "ALLOC_GAMEOBJECT"}, {kMemDynamicGeometry, "ALLOC_GFX"}, {kMemVertexData, "ALLOC_GFX"},
        {kMemImmediateGeometry, "ALLOC_GFX"}, {kMemGeometry, "ALLOC_GFX"}, {kMemBatchedGeometry, "ALLOC_GFX"},
        {kMemTexture, "ALLOC_GFX"}, {kMemShader, "ALLOC_DEFAULT"}, {kMemString, "ALLOC_DEFAULT"},
        {kMemBootstrap, "IOS new_delete"}, {MemLabelId{115}, "ALLOC_DEFAULT"}, {kMemCachingManager, "ALLOC_DEFAULT"},
    };
    // Blocks are kept live until all labels have been tried, then released under the label they
    // came from.
    std::vector<std::pair<void*, MemLabelId>> blocks;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(GetMemLabelName(c.label));
        BaseAllocator* a = m->GetAllocator(c.label);
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->GetName(), c.allocator);
        void* p = ALLOC(*m, c.label, 48, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(OwnerName(*m, p), c.allocator);
        blocks.push_back({p, c.label});
    }
    // The bootstrap label keeps the bootstrap allocator, not the second instance.
    EXPECT_EQ(m->GetAllocator(kMemBootstrap), m->GetBootstrapAllocator());
    EXPECT_NE(m->GetAllocator(kMemNewDelete), m->GetBootstrapAllocator());
    // Custom labels have no allocator.
    EXPECT_EQ(m->GetAllocator(MemLabelId{150}), nullptr);
    // Lookups outside the table have to give null instead of reading past it, both far above the
    // range and below zero.
    EXPECT_EQ(m->GetAllocator(MemLabelId{100000}), nullptr);
    EXPECT_EQ(m->GetAllocator(MemLabelId{-1}), nullptr);
    for (auto [p, label] : blocks)
    {
        // Owner and used bytes are fetched before the free, because afterwards a heap-backed block
        // has no owner to ask.
        BaseAllocator* owner = m->FindOwner(p);
        const uint64_t used = owner->GetAllocatedMemorySize();
        m->Deallocate(p, label);
        EXPECT_TRUE(Released(owner, p, used)) << GetMemLabelName(label);
    }
}

TEST(MemoryManager, RemapAndLabelNames)
{
    PrivateManager m;
    struct Case
    {
        int label, remapped;
        const char* name;
    };
    // Only label 1 changes here, to 2, and its reported name changes with it as shown by the first
    // row. Label 149 is the last with a name of its own, and from 150 on the answer is Custom,
    // without an upper limit.
    const Case cases[] = {{1, 2, "TempAlloc"}, {2, 2, "TempJobAlloc"}, {69, 69, "String"}, {0, 0, "TempLabels"}, {149, 149, "CachingManager"}, {150, 150, "Custom"}, {5000, 5000, "Custom"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(m->RemapLabel(MemLabelId{c.label}).identifier, c.remapped) << c.label;
        EXPECT_STREQ(GetMemLabelName(MemLabelId{c.label}), c.name);
    }
    EXPECT_STRNE(GetMemLabelName(MemLabelId{110}), "");
}

TEST(MemoryManager, AlignmentIsRoundedUpToMultiplesOf16)
{
    PrivateManager m;
    struct Case
    {
        size_t requested, guaranteed;
    };
    // A request for 24 is raised to 32. A request for 48 is already a multiple of 16 but not a
    // power of two, so only 16 is relied on.
    const Case cases[] = {{0, 16}, {1, 16}, {8, 16}, {16, 16}, {24, 32}, {48, 16}, {64, 64}, {4096, 4096}};
    for (MemLabelId label : {kMemTempAlloc, kMemTempJobAlloc, kMemTempBackgroundJobAlloc, kMemDefault, kMemNewDelete, kMemTexture})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(GetMemLabelName(label)) + " " + std::to_string(c.requested));
            void* p = ALLOC(*m, label, 40, c.requested);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.guaranteed, 0u);
            // Growing from 40 to 4000 bytes will often move the block, and the new address has to
            // meet the same alignment as the first.
            void* q = m->Reallocate(p, 4000, c.requested, label, kAllocateOptionNone, __FILE__, __LINE__);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % c.guaranteed, 0u);
            m->Deallocate(q, label);
        }
    }
    EXPECT_EQ(AlignTo16Multiple(24), 32u);
    EXPECT_EQ(AlignTo16Multiple(1), 16u);
}

TEST(MemoryManager, ZeroSizeGivesDistinctUsableBlocks)
{
    PrivateManager m;
    for (MemLabelId label : {kMemTempAlloc, kMemTempJobAlloc, kMemDefault, kMemNewDelete})
    {
        char* a = static_cast<char*>(ALLOC(*m, label, 0, 16));
        char* b = static_cast<char*>(ALLOC(*m, label, 0, 16));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // Even without any bytes asked for, two live blocks must not share an address, and one
        // byte of each has to be writable without disturbing the other.
        EXPECT_NE(a, b);
        a[0] = 1;
        b[0] = 2;
        EXPECT_EQ(a[0], 1);
        // The later block goes first, which suits the stack behind the temp label.
        m->Deallocate(b, label);
        m->Deallocate(a, label);
    }
}

TEST(MemoryManager, FreeingUnderAnotherLabelFindsTheOwner)
{
    PrivateManager m;
    struct Case
    {
        MemLabelId allocatedWith, freedWith;
    };
    // The label given on the free is only a hint. The pairs cross heaps, job blocks and the
    // thread's stack, and the last one frees under label 300, for which no allocator exists.
    const Case cases[] = {{kMemString, kMemNewDelete}, {kMemNewDelete, kMemString}, {kMemTexture, kMemBaseObject}, {kMemBootstrap, kMemDefault},
                          {kMemTempJobAlloc, kMemDefault}, {kMemTempAlloc, kMemDefault}, {kMemString, kMemTempAlloc}, {kMemString, kMemTempJobAlloc},
                          {kMemTempBackgroundJobAlloc, kMemTempJobAlloc}, {kMemNewDelete, MemLabelId{300}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(GetMemLabelName(c.allocatedWith)) + " freed as " + GetMemLabelName(c.freedWith));
        void* keep = ALLOC(*m, kMemTempAlloc, 16, 16);  // keeps the stack non-empty
        void* p = ALLOC(*m, c.allocatedWith, 96, 16);
        BaseAllocator* owner = m->FindOwner(p);
        ASSERT_NE(owner, nullptr);
        // Taken between allocation and free, so that a drop can only come from this one block.
        const uint64_t before = owner->GetAllocatedMemorySize();
        m->Deallocate(p, c.freedWith);
        EXPECT_TRUE(Released(owner, p, before)) << owner->GetName();
        m->Deallocate(keep, kMemTempAlloc);
    }
}

TEST(MemoryManager, ReallocationMovesAcrossAllocatorsKeepingContents)
{
    PrivateManager m;
    struct Case
    {
        MemLabelId from, to;
        size_t size, newSize;
    };
    // Rows with two different labels cross between allocators. Of the last three, the temp row
    // grows to 2 MiB and the job row to 100 MiB, so that the old place can't hold them, and the
    // string row stays with one label throughout.
    const Case cases[] = {
        {kMemString, kMemNewDelete, 100, 200}, {kMemNewDelete, kMemString, 100, 50}, {kMemTempAlloc, kMemDefault, 64, 4096},
        {kMemDefault, kMemTempAlloc, 64, 32}, {kMemTempJobAlloc, kMemBaseObject, 300, 600}, {kMemTexture, kMemTempJobAlloc, 300, 100},
        {kMemTempAlloc, kMemTempAlloc, 64, 2 << 20}, {kMemTempJobAlloc, kMemTempJobAlloc, 64, 100 << 20}, {kMemString, kMemString, 10, 100000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(GetMemLabelName(c.from)) + " -> " + GetMemLabelName(c.to) + " " + std::to_string(c.newSize));
        uint8_t* p = static_cast<uint8_t*>(ALLOC(*m, c.from, c.size, 16));
        for (size_t i = 0; i < c.size; ++i)
            p[i] = static_cast<uint8_t>(i * 13);
        BaseAllocator* oldOwner = m->FindOwner(p);
        // Read before the move, since the old block is gone once Reallocate returns.
        const uint64_t oldUsed = oldOwner->GetAllocatedMemorySize();
        uint8_t* q = static_cast<uint8_t*>(m->Reallocate(p, c.newSize, 16, c.to, kAllocateOptionNone, __FILE__, __LINE__));
        ASSERT_NE(q, nullptr);
        for (size_t i = 0; i < std::min(c.size, c.newSize); ++i)
        {
            ASSERT_EQ(q[i], static_cast<uint8_t>(i * 13)) << i;
        }
        BaseAllocator* newOwner = m->FindOwner(q);
        ASSERT_NE(newOwner, nullptr);
        // A block that changes its owner must disappear from the old one. If the owner stays the
        // same, its used bytes may have risen with the new size and prove nothing.
        if (oldOwner != newOwner)
        {
            EXPECT_TRUE(Released(oldOwner, p, oldUsed)) << oldOwner->GetName();
        }
        // Touching the last byte shows that the whole new size is usable, not just the part that
        // was copied.
        q[c.newSize - 1] = 1;
        const uint64_t used = newOwner->GetAllocatedMemorySize();
        m->Deallocate(q, c.to);
        EXPECT_TRUE(Released(newOwner, q, used)) << newOwner->GetName();
    }
    // Null behaves as an allocation; size 0 frees and answers null.
    void* p = m->Reallocate(nullptr, 32, 16, kMemString, kAllocateOptionNone, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(OwnerName(*m, p), "ALLOC_DEFAULT");
    EXPECT_EQ(m->Reallocate(p, 0, 16, kMemString, kAllocateOptionNone, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(m->FindOwner(p), nullptr);
}

TEST(MemoryManager, TempAllocIsTheThreadsOwnStackWithFallbacks)
{
    PrivateManager m;
    // The main thread's stack overflows to the job label, other threads' to
    // label 3; threads without a stack are served by label 3 directly.
    BaseAllocator* job = m->GetAllocator(kMemTempJobAlloc);
    // 2 MiB doesn't fit on the main thread's stack, so the request ends up with the job allocator,
    // and its used bytes must include the full 2097152.
    void* big = ALLOC(*m, kMemTempAlloc, 2 << 20, 16);
    EXPECT_EQ(OwnerName(*m, big), "ALLOC_TEMP_JOB");
    const uint64_t jobUsed = job->GetAllocatedMemorySize();
    EXPECT_GE(jobUsed, 2u << 20);
    m->Deallocate(big, kMemTempAlloc);
    EXPECT_LT(job->GetAllocatedMemorySize(), jobUsed);

    std::thread([&] {
        void* p = ALLOC(*m, kMemTempAlloc, 128, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(OwnerName(*m, p), "ALLOC_DEFAULT");
        // Without a stack, growing the block must also stay with the default allocator, and
        // freeing it under the temp label must still reach that owner.
        void* r = m->Reallocate(p, 256, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        EXPECT_EQ(OwnerName(*m, r), "ALLOC_DEFAULT");
        m->Deallocate(r, kMemTempAlloc);
        EXPECT_EQ(m->FindOwner(r), nullptr);

        // Binds a stack of 65536 bytes to this thread. The next 128 bytes fit on it, while 131072
        // can't and go to the overflow label's allocator.
        m->ThreadInitialize(64 << 10);
        void* s = ALLOC(*m, kMemTempAlloc, 128, 16);
        EXPECT_EQ(OwnerName(*m, s), "ALLOC_TEMP_THREAD");
        void* o = ALLOC(*m, kMemTempAlloc, 128 << 10, 16);
        EXPECT_TRUE(m->GetAllocator(kMemTempOverflow)->Contains(o));
        m->Deallocate(o, kMemTempAlloc);
        m->Deallocate(s, kMemTempAlloc);
        // On a second thread this gives up that thread's stack only, and the manager stays active.
        // The same call on the main thread shuts the manager down, as the lifecycle test shows.
        m->ThreadCleanup();
        EXPECT_TRUE(m->IsActive());
    }).join();
    EXPECT_TRUE(m->IsActive());
}

TEST(MemoryManager, LifecycleFromBootstrapToCleanup)
{
    // Passing false leaves the main thread uninitialised, so requests under any label, the temp
    // one included, are served by the bootstrap allocator.
    PrivateManager m(false);
    EXPECT_FALSE(m->IsActive());
    void* early = ALLOC(*m, kMemString, 64, 16);
    void* earlyTemp = ALLOC(*m, kMemTempAlloc, 64, 16);
    EXPECT_EQ(m->FindOwner(early), m->GetBootstrapAllocator());
    EXPECT_EQ(m->FindOwner(earlyTemp), m->GetBootstrapAllocator());
    memcpy(early, "early", 6);

    m->InitializeMainThread();
    ASSERT_TRUE(m->IsActive());
    EXPECT_TRUE(m->IsMainThreadInitialized());
    // Bootstrap blocks can be freed or moved under any label above 4.
    m->Deallocate(earlyTemp, kMemDefault);
    EXPECT_FALSE(m->GetBootstrapAllocator()->Contains(earlyTemp));
    // Reallocating under a normal label moves the block from the bootstrap heap to the default
    // allocator, and the text has to come along.
    early = m->Reallocate(early, 128, 16, kMemString, kAllocateOptionNone, __FILE__, __LINE__);
    EXPECT_EQ(OwnerName(*m, early), "ALLOC_DEFAULT");
    EXPECT_STREQ(static_cast<char*>(early), "early");

    m->FrameMaintenance(false);
    auto* job = static_cast<ThreadsafeLinearAllocator*>(m->GetAllocator(kMemTempJobAlloc));
    // One round of maintenance on the manager must reach the job allocator and advance its frame
    // by exactly one.
    EXPECT_EQ(job->GetFrame(), 1);

    void* lateDefault = ALLOC(*m, kMemString, 64, 16);
    void* lateTexture = ALLOC(*m, kMemTexture, 64, 16);
    void* lateNew = ALLOC(*m, kMemNewDelete, 64, 16);
    // The pointer is saved now because, after the cleanup, looking up the label gives the
    // bootstrap allocator instead.
    BaseAllocator* defaultAllocator = m->FindOwner(lateDefault);

    m->ThreadCleanup();
    EXPECT_FALSE(m->IsActive());
    EXPECT_EQ(m->GetAllocatorCount(), 0);
    EXPECT_EQ(m->GetAllocator(kMemString), m->GetBootstrapAllocator());
    // Requests are served by the bootstrap allocator from now on.
    void* after = ALLOC(*m, kMemTempAlloc, 64, 16);
    EXPECT_EQ(m->FindOwner(after), m->GetBootstrapAllocator());
    m->Deallocate(after, kMemTempAlloc);

    // Blocks of the retired allocators are still released when freed late,
    // and can be moved to the bootstrap heap.
    const uint64_t used = defaultAllocator->GetAllocatedMemorySize();
    m->Deallocate(lateDefault, kMemString);
    // The retired allocator still keeps its books: freeing this 64-byte block lowers its total by
    // 64, while the 128 bytes of early remain until later.
    EXPECT_EQ(defaultAllocator->GetAllocatedMemorySize(), used - 64);
    m->Deallocate(lateTexture, kMemTexture);
    EXPECT_EQ(m->FindOwner(lateTexture), nullptr);
    // A late reallocation takes the block from its retired owner and places the new one on the
    // bootstrap heap, where the label now leads.
    lateNew = m->Reallocate(lateNew, 256, 16, kMemNewDelete, kAllocateOptionNone, __FILE__, __LINE__);
    EXPECT_EQ(m->FindOwner(lateNew), m->GetBootstrapAllocator());
    m->Deallocate(lateNew, kMemNewDelete);
    m->Deallocate(early, kMemString);
    // The count reaches zero only now, because early was the last block left with the default
    // allocator.
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), 0);

    // Initialisation does not run a second time.
    m->InitializeMainThread();
    m->ThreadInitialize(1 << 16);
    EXPECT_FALSE(m->IsActive());
}

TEST(MemoryManager, DebugAllocatorOptionServesEveryLabel)
{
    struct Case
    {
        const char* value;
        int mode;
    };
    // The lambda captures nothing, so the value for the current row reaches it through a static.
    // It has to be set before the manager is built.
    static const char* s_Value = nullptr;
    auto query = [](const char* name, char* value, size_t size) {
        // Answering false means that the option isn't set. That is how the last manager in this
        // test comes up without the debug allocator.
        if (strcmp(name, "debugallocator") != 0 || s_Value == nullptr)
            return false;
        snprintf(value, size, "%s", s_Value);
        return true;
    };
    // Only "0" and "1" select modes 0 and 1. Other text, such as "yes", gives mode 2 just as "2"
    // does.
    for (const Case c : {Case{"0", 0}, Case{"1", 1}, Case{"", 2}, Case{"2", 2}, Case{"yes", 2}})
    {
        SCOPED_TRACE(c.value);
        s_Value = c.value;
        PrivateManager m(true, false, query);
        EXPECT_TRUE(m->IsDebugAllocatorForAll());
        // The debug allocator takes the place of the others. The per-thread stack is still
        // registered, but the temp label no longer leads to it, as the loop below shows.
        EXPECT_EQ(RegisteredNames(*m), (std::vector<std::string>{"ALLOC_DEBUG", "ALLOC_TEMP_THREAD"}));
        auto* debug = static_cast<DebugAllocator*>(m->GetRegisteredAllocator(0));
        EXPECT_EQ(debug->GetProtectionMode(), c.mode);
        for (MemLabelId label : {kMemTempAlloc, kMemTempJobAlloc, kMemString, kMemNewDelete, kMemBootstrap})
        {
            EXPECT_EQ(m->GetAllocator(label), debug);
            void* p = ALLOC(*m, label, 40, 16);
            EXPECT_TRUE(debug->Contains(p)) << GetMemLabelName(label);
            m->Deallocate(p, label);
            EXPECT_FALSE(debug->Contains(p));
        }
    }
    s_Value = nullptr;
    PrivateManager plain(true, false, query);
    EXPECT_FALSE(plain->IsDebugAllocatorForAll());
}

TEST(MemoryManager, MayFailRequestsAnswerNullSilently)
{
    PrivateManager m;
    LogCapture log;
    for (MemLabelId label : {kMemString, kMemNewDelete, kMemTempAlloc, kMemTempJobAlloc, kMemTexture, MemLabelId{150}})
    {
        SCOPED_TRACE(GetMemLabelName(label));
        EXPECT_EQ(m->Allocate(kHugeSize, 16, label, kAllocateOptionReturnNullIfOutOfMemory, "x", 1), nullptr);
        // Label 150 has no allocator of its own, so its block is made under the string label. The
        // failing reallocation is still tried with the custom label.
        void* p = ALLOC(*m, label == MemLabelId{150} ? kMemString : label, 32, 16);
        memcpy(p, "kept", 5);
        // When the larger size can't be had, the caller keeps the old block with its contents and
        // must still free it.
        EXPECT_EQ(m->Reallocate(p, kHugeSize, 16, label, kAllocateOptionReturnNullIfOutOfMemory, "x", 1), nullptr);
        EXPECT_STREQ(static_cast<char*>(p), "kept");
        m->Deallocate(p, label);
    }
    EXPECT_TRUE(log.Take().empty());

    // A size whose padded total overflows is refused with a warning.
    for (size_t size : {SIZE_MAX, SIZE_MAX - 65536 - 15, SIZE_MAX - 65536})
    {
        // The smallest size here is SIZE_MAX - 65536 - 15. Adding 65536 + 16 to it makes SIZE_MAX
        // + 1, which wraps to 0.
        EXPECT_EQ(m->Allocate(size, 16, kMemString, kAllocateOptionReturnNullIfOutOfMemory, "x", 1), nullptr);
        const auto entries = log.Take();
        // One entry per round shows that each refusal is logged once and that nothing is left over
        // from the round before.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, "Overflow in memory allocator.");
        EXPECT_EQ(entries[0].mode, kScriptingWarning);
    }
    // One byte below the limit passes the overflow test (and fails as out of memory).
    EXPECT_EQ(m->Allocate(SIZE_MAX - 65536 - 16, 16, kMemString, kAllocateOptionReturnNullIfOutOfMemory, "x", 1), nullptr);
    EXPECT_TRUE(log.Take().empty());
}

TEST(MemoryManagerDeathTest, OutOfMemoryIsReportedAndStops)
{
    struct Case
    {
        MemLabelId label;
        const char* name;
    };
    for (const Case c : {Case{kMemString, "String"}, Case{kMemNewDelete, "NewDelete"}, Case{kMemTempJobAlloc, "TempJobAlloc"}, Case{MemLabelId{151}, "Custom"}})
    {
        SCOPED_TRACE(c.name);
        // The manager is built inside the statement, so the parent process never holds one. The
        // expected text ends with the overview of allocators in their order of registration. The
        // figures are matched as any number, because they depend on what was allocated before. The
        // text is a regular expression, hence the escaped dots and brackets.
        ZERUZ_EXPECT_DEATH(
            {
                PrivateManager m;
                m->Allocate(kHugeSize, 16, c.label, kAllocateOptionNone, "some/file.cpp", 77);
            },
            std::string("Could not allocate memory: System out of memory!\nTrying to allocate: ") + std::to_string(kHugeSize) + "B with 16 alignment\\. MemoryLabel: " + c.name +
                "\nAllocation happened at: Line:77 in some/file\\.cpp\nMemory overview\n\n\\[ ALLOC_DEFAULT \\] used: [0-9]+B \\| peak: [0-9]+B \\| reserved: [0-9]+B \n\\[ ALLOC_TEMP_JOB \\]");
    }
    // Calls the report directly with a small size, so the wording is checked without any request
    // failing. The line number comes before the file name here: 12 and "x" print as Line:12 in x.
    ZERUZ_EXPECT_DEATH(
        {
            PrivateManager m;
            m->ReportOutOfMemory(64, 16, kMemString, 12, "x");
        },
        "Trying to allocate: 64B with 16 alignment\\. MemoryLabel: String\nAllocation happened at: Line:12 in x\n");
    // The same size is refused with a mere warning when the caller accepts null. Without that
    // option it ends the process.
    ZERUZ_EXPECT_DEATH(
        {
            PrivateManager m;
            m->Allocate(SIZE_MAX - 65536 - 15, 16, kMemString, kAllocateOptionNone, "x", 1);
        },
        "Overflow in memory allocator\\.");
    ZERUZ_EXPECT_DEATH(
        {
            PrivateManager m;
            void* p = ALLOC(*m, kMemString, 16, 16);
            m->Reallocate(p, kHugeSize, 16, kMemString, kAllocateOptionNone, "y", 2);
        },
        "MemoryLabel: String\nAllocation happened at: Line:2 in y");
}

TEST(MemoryManager, MallocOnlyRoutesEveryLabelToTheHeap)
{
    PrivateManager m(true, true);
    for (MemLabelId label : {kMemTempAlloc, kMemTempJobAlloc, kMemString, kMemNewDelete, kMemTexture})
    {
        uint8_t* p = static_cast<uint8_t*>(ALLOC(*m, label, 100, 64));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        // In this mode no allocator tracks the block, so it has no owner. Reallocating and freeing
        // must therefore work without finding one.
        EXPECT_EQ(m->FindOwner(p), nullptr);
        memset(p, 7, 100);
        // The alignment rises from 64 to 256 along with the size. Byte 99 is the last one that was
        // written, so finding 7 there shows the copy reached the end of the old contents.
        p = static_cast<uint8_t*>(m->Reallocate(p, 100000, 256, label, kAllocateOptionNone, __FILE__, __LINE__));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 256, 0u);
        EXPECT_EQ(p[99], 7);
        m->Deallocate(p, label);
    }
}

TEST(MemoryManager, JobBlockSizeFollowsPhysicalMemory)
{
    // Below 2048 MB of memory the block size is 0x40000, or 256 KiB; from 2048 on it is 0x100000,
    // or 1 MiB. The values 2047 and 2048 fix the boundary.
    EXPECT_EQ(MemoryManager::TempJobBlockSize(512), 0x40000);
    EXPECT_EQ(MemoryManager::TempJobBlockSize(2047), 0x40000);
    EXPECT_EQ(MemoryManager::TempJobBlockSize(2048), 0x100000);
    EXPECT_GT(GetPhysicalMemoryMBForMemoryManager(), 0u);
    PrivateManager m;
    auto* job = static_cast<ThreadsafeLinearAllocator*>(m->GetAllocator(kMemTempJobAlloc));
    // Block 0 can be asked for before any job allocation, so the first block exists as soon as the
    // manager is ready.
    EXPECT_EQ(job->GetBlockSizeOf(0), MemoryManager::TempJobBlockSize(GetPhysicalMemoryMBForMemoryManager()));
}
