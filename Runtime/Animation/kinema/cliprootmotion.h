// A clip's root motion between two evaluations, its human pose at the
// current one, and the start, stop and average-speed preparation of its
// muscle constant.
#pragma once
#include <cstdint>

#include "Runtime/Animation/kinema/clipmuscle.h"
#include "Runtime/Animation/kinema/rootmotion.h"

namespace kinema
{
struct ClipTimeInput
{
    float time = 0.0f;
    float previousTime = 0.0f;
    float speed = 1.0f;
    uint8_t mirror = 0;
    float cycleOffset = 0.0f;
    uint8_t accumulateLoops = 0;
    uint8_t relativeToStart = 0;
};

struct GenericRootMotion
{
    xform previousX;
    xform currentX;
    xform stopX;
    xform startX;
    uint8_t hasPosition = 0;
    uint8_t hasRotation = 0;
};

struct ClipRootMotionPose
{
    xform motionX;
    xform rootX;
    xform unloopedMotionX;
    xform stopX;
    xform startX;
    uint8_t hasPosition = 0;
    uint8_t hasRotation = 0;
};

void ResetGenericRootMotion(GenericRootMotion& motion);

// Rotation about the vertical axis by the given degrees, the angle wrapped
// into one turn first.
float4 ClipOrientationOffset(float degrees);

void ApplyMotionOffset(xform& x, const float4& positionOffset, const float4& rotationOffset, const xform& reference, bool bakeOrientation,
    bool bakeY, bool bakeXZ);
// The current transform moved by whole loops from start to stop (backwards
// when exactly one of speed and cycles is negative).
xform LoopMotion(const xform& current, const xform& start, const xform& stop, int cycles, float speed);
xform XFormPower(const xform& x, int count);

void EvaluateClipRootMotion(const ClipMuscleConstant& constant, const ClipTimeInput& input, const float* previousValues,
    const float* currentValues, const GenericRootMotion* generic, RootMotionRecord& record, ClipRootMotionPose& pose, bool human,
    bool genericOnly);

void HumanPoseConstruct(HumanPose& pose);
void EvaluateClipHumanPose(const ClipMuscleConstant& constant, const ClipTimeInput& input, const float* currentValues,
    const ClipRootMotionPose& rootPose, HumanPose& pose);

// The curve values at the start and stop times, the start and stop root
// transforms and, for humanoids, the loop delta pose and the start feet.
void ComputeClipStartStop(ClipMuscleConstant& constant, bool humanoid);
// Mean root velocity and yaw rate over the given number of intervals.
void ComputeClipAverageSpeed(ClipMuscleConstant& constant, int intervals);
}  // namespace kinema
