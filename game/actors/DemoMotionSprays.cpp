/*
 * Drives the spray emitters under its own object from a rider made in code: Start gathers the
 * emitters and gives the rider its turn, and Update hands the rider to the effects step each
 * frame.
 */
#include "game/actors/DemoMotionSprays.h"

#include "game/character/Player.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.ParticleSystemModule/ParticleSystemModule.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoMotionSprays::Start()
{
    m_hEffects = get_gameObject()->AddComponent<MotionEffects>();
    m_hEffects->m_hSprayEmitters = get_gameObject()->GetComponentsInChildren<Z::ParticleSystem>(true);
    m_hRider = rt::New<Player>();
    // The angle is copied once, so a change to m_fTurn after Start no longer reaches the rider,
    // which is given nothing else here.
    m_hRider->m_fTurnAngle = m_fTurn;
}

void DemoMotionSprays::Update()
{
    if (m_hEffects != nullptr)
        m_hEffects->UpdateParticles(rt::Ref<Character>(m_hRider), Z::Time::get_deltaTime());
}
}  // namespace Game

void Game::DemoMotionSprays::rt_Describe(rt::ClassBuilder<DemoMotionSprays>& b)
{
    using A = DemoMotionSprays;
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Field("m_fTurn", &A::m_fTurn)
        .Field("m_hEffects", &A::m_hEffects, run)
        .Field("m_hRider", &A::m_hRider, run)
        .Method<&A::Start>("Start")
        .Method<&A::Update>("Update");
}

ZERUZ_REGISTER(Game::DemoMotionSprays)
