#include "Runtime/Utilities/IndexAllocator.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

IndexAllocator::IndexAllocator(MemLabelId label) : m_Entries(label), m_FreeHead(1)
{
    // Entry 0 is never handed out, so a zero handle is never valid.
    m_Entries.push_back(kIndexMask);
}

IndexAllocator::~IndexAllocator()
{
    m_Entries = dynamic_array<uint32_t>(m_Entries.get_memory_label());
    m_FreeHead = UINT32_MAX;
}

uint32_t IndexAllocator::Allocate()
{
    if (m_FreeHead == m_Entries.size())
    {
        if (m_Entries.size() > kIndexMask - 1)
        {
            ErrorString("IndexAllocator ran out of 24-bit indices");
            return 0;
        }
        m_Entries.push_back(static_cast<uint32_t>(m_Entries.size() + 1));
    }
    const uint32_t i = m_FreeHead;
    const uint32_t e = m_Entries[i];
    m_FreeHead = e & kIndexMask;
    const uint32_t version = ((e >> kVersionShift) + 1) & 0xFF;
    m_Entries[i] = i | (version << kVersionShift);
    return m_Entries[i];
}

void IndexAllocator::Free(uint32_t index)
{
    index &= kIndexMask;
    // An entry in use holds its own index; a free one holds the next free
    // index, never itself.  Freeing a free entry would cycle the free list.
    if (index == 0 || index >= m_Entries.size() || (m_Entries[index] & kIndexMask) != index)
    {
        ErrorStringMsg("IndexAllocator::Free of index %u that is not in use", index);
        return;
    }
    m_Entries[index] = m_FreeHead | (m_Entries[index] & ~static_cast<uint32_t>(kIndexMask));
    m_FreeHead = index;
}

bool IndexAllocator::IsValid(uint32_t handle) const
{
    const uint32_t index = handle & kIndexMask;
    return index != 0 && index < m_Entries.size() && m_Entries[index] == handle;
}

SlotPool::SlotPool(int reuseDelay)
{
    SetReuseDelay(reuseDelay);
}

SlotPool::~SlotPool()
{
    if (!m_FlagColumns.empty() || !m_DataColumns.empty())
        ErrorString("SlotPool destroyed with columns still attached");
}

static size_t WordsFor(int slots)
{
    return (static_cast<size_t>(slots) + 31) / 32;
}

