// The runner's camera step: the camera path between the level's camera keys
// (fixed poses and followed players), which the game camera follows every
// running frame (the seek has it snap there).
#include "game/actors/LevelActor.h"
#include "game/camera/CameraInput.h"
#include "game/camera/GameCamera.h"
#include "game/camera/RenderFxSettings.h"
#include "game/character/Character.h"
#include "game/flow/CameraPath.h"
#include "game/flow/GameSessionState.h"
#include "game/levelobjects/LevelEvent.h"
#include "game/services/TextLabel.h"
#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
float Unit(float v) { return Z::Mathf::Clamp(v, -1.0f, 1.0f); }

// Stands in for both the lateral and the height range when there are no effect settings.
constexpr float kDefaultCameraRange = 5.0f;
using V3 = Z::Vector3;

// A whole sample into the state.
void CopySample(CameraPathState* st, const CameraTargetSample* s)
{
    st->position = s->position;
    st->forward = s->forward;
    st->right = s->right;
    st->up = s->up;
    st->sideOffset = s->sideOffset;
    st->upOffset = s->upOffset;
    st->value0 = s->value0;
    st->value1 = s->value1;
    st->value2 = s->value2;
    // This value and the next are still in the sample's units; EvaluateCameraPath scales them to
    // -1..1 as its last step.
    st->lateral = s->lateralOffset;
    st->extra = s->extraValue;
}

// Takes out of forward the part that lies along up, then restores its length; up itself stays. It
// relies on up having length 1. With up (0, 1, 0), a forward of (0, 0.6, 0.8) becomes (0, 0, 1).
void Reorthogonalise(CameraPathState* st) { st->forward = V3::Normalize(st->forward - st->up * V3::Dot(st->forward, st->up)); }

// Used for poses that come from fixed keys alone, so offsets from an earlier frame's followed
// player do not linger in the reused state.
void ZeroOffsets(CameraPathState* st)
{
    st->sideOffset = st->upOffset = V3();
    st->value0 = st->value1 = st->value2 = st->lateral = st->extra = 0.0f;
}

// A pose with its offsets, as a fixed key (no offsets) or a sample has it.
struct Pose
{
    V3 position, forward, up, sideOffset, upOffset;
};

// The zero offsets make a blend with a sample grow or shrink that sample's offsets smoothly.
Pose KeyPose(const CameraKeySetup* k) { return Pose{k->position, k->forward, k->up, V3(), V3()}; }
Pose SamplePose(const CameraTargetSample* s) { return Pose{s->position, s->forward, s->up, s->sideOffset, s->upOffset}; }

// The pose part of a blend between a fixed key and a sample: the vectors
// by clamped Lerp and Slerp; the sample's scalars weighed by w unclamped.
void BlendPose(CameraPathState* st, const Pose& a, const Pose& b, float p, const CameraTargetSample* s, float w)
{
    st->position = V3::Lerp(a.position, b.position, p);
    st->forward = V3::Normalize(V3::Slerp(a.forward, b.forward, p));
    st->up = V3::Normalize(V3::Slerp(a.up, b.up, p));
    st->sideOffset = V3::Lerp(a.sideOffset, b.sideOffset, p);
    st->upOffset = V3::Lerp(a.upOffset, b.upOffset, p);
    // An ease curve may carry p past its ends: at p = 1.2 with w = p the position stops at b,
    // while this value becomes 1.2 times the sample's.
    st->value0 = w * s->value0;
    st->value1 = w * s->value1;
    st->value2 = w * s->value2;
    st->lateral = w * s->lateralOffset;
    st->extra = w * s->extraValue;
}

// Used between two different followed players, where both ends have scalars and a right vector of
// their own to blend.
void BlendSamples(CameraPathState* st, const CameraTargetSample* a, const CameraTargetSample* b, float p)
{
    st->position = V3::Lerp(a->position, b->position, p);
    st->sideOffset = V3::Lerp(a->sideOffset, b->sideOffset, p);
    st->upOffset = V3::Lerp(a->upOffset, b->upOffset, p);
    st->forward = V3::Normalize(V3::Slerp(a->forward, b->forward, p));
    st->right = V3::Normalize(V3::Slerp(a->right, b->right, p));
    st->up = V3::Normalize(V3::Slerp(a->up, b->up, p));
    st->value0 = Z::Mathf::Lerp(a->value0, b->value0, p);
    st->value1 = Z::Mathf::Lerp(a->value1, b->value1, p);
    st->value2 = Z::Mathf::Lerp(a->value2, b->value2, p);
    st->lateral = Z::Mathf::Lerp(a->lateralOffset, b->lateralOffset, p);
    st->extra = Z::Mathf::Lerp(a->extraValue, b->extraValue, p);
}

