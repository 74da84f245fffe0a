/*
 * Hands out slices of malloc'd blocks by adding to a 64-bit state word, and takes m_Lock only when
 * a block runs out or is reopened. Allocate reserves bytes, Finish writes a 16-byte header before
 * the returned pointer, and Deallocate checks that header and lowers the live count. SwitchBlocks
 * finds the next block; if it cannot, m_CurrentBlock becomes -1 and requests go to the overflow
 * calls until Deallocate empties a block. FrameMaintenance advances the frame number by which
 * headers and m_FrameCounts reveal old allocations.
 */
#include "Runtime/Memory/ThreadsafeLinearAllocator.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/AsanPoison.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
constexpr uint64_t kOneLive = uint64_t(1) << 32;
// Offset a block is parked at while a switch rebuilds it: beyond any block
// size, so racing reservations fail and take the slow path.
constexpr uint64_t kBusyOffset = uint64_t(1) << 30;
constexpr size_t kMaxDistance = (size_t(1) << 23) - 1;

uint32_t OffsetOf(uint64_t state) { return static_cast<uint32_t>(state); }
uint32_t LiveOf(uint64_t state) { return static_cast<uint32_t>(state >> 32); }

// Header word at p - 8: block index (8 bits), overflow (1), distance to the
// reservation start (23), magic (24), frame modulo 16 (4), permitted age (4).
struct HeaderWord
{
    // Block 2, distance 28, frame 5 and age 4 give 0x45D06F0D00003802: 28 << 9 plus 2 is 0x3802,
    // and the top byte holds age and frame.
    uint64_t bits;
    int BlockIndex() const { return static_cast<int>(bits & 0xFF); }
    bool Overflow() const { return (bits >> 8) & 1; }
    size_t Distance() const { return static_cast<size_t>((bits >> 9) & 0x7FFFFF); }
    uint32_t Magic() const { return static_cast<uint32_t>((bits >> 32) & 0xFFFFFF); }
    int Frame() const { return static_cast<int>((bits >> 56) & 0xF); }
    int Age() const { return static_cast<int>((bits >> 60) & 0xF); }
};

HeaderWord ReadWord(const void* p)
{
    HeaderWord w;
    memcpy(&w.bits, static_cast<const uint8_t*>(p) - 8, sizeof(w.bits));
    return w;
}

uint64_t ReadSize(const void* p)
{
    uint64_t s;
    memcpy(&s, static_cast<const uint8_t*>(p) - 16, sizeof(s));
    return s;
}

constexpr char kDebugHint[] = "To Debug, enable the define: TLA_DEBUG_STACK_LEAK in ThreadsafeLinearAllocator. This will output the callstacks of the leaked allocations";
}

// The block count is capped at 255 so that an index fits the header's 8 bits. blockSize must be
// positive, as SwitchBlocks divides by it, and below 2^28, as eight times it is kept in 32 bits.
// If the array cannot be allocated, m_CurrentBlock stays -1 and Allocate uses overflow.
ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlockCount, bool checkAges, const char* name, MemoryManager* manager)
    : BaseAllocator(name)
    , m_BlockSize(blockSize)
    , m_LargestRequest(blockSize * 8)
    , m_MaxBlockCount(maxBlockCount < 1 ? 1 : (maxBlockCount > 255 ? 255 : maxBlockCount))
    , m_CheckAges(checkAges)
    , m_Manager(manager)
{
    for (auto& c : m_FrameCounts)
        c.store(0, std::memory_order_relaxed);
    m_Blocks = static_cast<Block*>(malloc(sizeof(Block) * static_cast<size_t>(m_MaxBlockCount)));
    if (m_Blocks == nullptr)
    {
        m_MaxBlockCount = 0;
        return;
    }
    for (int i = 0; i < m_MaxBlockCount; ++i)
        new (&m_Blocks[i]) Block();
    std::lock_guard<std::mutex> lock(m_Lock);
    SwitchBlocks(0);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        const int64_t count = m_BlockCount.load(std::memory_order_relaxed);
        for (int64_t i = 0; i < count; ++i)
        {
            uint8_t* memory = m_Blocks[i].memory.load(std::memory_order_relaxed);
            // Deallocate leaves freed ranges poisoned, and the heap must get the block back
            // unpoisoned.
            UnpoisonMemory(memory, static_cast<size_t>(m_Blocks[i].size.load(std::memory_order_relaxed)));
            free(memory);
        }
        m_BlockCount.store(0, std::memory_order_relaxed);
    }
    if (m_Blocks != nullptr)
    {
        for (int i = 0; i < m_MaxBlockCount; ++i)
            m_Blocks[i].~Block();
        free(m_Blocks);
    }
}

