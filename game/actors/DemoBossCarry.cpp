/*
 * Start builds an inactive runner, wraps the scene's opponents as session characters and sets up
 * an encounter actor; Update then moves the boss and calls that actor's steps by hand. Actor and
 * runner share the level time, which is written before the steps. A null actor means Start has not
 * run, and Update then does nothing.
 */
#include "game/actors/DemoBossCarry.h"

#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/SceneNode.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoBossCarry::Start()
{
    Ref<GameSessionState> session = Services::GetSession(false);
    // The runner only carries the level time: its object stays inactive,
    // so it never sets up a level of its own.
    Ref<Z::GameObject> runnerObject = rt::New<Z::GameObject>(rt::NewString("BossRunner"));
    // This has to come before AddComponent, so that the runner is never added to an active object.
    runnerObject->SetActive(false);
    m_hRunner = runnerObject->AddComponent<LevelRunner>();
    for (int32_t k = 0; k < CerberusEncounterActor::kOpponents; ++k)
    {
        Ref<Z::GameObject> go = Z::GameObject::Find(rt::NewString(kOpponentNames[k]));
        // A missing opponent leaves a gap and the rest keep their numbers: without Opponent1,
        // characters 7, 9 and 10 are set.
        if (go == nullptr)
            continue;
        Ref<Character> c = rt::New<Character>();
        c->m_iIndex = CerberusEncounterActor::kFirstOpponent + k;
        c->m_hRootNode = rt::New<SceneNode>();
        c->m_hRootNode->m_hGameObject = go;
        c->m_hRootNode->m_hTransform = go->get_transform();
        session->SetExtraCharacter(c->m_iIndex, c);
    }
    m_hActor = get_gameObject()->AddComponent<CerberusEncounterActor>();
    Ref<Z::GameObject> boss = Z::GameObject::Find(rt::NewString(kBossName));
    m_hActor->m_hBoss = boss != nullptr ? boss->get_transform() : nullptr;
    m_hActor->m_iCarryAStart = m_iCarryStart;
    m_hActor->m_iCarryAEnd = m_iCarryEnd;
    // The second window lies beyond any run of the fixture.
    m_hActor->m_iCarryBStart = m_hActor->m_iCarryBEnd = 1 << 24;
    m_hActor->m_hFadeObjectB = Z::GameObject::Find(rt::NewString(kFadeName));
    m_hActor->Init(m_hRunner);
    // Zeroed before OnSeek, so the actor's first seek finds the runner at the start.
    m_hRunner->m_fLevelTime = 0.0f;
    m_hActor->OnSeek();
}

void DemoBossCarry::Update()
{
    if (m_hActor == nullptr)
        return;
    const float t = Z::Time::get_time(), dt = Z::Time::get_deltaTime();
    if (m_hActor->m_hBoss != nullptr)
    {
        Z::Vector3 at = m_hActor->m_hBoss->get_position();
        // Worked out from the whole time, not added up, so uneven frames cause no drift: start 2,
        // speed 3 and t 1.5 give x 6.5.
        at.x = m_fBossStartX + m_fBossSpeed * t;
        m_hActor->m_hBoss->set_position(at);
    }
    m_hRunner->m_fLevelTime = t;
    m_hActor->TickEarly(dt, t);
    m_hActor->Tick(dt, t);
    m_hActor->TickAfterPlayers(dt, t);
    m_hActor->TickLast(dt, t);
}
}  // namespace Game

void Game::DemoBossCarry::rt_Describe(rt::ClassBuilder<DemoBossCarry>& b)
{
    using A = DemoBossCarry;
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Field("m_iCarryStart", &A::m_iCarryStart)
        .Field("m_iCarryEnd", &A::m_iCarryEnd)
        .Field("m_fBossStartX", &A::m_fBossStartX)
        .Field("m_fBossSpeed", &A::m_fBossSpeed)
        .Field("m_hActor", &A::m_hActor, run)
        .Field("m_hRunner", &A::m_hRunner, run)
        .Method<&A::Start>("Start")
        .Method<&A::Update>("Update");
}

ZERUZ_REGISTER(Game::DemoBossCarry)
