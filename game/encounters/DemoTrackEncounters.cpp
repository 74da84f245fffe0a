#include "game/encounters/DemoTrackEncounters.h"

#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
void DemoTrackEncounters::Start()
{
    Ref<TrackEncounterEntry> entry = rt::New<TrackEncounterEntry>();
    entry->m_iFrame = m_iFrame;
    Ref<TrackEncounterValues> v = entry->m_hValues;
    v->m_bExit = m_bExit;
    v->m_iExitFrame = m_iExitFrame;
    v->m_startOffset = m_startOffset;
    v->m_offset = m_offset;
    v->m_exitOffset = m_exitOffset;
    v->m_hObject = m_hCreature;
    // Set before the encounter is made: its setup reads the stages' ramps.
    if (m_hTunables != nullptr)
        TrackEncounter::s_hTunables = m_hTunables;
    m_hSet = rt::New<TrackEncounterSet>();
    m_hSet->Add(nullptr, entry, get_gameObject());
    m_fTime = 0.0f;
    m_hSet->Seek(m_fTime);
}

void DemoTrackEncounters::Update()
{
    if (m_hSet == nullptr)
        return;
    const float dt = ZeruzEngine::Time::get_deltaTime();
    m_fTime += dt;
    m_hSet->Update(dt, dt, m_fTime, 1.0f, true);
    m_hSet->ApplyPropertyBlocks();
}

void DemoTrackEncounters::OnDestroy()
{
    if (m_hSet != nullptr)
        m_hSet->DestroyRoot();
    m_hSet = nullptr;
    if (m_hTunables != nullptr && TrackEncounter::s_hTunables == m_hTunables)
        TrackEncounter::s_hTunables = nullptr;
}
}  // namespace Game

void Game::DemoTrackEncounters::rt_Describe(rt::ClassBuilder<DemoTrackEncounters>& b)
{
    using D = DemoTrackEncounters;
    b.Field("m_hCreature", &D::m_hCreature)
        .Field("m_iFrame", &D::m_iFrame)
        .Field("m_bExit", &D::m_bExit)
        .Field("m_iExitFrame", &D::m_iExitFrame)
        .Field("m_startOffset", &D::m_startOffset)
        .Field("m_offset", &D::m_offset)
        .Field("m_exitOffset", &D::m_exitOffset)
        .Field("m_hTunables", &D::m_hTunables)
        .Field("m_hSet", &D::m_hSet, rt::kFieldNotSerialized)
        .Field("m_fTime", &D::m_fTime, rt::kFieldNotSerialized)
        .Method<&D::Start>("Start")
        .Method<&D::Update>("Update")
        .Method<&D::OnDestroy>("OnDestroy");
}

ZERUZ_REGISTER(Game::DemoTrackEncounters)
