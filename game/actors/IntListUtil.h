// Value searches over the two kinds of lists of 32-bit values the front end
// and its menu widgets keep (signed and unsigned), scanning from index 0
// with the list's own count and indexer.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"

namespace Game
{
struct IntListUtil : System::Object
{
    template<class T>
    static int32_t IndexOfValue(List<T>* list, T value)
    {
        for (int32_t i = 0; i < list->get_Count(); ++i)
            if (list->get_Item(i) == value)
                return i;
        return -1;
    }
    static int32_t IndexOfValue(Ref<List<int32_t>> list, int32_t value) { return IndexOfValue<int32_t>(list.Get(), value); }
    static int32_t IndexOfValue(Ref<List<uint32_t>> list, uint32_t value) { return IndexOfValue<uint32_t>(list.Get(), value); }
    static bool ContainsValue(Ref<List<int32_t>> list, int32_t value) { return IndexOfValue(list, value) >= 0; }
    static bool ContainsValue(Ref<List<uint32_t>> list, uint32_t value) { return IndexOfValue(list, value) >= 0; }
    // Removes the first equal element; nothing when absent.
    static void RemoveValue(Ref<List<int32_t>> list, int32_t value) { RemoveAt(list.Get(), IndexOfValue(list, value)); }
    static void RemoveValue(Ref<List<uint32_t>> list, uint32_t value) { RemoveAt(list.Get(), IndexOfValue(list, value)); }
    ZERUZ_CLASS(IntListUtil, System::Object, "Game.dll", "Game", "IntListUtil") {}

private:
    template<class T>
    static void RemoveAt(List<T>* list, int32_t index)
    {
        if (index >= 0)
            list->RemoveAt(index);
    }
};
}  // namespace Game
