// Allocator for standard containers of engine records: the storage carries a
// memory label like every other engine allocation.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Memory/MemoryMacros.h"

// The label is part of the allocator's state: two allocators are equal, and may free each other's
// blocks, only when their labels match.
template<class T>
class stl_allocator
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    // Lets a container allocate its own internal types, such as list nodes, from the same
    // allocator.
    template<class U>
    struct rebind
    {
        typedef stl_allocator<U> other;
    };

    stl_allocator() noexcept : m_Label(kMemSTL) {}
    explicit stl_allocator(MemLabelId label) noexcept : m_Label(label) {}
    // Keeps the label, so a rebound copy compares equal to its source and can free its blocks.
    template<class U>
    stl_allocator(const stl_allocator<U>& other) noexcept : m_Label(other.label()) {}

    T* allocate(size_t count)
    {
        // The limit counts elements, not bytes, and is tested before the size is multiplied out.
        if (count > max_size())
            throw std::length_error("stl_allocator: more than 2^31 - 1 elements requested");
        return static_cast<T*>(MallocWithLabel(count * sizeof(T), 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    }
    // Needs the label used in allocate; the element count is ignored.
    void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, m_Label); }
    static constexpr size_t max_size() noexcept { return INT32_MAX; }

    MemLabelId label() const noexcept { return m_Label; }
    template<class U>
    bool operator==(const stl_allocator<U>& other) const noexcept { return m_Label == other.label(); }
    template<class U>
    bool operator!=(const stl_allocator<U>& other) const noexcept { return !(m_Label == other.label()); }

private:
    MemLabelId m_Label;
};
