// The wave ride fixture's script: a wave actor whose surface carries the
// object's children as floating riders, at the water fixture's waves (no
// relief) around the origin and at its fixed phase, stepped every frame.
#pragma once
#include "game/actors/WaveRideActor.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct DemoWaveRide : ZeruzEngine::MonoBehaviour
{
    rt::Ref<WaveRideActor> m_hActor;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoWaveRide, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoWaveRide")
    {
        b.Field("m_hActor", &DemoWaveRide::m_hActor, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Method<&DemoWaveRide::Start>("Start")
            .Method<&DemoWaveRide::Update>("Update");
    }
};
}  // namespace Game
