// A hash index over name texts kept elsewhere (the registries' key copies):
// the fast path of looking a known name up.  Open addressing with linear
// probing over a power-of-two table that stays at most half full.  Not
// thread-safe: the registries guard it with their own lock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Memory/MemLabel.h"

class NameHashIndex
{
public:
    NameHashIndex() = default;
    ~NameHashIndex();
    NameHashIndex(const NameHashIndex&) = delete;
    NameHashIndex& operator=(const NameHashIndex&) = delete;

    static uint64_t Hash(const char* text, size_t length);

    // The value stored for the text, or false.
    bool Find(const char* text, size_t length, uint64_t hash, int32_t* value) const
    {
        if (m_Slots == nullptr)
            return false;
        for (size_t i = static_cast<size_t>(hash) & m_Mask;; i = (i + 1) & m_Mask)
        {
            const Slot& slot = m_Slots[i];
            if (slot.key == nullptr)
                return false;
            if (slot.hash == hash && slot.length == length && std::memcmp(slot.key, text, length) == 0)
            {
                *value = slot.value;
                return true;
            }
        }
    }
    // The key must outlive the index and not be in it yet.
    void Insert(const char* key, size_t length, uint64_t hash, int32_t value);
    void Clear();

private:
    struct Slot
    {
        uint64_t hash;
        const char* key;
        size_t length;
        int32_t value;
    };
    void Grow();

    Slot* m_Slots = nullptr;
    size_t m_Mask = 0;
    size_t m_Count = 0;
};