MemoryManager& ThreadsafeLinearAllocator::Manager() const
{
    return m_Manager != nullptr ? *m_Manager : GetMemoryManager();
}

// The alignment argument is unused, since Finish aligns inside the reservation. An override must
// keep the addresses apart: this call returns the reservation start, which OverflowDeallocate gets
// back, while OverflowContains is asked about the caller's pointer.
void* ThreadsafeLinearAllocator::OverflowAllocate(size_t need, int)
{
    // May fail: a null result reaches the memory manager, which then reports
    // (or not) as the original caller asked.
    return Manager().Allocate(need, 16, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, "", 0);
}

void ThreadsafeLinearAllocator::OverflowDeallocate(void* p)
{
    Manager().Deallocate(p, kMemTempOverflow);
}

bool ThreadsafeLinearAllocator::OverflowContains(const void* p) const
{
    return m_OverflowRegistry.Contains(p);
}

// On success the block stays parked until the caller subtracts kBusyOffset. Subtracting, rather
// than storing 0, keeps what a racing Allocate has added meanwhile, which that thread takes off
// itself once it gets the lock.
bool ThreadsafeLinearAllocator::ResetIfIdle(Block& block)
{
    // Park the block at the busy offset only while it has no live
    // allocation; a reservation racing in after this fails harmlessly.
    uint64_t state = block.state.load(std::memory_order_acquire);
    if (LiveOf(state) != 0 || !block.state.compare_exchange_strong(state, kBusyOffset, std::memory_order_acq_rel))
        return false;
    block.wasted.store(0, std::memory_order_relaxed);
    return true;
}

// Call with m_Lock held. Tries in turn an idle block that is large enough, a new block, and an
// idle block replaced by another allocation; false means none worked and m_CurrentBlock is
// unchanged.
bool ThreadsafeLinearAllocator::SwitchBlocks(uint64_t minimumSize)
{
    const int64_t current = m_CurrentBlock.load(std::memory_order_relaxed);
    const int64_t count = m_BlockCount.load(std::memory_order_relaxed);
    int64_t smallestFree = -1;
    for (int64_t i = 0; i < count; ++i)
    {
        if (i == current)
            continue;
        Block& b = m_Blocks[i];
        if (LiveOf(b.state.load(std::memory_order_acquire)) != 0)
            continue;
        const int32_t size = b.size.load(std::memory_order_relaxed);
        if (smallestFree < 0 || size < m_Blocks[smallestFree].size.load(std::memory_order_relaxed))
            smallestFree = i;
        if (static_cast<uint64_t>(size) >= minimumSize && ResetIfIdle(b))
        {
            b.state.fetch_sub(kBusyOffset, std::memory_order_acq_rel);
            m_CurrentBlock.store(i, std::memory_order_release);
            return true;
        }
    }
    const uint64_t bs = static_cast<uint64_t>(m_BlockSize);
    // Rounds up to whole block sizes: with 65536 and a minimum of 100000, (100000 + 65535) / 65536
    // is 2, so 131072 bytes.
    const uint64_t newSize = bs >= minimumSize ? bs : (minimumSize + bs - 1) / bs * bs;
    if (count < m_MaxBlockCount)
    {
        uint8_t* memory = static_cast<uint8_t*>(malloc(newSize));
        if (memory == nullptr)
            return false;
        Block& b = m_Blocks[count];
        b.memory.store(memory, std::memory_order_relaxed);
        b.size.store(static_cast<int32_t>(newSize), std::memory_order_relaxed);
        b.wasted.store(0, std::memory_order_relaxed);
        b.state.store(0, std::memory_order_release);
        // The count rises only after the entry is filled, since FindBlock walks the entries
        // without the lock. m_CurrentBlock comes last, since Allocate reserves from it at once.
        m_BlockCount.store(count + 1, std::memory_order_release);
        m_CurrentBlock.store(count, std::memory_order_release);
        UpdateStatistics(0, 0, static_cast<int64_t>(newSize), 0);
        return true;
    }
    if (smallestFree >= 0 && m_Blocks[smallestFree].size.load(std::memory_order_relaxed) < m_LargestRequest)
    {
        Block& b = m_Blocks[smallestFree];
        if (!ResetIfIdle(b))
            return false;
        uint8_t* memory = static_cast<uint8_t*>(malloc(newSize));
        if (memory == nullptr)
        {
            b.state.fetch_sub(kBusyOffset, std::memory_order_acq_rel);
            return false;
        }
        uint8_t* old = b.memory.load(std::memory_order_relaxed);
        const int32_t oldSize = b.size.load(std::memory_order_relaxed);
        // Size first to 0, so that a concurrent range check never pairs the
        // new memory with the old size.
        b.size.store(0, std::memory_order_release);
        b.memory.store(memory, std::memory_order_release);
        b.size.store(static_cast<int32_t>(newSize), std::memory_order_release);
        UnpoisonMemory(old, static_cast<size_t>(oldSize));
        free(old);
        // Opened only now that memory and size are both in place; until here racing reservations
        // land past 2^30 and fail.
        b.state.fetch_sub(kBusyOffset, std::memory_order_acq_rel);
        m_CurrentBlock.store(smallestFree, std::memory_order_release);
        UpdateStatistics(0, 0, static_cast<int64_t>(newSize) - oldSize, 0);
        return true;
    }
    return false;
}

