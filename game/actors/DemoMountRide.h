// The mount ride fixture's script: the scene's rider is the session's
// player, moved half a unit to the right every frame; the fade actor's
// mount rests under its parent until its start frame and then rides on the
// body, and the plain actor's mount, whose start never comes, stands at its
// rest position.  The level time is the frame count.
#pragma once
#include <cstdint>

#include "game/actors/PlayerMountActors.h"
#include "game/character/Player.h"
#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct DemoMountRide : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kFadeStartFrame = 8;

    rt::Ref<PlayerMountFadeActor> m_hFadeActor;
    rt::Ref<PlayerMountActor> m_hPlainActor;
    rt::Ref<LevelRunner> m_hRunner;
    rt::Ref<Player> m_hPlayer;
    int32_t m_iFrame;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoMountRide, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoMountRide")
    {
        b.Field("m_hFadeActor", &DemoMountRide::m_hFadeActor, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hPlainActor", &DemoMountRide::m_hPlainActor, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hRunner", &DemoMountRide::m_hRunner, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hPlayer", &DemoMountRide::m_hPlayer, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_iFrame", &DemoMountRide::m_iFrame, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Method<&DemoMountRide::Start>("Start")
            .Method<&DemoMountRide::Update>("Update");
    }
};
}  // namespace Game
