#include "Runtime/Utilities/GrowableBuffer.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// A new aligned block with the used bytes copied: only those need to move.
void* Reserve(void* data, uint64_t used, uint64_t capacity, MemLabelId label)
{
    if (capacity > SIZE_MAX)
        FatalErrorMsg("GrowableBuffer of %llu bytes is too large", static_cast<unsigned long long>(capacity));
    if (capacity == 0)
        return data;
    void* block = MallocWithLabel(static_cast<size_t>(capacity), GrowableBuffer::kAlignment, label, kAllocateOptionNone, __FILE__, __LINE__);
    if (data != nullptr)
    {
        if (used != 0)
            std::memcpy(block, data, static_cast<size_t>(used < capacity ? used : capacity));
        FreeWithLabel(data, label);
    }
    return block;
}
}

GrowableBuffer::GrowableBuffer(MemLabelId label, uint64_t initialCapacity, uint64_t growthIncrement, int growthMode)
    : m_Label(label), m_Capacity(initialCapacity), m_GrowthIncrement(growthIncrement), m_GrowthMode(growthMode)
{
    m_Data = Reserve(nullptr, 0, initialCapacity, label);
}

GrowableBuffer::GrowableBuffer(const GrowableBuffer& other)
    : m_Label(other.m_Label), m_Capacity(other.m_Capacity), m_Size(other.m_Size), m_GrowthIncrement(other.m_GrowthIncrement), m_GrowthMode(other.m_GrowthMode)
{
    m_Data = Reserve(nullptr, 0, m_Capacity, m_Label);
    if (m_Size != 0)
        std::memcpy(m_Data, other.m_Data, static_cast<size_t>(m_Size));
}

GrowableBuffer::~GrowableBuffer()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, m_Label);
}

void GrowableBuffer::Grow(uint64_t from, uint64_t to)
{
    // A range given backwards asks for no bytes, not for 2^64 of them.
    const uint64_t wanted = to > from ? to - from : 0;
    const uint64_t step = wanted > m_GrowthIncrement ? wanted : m_GrowthIncrement;
    if (step > UINT64_MAX / 2 - m_Capacity)
        FatalErrorMsg("GrowableBuffer capacity overflows");
    uint64_t capacity = m_Capacity + step;
    if (m_GrowthMode == 1)
        capacity *= 2;
    m_Data = Reserve(m_Data, m_Size, capacity, m_Label);
    m_Capacity = capacity;
}
