/*
 * Hands out small ids from an array whose free slots form a linked list, growing only when that
 * list runs out.
 */
#include "Runtime/Graphics/Mesh/IdPool.h"

namespace
{
constexpr uint32_t kIdPoolIndexMask = 0x00FFFFFFu;
}

IdPool::IdPool(MemLabelId label) : m_Slots(label)
{
    m_Slots.push_back(0);
}

uint32_t IdPool::Allocate()
{
    // A head equal to the size means no slot is free. The new slot links one past itself, so the
    // next head means that again.
    if (m_FreeHead == m_Slots.size())
        m_Slots.push_back(static_cast<uint32_t>(m_Slots.size() + 1) & kIdPoolIndexMask);
    const uint32_t index = m_FreeHead;
    uint32_t& slot = m_Slots[index];
    const uint32_t next = slot & kIdPoolIndexMask;
    slot = (slot & ~kIdPoolIndexMask) + (1u << 24);
    slot |= index;
    m_FreeHead = next;
    return index;
}

void IdPool::Release(uint32_t index)
{
    if (index == 0 || index >= m_Slots.size())
        return;
    uint32_t& slot = m_Slots[index];
    slot = (slot & ~kIdPoolIndexMask) | (m_FreeHead & kIdPoolIndexMask);
    m_FreeHead = index;
}
