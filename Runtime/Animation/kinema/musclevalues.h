// Transforms and human poses read out of a clip's evaluated values (or its
// start and stop deltas) through the clip's muscle-slot table, and the clip
// time of a normalized playback time.
#pragma once
#include "Runtime/Animation/kinema/clipmuscle.h"

namespace kinema
{
// The seven slots from the first muscle index (0 motion, 7 root, 14, 21, 28,
// 35 goals): translation with w 0, normalised rotation, unit scale with w 1.
// A slot without a curve reads 0, a rotation's w 1.
xform ClipXFromValues(const ClipMuscleConstant& constant, const float* values, int firstMuscleIndex);
xform ClipStartXFromDeltas(const ClipMuscleConstant& constant, int firstMuscleIndex);
xform ClipStopXFromDeltas(const ClipMuscleConstant& constant, int firstMuscleIndex);

bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);

// Root, goal frames, body, finger and translation DoFs; the rest of the
// pose is left as it is.
void HumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose);
void HumanPoseFromStartDeltas(const ClipMuscleConstant& constant, const ValueDelta* deltas, HumanPose& pose);

// Returns the clip time in seconds and sets the duration, the normalized
// time used and the whole cycle count.
float ComputeClipTime(bool loop, bool negativeTime, float time, float startTime, float stopTime, float cycleOffset, float speed,
    float& normalizedTime, float& cycles, float& duration);
}  // namespace kinema
