// A level's timed HUD items, filled from its HUD events.  The runner
// creates one at set-up and releases it with the level; the items and
// their pools come with the HUD.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"

namespace Game
{
struct TimedHudSet : System::Object
{
    // One list per kind of HUD item, empty until the HUD adds them.
    static constexpr int32_t kItemLists = 4;

    Ref<rt::Array<Ref<List<Ref<System::Object>>>>> m_hItems;

    void Ctor()
    {
        m_hItems = rt::NewArray<Ref<List<Ref<System::Object>>>>(kItemLists);
        for (int32_t i = 0; i < kItemLists; ++i)
            m_hItems->data()[i] = rt::New<List<Ref<System::Object>>>();
    }
    int32_t GetItemCount()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < kItemLists; ++i)
            n += m_hItems->data()[i]->get_Count();
        return n;
    }
    void Release()
    {
        for (int32_t i = 0; i < kItemLists; ++i)
            m_hItems->data()[i]->Clear();
    }

    ZERUZ_CLASS(TimedHudSet, System::Object, "Game.dll", "Game", "TimedHudSet")
    {
        b.Field("m_hItems", &TimedHudSet::m_hItems);
    }
};
}  // namespace Game
