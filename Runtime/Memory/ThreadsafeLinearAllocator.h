// Short-lived job memory shared by all threads: an allocation is one atomic
// add on the current block, a block is reused once everything in it has been
// freed, and what no block can take goes to the "TempOverflow" label.
// Allocations remember their frame so that ones living too long are reported.
#pragma once
#include <atomic>
#include <mutex>

#include "Runtime/Memory/AddressRegistry.h"
#include "Runtime/Memory/BaseAllocator.h"

class MemoryManager;

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    static constexpr uint32_t kLiveMagic = 0xD06F0D;
    static constexpr uint32_t kFreedMagic = 0xCDCDCD;
    static constexpr int kPermittedAge = 4;

    // manager: serves the overflow label (null: the process's).
    ThreadsafeLinearAllocator(int blockSize, int maxBlockCount, bool checkAges, const char* name, MemoryManager* manager = nullptr);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    uint64_t GetAllocatedMemorySize() const override;
    void FrameMaintenance(bool cleanup) override;

    virtual void* OverflowAllocate(size_t need, int alignment);
    virtual void OverflowDeallocate(void* p);
    virtual bool OverflowContains(const void* p) const;

    int GetBlockCount() const { return static_cast<int>(m_BlockCount.load(std::memory_order_acquire)); }
    int GetCurrentBlock() const { return static_cast<int>(m_CurrentBlock.load(std::memory_order_acquire)); }
    int GetBlockSizeOf(int index) const { return m_Blocks[index].size.load(std::memory_order_relaxed); }
    int64_t GetOverflowCount() const { return m_OverflowCount.load(std::memory_order_relaxed); }
    int GetFrame() const { return m_Frame.load(std::memory_order_relaxed); }

private:
    struct Block
    {
        std::atomic<uint8_t*> memory{nullptr};
        std::atomic<int32_t> size{0};
        std::atomic<int32_t> wasted{0};
        // offset in the low half, live allocations in the high half, so one
        // add both reserves bytes and counts the allocation.
        std::atomic<uint64_t> state{0};
    };

    MemoryManager& Manager() const;
    int FindBlock(const void* p) const;
    bool SwitchBlocks(uint64_t minimumSize);
    bool ResetIfIdle(Block& block);
    void* Finish(uint8_t* reservation, size_t size, size_t alignment, int blockIndex);
    void LogInvalidPointer() const;

    Block* m_Blocks;
    std::atomic<int64_t> m_CurrentBlock{-1};
    std::atomic<int64_t> m_BlockCount{0};
    std::atomic<int64_t> m_OverflowCount{0};
    int32_t m_BlockSize;
    int32_t m_LargestRequest;
    int32_t m_MaxBlockCount;
    std::mutex m_Lock;
    std::atomic<int32_t> m_Frame{0};
    std::atomic<int32_t> m_FrameCounts[16];
    bool m_CheckAges;
    bool m_ReportedRemaining = false;
    MemoryManager* m_Manager;
    // Overflow allocations live inside label-3 blocks at an offset, so they
    // are recognised by their own registry rather than by that allocator.
    AddressRegistry m_OverflowRegistry;
};
