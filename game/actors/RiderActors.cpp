/*
 * Four level actors move companions, rivals and props with the players and set the riders' loop
 * volumes, all from the level time. Characters are reached by session slot, and their anchors by
 * object name; an anchor whose model has been rebuilt is found again by the actors' own look-up
 * methods. Script commands and action events mostly set flags or timers that a later update acts
 * on, while Restart resets these and takes what it can from the current level time. The companion
 * and the rivals also save the poses they copy, so that a separate call can put them back.
 */
#include "game/actors/RiderActors.h"

#include <cmath>

#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "platform/ikkit/IKKit.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// A destroyed engine object can leave a non-null reference behind with its native pointer cleared,
// so both have to be tested before use.
bool RiderAlive(Ref<Z::Object> o)
{
    return o != nullptr && o->m_CachedPtr != nullptr;
}

// Null for a missing session as well as for whatever the session reports as an empty slot; callers
// test the result.
Ref<Character> RiderPlayer(Ref<GameSessionState> session, int32_t slot)
{
    return session != nullptr ? session->GetPlayerByIndex(slot) : nullptr;
}

// An empty slot is passed over.
void RiderSetLoop(Ref<GameSessionState> session, int32_t slot, float volume)
{
    if (Ref<Character> c = RiderPlayer(session, slot))
        c->SetRigLoopVolume(volume);
}

Ref<Z::Animator> RiderModelAnimator(Ref<Character> c)
{
    Ref<CharacterModel> model = c ? c->GetModel() : nullptr;
    return model ? model->GetAnimator() : nullptr;
}

// A named object anywhere under the character's model, inactive ones too.
Ref<Z::Transform> RiderFindAnchor(Ref<Character> c, const char* name)
{
    Ref<CharacterModel> model = c ? c->GetModel() : nullptr;
    if (model == nullptr)
        return nullptr;
    Ref<Z::GameObject> go = SceneUtil::FindChildByName(model->get_gameObject(), rt::NewString(name), true);
    return go ? go->get_transform() : nullptr;
}

Ref<Z::Transform> RiderNodeTransform(Ref<SceneNode> node)
{
    return node ? node->m_hTransform : nullptr;
}

// Copies in world space, so the two may have different parents. If either is null the target stays
// where it is.
void RiderCopyPose(Ref<Z::Transform> to, Ref<Z::Transform> from)
{
    if (to && from)
        to->SetPositionAndRotation(from->get_position(), from->get_rotation());
}

// An object ridden along with player 0 joins its renderer entries, so the
// player's renderer effects reach it too.
void RiderAddExtraRenderer(Ref<GameSessionState> session, Ref<Z::Component> holder)
{
    // The cast gives null both for an empty slot and for a character that is not a Player. The
    // search below includes inactive children and takes one renderer.
    Player* p = dynamic_cast<Player*>(RiderPlayer(session, 0).Get());
    if (p == nullptr || !RiderAlive(holder))
        return;
    if (Ref<Z::Renderer> r = holder->GetComponentInChildren<Z::Renderer>(true))
        p->AddExtraRenderer(r);
}

// The runner's level time, which the session answers with too.
float RiderLevelTime(Ref<LevelRunner> runner, Ref<GameSessionState> session)
{
    // Without a runner the session is used unchecked, so one of the two has to exist.
    return runner != nullptr ? runner->GetLevelTime(false) : session->GetLevelTime();
}

}  // namespace

// --- the companion --------------------------------------------------------

void RiderCompanionActor::Ctor()
{
    m_iParkStart = m_iParkEnd = m_iParkFrame = 1200;
    m_iFxEndFrame = 2350;
    m_fPopupTimer = 0.0f;
    m_bPopupPending = m_bOnBody = m_bOnBodyAlt = m_bFxEnded = false;
    m_vSavedPosition = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_qSavedRotation = Z::Quaternion::get_identity();
}

void RiderCompanionActor::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    Setup();
    RiderAddExtraRenderer(GetSession(), m_hCompanion);
}

// The references are cleared first because FindAnchors replaces dead ones only; a live anchor from
// an earlier set-up would otherwise stay. The window is built here, not in Ctor, so that it uses
// the frame values loaded from data.
void RiderCompanionActor::Setup()
{
    m_hPlayerBody = m_hPlayerAnchor = m_hAnchor4 = m_hAnchor5 = nullptr;
    FindAnchors();
    m_hWindow = rt::New<FrameWindow>(m_iParkStart, m_iParkEnd);
}

