/*
 * Drives a scripted sequence from level time, which is turned into frames so that each step starts
 * at a fixed frame number. Init samples the track and collects the objects once; Tick then places
 * the player, sets its loop volume, shows the tagged objects, copies the body pose, and hands over
 * to TickPops and TickShow. Several steps are latched by flags that Tick only moves forward, so a
 * jump in time has to go through Reset, which works the flags out again from the new time. The
 * animated object serves twice: the popping children start from its position, and it has a frame
 * window of its own.
 */
#include "game/character/PlayerPathDriver.h"

#include <limits>

#include "game/camera/GameCamera.h"
#include "game/camera/RenderFxSettings.h"
#include "game/character/Character.h"
#include "game/character/PlayerAnimDriver.h"
#include "game/flow/FrameTime.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/scene/SceneNode.h"
#include "game/services/LevelTrigger.h"
#include "game/services/ReactionTable.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
struct PathDriverStates
{
    int32_t start = PlayerAnimDriver::AnimatorHash(PlayerPathDriver::kStartState);
    int32_t show = PlayerAnimDriver::AnimatorHash(PlayerPathDriver::kShowState);
    int32_t end = PlayerAnimDriver::AnimatorHash(PlayerPathDriver::kEndState);
    int32_t pop = PlayerAnimDriver::AnimatorHash(PlayerPathDriver::kPopState);
};
// The hashes are worked out on the first call rather than at program start-up, and are shared by
// every driver after that.
const PathDriverStates& PathDriverHashes()
{
    static const PathDriverStates s;
    return s;
}

// A reference can be non-null while its m_CachedPtr is already null, so both are tested before an
// object is used.
bool PathDriverAlive(Z::Object* o)
{
    return o != nullptr && o->m_CachedPtr != nullptr;
}

// A state started and stepped by the smallest time, so that its first pose
// shows this frame.
void PlayAndSettle(Z::Animator* animator, int32_t state)
{
    animator->Play(state, 0, 0.0f);
    animator->Update(std::numeric_limits<float>::denorm_min());
}
}  // namespace

// Starts with an unrotated basis, forward along z and up along y, so that LookRotation has valid
// axes even before Init samples the track.
void PlayerPathDriver::TrackPose::Ctor()
{
    m_vForward = Z::Vector3(0.0f, 0.0f, 1.0f);
    m_vUp = Z::Vector3(0.0f, 1.0f, 0.0f);
}

// All of these are frame numbers except m_iPopInterval, which is a frame count. With the defaults,
// child i pops in at frame 5 + 5 * i, so the fourth child (i = 3) appears at frame 20.
void PlayerPathDriver::Ctor()
{
    m_iPoseEndFrame = 500;
    m_iShowFrame = 2560;
    m_iCopyFrame = 2930;
    m_iPopInterval = 5;
    m_iPopStartFrame = 5;
    m_iShowStartFrame = 5280;
    m_iShowEndFrame = 5380;
    m_hPose = rt::New<TrackPose>();
    m_hHideWindow = rt::New<FrameWindow>(2480, 2840);
    m_hTagged = rt::New<List<Ref<Z::GameObject>>>();
    m_hPopChildren = rt::New<List<Ref<Z::Transform>>>();
    m_hPopTargets = rt::New<List<Z::Vector3>>();
}

