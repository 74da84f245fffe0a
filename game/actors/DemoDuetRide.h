// The duet ride fixture's script: the duet actor over the scene's two
// riders, the session's player and its partner (character 7), the level
// time starting a few frames before the duet's last frame and counting one
// frame per update.  Both riders' roots move half a unit to the right every
// frame.  Each rider's rig loop is a tone of its own that the character's
// loop audio plays at its rig loop level, and the player's rig trails emit
// by the character's trail step; the drop window, a few frames after the
// duet, stops the trail.  The session's wave library comes from the scene
// (its wave presets); the session is given the runner, whose game camera is
// the scene's camera, so the beat effect's wave follows the body on screen
// and the game view draws it.
#pragma once
#include <cstdint>

#include "game/actors/DuetDeerRideActors.h"
#include "game/character/Player.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
inline constexpr const char kDuetRideLogPrefix[] = "[DemoDuetRide] ";

struct DemoDuetRide : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kFirstFrame = 2594;
    // The player's ride drops out over these frames, after the duet's end
    // (2600) so both loops are already silent.
    static constexpr int32_t kDropStart = 2604;
    static constexpr int32_t kDropEnd = 2607;
    static constexpr int32_t kBeatFrames = 6;

    rt::Ref<DuetRideActor> m_hActor;
    rt::Ref<LevelRunner> m_hRunner;
    rt::Ref<Player> m_hPlayer;
    rt::Ref<Player> m_hPartner;
    int32_t m_iFrame;
    int32_t m_iLastTag;
    int32_t m_iBeatEffects;
    bool m_bBeatOnBody;

    void Start();
    void Update();
    void OnDestroy();
    ZERUZ_CLASS(DemoDuetRide, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoDuetRide")
    {
        b.Field("m_hActor", &DemoDuetRide::m_hActor, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hRunner", &DemoDuetRide::m_hRunner, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hPlayer", &DemoDuetRide::m_hPlayer, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hPartner", &DemoDuetRide::m_hPartner, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_iFrame", &DemoDuetRide::m_iFrame, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_iLastTag", &DemoDuetRide::m_iLastTag, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_iBeatEffects", &DemoDuetRide::m_iBeatEffects, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_bBeatOnBody", &DemoDuetRide::m_bBeatOnBody, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Method<&DemoDuetRide::Start>("Start")
            .Method<&DemoDuetRide::Update>("Update")
            .Method<&DemoDuetRide::OnDestroy>("OnDestroy");
    }
};
}  // namespace Game
