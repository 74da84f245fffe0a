// The engine's growable array of trivially copyable elements.  Storage carries
// a memory label and may be memory the array does not own (wrapped with
// assign_external); such memory is never freed or reallocated here, the first
// growth copies it into an owned block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "Runtime/Memory/MemLabel.h"

// Untyped view of every dynamic_array's fields; the shared growth operations
// work on it so that they are compiled once, not per element type.
struct DynamicArrayStorage
{
    void* m_ptr = nullptr;
    MemLabelId m_label = kMemDynamicArray;
    uint64_t m_size = 0;
    uint64_t m_capacity = 0; // capacity * 2, bit 0 set when the storage is not owned

    uint64_t CapacityCount() const { return m_capacity >> 1; }
    bool OwnsStorage() const { return (m_capacity & 1) == 0; }
};

// New capacity: the request when exact is set or the request is at least twice
// the current capacity, otherwise twice the current capacity.
void DynamicArrayReserve(DynamicArrayStorage& array, uint64_t capacity, bool exact, size_t elementSize, size_t alignment);
// Exactly the given capacity (the size is cut to it when it shrinks below).
void DynamicArrayReallocate(DynamicArrayStorage& array, uint64_t capacity, size_t elementSize, size_t alignment);
// Doubles the capacity (an empty array gets 1).
void DynamicArrayGrow(DynamicArrayStorage& array, size_t elementSize, size_t alignment);
// Frees owned storage and leaves the array empty with no storage.
void DynamicArrayFree(DynamicArrayStorage& array);

template<class T, size_t Align = alignof(T)>
class dynamic_array : private DynamicArrayStorage
{
    static_assert(std::is_trivially_copyable_v<T>, "dynamic_array copies elements with memcpy");

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef size_t size_type;

    dynamic_array() = default;
    explicit dynamic_array(MemLabelId label) { m_label = label; }
    dynamic_array(size_t count, MemLabelId label)
    {
        m_label = label;
        resize_initialized(count);
    }
    dynamic_array(std::initializer_list<T> items, MemLabelId label = kMemDynamicArray)
    {
        m_label = label;
        assign(items.begin(), items.end());
    }
    dynamic_array(const dynamic_array& other)
    {
        m_label = other.m_label;
        assign(other.begin(), other.end());
    }
    dynamic_array(dynamic_array&& other) noexcept { swap(other); }
    ~dynamic_array() { DynamicArrayFree(storage()); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            dynamic_array tmp(static_cast<dynamic_array&&>(other));
            swap(tmp);
        }
        return *this;
    }

    void push_back(const T& value)
    {
        if (m_size + 1 > capacity())
        {
            // The value may live in this array's own storage, which growth frees.
            T copy = value;
            DynamicArrayGrow(storage(), sizeof(T), Align);
            data()[m_size++] = copy;
            return;
        }
        data()[m_size++] = value;
    }
    // Appends one element left uninitialised and returns it.
    T& push_back()
    {
        if (m_size + 1 > capacity())
            DynamicArrayGrow(storage(), sizeof(T), Align);
        return data()[m_size++];
    }
    void pop_back() { --m_size; }

    void reserve(size_t count, bool exact = false)
    {
        if (count > capacity())
            DynamicArrayReserve(storage(), count, exact, sizeof(T), Align);
    }
    // Capacity becomes exactly the size (owned storage only).
    void shrink_to_fit()
    {
        if (m_size < capacity())
            DynamicArrayReallocate(storage(), m_size, sizeof(T), Align);
    }
    void resize_uninitialized(size_t count)
    {
        reserve(count, true);
        m_size = count;
    }
    void resize_initialized(size_t count, const T& value = T())
    {
        T copy = value;
        size_t old = m_size;
        resize_uninitialized(count);
        for (size_t i = old; i < count; ++i)
            data()[i] = copy;
    }
    template<class It>
    void assign(It first, It last)
    {
        const size_t count = static_cast<size_t>(last - first);
        if (count > capacity())
        {
            // The range may point into this array: copy it out before reallocating.
            dynamic_array tmp(m_label);
            DynamicArrayReserve(tmp.storage(), count, true, sizeof(T), Align);
            for (size_t i = 0; i < count; ++i)
                tmp.data()[i] = first[i];
            tmp.m_size = count;
            swap(tmp);
            return;
        }
        m_size = count;
        if (count != 0)
            std::memmove(static_cast<void*>(data()), static_cast<const void*>(&*first), count * sizeof(T));
    }
    // Wraps memory the array does not own; it is never freed here.
    void assign_external(T* first, T* last)
    {
        DynamicArrayFree(storage());
        m_ptr = first;
        m_size = static_cast<uint64_t>(last - first);
        m_capacity = (m_size << 1) | 1;
    }
    iterator erase(iterator position) { return erase(position, position + 1); }
    iterator erase(iterator first, iterator last)
    {
        const size_t count = static_cast<size_t>(last - first);
        // An empty array's pointers are null, which memmove must not get.
        const size_t moved = static_cast<size_t>(end() - last);
        if (moved != 0)
            std::memmove(static_cast<void*>(first), static_cast<const void*>(last), moved * sizeof(T));
        m_size -= count;
        return first;
    }
    void clear() { m_size = 0; }
    void swap(dynamic_array& other) noexcept
    {
        DynamicArrayStorage tmp = storage();
        storage() = other.storage();
        other.storage() = tmp;
    }
    void set_memory_label(MemLabelId label) { m_label = label; }
    MemLabelId get_memory_label() const { return m_label; }

    size_t size() const { return static_cast<size_t>(m_size); }
    size_t capacity() const { return static_cast<size_t>(CapacityCount()); }
    bool empty() const { return m_size == 0; }
    bool owns_data() const { return OwnsStorage(); }

    T* data() { return static_cast<T*>(m_ptr); }
    const T* data() const { return static_cast<const T*>(m_ptr); }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[m_size - 1]; }
    const T& back() const { return data()[m_size - 1]; }
    iterator begin() { return data(); }
    iterator end() { return data() + m_size; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }

private:
    DynamicArrayStorage& storage() { return *this; }
    const DynamicArrayStorage& storage() const { return *this; }
};