void RiderCompanionActor::FindAnchors()
{
    // Players placed after the level objects started, or models rebuilt
    // since, are looked up again by name.
    Ref<GameSessionState> session = GetSession();
    Ref<Character> p = RiderPlayer(session, 0);
    if (!RiderAlive(m_hPlayerBody))
        m_hPlayerBody = p && p->m_hBodyNode ? p->GetBodyTransform() : nullptr;
    if (!RiderAlive(m_hPlayerAnchor))
        m_hPlayerAnchor = RiderFindAnchor(p, kAnchorName);
    if (!RiderAlive(m_hAnchor4))
        m_hAnchor4 = RiderFindAnchor(RiderPlayer(session, 4), kAnchorName);
    // Slot 5 has an anchor name of its own; slots 0 and 4 share the other one.
    if (!RiderAlive(m_hAnchor5))
        m_hAnchor5 = RiderFindAnchor(RiderPlayer(session, 5), kAnchor5Name);
}

// The flag is set before the player is looked up, so the companion is switched to the body even
// while slot 0 is empty.
void RiderCompanionActor::PutOnBody()
{
    m_bOnBody = true;
    if (Ref<Player> p = rt::Cast<Player>(RiderPlayer(GetSession(), 0)))
    {
        p->SetSwordSurfMode(true);
        p->SetRideModeCode(2);
    }
}

// Drops what script commands and events had set, then lets the window alone decide: a restart
// inside it begins on the body, one outside it on the anchor.
void RiderCompanionActor::Restart()
{
    m_fPopupTimer = 0.0f;
    m_bPopupPending = m_bOnBody = m_bOnBodyAlt = m_bFxEnded = false;
    if (m_hWindow == nullptr)
        m_hWindow = rt::New<FrameWindow>(m_iParkStart, m_iParkEnd);
    if (m_hWindow->Contains(RiderLevelTime(m_hRunner, GetSession())))
        PutOnBody();
}

void RiderCompanionActor::Update(float dt, float levelTime)
{
    const int32_t f = FrameTime::ToFrames(levelTime);
    Ref<GameSessionState> session = GetSession();
    if (m_bPopupPending)
    {
        m_fPopupTimer += dt;
        // The timer runs on update time from the moment ArmPopup set it, and the flag is cleared
        // before the event is raised, so one arming gives one event.
        if (m_fPopupTimer > kPopupDelay)
        {
            m_bPopupPending = false;
            session->RaiseScoreEventAt(kPopupScoreEvent, -1, -24.0f, -60.0f, 0.0f);
        }
    }
    Ref<Character> p = RiderPlayer(session, 0);
    // One missing transform is enough to search again; FindAnchors leaves those still alive
    // untouched.
    if (!RiderAlive(m_hPlayerBody) || !RiderAlive(m_hPlayerAnchor) || !RiderAlive(m_hAnchor4) || !RiderAlive(m_hAnchor5))
        FindAnchors();
    if (RiderAlive(m_hCompanion) && m_hCompanion->get_isActiveAndEnabled())
    {
        // Either flag selects the body. Command 13 clears m_bOnBody alone, so after command 14 the
        // companion stays on the body until a restart.
        Ref<Z::Transform> anchor = m_bOnBody || m_bOnBodyAlt ? m_hPlayerBody : m_hPlayerAnchor;
        Ref<Z::Transform> t = m_hCompanion->get_transform();
        RiderCopyPose(t, anchor);
        if (Ref<Z::Animator> source = RiderModelAnimator(p))
        {
            // The companion has its own animator; copying these two parameters makes its blending
            // follow the player's.
            for (const char* name : {kSpeedParameter, kRollParameter})
            {
                Ref<System::String> n = rt::NewString(name);
                m_hCompanion->SetFloat(n.Get(), source->GetFloat(n.Get()));
            }
        }
        // Kept for RestorePose, and read back from the companion so that it is the true pose even
        // when the anchor was missing and nothing was copied.
        m_vSavedPosition = t->get_position();
        m_qSavedRotation = t->get_rotation();
    }
    // Repeated on every update from this frame on, so the two riders stay at the parking spot
    // whatever moved their roots in between.
    if (f >= m_iParkFrame)
    {
        for (int32_t slot : {4, 5})
            if (Ref<Character> c = RiderPlayer(session, slot))
                RiderCopyPose(RiderNodeTransform(c->GetRootNode()), m_hParkSpot);
    }
    RiderCopyPose(m_hFollower4, m_hAnchor4);
    RiderCopyPose(m_hFollower5, m_hAnchor5);
    // The >= test also catches a frame that was stepped over, and the flag keeps it to one time
    // per restart. A restart beyond the frame ends the effects again on its first update.
    if (!m_bFxEnded && f >= m_iFxEndFrame)
    {
        m_bFxEnded = true;
        for (int32_t slot : {4, 5})
        {
            Ref<Character> c = RiderPlayer(session, slot);
            Ref<CharacterRig> rig = c ? c->GetRig() : nullptr;
            if (Ref<CharacterFx> fx = rig ? rig->m_hFx : nullptr)
                fx->End(false, 0.0f);
        }
    }
}

