/*
 * Drives the heap-backed allocators, the stack allocator and its per-thread wrapper through
 * allocate, reallocate and free, and compares addresses, contents and statistics after the steps.
 * Blocks are written with a seeded pattern before a move and checked afterwards, so a lost or
 * shifted copy shows up. Some tests also read the header bytes in front of a block, or provoke a
 * fault in a child process, since the public calls alone can't show layout or guard pages. Tests
 * that need labels or a fallback build their own private manager, which has to outlive the
 * allocators given a pointer to it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Memory/DebugAllocator.h"
#include "Runtime/Memory/DefaultAllocator.h"
#include "Runtime/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Memory/TLSAllocator.h"
#include "tests/Runtime/Memory/MemoryTestSupport.h"
#include "tests/support/DeathTest.h"

using memory_test::PrivateManager;

namespace
{
// Turns a pointer into an integer, so that remainders and distances can be worked out without
// pointer arithmetic across unrelated blocks.
uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Byte i becomes seed + i * 7, cut to 8 bits: seed 3 gives 3, 10, 17 and so on. As 7 is odd, the
// pattern repeats only after 256 bytes, so a copy shifted by a few bytes fails in Holds.
void Fill(void* p, size_t n, uint8_t seed)
{
    for (size_t i = 0; i < n; ++i)
        static_cast<uint8_t*>(p)[i] = static_cast<uint8_t>(seed + i * 7);
}

// Recomputes the pattern of Fill, so n and seed must match what was filled. After a reallocation
// callers pass the smaller of the old and new sizes, because nothing beyond that was carried over.
// An n of 0 answers true.
bool Holds(const void* p, size_t n, uint8_t seed)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<const uint8_t*>(p)[i] != static_cast<uint8_t>(seed + i * 7))
            return false;
    return true;
}
}

// The heap-backed allocators share one contract: aligned blocks, exact
// membership, sizes, contents kept over reallocation, single release.
TEST(HeapAllocators, AllocateReallocateAndMembershipFollowTheContract)
{
    struct Case
    {
        size_t size;
        int alignment;
        size_t grown;
        int newAlignment;
    };
    // Besides growing and shrinking, the rows change the alignment in both directions. The 4000 to
    // 10 row shrinks while the alignment rises from 64 to 256, so keeping the old address is right
    // only if it happens to fit. The row of size 0 still has to give a real block.
    const Case cases[] = {{1, 1, 100, 16}, {24, 8, 8, 16}, {100, 16, 5000, 64}, {4000, 64, 10, 256}, {64, 256, 70000, 32}, {0, 16, 33, 4096}, {10, 16384, 20, 16}};

    DefaultAllocator def("ALLOC_DEFAULT");
    IphoneNewLabelAllocator heap("IOS new_delete");
    DebugAllocator debug("ALLOC_DEBUG");
    BaseAllocator* allocators[] = {&def, &heap, &debug};

    for (BaseAllocator* a : allocators)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(a->GetName()) + " size " + std::to_string(c.size) + " alignment " + std::to_string(c.alignment));
            void* p = a->Allocate(c.size, c.alignment);
            ASSERT_NE(p, nullptr);
            // The promised alignment is the rounded one: a request for 1 or 8 is held to 16, not
            // to its own smaller value.
            EXPECT_EQ(Addr(p) % AlignTo16Multiple(c.alignment), 0u);
            EXPECT_TRUE(a->Contains(p));
            // Only the start of a block counts as a member. The address 16 bytes on is refused
            // both inside a block, as with size 100, and beyond its end, as with size 1.
            EXPECT_FALSE(a->Contains(static_cast<uint8_t*>(p) + 16));
            // The new_delete heap may report more than was asked for, so it gets a lower bound.
            // The other two must give back the requested size exactly, 0 included.
            if (a != &heap)
            {
                EXPECT_EQ(a->GetPtrSize(p), c.size);
            }
            else
            {
                EXPECT_GE(a->GetPtrSize(p), c.size);
            }
            Fill(p, c.size, 3);

            void* q = a->Reallocate(p, c.grown, c.newAlignment);
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(Addr(q) % AlignTo16Multiple(c.newAlignment), 0u);
            // For 100 to 5000 the first 100 bytes must survive, for 4000 to 10 only the first 10.
            EXPECT_TRUE(Holds(q, std::min(c.size, c.grown), 3));
            EXPECT_TRUE(a->Contains(q));
            // If the block stayed in place, p equals q and is still live, so asking whether the
            // old address was forgotten makes sense only after a move.
            if (q != p)
            {
                EXPECT_FALSE(a->Contains(p));
            }

            EXPECT_TRUE(a->TryDeallocate(q));
            EXPECT_FALSE(a->Contains(q));
            // The first release ended the membership, so the second is declined with false instead
            // of freeing the address twice.
            EXPECT_FALSE(a->TryDeallocate(q));
        }
        // Checked once per allocator after its whole table, so a byte or block miscounted in one
        // of the seven rows would still show here.
        EXPECT_EQ(a->GetNumberOfAllocations(), 0);
        EXPECT_EQ(a->GetAllocatedMemorySize(), 0u);
    }

    // Nothing foreign is ever claimed: stack addresses, blocks of another
    // allocator, plain heap blocks.
    int local = 0;
    void* foreign = malloc(64);
    // This block belongs to def, which is why the loop leaves def out of the last check. It also
    // shows that heap-backed allocators don't claim each other's blocks.
    void* other = def.Allocate(32, 16);
    for (BaseAllocator* a : allocators)
    {
        EXPECT_FALSE(a->Contains(&local)) << a->GetName();
        EXPECT_FALSE(a->Contains(foreign)) << a->GetName();
        EXPECT_FALSE(a->Contains(nullptr)) << a->GetName();
        if (a != &def)
        {
            EXPECT_FALSE(a->Contains(other)) << a->GetName();
        }
    }
    free(foreign);
    def.Deallocate(other);
}

TEST(DefaultAllocator, StatisticsAndHeaderLayout)
{
    DefaultAllocator a("ALLOC_DEFAULT");
    EXPECT_GT(a.GetAllocatorIdentifier(), 16);
    void* p = a.Allocate(100, 64);
    void* q = a.Allocate(28, 16);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    // The size word holds size x 2 with bit 0 set when there is padding; the
    // padding word holds length x 2 + 1.
    uint64_t word;
    // The size word fills the 8 bytes directly in front of the block. For 100 bytes it reads 200
    // without padding or 201 with it, and the shift gives 100 either way. Copying with memcpy
    // avoids reading through a wrongly typed pointer.
    memcpy(&word, static_cast<uint8_t*>(p) - 8, sizeof(word));
    EXPECT_EQ(word >> 1, 100u);
    // Whether padding is needed depends on the address the heap returned, so both outcomes are
    // accepted. The 4-byte padding word sits just below the size word, at p - 12. A padding of 48
    // is stored as 97: bit 0 is set, and 97 >> 1 gives 48, a multiple of 8.
    if (word & 1)
    {
        uint32_t pad;
        memcpy(&pad, static_cast<uint8_t*>(p) - 12, sizeof(pad));
        EXPECT_EQ(pad & 1, 1u);
        EXPECT_EQ((pad >> 1) % 8, 0u);
    }
    EXPECT_EQ(a.GetNumberOfAllocations(), 2);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 128u);
    EXPECT_EQ(a.GetPeakAllocatedMemorySize(), 128u);
    // Reserved memory is the 100 + 28 requested bytes plus a fixed cost for each block. Padding
    // varies with the address and may show only in the overhead figure, so that one is given a
    // lower bound.
    EXPECT_EQ(a.GetReservedMemorySize(), 128u + 2 * DefaultAllocator::kBlockOverhead);
    EXPECT_GE(a.GetAllocatorOverheadSize(), 2 * DefaultAllocator::kBlockOverhead);
    a.Deallocate(p);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 28u);
    // Freeing lowers the used bytes to 28, but the peak keeps the highest total reached.
    EXPECT_EQ(a.GetPeakAllocatedMemorySize(), 128u);
    a.Deallocate(q);
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
}

// Blocks change one packed word per thread; a thread that frees blocks it
// did not allocate holds negative totals, and reallocation changes only the
// bytes.  Every phase must read back exactly, from either thread.
TEST(DefaultAllocator, StatisticsStayExactWhenBlocksMoveBetweenThreads)
{
    DefaultAllocator a("ALLOC_DEFAULT");
    const uint64_t k = DefaultAllocator::kBlockOverhead;
    // Compares the totals with values worked out by the test. It refers to no thread, so the same
    // call serves both sides. The peak is only bounded from below, because used bytes fall and
    // rise again between phases.
    auto expectTotals = [&](uint64_t used, int32_t count, const char* phase) {
        EXPECT_EQ(a.GetAllocatedMemorySize(), used) << phase;
        EXPECT_EQ(a.GetNumberOfAllocations(), count) << phase;
        EXPECT_EQ(a.GetReservedMemorySize(), used + static_cast<uint64_t>(count) * k) << phase;
        EXPECT_GE(a.GetAllocatorOverheadSize(), static_cast<uint64_t>(count) * k) << phase;
        EXPECT_GE(a.GetPeakAllocatedMemorySize(), used) << phase;
    };

    // These add up to 1 + 28 + 100 + 4096 + 1048576 = 1052801 bytes in five blocks.
    const size_t sizes[] = {1, 28, 100, 4096, size_t(1) << 20};
    std::vector<void*> blocks;
    uint64_t used = 0;
    for (size_t n : sizes)
    {
        blocks.push_back(a.Allocate(n, 16));
        ASSERT_NE(blocks.back(), nullptr);
        used += n;
    }
    expectTotals(used, 5, "allocated on the main thread");

    void* theirs = nullptr;
    // The first four blocks, 4225 bytes, are freed by a thread that allocated none of them,
    // leaving one block of 1048576 bytes. Joining straight away makes theirs readable on the main
    // thread and keeps the phases from overlapping.
    std::thread([&] {
        // This thread's own word goes below zero.
        for (int i = 0; i < 4; ++i)
            a.Deallocate(blocks[i]);
        expectTotals(sizes[4], 1, "freed on a second thread, read there");
        theirs = a.Allocate(5000, 64);
        // A failed ASSERT leaves only this lambda, not the test, so the main thread would still go
        // on to the checks after the join.
        ASSERT_NE(theirs, nullptr);
        expectTotals(sizes[4] + 5000, 2, "allocated on the second thread");
    }).join();
    expectTotals(sizes[4] + 5000, 2, "read back on the main thread");

    // Growing from 5000 to 70000 bytes on another thread than the one that allocated adds 65000 to
    // the total and leaves the count at 2.
    void* moved = a.Reallocate(theirs, 70000, 16);
    ASSERT_NE(moved, nullptr);
    expectTotals(sizes[4] + 70000, 2, "reallocated on the main thread");
    void* shrunk = a.Reallocate(blocks[4], 10, 16);
    ASSERT_NE(shrunk, nullptr);
    expectTotals(10 + 70000, 2, "shrunk on the main thread");

    // The block was last resized on the main thread and is released on a third one, so the final
    // zero has to come from summing several threads' shares.
    std::thread([&] { a.Deallocate(moved); }).join();
    a.Deallocate(shrunk);
    expectTotals(0, 0, "all freed");
}

TEST(LowLevelAllocator, CallocOverflowIsReportedAndFatal)
{
    void* p = LowLevelAllocator::Calloc(4, 8);
    ASSERT_NE(p, nullptr);
    // Byte 31 is the last of 4 * 8 bytes, so the zeroing has to cover the whole product and not
    // just one element.
    EXPECT_EQ(static_cast<uint8_t*>(p)[31], 0);
    LowLevelAllocator::Free(p);
    // Three times SIZE_MAX / 2 doesn't fit in size_t. Without a check the wrapped product would
    // ask for a smaller block than the caller expects.
    ZERUZ_EXPECT_DEATH(LowLevelAllocator::Calloc(SIZE_MAX / 2, 3), "Overflow in memory allocator\\.");
}

// The death test's child says whether the fault came at the address it was
// told to expect, then dies of the signal.
std::atomic<uintptr_t> g_ExpectedFault{0};
// Uses write because it may be called inside a signal handler, which buffered output may not.
// Restoring the default action before raising the signal again lets the process die of it, so the
// parent sees a real segmentation fault and not a normal exit.
void ReportFault(int signal, siginfo_t* info, void*)
{
    const bool there = Addr(info->si_addr) == g_ExpectedFault.load();
    const char* text = there ? "write fault at the guard page\n" : "write fault elsewhere\n";
    (void)!write(2, text, std::strlen(text));
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// A one-byte write at `at` stops the process with a segmentation fault at
// exactly that address, the guard page's: not some other crash.
void ExpectGuardPageFault(volatile uint8_t* at)
{
    // The statement runs in a child process, so neither the stored address nor the handler reaches
    // the parent. Both must be in place before the write. The signal and the message are matched
    // together: the signal alone would also accept a crash at some other address.
    EXPECT_EXIT(
        {
            g_ExpectedFault.store(Addr(const_cast<uint8_t*>(at)));
            struct sigaction action = {};
            action.sa_sigaction = &ReportFault;
            action.sa_flags = SA_SIGINFO;
            sigaction(SIGSEGV, &action, nullptr);
            *at = 1;
        },
        testing::KilledBySignal(SIGSEGV), "write fault at the guard page\n");
}

TEST(DebugAllocator, GuardPageStopsOverrunsByProtectionMode)
{
    struct Case
    {
        int mode;
        bool dies;
    };
    // In modes 2 and 1 a write past the end must kill the process, in mode 0 it must go through.
    // Each mode gets a fresh allocator, and the mode is set before the first block is made.
    for (const Case c : {Case{2, true}, Case{1, true}, Case{0, false}})
    {
        SCOPED_TRACE(c.mode);
        DebugAllocator a("ALLOC_DEBUG");
        a.SetProtectionMode(c.mode);
        volatile uint8_t* p = static_cast<volatile uint8_t*>(a.Allocate(64, 16));
        ASSERT_NE(p, nullptr);
        // The last byte of the block must be writable in each mode. The pointer is volatile so
        // that these stores aren't optimised away.
        p[63] = 1;
        if (c.dies)
        {
            // As 64 is a multiple of the alignment, there is no slack and the first byte after the
            // block is already on the guard page.
            ExpectGuardPageFault(p + 64);
        }
        else
        {
            p[64] = 1;
            EXPECT_EQ(p[64], 1);
        }
        a.Deallocate(const_cast<uint8_t*>(p));
    }
    // Sizes that are no multiple of the alignment leave less than one
    // alignment of slack before the guard page.
    DebugAllocator a("ALLOC_DEBUG");
    for (size_t size : {1u, 60u, 100u, 4095u})
    {
        uint8_t* p = static_cast<uint8_t*>(a.Allocate(size, 16));
        // Measures the distance from the end of the block to the next page boundary; the outer
        // remainder turns a full page into 0. With 16-byte alignment, size 100 takes up 112 bytes
        // and leaves 12, size 60 leaves 4 and size 4095 leaves 1.
        const size_t slack = (static_cast<size_t>(getpagesize()) - (Addr(p + size) % getpagesize())) % getpagesize();
        EXPECT_LT(slack, 16u) << size;
        a.Deallocate(p);
    }
    EXPECT_EQ(a.GetReservedMemorySize(), 0u);
}

TEST(StackAllocator, PlacesAllocationsBackToBackAndReclaimsInLifoOrder)
{
    PrivateManager manager;
    StackAllocator s(1 << 20, kMemTempOverflow, "ALLOC_TEMP_THREAD", manager.get());
    const uintptr_t block = Addr(s.GetBlock());

    uint8_t* a = static_cast<uint8_t*>(s.Allocate(100, 16));
    uint8_t* b = static_cast<uint8_t*>(s.Allocate(100, 16));
    uint8_t* c = static_cast<uint8_t*>(s.Allocate(10, 64));
    EXPECT_EQ(Addr(a), block + 16);
    // Each block is preceded by 16 bytes of its own. Counting from the start of the stack, a lies
    // at 16 and ends at 116, which rounds up to 128, and 16 more puts b at 144.
    EXPECT_EQ(Addr(b), (Addr(a) + 100 + 15) / 16 * 16 + 16);
    EXPECT_EQ(Addr(c) % 64, 0u);
    EXPECT_EQ(s.GetNumberOfAllocations(), 3);
    EXPECT_EQ(s.GetAllocatedMemorySize(), 210u);
    // Three blocks at 16 bytes each. The gaps left by rounding and by the 64-byte alignment of c
    // aren't counted.
    EXPECT_EQ(s.GetAllocatorOverheadSize(), 48u);

    // Free orders and when the stack becomes empty.
    struct Order
    {
        int first, second, third;
    };
    // Index 0 is the lowest block and 2 the top one. The first two orders keep the top block until
    // last, the third unwinds from the top, and the fourth frees the middle block last.
    const Order orders[] = {{1, 0, 2}, {0, 1, 2}, {2, 1, 0}, {0, 2, 1}};
    for (const Order& o : orders)
    {
        // Elements of a braced list are evaluated from left to right, so p[0] is sure to be the
        // lowest address.
        uint8_t* p[3] = {static_cast<uint8_t*>(s.Allocate(32, 16)), static_cast<uint8_t*>(s.Allocate(32, 16)), static_cast<uint8_t*>(s.Allocate(32, 16))};
        uint8_t* next = nullptr;
        s.Deallocate(p[o.first]);
        s.Deallocate(p[o.second]);
        // Space comes back only once everything above it is gone.
        next = static_cast<uint8_t*>(s.Allocate(8, 16));
        // Order 2, 1, 0 has freed the top two, so the new block lands on p[1]. Order 0, 2, 1 has
        // freed only the top, so it lands on p[2], although p[0] is free as well. In the other two
        // orders p[2] is live and the new block goes above it.
        const bool topFreed = o.first == 2 || o.second == 2;
        const bool middleFreed = o.first == 1 || o.second == 1;
        if (topFreed && middleFreed)
        {
            EXPECT_EQ(next, p[1]);
        }
        else if (topFreed)
            EXPECT_EQ(next, p[2]);
        else
        {
            EXPECT_GT(next, p[2]);
        }
        s.Deallocate(next);
        s.Deallocate(p[o.third]);
        // With all three gone the top is back where the round began, above the still live a, b and
        // c. The next round depends on that.
        EXPECT_EQ(s.Allocate(32, 16), p[0]) << o.first << o.second << o.third;
        s.Deallocate(p[0]);
    }
    s.Deallocate(c);
    s.Deallocate(b);
    s.Deallocate(a);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(s.GetNumberOfAllocations(), 0);
}

TEST(StackAllocator, OverflowGoesToTheFallbackLabelAndComesBack)
{
    PrivateManager manager;
    BaseAllocator* fallback = manager->GetAllocator(kMemTempOverflow);
    StackAllocator s(4096, kMemTempOverflow, "ALLOC_TEMP_THREAD", manager.get());
    // After these 4000 bytes and their 16-byte header only 80 of the 4096 bytes are left, so the
    // following request for 200 can't fit.
    void* small = s.Allocate(4000, 16);
    void* big = s.Allocate(200, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(fallback->Contains(big));
    // The stack also answers for blocks it passed on, so callers can hand them back to it without
    // knowing where they live.
    EXPECT_TRUE(s.Contains(big));
    EXPECT_EQ(s.GetPtrSize(big), 200u);
    Fill(big, 200, 9);

    // Reallocation of a fallback block stays with the fallback allocator.
    void* bigger = s.Reallocate(big, 3000, 16);
    EXPECT_TRUE(fallback->Contains(bigger));
    EXPECT_TRUE(Holds(bigger, 200, 9));

    EXPECT_TRUE(s.TryDeallocate(bigger));
    EXPECT_FALSE(fallback->Contains(bigger));
    s.Deallocate(small);
    EXPECT_TRUE(s.IsEmpty());
    // A pointer neither the stack nor its fallback owns is declined.
    int local = 0;
    EXPECT_FALSE(s.TryDeallocate(&local));
    EXPECT_FALSE(s.Contains(&local));
}

TEST(StackAllocator, ReallocateGrowsTheTopInPlaceAndMovesOthers)
{
    PrivateManager manager;
    StackAllocator s(1 << 16, kMemTempOverflow, "ALLOC_TEMP_THREAD", manager.get());
    struct Case
    {
        bool top;
        size_t from, to;
        bool samePointer;
    };
    // The top block grows and shrinks in place, and a lower block can shrink in place. Growing a
    // lower block would run into the one above, so it has to move. The last row asks for 131072
    // bytes from a stack of 65536, so even the top block has to leave.
    const Case cases[] = {{true, 100, 1000, true}, {true, 1000, 10, true}, {false, 100, 50, true}, {false, 100, 1000, false}, {true, 100, 1 << 17, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + (c.top ? " top" : " below top"));
        void* p = s.Allocate(c.from, 16);
        void* above = c.top ? nullptr : s.Allocate(16, 16);
        Fill(p, c.from, 5);
        void* q = s.Reallocate(p, c.to, 16);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q == p, c.samePointer);
        EXPECT_TRUE(Holds(q, std::min(c.from, c.to), 5));
        EXPECT_EQ(s.GetPtrSize(q), c.to);
        s.Deallocate(q);
        // In the rows for the top block this pointer is null, and the call must leave the stack
        // empty and its totals at zero.
        s.Deallocate(above);
        EXPECT_TRUE(s.IsEmpty());
        EXPECT_EQ(s.GetAllocatedMemorySize(), 0u);
    }
}

TEST(StackAllocator, ReleaseAllEmptiesTheStack)
{
    PrivateManager manager;
    StackAllocator s(1 << 14, kMemTempJobAlloc, "ManagedTempMem", manager.get());
    void* a = s.Allocate(10, 16);
    s.Allocate(20, 16);
    s.Allocate(30, 16);
    s.Deallocate(a);
    s.ReleaseAll();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetNumberOfAllocations(), 0);
    EXPECT_EQ(s.GetAllocatedMemorySize(), 0u);
    // With one block freed out of order and two still live, the release must also reset the
    // position, so that the next block starts 16 bytes into the memory again.
    EXPECT_EQ(s.Allocate(8, 16), static_cast<const uint8_t*>(s.GetBlock()) + 16);
}

TEST(TLSAllocator, EachThreadUsesItsOwnStack)
{
    PrivateManager manager;
    TLSAllocator<StackAllocator>* tls = nullptr;
    // The wrapper is found by its registered name. The cast relies on that name being used for
    // this type alone.
    for (int i = 0; i < manager->GetAllocatorCount(); ++i)
        if (std::string(manager->GetRegisteredAllocator(i)->GetName()) == "ALLOC_TEMP_THREAD")
            tls = static_cast<TLSAllocator<StackAllocator>*>(manager->GetRegisteredAllocator(i));
    ASSERT_NE(tls, nullptr);
    EXPECT_TRUE(tls->IsAssigned());
    ASSERT_NE(tls->Current(), nullptr);
    const uint64_t mainReserved = tls->GetReservedMemorySize();
    EXPECT_EQ(mainReserved, MemoryManager::kMainThreadStackSize);

    void* mine = tls->Allocate(64, 16);
    ASSERT_NE(mine, nullptr);
    std::thread([&] {
        // Unbound threads have no stack: nothing is served or claimed.
        EXPECT_FALSE(tls->IsAssigned());
        EXPECT_EQ(tls->Allocate(64, 16), nullptr);
        EXPECT_FALSE(tls->Contains(mine));
        manager->ThreadInitialize(1 << 15);
        ASSERT_TRUE(tls->IsAssigned());
        EXPECT_EQ(tls->Current()->GetFallbackLabel(), kMemTempOverflow);
        void* theirs = tls->Allocate(64, 16);
        EXPECT_NE(theirs, mine);
        // Reserved memory is summed over all bound threads, here the main stack plus 32768 bytes,
        // while membership and the current stack are those of the calling thread.
        EXPECT_EQ(tls->GetReservedMemorySize(), mainReserved + (1 << 15));
        EXPECT_FALSE(tls->Contains(mine));
        EXPECT_TRUE(tls->TryDeallocate(theirs));
        // Unbinds the calling thread's stack, so it has to run on this thread and after the last
        // use of it. The reserved total then drops back to the main thread's share.
        manager->ThreadCleanup();
        EXPECT_FALSE(tls->IsAssigned());
    }).join();
    // The main thread's stack overflows to the job label, while the stack bound on the second
    // thread used the overflow label.
    EXPECT_EQ(tls->Current()->GetFallbackLabel(), kMemTempJobAlloc);
    EXPECT_EQ(tls->GetReservedMemorySize(), mainReserved);
    EXPECT_TRUE(tls->Contains(mine));
    EXPECT_TRUE(tls->TryDeallocate(mine));
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro tested above, while Clang answers through __has_feature. The nested test
// keeps a compiler that lacks __has_feature from having to parse the call.
#define ZERUZ_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZERUZ_TEST_ASAN 1
#endif
#endif

#if defined(ZERUZ_TEST_ASAN)
// Bytes the program must not touch are poisoned, so the sanitizer reports
// overruns into allocator padding and use of freed stack memory.
TEST(AllocatorPoisoning, PaddingAndFreedBytesAreReported)
{
    DefaultAllocator def("ALLOC_DEFAULT");
    std::vector<void*> blocks;
    uint8_t* padded = nullptr;
    size_t padding = 0;
    // Padding depends on where the heap places a block, so up to 64 blocks are tried until one has
    // at least 16 bytes of it. They all stay allocated meanwhile, since a freed address might
    // simply come back.
    for (int i = 0; i < 64 && padded == nullptr; ++i)
    {
        uint8_t* p = static_cast<uint8_t*>(def.Allocate(40, 256));
        blocks.push_back(p);
        uint32_t word;
        memcpy(&word, p - 12, sizeof(word));
        if ((word >> 1) >= 16)
        {
            padded = p;
            padding = word >> 1;
        }
    }
    ASSERT_NE(padded, nullptr);
    // With 48 bytes of padding this writes at p - 56, the lowest padding byte below the 8-byte
    // size word. The cast to a signed type is needed because negating a size_t would wrap to a
    // huge value.
    EXPECT_DEATH(static_cast<volatile uint8_t*>(padded)[-static_cast<ptrdiff_t>(8 + padding)] = 1, "use-after-poison");
    for (void* p : blocks)
        def.Deallocate(p);

    PrivateManager manager;
    StackAllocator s(1 << 16, kMemTempOverflow, "ALLOC_TEMP_THREAD", manager.get());
    volatile uint8_t* a = static_cast<uint8_t*>(s.Allocate(64, 16));
    void* b = s.Allocate(64, 16);
    a[63] = 1;
    // The block above is still live, so this space can't be handed out yet, but its bytes must
    // already count as off limits.
    s.Deallocate(const_cast<uint8_t*>(a));
    EXPECT_DEATH(a[0] = 1, "use-after-poison");
    s.Deallocate(b);
}
#endif
