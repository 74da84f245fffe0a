// Offset pointers, blob arrays and the allocators every animation record is
// created in.  A record tree whose members lie in one block links them by
// distances only, so the block can be moved or copied byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/Memory/MemLabel.h"

// Distance in bytes from the field to its target; 0 is null (no record ever
// points at its own offset field).
template<class T>
class OffsetPtr
{
public:
    typedef T value_type;
    OffsetPtr() = default;
    // Copying a field to another address would change its target: a copy
    // is re-pointed at the same target.
    OffsetPtr(const OffsetPtr& o) { Set(o.Get()); }
    OffsetPtr& operator=(const OffsetPtr& o)
    {
        Set(o.Get());
        return *this;
    }
    OffsetPtr& operator=(T* target)
    {
        Set(target);
        return *this;
    }

    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(this) + static_cast<uintptr_t>(m_Offset));
    }
    void Set(T* target)
    {
        m_Offset = target == nullptr ? 0
                                     : static_cast<int64_t>(reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(this));
    }
    bool IsNull() const { return m_Offset == 0; }
    int64_t GetOffset() const { return m_Offset; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t i) const { return Get()[i]; }

private:
    int64_t m_Offset = 0;
};
static_assert(sizeof(OffsetPtr<int>) == 8 && alignof(OffsetPtr<int>) == 8, "an offset field is 8 bytes aligned to 8");

class RuntimeBaseAllocator
{
public:
    RuntimeBaseAllocator() = default;
    RuntimeBaseAllocator(const RuntimeBaseAllocator&) = delete;
    RuntimeBaseAllocator& operator=(const RuntimeBaseAllocator&) = delete;
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* p) = 0;

protected:
    ~RuntimeBaseAllocator() = default;
};

namespace kinema
{
namespace memory
{
class HeapAllocator : public RuntimeBaseAllocator
{
public:
    explicit HeapAllocator(MemLabelId label) : m_Label(label) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* p) override;

private:
    MemLabelId m_Label;
};

// Bump allocation in chunks, released all at once.
class ChainedAllocator : public RuntimeBaseAllocator
{
public:
    ChainedAllocator(size_t defaultChunkSize, MemLabelId label) : m_DefaultChunkSize(defaultChunkSize), m_Label(label) {}
    ~ChainedAllocator() { ReleaseChunks(); }
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    virtual void Reset();
    // Opens a chunk of max(size, default chunk size) usable bytes whose start
    // is aligned to the alignment; false when the allocation failed.
    virtual bool AddChunk(size_t& size, size_t& alignment);
    // One chunk able to hold size bytes, so a record tree of known size
    // lands in one piece.
    bool Reserve(size_t size)
    {
        size_t alignment = 16;
        return AddChunk(size, alignment);
    }

    struct Chunk
    {
        Chunk* next;
        uint8_t* start;
        uint64_t size;
    };
    const Chunk* FirstChunk() const { return m_First; }

private:
    void ReleaseChunks();

    Chunk* m_First = nullptr;
    Chunk* m_Current = nullptr;
    uint8_t* m_Position = nullptr;
    uint64_t m_DefaultChunkSize;
    MemLabelId m_Label;
};

class BlockAllocator : public ChainedAllocator
{
public:
    explicit BlockAllocator(MemLabelId label, size_t defaultChunkSize = 0) : ChainedAllocator(defaultChunkSize, label) {}
    void Reset() override { ChainedAllocator::Reset(); }
    bool AddChunk(size_t& size, size_t& alignment) override { return ChainedAllocator::AddChunk(size, alignment); }
};

// Carves records out of one block sized beforehand; null when exhausted.
class InPlaceAllocator : public RuntimeBaseAllocator
{
public:
    InPlaceAllocator(void* block, size_t size)
        : m_Position(static_cast<uint8_t*>(block)), m_Start(static_cast<uint8_t*>(block)), m_Size(size)
    {
    }
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}

private:
    uint8_t* m_Position;
    uint8_t* m_Start;
    size_t m_Size;
};
}  // namespace memory