// Needs an Update with an active companion first; until then the saved pose is the origin without
// rotation. The test matches the one under which the pose is saved.
void RiderCompanionActor::RestorePose()
{
    if (RiderAlive(m_hCompanion) && m_hCompanion->get_isActiveAndEnabled())
        m_hCompanion->get_transform()->SetPositionAndRotation(m_vSavedPosition, m_qSavedRotation);
}

// The command's number selects the action and the other arguments are ignored; unknown numbers do
// nothing.
void RiderCompanionActor::OnScriptCommand(Ref<System::Object>, int32_t value, float)
{
    switch (value)
    {
    case 12:
        PutOnBody();
        break;
    case 13:
        m_bOnBody = false;
        break;
    case 14:
        m_bOnBodyAlt = true;
        break;
    // The feet are given targets to follow, while zero weights take both hands out of the solve,
    // leaving them to the animation. Each link from player to solver may be missing, and then
    // nothing changes.
    case 15:
    {
        Ref<Character> p = RiderPlayer(GetSession(), 0);
        Ref<CharacterModel> model = p ? p->GetModel() : nullptr;
        Ref<IKKit::BipedComponent> ik = model ? model->GetIKComponent() : nullptr;
        if (Ref<IKKit::BipedSolver> solver = ik ? ik->GetSolver() : nullptr)
        {
            solver->GetEffector(IKKit::kLeftFoot)->target = m_hLeftFootTarget;
            solver->GetEffector(IKKit::kRightFoot)->target = m_hRightFootTarget;
            for (int32_t hand : {IKKit::kLeftHand, IKKit::kRightHand})
            {
                Ref<IKKit::Effector> e = solver->GetEffector(hand);
                e->positionWeight = e->rotationWeight = 0.0f;
            }
        }
        break;
    }
    default:
        break;
    }
}

// Plays on the companion the same state the character was given; kinds other than 0 are ignored. A
// non-zero flag cross-fades over the given time, and zero switches at once without using it.
void RiderCompanionActor::OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t flag, float time)
{
    if (kind != 0 || !RiderAlive(m_hCompanion))
        return;
    if (flag != 0)
        m_hCompanion->CrossFade(stateHash, time, 0, 0.0f);
    else
        m_hCompanion->Play(stateHash, 0);
}

void RiderCompanionActor::ArmPopup(int32_t, int32_t actionId, int32_t)
{
    if (actionId != kPopupEvent)
        return;
    // Arming again while a popup is pending starts the delay over instead of queuing a second one.
    m_fPopupTimer = 0.0f;
    m_bPopupPending = true;
}

// --- the rivals -----------------------------------------------------------

namespace
{
// The end tangents are zero, so the curve eases in and out and is not a straight line: from 0 to 1
// it gives about 0.156 at 0.25 and 0.5 at 0.5. Equal values give a constant.
Ref<Z::AnimationCurve> RiderLine(float v0, float v1)
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    c->AddKey(Z::Keyframe(0.0f, v0, 0.0f, 0.0f));
    c->AddKey(Z::Keyframe(1.0f, v1, 0.0f, 0.0f));
    return c;
}

float RiderCurveAt(Ref<Z::AnimationCurve> c, float t)
{
    return c ? c->Evaluate(t) : 0.0f;
}

// Each start frame becomes a window of the same length: starts of 100 and 400 with a length of 60
// give 100 to 160 and 400 to 460. A null array gives an empty list, which Swerve can walk without
// a test.
Ref<List<Ref<FrameWindow>>> RiderWindows(Ref<rt::Array<int32_t>> starts, int32_t length)
{
    Ref<List<Ref<FrameWindow>>> list = rt::New<List<Ref<FrameWindow>>>();
    for (int32_t i = 0; starts != nullptr && i < starts->get_Length(); ++i)
        list->Add(rt::New<FrameWindow>((*starts)[i], (*starts)[i] + length));
    return list;
}
}  // namespace

