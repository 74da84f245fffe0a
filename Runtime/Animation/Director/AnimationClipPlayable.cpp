/*
 * Samples one animation clip as a node of a playable graph, in two passes per evaluation, and
 * reports the clip's events. AllocateMemory binds the clip to the evaluation constant and carves
 * all sampling buffers from one block; until it succeeds, both passes take their no-clip path.
 * EvaluateRootPass samples the curves, works out root motion and reads the human pose.
 * EvaluatePosePass then reuses those samples for the remaining values and completes the pose,
 * running the root pass itself if it has not run yet. SetTime and AdvanceTime keep the previous
 * local time, from which both root motion and the event window are measured.
 */
#include "Runtime/Animation/Director/AnimationClipPlayable.h"

#include <cmath>
#include <new>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationNodeValues.h"
#include "Runtime/Animation/kinema/avatarevaluation.h"
#include "Runtime/Animation/kinema/cliprootmotion.h"
#include "Runtime/Animation/kinema/clipsampling.h"
#include "Runtime/Animation/kinema/clipvalues.h"
#include "Runtime/Animation/kinema/humanpose.h"
#include "Runtime/Animation/kinema/musclevalues.h"
#include "Runtime/Animation/kinema/xformmath.h"

namespace
{
// A generic clip moves its root transform with the transform's own position
// and rotation curves: those bound to the animator's root are read at the
// previous and the current sample, and at the clip's start and stop from the
// values kept with the muscle constant.  False when the clip animates
// neither.
bool ClipPlayableReadGenericRoot(const kinema::ClipMuscleConstant& muscle, const AnimationClipBindingEntry& binding,
                                 const AnimationEvaluationConstant& constant, const float* previous, const float* current, uint32_t sampledCount,
                                 kinema::GenericRootMotion& motion)
{
    kinema::ResetGenericRootMotion(motion);
    const kinema::ValueDelta* deltas = muscle.m_ValueArrayDelta.Get();
    // Without the start and stop table the clip's end frames are unknown, so no generic motion is
    // reported at all.
    if (deltas == nullptr)
        return false;
    for (uint32_t i = 0; i < binding.count; ++i)
    {
        const AnimationClipValueBinding& b = binding.values[i];
        // A negative root index means the avatar has no such root value, so the index is tested
        // before the comparison.
        const bool position = b.type == kAnimationPositionValue && constant.rootPositionIndex >= 0 && b.index == constant.rootPositionIndex;
        const bool rotation = b.type == kAnimationRotationValue && constant.rootRotationIndex >= 0 && b.index == constant.rootRotationIndex;
        const bool euler = rotation && b.eulerOrder >= 0;
        // Position and Euler curves take three floats, quaternions four.
        const uint32_t n = position || euler ? 3u : 4u;
        // The value must fit both the start and stop table and the sampled output. With 13 values,
        // a position at offset 10 reads 10 to 12 and passes, while a quaternion there would need
        // 14 and is skipped.
        if ((!position && !rotation) || b.offset + n > muscle.m_ValueArrayCount || b.offset + n > sampledCount)
            continue;
        // The order previous, current, stop, start must match that of the frames array below, as
        // the two are walked with one index.
        const float* at[4] = {previous + b.offset, current + b.offset, nullptr, nullptr};
        float stop[4] = {};
        float start[4] = {};
        for (uint32_t k = 0; k < n; ++k)
        {
            stop[k] = deltas[b.offset + k].m_Stop;
            start[k] = deltas[b.offset + k].m_Start;
        }
        at[2] = stop;
        at[3] = start;
        kinema::xform* frames[4] = {&motion.previousX, &motion.currentX, &motion.stopX, &motion.startX};
        for (int f = 0; f < 4; ++f)
        {
            const float* v = at[f];
            if (position)
                frames[f]->t = kinema::float3(v[0], v[1], v[2]);
            else if (euler)
                frames[f]->q = kinema::QuaternionFromEulerDegrees(v[0], v[1], v[2], b.eulerOrder);
            else
                frames[f]->q = kinema::float4(v[0], v[1], v[2], v[3]);
        }
        if (position)
            motion.hasPosition = 1;
        else
            motion.hasRotation = 1;
    }
    return motion.hasPosition != 0 || motion.hasRotation != 0;
}

// The human pose's body: the clip's root relative to its motion this
// evaluation, with the goals carried into motion space by it.  An additive
// pose holds the body relative to the one at the clip's start, and identity
// goals.
void ClipPlayableComposeBody(const kinema::ClipMuscleConstant& muscle, const kinema::ClipRootMotionPose& root, bool mirrored, bool additive,
                             bool goalsSampled, kinema::HumanPose& pose)
{
    using namespace kinema::math;
    kinema::xform body = root.rootX;
    if (additive)
    {
        // The clip's stored start frame is expressed in the root motion's start frame, giving the
        // body at the start in the same terms as the current body. Its scale is then reset, so
        // that only position and rotation take part in the difference.
        kinema::xform start = xformLocalFromGlobals(root.startX, muscle.m_StartX);
        start.s = identityX().s;
        // The start frame comes from the constant unmirrored, so it is reflected across the YZ
        // plane here: a start at (0.2, 1, 0) becomes (-0.2, 1, 0), and the rotation changes the
        // sign of its y and z parts.
        if (mirrored)
        {
            start.t.x = -start.t.x;
            start.q = kinema::float4(start.q.x, -start.q.y, -start.q.z, start.q.w);
        }
        body = xformLocalFromGlobals(start, body);
        body.q = quatNormalize(body.q);
        for (kinema::HumanGoal& goal : pose.m_GoalArray)
            goal.m_X = identityX();
    }
    else if (goalsSampled)
    {
        for (kinema::HumanGoal& goal : pose.m_GoalArray)
            goal.m_X = xformMul(body, goal.m_X);
    }
    pose.m_RootX = body;
}
}  // namespace

