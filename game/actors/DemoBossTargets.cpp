/*
 * Start builds either the encounter actor or the wolf pack behind one LevelActor handle, and
 * Update steps it together with the runner's tracked objects and props. Each frame's level time is
 * kept in m_hFrameTimes, indexed by frame number. Storing remembers a frame, and Seek returns the
 * runner to it and lets Update replay the recorded times before it goes back to the clock. A fresh
 * score system is put in at both moments, and LogStates writes the state of the targets after each
 * frame from the store on.
 */
#include "game/actors/DemoBossTargets.h"

#include "game/actors/ThrowTargetZone.h"
#include "game/actors/WolfPackActor.h"
#include "game/demo/DemoLog.h"
#include "game/character/Player.h"
#include "game/flow/CheckpointRecord.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelProp.h"
#include "game/scene/SceneNode.h"
#include "game/scoring/ScoreSystem.h"
#include "game/services/PrefabPool.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Input.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

#include <cstdio>
#include <string>

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The Transform a target's zone reports: the zone's own, on its child.
Ref<Z::Transform> DemoTargetZone(const char* target)
{
    // Null when either the object or its zone is missing; Update then reports no hits for that
    // target.
    Ref<Z::GameObject> go = Z::GameObject::Find(rt::NewString(target));
    Ref<ThrowTargetZone> zone = go != nullptr ? go->GetComponentInChildren<ThrowTargetZone>(true) : nullptr;
    return zone != nullptr ? zone->get_transform() : nullptr;
}

// The attribute lets the compiler check the arguments against the format: parameter 2 is the
// format and the values start at 3.
void AppendState(std::string* line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendState(std::string* line, const char* format, ...)
{
    // One call adds at most 255 characters, as vsnprintf cuts off what does not fit; a long line
    // is built up from several calls.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    *line += text;
}

// A node's activity and local position, or "-" without one.
void AppendNode(std::string* line, const Ref<SceneNode>& node)
{
    if (node == nullptr)
    {
        *line += " -";
        return;
    }
    // An active node at 1, 0, 2.5 adds " 1:1,0,2.5". The flag is the object's own, so it can be 1
    // under an inactive parent.
    const Z::Vector3 p = node->m_hTransform->get_localPosition();
    AppendState(line, " %d:%.9g,%.9g,%.9g", node->m_hGameObject->get_activeSelf() ? 1 : 0, static_cast<double>(p.x), static_cast<double>(p.y),
                static_cast<double>(p.z));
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
            // Has to match the number of props added above, which is one.
            m_hRunner->m_iBaseProps = 1;
            pack->m_hBananas = m_hBananas;
            pack->m_hLeaderWolf = Z::GameObject::Find(rt::NewString(kWolfName));
        }
        // From here on both kinds of actor are handled through the base type; LogStates casts back
        // to find out which one runs.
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
    // At zero or below no player is made, and the session is left as it was.
    if (m_fPlayerSpeed > 0.0f)
    {
        Ref<Player> player = rt::New<Player>();
        player->m_hRootNode = NodePool::WrapObject(rt::New<Z::GameObject>(rt::NewString("PlayerRoot")));
        // A turn of -90 degrees about y takes the forward axis from +z to -x.
        player->m_hRootNode->m_hTransform->set_rotation(Z::Quaternion::Euler(0.0f, -90.0f, 0.0f));
        player->m_fSpeed = m_fPlayerSpeed;
        Services::GetSession(false)->SetPlayerRaw(player);
    }
    m_hActor->Init(m_hRunner);
    m_hActor->OnSetup();
    m_hRunner->m_hActors->Add(m_hActor);
    m_hRunner->m_fLevelTime = 0.0f;
    m_hActor->OnSeek();
    m_iFrame = 0;
    m_hFrameTimes = rt::New<List<float>>();
    // Entry 0 is the start, so that an index into the list is a frame number. Update relies on the
    // entry for m_iFrame being there.
    m_hFrameTimes->Add(0.0f);
    m_iStoredFrame = -1;
    m_fTimeShift = 0.0f;
}