bool FollowsPlayer(const CameraKeySetup* k) { return k->mode == CameraKeySetup::kMainPlayer || k->mode == CameraKeySetup::kOtherPlayer; }

// Entry 0 is the main player's, so another player's slot is shifted by one: playerSlot 0 reads
// entry 1. Call it only for keys that pass FollowsPlayer, since a fixed key would get an index as
// well.
int32_t SampleIndex(const CameraKeySetup* k) { return k->mode == CameraKeySetup::kMainPlayer ? 0 : k->playerSlot + 1; }

// Holds one key with no blending, for a level with a single key or a time at or past the last one.
// Equal styles and a progress of 0 show that no transition is under way.
void EvaluateLastKey(CameraPathState* st, const CameraKeySetup* k, const Ref<CameraTargetSample>* samples)
{
    st->mode = k->mode;
    st->option = k->option;
    st->fromStyle = st->toStyle = k->styleId;
    st->rawProgress = 0.0f;
    if (Z::Transform* a = k->anchor != nullptr ? k->anchor->get_transform().Get() : nullptr)
    {
        st->anchorWeight = 1.0f;
        st->anchorPosition = a->get_position();
        st->anchorRotation = a->get_rotation();
    }
    else
    {
        // The anchor's position and rotation keep their old values here; the weight of 0 is what
        // marks them as not in force.
        st->anchorWeight = 0.0f;
    }
    st->playerSlot = k->playerSlot;
    // The key's own pose goes in first; for a followed player the sample copied below replaces it.
    st->position = k->position;
    st->forward = k->forward;
    st->up = k->up;
    if (k->mode == CameraKeySetup::kFixed)
        ZeroOffsets(st);
    else if (FollowsPlayer(k))
    {
        CopySample(st, samples[SampleIndex(k)].Get());
        Reorthogonalise(st);
    }
}

// Blends from key ei to key ej. Mode, option and slot are taken from the starting key until the
// next segment begins, while the pose moves by p.
void EvaluateSegment(CameraPathState* st, const LevelEvent* ei, const LevelEvent* ej, const Ref<CameraTargetSample>* samples, float x,
                     float frames, Z::AnimationCurve* timeCurve)
{
    const CameraKeySetup* ki = ei->m_hCameraSetup.Get();
    const CameraKeySetup* kj = ej->m_hCameraSetup.Get();
    // Key frames become fractions of the timeline, the same scale as x: frames 300 and 600 of 1200
    // give 0.25 and 0.5. The two must differ, since their distance is the divisor below.
    const float t0 = static_cast<float>(ei->m_iFrame) / frames, t1 = static_cast<float>(ej->m_iFrame) / frames;
    // The time curve bends x before it is set against the keys. If it returns 0.3 between 0.25 and
    // 0.5, p is 0.2.
    float p = (timeCurve->Evaluate(x) - t0) / (t1 - t0);
    // The starting key's ease shapes the segment; the ending key's is not consulted. It may return
    // values outside 0..1.
    if (ki->easeKind == CameraKeySetup::kCurveEase)
        p = ki->easeCurve->Evaluate(p);
    st->mode = ki->mode;
    st->option = ki->option;
    st->fromStyle = ki->styleId;
    st->toStyle = kj->styleId;
    // Measured from x itself, without the time curve or the ease, so it runs evenly: x = 0.375
    // between 0.25 and 0.5 gives 0.5.
    st->rawProgress = (x - t0) / (t1 - t0);
    st->anchorWeight = 0.0f;
    Z::Transform* A = ki->anchor != nullptr ? ki->anchor->get_transform().Get() : nullptr;
    Z::Transform* B = kj->anchor != nullptr ? kj->anchor->get_transform().Get() : nullptr;
    // Two anchors are blended at full weight.
    if (A != nullptr && B != nullptr)
    {
        st->anchorWeight = 1.0f;
        st->anchorPosition = V3::Lerp(A->get_position(), B->get_position(), p);
        st->anchorRotation = Z::Quaternion::Slerp(A->get_rotation(), B->get_rotation(), p);
    }
    else if (A != nullptr || B != nullptr)
    {
        // A single anchor stays where it is and its weight fades instead: at p = 0.25 it is 0.75
        // if the starting key has the anchor and 0.25 if the ending key has it.
        Z::Transform* one = A != nullptr ? A : B;
        st->anchorWeight = A != nullptr ? 1.0f - p : p;
        st->anchorPosition = one->get_position();
        st->anchorRotation = one->get_rotation();
    }
    st->playerSlot = ki->playerSlot;

    if (ki->mode == CameraKeySetup::kFixed && kj->mode == CameraKeySetup::kFixed)
    {
        st->position = V3::Lerp(ki->position, kj->position, p);
        st->forward = V3::Normalize(V3::Slerp(ki->forward, kj->forward, p));
        st->up = V3::Normalize(V3::Slerp(ki->up, kj->up, p));
        ZeroOffsets(st);
    }
    else if (ki->mode == CameraKeySetup::kFixed && FollowsPlayer(kj))
    {
        const CameraTargetSample* s = samples[SampleIndex(kj)].Get();
        // The sample's scalars weigh p, so they come in as the camera nears the player.
        BlendPose(st, KeyPose(ki), SamplePose(s), p, s, p);
    }
    else if (FollowsPlayer(ki) && kj->mode == CameraKeySetup::kFixed)
    {
        const CameraTargetSample* s = samples[SampleIndex(ki)].Get();
        // Here the sample is the starting end, so its scalars weigh 1 - p and fade out.
        BlendPose(st, SamplePose(s), KeyPose(kj), p, s, 1.0f - p);
    }
    else if (FollowsPlayer(ki) && FollowsPlayer(kj))
    {
        const int32_t a = SampleIndex(ki), b = SampleIndex(kj);
        // Two keys on the same player need no blend, so the sample is taken whole whatever p is.
        if (a == b)
            CopySample(st, samples[a].Get());
        else
            BlendSamples(st, samples[a].Get(), samples[b].Get(), p);
    }
}

