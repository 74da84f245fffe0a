#include "game/actors/DemoBossMounted.h"

#include "game/actors/DemoBossTargets.h"
#include "game/actors/DemoRideFixture.h"
#include "game/character/CharacterParts.h"
#include "game/demo/DemoLog.h"
#include "game/flow/CheckpointRecord.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/services/Services.h"
#include "platform/ikkit/IKKit.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Input.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
Ref<Z::Transform> DemoMountedFind(const char* name)
{
    // A name that is not in the scene gives null, which the callers have to test.
    Ref<Z::GameObject> go = Z::GameObject::Find(rt::NewString(name));
    return go != nullptr ? go->get_transform() : nullptr;
}
}  // namespace

void DemoBossMounted::Start()
{
    m_iFrame = 0;
    m_iStoredFrame = -1;
    Ref<Player> rider = DemoRideWrapRider("MountedRider", "MountedRiderPivot", "MountedRiderBody");
    Ref<Player> standIn = DemoRideWrapRider("StandIn", "StandInPivot", "StandInBody");
    Ref<Z::Transform> modelAt = DemoMountedFind("StandInModel");
    Ref<CharacterModel> model = modelAt != nullptr ? modelAt->GetComponent<CharacterModel>() : nullptr;
    Ref<IKKit::BipedComponent> ik = modelAt != nullptr ? modelAt->GetComponent<IKKit::BipedComponent>() : nullptr;
    Ref<Z::Transform> mountA = DemoMountedFind("MountA"), mountB = DemoMountedFind("MountB");
    // Returning here leaves m_hActor null, so with a required object missing the fixture stays
    // idle. The leg bones, the foot targets and the boss are not part of this test.
    if (rider == nullptr || standIn == nullptr || model == nullptr || ik == nullptr || mountA == nullptr || mountB == nullptr)
        return;
    standIn->SetModel(model);
    model->SetIKComponent(ik);
    // The rig holds its left foot fully wherever the actor lets the solver act.
    ik->GetSolver()->GetEffector(IKKit::kLeftFoot)->positionWeight = 1.0f;
    m_hLeg = rt::NewArray<Ref<Z::Transform>>(kLegBones);
    // A bone that is not found stays null in its slot, and Update skips it.
    for (int32_t i = 0; i < kLegBones; ++i)
        (*m_hLeg)[i] = DemoMountedFind(kLegNames[i]);
    Ref<GameSessionState> session = Services::GetSession(false);
    session->SetPlayerRaw(rider);
    session->m_hDefaultPlayer = standIn;
    m_hRunner = DemoRideRunner(get_gameObject(), kFirstFrame);
    m_hActor = get_gameObject()->AddComponent<CerberusMountedEncounterActor>();
    CerberusMountedEncounterActor* a = m_hActor.Get();
    // No carry window falls inside a run of the fixture.
    a->m_iCarryAStart = a->m_iCarryAEnd = a->m_iCarryBStart = a->m_iCarryBEnd = 1 << 24;
    a->m_hBoss = DemoMountedFind("Boss");
    a->m_hMountA = mountA;
    a->m_hLeftFootTarget = DemoMountedFind("LeftFootTarget");
    a->m_hRightFootTarget = DemoMountedFind("RightFootTarget");
    a->m_hMountB = mountB->get_gameObject();
    a->m_vMountBRestPosition = m_vMountBRest;
    a->m_qMountBRestRotation = Z::Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    a->m_iMountSwitchFrame = m_iMountSwitchFrame;
    a->m_iBossHideFrame = m_iBossHideFrame;
    a->Init(m_hRunner);
    // SeekTo works through the runner's own actors, so without this entry a press of the seek key
    // would not reach the actor.
    m_hRunner->m_hActors->Add(m_hActor);
    a->OnSeek();
    DemoLogF(kBossMountedLogPrefix, "restart at frame=%d ride mode=%d", kFirstFrame, standIn->m_eRideMode);
}

