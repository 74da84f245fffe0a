#include "game/actors/DemoEdgeWrap.h"

#include "game/actors/DemoRideFixture.h"
#include "game/demo/DemoLog.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/RunnerLists.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/scene/Curves.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoEdgeWrap::Start()
{
    m_iFrame = 0;
    m_hPlayer = DemoRideWrapRider("WrapRider", "WrapRiderPivot", "WrapRiderBody");
    Ref<Z::GameObject> companion = Z::GameObject::Find(rt::NewString("WrapCompanion"));
    Ref<Z::GameObject> clock = Z::GameObject::Find(rt::NewString("WrapClock"));
    if (m_hPlayer == nullptr || companion == nullptr || clock == nullptr)
        return;
    m_hClock = clock->get_transform();
    Services::GetSession(false)->SetPlayerRaw(m_hPlayer);
    // The track only carries the corridor's limits in its colour curve's
    // first two channels; the rider stands halfway along it.
    Ref<LevelTrack> track = rt::New<LevelTrack>();
    track->m_fLength = 100.0f;
    track->m_hColorCurve = rt::New<CurveRGBA>();
    track->m_hColorCurve->m_hR = Z::AnimationCurve::Linear(0.0f, kLeftLimit, 100.0f, kLeftLimit);
    track->m_hColorCurve->m_hG = Z::AnimationCurve::Linear(0.0f, kRightLimit, 100.0f, kRightLimit);
    track->m_hColorCurve->m_hB = Z::AnimationCurve::Linear(0.0f, 0.0f, 100.0f, 0.0f);
    track->m_hColorCurve->m_hA = Z::AnimationCurve::Linear(0.0f, 0.0f, 100.0f, 0.0f);
    m_hPlayer->m_fTrackTime = 0.5f;
    m_hPlayer->m_fLateralOffset = m_hPlayer->m_fTargetLateralOffset = m_hPlayer->m_hRootNode->m_hTransform->get_position().x;
    m_hRunner = DemoRideRunner(get_gameObject(), 0);
    m_hRunner->m_hTrack = track;
    // The runner's colour requests, which the wrap's flash joins.
    m_hRunner->m_hColorFades = rt::New<PooledList<ColorFade>>(LevelRunner::kColorFadeCapacity, nullptr);
    Ref<Z::GameObject> body = Z::GameObject::Find(rt::NewString("WrapRiderBody"));
    m_hBodyMaterial = body->GetComponent<Z::Renderer>()->get_material();
    m_hActor = get_gameObject()->AddComponent<EdgeWrapActor>();
    EdgeWrapActor* a = m_hActor.Get();
    a->m_hVisual = companion->get_transform();
    a->m_iFollowDelay = 0;
    Ref<WrapZone> zone = rt::New<WrapZone>();
    zone->m_fStart = 0.0f;
    zone->m_fEnd = 100.0f;
    a->m_hWrapZones->Add(zone);
    // The flash: yellow fading to white over the actor's flash time.
    a->m_hFlashColors = rt::New<CurveRGBA>();
    a->m_hFlashColors->m_hR = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    a->m_hFlashColors->m_hG = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    a->m_hFlashColors->m_hB = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    a->m_hFlashColors->m_hA = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    // The game's audio from the bundle's resources, so that the actor
    // finds its edge sounds by name.
    Services::GetAudio()->Init();
    a->Init(m_hRunner);
    a->OnSeek();
}

void DemoEdgeWrap::Update()
{
    if (m_hActor == nullptr)
        return;
    const float dt = Z::Time::get_deltaTime();
    const float t = FrameTime::ToSeconds(++m_iFrame);
    m_hRunner->m_fLevelTime = t;
    // In place of the player's own update: it steers to the right, and its
    // root stands at its lateral offset once the wrap step has run.
    Player* p = m_hPlayer.Get();
    p->m_fLateralOffset = p->m_fTargetLateralOffset = p->m_fLateralOffset + kDemoRideStep;
    m_hActor.Get()->Tick(dt, t);
    Ref<Z::Transform> root = p->m_hRootNode->m_hTransform;
    root->set_position(Z::Vector3(p->m_fLateralOffset, 0.0f, 0.0f));
    m_hActor.Get()->TickAfterPlayers(dt, t);
    // In place of the runner's colour pass and the rider's shader: the
    // flash ages by the frame and the body shows the first slot's colour.
    RunnerLists::StepColorFades(m_hRunner->m_hColorFades.Get(), ShaderPropertyIds::Get(2), dt);
    m_hBodyMaterial->set_color(m_hRunner->GetSlotTint(0));
    Services::GetObjectFactory()->UpdateSoundChannels(dt);
    // The test lines the capture up with the frames by this time.
    if (m_iFrame == 1)
        DemoLogF(kEdgeWrapLogPrefix, "edge sounds left=%d right=%d at time=%.9g", m_hActor.Get()->m_iLeftEdgeSound, m_hActor.Get()->m_iRightEdgeSound,
                 static_cast<double>(Z::Time::get_time()));
    m_hClock->set_position(m_hClock->get_position() + Z::Vector3(kDemoRideStep, 0.0f, 0.0f));
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoEdgeWrap)