// The rider's pose in place of the blended one; both offsets keep their
// length and their side of the blended axes, turned onto the rider's.
void ApplyRider(CameraPathState* st, const CameraTargetSample* r)
{
    // Zero counts as positive, so an offset square to its axis keeps its length rather than
    // vanishing.
    auto sign = [](float v) { return v >= 0.0f ? 1.0f : -1.0f; };
    // The old side axis is needed to tell which way the offset points, so both offsets are worked
    // out before forward and up are overwritten at the end. An offset of length 2 against the old
    // side becomes -2 times the rider's side.
    const V3 side = V3::Cross(st->up, st->forward);
    st->sideOffset = V3::Cross(r->up, r->forward) * (st->sideOffset.get_magnitude() * sign(V3::Dot(side, st->sideOffset)));
    st->upOffset = r->up * (st->upOffset.get_magnitude() * sign(V3::Dot(st->up, st->upOffset)));
    st->position = r->position;
    st->forward = r->forward;
    st->up = r->up;
}

}  // namespace

// Each of the three is optional and tested by itself, so one that is missing does not hold up the
// others.
void LevelRunner::RefreshLayout()
{
    if (m_hCamera != nullptr)
        m_hCamera->RefreshRenderTarget();
    if (m_hTextLabels != nullptr)
        m_hTextLabels->RepositionAll();
    if (m_hLevelComponent != nullptr)
        m_hLevelComponent->OnScreenLayout();
}

void LevelRunner::DriveCamera(float dt)
{
    if (m_hCamera == nullptr || m_hCamera->GetCamera() == nullptr)
        return;
    if (GetSession()->GetPlayer().Get() == nullptr)
        return;
    // Level time as a fraction of the timeline at 60 frames per second: 1200 frames last 20
    // seconds, so 5 seconds give 0.25. It is not clamped, and a timeline without frames gives 0.
    const float x = m_iTimelineFrames > 0 ? m_fLevelTime / (static_cast<float>(m_iTimelineFrames) / 60.0f) : 0.0f;
    UpdateCameraPath(m_hCameraState, x);
    // The level component gets the state after the path has filled it and before the camera reads
    // it, so whatever it changes there takes effect in the same frame.
    if (m_hLevelComponent != nullptr)
        m_hLevelComponent->ApplyCameraState(m_hCameraState, dt, m_fLevelTime);
    m_hCamera->UpdateFrame(m_hCameraState, dt);
}