void DemoBossMounted::Update()
{
    if (m_hActor == nullptr)
        return;
    // The store key is tested first, so when both keys go down in one frame only the store
    // happens.
    if (Z::Input::GetKeyDown(static_cast<Z::KeyCode>(DemoBossTargets::kStoreKey)))
    {
        m_iStoredFrame = m_iFrame;
        DemoLogF(kBossMountedLogPrefix, "stored frame=%d", kFirstFrame + m_iFrame);
    }
    else if (m_iStoredFrame >= 0 && Z::Input::GetKeyDown(static_cast<Z::KeyCode>(DemoBossTargets::kSeekKey)))
    {
        Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
        // With a stored offset of 40 the record holds the time of frame 740.
        record->time = FrameTime::ToSeconds(kFirstFrame + m_iStoredFrame);
        m_hRunner->SeekTo(record);
        DemoLogF(kBossMountedLogPrefix, "sought frame=%d from frame=%d ride mode=%d", kFirstFrame + m_iStoredFrame, kFirstFrame + m_iFrame,
                 Services::GetSession(false)->m_hDefaultPlayer->m_eRideMode);
        // Set after the log line, which still needs the frame being left. The same update then
        // plays on: stored at 40 and sought from 90, it goes back to frame 740 and plays 741.
        m_iFrame = m_iStoredFrame;
    }
    // The increment comes first, so the first update plays frame 701; frame 700 is only the state
    // Start sets up.
    const int32_t frame = kFirstFrame + ++m_iFrame;
    // The step length comes from the clock and the level time from the frame number, so the two
    // need not agree.
    const float dt = Z::Time::get_deltaTime(), t = FrameTime::ToSeconds(frame);
    m_hRunner->m_fLevelTime = t;
    // Done before the actor's steps; otherwise the bones would still hold the last frame's solved
    // pose and the solves would build on each other.
    for (int32_t i = 0; i < kLegBones; ++i)
        if ((*m_hLeg)[i] != nullptr)
            (*m_hLeg)[i]->set_localRotation(Z::Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    // The command goes out before the steps, so it takes effect within its own frame. If both
    // fields name the same frame, the held command 10 is the one sent.
    if (frame == m_iFeetHeldFrame || frame == m_iFeetFreeFrame)
        m_hActor->OnScriptCommand(nullptr, frame == m_iFeetHeldFrame ? 10 : 11, t);
    m_hActor->TickEarly(dt, t);
    m_hActor->Tick(dt, t);
    // Called by hand between Tick and TickAfterPlayers, since no runner update does it here.
    m_hActor->OnTracksUpdated(nullptr, nullptr);
    m_hActor->TickAfterPlayers(dt, t);
    m_hActor->TickLate(dt, t);
    m_hActor->TickLast(dt, t);
    Ref<Player> standIn = Services::GetSession(false)->m_hDefaultPlayer;
    // The boss's renderers shown, of its count.
    auto BossRenderersOn = [this] {
        int32_t on = 0;
        for (int32_t i = 0; i < m_hActor->m_hBossRenderers->get_Count(); ++i)
            on += m_hActor->m_hBossRenderers->get_Item(i)->get_enabled() ? 1 : 0;
        return static_cast<int>(on);
    };
    // Read after the last step, so the log line shows the finished frame.
    const Z::Vector3 mountB = m_hActor->m_hMountB->get_transform()->get_position();
    DemoLogF(kBossMountedLogPrefix, "frame=%d ride mode=%d feet=%d mountB=%d mountB at=%.9g,%.9g,%.9g boss renderers on=%d", frame,
             standIn->m_eRideMode, m_hActor->m_bFootIK ? 1 : 0, m_hActor->m_bMountBActive ? 1 : 0, static_cast<double>(mountB.x), static_cast<double>(mountB.y),
             static_cast<double>(mountB.z), BossRenderersOn());
}
}  // namespace Game

void Game::DemoBossMounted::rt_Describe(rt::ClassBuilder<DemoBossMounted>& b)
{
    using A = DemoBossMounted;
    // The handles and frame counters are rebuilt by Start, so they are kept out of the saved data;
    // the fields without these flags are the fixture's settings.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Field("m_iFeetHeldFrame", &A::m_iFeetHeldFrame)
        .Field("m_iFeetFreeFrame", &A::m_iFeetFreeFrame)
        .Field("m_iMountSwitchFrame", &A::m_iMountSwitchFrame)
        .Field("m_iBossHideFrame", &A::m_iBossHideFrame)
        .Field("m_vMountBRest", &A::m_vMountBRest)
        .Field("m_hActor", &A::m_hActor, run)
        .Field("m_hRunner", &A::m_hRunner, run)
        .Field("m_hLeg", &A::m_hLeg, run)
        .Field("m_iFrame", &A::m_iFrame, run)
        .Field("m_iStoredFrame", &A::m_iStoredFrame, run)
        .Method<&A::Start>("Start")
        .Method<&A::Update>("Update");
}

ZERUZ_REGISTER(Game::DemoBossMounted)