namespace
{
// The clip's human pose at this sample: the loop pose's difference added in
// proportion to the time through the cycle, an additive clip's reference pose
// taken off (its own stored reference, else the pose at its start), then
// mirrored.  The reference goes before the mirror: taking a mirrored
// reference off a mirrored pose is the same difference.
void ClipPlayableHumanPose(const kinema::ClipMuscleConstant& muscle, const float* values, bool additive, bool mirror, float normalizedTime,
                           kinema::HumanPose& pose)
{
    kinema::HumanPoseFromValues(muscle, values, pose);
    // At a quarter of the cycle a quarter of the stored difference is added, and near the end
    // almost all of it, which spreads the correction over the loop.
    if (muscle.m_LoopTime && muscle.m_LoopBlend)
    {
        kinema::HumanPose delta;
        kinema::HumanPoseConstruct(delta);
        kinema::human::HumanPoseWeight(delta, muscle.m_DeltaPose, normalizedTime);
        kinema::human::HumanPoseAdd(pose, pose, delta);
    }
    if (additive)
    {
        kinema::HumanPose reference;
        kinema::HumanPoseConstruct(reference);
        const float* stored = muscle.m_ValueArrayReferencePose.Get();
        const uint64_t curves = muscle.m_Clip.IsNull() ? 0 : muscle.m_Clip->TotalCurveCount();
        // A stored reference is used only when it covers every curve of the clip, because the pose
        // is read from it with the same layout as from sampled values. With neither a stored
        // reference nor start values, the reference stays as constructed.
        if (stored != nullptr && muscle.m_ValueArrayReferencePoseCount >= curves)
            kinema::HumanPoseFromValues(muscle, stored, reference);
        else if (!muscle.m_ValueArrayDelta.IsNull())
            kinema::HumanPoseFromStartDeltas(muscle, muscle.m_ValueArrayDelta.Get(), reference);
        kinema::human::HumanPoseSub(pose, pose, reference);
    }
    if (mirror)
        kinema::human::HumanPoseMirror(pose);
}
}  // namespace

