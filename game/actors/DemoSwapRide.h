// The swap ride fixture's script: the swap actor over the scene's rider and
// stand-in (the session's default player), the level time starting a few
// frames before the creature shows and counting one frame per update.  The
// stand-in's root moves half a unit to the right every frame; the creature
// is held on its anchor and coloured along a red to blue ramp.
#pragma once
#include <cstdint>

#include "game/actors/PlayerSwapRideActor.h"
#include "game/character/Player.h"
#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct DemoSwapRide : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kFirstFrame = 2916;
    static constexpr int32_t kRampFrames = 240;

    rt::Ref<PlayerSwapRideActor> m_hActor;
    rt::Ref<LevelRunner> m_hRunner;
    rt::Ref<Player> m_hStandIn;
    int32_t m_iFrame;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoSwapRide, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoSwapRide")
    {
        b.Field("m_hActor", &DemoSwapRide::m_hActor, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hRunner", &DemoSwapRide::m_hRunner, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hStandIn", &DemoSwapRide::m_hStandIn, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_iFrame", &DemoSwapRide::m_iFrame, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Method<&DemoSwapRide::Start>("Start")
            .Method<&DemoSwapRide::Update>("Update");
    }
};
}  // namespace Game