void PlayerPathDriver::Init(Ref<LevelRunner> runner)
{
    LevelActor::Init(runner);
    TrackPose* pose = m_hPose.Get();
    pose->m_fStartTime = FrameTime::ToSeconds(m_iPoseStartFrame);
    pose->m_fEndTime = FrameTime::ToSeconds(m_iPoseEndFrame);
    Ref<LevelTrack> track = runner->GetMainTrack();
    // Segment times go through the timing curve of slot 0, although the pose is applied to
    // kPartnerSlot. The curve turns seconds into a track parameter, and only the end value b is
    // used to sample the track.
    Ref<Z::AnimationCurve> timing = runner->m_hSlotCurvesA->data()[0];
    const float a = timing->Evaluate(pose->m_fStartTime);
    const float b = timing->Evaluate(pose->m_fEndTime);
    // The curve difference is in track parameter units, and the time scale turns it into the
    // length PlacePlayer subtracts along the forward axis. A curve going from 2 to 5 with a scale
    // of 10 gives 30.
    pose->m_fLength = (b - a) * track->GetTimeScale();
    pose->m_vPosition = track->EvaluatePosition(b);
    pose->m_vForward = track->EvaluateForward(b);
    pose->m_vUp = track->EvaluateUp(b);

    // Emptied first so that a second Init does not list the same objects twice.
    m_hTagged->Clear();
    Ref<Z::Transform> anchor = runner->GetAnchorTransform(false);
    if (anchor != nullptr)
    {
        // Inactive objects are included because Reset may have switched the tagged ones off before
        // a later Init looks for them.
        Ref<rt::Array<Ref<Z::Transform>>> all = anchor->get_gameObject()->GetComponentsInChildren<Z::Transform>(true);
        Ref<System::String> tag = rt::NewString(kTag);
        for (int32_t i = 0; i < all->get_Length(); ++i)
            if (Ref<Z::GameObject> go = all->data()[i]->get_gameObject(); go->CompareTag(tag.Get()))
                m_hTagged->Add(go);
    }
    // The children's authored places are where they pop in to; a second
    // initialisation keeps the first record.
    if (m_hPopChildren->get_Count() == 0 && m_hPopParent != nullptr)
        for (int32_t i = 0; i < m_hPopParent->get_childCount(); ++i)
        {
            // Child and target are added in step, so index i means the same child in both lists;
            // TickPops relies on this, and on the order for its stagger. Anything that removes an
            // entry has to do it in both.
            Ref<Z::Transform> child = m_hPopParent->GetChild(i);
            m_hPopChildren->Add(child);
            m_hPopTargets->Add(child->get_localPosition());
            child->get_gameObject()->SetActive(false);
        }
    m_fPopCurveEnd = 0.0f;
    if (m_hPopBlendCurve != nullptr && m_hPopBlendCurve->get_length() > 0)
        m_fPopCurveEnd = m_hPopBlendCurve->get_Item(m_hPopBlendCurve->get_length() - 1).m_Time;
}

// Tick never clears m_bShown or m_bCopying, so after a jump backwards the objects would stay
// visible and the copying would go on if Reset did not run here.
void PlayerPathDriver::OnSeekCompleted()
{
    LevelActor::OnSeekCompleted();
    Reset(m_hRunner->GetLevelTime(false));
}

// Runs on each Tick as well as on Reset, so a loop volume set elsewhere for this player lasts only
// until the next tick. There is no fade: the volume is 0 inside the window and 1 outside it.
void PlayerPathDriver::QuietPartner(float levelTime)
{
    GetSession()->GetPlayerByIndex(kPartnerSlot)->SetRigLoopVolume(m_hHideWindow->Contains(levelTime) ? 0.0f : 1.0f);
}

// Rebuilds the state for any level time, earlier or later. The flags come from comparing frames:
// with the defaults, frame 2700 gives shown but not copying, since 2700 lies between 2560 and
// 2930.
void PlayerPathDriver::Reset(float levelTime)
{
    const int32_t f = FrameTime::ToFrames(levelTime);
    m_bShown = f >= m_iShowFrame;
    for (int32_t i = 0; i < m_hTagged->get_Count(); ++i)
        m_hTagged->get_Item(i)->SetActive(m_bShown);
    m_bCopying = f >= m_iCopyFrame;
    // Every child is hidden even if its pop frame has passed. The next Tick activates all those
    // already due, and since their progress comes from level time they appear at the point of the
    // motion that fits that time.
    for (int32_t i = 0; i < m_hPopChildren->get_Count(); ++i)
        m_hPopChildren->get_Item(i)->get_gameObject()->SetActive(false);
    if (PathDriverAlive(m_hShowAnimator.Get()))
    {
        PlayAndSettle(m_hShowAnimator.Get(), PathDriverHashes().start);
        m_hShowAnimator->get_gameObject()->SetActive(false);
    }
    // Clearing the flag lets TickShow start the object again when the new time falls inside its
    // window.
    m_bShowing = false;
    ShowExtraCamera(false);
    QuietPartner(levelTime);
}

void PlayerPathDriver::ShowExtraCamera(bool on)
{
    // Does nothing when there is no runner or no camera.
    if (Ref<GameCamera> camera = m_hRunner != nullptr ? m_hRunner->GetGameCamera() : nullptr; camera != nullptr)
        camera->SetExtraBehaviour(on);
}

