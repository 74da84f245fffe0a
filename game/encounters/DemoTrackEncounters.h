// The track encounters' host in the player's fixture scene: on start it
// makes a set with one entry whose creature is a scene object and seeks it
// to the start; every frame it steps the set on the scene's time.  Its
// tunables, when the scene gives them, are the encounters' shared ones
// while it lives.
#pragma once
#include <cstdint>

#include "game/encounters/TrackEncounterSet.h"

namespace Game
{
struct DemoTrackEncounters : ZeruzEngine::MonoBehaviour
{
    Ref<ZeruzEngine::GameObject> m_hCreature;
    int32_t m_iFrame;
    bool m_bExit;
    int32_t m_iExitFrame;
    ZeruzEngine::Vector3 m_startOffset;
    ZeruzEngine::Vector3 m_offset;
    ZeruzEngine::Vector3 m_exitOffset;
    Ref<TrackEncounterTunables> m_hTunables;
    Ref<TrackEncounterSet> m_hSet;
    float m_fTime;

    void Start();
    void Update();
    void OnDestroy();
    ZERUZ_CLASS(DemoTrackEncounters, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoTrackEncounters");
};
}  // namespace Game