// count zero-filled elements; a count of 0 leaves the pointer null.
template<class T>
void AllocateBlobArray(uint32_t& count, OffsetPtr<T>& ptr, uint32_t n, RuntimeBaseAllocator& alloc)
{
    static_assert(std::is_trivially_destructible_v<T>, "blob elements are plain data");
    count = n;
    if (n == 0)
    {
        ptr = nullptr;
        return;
    }
    void* p = alloc.Allocate(sizeof(T) * n, alignof(T));
    std::memset(p, 0, sizeof(T) * n);
    ptr = static_cast<T*>(p);
}

template<class T>
void DeallocateBlobArray(uint32_t& count, OffsetPtr<T>& ptr, RuntimeBaseAllocator& alloc)
{
    alloc.Deallocate(ptr.Get());
    ptr = nullptr;
    count = 0;
}

// Serialises a record tree into one position-independent byte array.  A
// record type lists its pointer members in Transfer(BlobCopy&): Pointer for
// one record, Array for a counted run (of values, records or pointers).
class BlobCopy
{
public:
    template<class T>
    static T* Copy(const T& root, RuntimeBaseAllocator& alloc, size_t& size)
    {
        BlobCopy copy;
        copy.Place(&root, 1);
        size = copy.m_Data.size();
        void* block = alloc.Allocate(size, 16);
        std::memcpy(block, copy.m_Data.data(), size);
        return static_cast<T*>(block);
    }

    template<class T>
    void Pointer(const OffsetPtr<T>& field)
    {
        Array(field.IsNull() ? 0u : 1u, field);
    }
    template<class T>
    void Array(uint32_t count, const OffsetPtr<T>& field)
    {
        const Frame f = m_Stack.back();
        const size_t at = f.destination + static_cast<size_t>(reinterpret_cast<const uint8_t*>(&field) - f.source);
        int64_t offset = 0;
        if (count != 0 && !field.IsNull())
            offset = static_cast<int64_t>(Place(field.Get(), count)) - static_cast<int64_t>(at);
        std::memcpy(m_Data.data() + at, &offset, sizeof(offset));
    }

private:
    struct Frame
    {
        const uint8_t* source;
        size_t destination;
    };

    template<class T, class = void>
    struct HasTransfer : std::false_type
    {
    };
    template<class T>
    struct HasTransfer<T, std::void_t<decltype(std::declval<T&>().Transfer(std::declval<BlobCopy&>()))>> : std::true_type
    {
    };
    template<class T>
    struct IsOffsetPtr : std::false_type
    {
    };
    template<class T>
    struct IsOffsetPtr<OffsetPtr<T>> : std::true_type
    {
    };

    template<class T>
    size_t Place(const T* source, uint32_t count)
    {
        const size_t at = (m_Data.size() + alignof(T) - 1) / alignof(T) * alignof(T);
        m_Data.resize(at + sizeof(T) * count, 0);
        if constexpr (!IsOffsetPtr<T>::value)
            std::memcpy(m_Data.data() + at, static_cast<const void*>(source), sizeof(T) * count);
        // Plain values (stream words, samples) are copied whole: no member
        // of theirs points anywhere.
        if constexpr (!IsOffsetPtr<T>::value && !HasTransfer<T>::value)
            return at;
        for (uint32_t i = 0; i < count; ++i)
        {
            m_Stack.push_back({reinterpret_cast<const uint8_t*>(source + i), at + sizeof(T) * i});
            if constexpr (IsOffsetPtr<T>::value)
                Pointer(source[i]);
            else if constexpr (HasTransfer<T>::value)
                const_cast<T&>(source[i]).Transfer(*this);
            m_Stack.pop_back();
        }
        return at;
    }

    std::vector<uint8_t> m_Data;
    std::vector<Frame> m_Stack;
};
}  // namespace kinema
