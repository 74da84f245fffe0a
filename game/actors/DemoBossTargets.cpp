#include "game/actors/DemoBossTargets.h"

#include "game/actors/ThrowTargetZone.h"
#include "game/actors/WolfPackActor.h"
#include "game/demo/DemoLog.h"
#include "game/character/Player.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelProp.h"
#include "game/scene/SceneNode.h"
#include "game/services/PrefabPool.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The Transform a target's zone reports: the zone's own, on its child.
Ref<Z::Transform> DemoTargetZone(const char* target)
{
    Ref<Z::GameObject> go = Z::GameObject::Find(rt::NewString(target));
    Ref<ThrowTargetZone> zone = go != nullptr ? go->GetComponentInChildren<ThrowTargetZone>(true) : nullptr;
    return zone != nullptr ? zone->get_transform() : nullptr;
}
}  // namespace

void DemoBossTargets::Start()
{
    // The runner only carries the level time, the anchors and its tracked
    // records: its object stays inactive, so it sets up no level of its own.
    Ref<Z::GameObject> runnerObject = rt::New<Z::GameObject>(rt::NewString("TargetsRunner"));
    runnerObject->SetActive(false);
    m_hRunner = runnerObject->AddComponent<LevelRunner>();
    m_hRunner->m_hAnchorA = Z::GameObject::Find(rt::NewString(kAnchorAName));
    m_hRunner->m_hAnchorB = Z::GameObject::Find(rt::NewString(kAnchorBName));
    if (m_bWolfPack)
    {
        Ref<WolfPackActor> pack = get_gameObject()->AddComponent<WolfPackActor>();
        pack->m_hExplosionTemplate = m_hExplosionPrefab;
        pack->m_hDestroyWolfFade = m_hGameViewFade;
        pack->m_cDestroyWolfColor = m_cGameViewTint;
        if (m_hBananas != nullptr)
        {
            // The level's own props: the bananas alone, built as the runner
            // builds its placed pickups.
            m_hRunner->m_hProps = rt::New<List<Ref<LevelProp>>>();
            m_hRunner->m_hProps->Add(rt::New<LevelProp>(1, false, m_hBananas, Ref<Z::GameObject>(), Ref<Z::GameObject>(), m_hRunner, 1.0f, 0.0f));
            m_hRunner->m_iBaseProps = 1;
            pack->m_hBananas = m_hBananas;
            pack->m_hLeaderWolf = Z::GameObject::Find(rt::NewString(kWolfName));
        }
        m_hActor = pack;
    }
    else
    {
        Ref<CerberusEncounterActor> boss = get_gameObject()->AddComponent<CerberusEncounterActor>();
        // No carry window falls inside a run of the fixture.
        boss->m_iCarryAStart = boss->m_iCarryAEnd = boss->m_iCarryBStart = boss->m_iCarryBEnd = 1 << 24;
        boss->m_hExplosionPrefab = m_hExplosionPrefab;
        boss->m_hGameViewFade = m_hGameViewFade;
        boss->m_cGameViewTint = m_cGameViewTint;
        m_hActor = boss;
    }
    if (m_bGameAudio)
        Services::GetAudio()->Init();
    if (m_fPlayerSpeed > 0.0f)
    {
        Ref<Player> player = rt::New<Player>();
        player->m_hRootNode = NodePool::WrapObject(rt::New<Z::GameObject>(rt::NewString("PlayerRoot")));
        player->m_hRootNode->m_hTransform->set_rotation(Z::Quaternion::Euler(0.0f, -90.0f, 0.0f));
        player->m_fSpeed = m_fPlayerSpeed;
        Services::GetSession(false)->SetPlayerRaw(player);
    }
    m_hActor->Init(m_hRunner);
    m_hActor->OnSetup();
    m_hRunner->m_fLevelTime = 0.0f;
    m_hActor->OnSeek();
    m_iFrame = 0;
}

void DemoBossTargets::Update()
{
    if (m_hActor == nullptr)
        return;
    const float t = Z::Time::get_time(), dt = Z::Time::get_deltaTime();
    m_hRunner->m_fLevelTime = t;
    m_hActor->TickEarly(dt, t);
    if (++m_iFrame == m_iHitFrame)
    {
        Ref<Z::Transform> rock = DemoTargetZone(kHitObstacleName), wolf = DemoTargetZone(kWolfName);
        for (int32_t i = 0; i < kObstacleHits && rock != nullptr; ++i)
            m_hActor->OnTriggerVolume(rock, m_iObstacleDamage);
        if (wolf != nullptr)
            m_hActor->OnTriggerVolume(wolf, m_iWolfDamage);
        DemoLogF(kBossTargetsLogPrefix, "hits at time=%.9g pickups=%d", static_cast<double>(t),
                 m_hRunner->m_hProps != nullptr ? m_hRunner->m_hProps->get_Count() : 0);
    }
    m_hActor->Tick(dt, t);
    m_hRunner->PlaceTrackedObjects();
    m_hActor->TickAfterPlayers(dt, t);
    m_hActor->TickLast(dt, t);
    m_hRunner->UpdateProps(dt, t);
    if (m_bGameAudio)
        Services::GetObjectFactory()->UpdateSoundChannels(dt);
    if (Ref<CerberusEncounterActor> boss = m_iFrame == 1 ? rt::Cast<CerberusEncounterActor>(m_hActor) : nullptr)
        DemoLogF(kBossTargetsLogPrefix, "first frame at time=%.9g sounds hit=%d kill=%d debris=%d", static_cast<double>(t),
                 boss->m_iObstacleHitSound, boss->m_hWolfSounds->m_iWolfKillSound, (*boss->m_hWolfSounds->m_hWolfDebrisSounds)[0]);
}
}  // namespace Game

void Game::DemoBossTargets::rt_Describe(rt::ClassBuilder<DemoBossTargets>& b)
{
    using A = DemoBossTargets;
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Field("m_iHitFrame", &A::m_iHitFrame)
        .Field("m_iObstacleDamage", &A::m_iObstacleDamage)
        .Field("m_iWolfDamage", &A::m_iWolfDamage)
        .Field("m_hExplosionPrefab", &A::m_hExplosionPrefab)
        .Field("m_hGameViewFade", &A::m_hGameViewFade)
        .Field("m_cGameViewTint", &A::m_cGameViewTint)
        .Field("m_bGameAudio", &A::m_bGameAudio)
        .Field("m_bWolfPack", &A::m_bWolfPack)
        .Field("m_fPlayerSpeed", &A::m_fPlayerSpeed)
        .Field("m_hBananas", &A::m_hBananas)
        .Field("m_hActor", &A::m_hActor, run)
        .Field("m_hRunner", &A::m_hRunner, run)
        .Field("m_iFrame", &A::m_iFrame, run)
        .Method<&A::Start>("Start")
        .Method<&A::Update>("Update");
}

ZERUZ_REGISTER(Game::DemoBossTargets)