void PlayerPathDriver::Tick(float, float levelTime)
{
    const int32_t f = FrameTime::ToFrames(levelTime);
    // Both ends of the segment are included. The blend of 1 cancels the length term in
    // PlacePlayer, so the player sits at the segment's end, moved only by the offsets.
    if (m_hPose->Contains(levelTime))
        PlacePlayer(m_hPose, kPartnerSlot, levelTime, 1.0f);
    QuietPartner(levelTime);
    // The flag keeps SetActive from being called on the whole list each tick once the frame has
    // passed.
    if (!m_bShown && f >= m_iShowFrame)
    {
        m_bShown = true;
        for (int32_t i = 0; i < m_hTagged->get_Count(); ++i)
            m_hTagged->get_Item(i)->SetActive(true);
    }
    if (f >= m_iCopyFrame)
        m_bCopying = true;
    // The copy follows the body in world space on each tick, so the target transform may sit under
    // a different parent. It is taken after PlacePlayer, and so sees a placement made in the same
    // tick.
    if (m_bCopying && PathDriverAlive(m_hPoseCopy.Get()))
    {
        Ref<Z::Transform> body = GetSession()->GetPlayerByIndex(kPartnerSlot)->GetBodyTransform();
        m_hPoseCopy->SetPositionAndRotation(body->get_position(), body->get_rotation());
    }
    if (f >= m_iPopStartFrame)
        TickPops(levelTime, f);
    TickShow(f);
}

void PlayerPathDriver::TickPops(float levelTime, int32_t frame)
{
    // The start point is read again on each tick, so children still on their way follow the object
    // if it moves. It is a local position blended with the children's own local positions, which
    // needs both to be measured in the same parent space.
    const Z::Vector3 from = (PathDriverAlive(m_hShowAnimator.Get()) ? m_hShowAnimator->get_transform()->get_localPosition() : Z::Vector3()) +
                            Z::Vector3(0.0f, kPopRise, 0.0f);
    for (int32_t i = 0; i < m_hPopChildren->get_Count(); ++i)
    {
        const int32_t at = m_iPopStartFrame + i * m_iPopInterval;
        Ref<Z::Transform> child = m_hPopChildren->get_Item(i);
        Ref<Z::GameObject> go = child->get_gameObject();
        // The active flag doubles as the record of whether a child has popped. Switching a child
        // off from elsewhere after its frame makes it pop again on the next tick, with its state
        // and reaction.
        if (!go->get_activeSelf())
        {
            if (frame < at)
                continue;
            // Activated before the animator is played, so that the state starts on an active
            // object.
            go->SetActive(true);
            if (Ref<Z::Animator> animator = go->GetComponent<Z::Animator>(); PathDriverAlive(animator.Get()))
                PlayAndSettle(animator.Get(), PathDriverHashes().pop);
            // The rumble that goes with it does nothing on this platform.
            Services::GetReactions()->PlayByName(rt::NewString(kPopReaction), 0.0f, 1.0f);
        }
        // Time since this child's own start, in frames at 60 per second, which is the unit the
        // three curves are read in. With the defaults, child 2 starts at frame 15, so at frame 18
        // k is 18 - 5 - 10 = 3.
        const float k = (levelTime - FrameTime::ToSeconds(m_iPopStartFrame) - FrameTime::ToSeconds(i * m_iPopInterval)) * 60.0f;
        const Z::Vector3 place = Z::Vector3::Lerp(from, m_hPopTargets->get_Item(i), m_hPopBlendCurve->Evaluate(k));
        // The height curve is added on top of the blended position, so it has to end at 0 for the
        // child to rest on its authored place.
        child->set_localPosition(place + Z::Vector3(0.0f, m_hPopHeightCurve->Evaluate(k), 0.0f));
        // Clamping keeps a scale curve that overshoots from making a child larger than full size
        // or turning it inside out.
        child->set_localScale(Z::Vector3::get_one() * Z::Mathf::Clamp01(m_hPopScaleCurve->Evaluate(k)));
    }
}

void PlayerPathDriver::TickShow(int32_t frame)
{
    if (!PathDriverAlive(m_hShowAnimator.Get()))
        return;
    // The start frame is included and the end frame is not: with the defaults, 5280 to 5379 can
    // start the show. A seek into the middle still plays the state from its beginning.
    if (!m_bShowing && frame >= m_iShowStartFrame && frame < m_iShowEndFrame)
    {
        m_bShowing = true;
        m_hShowAnimator->get_gameObject()->SetActive(true);
        PlayAndSettle(m_hShowAnimator.Get(), PathDriverHashes().show);
        ShowExtraCamera(true);
    }
    if (frame >= m_iShowEndFrame)
    {
        m_bShowing = false;
        // This branch runs on each tick from the end frame on. Without the hash test the end state
        // would be restarted each time and would stay on its first pose.
        if (m_hShowAnimator->GetCurrentAnimatorStateInfo(0).get_shortNameHash() != PathDriverHashes().end)
            m_hShowAnimator->Play(PathDriverHashes().end, 0, 0.0f);
    }
}