void RivalRidersActor::Ctor()
{
    m_hSwerveCurve = RiderLine(0.0f, 1.0f);
    m_hYawCurve = RiderLine(1.0f, 1.0f);
    m_aSwerve4Frames = rt::NewArray<int32_t>(0);
    m_aSwerve5Frames = rt::NewArray<int32_t>(0);
    m_iPivot4Start = m_iPivot5Start = 4060;
    m_iPivot4End = m_iPivot5End = 4900;
    // These three windows are fixed here and not loaded from data. The rivals come in 10 frames
    // after the player's own fade-in begins.
    m_hFadeOutWindow = rt::New<FrameWindow>(430, 460);
    m_hFadeInWindow = rt::New<FrameWindow>(730, 760);
    m_hRivalWindow = rt::New<FrameWindow>(740, 770);
    m_hSwerve4Windows = rt::New<List<Ref<FrameWindow>>>();
    m_hSwerve5Windows = rt::New<List<Ref<FrameWindow>>>();
    m_vSaved0 = m_vSaved4 = m_vSaved5 = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_qSaved0 = m_qSaved4 = m_qSaved5 = Z::Quaternion::get_identity();
    m_iSampleAStart = 0, m_iSampleAEnd = 500;
    m_iSampleBStart = 3550, m_iSampleBEnd = 3640;
    m_hSampleA = rt::New<TrackSpanSample>();
    m_hSampleB = rt::New<TrackSpanSample>();
}

void RivalRidersActor::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    // A swerve lasts as long as its curve.
    int32_t length = 0;
    // The last key's time is taken as seconds and turned into frames. A missing or empty curve
    // leaves the length at 0.
    if (m_hSwerveCurve != nullptr && m_hSwerveCurve->get_length() > 0)
        length = FrameTime::ToFrames(m_hSwerveCurve->get_Item(m_hSwerveCurve->get_length() - 1).m_Time);
    m_hSwerve4Windows = RiderWindows(m_aSwerve4Frames, length);
    m_hSwerve5Windows = RiderWindows(m_aSwerve5Frames, length);
    m_hPivot4Window = rt::New<FrameWindow>(m_iPivot4Start, m_iPivot4End);
    m_hPivot5Window = rt::New<FrameWindow>(m_iPivot5Start, m_iPivot5End);
    // The samples need the runner, so they are taken here and not in Ctor, after the loaded frame
    // values are in place.
    m_hSampleA->Sample(runner, m_iSampleAStart, m_iSampleAEnd);
    m_hSampleB->Sample(runner, m_iSampleBStart, m_iSampleBEnd);
    FindAnchors();
    RiderAddExtraRenderer(GetSession(), m_hRenderer);
}

void RivalRidersActor::FindAnchors()
{
    // The runner starts its level objects before it places the players, and
    // a rebuilt model takes its anchors with it: what is missing is looked
    // up again by name.
    Ref<GameSessionState> session = GetSession();
    if (!RiderAlive(m_hAnchor0))
        m_hAnchor0 = RiderFindAnchor(RiderPlayer(session, 0), kAnchorName);
    if (!RiderAlive(m_hAnchor4))
        m_hAnchor4 = RiderFindAnchor(RiderPlayer(session, 4), kAnchorName);
    if (!RiderAlive(m_hAnchor5))
        m_hAnchor5 = RiderFindAnchor(RiderPlayer(session, 5), kAnchor5Name);
    Ref<Character> c4 = RiderPlayer(session, 4), c5 = RiderPlayer(session, 5);
    // The pivots come from the characters' own nodes and not from a search by name; a missing
    // character leaves them null.
    if (!RiderAlive(m_hPivot4))
        m_hPivot4 = c4 ? RiderNodeTransform(c4->m_hPivotNode) : nullptr;
    if (!RiderAlive(m_hPivot5))
        m_hPivot5 = c5 ? RiderNodeTransform(c5->m_hPivotNode) : nullptr;
}

// With the constructor's windows the player's loop is full up to frame 430, fades out by 460, is
// silent until 730 and is full again from 760. The gap is tested after both fades, and times
// before the first or after the last fall through to 1.
float RivalRidersActor::PlayerVolume(float t)
{
    if (m_hFadeOutWindow->Contains(t))
        return 1.0f - m_hFadeOutWindow->GetProgress(t);
    if (m_hFadeInWindow->Contains(t))
        return m_hFadeInWindow->GetProgress(t);
    if (t > m_hFadeOutWindow->GetEnd() && t < m_hFadeInWindow->GetStart())
        return 0.0f;
    return 1.0f;
}

float RivalRidersActor::RivalVolume(float t)
{
    // There is no test for being inside the window, so the volume before and after it is whatever
    // GetProgress answers there.
    return m_hRivalWindow->GetProgress(t);
}

void RivalRidersActor::ApplyVolumes(float t)
{
    Ref<GameSessionState> session = GetSession();
    RiderSetLoop(session, 0, PlayerVolume(t));
    const float rivals = RivalVolume(t);
    RiderSetLoop(session, 5, rivals);
    RiderSetLoop(session, 4, rivals);
}

void RivalRidersActor::Restart()
{
    // Sets the volumes for the new time at once, so a jump is not heard at the old level until the
    // next Update.
    ApplyVolumes(RiderLevelTime(m_hRunner, GetSession()));
}

