// The bound targets of an animator's animation set in one block: its
// transforms, the properties of its generic curves, the scene's values at
// bind time as defaults, and where the animator's own transform sits in the
// value array.  The writers put evaluated values back through it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/AvatarBindings.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/kinema/memory.h"

struct AnimationSet;
class Object;
class Transform;
struct TransformAccess;

namespace animation
{
struct AnimatorBindingSet
{
    uint64_t transformBindingCount;
    BoundCurve* transformBindings;
    uint64_t floatBindingCount;
    BoundCurve* floatBindings;
    uint64_t intBindingCount;
    BoundCurve* intBindings;
    uint64_t objectBindingCount;
    BoundCurve* objectBindings;
    uint8_t* nodeMask;
    SkeletonValueBinding* skeletonBinding;
    uint8_t constantsDropped;
    int32_t rootPositionIndex;
    int32_t rootRotationIndex;
    int32_t rootScaleIndex;
};

// Transform curves bound to the transforms under root; a humanoid's bones
// are left to its human pose.  With dropConstants the trailing constant
// transform bindings that already hold their constants in the scene are not
// bound and take no values.  Null when the allocator has no room.
AnimatorBindingSet* CreateAnimatorBindingSet(const AnimationSet& set, Transform& root, const kinema::AvatarConstant& avatar, bool dropConstants,
    RuntimeBaseAllocator& alloc, void* animator);
// For a skeleton evaluated without transforms: no transform bindings, a node
// mask per skeleton entry, defaults from the avatar's pose.
AnimatorBindingSet* CreateAnimatorBindingSetNoHierarchy(const AnimationSet& set, Transform& root, const kinema::AvatarConstant& avatar,
    const TransformBindingEntry* skeletonEntries, size_t skeletonEntryCount, bool dropConstants, RuntimeBaseAllocator& alloc);
void DestroyAnimatorBindingSet(AnimatorBindingSet* set, RuntimeBaseAllocator& alloc);
void UnregisterBoundCurveDestroyCallbacks(AnimatorBindingSet* set);
// A bound target being destroyed (event 2) unbinds every curve on it.
void OnBoundObjectEvent(void* set, Object* object, int eventKind);

// The first transform binding from which all bindings hold their constants
// (in the scene, or else in the avatar's pose).  entryIndex maps each
// binding to its entry, -1 for none.
int32_t FindLastChangedConstant(const AnimationSet& set, const TransformBindingEntry* entries, const int32_t* entryIndex,
    const kinema::AvatarConstant& avatar, bool fromScene);

// Generic writes; each run of changes on one object awakens it once.
void WriteFloatBindings(const AnimatorBindingSet& set, const kinema::ValueArray& values);
void WriteIntBindings(const AnimatorBindingSet& set, const kinema::ValueArray& values);
void WriteObjectBindings(const AnimatorBindingSet& set, const kinema::ValueArray& values);

// The plain writers read each transform's cached access; the Sync forms
// wait for the hierarchy's pending jobs first.
void WriteTransformBindings(const AnimatorBindingSet& set, const kinema::ValueArray& values, const Transform* skipTarget, uint64_t extraMask);
void WriteTransformBindingsSync(const AnimatorBindingSet& set, const kinema::ValueArray& values, const Transform* skipTarget, uint64_t extraMask);
bool WriteRootTransform(const AnimatorBindingSet& set, const kinema::ValueArray& values, const TransformAccess& rootAccess,
    bool skipTranslationRotation, uint64_t extraMask);
void WriteSkeletonTransforms(const AvatarTransformBindings& bindings, const kinema::skeleton::SkeletonPose& pose, uint32_t first, uint64_t extraMask);
// The exposed transforms of an animator without a hierarchy (children of
// the animator's transform) take their skeleton node's pose relative to the
// animator (their scale too where scaledNodes marks the node); true when
// any changed.
bool WriteExposedTransforms(const AvatarTransformBindings& bindings, const kinema::skeleton::SkeletonPose& global, const uint8_t* scaledNodes, uint64_t extraMask);
void WriteSkeletonTransformsSync(const AvatarTransformBindings& bindings, const kinema::skeleton::SkeletonPose& pose, uint32_t first, uint64_t extraMask);
}  // namespace animation
