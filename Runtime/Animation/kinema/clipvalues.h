// Moving a sampled clip's curve values into value arrays through the clip's
// binding table, the clip's stored start, stop and reference values into
// value arrays, one transform's and the root motion's frames out of a clip,
// and value arrays into skeleton poses and back.
#pragma once
#include <cstdint>

#include "Runtime/Animation/kinema/avatarconstant.h"
#include "Runtime/Animation/kinema/clipmuscle.h"
#include "Runtime/Animation/kinema/clipsampling.h"
#include "Runtime/Animation/kinema/skeleton.h"
#include "Runtime/Animation/kinema/valuearray.h"

namespace kinema
{
// Per rotation order 0 to 5 the signs of the two products that make a
// quaternion from the half-angle sines and cosines of three Euler angles.
extern const float4 kQuaternionFromEulerSigns[6][2];

// Angles in degrees (x, y, z); orders outside 0 to 5 use order 0.
float4 QuaternionFromEulerDegrees(float x, float y, float z, int32_t order);
// Four curve values divided by their length; the identity when the squared
// length is 1e-30 or less.
float4 QuaternionFromCurves(const float* curves);

// Where each value of a value array finds its curves in one clip: the first
// curve's index per value, -1 when the clip does not animate it.  The
// storage belongs to whoever bound the clip.
struct ClipValueBindings
{
    const int16_t* m_PositionIndex = nullptr;  // x, y, z
    const int16_t* m_RotationIndex = nullptr;  // x, y, z, w
    const int16_t* m_EulerIndex = nullptr;     // angles in degrees
    const int16_t* m_RotationOrder = nullptr;  // per rotation value
    const int16_t* m_ScaleIndex = nullptr;
    const int16_t* m_FloatIndex = nullptr;
    const int16_t* m_IntIndex = nullptr;
    const int16_t* m_IntIsObjectReference = nullptr;
    // 32-bit entries, one per object-table stride.
    const void* m_ObjectTable = nullptr;
};

// Every position, rotation, scale, float and int value of the output (bools
// are not written): bound ones from the clip with mask true, unbound ones
// from the defaults with mask = defaultMask.  With a read mask, values whose
// entry is false are left as they were.
void ValuesFromClip(const ValueArray& defaults, const ClipOutput& output, const ClipValueBindings& bindings, uint32_t objectTableStride,
                    ValueArray& values, ValueArrayMask& mask, bool defaultMask, const ValueArrayMask* readMask);
void FloatValuesFromSource(const ValueArray& defaults, const float* source, const int16_t* floatIndex, ValueArray& values,
                           ValueArrayMask& mask, bool defaultMask, const ValueArrayMask* readMask);

// Start, stop and reference values of every bound, read value (the
// reference pose when the clip holds one, else the start); rotations bound as
// quaternions are not normalised.  Unbound values are left as they were.
void DeltasFromClip(const ClipMuscleConstant& constant, const ClipValueBindings& bindings, const ValueArrayMask& readMask, ValueArray& start,
                    ValueArray& stop, ValueArray& reference);
void FloatDeltasFromClip(const ClipMuscleConstant& constant, const int16_t* floatIndex, const ValueArrayMask& readMask, ValueArray& start,
                         ValueArray& stop, ValueArray& reference);

// One transform's three values; an index of -1 skips that part.
void TransformFromClip(const TransformIndex& index, const ValueArray& defaults, const ClipOutput& output, const ClipValueBindings& bindings,
                       ValueArray& values, ValueArrayMask& mask, bool defaultMask);
// One transform's start, stop and reference frames; unbound parts get the
// zero position, the identity rotation and the unit scale.
void TransformDeltasFromClip(const TransformIndex& index, const ClipMuscleConstant& constant, const ClipValueBindings& bindings,
                             const ValueArrayMask& readMask, xform& start, xform& stop, xform& reference);

struct ClipRootMotionFrames
{
    xform current;
    xform previous;
    xform stop;
    xform start;
    bool hasPosition = false;
    bool hasRotation = false;
};
// Every scale is (1, 1, 1); delta rotations are not normalised.
ClipRootMotionFrames RootMotionFramesFromClip(int32_t positionIndex, int32_t rotationIndex, const ClipMuscleConstant& constant,
                                              const ClipOutput& current, const ClipOutput& previous, const ClipValueBindings& bindings);

// Nodes from firstNode on whose human mark is -1 (or every node without
// marks): the default frame with its bound parts replaced by the values.
void SkeletonPoseFromValues(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose, const ValueArray& values,
                            const TransformIndex* bindings, skeleton::SkeletonPose& pose, const int32_t* humanMarks, uint32_t firstNode);
void ValuesFromSkeletonPose(uint32_t nodeCount, const skeleton::SkeletonPose& pose, const TransformIndex* bindings, ValueArray& values);
// The same along the node's parent chain, parents first, stopping below
// stopNode (or at the root).
void SkeletonPoseChainFromValues(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose, const ValueArray& values,
                                 const TransformIndex* bindings, skeleton::SkeletonPose& pose, int32_t node, int32_t stopNode);
void ValuesFromSkeletonPoseChain(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose, const TransformIndex* bindings,
                                 ValueArray& values, int32_t node, int32_t stopNode);

// The root-motion skeleton's chain, from the node standing for the
// root-motion bone (its last node when the bone is unset or not in the
// skeleton) up to node 0, read from the values through the bindings (one
// per root-motion node), with node 0 moved to rootX and the nodes between
// resting at their default frames below it; the last node keeps its place
// in the world, node 0 becomes the identity, and the chain is written back
// into the values.  The poses end holding the chain's local and global
// frames.  False, with everything untouched, without a root-motion skeleton
// and pose or when a pose is too small for it.
bool RootMotionPoseFromValues(const AvatarConstant& avatar, const TransformIndex* bindings, ValueArray& values, const xform& rootX,
                              skeleton::SkeletonPose& local, skeleton::SkeletonPose& global);
}  // namespace kinema
