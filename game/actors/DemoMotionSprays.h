// The motion sprays fixture's script: the ridden model's motion effects
// over the particle systems under its object, fed every frame by a rider
// that holds a fixed turn, so the sprays follow that turn.
#pragma once
#include "game/actors/MotionEffects.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct Player;

struct DemoMotionSprays : ZeruzEngine::MonoBehaviour
{
    float m_fTurn;
    rt::Ref<MotionEffects> m_hEffects;
    rt::Ref<Player> m_hRider;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoMotionSprays, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoMotionSprays");
};
}  // namespace Game