// Converts an unwrapped normalized time into the time to sample the clip at, along with the
// normalized time within the cycle and the cycle count. The passes and the event code all go
// through it, so offsets and looping are treated alike. The duration that is also returned is
// dropped.
AnimationClipTime ComputeAnimationClipTime(const kinema::ClipMuscleConstant& constant, float normalizedTime, bool reverse, float cycleOffset,
                                           float speed)
{
    AnimationClipTime t;
    float duration = 0.0f;
    // The offsets go in before the split, so a non-looping clip clamps the
    // offset time too.
    t.clipTime = kinema::ComputeClipTime(constant.m_LoopTime, reverse, normalizedTime + constant.m_CycleOffset + cycleOffset, constant.m_StartTime,
                                         constant.m_StopTime, 0.0f, speed, t.normalizedTime, t.cycles, duration);
    return t;
}

AnimationClipPlayable::~AnimationClipPlayable()
{
    DeallocateMemory();
}

// The old time must be read before the base class replaces it, as it becomes the start of the next
// root motion and event interval.
void AnimationClipPlayable::SetTime(double time)
{
    m_PreviousLocalTime = GetTime();
    Playable::SetTime(time);
}

void AnimationClipPlayable::AdvanceTime(double delta)
{
    // After an explicit SetTime the previous time is already recorded. Overwriting it while the
    // flag is up would cut the jump out of the interval.
    if (!HasFlag(kPlayableTimeSet))
        m_PreviousLocalTime = GetTime();
    Playable::AdvanceTime(delta);
}

Object* AnimationClipPlayable::GetSourceObject() const
{
    return m_Clip;
}

// Setting the same clip again changes nothing. For a new one only the pointer is swapped and an
// allocation requested; the binding and buffers remain those of the old clip until
// DeallocateMemory has run, since AllocateMemory returns early while memory is held.
void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    if (clip == m_Clip)
        return;
    m_Clip = clip;
    MarkNeedsAllocation(*this);
}

// Zero without a clip. The callers that divide by the length handle zero separately.
float AnimationClipPlayable::GetClipLength() const
{
    return m_Clip != nullptr ? m_Clip->GetLength() : 0.0f;
}

void AnimationClipPlayable::CollectAnimationClips(dynamic_array<const AnimationClip*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectAnimationClips(clips);
}

// Adds this playable even when it has no clip, unlike CollectAnimationClips, which leaves a
// missing clip out.
void AnimationClipPlayable::CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables)
{
    playables.push_back(this);
    AnimationPlayable::CollectClipPlayables(playables);
}

