// A pool of small integer ids: each slot is a 32-bit word whose low 24 bits
// hold the next free index while the slot is free and whose high 8 bits
// count its reuses.  Slot 0 is reserved, so 0 is never handed out; a
// released id is handed out again before any new one (last freed first).
#pragma once
#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

class IdPool
{
public:
    explicit IdPool(MemLabelId label = kMemUtility);

    uint32_t Allocate();
    void Release(uint32_t index);
    // Slots, the reserved one included.
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Slots.size()); }
    uint32_t GetGeneration(uint32_t index) const { return index < m_Slots.size() ? m_Slots[index] >> 24 : 0; }

private:
    dynamic_array<uint32_t> m_Slots;
    uint32_t m_FreeHead = 1;
};
