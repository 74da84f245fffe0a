// A growable byte buffer with 64-byte aligned storage.  Owned by one thread
// at a time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"

class GrowableBuffer
{
public:
    enum { kAlignment = 64 };

    // Mode 1 doubles the capacity after adding the increment; other modes do not.
    GrowableBuffer(MemLabelId label, uint64_t initialCapacity, uint64_t growthIncrement, int growthMode);
    GrowableBuffer(const GrowableBuffer& other);
    GrowableBuffer& operator=(const GrowableBuffer&) = delete;
    ~GrowableBuffer();

    // Makes room for the bytes between from and to: the capacity grows by at
    // least the increment.
    void Grow(uint64_t from, uint64_t to);

    void* GetData() { return m_Data; }
    const void* GetData() const { return m_Data; }
    uint64_t GetCapacity() const { return m_Capacity; }
    uint64_t GetSize() const { return m_Size; }
    // The used byte count, cut to the capacity.
    void SetSize(uint64_t size) { m_Size = size < m_Capacity ? size : m_Capacity; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
    void* m_Data = nullptr;
    uint64_t m_Capacity = 0;
    uint64_t m_Size = 0;
    uint64_t m_GrowthIncrement = 0;
    int m_GrowthMode = 0;
};