void RivalRidersActor::PlaceRider(Ref<TrackSpanSample> sample, int32_t n, float t, float blend)
{
    sample->Place(m_hRunner, RiderPlayer(GetSession(), n), n, t, blend);
}

// Slides a rival's body sideways towards player 0 during its windows. It moves the body in local
// space and leaves the rival's track position alone; outside the windows the body is not written,
// so it keeps its last pose.
void RivalRidersActor::Swerve(Ref<List<Ref<FrameWindow>>> windows, int32_t slot, float t)
{
    Ref<GameSessionState> session = GetSession();
    Ref<Character> rival = RiderPlayer(session, slot), p = RiderPlayer(session, 0);
    if (rival == nullptr || p == nullptr || rival->m_hBodyNode == nullptr)
        return;
    for (int32_t i = 0; i < windows->get_Count(); ++i)
    {
        Ref<FrameWindow> w = windows->get_Item(i);
        if (!w->Contains(t))
            continue;
        const float e = w->GetElapsed(t);
        const float lr = rival->GetLateralOffset(false), l0 = p->GetLateralOffset(false);
        // Subtracting lr turns the blended position into an offset from the rival's own line. With
        // lr 2, l0 0 and a curve value of 0.5, the blend is 1 and x is -1; at a curve value of 1
        // the rival is on the player's line.
        const float x = Z::Mathf::Lerp(lr, l0, RiderCurveAt(m_hSwerveCurve, e)) - lr;
        // Four degrees for each unit between the two, scaled by the curve: 2 units at a value of 1
        // give 8 degrees. The sign follows the side the rival is on.
        const float yaw = (lr - l0) * 4.0f * RiderCurveAt(m_hYawCurve, e);
        Ref<Z::Transform> body = rival->GetBodyTransform();
        body->set_localPosition(Z::Vector3(x, 0.0f, 0.0f));
        body->set_localRotation(Z::Quaternion::Euler(0.0f, yaw, 0.0f));
    }
}

void RivalRidersActor::Update(float, float levelTime)
{
    ApplyVolumes(levelTime);
    // The rivals ride at sample A's end through its span; through sample
    // B's, player 5 closes up from its distance behind (player 4 is left).
    if (m_hSampleA->Contains(levelTime))
    {
        PlaceRider(m_hSampleA, 5, levelTime, 1.0f);
        PlaceRider(m_hSampleA, 4, levelTime, 1.0f);
    }
    else if (m_hSampleB->Contains(levelTime))
        PlaceRider(m_hSampleB, 5, levelTime, m_hSampleB->Progress(levelTime));
    Swerve(m_hSwerve4Windows, 4, levelTime);
    Swerve(m_hSwerve5Windows, 5, levelTime);
}

// Run this before RestorePoses, which writes back what is saved here. Anchors are refreshed first,
// so a rebuilt model is followed in the same call.
void RivalRidersActor::FollowAnchors(float, float t)
{
    FindAnchors();
    auto follow = [](Ref<Z::Transform> prop, Ref<Z::Transform> from, Z::Vector3& p, Z::Quaternion& q) {
        if (!RiderAlive(prop))
            return;
        // With no source the prop is not moved, but its present pose is still saved.
        RiderCopyPose(prop, from);
        p = prop->get_position(), q = prop->get_rotation();
    };
    follow(m_hProp0, m_hAnchor0, m_vSaved0, m_qSaved0);
    // Inside the pivot window the prop follows the character's pivot node, outside it the named
    // anchor. The window is null until Init, and the anchor is used then too.
    follow(m_hProp4, m_hPivot4Window && m_hPivot4Window->Contains(t) ? m_hPivot4 : m_hAnchor4, m_vSaved4, m_qSaved4);
    follow(m_hProp5, m_hPivot5Window && m_hPivot5Window->Contains(t) ? m_hPivot5 : m_hAnchor5, m_vSaved5, m_qSaved5);
}

void RivalRidersActor::RestorePoses()
{
    auto restore = [](Ref<Z::Transform> prop, Z::Vector3 p, Z::Quaternion q) {
        if (RiderAlive(prop))
            prop->SetPositionAndRotation(p, q);
    };
    restore(m_hProp0, m_vSaved0, m_qSaved0);
    restore(m_hProp4, m_vSaved4, m_qSaved4);
    restore(m_hProp5, m_vSaved5, m_qSaved5);
}

// --- the handover ---------------------------------------------------------

void PropHandoverActor::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    Ref<GameSessionState> session = GetSession();
    m_hAnchor0 = RiderFindAnchor(RiderPlayer(session, 0), kAnchorName);
    m_hAnchor11 = RiderFindAnchor(RiderPlayer(session, kGiver), kAnchorName);
    RiderAddExtraRenderer(session, m_hPropA);
}

