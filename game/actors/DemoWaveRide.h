// The wave ride fixture's script: a wave actor whose surface carries the
// object's children as floating riders, at the water fixture's waves (no
// relief) around the origin and at its fixed phase, stepped every frame,
// with the props under the floating-props object spawned as the level's and
// the scene's rider as the session's player, whose body the mount follows.
#pragma once
#include "game/actors/WaveRideActor.h"
#include "game/character/Player.h"
#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct DemoWaveRide : ZeruzEngine::MonoBehaviour
{
    rt::Ref<WaveRideActor> m_hActor;
    rt::Ref<LevelRunner> m_hRunner;
    rt::Ref<Player> m_hPlayer;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoWaveRide, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoWaveRide")
    {
        b.Field("m_hActor", &DemoWaveRide::m_hActor, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hRunner", &DemoWaveRide::m_hRunner, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hPlayer", &DemoWaveRide::m_hPlayer, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Method<&DemoWaveRide::Start>("Start")
            .Method<&DemoWaveRide::Update>("Update");
    }
};
}  // namespace Game