void SlotPool::Grow()
{
    if (m_Capacity > INT32_MAX / 2)
        FatalErrorMsg("SlotPool cannot grow beyond %d slots", m_Capacity);
    const int oldCapacity = m_Capacity;
    const int newCapacity = oldCapacity == 0 ? 1 : oldCapacity * 2;
    for (FlagColumn& c : m_FlagColumns)
    {
        const size_t oldWords = WordsFor(oldCapacity);
        const size_t newWords = WordsFor(newCapacity);
        if (newWords == oldWords)
            continue;
        *c.bits = static_cast<uint32_t*>(ReallocWithLabel(*c.bits, newWords * sizeof(uint32_t), 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__));
        std::memset(*c.bits + oldWords, 0, (newWords - oldWords) * sizeof(uint32_t));
    }
    for (DataColumn& c : m_DataColumns)
        *c.data = ReallocWithLabel(*c.data, static_cast<size_t>(newCapacity) * c.elementSize, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    m_Capacity = newCapacity;
}

int SlotPool::Allocate()
{
    int slot;
    const size_t waiting = m_FreeList.size();
    if (static_cast<size_t>(m_ReuseDelay) + static_cast<size_t>(m_ReadPosition) < waiting)
    {
        if (m_ReuseDelay != 0)
        {
            slot = static_cast<int>(m_FreeList[static_cast<size_t>(m_ReadPosition)]);
            ++m_ReadPosition;
            const size_t remaining = waiting - static_cast<size_t>(m_ReadPosition);
            const size_t threshold = remaining > static_cast<size_t>(m_ReuseDelay) ? remaining : static_cast<size_t>(m_ReuseDelay);
            if (static_cast<size_t>(m_ReadPosition) >= threshold)
            {
                m_FreeList.erase(m_FreeList.begin(), m_FreeList.begin() + m_ReadPosition);
                m_ReadPosition = 0;
            }
        }
        else
        {
            slot = static_cast<int>(m_FreeList.back());
            m_FreeList.pop_back();
        }
    }
    else
    {
        if (m_Created == m_Capacity)
            Grow();
        slot = m_Created++;
    }

    const uint32_t bit = 1u << (slot & 31);
    for (FlagColumn& c : m_FlagColumns)
    {
        uint32_t& word = (*c.bits)[slot >> 5];
        if (c.defaultFlag)
        {
            word |= bit;
            ++*c.setCount;
        }
        else
        {
            word &= ~bit;
        }
    }
    for (DataColumn& c : m_DataColumns)
        std::memcpy(static_cast<char*>(*c.data) + static_cast<size_t>(slot) * c.elementSize, c.newValue, c.elementSize);
    return slot;
}

void SlotPool::Free(int slot)
{
    if (slot < 0 || slot >= m_Created)
    {
        ErrorStringMsg("SlotPool::Free of slot %d outside 0..%d", slot, m_Created - 1);
        return;
    }
    const uint32_t bit = 1u << (slot & 31);
    for (FlagColumn& c : m_FlagColumns)
    {
        uint32_t& word = (*c.bits)[slot >> 5];
        if (word & bit)
            --*c.setCount;
        word &= ~bit;
    }
    for (DataColumn& c : m_DataColumns)
        std::memcpy(static_cast<char*>(*c.data) + static_cast<size_t>(slot) * c.elementSize, c.freedValue, c.elementSize);
    m_FreeList.push_back(static_cast<uint32_t>(slot));
}

bool SlotPool::IsWaitingFree(int slot) const
{
    for (size_t i = static_cast<size_t>(m_ReadPosition); i < m_FreeList.size(); ++i)
    {
        if (m_FreeList[i] == static_cast<uint32_t>(slot))
            return true;
    }
    return false;
}

void SlotPool::AttachFlagColumn(uint32_t** bits, int* setCount, bool defaultFlag)
{
    *bits = nullptr;
    *setCount = 0;
    if (m_Capacity > 0)
    {
        // A column attached to a pool that already has slots gets storage at
        // once, with live slots at the default and free ones clear.
        const size_t words = WordsFor(m_Capacity);
        *bits = static_cast<uint32_t*>(MallocWithLabel(words * sizeof(uint32_t), 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__));
        std::memset(*bits, 0, words * sizeof(uint32_t));
        if (defaultFlag)
        {
            for (int s = 0; s < m_Created; ++s)
            {
                if (IsWaitingFree(s))
                    continue;
                (*bits)[s >> 5] |= 1u << (s & 31);
                ++*setCount;
            }
        }
    }
    m_FlagColumns.push_back(FlagColumn{bits, setCount, defaultFlag});
}

void SlotPool::DetachFlagColumn(uint32_t** bits)
{
    for (size_t i = 0; i < m_FlagColumns.size(); ++i)
    {
        if (m_FlagColumns[i].bits != bits)
            continue;
        FreeWithLabel(*bits, kMemDefault);
        *bits = nullptr;
        m_FlagColumns[i] = m_FlagColumns.back();
        m_FlagColumns.pop_back();
        return;
    }
}

void SlotPool::AttachDataColumn(uint32_t elementSize, void** data, const void* newValue, const void* freedValue)
{
    *data = nullptr;
    if (m_Capacity > 0)
    {
        // Same as for flags: existing slots must be addressable at once.
        *data = MallocWithLabel(static_cast<size_t>(m_Capacity) * elementSize, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        for (int s = 0; s < m_Created; ++s)
            std::memcpy(static_cast<char*>(*data) + static_cast<size_t>(s) * elementSize, IsWaitingFree(s) ? freedValue : newValue, elementSize);
    }
    m_DataColumns.push_back(DataColumn{elementSize, data, newValue, freedValue});
}

void SlotPool::DetachDataColumn(void** data)
{
    for (size_t i = 0; i < m_DataColumns.size(); ++i)
    {
        if (m_DataColumns[i].data != data)
            continue;
        FreeWithLabel(*data, kMemDefault);
        *data = nullptr;
        m_DataColumns[i] = m_DataColumns.back();
        m_DataColumns.pop_back();
        return;
    }
}

void FillMinusOne(int* ints, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        ints[i] = -1;
}

DelayedIndexAllocator::DelayedIndexAllocator(uint32_t reuseDelay, MemLabelId label) : m_Queue(label), m_ReuseDelay(reuseDelay) {}

uint32_t DelayedIndexAllocator::Allocate()
{
    if (GetWaitingCount() > m_ReuseDelay)
    {
        const uint32_t index = m_Queue[m_Head++];
        // Compact once the consumed front outweighs what still waits.
        if (m_Head > 64 && m_Head * 2 > m_Queue.size())
        {
            const uint32_t waiting = GetWaitingCount();
            std::memmove(m_Queue.data(), m_Queue.data() + m_Head, waiting * sizeof(uint32_t));
            m_Queue.resize_uninitialized(waiting);
            m_Head = 0;
        }
        return index;
    }
    return m_Next++;
}

void DelayedIndexAllocator::Free(uint32_t index)
{
    m_Queue.push_back(index);
}

void DelayedIndexAllocator::Reset()
{
    m_Queue.clear();
    m_Head = 0;
    m_Next = 0;
}
