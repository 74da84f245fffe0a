// The boss carry fixture's script: the boss encounter's actor over the
// scene's boss (moving right at a steady speed, its four rider anchors
// under it), four opponents (session characters 7 to 10, rooted at the
// scene's opponent objects) and fade B's renderer, stepped each frame at
// the scene's time as the level runner steps its main actor.  The carry
// window and fade B's end come from the script's fields.
#pragma once
#include <cstdint>

#include "game/actors/CerberusEncounterActor.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct DemoBossCarry : ZeruzEngine::MonoBehaviour
{
    static constexpr const char kBossName[] = "Boss";
    static constexpr const char kFadeName[] = "FadeB";
    static constexpr const char* kOpponentNames[4] = {"Opponent0", "Opponent1", "Opponent2", "Opponent3"};

    int32_t m_iCarryStart;
    int32_t m_iCarryEnd;
    // The boss's start along x and its speed in units a second.
    float m_fBossStartX;
    float m_fBossSpeed;
    Ref<CerberusEncounterActor> m_hActor;
    Ref<LevelRunner> m_hRunner;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoBossCarry, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoBossCarry");
};
}  // namespace Game
