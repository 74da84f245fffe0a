// One thread's temporary memory: a fixed block used as a stack.  Frees in
// any order are accepted; space comes back once everything above it is
// freed.  What does not fit goes to the fallback label's allocator.
#pragma once
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemLabel.h"

class MemoryManager;

class StackAllocator : public BaseAllocator
{
public:
    // manager: whose allocators serve the fallback label (null: the process's).
    StackAllocator(size_t size, MemLabelId fallbackLabel, const char* name, MemoryManager* manager = nullptr);
    ~StackAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    void FrameMaintenance(bool cleanup) override;

    // Marks every live allocation freed and empties the stack.
    void ReleaseAll();

    const void* GetBlock() const { return m_Block; }
    size_t GetBlockSize() const { return m_BlockSize; }
    bool IsEmpty() const { return m_Top == nullptr; }
    MemLabelId GetFallbackLabel() const { return m_FallbackLabel; }

private:
    bool InBlock(const void* p) const;
    BaseAllocator* Fallback() const;
    void MarkFreed(uint8_t* p);

    uint8_t* m_Block;
    size_t m_BlockSize;
    size_t m_InitialSize;
    MemLabelId m_FallbackLabel;
    uint8_t* m_Top = nullptr;
    MemoryManager* m_Manager;
};
