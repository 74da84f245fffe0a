// The allocator the animation record readers create their records and
// arrays in.
#pragma once
#include <cstddef>

#include "Runtime/Animation/kinema/memory.h"

namespace kinema
{
// Arrays that the readers create come from the transfer's allocator: the
// owning asset's constant allocator while it is read, a process-wide heap
// allocator otherwise.
RuntimeBaseAllocator& GetTransferAllocator();
class ScopedTransferAllocator
{
public:
    explicit ScopedTransferAllocator(RuntimeBaseAllocator& alloc);
    ~ScopedTransferAllocator();
    ScopedTransferAllocator(const ScopedTransferAllocator&) = delete;
    ScopedTransferAllocator& operator=(const ScopedTransferAllocator&) = delete;

private:
    RuntimeBaseAllocator* m_Previous;
};

// The most a stored blob size may reserve before its records are read: a
// stored size is data like any other, and the records the bytes left can
// make take at most this many bytes of memory per stored byte.  Writers
// and the type tree have nothing to bound.
template<class TransferFunction>
size_t StoredBlobReserveLimit(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
    {
        constexpr size_t kMemoryPerStoredByte = 8;
        auto& cache = transfer.GetCachedReader();
        const size_t at = cache.GetPosition();
        return cache.GetRangeEnd() > at ? (cache.GetRangeEnd() - at) * kMemoryPerStoredByte : 0;
    }
    else
    {
        (void)transfer;
        return static_cast<size_t>(-1);
    }
}
}  // namespace kinema