void PropHandoverActor::Restart()
{
    // The giver's loop is silenced on every restart, and the prop counts as not yet handed over
    // until HandOver(false) comes.
    RiderSetLoop(GetSession(), kGiver, 0.0f);
    m_bHandedOver = false;
}

void PropHandoverActor::HandOver(bool value)
{
    // False is the value that hands over; true returns without a change and does not take the prop
    // back, which is left to Restart.
    if (value)
        return;
    m_bHandedOver = true;
    // Attaching at once moves the prop in this call, without waiting for the next one.
    Attach();
}

void PropHandoverActor::Attach()
{
    // A rebuilt model took its anchors with it: the new ones go by the
    // same name.
    Ref<GameSessionState> session = GetSession();
    if (!RiderAlive(m_hAnchor0))
        m_hAnchor0 = RiderFindAnchor(RiderPlayer(session, 0), kAnchorName);
    if (!RiderAlive(m_hAnchor11))
        m_hAnchor11 = RiderFindAnchor(RiderPlayer(session, kGiver), kAnchorName);
    if (RiderAlive(m_hPropA))
    {
        // After the handover prop A takes player 0's anchor pose in world space; before it, it
        // rests at zero under its own parent. A dead anchor is passed as null, which leaves the
        // prop in place.
        if (m_bHandedOver)
            RiderCopyPose(m_hPropA, RiderAlive(m_hAnchor0) ? m_hAnchor0 : nullptr);
        else
        {
            m_hPropA->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
            m_hPropA->set_localRotation(Z::Quaternion::get_identity());
        }
    }
    // Prop B follows the giver's anchor both before and after the handover.
    if (RiderAlive(m_hPropB))
        RiderCopyPose(m_hPropB, RiderAlive(m_hAnchor11) ? m_hAnchor11 : nullptr);
}

// --- the beat riders ------------------------------------------------------

void BeatRidersActor::Ctor()
{
    m_bRemapTrack = true;
    m_bShiftPlayerTrack = false;
    m_fShiftScale = 10.0f;
    m_fEffectDelay = 0.2f;
    m_bEffectPending = false;
    m_fEffectTimer = 0.0f;
    m_hFadeInWindow = rt::New<FrameWindow>(520, 600);
    m_hFadeOutWindow = rt::New<FrameWindow>(4940, 5000);
}

void BeatRidersActor::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    FindAnchor();
}

// The search starts at the root node and not at the model, so it also reaches objects beside the
// model. The old anchor is replaced even when nothing is found, and may become null.
void BeatRidersActor::FindAnchor()
{
    Ref<Character> p = RiderPlayer(GetSession(), 0);
    Ref<SceneNode> root = p ? p->GetRootNode() : nullptr;
    Ref<Z::GameObject> go = root && root->m_hGameObject ? SceneUtil::FindChildByName(root->m_hGameObject, rt::NewString(kAnchorName), true) : nullptr;
    m_hEffectAnchor = go ? go->get_transform() : nullptr;
}

// The tests go in order of time, each relying on the earlier stretches being past. With the
// constructor's windows the loop is silent before frame 520, full from 600 to 4940 and silent
// again after 5000.
float BeatRidersActor::LoopVolume(float t)
{
    if (t < m_hFadeInWindow->GetStart())
        return 0.0f;
    if (m_hFadeInWindow->Contains(t))
        return m_hFadeInWindow->GetProgress(t);
    if (t < m_hFadeOutWindow->GetStart())
        return 1.0f;
    if (m_hFadeOutWindow->Contains(t))
        return 1.0f - m_hFadeOutWindow->GetProgress(t);
    return 0.0f;
}

float BeatRidersActor::CyclePhase(float t)
{
    // A level time meant as a whole cycle may land a float step short of
    // it; it starts the loop at its beginning rather than at its end.
    const double cycles = static_cast<double>(t) * 60.0 / kCycleFrames;
    // The small addition rounds a near miss up: 2.999995 cycles count as 3, the difference is
    // slightly negative and the next line returns 0 instead of a phase close to 1. At 2.5 cycles
    // the phase is still 0.5.
    const double whole = std::floor(cycles + 1e-5);
    return cycles - whole <= 0.0 ? 0.0f : static_cast<float>(cycles - whole);
}

void BeatRidersActor::UpdateLoopVolume(float, float levelTime)
{
    RiderSetLoop(GetSession(), 0, LoopVolume(levelTime));
}

