/*
 * Keeps a hash table of borrowed name pointers, filled by Insert and rebuilt at twice the size by
 * Grow. Clear frees the table and returns the object to its initial empty state, so it can be
 * filled again afterwards.
 */
#include "Runtime/Shaders/NameHashIndex.h"

#include <xxhash.h>

#include "Runtime/Memory/MemoryMacros.h"

NameHashIndex::~NameHashIndex() { Clear(); }

uint64_t NameHashIndex::Hash(const char* text, size_t length) { return XXH3_64bits(text, length); }

void NameHashIndex::Clear()
{
    if (m_Slots != nullptr)
        ZERUZ_FREE(kMemShader, m_Slots);
    m_Slots = nullptr;
    m_Mask = 0;
    m_Count = 0;
}

void NameHashIndex::Grow()
{
    const size_t oldCapacity = m_Slots != nullptr ? m_Mask + 1 : 0;
    const size_t capacity = oldCapacity == 0 ? 64 : oldCapacity * 2;
    Slot* slots = static_cast<Slot*>(ZERUZ_MALLOC_ALIGNED(kMemShader, capacity * sizeof(Slot), alignof(Slot)));
    std::memset(static_cast<void*>(slots), 0, capacity * sizeof(Slot));
    const size_t mask = capacity - 1;
    for (size_t i = 0; i < oldCapacity; ++i)
    {
        const Slot& slot = m_Slots[i];
        if (slot.key == nullptr)
            continue;
        // The stored hash is reused, so growing never reads the name texts again.
        size_t j = static_cast<size_t>(slot.hash) & mask;
        while (slots[j].key != nullptr)
            j = (j + 1) & mask;
        slots[j] = slot;
    }
    if (m_Slots != nullptr)
        ZERUZ_FREE(kMemShader, m_Slots);
    m_Slots = slots;
    m_Mask = mask;
}

void NameHashIndex::Insert(const char* key, size_t length, uint64_t hash, int32_t value)
{
    // Growing first keeps half the slots empty: with 64 slots the 33rd insert gives 66 > 64 and
    // doubles to 128. The probe loops need an empty slot to stop.
    if (m_Slots == nullptr || (m_Count + 1) * 2 > m_Mask + 1)
        Grow();
    size_t i = static_cast<size_t>(hash) & m_Mask;
    while (m_Slots[i].key != nullptr)
        i = (i + 1) & m_Mask;
    m_Slots[i] = Slot{hash, key, length, value};
    ++m_Count;
}
