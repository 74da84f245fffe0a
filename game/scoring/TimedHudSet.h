// A level's timed HUD items, filled from its HUD events.  The runner
// creates one at set-up and releases it with the level; the items and
// their pools come with the HUD.
//
// Thread rule: main thread.
#pragma once
#include <algorithm>
#include <cstdint>

#include "game/levelobjects/LevelEvent.h"
#include "game/services/Pools.h"

namespace Game
{
// One timed HUD item of a kind-35 event: it stands from its event's frame
// for its settings' frames and is done once the level time has passed
// them.  Its triggers wait on the done state.
struct TimedHudItem : System::Object
{
    int32_t m_iEventId;
    int32_t m_iKind;
    float m_fStart;
    float m_fEnd;
    float m_fTime;
    bool m_bDone;

    void Ctor() { m_iEventId = -1; }
    void SetTime(float t)
    {
        m_fTime = t;
        m_bDone = t >= m_fEnd;
    }
    bool IsDone() { return m_bDone; }
    ZERUZ_CLASS(TimedHudItem, System::Object, "Game.dll", "Game", "TimedHudItem")
    {
        b.Field("m_iEventId", &TimedHudItem::m_iEventId)
            .Field("m_iKind", &TimedHudItem::m_iKind)
            .Field("m_fStart", &TimedHudItem::m_fStart)
            .Field("m_fEnd", &TimedHudItem::m_fEnd)
            .Field("m_fTime", &TimedHudItem::m_fTime)
            .Field("m_bDone", &TimedHudItem::m_bDone);
    }
};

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
    // The event's item, in the list of its settings' kind (an unknown kind
    // goes to the nearest list), standing from the event's frame for the
    // settings' frames (none below 0).
    Ref<TimedHudItem> AddFromEvent(System::Object* /*runner*/, Ref<LevelEvent> event)
    {
        Ref<TimedHudItem> item = rt::New<TimedHudItem>();
        Ref<HudSettingsParams> settings = event->m_hHudSettings;
        item->m_iEventId = event->m_iId;
        item->m_iKind = std::clamp(settings != nullptr ? settings->m_iItemKind : 0, 0, kItemLists - 1);
        item->m_fStart = static_cast<float>(event->m_iFrame) / 60.0f;
        item->m_fEnd = item->m_fStart + static_cast<float>(std::max(settings != nullptr ? settings->m_iFrames : 0, 0)) / 60.0f;
        item->m_fTime = 0.0f;
        m_hItems->data()[item->m_iKind]->Add(item);
        return item;
    }
    // Every item put at that level time.
    void Seek(float levelTime) { ForEachItem([&](TimedHudItem* item) { item->SetTime(levelTime); }); }
    void Update(float, float levelTime) { Seek(levelTime); }
    void Release()
    {
        for (int32_t i = 0; i < kItemLists; ++i)
            m_hItems->data()[i]->Clear();
    }

    ZERUZ_CLASS(TimedHudSet, System::Object, "Game.dll", "Game", "TimedHudSet")
    {
        b.Field("m_hItems", &TimedHudSet::m_hItems);
    }

private:
    template<class F>
    void ForEachItem(F&& f)
    {
        for (int32_t i = 0; i < kItemLists; ++i)
        {
            List<Ref<System::Object>>* list = m_hItems->data()[i].Get();
            for (int32_t k = 0; k < list->get_Count(); ++k)
                if (TimedHudItem* item = rt::Cast<TimedHudItem>(list->get_Item(k)).Get())
                    f(item);
        }
    }
};
}  // namespace Game