// Binds the clip and creates its sampling state. Calling it again while memory is held does
// nothing. If the clip has no binding in the constant or no runtime data, it returns before
// changing any member, so m_MuscleConstant stays null after a deallocation and the allocation
// request remains open.
void AnimationClipPlayable::AllocateMemory(const AnimationEvaluationConstant& constant)
{
    if (m_MemoryAllocated || m_Clip == nullptr)
        return;
    const AnimationClipBindingEntry* binding = constant.FindClipBinding(m_Clip);
    const kinema::ClipMuscleConstant* muscle = m_Clip->GetRuntimeConstant();
    if (binding == nullptr || muscle == nullptr || muscle->m_Clip.IsNull())
        return;
    m_Binding = binding;
    m_MuscleConstant = muscle;
    // Starting from zero makes the first positive weight after a bind count as becoming weighted
    // in CollectAnimationEvents.
    m_PreviousEventWeight = 0.0f;
    // The old value is or-ed in, so a flag raised before the bind stays raised.
    m_HasRootMotionCurves = m_HasRootMotionCurves || kinema::HasMotionCurves(*muscle) || kinema::HasRootCurves(*muscle);
    bool rootPosition = false;
    bool rootRotation = false;
    for (uint32_t i = 0; i < binding->count; ++i)
    {
        rootPosition = rootPosition || (binding->values[i].type == kAnimationPositionValue && binding->values[i].index == constant.rootPositionIndex &&
                                        constant.rootPositionIndex >= 0);
        rootRotation = rootRotation || (binding->values[i].type == kAnimationRotationValue && binding->values[i].index == constant.rootRotationIndex &&
                                        constant.rootRotationIndex >= 0);
    }
    // Both position and rotation must be bound to the root; a clip that animates just one of them
    // does not raise the flag.
    m_RootBound = m_RootBound || (rootPosition && rootRotation);
    m_HasMuscleCurves = m_HasMuscleCurves || kinema::IsHumanClip(*muscle);

    const kinema::Clip& clip = *muscle->m_Clip;
    // Room for two sampling memories and two outputs, one pair each for the previous and the
    // current time, plus 64 bytes. The sum is rounded up to 16 so that the root motion pose starts
    // aligned: 364 becomes 368. Anything newly allocated from the block below must be added here
    // as well.
    size_t size = 2 * (kinema::GetClipMemorySize(clip, 0) + kinema::GetClipOutputSize(clip, 0)) + 64;
    size = ((size + 15) & ~size_t(15)) + sizeof(kinema::ClipRootMotionPose);
    m_BlockAllocator.Reserve(size);
    if (binding->curveCount > 0)
    {
        // The two samples need separate buffers because EvaluateRootMotion reads the previous and
        // the current output side by side.
        m_ClipMemory = kinema::CreateClipMemory(clip, binding->curveCount, m_BlockAllocator);
        m_PreviousClipMemory = kinema::CreateClipMemory(clip, binding->curveCount, m_BlockAllocator);
    }
    else
    {
        m_ClipMemory = kinema::CreateClipMemory(clip, m_BlockAllocator);
        m_PreviousClipMemory = kinema::CreateClipMemory(clip, m_BlockAllocator);
    }
    m_ClipOutput = kinema::CreateClipOutput(clip, m_BlockAllocator);
    m_PreviousClipOutput = kinema::CreateClipOutput(clip, m_BlockAllocator);
    m_RootMotionPose = new (m_BlockAllocator.Allocate(sizeof(kinema::ClipRootMotionPose), alignof(kinema::ClipRootMotionPose)))
        kinema::ClipRootMotionPose();
    m_MemoryAllocated = true;
    m_NeedsAllocation = false;
}

// Resetting the block invalidates every buffer carved from it, so those pointers are cleared along
// with it. A null m_MuscleConstant is what sends the evaluation passes to their no-clip path. The
// clip itself is kept, so AllocateMemory can bind it again.
void AnimationClipPlayable::DeallocateMemory()
{
    m_BlockAllocator.Reset();
    m_MuscleConstant = nullptr;
    m_Binding = nullptr;
    m_ClipMemory = nullptr;
    m_ClipOutput = nullptr;
    m_PreviousClipMemory = nullptr;
    m_PreviousClipOutput = nullptr;
    m_RootMotionPose = nullptr;
    m_MemoryAllocated = false;
}

