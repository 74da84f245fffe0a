#include "game/services/LevelTrigger.h"

#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelEvent.h"
#include "game/services/LevelCue.h"

namespace Game
{
void LevelTrigger::Ctor(int32_t id, int32_t kind, bool noRestartOnSeek, bool waitForTriggers, bool resumeOnSeek, Ref<LevelRunner> runner,
                        Ref<ZeruzEngine::Object> triggerObject, float startTime, float delay, Ref<System::Object> eventSource,
                        Ref<System::Object> zoneSource, Ref<List<Ref<LevelCue>>> inputs, Ref<LevelEvent> event)
{
    m_iId = id;
    m_iKind = kind;
    m_bNoRestartOnSeek = noRestartOnSeek;
    m_bWaitForTriggers = waitForTriggers;
    m_bResumeOnSeek = resumeOnSeek;
    m_hRunner = runner;
    m_hTriggerObject = triggerObject;
    m_fStartTime = startTime;
    m_fDelay = delay;
    m_hEventSource = eventSource;
    m_hZoneSource = zoneSource;
    m_hInputs = inputs;
    m_hEvent = event;
    m_hElements = rt::New<List<Ref<LevelElement>>>();
    m_hElementFlags = rt::New<List<bool>>();
    m_hTriggerConditions = rt::New<List<int32_t>>();
    m_hTriggerConditionFlags = rt::New<List<bool>>();
    m_hHudConditions = rt::New<List<int32_t>>();
    m_hHudConditionFlags = rt::New<List<bool>>();
}

void LevelTrigger::AddElement(Ref<LevelElement> element, bool flag)
{
    m_hElements->Add(element);
    m_hElementFlags->Add(flag);
}

void LevelTrigger::AddTriggerCondition(int32_t id, bool flag)
{
    m_hTriggerConditions->Add(id);
    m_hTriggerConditionFlags->Add(flag);
}

void LevelTrigger::AddHudCondition(int32_t id, bool flag)
{
    m_hHudConditions->Add(id);
    m_hHudConditionFlags->Add(flag);
}
}  // namespace Game

void Game::LevelTrigger::rt_Describe(rt::ClassBuilder<LevelTrigger>& b)
{
    b.Field("m_iId", &LevelTrigger::m_iId, rt::kFieldPrivate)
        .Field("m_iKind", &LevelTrigger::m_iKind, rt::kFieldPrivate)
        .Field("m_bNoRestartOnSeek", &LevelTrigger::m_bNoRestartOnSeek, rt::kFieldPrivate)
        .Field("m_bWaitForTriggers", &LevelTrigger::m_bWaitForTriggers, rt::kFieldPrivate)
        .Field("m_bResumeOnSeek", &LevelTrigger::m_bResumeOnSeek, rt::kFieldPrivate)
        .Field("m_hRunner", &LevelTrigger::m_hRunner, rt::kFieldPrivate)
        .Field("m_hTriggerObject", &LevelTrigger::m_hTriggerObject, rt::kFieldPrivate)
        .Field("m_fStartTime", &LevelTrigger::m_fStartTime, rt::kFieldPrivate)
        .Field("m_fDelay", &LevelTrigger::m_fDelay, rt::kFieldPrivate)
        .Field("m_hEventSource", &LevelTrigger::m_hEventSource, rt::kFieldPrivate)
        .Field("m_hZoneSource", &LevelTrigger::m_hZoneSource, rt::kFieldPrivate)
        .Field("m_hInputs", &LevelTrigger::m_hInputs, rt::kFieldPrivate)
        .Field("m_hEvent", &LevelTrigger::m_hEvent, rt::kFieldPrivate)
        .Field("m_iTriggerCount", &LevelTrigger::m_iTriggerCount, rt::kFieldPrivate)
        .Field("m_hElements", &LevelTrigger::m_hElements, rt::kFieldPrivate)
        .Field("m_hElementFlags", &LevelTrigger::m_hElementFlags, rt::kFieldPrivate)
        .Field("m_hTriggerConditions", &LevelTrigger::m_hTriggerConditions, rt::kFieldPrivate)
        .Field("m_hTriggerConditionFlags", &LevelTrigger::m_hTriggerConditionFlags, rt::kFieldPrivate)
        .Field("m_hHudConditions", &LevelTrigger::m_hHudConditions, rt::kFieldPrivate)
        .Field("m_hHudConditionFlags", &LevelTrigger::m_hHudConditionFlags, rt::kFieldPrivate);
}

ZERUZ_REGISTER(Game::LevelTrigger)
