// Self-contained records of the constraints of one evaluation group and the
// job that evaluates them against the world poses of their sources into
// local poses of their targets, with flags of the parts to write back.
#pragma once
#include <cstdint>

#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

enum ConstraintKind : int32_t
{
    kConstraintPosition = 1,
    kConstraintRotation = 2,
    kConstraintScale = 3,
    kConstraintParent = 4,
    kConstraintAim = 6,
};

enum ConstraintWorldUpType : int32_t
{
    kConstraintWorldUpScene = 0,
    kConstraintWorldUpObjectPosition = 1,
    kConstraintWorldUpObjectRotation = 2,
    kConstraintWorldUpVector = 3,
    kConstraintWorldUpNone = 4,
};

enum ConstraintResultFlags : int32_t
{
    kConstraintWritesTranslation = 1,
    kConstraintWritesRotation = 2,
    kConstraintWritesScale = 4,
};

struct alignas(16) ConstraintJobData
{
    int32_t kind = kConstraintPosition;
    Vector3f restTranslation{0.0f, 0.0f, 0.0f};
    Vector3f restRotation{0.0f, 0.0f, 0.0f};  // degrees
    Vector3f restScale{1.0f, 1.0f, 1.0f};
    Vector3f offsetTranslation{0.0f, 0.0f, 0.0f};
    Vector3f offsetRotation{0.0f, 0.0f, 0.0f};  // degrees
    Vector3f offsetScale{1.0f, 1.0f, 1.0f};
    float weight = 1.0f;
    int32_t translationAxes = 7;
    int32_t rotationAxes = 7;
    int32_t scaleAxes = 7;
    Vector3f aimVector{0.0f, 0.0f, 1.0f};
    Vector3f upVector{0.0f, 1.0f, 0.0f};
    Vector3f worldUpVector{0.0f, 1.0f, 0.0f};
    TransformAccess worldUpObject{nullptr, 0};
    int32_t worldUpType = kConstraintWorldUpScene;
    dynamic_array<TransformAccess> sources;
    dynamic_array<float> sourceWeights;
    dynamic_array<Vector3f> translationOffsets;
    dynamic_array<Vector3f> rotationOffsets;  // degrees
    TransformAccess target{nullptr, 0};
};

struct alignas(16) ConstraintResultPose
{
    Vector3f translation{0.0f, 0.0f, 0.0f};
    float translationPad = 0.0f;
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f scale{1.0f, 1.0f, 1.0f};
    float scalePad = 1.0f;
};

struct ConstraintJobContext
{
    BlockRange ranges[kMaxBlockRanges];
    const ConstraintJobData* records = nullptr;
    ConstraintResultPose* poses = nullptr;
    int32_t* flags = nullptr;
};

void EvaluateConstraintsJob(void* context, unsigned rangeIndex);
// Evaluates one record; the job calls this for each record of its range.
void EvaluateConstraint(const ConstraintJobData& record, ConstraintResultPose& pose, int32_t& flags);

Quaternionf ConstraintQuaternionFromTo(const Vector3f& from, const Vector3f& to);
// Radians, Z applied first, then X, then Y.
Quaternionf ConstraintEulerToQuaternion(const Vector3f& radians);
Vector3f DivideByAncestorScales(const TransformHierarchy* h, int32_t index, Vector3f v);
