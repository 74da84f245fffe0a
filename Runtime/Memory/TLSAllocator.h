// The allocator of the temporary label: forwards every request to the
// calling thread's own allocator, bound by ThreadInitialize.
#pragma once
#include <atomic>
#include <mutex>

#include "Runtime/Memory/BaseAllocator.h"

class MemoryManager;

template<class T>
class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxThreads = 128;

    // manager: frees the per-thread allocator objects (null: the process's).
    explicit TLSAllocator(const char* name, MemoryManager* manager = nullptr);
    ~TLSAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    bool IsAssigned() const override { return Current() != nullptr; }
    uint64_t GetAllocatedMemorySize() const override;
    uint64_t GetReservedMemorySize() const override;
    uint64_t GetAllocatorOverheadSize() const override;
    void ThreadInitialize(BaseAllocator* allocator) override;
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;
    void ReservedHookC(void* argument) override;

    // The calling thread's allocator, or null.
    T* Current() const;

private:
    template<class F>
    uint64_t Sum(F f) const;

    int m_Slot;
    MemoryManager* m_Manager;
    mutable std::mutex m_Mutex;
    std::atomic<T*> m_Table[kMaxThreads];
};

class StackAllocator;
extern template class TLSAllocator<StackAllocator>;
