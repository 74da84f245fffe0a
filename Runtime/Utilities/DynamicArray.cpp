#include "Runtime/Utilities/dynamic_array.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// Capacity words hold capacity * 2, and the byte size must fit size_t.
void CheckCapacity(uint64_t capacity, size_t elementSize)
{
    if (capacity > (UINT64_MAX >> 1) || (elementSize != 0 && capacity > SIZE_MAX / elementSize))
        FatalErrorMsg("dynamic_array capacity %llu of %zu-byte elements is too large", static_cast<unsigned long long>(capacity), elementSize);
}

void SetCapacity(DynamicArrayStorage& array, uint64_t capacity, size_t elementSize, size_t alignment)
{
    CheckCapacity(capacity, elementSize);
    const size_t bytes = static_cast<size_t>(capacity) * elementSize;
    if (array.OwnsStorage() && alignment > 16 && capacity != 0 && array.m_ptr != nullptr)
    {
        // Not every allocator can realloc at a larger alignment: move by hand.
        void* block = MallocWithLabel(bytes, alignment, array.m_label, kAllocateOptionNone, __FILE__, __LINE__);
        const uint64_t keep = array.m_size < capacity ? array.m_size : capacity;
        if (keep != 0)
            std::memcpy(block, array.m_ptr, static_cast<size_t>(keep) * elementSize);
        FreeWithLabel(array.m_ptr, array.m_label);
        array.m_ptr = block;
    }
    else if (array.OwnsStorage())
    {
        if (capacity == 0)
        {
            FreeWithLabel(array.m_ptr, array.m_label);
            array.m_ptr = nullptr;
        }
        else
        {
            array.m_ptr = ReallocWithLabel(array.m_ptr, bytes, alignment, array.m_label, kAllocateOptionNone, __FILE__, __LINE__);
        }
    }
    else
    {
        // Borrowed storage is left alone: the used elements move to a new owned block.
        void* block = capacity == 0 ? nullptr : MallocWithLabel(bytes, alignment, array.m_label, kAllocateOptionNone, __FILE__, __LINE__);
        const uint64_t keep = array.m_size < capacity ? array.m_size : capacity;
        if (keep != 0)
            std::memcpy(block, array.m_ptr, static_cast<size_t>(keep) * elementSize);
        array.m_ptr = block;
    }
    if (array.m_size > capacity)
        array.m_size = capacity;
    array.m_capacity = capacity << 1;
}
}

void DynamicArrayReserve(DynamicArrayStorage& array, uint64_t capacity, bool exact, size_t elementSize, size_t alignment)
{
    const uint64_t current = array.CapacityCount();
    uint64_t newCapacity = capacity;
    if (!exact && capacity < current * 2)
        newCapacity = current * 2;
    SetCapacity(array, newCapacity, elementSize, alignment);
}

void DynamicArrayReallocate(DynamicArrayStorage& array, uint64_t capacity, size_t elementSize, size_t alignment)
{
    SetCapacity(array, capacity, elementSize, alignment);
}

void DynamicArrayGrow(DynamicArrayStorage& array, size_t elementSize, size_t alignment)
{
    const uint64_t current = array.CapacityCount();
    SetCapacity(array, current == 0 ? 1 : current * 2, elementSize, alignment);
}

void DynamicArrayFree(DynamicArrayStorage& array)
{
    if (array.m_ptr != nullptr && array.OwnsStorage())
        FreeWithLabel(array.m_ptr, array.m_label);
    array.m_ptr = nullptr;
    array.m_size = 0;
    array.m_capacity = 0;
}