// First half of an evaluation. It leaves the sampled curves in m_ClipOutput and the normalized
// time in m_LastNormalizedTime for EvaluatePosePass, then raises m_RootPassDone so that the pass
// is not repeated.
void AnimationClipPlayable::EvaluateRootPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                             AnimationEvaluationOutput& output)
{
    AnimationNodeResult& result = *output.result;
    if (m_HasRootMotionCurves || (input.evaluateHumanoid && m_RootBound))
        result.m_Motion->m_PassOnePose = true;
    if (m_MuscleConstant == nullptr)
    {
        animationnode::RootPassWithoutClip(constant, input, m_WriteDefaultValues, result);
        m_RootPassDone = true;
        return;
    }
    const float length = GetClipLength();
    // Local seconds become a fraction of the clip: 1.5 s into a 2 s clip is 0.75, and 5 s is 2.5
    // cycles. A clip of zero length stays at 0 rather than dividing by zero.
    const float time = length > 0.0f ? static_cast<float>(GetTime()) / length : 0.0f;
    const float previous = length > 0.0f ? static_cast<float>(m_PreviousLocalTime) / length : 0.0f;
    const kinema::Clip& clip = *m_MuscleConstant->m_Clip;
    // The previous time is sampled only here, so m_PreviousClipOutput must not be read when
    // evaluateHumanoid is off.
    if (input.evaluateHumanoid)
    {
        kinema::ClearClipOutput(*m_PreviousClipOutput);
        const AnimationClipTime p = ComputeAnimationClipTime(*m_MuscleConstant, previous, previous < 0.0f, m_CycleOffset, m_SpeedMultiplier);
        kinema::EvaluateClip(clip, p.clipTime, *m_PreviousClipMemory, *m_PreviousClipOutput);
    }
    const AnimationClipTime now = ComputeAnimationClipTime(*m_MuscleConstant, time, time < 0.0f, m_CycleOffset, m_SpeedMultiplier);
    kinema::EvaluateClip(clip, now.clipTime, *m_ClipMemory, *m_ClipOutput);
    m_LastNormalizedTime = now.normalizedTime;

    if (constant.hasRootMotion || input.evaluateValues)
    {
        // An override replaces the constant's defaults. A reference pose replaces either when the
        // node is not additive and does not write defaults, so values the clip lacks come from
        // that pose.
        const kinema::ValueArray* defaults = input.defaultValuesOverride != nullptr ? input.defaultValuesOverride : constant.defaultValues;
        if (!input.additive && !m_WriteDefaultValues && input.referencePose != nullptr)
            defaults = input.referencePose;
        animationnode::ClearValueMask(result);
        animationnode::WriteClipValues(m_ClipOutput->m_Values, *m_Binding, constant, input, defaults, m_WriteDefaultValues, true, input.evaluateValues,
                                       result);
    }
    // Must come after WriteClipValues, because the motion weight may be read back from the values
    // just written to the result.
    EvaluateRootMotion(constant, input, time, previous, result);
    if (input.evaluateValues && constant.humanoid && result.m_HumanPose != nullptr && m_HasMuscleCurves)
        ClipPlayableHumanPose(*m_MuscleConstant, m_ClipOutput->m_Values, input.additive, m_Mirror, m_LastNormalizedTime, *result.m_HumanPose);
    m_RootPassDone = true;
}

