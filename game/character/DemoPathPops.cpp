/*
 * Builds a small level out of thin air for a path driver to play. Start finds the scene's
 * transforms, makes a straight track, a disabled runner holding the slot curves and a partner
 * character, then hands them all to a PlayerPathDriver. From then on Update alone moves things: it
 * adds the frame time to the clock, ticks the driver and turns the partner's body back to face the
 * camera. If Start gives up early the driver stays null, and Update does nothing.
 */
#include "game/character/DemoPathPops.h"

#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelProp.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// A straight curve from a to b over the track's 100 units.
void DemoPathPopsLine(CurveXYZ* c, Z::Vector3 a, Z::Vector3 b)
{
    // The three axes are handled by one loop, so the curve, start and end arrays must keep the
    // same x, y, z order.
    Ref<Z::AnimationCurve> axes[3] = {c->m_hX, c->m_hY, c->m_hZ};
    const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
    for (int32_t i = 0; i < 3; ++i)
    {
        // Giving both keys the slope of the line itself as in and out tangent keeps the curve
        // straight instead of easing. For x from -5 to 5 the slope is 0.1, so distance 50 gives 0.
        const float slope = (to[i] - from[i]) / 100.0f;
        axes[i]->AddKey(Z::Keyframe(0.0f, from[i], slope, slope));
        axes[i]->AddKey(Z::Keyframe(100.0f, to[i], slope, slope));
    }
}

// Linear from (0, a) to (length, b), held at either end.
Ref<Z::AnimationCurve> DemoPathPopsRamp(float length, float a, float b)
{
    // The length is a divisor and must not be 0. Equal ends give slope 0, which makes a constant
    // curve.
    const float slope = (b - a) / length;
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    c->AddKey(Z::Keyframe(0.0f, a, slope, slope));
    c->AddKey(Z::Keyframe(length, b, slope, slope));
    return c;
}

Ref<Z::Transform> DemoPathPopsFind(const char* name)
{
    // A name that is not found gives null, which the callers test.
    Ref<Z::GameObject> go = Z::GameObject::Find(rt::NewString(name));
    return go != nullptr ? go->get_transform() : nullptr;
}
}  // namespace

void DemoPathPops::Start()
{
    Ref<Z::Transform> rider = DemoPathPopsFind("PartnerRider");
    Ref<Z::Transform> pops = DemoPathPopsFind("Pops");
    // Both the rider and the parent of the pops are needed. Leaving here keeps m_hDriver null,
    // which is what Update tests.
    if (rider == nullptr || pops == nullptr)
        return;
    // A runner that never runs: the script steps the set piece in its place.
    m_hRunner = get_gameObject()->AddComponent<LevelRunner>();
    m_hRunner->set_enabled(false);
    Ref<LevelTrack> track = rt::New<LevelTrack>();
    track->m_fLength = 100.0f;
    DemoPathPopsLine(track->m_hPositionCurve.Get(), Z::Vector3(kTrackStartX, 0.0f, 0.0f), Z::Vector3(kTrackEndX, 0.0f, 0.0f));
    DemoPathPopsLine(track->m_hForwardCurve.Get(), Z::Vector3(1.0f, 0.0f, 0.0f), Z::Vector3(1.0f, 0.0f, 0.0f));
    DemoPathPopsLine(track->m_hUpCurve.Get(), Z::Vector3(0.0f, 0.0f, -1.0f), Z::Vector3(0.0f, 0.0f, -1.0f));
    m_hRunner->m_hTrack = track;
    // The ramp climbs from 0 to 5 over 100 s, so at 10 s it reads 0.5, half the track. The
    // partner's lateral ramp has slope 1 and starts at -1, so it crosses 0 at 1 s.
    m_hRunner->m_hSlotCurvesA->data()[0] = DemoPathPopsRamp(100.0f, 0.0f, 100.0f * kTimingSlope);
    m_hRunner->m_hSlotCurvesB->data()[PlayerPathDriver::kPartnerSlot] = DemoPathPopsRamp(100.0f, -1.0f, 99.0f);

    m_hPartner = rt::New<Character>();
    m_hPartner->m_hRootNode = LevelProp::SceneUtils()->WrapGameObject(rider->get_gameObject());
    m_hPartner->m_hBodyNode = LevelProp::SceneUtils()->WrapByName(rt::NewString("PartnerRiderBody"));
    Services::GetSession(false)->SetExtraCharacter(PlayerPathDriver::kPartnerSlot, m_hPartner);

    m_hDriver = get_gameObject()->AddComponent<PlayerPathDriver>();
    m_hDriver->m_iPoseEndFrame = kPoseEndFrame;
    m_hDriver->m_hPopParent = pops;
    m_hDriver->m_iPopStartFrame = kPopStartFrame;
    m_hDriver->m_iPopInterval = kPopInterval;
    m_hDriver->m_hPopBlendCurve = DemoPathPopsRamp(kBlendFrames, 0.0f, 1.0f);
    // Both ends are the same, so the lift holds still while the blend curve runs.
    m_hDriver->m_hPopHeightCurve = DemoPathPopsRamp(kBlendFrames, kLift, kLift);
    // Growth ends at frame 10, when the 30-frame blend is only a third done: a pop has its full
    // size well before it reaches its place.
    m_hDriver->m_hPopScaleCurve = DemoPathPopsRamp(kGrowFrames, 0.0f, 1.0f);
    m_hDriver->m_iShowStartFrame = 0;
    // The shown square is optional; without it the driver keeps no animator to show.
    if (Ref<Z::Transform> shown = DemoPathPopsFind("Shown"))
        m_hDriver->m_hShowAnimator = shown->GetComponent<Z::Animator>();
    // The driver's settings are all filled in before Init gets the runner, and Reset then puts it
    // at time 0.
    m_hDriver->Init(m_hRunner);
    m_hDriver->Reset(0.0f);
}

void DemoPathPops::Update()
{
    if (m_hDriver == nullptr)
        return;
    const float dt = Z::Time::get_deltaTime();
    // The clock moves before the tick, so the driver's first tick already sees a time of one
    // frame, not 0.
    m_fTime += dt;
    m_hDriver->Tick(dt, m_fTime);
    // The rider's square faces the camera whichever way the pose turns it.
    m_hPartner->GetBodyTransform()->set_rotation(Z::Quaternion::get_identity());
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoPathPops)