void BeatRidersActor::Restart()
{
    m_bEffectPending = false;
    m_fEffectTimer = 0.0f;
    Ref<GameSessionState> session = GetSession();
    const float t = RiderLevelTime(m_hRunner, session);
    RiderSetLoop(session, 0, LoopVolume(t));
    // The phase comes from the level time, so after a jump both riders resume the loop in step
    // with the level and with each other.
    const float phase = CyclePhase(t);
    const int32_t rideHash = Z::Animator::StringToHash(rt::NewString(kRideState));
    for (int32_t slot : {5, 4})
    {
        // The riders are placed by the section, not by their own track.
        if (Ref<Character> rider = RiderPlayer(session, slot))
            rider->SetExternallyDriven(true);
        Ref<Z::Animator> a = RiderModelAnimator(RiderPlayer(session, slot));
        // A rider without an animator is passed over here, but has already been marked as
        // externally driven.
        if (a == nullptr)
            continue;
        a->Play(rt::NewString(kLoopState), kLoopLayer, phase);
        // The loop layer is brought to full weight when the base layer is settled in the ride
        // state; in any other state, or during a transition, its weight is left as it was.
        if (a->GetCurrentAnimatorStateInfo(0).get_shortNameHash() == rideHash && !a->IsInTransition(0))
            a->SetLayerWeight(kLoopLayer, 1.0f);
    }
}

// Other actions are ignored. Arming again before the delay has passed starts it over, as one flag
// and one timer serve all requests.
void BeatRidersActor::ArmEffect(int32_t, int32_t actionId, int32_t)
{
    if (actionId != kEffectEvent)
        return;
    m_bEffectPending = true;
    m_fEffectTimer = 0.0f;
}

void BeatRidersActor::UpdateEffect(float dt, float)
{
    if (!m_bEffectPending)
        return;
    m_fEffectTimer += dt;
    if (m_fEffectTimer < m_fEffectDelay)
        return;
    // Cleared before the checks below, so an effect that cannot be shown now is dropped and not
    // tried again on the next update.
    m_bEffectPending = false;
    if (!RiderAlive(m_hEffectAnchor))
        FindAnchor();
    Ref<GameCamera> gameCamera = m_hRunner ? m_hRunner->GetGameCamera() : nullptr;
    Ref<Z::Camera> camera = gameCamera ? gameCamera->GetCamera() : nullptr;
    if (camera == nullptr || !RiderAlive(m_hEffectAnchor))
        return;
    const Z::Vector3 v = camera->WorldToViewportPoint(m_hEffectAnchor->get_position());
    // Viewport x and y run from 0 to 1 across the picture and z is the distance in front of the
    // camera, so an anchor off screen, behind the camera or beyond the far plane gives no effect.
    if (!(v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f && v.z > 0.0f && v.z < camera->get_farClipPlane()))
        return;
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    // Moves the origin to the middle of the view: at a view width of 1280, 0.75 becomes 320 and
    // 0.25 becomes -320. The drop in y is scaled with the UI so that it keeps its proportion.
    const float x = (v.x - 0.5f) * static_cast<float>(screen->GetViewWidth());
    const float y = (v.y - 0.5f) * static_cast<float>(screen->GetViewHeight()) - kEffectDrop * screen->GetUiScale();
    // The session is asked for after HasSession has confirmed it, and the cast gives null when it
    // is not a GameFlowController; the effect is skipped in both cases.
    GameFlowController* flow = Services::HasSession() ? dynamic_cast<GameFlowController*>(GetSession().Get()) : nullptr;
    if (flow != nullptr && flow->m_hEffects2D != nullptr)
        flow->SpawnNamed2DEffectAt(rt::NewString(kEffectName), x, y, Effect2DSpawn());
}
}  // namespace Game

void Game::RiderCompanionActor::rt_Describe(rt::ClassBuilder<RiderCompanionActor>& b)
{
    using A = RiderCompanionActor;
    // Fields marked with run are working state and stay out of the saved data; Ctor, Setup and the
    // updates fill them.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_hCompanion", &A::m_hCompanion)
        .Field("m_hParkSpot", &A::m_hParkSpot)
        .Field("m_hLeftFootTarget", &A::m_hLeftFootTarget)
        .Field("m_hRightFootTarget", &A::m_hRightFootTarget)
        .Field("m_iParkStart", &A::m_iParkStart)
        .Field("m_iParkEnd", &A::m_iParkEnd)
        .Field("m_iParkFrame", &A::m_iParkFrame)
        .Field("m_iFxEndFrame", &A::m_iFxEndFrame)
        .Field("m_hFollower4", &A::m_hFollower4)
        .Field("m_hFollower5", &A::m_hFollower5)
        .Field("m_fPopupTimer", &A::m_fPopupTimer, run)
        .Field("m_bPopupPending", &A::m_bPopupPending, run)
        .Field("m_bOnBody", &A::m_bOnBody, run)
        .Field("m_bOnBodyAlt", &A::m_bOnBodyAlt, run)
        .Field("m_bFxEnded", &A::m_bFxEnded, run)
        .Field("m_hPlayerBody", &A::m_hPlayerBody, run)
        .Field("m_hPlayerAnchor", &A::m_hPlayerAnchor, run)
        .Field("m_hAnchor4", &A::m_hAnchor4, run)
        .Field("m_hAnchor5", &A::m_hAnchor5, run)
        .Field("m_hWindow", &A::m_hWindow, run)
        .Field("m_vSavedPosition", &A::m_vSavedPosition, run)
        .Field("m_qSavedRotation", &A::m_qSavedRotation, run);
}