// Derives the root motion of the interval from the samples already taken. With evaluateHumanoid
// on, it also fills the result's motion record. The root value itself is written only when the
// input applies root motion.
void AnimationClipPlayable::EvaluateRootMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, float time,
                                               float previous, AnimationNodeResult& result)
{
    kinema::ClipTimeInput clipTime;
    clipTime.time = time;
    clipTime.previousTime = previous;
    clipTime.speed = m_SpeedMultiplier;
    clipTime.mirror = m_Mirror ? 1 : 0;
    clipTime.cycleOffset = m_CycleOffset;
    kinema::RootMotionRecord record;
    // Without Motion or Root curves a generic clip's motion is its root
    // transform's own.
    kinema::GenericRootMotion generic;
    const bool readGeneric = !constant.humanoid && !kinema::HasMotionCurves(*m_MuscleConstant) && !kinema::HasRootCurves(*m_MuscleConstant);
    if (input.evaluateHumanoid)
    {
        const bool hasGeneric = readGeneric && ClipPlayableReadGenericRoot(*m_MuscleConstant, *m_Binding, constant, m_PreviousClipOutput->m_Values,
                                                                           m_ClipOutput->m_Values, m_ClipOutput->m_Count, generic);
        kinema::EvaluateClipRootMotion(*m_MuscleConstant, clipTime, m_PreviousClipOutput->m_Values, m_ClipOutput->m_Values,
                                       hasGeneric ? &generic : nullptr, record, *m_RootMotionPose, constant.humanoid, false);
        float weight = 0.0f;
        // A motion weight curve written in this pass takes precedence. The fallback below is
        // either 0 or 1, never a blend.
        if (!(constant.motionWeightIndex >= 0 && input.evaluateValues && animationnode::ReadWrittenFloat(result, constant.motionWeightIndex, weight)))
        {
            const bool loopBlendY = m_MuscleConstant->m_LoopBlendPositionY;
            if (constant.humanoid)
                weight = loopBlendY ? 1.0f : 0.0f;
            else
                weight = (constant.avatarHasHuman && constant.avatarHumanHasNodes) || !constant.avatarHasRootBone || loopBlendY ? 1.0f : 0.0f;
        }
        record.gravityWeight = weight;
        // An additive clip contributes no motion of its own, so its record is cleared.
        // m_RootMotionPose stays filled, because ClipPlayableComposeBody needs it in the pose
        // pass.
        if (input.additive)
            kinema::ResetRootMotionRecord(record);
        // The motion record's frames hold the clip's root-motion record field
        // by field; the pass-one-pose flag raised above stays.
        kinema::animation::MotionRecordFromRootMotion(*result.m_Motion, record);
    }
    else if (constant.humanoid || input.applyRootMotion)
    {
        // No previous sample was taken on this path, so the current values stand in for both ends.
        // The result's motion record is left untouched.
        const bool hasGeneric = readGeneric && ClipPlayableReadGenericRoot(*m_MuscleConstant, *m_Binding, constant, m_ClipOutput->m_Values,
                                                                           m_ClipOutput->m_Values, m_ClipOutput->m_Count, generic);
        kinema::EvaluateClipRootMotion(*m_MuscleConstant, clipTime, m_ClipOutput->m_Values, m_ClipOutput->m_Values, hasGeneric ? &generic : nullptr,
                                       record, *m_RootMotionPose, constant.humanoid, !constant.humanoid);
    }
    else
    {
        return;
    }
    if (!input.applyRootMotion)
        return;
    // Only the parts that the clip really moves are written, so a clip with rotation alone does
    // not overwrite the root position.
    const kinema::xform& motion = m_RootMotionPose->motionX;
    if (m_RootMotionPose->hasPosition)
    {
        // Humanoid motion is also scaled by the avatar's human scale: 2 along x with a transform
        // scale of 1.5 and a human scale of 0.9 gives 2.7. Generic motion takes the transform
        // scale alone.
        const float scale = constant.humanoid ? constant.humanScale : 1.0f;
        const float position[3] = {motion.t.x * constant.transformScale[0] * scale, motion.t.y * constant.transformScale[1] * scale,
                                   motion.t.z * constant.transformScale[2] * scale};
        animationnode::WriteRootPosition(constant, position, result);
    }
    if (m_RootMotionPose->hasRotation)
    {
        const float rotation[4] = {motion.q.x, motion.q.y, motion.q.z, motion.q.w};
        animationnode::WriteRootRotation(constant, rotation, result);
    }
}

