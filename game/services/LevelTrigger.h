// A level trigger as the runner's compilation builds it: what fires it
// (time, an event source, a zone, either, or watched cues), the elements
// it releases, and the other triggers and HUD items it waits on.  Firing
// and seeking come with the triggers' own work.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Object.h"

namespace Game
{
struct LevelRunner;
struct LevelCue;
struct LevelElement;
struct LevelEvent;

struct LevelTrigger : System::Object
{
    enum Kind : int32_t
    {
        kTime = 0,
        kEvent = 1,
        kZone = 2,
        kZoneOrEvent = 3,
        kInput = 4,
    };

    int32_t m_iId;
    int32_t m_iKind;
    bool m_bNoRestartOnSeek;
    bool m_bWaitForTriggers;
    bool m_bResumeOnSeek;
    Ref<LevelRunner> m_hRunner;
    Ref<ZeruzEngine::Object> m_hTriggerObject;
    float m_fStartTime;
    float m_fDelay;
    Ref<System::Object> m_hEventSource;
    Ref<System::Object> m_hZoneSource;
    Ref<List<Ref<LevelCue>>> m_hInputs;
    Ref<LevelEvent> m_hEvent;
    int32_t m_iTriggerCount;
    Ref<List<Ref<LevelElement>>> m_hElements;
    Ref<List<bool>> m_hElementFlags;
    // Ids of the triggers and HUD items this one waits on, with their flags.
    Ref<List<int32_t>> m_hTriggerConditions;
    Ref<List<bool>> m_hTriggerConditionFlags;
    Ref<List<int32_t>> m_hHudConditions;
    Ref<List<bool>> m_hHudConditionFlags;

    void Ctor(int32_t id, int32_t kind, bool noRestartOnSeek, bool waitForTriggers, bool resumeOnSeek, Ref<LevelRunner> runner,
              Ref<ZeruzEngine::Object> triggerObject, float startTime, float delay, Ref<System::Object> eventSource,
              Ref<System::Object> zoneSource, Ref<List<Ref<LevelCue>>> inputs, Ref<LevelEvent> event);
    void AddElement(Ref<LevelElement> element, bool flag);
    void AddTriggerCondition(int32_t id, bool flag);
    void AddHudCondition(int32_t id, bool flag);
    void SetTriggerCount(int32_t count) { m_iTriggerCount = count; }
    int32_t GetId() { return m_iId; }

    ZERUZ_CLASS(LevelTrigger, System::Object, "Game.dll", "Game", "LevelTrigger");
};
}  // namespace Game
