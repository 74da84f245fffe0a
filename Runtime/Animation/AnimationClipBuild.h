// Sorting a clip's curves into the three storage groups of its runtime
// constant (streamed keys, dense frames, constant values), counting their
// values, and assembling the constant through the clip builders.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Animation/kinema/clipmuscle.h"
#include "Runtime/Animation/kinema/curverecords.h"

enum ClipBuildGroupKind
{
    kClipGroupStreamed = 0,
    kClipGroupDense = 1,
    kClipGroupConstant = 2,
    kClipGroupCount = 3,
    kClipGroupRejected = -1
};

// Generic binding attributes of the transform kinds.
enum
{
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindTransformEuler = 4
};
// Persistent type IDs the build compares bindings against.
const int32_t kClipBuildTransformTypeID = 4;
const int32_t kClipBuildAnimatorTypeID = 95;
const uint8_t kClipBuildAnimatorCurveCustomType = 8;

struct ClipBuildGroup
{
    std::vector<const AnimationCurveVec3*> positionCurves;
    std::vector<const AnimationCurveVec3*> eulerCurves;
    std::vector<const AnimationCurveQuat*> rotationCurves;
    std::vector<const AnimationCurveVec3*> scaleCurves;
    std::vector<const AnimationCurve*> floatCurves;
    std::vector<int32_t> floatCurveAnimatorIndex;               // parallel to floatCurves: muscle slot or -1
    std::vector<const PPtrCurve*> pptrCurves;
    std::vector<GenericBinding> bindings;
    uint32_t curveCount = 0;
    uint32_t valueCount = 0;
};

struct ClipBuildRecord
{
    int32_t indexArray[kinema::ClipMuscleConstant::kMuscleSlotCount];
    ClipBuildGroup groups[kClipGroupCount];
    bool hasEvents = false;
    float startTime;
    float stopTime;
    float sampleRate = 30.0f;
    uint32_t totalCurveCount = 0;
    uint32_t totalValueCount = 0;

    ClipBuildRecord();
};

// The group a curve belongs to; kClipGroupRejected for a curve with no keys
// or a non-finite time range.
int ClassifyVector3Curve(const AnimationCurveVec3& curve, float sampleRate, bool forceStream);
int ClassifyQuaternionCurve(const AnimationCurveQuat& curve, float sampleRate, bool forceStream);
int ClassifyFloatCurve(const AnimationCurve& curve, float sampleRate, bool forceStream);

uint32_t HashClipBindingPath(const core::string& path);

void AddPositionCurve(ClipBuildRecord& record, const Vector3Curve& curve, bool forceStream);
void AddEulerCurve(ClipBuildRecord& record, const Vector3Curve& curve, int rotationOrder, bool forceStream);
void AddRotationCurve(ClipBuildRecord& record, const QuaternionCurve& curve, bool forceStream);
void AddScaleCurve(ClipBuildRecord& record, const Vector3Curve& curve, bool forceStream);
// A curve bound to a transform is logged and dropped: transforms animate
// through the position, rotation and scale curves only.
void AddFloatCurve(ClipBuildRecord& record, const AnimationCurve& curve, const GenericBinding& binding, bool forceStream);
void AddPPtrCurve(ClipBuildRecord& record, const PPtrCurve& curve, const GenericBinding& binding);

// Stores the per-group and total counts and fills the animator curve index
// table; false when there is nothing to build (no values and no events).
bool CountClipBuildValues(ClipBuildRecord& record);

// Builds the constant's clip in the allocator, the bindings in group order
// into the binding constant, and copies the index table.
void AssembleClipMuscleConstant(ClipBuildRecord& record, kinema::ClipMuscleConstant& constant, RuntimeBaseAllocator& alloc,
    AnimationClipBindingConstant& bindings);