// Second half of an evaluation. It writes the values that the root pass left, applies the additive
// and loop corrections and completes the human pose. Both ways out clear m_RootPassDone, so the
// next evaluation samples the clip again.
void AnimationClipPlayable::EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                             AnimationEvaluationOutput& output)
{
    if (!m_RootPassDone)
        EvaluateRootPass(constant, input, output);
    AnimationNodeResult& result = *output.result;
    if (m_MuscleConstant == nullptr)
    {
        animationnode::PosePassWithoutClip(constant, input, m_WriteDefaultValues, result);
        // With no clip to supply them, motion and human poses are reset so that nothing from an
        // earlier evaluation remains in the result.
        if (constant.humanoid)
        {
            ResetAnimationNodeMotion(result);
            ResetAnimationNodeHumanPoses(result);
        }
        m_RootPassDone = false;
        return;
    }
    const kinema::ValueArray* defaults = constant.defaultValues;
    if (!m_WriteDefaultValues && !input.additive && input.referencePose != nullptr)
        defaults = input.referencePose;
    animationnode::WriteClipValues(m_ClipOutput->m_Values, *m_Binding, constant, input, defaults, m_WriteDefaultValues, false, true, result);
    const bool loopBlend = m_MuscleConstant->m_LoopTime && m_MuscleConstant->m_LoopBlend;
    if (input.additive || loopBlend)
    {
        // The start and stop values of every curve, kept with the constant.
        const uint32_t count = m_MuscleConstant->m_ValueArrayCount;
        dynamic_array<float> start(kMemTempAlloc);
        dynamic_array<float> stop(kMemTempAlloc);
        // Sized to the sampled output, since bindings index into that. Entries past the constant's
        // table stay zero.
        start.resize_initialized(m_ClipOutput->m_Count, 0.0f);
        stop.resize_initialized(m_ClipOutput->m_Count, 0.0f);
        for (uint32_t i = 0; i < count && i < m_ClipOutput->m_Count; ++i)
        {
            start[i] = m_MuscleConstant->m_ValueArrayDelta[i].m_Start;
            stop[i] = m_MuscleConstant->m_ValueArrayDelta[i].m_Stop;
        }
        // Uses the normalized time kept by the root pass, so the loop correction matches the
        // moment at which the curves were sampled.
        animationnode::PostProcessClipValues(start.data(), stop.data(), *m_Binding, input.additive, loopBlend, m_LastNormalizedTime, result);
    }
    if (constant.humanoid)
    {
        // The outputs may already carry requests from elsewhere, so the flags are only ever raised
        // here.
        output.footIK = output.footIK || m_ApplyFootIK;
        output.playableIK = output.playableIK || m_ApplyPlayableIK;
        result.m_HumanPoseWritten = result.m_HumanPoseWritten || m_HasMuscleCurves;
        // A mirror in the clip and one on the playable cancel out, so the start frame is reflected
        // only when exactly one of them is set. The body is composed even without muscle curves;
        // in that case the goals of a non-additive pose are left alone.
        if (result.m_HumanPose != nullptr && m_RootMotionPose != nullptr)
            ClipPlayableComposeBody(*m_MuscleConstant, *m_RootMotionPose, m_MuscleConstant->m_Mirror != m_Mirror, input.additive,
                                    input.evaluateValues && m_HasMuscleCurves, *result.m_HumanPose);
        // Copied last, so that the base pose includes the composed body and goals.
        if (result.m_HumanPose != nullptr && result.m_HumanPoseBase != nullptr)
            kinema::human::HumanPoseCopy(*result.m_HumanPoseBase, *result.m_HumanPose, false);
    }
    m_RootPassDone = false;
}

