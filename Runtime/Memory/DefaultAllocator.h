// The default allocator behind most labels: system heap blocks with a small
// header in front of the user's bytes and an exact registry of the blocks it
// handed out.
#pragma once
#include "Runtime/Memory/AddressRegistry.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/LowLevelAllocator.h"

template<class LLAlloc>
class ZeruzDefaultAllocator : public BaseAllocator
{
public:
    explicit ZeruzDefaultAllocator(const char* name);

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    // Fixed per-block overhead counted into the statistics.
    static constexpr uint64_t kBlockOverhead = 23;

private:
    inline void Release(void* p);
    inline bool Register(void* p);

    AddressRegistry m_Registry;
};

extern template class ZeruzDefaultAllocator<LowLevelAllocator>;
using DefaultAllocator = ZeruzDefaultAllocator<LowLevelAllocator>;