void PlayerPathDriver::PlacePlayer(Ref<TrackPose> pose, int32_t index, float time, float blend)
{
    Ref<Character> c = GetSession()->GetPlayerByIndex(index);
    Ref<Z::Transform> root = c->GetRootNode()->m_hTransform;
    // The rotation has to be set before the position, because the right and forward axes used
    // below are read back from the turned transform.
    root->set_localRotation(Z::Quaternion::LookRotation(pose->m_vForward, pose->m_vUp));
    Ref<rt::Array<Ref<Z::AnimationCurve>>> laterals = m_hRunner->m_hSlotCurvesB;
    // A missing curve array, or an index beyond its end, counts as no sideways offset.
    Ref<Z::AnimationCurve> lateral = laterals != nullptr && index < laterals->get_Length() ? laterals->data()[index] : nullptr;
    const float x = lateral != nullptr ? lateral->Evaluate(time) : 0.0f;
    const float ahead = m_hRunner->m_hFxSettings != nullptr ? m_hRunner->m_hFxSettings->GetValue(uint32_t(index)) : 0.0f;
    // The last term moves the player back by the part of the length not yet covered: with a length
    // of 40 and a blend of 0.25 it is 30 behind the end, and with a blend of 1 it is 0.
    Z::Vector3 place = pose->m_vPosition + root->get_right() * x + root->get_forward() * ahead - root->get_forward() * ((1.0f - blend) * pose->m_fLength);
    // The snapshot's x goes along the player's right axis and its z along forward; its y is not
    // used here.
    if (Ref<ObjectSnapshot> offset = m_hRunner->GetPlayerOffset(index); offset != nullptr)
        place = place + root->get_right() * offset->secondaryOffset.x + root->get_forward() * offset->secondaryOffset.z;
    root->set_localPosition(place);
}
}  // namespace Game

// The fields marked hidden are the ones the driver builds or latches itself while running.
// m_hHideWindow is built in Ctor too, but is registered without the mark.
void Game::PlayerPathDriver::rt_Describe(rt::ClassBuilder<PlayerPathDriver>& b)
{
    constexpr uint32_t hidden = rt::kFieldPrivate;
    using D = PlayerPathDriver;
    b.Ctor<&D::Ctor>()
        .Field("m_iPoseStartFrame", &D::m_iPoseStartFrame)
        .Field("m_iPoseEndFrame", &D::m_iPoseEndFrame)
        .Field("m_iShowFrame", &D::m_iShowFrame)
        .Field("m_hPoseCopy", &D::m_hPoseCopy)
        .Field("m_iCopyFrame", &D::m_iCopyFrame)
        .Field("m_hPopParent", &D::m_hPopParent)
        .Field("m_hPopBlendCurve", &D::m_hPopBlendCurve)
        .Field("m_hPopHeightCurve", &D::m_hPopHeightCurve)
        .Field("m_hPopScaleCurve", &D::m_hPopScaleCurve)
        .Field("m_iPopInterval", &D::m_iPopInterval)
        .Field("m_iPopStartFrame", &D::m_iPopStartFrame)
        .Field("m_iShowStartFrame", &D::m_iShowStartFrame)
        .Field("m_iShowEndFrame", &D::m_iShowEndFrame)
        .Field("m_hShowAnimator", &D::m_hShowAnimator)
        .Field("m_hPose", &D::m_hPose, hidden)
        .Field("m_hHideWindow", &D::m_hHideWindow)
        .Field("m_hTagged", &D::m_hTagged, hidden)
        .Field("m_bShown", &D::m_bShown, hidden)
        .Field("m_bCopying", &D::m_bCopying, hidden)
        .Field("m_hPopChildren", &D::m_hPopChildren, hidden)
        .Field("m_hPopTargets", &D::m_hPopTargets, hidden)
        .Field("m_fPopCurveEnd", &D::m_fPopCurveEnd, hidden)
        .Field("m_bShowing", &D::m_bShowing, hidden);
}

ZERUZ_REGISTER(Game::PlayerPathDriver)
ZERUZ_REGISTER(Game::PlayerPathDriver::TrackPose)