void* ThreadsafeLinearAllocator::Finish(uint8_t* reservation, size_t size, size_t a, int blockIndex)
{
    // p lands at least 16 and at most a + 15 bytes past the reservation, so the header fits before
    // it and size bytes fit after it. For a reservation at 0x1004 with a = 16, 0x1004 + 31 is
    // 0x1023, rounded down to 0x1020: distance 28, header from 0x1010.
    uint8_t* p = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(reservation) + a + 15) / a * a);
    const uint64_t distance = static_cast<uint64_t>(p - reservation);
    const int frame = m_Frame.load(std::memory_order_relaxed) & 15;
    uint64_t word = (blockIndex < 0 ? (uint64_t(1) << 8) : static_cast<uint64_t>(blockIndex)) | (distance << 9) | (uint64_t(kLiveMagic) << 32) | (static_cast<uint64_t>(frame) << 56) | (static_cast<uint64_t>(kPermittedAge) << 60);
    UnpoisonMemory(p - 16, size + 16);
    const uint64_t size64 = size;
    memcpy(p - 16, &size64, sizeof(size64));
    memcpy(p - 8, &word, sizeof(word));
    m_FrameCounts[frame].fetch_add(1, std::memory_order_relaxed);
    return p;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, int alignment)
{
    const size_t a = AlignTo16Multiple(static_cast<size_t>(alignment));
    // The header keeps the distance to the reservation start in 23 bits.
    if (a + 15 > kMaxDistance || size > (uint64_t(1) << 46))
        return nullptr;
    // Room for 16 header bytes and up to a - 1 of padding: 100 bytes with a = 16 reserve 131.
    const uint64_t need = size + a + 15;
    for (;;)
    {
        const int64_t c = m_CurrentBlock.load(std::memory_order_acquire);
        // An oversized request leaves the state untouched, so it does not use up a block that
        // smaller requests still fit.
        if (need > static_cast<uint64_t>(m_LargestRequest) || c < 0)
            break;
        Block& b = m_Blocks[c];
        // fetch_add returns the old state, so the sum is repeated to include this reservation.
        // From state 0, two needs of 131 give end offsets 131 and 262, and so starts 0 and 131.
        const uint64_t produced = b.state.fetch_add(need + kOneLive, std::memory_order_acq_rel) + need + kOneLive;
        const uint32_t newOffset = OffsetOf(produced);
        if (newOffset <= static_cast<uint32_t>(b.size.load(std::memory_order_acquire)))
            return Finish(b.memory.load(std::memory_order_acquire) + newOffset - need, size, a, static_cast<int>(c));

        std::unique_lock<std::mutex> lock(m_Lock);
        uint64_t expected = produced;
        // Succeeds only if the state is still the one this thread produced, and then takes back
        // bytes and live count together. A count left behind would keep the block from ever being
        // idle.
        if (!b.state.compare_exchange_strong(expected, produced - need - kOneLive, std::memory_order_acq_rel))
        {
            // Others reserved after us: keep offset - wasted equal to the
            // bytes really handed out.
            b.wasted.fetch_add(static_cast<int32_t>(need), std::memory_order_relaxed);
            b.state.fetch_sub(kOneLive, std::memory_order_acq_rel);
        }
        // Another thread may have switched while this one waited for the lock; then the loop just
        // retries.
        if (m_CurrentBlock.load(std::memory_order_relaxed) == c)
        {
            if (!SwitchBlocks(need))
            {
                // -1 sends later requests straight to overflow instead of adding to a full block.
                int64_t expectedCurrent = c;
                m_CurrentBlock.compare_exchange_strong(expectedCurrent, -1, std::memory_order_acq_rel);
                break;
            }
        }
    }
    // Raised before the address is handed out, because Contains asks the registry only when this
    // is at least 1.
    m_OverflowCount.fetch_add(1, std::memory_order_relaxed);
    uint8_t* reservation = static_cast<uint8_t*>(OverflowAllocate(need, 4));
    if (reservation == nullptr)
    {
        m_OverflowCount.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    void* p = Finish(reservation, size, a, -1);
    if (!m_OverflowRegistry.Add(p, nullptr))
    {
        OverflowDeallocate(reservation);
        m_OverflowCount.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    return p;
}

int ThreadsafeLinearAllocator::FindBlock(const void* p) const
{
    const uint8_t* q = static_cast<const uint8_t*>(p);
    const int64_t count = m_BlockCount.load(std::memory_order_acquire);
    for (int64_t i = 0; i < count; ++i)
    {
        const int32_t size = m_Blocks[i].size.load(std::memory_order_acquire);
        const uint8_t* memory = m_Blocks[i].memory.load(std::memory_order_acquire);
        if (memory != nullptr && q >= memory && q < memory + size)
            return static_cast<int>(i);
    }
    return -1;
}

bool ThreadsafeLinearAllocator::Contains(const void* p) const
{
    if (p == nullptr)
        return false;
    if (FindBlock(p) >= 0)
        return true;
    return m_OverflowCount.load(std::memory_order_relaxed) >= 1 && OverflowContains(p);
}

void ThreadsafeLinearAllocator::LogInvalidPointer() const
{
    ErrorString("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!");
}

void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    uint8_t* p = static_cast<uint8_t*>(ptr);
    const int index = FindBlock(p);
    // The header takes the 16 bytes before p, so for an address in a block's first 16 bytes
    // reading it would run off the front.
    const bool inBlock = index >= 0 && p - 16 >= m_Blocks[index].memory.load(std::memory_order_relaxed);
    if (!inBlock && !OverflowContains(p))
    {
        LogInvalidPointer();
        return;
    }
    HeaderWord w = ReadWord(p);
    // Overflow() == inBlock means that header and address disagree, as exactly one of the two must
    // hold. A second free of a block pointer fails on kFreedMagic while its header has not been
    // overwritten.
    if (w.Magic() != kLiveMagic || w.Overflow() == inBlock || (inBlock && w.BlockIndex() != index))
    {
        LogInvalidPointer();
        return;
    }
    if (m_CheckAges)
    {
        // Frames are kept modulo 16, so a smaller now has wrapped: made 14 and now 2 give 18 - 14
        // = 4, still permitted, while now 3 gives 5 and the warning.
        int now = m_Frame.load(std::memory_order_relaxed) & 15;
        const int made = w.Frame();
        if (now < made)
            now += 16;
        if (now > made + w.Age())
            WarningStringMsg("Internal: deleting an allocation that is older than its permitted lifetime of %d frames (age = %d)", kPermittedAge, now - made);
    }
    const uint64_t size = ReadSize(p);
    w.bits = (w.bits & ~(uint64_t(0xFFFFFF) << 32)) | (uint64_t(kFreedMagic) << 32);
    memcpy(p - 8, &w.bits, sizeof(w.bits));
    m_FrameCounts[w.Frame()].fetch_sub(1, std::memory_order_relaxed);

    if (!inBlock)
    {
        if (!m_OverflowRegistry.Remove(p))
            return;
        OverflowDeallocate(p - w.Distance());
        m_OverflowCount.fetch_sub(1, std::memory_order_relaxed);
        return;
    }
    // Poisoned before the live count drops, because afterwards another thread may reset the block
    // and hand out these bytes again.
    PoisonMemory(p, static_cast<size_t>(size));
    Block& b = m_Blocks[index];
    const uint64_t before = b.state.fetch_sub(kOneLive, std::memory_order_acq_rel);
    // Only the free that empties a block while allocation is stopped takes the lock. The check is
    // repeated under it, as another thread may have reopened a block by then.
    if (LiveOf(before) == 1 && m_CurrentBlock.load(std::memory_order_acquire) == -1)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_CurrentBlock.load(std::memory_order_relaxed) == -1 && ResetIfIdle(b))
        {
            b.state.fetch_sub(kBusyOffset, std::memory_order_acq_rel);
            m_CurrentBlock.store(index, std::memory_order_release);
        }
    }
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* p)
{
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
}

