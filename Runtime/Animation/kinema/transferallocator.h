// The allocator the animation record readers create their records and
// arrays in.
#pragma once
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
}  // namespace kinema
