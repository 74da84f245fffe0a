#include "game/actors/DemoDuetRide.h"

#include "game/actors/DemoRideFixture.h"
#include "game/camera/GameCamera.h"
#include "game/character/CharacterParts.h"
#include "game/demo/DemoLog.h"
#include "game/flow/GameSessionState.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The rider's rig loop (the tone on its root) at full loop level, as a
// rider riding in ride mode 1 holds it; and, for the player, its rig's two
// trails.
void DemoDuetRigUp(Ref<Player> rider, const char* trailLeft, const char* trailRight)
{
    Ref<Z::GameObject> root = rider->m_hRootNode->m_hTransform->get_gameObject();
    rider->m_hRigLoopA = root->GetComponent<Z::AudioSource>();
    rider->m_fLoopD = 1.0f;
    rider->SetRideModeCode(1);
    if (trailLeft == nullptr)
        return;
    Ref<Z::GameObject> left = Z::GameObject::Find(rt::NewString(trailLeft));
    Ref<Z::GameObject> right = Z::GameObject::Find(rt::NewString(trailRight));
    if (left == nullptr || right == nullptr)
        return;
    Ref<CharacterRig> rig = root->AddComponent<CharacterRig>();
    rig->m_hTrailLeft = left->GetComponent<Z::ParticleSystem>();
    rig->m_hTrailRight = right->GetComponent<Z::ParticleSystem>();
    rider->m_hRig = rig;
    // The model keeps the body as the object its effects follow.
    Ref<Z::GameObject> body = rider->m_hBodyNode->m_hTransform->get_gameObject();
    Ref<CharacterModel> model = body->AddComponent<CharacterModel>();
    model->m_hEffectChild = body;
    model->SetAnimator(body->GetComponent<Z::Animator>());
    rider->m_hModel = model;
}

// The newest started screen effect's slot: the largest tag.
Ref<ScreenWaveSlot> DemoDuetNewestWave(Ref<GameSessionState> session)
{
    Ref<ScreenWaveSlot> newest;
    for (int32_t k = 0; k < session->m_hWaveSlots->get_Length(); ++k)
        if (Ref<ScreenWaveSlot> slot = session->GetScreenWaveSlot(k); newest == nullptr || slot->tag > newest->tag)
            newest = slot;
    return newest;
}
}  // namespace

void DemoDuetRide::Start()
{
    m_iFrame = 0;
    m_hPlayer = DemoRideWrapRider("DuetRider", "DuetRiderPivot", "DuetRiderBody");
    m_hPartner = DemoRideWrapRider("DuetPartner", "DuetPartnerPivot", "DuetPartnerBody");
    if (m_hPlayer == nullptr || m_hPartner == nullptr)
        return;
    DemoDuetRigUp(m_hPlayer, "DuetTrailLeft", "DuetTrailRight");
    DemoDuetRigUp(m_hPartner, nullptr, nullptr);
    // The partner's rig: its Animator's second layer is the duet's.
    if (Ref<Z::GameObject> rigObject = Z::GameObject::Find(rt::NewString("DuetPartnerRig")))
    {
        Ref<CharacterRig> rig = rigObject->AddComponent<CharacterRig>();
        rig->SetAnimator(rigObject->GetComponent<Z::Animator>());
        m_hPartner->m_hRig = rig;
    }
    if (m_hPlayer->m_hRig == nullptr || m_hPartner->m_hRig == nullptr || m_hPlayer->m_hRigLoopA == nullptr || m_hPartner->m_hRigLoopA == nullptr)
        return;
    Ref<GameSessionState> session = Services::GetSession(false);
    m_iLastTag = DemoDuetNewestWave(session)->tag;
    m_iBeatEffects = 0;
    m_bBeatOnBody = false;
    session->SetPlayerRaw(m_hPlayer);
    session->SetExtraCharacter(DuetRideActor::kPartner, m_hPartner);
    m_hRunner = DemoRideRunner(get_gameObject(), kFirstFrame);
    // The session's screen waves follow their targets through the runner's
    // game camera: an inert one (the host has no camera object of the
    // level's) that sees through the scene's camera.
    Ref<GameCamera> camera = rt::New<GameCamera>(m_hRunner, get_gameObject());
    camera->m_hCamera = get_gameObject()->GetComponent<Z::Camera>();
    m_hRunner->m_hCamera = camera;
    session->m_hRunner = m_hRunner;
    m_hActor = get_gameObject()->AddComponent<DuetRideActor>();
    m_hActor.Get()->m_iDropStart = kDropStart;
    m_hActor.Get()->m_iDropEnd = kDropEnd;
    m_hRunner->m_iBeatIndex = kFirstFrame / kBeatFrames;
    m_hActor.Get()->Init(m_hRunner);
    m_hActor.Get()->Restart();
}

void DemoDuetRide::Update()
{
    if (m_hActor == nullptr)
        return;
    const float dt = Z::Time::get_deltaTime();
    const int32_t frame = kFirstFrame + ++m_iFrame;
    const float t = DemoRideStep(m_hRunner, m_hPlayer, frame);
    // The partner rides beside the player, a frame's step at a time.
    DemoRideStep(m_hRunner, m_hPartner, frame);
    m_hRunner->m_iBeatIndex = frame / kBeatFrames;
    DemoRideTick(m_hActor, dt, t);
    // The riders' own steps after the actor's: their loops at their rig
    // loop levels, the player's trails at its trail level.
    for (Ref<Player> rider : {m_hPlayer, m_hPartner})
        rider->UpdateLoopAudio(dt, 0.0f, 0.0f, 0.0f);
    m_hPlayer->UpdateTrails(dt);
    // The session's step, which the runner gives it after the characters':
    // its screen waves age by the session's frame times, move with what they
    // follow and go to the game view.
    Ref<GameSessionState> session = Services::GetSession(false);
    GameSessionState::SetDeltaTime(dt);
    GameSessionState::SetUnscaledDeltaTime(Z::Time::get_unscaledDeltaTime());
    session->Tick(dt);
    // The beat effects started so far (each a tag above every earlier one;
    // a slot whose wave has run out is reset to tag -1) and whether the
    // newest followed the player's body when it started.
    Ref<ScreenWaveSlot> wave = DemoDuetNewestWave(session);
    if (wave->tag > m_iLastTag)
    {
        m_iLastTag = wave->tag, ++m_iBeatEffects;
        m_bBeatOnBody = wave->target == m_hPlayer->m_hBodyNode->m_hTransform;
    }
    DemoLogF(kDuetRideLogPrefix, "frame %d ride=%d trail=%.9g loops=%.9g %.9g beats=%d on-body=%d", frame, m_hPlayer->m_eRideMode,
             m_hPlayer->m_fFactorC, m_hPlayer->m_hRigLoopA->get_volume(), m_hPartner->m_hRigLoopA->get_volume(), m_iBeatEffects,
             m_bBeatOnBody ? 1 : 0);
}

// The session outlives the scene: its partner slot and runner are given
// back.
void DemoDuetRide::OnDestroy()
{
    if (m_hActor == nullptr)
        return;
    Ref<GameSessionState> session = Services::GetSession(false);
    session->SetExtraCharacter(DuetRideActor::kPartner, nullptr);
    if (session->m_hRunner.Get() == m_hRunner.Get())
        session->m_hRunner = nullptr;
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoDuetRide)