// When no new memory can be had, the result is null and p stays live. A shrink whose alignment
// fits returns p with its header unchanged: 200 bytes cut to 50 still report 200 from GetPtrSize.
void* ThreadsafeLinearAllocator::Reallocate(void* p, size_t size, int alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    if (!Contains(p))
        return nullptr;
    const size_t a = AlignTo16Multiple(static_cast<size_t>(alignment));
    const uint64_t old = ReadSize(p);
    if (old >= size && reinterpret_cast<uintptr_t>(p) % a == 0)
        return p;
    void* n = Allocate(size, static_cast<int>(a));
    if (n == nullptr)
        return nullptr;
    memcpy(n, p, old < size ? old : size);
    Deallocate(p);
    return n;
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* p) const
{
    return static_cast<size_t>(ReadSize(p));
}

// Counts reserved bytes, headers and padding included, in blocks with a live allocation. Freed
// neighbours in such a block still count, and overflow memory does not.
uint64_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    uint64_t total = 0;
    const int64_t count = m_BlockCount.load(std::memory_order_acquire);
    for (int64_t i = 0; i < count; ++i)
    {
        const uint64_t state = m_Blocks[i].state.load(std::memory_order_acquire);
        if (LiveOf(state) >= 1)
            total += OffsetOf(state) - static_cast<uint32_t>(m_Blocks[i].wasted.load(std::memory_order_relaxed));
    }
    return total;
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    const int frame = m_Frame.load(std::memory_order_relaxed);
    // (frame + 12) % 16 is the bucket of four frames ago: at frame 6 it is 18 % 16 = 2. A leak
    // keeps its bucket above zero, so it is reported again every 16 frames.
    if (m_CheckAges && frame >= 4 && m_FrameCounts[(frame + 12) % 16].load(std::memory_order_relaxed) != 0)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kScriptingWarning | kDontExtractStacktrace, "%s", "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak");
        DebugStringToFileFormat(__FILE__, __LINE__, kScriptingWarning | kDontExtractStacktrace, "%s", kDebugHint);
    }
    m_Frame.store(frame + 1, std::memory_order_relaxed);
    if (cleanup && !m_ReportedRemaining)
    {
        const int64_t count = m_BlockCount.load(std::memory_order_acquire);
        for (int64_t i = 0; i < count; ++i)
        {
            if (LiveOf(m_Blocks[i].state.load(std::memory_order_acquire)) != 0)
            {
                // Set only when something is found, so a cleanup with nothing left does not use up
                // the single report.
                m_ReportedRemaining = true;
                DebugStringToFileFormat(__FILE__, __LINE__, kScriptingWarning | kDontExtractStacktrace, "%s", "Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance");
                DebugStringToFileFormat(__FILE__, __LINE__, kScriptingWarning | kDontExtractStacktrace, "%s", kDebugHint);
                break;
            }
        }
    }
}