void DemoBossTargets::FreshScore()
{
    // The fixture's session has no score system of its own (it shows no
    // HUD): one with the default tunables, no HUD and no sounds counts the
    // score events from the frame stored, and again from the seek, so the
    // two counts start alike.
    Ref<GameFlowController> flow = rt::Cast<GameFlowController>(Services::GetSession(false));
    // Leaves a score system alone unless this fixture put it there. When it returns here before
    // one was ever made, m_hScore stays null and LogStates writes no score line.
    if (flow == nullptr || (flow->m_hScoreSystem != nullptr && flow->m_hScoreSystem != m_hScore))
        return;
    m_hScore = rt::New<ScoreSystem>();
    m_hScore->m_hTunables = rt::New<ScoreTunables>();
    m_hScore->m_hSounds = rt::New<SoundSet>();
    flow->m_hScoreSystem = m_hScore;
}

void DemoBossTargets::Seek()
{
    // Needs a stored frame: Update calls this only when m_iStoredFrame is 0 or more.
    Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
    record->time = m_hFrameTimes->get_Item(m_iStoredFrame);
    // Replaced before the runner seeks, so anything scored during the seek would already go to the
    // new count.
    FreshScore();
    m_hRunner->SeekTo(record);
    // Past the stored frames the clock runs on from the stored time.
    m_fTimeShift = Z::Time::get_time() - m_hFrameTimes->get_Item(m_iStoredFrame + 1);
    DemoLogF(kBossTargetsLogPrefix, "sought frame=%d time=%.9g from frame=%d", static_cast<int>(m_iStoredFrame), static_cast<double>(record->time),
             static_cast<int>(m_iFrame));
    // Set last, as the log line above names the frame being left. Update then plays the frame
    // after the stored one.
    m_iFrame = m_iStoredFrame;
}

void DemoBossTargets::LogStates()
{
    // A line a target, each led by the frame and its time.
    char lead[64];
    std::snprintf(lead, sizeof lead, "state frame=%d time=%.9g", static_cast<int>(m_iFrame), static_cast<double>(m_hRunner->m_fLevelTime));
    Ref<List<Ref<WolfTarget>>> wolves;
    // Only the encounter actor has obstacles to log; the wolves of either actor go through the
    // shared loop below.
    if (Ref<CerberusEncounterActor> boss = rt::Cast<CerberusEncounterActor>(m_hActor))
    {
        wolves = boss->m_hWolves;
        for (int32_t i = 0; i < boss->m_hObstacles->get_Count(); ++i)
        {
            Ref<ObstacleTarget> o = boss->m_hObstacles->get_Item(i);
            // An obstacle the runner does not track is logged with offset -1.
            Ref<TrackedObject> tracked = m_hRunner->GetTrackedObject(o->m_hNode->m_hTransform);
            std::string line;
            AppendState(&line, "%s obstacle%d hits=%d hp=%d speed=%.9g destroyed=%d since=%.9g offset=%.9g", lead, static_cast<int>(i),
                        static_cast<int>(o->m_iHits), static_cast<int>(o->m_iHitPoints), static_cast<double>(o->m_fSpeed), o->m_bDestroyed ? 1 : 0,
                        static_cast<double>(o->m_fSinceHit), tracked != nullptr ? static_cast<double>(tracked->m_fForwardOffset) : -1.0);
            AppendNode(&line, o->m_hNode);
            AppendNode(&line, o->m_hDebris);
            DemoLogF(kBossTargetsLogPrefix, "%s", line.c_str());
        }
    }
    else if (Ref<WolfPackActor> pack = rt::Cast<WolfPackActor>(m_hActor))
        wolves = pack->m_hWolves;
    for (int32_t i = 0; wolves != nullptr && i < wolves->get_Count(); ++i)
    {
        Ref<WolfTarget> w = wolves->get_Item(i);
        std::string line;
        AppendState(&line, "%s wolf%d hp=%d dead=%d since=%.9g death=%.9g", lead, static_cast<int>(i), static_cast<int>(w->m_iHitPoints),
                    w->m_bDead ? 1 : 0, static_cast<double>(w->m_fSinceHit), static_cast<double>(w->m_fSinceDeath));
        AppendNode(&line, w->m_hNode);
        AppendNode(&line, w->m_hDebris);
        DemoLogF(kBossTargetsLogPrefix, "%s", line.c_str());
    }
    if (m_hScore != nullptr)
        DemoLogF(kBossTargetsLogPrefix, "%s score=%d laser=%d hit=%d", lead, static_cast<int>(m_hScore->GetScore()),
                 static_cast<int>(m_hScore->GetChain(ScoreSystem::kLaserChain)), static_cast<int>(m_hScore->GetChain(ScoreSystem::kHitChain)));
}

