// The dragon rotors fixture's script: a dragon mount controller over the
// scene's rotor object, turning the rotors every frame by the frame's time
// and keeping each rotor's children upright, as the dragon level does.
#pragma once
#include "game/actors/MountControllers.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct DemoDragonRotors : ZeruzEngine::MonoBehaviour
{
    rt::Ref<MountControllerDragon> m_hDragon;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoDragonRotors, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoDragonRotors")
    {
        b.Field("m_hDragon", &DemoDragonRotors::m_hDragon, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Method<&DemoDragonRotors::Start>("Start")
            .Method<&DemoDragonRotors::Update>("Update");
    }
};
}  // namespace Game