// Adds one record with the span of clip time played since the last update. It is added while the
// weight is positive, and once more on the update where the weight falls to zero, so the last
// stretch is not lost.
void AnimationClipPlayable::CollectAnimationEvents(dynamic_array<AnimationEventRecord>& events, float weight)
{
    if (m_Clip != nullptr && m_MuscleConstant != nullptr && !m_Clip->GetEvents().empty())
    {
        const bool becameWeighted = weight > 0.0f && m_PreviousEventWeight == 0.0f;
        const bool becameUnweighted = weight == 0.0f && m_PreviousEventWeight > 0.0f;
        m_PreviousEventWeight = weight;
        if (weight > 0.0f || becameUnweighted)
        {
            AnimationEventRecord record;
            record.clip = m_Clip;
            record.state = m_StateInfo;
            record.instanceID = m_Clip->GetInstanceID();
            record.weight = weight;
            record.playbackSpeed = m_SpeedMultiplier * (m_StateTransition != nullptr ? m_StateTransition->speedMultiplier : 1.0f);
            const float rawLength = GetClipLength();
            // Stands in for a zero length only where it is a divisor; the cycle arithmetic below
            // keeps the raw length.
            const float length = rawLength == 0.0f ? 1.0f : rawLength;
            float from = 0.0f;
            float to = 0.0f;
            // A non-negative first entry means the interval was given directly in normalized time.
            // Otherwise it is worked out from the playable's local times.
            if (m_NormalizedTimes[0] >= 0.0f)
            {
                from = m_NormalizedTimes[0];
                to = m_NormalizedTimes[1];
            }
            else
            {
                from = static_cast<float>(m_PreviousLocalTime) / length;
                to = static_cast<float>(GetTime()) / length;
            }
            const AnimationClipTime start = ComputeAnimationClipTime(*m_MuscleConstant, from, from < 0.0f, m_CycleOffset, m_SpeedMultiplier);
            const AnimationClipTime end = ComputeAnimationClipTime(*m_MuscleConstant, to, to < 0.0f, m_CycleOffset, m_SpeedMultiplier);
            record.previousTime = start.clipTime;
            record.time = end.clipTime;
            // Unwraps the end time when the interval crosses a loop. Going from 0.9 to 1.1 cycles
            // in a 2 s clip that starts at 0 gives clip times 1.8 and 0.2; adding one length makes
            // the span 1.8 to 2.2. Backward play subtracts instead, so the end stays before the
            // start.
            if (end.cycles > start.cycles && record.playbackSpeed > 0.0f)
                record.time += rawLength * (end.cycles - start.cycles);
            else if (end.cycles < start.cycles && record.playbackSpeed < 0.0f)
                record.time -= rawLength * (start.cycles - end.cycles);
            // Moves the start back a hair against the direction of play, so that the exact start
            // time lies inside the span when the clip first gains weight.
            if (becameWeighted)
                record.previousTime += record.playbackSpeed < 0.0f ? 0.000001f : -0.000001f;
            // A looping clip that has faded out may have run past the end of its transition within
            // this update. The span is cut at that end, so the part played after the transition is
            // not reported.
            if (becameUnweighted && m_MuscleConstant->m_LoopTime && m_StateTransition != nullptr && m_StateTransition->inTransition)
            {
                const AnimationClipTime t = ComputeAnimationClipTime(*m_MuscleConstant, m_StateTransition->transitionStartTime,
                                                                     m_StateTransition->transitionStartTime < 0.0f, m_CycleOffset, m_SpeedMultiplier);
                float transitionEnd = t.clipTime;
                // A transition that starts exactly on a loop boundary gets the clip time of the
                // cycle's beginning. Adding a length treats it as the end of the finished cycle
                // instead.
                if (t.normalizedTime == 0.0f && t.cycles >= 1.0f)
                    transitionEnd += rawLength;
                // A fixed duration is already in seconds, while a relative one is a share of the
                // clip: 0.25 of a 2 s clip adds 0.5 s.
                transitionEnd += m_StateTransition->fixedDuration ? m_StateTransition->transitionDuration
                                                                  : m_StateTransition->transitionDuration * rawLength;
                // Snaps away rounding error, so that the whole-cycle test below can compare
                // exactly.
                if (std::fabs(transitionEnd - m_MuscleConstant->m_StopTime) <= 0.000001f)
                    transitionEnd = m_MuscleConstant->m_StopTime;
                if (record.time >= transitionEnd)
                {
                    record.time = transitionEnd;
                    float whole = 0.0f;
                    // An end on a whole multiple of the length, such as 4 s for a 2 s clip, marks
                    // the record as not firing.
                    if (std::modf(transitionEnd / length, &whole) == 0.0f)
                        record.fire = false;
                    // Cutting the end may place it before the start, so the start is pulled back
                    // to keep the span from running in reverse.
                    record.previousTime = std::min(record.previousTime, record.time);
                }
            }
            events.push_back(record);
        }
    }
    AnimationPlayable::CollectAnimationEvents(events, weight);
}
