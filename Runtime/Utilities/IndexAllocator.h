// Small integer identifiers addressed by index instead of pointer.
//
// IndexAllocator hands out 24-bit indices with an 8-bit version in the top
// byte, so a handle kept past its Free is recognised as stale once the index
// is reissued.  SlotPool hands out slot numbers and keeps attached columns
// (bit flags or fixed-size data) sized and initialised in step with the slots.
// Neither locks; owners serialise their use.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Utilities/dynamic_array.h"

class IndexAllocator
{
public:
    enum : uint32_t { kIndexMask = 0x00FFFFFF, kVersionShift = 24 };

    explicit IndexAllocator(MemLabelId label = kMemDynamicArray);
    ~IndexAllocator();
    IndexAllocator(const IndexAllocator&) = delete;
    IndexAllocator& operator=(const IndexAllocator&) = delete;

    // index | (version << 24); 0 when all 2^24 - 1 indices are in use.
    uint32_t Allocate();
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    // Frees an index (or a handle: the version byte is ignored).  Indices that
    // are not in use are refused with an error.
    void Free(uint32_t index);
    // Whether the handle names an index in use with the version it was issued with.
    bool IsValid(uint32_t handle) const;

    static uint32_t IndexOf(uint32_t handle) { return handle & kIndexMask; }
    static uint32_t VersionOf(uint32_t handle) { return handle >> kVersionShift; }

private:
    dynamic_array<uint32_t> m_Entries;
    uint32_t m_FreeHead;
};

class SlotPool
{
public:
    explicit SlotPool(int reuseDelay = 0);
    ~SlotPool();
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    int Allocate();
    // Slots outside 0 .. created - 1 are refused with an error.
    void Free(int slot);

    void SetReuseDelay(int delay) { m_ReuseDelay = delay < 0 ? 0 : delay; }
    int GetReuseDelay() const { return m_ReuseDelay; }
    int GetCapacity() const { return m_Capacity; }
    int GetCreatedCount() const { return m_Created; }

    // Columns live in the pool's storage (label "Default", alignment 16); the
    // owner's pointer variables are rewritten whenever the storage moves.
    void AttachFlagColumn(uint32_t** bits, int* setCount, bool defaultFlag);
    void DetachFlagColumn(uint32_t** bits);
    // Sets *data to null; storage appears with the next growth.  The value
    // pointers must stay valid while the column is attached.
    void AttachDataColumn(uint32_t elementSize, void** data, const void* newValue, const void* freedValue);
    void DetachDataColumn(void** data);

private:
    struct FlagColumn
    {
        uint32_t** bits;
        int* setCount;
        bool defaultFlag;
    };
    struct DataColumn
    {
        uint32_t elementSize;
        void** data;
        const void* newValue;
        const void* freedValue;
    };

    void Grow();
    bool IsWaitingFree(int slot) const;

    int m_Capacity = 0;
    int m_Created = 0;
    int m_ReuseDelay = 0;
    int m_ReadPosition = 0;
    dynamic_array<uint32_t> m_FreeList{kMemDynamicArray};
    dynamic_array<FlagColumn> m_FlagColumns{kMemDynamicArray};
    dynamic_array<DataColumn> m_DataColumns{kMemDynamicArray};
};

// One bit per slot and the number of live slots whose bit is set.
class SlotFlagColumn
{
public:
    SlotFlagColumn(SlotPool& pool, bool defaultFlag) : m_Pool(pool) { pool.AttachFlagColumn(&m_Bits, &m_SetCount, defaultFlag); }
    ~SlotFlagColumn() { m_Pool.DetachFlagColumn(&m_Bits); }
    SlotFlagColumn(const SlotFlagColumn&) = delete;
    SlotFlagColumn& operator=(const SlotFlagColumn&) = delete;

    bool Get(int slot) const { return (m_Bits[slot >> 5] >> (slot & 31)) & 1u; }
    void Set(int slot, bool value)
    {
        const uint32_t bit = 1u << (slot & 31);
        if (Get(slot) == value)
            return;
        m_Bits[slot >> 5] ^= bit;
        m_SetCount += value ? 1 : -1;
    }
    int GetSetCount() const { return m_SetCount; }
    const uint32_t* GetBits() const { return m_Bits; }

private:
    SlotPool& m_Pool;
    uint32_t* m_Bits = nullptr;
    int m_SetCount = 0;
};

// One element of T per slot; new slots get newValue and freed ones freedValue.
template<class T>
class SlotDataColumn
{
public:
    SlotDataColumn(SlotPool& pool, const T& newValue) : SlotDataColumn(pool, newValue, newValue) {}
    SlotDataColumn(SlotPool& pool, const T& newValue, const T& freedValue) : m_Pool(pool), m_NewValue(newValue), m_FreedValue(freedValue)
    {
        pool.AttachDataColumn(sizeof(T), reinterpret_cast<void**>(&m_Data), &m_NewValue, &m_FreedValue);
    }
    ~SlotDataColumn() { m_Pool.DetachDataColumn(reinterpret_cast<void**>(&m_Data)); }
    SlotDataColumn(const SlotDataColumn&) = delete;
    SlotDataColumn& operator=(const SlotDataColumn&) = delete;

    T& operator[](int slot) { return m_Data[slot]; }
    const T& operator[](int slot) const { return m_Data[slot]; }
    T* GetData() const { return m_Data; }

private:
    SlotPool& m_Pool;
    T* m_Data = nullptr;
    T m_NewValue;
    T m_FreedValue;
};

// Sets count int32 values to -1.
void FillMinusOne(int* ints, size_t count);

// Indices from 0 up whose freed indices wait in a queue: one is handed out
// again only while more than `reuseDelay` freed indices wait, else a
// never-used index is taken.  Does not lock; owners serialise their use.
class DelayedIndexAllocator
{
public:
    explicit DelayedIndexAllocator(uint32_t reuseDelay, MemLabelId label = kMemDynamicArray);
    DelayedIndexAllocator(const DelayedIndexAllocator&) = delete;
    DelayedIndexAllocator& operator=(const DelayedIndexAllocator&) = delete;

    uint32_t Allocate();
    void Free(uint32_t index);
    uint32_t GetWaitingCount() const { return static_cast<uint32_t>(m_Queue.size()) - m_Head; }
    uint32_t GetNeverUsedStart() const { return m_Next; }
    void Reset();

private:
    dynamic_array<uint32_t> m_Queue;
    uint32_t m_Head = 0;
    uint32_t m_Next = 0;
    uint32_t m_ReuseDelay;
};
