/*
 * Takes the end pose and the covered distance of a stretch of track once, then poses characters
 * relative to that end. Sample turns two frames into seconds, maps them through the runner's first
 * track-time curve and reads the track there. Place uses that stored pose together with the
 * per-slot data of the runner it is given, so Sample has to come first for the pose to mean
 * anything.
 */
#include "game/actors/TrackSpanSample.h"

#include "game/actors/LevelActor.h"
#include "game/camera/RenderFxSettings.h"
#include "game/character/Character.h"
#include "game/flow/FrameTime.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/scene/SceneNode.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

void TrackSpanSample::Ctor()
{
    // Unit axes give LookRotation a usable direction even when Sample found no track.
    m_vForward = Z::Vector3(0.0f, 0.0f, 1.0f);
    m_vUp = Z::Vector3(0.0f, 1.0f, 0.0f);
}

void TrackSpanSample::Sample(Ref<LevelRunner> runner, int32_t startFrame, int32_t endFrame)
{
    // The times are stored before the track is looked up, so Contains and Progress work even
    // without one.
    m_fStartTime = FrameTime::ToSeconds(startFrame);
    m_fEndTime = FrameTime::ToSeconds(endFrame);
    Ref<LevelTrack> track = runner != nullptr ? runner->GetTrack(0) : nullptr;
    Ref<Z::AnimationCurve> curve =
        runner != nullptr && runner->m_hSlotCurvesA != nullptr && runner->m_hSlotCurvesA->get_Length() > 0 ? runner->m_hSlotCurvesA->data()[0] : nullptr;
    if (track == nullptr || curve == nullptr)
        return;
    // The curve turns level time into the track parameter. If it goes from 3 to 8 over the span at
    // time scale 2, the distance is (8 - 3) * 2 = 10.
    const float a = curve->Evaluate(m_fStartTime), b = curve->Evaluate(m_fEndTime);
    m_fDistance = (b - a) * track->GetTimeScale();
    m_vPosition = track->EvaluatePosition(b);
    m_vForward = track->EvaluateRotationA(b);
    m_vUp = track->EvaluateRotationB(b);
}

float TrackSpanSample::Progress(float t)
{
    const float span = m_fEndTime - m_fStartTime;
    // The result is not clamped: with a span from 2 to 6, t = 3 gives 0.25 and t = 7 gives 1.25.
    // The test also keeps an empty span from dividing by zero.
    return span > 0.0f ? (t - m_fStartTime) / span : 1.0f;
}

void TrackSpanSample::Place(Ref<LevelRunner> runner, Ref<Character> c, int32_t slot, float t, float blend)
{
    if (c == nullptr || c->GetRootNode() == nullptr)
        return;
    Ref<Z::Transform> m = c->GetRootNode()->m_hTransform;
    // Turned first, because the right and forward axes used for the offsets below are read back
    // from this transform.
    m->set_localRotation(Z::Quaternion::LookRotation(m_vForward, m_vUp));
    // A missing curve array or a slot past its end counts as no sideways shift.
    Ref<Z::AnimationCurve> lateral =
        runner != nullptr && runner->m_hSlotCurvesB != nullptr && slot < runner->m_hSlotCurvesB->get_Length() ? runner->m_hSlotCurvesB->data()[slot] : nullptr;
    const float x = lateral != nullptr ? lateral->Evaluate(t) : 0.0f;
    const float ahead = runner != nullptr && runner->m_hFxSettings != nullptr ? runner->m_hFxSettings->GetValue(static_cast<uint32_t>(slot)) : 0.0f;
    // Blend 0 puts the character a whole span behind the end and blend 1 at the end. With a
    // distance of 10, blend 0.25 and 2 ahead, it stands at 2 - 7.5 = -5.5 along the forward axis.
    const float behind = (1.0f - blend) * m_fDistance;
    Z::Vector3 p = m_vPosition + m->get_right() * x + m->get_forward() * (ahead - behind);
    // A character the runner tracks keeps its record's offsets on the ride.
    if (Ref<TrackedObject> record = runner != nullptr ? runner->GetPlayerTrackedObject(slot) : nullptr)
        p = p + m->get_right() * record->m_fLateralOffset + m->get_forward() * record->m_fForwardOffset;
    m->set_localPosition(p);
}
}  // namespace Game

ZERUZ_REGISTER(Game::TrackSpanSample)
