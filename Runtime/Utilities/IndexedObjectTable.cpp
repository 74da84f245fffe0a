/*
 * Hands out small integer indices and keeps every registered bit set and column at one shared
 * capacity. AllocateIndex takes the most recently freed index first, else the next unused one, and
 * calls Grow when none is left below the capacity. FreeIndex and Grow leave an index with cleared
 * bits and default column bytes, so AllocateIndex need only write the bit defaults.
 */
#include "Runtime/Utilities/IndexedObjectTable.h"

#include <algorithm>

void CountedBitSet::Set(uint32_t index, bool value)
{
    uint64_t& word = m_Words[index >> 6];
    const uint64_t bit = uint64_t(1) << (index & 63);
    if (((word & bit) != 0) == value)
        return;
    if (value)
    {
        word |= bit;
        ++m_Count;
    }
    else
    {
        word &= ~bit;
        --m_Count;
    }
}

void CountedBitSet::ClearAll()
{
    std::fill(m_Words.begin(), m_Words.end(), 0);
    m_Count = 0;
}

// Rounds up to whole 64-bit words: a capacity of 65 gives (65 + 63) / 64 = 2 words.
void CountedBitSet::Resize(uint32_t capacity)
{
    // New indices take the default value when they are allocated.
    m_Words.resize((capacity + 63) / 64, 0);
    m_Capacity = capacity;
}

int IndexedObjectTable::RegisterBitSet(bool defaultValue)
{
    m_BitSets.emplace_back(defaultValue);
    m_BitSets.back().Resize(m_Capacity);
    return static_cast<int>(m_BitSets.size() - 1);
}

int IndexedObjectTable::RegisterColumn(uint32_t elementSize, const void* defaultValue)
{
    Column c;
    c.elementSize = elementSize;
    c.defaultValue.assign(static_cast<const uint8_t*>(defaultValue), static_cast<const uint8_t*>(defaultValue) + elementSize);
    c.bytes.resize(size_t(elementSize) * m_Capacity);
    for (uint32_t i = 0; i < m_Capacity; ++i)
        std::memcpy(c.bytes.data() + size_t(i) * elementSize, defaultValue, elementSize);
    m_Columns.push_back(std::move(c));
    return static_cast<int>(m_Columns.size() - 1);
}

void IndexedObjectTable::Grow()
{
    const uint32_t old = m_Capacity;
    m_Capacity = m_Capacity == 0 ? 1 : m_Capacity * 2;
    for (CountedBitSet& b : m_BitSets)
        b.Resize(m_Capacity);
    for (Column& c : m_Columns)
    {
        // The resize can move the bytes, so a pointer taken from GetColumn earlier must be fetched
        // again after a growth.
        c.bytes.resize(size_t(c.elementSize) * m_Capacity);
        for (uint32_t i = old; i < m_Capacity; ++i)
            std::memcpy(c.bytes.data() + size_t(i) * c.elementSize, c.defaultValue.data(), c.elementSize);
    }
}

uint32_t IndexedObjectTable::AllocateIndex()
{
    uint32_t index;
    if (!m_FreeList.empty())
    {
        index = m_FreeList.back();
        m_FreeList.pop_back();
    }
    else
    {
        if (m_Next == m_Capacity)
            Grow();
        index = m_Next++;
    }
    for (CountedBitSet& b : m_BitSets)
        b.Set(index, b.GetDefault());
    return index;
}

void IndexedObjectTable::FreeIndex(uint32_t index)
{
    // Bits are cleared even where the set's default is true, so a freed index no longer adds to
    // the counts.
    for (CountedBitSet& b : m_BitSets)
        b.Set(index, false);
    for (Column& c : m_Columns)
        std::memcpy(c.bytes.data() + size_t(index) * c.elementSize, c.defaultValue.data(), c.elementSize);
    m_FreeList.push_back(index);
}