void Game::RivalRidersActor::rt_Describe(rt::ClassBuilder<RivalRidersActor>& b)
{
    using A = RivalRidersActor;
    // The swerve and pivot windows carry this mark because Init builds them from the frame fields
    // listed without it.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_hSwerveCurve", &A::m_hSwerveCurve)
        .Field("m_hYawCurve", &A::m_hYawCurve)
        .Field("m_aSwerve4Frames", &A::m_aSwerve4Frames)
        .Field("m_aSwerve5Frames", &A::m_aSwerve5Frames)
        .Field("m_hRenderer", &A::m_hRenderer)
        .Field("m_hProp0", &A::m_hProp0)
        .Field("m_hProp4", &A::m_hProp4)
        .Field("m_hProp5", &A::m_hProp5)
        .Field("m_iSampleAStart", &A::m_iSampleAStart)
        .Field("m_iSampleAEnd", &A::m_iSampleAEnd)
        .Field("m_iSampleBStart", &A::m_iSampleBStart)
        .Field("m_iSampleBEnd", &A::m_iSampleBEnd)
        .Field("m_iPivot4Start", &A::m_iPivot4Start)
        .Field("m_iPivot4End", &A::m_iPivot4End)
        .Field("m_iPivot5Start", &A::m_iPivot5Start)
        .Field("m_iPivot5End", &A::m_iPivot5End)
        .Field("m_hFadeOutWindow", &A::m_hFadeOutWindow, run)
        .Field("m_hFadeInWindow", &A::m_hFadeInWindow, run)
        .Field("m_hRivalWindow", &A::m_hRivalWindow, run)
        .Field("m_hSwerve4Windows", &A::m_hSwerve4Windows, run)
        .Field("m_hSwerve5Windows", &A::m_hSwerve5Windows, run)
        .Field("m_hPivot4Window", &A::m_hPivot4Window, run)
        .Field("m_hPivot5Window", &A::m_hPivot5Window, run)
        .Field("m_hSampleA", &A::m_hSampleA, run)
        .Field("m_hSampleB", &A::m_hSampleB, run)
        .Field("m_hAnchor0", &A::m_hAnchor0, run)
        .Field("m_hPivot4", &A::m_hPivot4, run)
        .Field("m_hAnchor4", &A::m_hAnchor4, run)
        .Field("m_hPivot5", &A::m_hPivot5, run)
        .Field("m_hAnchor5", &A::m_hAnchor5, run);
}

void Game::PropHandoverActor::rt_Describe(rt::ClassBuilder<PropHandoverActor>& b)
{
    using A = PropHandoverActor;
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_hPropA", &A::m_hPropA)
        .Field("m_hPropB", &A::m_hPropB)
        .Field("m_bHandedOver", &A::m_bHandedOver, run)
        .Field("m_hAnchor0", &A::m_hAnchor0, run)
        .Field("m_hAnchor11", &A::m_hAnchor11, run);
}

void Game::BeatRidersActor::rt_Describe(rt::ClassBuilder<BeatRidersActor>& b)
{
    using A = BeatRidersActor;
    // Both fade windows are run state, so their frames come from Ctor and cannot be set from data,
    // unlike the effect delay.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_bRemapTrack", &A::m_bRemapTrack)
        .Field("m_bShiftPlayerTrack", &A::m_bShiftPlayerTrack)
        .Field("m_fShiftScale", &A::m_fShiftScale)
        .Field("m_fEffectDelay", &A::m_fEffectDelay)
        .Field("m_bEffectPending", &A::m_bEffectPending, run)
        .Field("m_fEffectTimer", &A::m_fEffectTimer, run)
        .Field("m_hEffectAnchor", &A::m_hEffectAnchor, run)
        .Field("m_hFadeInWindow", &A::m_hFadeInWindow, run)
        .Field("m_hFadeOutWindow", &A::m_hFadeOutWindow, run);
}

ZERUZ_REGISTER(Game::RiderCompanionActor)
ZERUZ_REGISTER(Game::RivalRidersActor)
ZERUZ_REGISTER(Game::PropHandoverActor)
ZERUZ_REGISTER(Game::BeatRidersActor)