void DemoBossTargets::Update()
{
    if (m_hActor == nullptr)
        return;
    if (Z::Input::GetKeyDown(static_cast<Z::KeyCode>(kStoreKey)))
    {
        // No frame has been played yet in this update, so this is the last finished one.
        m_iStoredFrame = m_iFrame;
        FreshScore();
        DemoLogF(kBossTargetsLogPrefix, "stored frame=%d time=%.9g", static_cast<int>(m_iFrame), static_cast<double>(m_hFrameTimes->get_Item(m_iFrame)));
    }
    else if (m_iStoredFrame >= 0 && Z::Input::GetKeyDown(static_cast<Z::KeyCode>(kSeekKey)))
        Seek();
    // A frame played again keeps the time it was first played at.
    const float dt = Z::Time::get_deltaTime();
    const int32_t times = m_hFrameTimes->get_Count();
    // With 5 times recorded and m_iFrame at 4, entry 5 is missing and the clock is used; back at
    // m_iFrame 2, entry 3 is read instead.
    const float t = m_iFrame + 1 < times ? m_hFrameTimes->get_Item(m_iFrame + 1) : Z::Time::get_time() - m_fTimeShift;
    // Only a new frame is added. Adding replayed ones as well would break the match between index
    // and frame number.
    if (m_iFrame + 1 == times)
        m_hFrameTimes->Add(t);
    m_hRunner->m_fLevelTime = t;
    m_hActor->TickEarly(dt, t);
    // Counted up after TickEarly, so the hits land between the early step and Tick. Because the
    // test is on the frame number, a seek to before the hit frame makes the hits happen again on
    // replay.
    if (++m_iFrame == m_iHitFrame)
    {
        Ref<Z::Transform> rock = DemoTargetZone(kHitObstacleName), wolf = DemoTargetZone(kWolfName);
        // Each pass is a separate report with the full damage, so the obstacle gets five hits and
        // not one large one.
        for (int32_t i = 0; i < kObstacleHits && rock != nullptr; ++i)
            m_hActor->OnTriggerVolume(rock, m_iObstacleDamage);
        if (wolf != nullptr)
            m_hActor->OnTriggerVolume(wolf, m_iWolfDamage);
        DemoLogF(kBossTargetsLogPrefix, "hits at time=%.9g pickups=%d", static_cast<double>(t),
                 m_hRunner->m_hProps != nullptr ? m_hRunner->m_hProps->get_Count() : 0);
    }
    m_hActor->Tick(dt, t);
    // Has to follow Tick, whose ride step moves what the tracked objects are placed by.
    m_hRunner->PlaceTrackedObjects();
    m_hActor->TickAfterPlayers(dt, t);
    m_hActor->TickLast(dt, t);
    m_hRunner->UpdateProps(dt, t);
    if (m_bGameAudio)
        Services::GetObjectFactory()->UpdateSoundChannels(dt);
    // m_iFrame has already moved on, so after a store at frame 100 the first state lines are for
    // frame 101.
    if (m_iStoredFrame >= 0)
        LogStates();
    // The cast is tried on frame 1 only and gives null for the wolf pack, which therefore logs no
    // sounds.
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
        .Field("m_hFrameTimes", &A::m_hFrameTimes, run)
        .Field("m_iStoredFrame", &A::m_iStoredFrame, run)
        .Field("m_fTimeShift", &A::m_fTimeShift, run)
        .Field("m_hScore", &A::m_hScore, run)
        .Method<&A::Start>("Start")
        .Method<&A::Update>("Update")
        .Method<&A::Seek>("Seek")
        .Method<&A::LogStates>("LogStates");
}

ZERUZ_REGISTER(Game::DemoBossTargets)