// Refreshes the samples of the slots in play, then evaluates the path from them. A slot whose
// character is missing keeps its previous sample.
void LevelRunner::UpdateCameraPath(Ref<CameraPathState> state, float x)
{
    Ref<GameSessionState> session = GetSession();
    const Ref<CameraTargetSample>* samples = m_hCameraSamples->data();
    if (HasSlot(0))
        if (Ref<Character> main = session->GetPlayer(); main.Get() != nullptr)
            samples[0]->FillFromMainPlayer(main);
    // The mask keeps every slot bit except bit 0; with four slots it would be 16 - 2 = 14, bits 1
    // to 3. The loop is skipped when the main player is alone.
    if ((static_cast<uint32_t>(m_iPlayerMask) & ((1u << kPlayerSlots) - 2u)) != 0)
        for (int32_t a = 1; a < kPlayerSlots; ++a)
            if (HasSlot(a))
                if (Ref<Character> other = session->GetExtraPlayer(a); other.Get() != nullptr)
                    samples[a]->FillFromPlayer(other);
    // The rider's sample is kept by the rider itself while it rides.
    EvaluateCameraPath(state, m_hCameraSamples, m_bRiderCamera, m_hRiderSample, x);
}

// Works out the whole state for timeline fraction x: the path from the keys, then the rider's
// pose, then the scaling of the two range values.
void LevelRunner::EvaluateCameraPath(Ref<CameraPathState> stateRef, Ref<rt::Array<Ref<CameraTargetSample>>> samplesRef, bool riderMode,
                                     Ref<CameraTargetSample> riderSample, float x)
{
    CameraPathState* st = stateRef.Get();
    const Ref<CameraTargetSample>* samples = samplesRef->data();
    const int32_t n = m_hCameraKeyIndices->get_Count();
    // The index list holds positions in the timeline's events, not the keys themselves. The search
    // below counts on it being in frame order.
    auto key = [&](int32_t k) { return m_hTimelineEvents->get_Item(m_hCameraKeyIndices->get_Item(k)).Get(); };
    // Without camera keys the camera simply follows the main player's sample.
    if (n == 0)
    {
        st->mode = CameraKeySetup::kMainPlayer;
        st->option = 0;
        st->fromStyle = st->toStyle = 0;
        st->rawProgress = 0.0f;
        st->anchorWeight = 0.0f;
        st->playerSlot = 0;
        CopySample(st, samples[0].Get());
        Reorthogonalise(st);
    }
    else
    {
        // Cut down to a whole frame, so a key takes over once its frame is reached in full.
        const int32_t F = static_cast<int32_t>(static_cast<float>(m_iTimelineFrames) * x);
        if (n == 1 || key(n - 1)->m_iFrame <= F)
            EvaluateLastKey(st, key(n - 1)->m_hCameraSetup.Get(), samples);
        else
        {
            // Stops at the last key at or before F, and no later than n - 2 so that key(i + 1)
            // exists. With keys at 0, 300 and 600, frame 450 gives i = 1. Ahead of the first key
            // the first pair is used.
            int32_t i = 0;
            if (n > 2)
                while (i < n - 2 && key(i + 1)->m_iFrame <= F)
                    ++i;
            LevelEvent* ki = key(i);
            LevelEvent* kj = key(i + 1);
            EvaluateSegment(st, ki, kj, samples, x, static_cast<float>(m_iTimelineFrames), m_hCameraTimeCurve.Get());
        }
    }
    // Comes after the path because it turns the offsets the path produced; mode, styles, anchor
    // and scalars stay as the path left them.
    if (riderMode)
        ApplyRider(st, riderSample.Get());
    RenderFxSettings* settings = m_hFxSettings.Get();
    const float halfWidth = settings != nullptr ? settings->m_fLateralRange : kDefaultCameraRange;
    const float divisor = settings != nullptr ? settings->m_fHeightRange : kDefaultCameraRange;
    // The unscaled value is saved first, as the next line overwrites it.
    st->rawLateral = st->lateral;
    // Epsilon keeps a range of 0 from dividing by zero. With a range of 5, a lateral of 2.5 gives
    // about 0.5 and one of 7 is held at 1.
    st->lateral = Unit(st->rawLateral / (halfWidth + Z::Mathf::Epsilon));
    st->extra = Unit(st->extra / (divisor + Z::Mathf::Epsilon));
}
}  // namespace Game
