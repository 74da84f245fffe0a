/*
 * Carries a scene node along a track, or holds it on an attachment for a limited time. Evaluate
 * samples the track into a position and target axes; Step then turns the current axes towards them
 * and writes the node, so it works from the latest Evaluate. While attached, the pose comes from a
 * live target or from a stored snapshot instead. ShowPose is the shared last step that orients and
 * places the node and rebuilds the side plane.
 */
#include "game/levelobjects/TrackAnchor.h"

#include "game/scene/SceneUtil.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
const Z::Vector3 kUp(0.0f, 1.0f, 0.0f);
const Z::Vector3 kForward(0.0f, 0.0f, 1.0f);
}  // namespace

void TrackAnchor::Ctor()
{
    targetUp = up = snapUp = kUp;
    targetForward = forward = snapForward = kForward;
    rotation = Z::Quaternion::get_identity();
    attachTimer = -1.0f;
}

void TrackAnchor::Ctor(Ref<Z::GameObject> parent, Ref<LevelTrack> t)
{
    Ctor();
    node = rt::New<SceneUtil>()->CreateNode(rt::NewString("TrackAnchor"), nullptr);
    node->m_hTransform->SetParent(parent->get_transform());
    track = t;
}

// The current position and axes are left alone, so later steps turn gradually from the attached
// orientation back to the track's.
void TrackAnchor::Detach()
{
    attachTimer = -1.0f;
    drift = ticksTarget = false;
    target = nullptr;
    targetComponent = nullptr;
    snapPosition = driftOffset = Z::Vector3(0.0f, 0.0f, 0.0f);
    snapUp = kUp;
    snapForward = kForward;
}

// The starting pose is taken from the target if there is one, else from the saved pose, else from
// where the anchor is now. A saved drift offset is used even with a target, but only when drift is
// on.
void TrackAnchor::Attach(bool withDrift, Ref<Z::Transform> to, Ref<TrackPose> saved, float duration)
{
    attachTimer = duration;
    ticksTarget = false;
    target = to;
    if (to != nullptr)
    {
        targetComponent = to->GetComponent<LevelObject>();
        ticksTarget = targetComponent != nullptr;
        snapPosition = to->get_position();
        snapUp = to->get_up();
        snapForward = to->get_forward();
    }
    else if (saved != nullptr)
    {
        snapPosition = saved->position;
        snapUp = saved->up;
        snapForward = saved->forward;
    }
    else
    {
        snapPosition = position;
        snapUp = up;
        snapForward = forward;
    }
    drift = withDrift;
    driftOffset = saved != nullptr && withDrift ? saved->offset : Z::Vector3(0.0f, 0.0f, 0.0f);
}

// The result can be handed back to Attach as its saved pose. It holds neither the target nor the
// time left, so the caller must supply those again; the null of a detached anchor is accepted
// there too.
Ref<TrackPose> TrackAnchor::SaveAttachment()
{
    if (!IsAttached())
        return nullptr;
    Ref<TrackPose> p = rt::New<TrackPose>();
    p->position = snapPosition;
    p->up = snapUp;
    p->forward = snapForward;
    p->offset = driftOffset;
    return p;
}

void TrackAnchor::ShowPose(Z::Vector3 at)
{
    rotation = Z::Quaternion::LookRotation(forward, up);
    node->m_hTransform->set_localRotation(rotation);
    node->m_hTransform->set_localPosition(at);
    // The rotation must be written first, because the plane's normal is read back from the turned
    // node.
    sidePlane = Z::Plane(-node->m_hTransform->get_right(), at);
}

void TrackAnchor::Evaluate(bool snap, float u)
{
    if (IsAttached())
    {
        onDetour = false;
        // With a target the pose is left to Step, which reads it after ticking the target.
        if (target != nullptr)
            return;
        position = snapPosition;
        targetUp = up = snapUp;
        targetForward = forward = snapForward;
        return;
    }
    // Where the track has a shared detour at u, all three values come from that path, so position
    // and axes never mix two paths.
    onDetour = track->HasSharedDetour(u);
    if (onDetour)
    {
        position = track->EvaluateSharedPathPosition(u);
        targetUp = track->EvaluateSharedPathUp(u);
        targetForward = track->EvaluateSharedPathForward(u);
    }
    else
    {
        position = track->EvaluatePosition(u);
        targetUp = track->EvaluateUp(u);
        targetForward = track->EvaluateForward(u);
    }
    // Without snap the node is not moved here, and Step eases the axes towards the new targets.
    // With snap the axes jump at once, as suits a start or a seek.
    if (!snap)
        return;
    up = targetUp;
    forward = targetForward;
    node->m_localPosition = position;
    ShowPose(position);
}

void TrackAnchor::Step(float dt, float levelTime)
{
    // Counted down before the attachment is tested, so the time of this step is already included.
    attachTimer -= dt;
    if (IsAttached())
    {
        // An attachment without a ticked component keeps its pose.
        if (ticksTarget && target != nullptr)
        {
            // The target is ticked before its transform is read; the other way round the anchor
            // would trail it by one step.
            targetComponent->TickAfterPlayers(dt, levelTime);
            position = target->get_position();
            targetUp = up = target->get_up();
            targetForward = forward = target->get_forward();
        }
    }
    else
    {
        // The share of the turn made in this step. The cap matters for long frames: from 1 /
        // kTurnRate seconds on, k is 1 and the axes land on the target instead of passing it.
        const float k = Z::Mathf::Min(kTurnRate * dt, 1.0f);
        up = Z::Vector3::Slerp(up, targetUp, k).get_normalized();
        forward = Z::Vector3::Slerp(forward, targetForward, k).get_normalized();
    }
    node->m_localPosition = position;
    if (IsAttached() && drift)
    {
        // Drift builds up along the current forward axis: a speed of 2 and a dt of 0.5 add 1 unit.
        // The offset goes into the node only, since adding it to position would count it again on
        // every step in which position is not refreshed.
        driftOffset = driftOffset + forward * (driftSpeed * dt);
        node->m_localPosition = node->m_localPosition + driftOffset;
    }
    ShowPose(node->m_localPosition);
}
}  // namespace Game

void Game::TrackAnchor::rt_Describe(rt::ClassBuilder<TrackAnchor>& b)
{
    b.Field("driftSpeed", &TrackAnchor::driftSpeed)
        .Field("position", &TrackAnchor::position)
        .Field("attachTimer", &TrackAnchor::attachTimer)
        .Field("targetComponent", &TrackAnchor::targetComponent)
        .Field("target", &TrackAnchor::target)
        .Field("track", &TrackAnchor::track)
        .Field("node", &TrackAnchor::node);
}

ZERUZ_REGISTER(Game::TrackAnchor)
