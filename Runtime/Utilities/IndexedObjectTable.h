// A table of small integer indices with per-index bit sets and columns that
// grow together: freed indices are reused, and at capacity every registered
// bit set and column doubles (from 1).  Each bit set counts its set bits.
//
// Thread rule: allocation, freeing and writes on one thread; readers on other
// threads only while no writer runs.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

class CountedBitSet
{
public:
    explicit CountedBitSet(bool defaultValue = false) : m_Default(defaultValue) {}

    bool Get(uint32_t index) const { return (m_Words[index >> 6] >> (index & 63)) & 1u; }
    // Sets or clears one bit; the count changes only when the bit does.
    void Set(uint32_t index, bool value);
    uint32_t GetCount() const { return m_Count; }
    bool IsEmpty() const { return m_Count == 0; }
    bool GetDefault() const { return m_Default; }
    void ClearAll();
    void Resize(uint32_t capacity);
    const uint64_t* GetWords() const { return m_Words.data(); }
    uint32_t GetWordCount() const { return static_cast<uint32_t>(m_Words.size()); }

private:
    std::vector<uint64_t> m_Words;
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
    bool m_Default;
};

class IndexedObjectTable
{
public:
    IndexedObjectTable() = default;
    IndexedObjectTable(const IndexedObjectTable&) = delete;
    IndexedObjectTable& operator=(const IndexedObjectTable&) = delete;

    // Registration happens before the first index is taken.
    int RegisterBitSet(bool defaultValue);
    int RegisterColumn(uint32_t elementSize, const void* defaultValue);

    uint32_t AllocateIndex();
    // Clears the index's bits (counts follow), writes each column's default
    // and puts the index on the free list.
    void FreeIndex(uint32_t index);

    uint32_t GetCapacity() const { return m_Capacity; }
    CountedBitSet& GetBitSet(int id) { return m_BitSets[size_t(id)]; }
    const CountedBitSet& GetBitSet(int id) const { return m_BitSets[size_t(id)]; }
    template<class T>
    T* GetColumn(int id)
    {
        return reinterpret_cast<T*>(m_Columns[size_t(id)].bytes.data());
    }
    template<class T>
    const T* GetColumn(int id) const
    {
        return reinterpret_cast<const T*>(m_Columns[size_t(id)].bytes.data());
    }

private:
    struct Column
    {
        uint32_t elementSize = 0;
        std::vector<uint8_t> defaultValue;
        std::vector<uint8_t> bytes;
    };
    void Grow();

    std::vector<CountedBitSet> m_BitSets;
    std::vector<Column> m_Columns;
    std::vector<uint32_t> m_FreeList;
    uint32_t m_Capacity = 0;
    uint32_t m_Next = 0;
};
