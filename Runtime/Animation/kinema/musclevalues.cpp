/*
 * Turns a flat array of curve values into transforms and human poses by looking up each muscle
 * slot in the clip's index table. The slot readers take the value source as a callable, so
 * evaluated values, start deltas and stop deltas share one slot layout and the same fallbacks. The
 * mapping from playback time to clip time stands apart and reads no clip data.
 */
#include "Runtime/Animation/kinema/musclevalues.h"

#include <algorithm>
#include <cmath>

namespace kinema
{
namespace
{
// The value of one muscle slot, or the fallback when the clip has no curve
// for it (or, for stored data, names a value past the array).
template<class Read>
float MuscleSlotValue(const ClipMuscleConstant& c, int muscle, float fallback, uint64_t valueCount, Read read)
{
    const int32_t index = c.m_IndexArray[muscle];
    if (index < 0 || uint64_t(index) >= valueCount)
        return fallback;
    return read(uint32_t(index));
}

float4 NormalizeQuaternion(float x, float y, float z, float w)
{
    const float len2 = x * x + y * y + z * z + w * w;
    // All-zero rotations have no direction: they read as the identity.
    if (!(len2 > 0.0f))
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    const float r = 1.0f / std::sqrt(len2);
    return float4(x * r, y * r, z * r, w * r);
}

template<class Read>
xform SlotsToX(const ClipMuscleConstant& c, int first, uint64_t valueCount, Read read)
{
    float v[7];
    // Three translation slots come first, then rotation x, y, z, w. Only the last falls back to 1,
    // so a group without curves yields the identity transform.
    for (int k = 0; k < 7; ++k)
        v[k] = MuscleSlotValue(c, first + k, k == 6 ? 1.0f : 0.0f, valueCount, read);
    xform x;
    x.t = float3(v[0], v[1], v[2]);
    x.q = NormalizeQuaternion(v[3], v[4], v[5], v[6]);
    x.s = float3(1.0f, 1.0f, 1.0f);
    x.s.pad = 1.0f;
    return x;
}

template<class Read>
void SlotsToPose(const ClipMuscleConstant& c, uint64_t valueCount, Read read, HumanPose& pose)
{
    pose.m_RootX = SlotsToX(c, 7, valueCount, read);
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
    {
        // Goals take seven slots each from 14 on, so goal 2 starts at 28. Only translation and
        // rotation are written to the goal.
        const xform x = SlotsToX(c, 14 + 7 * g, valueCount, read);
        pose.m_GoalArray[g].m_X.t = x.t;
        pose.m_GoalArray[g].m_X.q = x.q;
    }
    for (int j = 0; j < HumanPose::kDoFCount; ++j)
        pose.m_DoFArray[j] = MuscleSlotValue(c, 42 + j, 0.0f, valueCount, read);
    for (int k = 0; k < HandPose::kDoFCount; ++k)
    {
        pose.m_LeftHandPose.m_DoFArray[k] = MuscleSlotValue(c, 97 + k, 0.0f, valueCount, read);
        pose.m_RightHandPose.m_DoFArray[k] = MuscleSlotValue(c, 117 + k, 0.0f, valueCount, read);
    }
    for (int k = 0; k < HumanPose::kTDoFCount; ++k)
        pose.m_TDoFArray[k] = float3(MuscleSlotValue(c, 137 + 3 * k, 0.0f, valueCount, read),
            MuscleSlotValue(c, 138 + 3 * k, 0.0f, valueCount, read), MuscleSlotValue(c, 139 + 3 * k, 0.0f, valueCount, read));
}

uint64_t ClipValueCount(const ClipMuscleConstant& c)
{
    // With no clip the count is 0, so each slot falls back and the values pointer is not read.
    return c.m_Clip.IsNull() ? 0 : c.m_Clip->TotalCurveCount();
}

bool AnySlotAnimated(const ClipMuscleConstant& c, int first, int last)
{
    for (int i = first; i <= last; ++i)
        if (c.m_IndexArray[i] != -1)
            return true;
    return false;
}
}  // namespace

xform ClipXFromValues(const ClipMuscleConstant& c, const float* values, int first)
{
    return SlotsToX(c, first, ClipValueCount(c), [values](uint32_t i) { return values[i]; });
}

xform ClipStartXFromDeltas(const ClipMuscleConstant& c, int first)
{
    const ValueDelta* d = c.m_ValueArrayDelta.Get();
    return SlotsToX(c, first, c.m_ValueArrayCount, [d](uint32_t i) { return d[i].m_Start; });
}

xform ClipStopXFromDeltas(const ClipMuscleConstant& c, int first)
{
    const ValueDelta* d = c.m_ValueArrayDelta.Get();
    return SlotsToX(c, first, c.m_ValueArrayCount, [d](uint32_t i) { return d[i].m_Stop; });
}

bool HasMotionCurves(const ClipMuscleConstant& c)
{
    return AnySlotAnimated(c, 0, 6);
}

bool HasRootCurves(const ClipMuscleConstant& c)
{
    return AnySlotAnimated(c, 7, 13);
}

void HumanPoseFromValues(const ClipMuscleConstant& c, const float* values, HumanPose& pose)
{
    SlotsToPose(c, ClipValueCount(c), [values](uint32_t i) { return values[i]; }, pose);
}

void HumanPoseFromStartDeltas(const ClipMuscleConstant& c, const ValueDelta* deltas, HumanPose& pose)
{
    // The bound comes from the constant, so the deltas passed in must hold at least
    // m_ValueArrayCount entries.
    SlotsToPose(c, c.m_ValueArrayCount, [deltas](uint32_t i) { return deltas[i].m_Start; }, pose);
}

// A looping clip wraps time plus cycle offset; otherwise time is clamped to 0..1 and the offset is
// ignored. With start 2, stop 6, offset 0 and a looping time of 1.25, the fraction is 0.25, one
// cycle is counted and the result is 3. A negative speed flips the fraction to 0.75 and gives 5.
float ComputeClipTime(bool loop, bool negativeTime, float time, float startTime, float stopTime, float cycleOffset, float speed,
    float& normalizedTime, float& cycles, float& duration)
{
    const float m = std::min(std::max(time, 0.0f), 1.0f);
    float whole = 0.0f;
    const float fraction = std::modf(time + cycleOffset, &whole);
    float n = loop ? fraction : m;
    cycles = loop ? whole : 0.0f;
    // modf keeps the sign of its input, so a looping time of -0.25 leaves -0.25 here, and adding 1
    // brings it to 0.75.
    if (loop && negativeTime)
        n += 1.0f;
    if (std::signbit(speed))
        n = 1.0f - n;
    normalizedTime = n;
    duration = stopTime - startTime;
    return startTime + duration * n;
}
}  // namespace kinema
