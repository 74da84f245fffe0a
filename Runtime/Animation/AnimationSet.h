// The shared binding of every clip a controller (or an animator) plays: one
// slot per distinct animated property in a common value array, per clip the
// curve that feeds each slot, and the transform values that stay the same in
// every clip so that nobody needs to sample them.
#pragma once
#include <cstdint>

#include "Runtime/Animation/kinema/curverecords.h"
#include "Runtime/Animation/kinema/memory.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
// The set's clip table and value records live with the value arrays, whose
// vector types the clip records' headers may not meet in one file: they are
// reached through the accessors below.
namespace kinema
{
struct AnimationSetBindings;
struct ControllerConstant;
struct ValueArrayConstant;
}  // namespace kinema

// Transform binding attributes and the floats each takes.
enum AnimationSetTransformAttribute : uint32_t
{
    kAnimationSetPosition = 1,
    kAnimationSetQuaternion = 2,
    kAnimationSetScale = 3,
    kAnimationSetEuler = 4,
};

// The value kinds of the set's slots.
enum AnimationSetValueType : uint32_t
{
    kAnimationSetFloatValue = 1,
    kAnimationSetIntValue = 3,
    kAnimationSetPositionValue = 6,
    kAnimationSetRotationValue = 7,
    kAnimationSetScaleValue = 8,
    kAnimationSetUnboundValue = 10,
};

// One value of the set's value constant.
struct AnimationSetValue
{
    uint32_t m_ID;
    uint32_t m_Type;
    uint32_t m_Index;
};

// One clip of the set.  Each map is indexed by a slot's index within its kind
// and holds the clip curve that feeds it, -1 where the clip does not animate
// the slot (the rotation orders and the object-reference flags hold 0).
struct AnimationSetClip
{
    AnimationClip* m_Clip;
    // How many of the clip's curves the set samples.
    uint32_t m_CurveCount;
    int16_t* m_PositionMap;
    int16_t* m_QuaternionMap;
    int16_t* m_EulerMap;
    int16_t* m_RotationOrderMap;
    int16_t* m_ScaleMap;
    int16_t* m_FloatMap;
    int16_t* m_IntMap;
    int16_t* m_PPtrFlagMap;
    const PPtr<Object>* m_PPtrCurveMapping;
};

struct AnimationSetTransformBinding
{
    uint32_t m_Path;
    int32_t m_Attribute;
};

struct AnimationSet
{
    uint32_t m_FloatBindingCount;
    GenericBinding* m_FloatBindings;
    uint32_t m_IntBindingCount;
    GenericBinding* m_IntBindings;
    uint32_t m_PPtrBindingCount;
    GenericBinding* m_PPtrBindings;
    // Transform bindings whose values vary: the first ones of the list.
    uint32_t m_AnimatedTransformCount;
    uint32_t m_TransformBindingCount;
    AnimationSetTransformBinding* m_TransformBindings;
    // 3 or 4 floats per constant transform binding, in binding order.
    uint32_t m_ConstantValueCount;
    float* m_ConstantValues;
    // Entries are AnimationSetClip; the value constant describes the slots.
    kinema::AnimationSetBindings* m_ClipBindings;

    uint32_t ClipCount() const;
    const AnimationSetClip& Clip(uint32_t i) const;
    const kinema::ValueArrayConstant* Values() const;
    uint32_t ValueCount() const;
    AnimationSetValue Value(uint32_t i) const;
    // The float index of "GravityWeight", -1 when no clip animates it.
    int32_t GravityWeightIndex() const;
    // Whether a clip moves the root (its first fourteen muscle slots).
    bool HasRootMotion() const;
};

bool IsTransformBinding(const GenericBinding& binding);
// The number of float curves a transform binding of this attribute takes.
uint32_t TransformFloatCount(uint32_t attribute);

// Null entries are missing clips; they and clips without a runtime constant
// contribute no bindings.
AnimationSet* CreateAnimationSet(const dynamic_array<AnimationClip*>& clips, RuntimeBaseAllocator& alloc);
AnimationSet* CreateAnimationSetFromReferences(const dynamic_array<PPtr<AnimationClip>>& clips, RuntimeBaseAllocator& alloc);
void DestroyAnimationSet(AnimationSet* set, RuntimeBaseAllocator& alloc);

// Two script references that differ count as one binding when both name
// scripts of one managed class; the scripting side answers which class an
// instance id's script has (null when it is none).  Without an answer only
// equal references match.
typedef const void* (*AnimationSetScriptClassQuery)(int32_t scriptInstanceID);
void SetAnimationSetScriptClassQuery(AnimationSetScriptClassQuery query);

// Frees a controller constant built at run time in a heap allocator with one
// layer, one state machine and one state; null is ignored.
void DestroyClipControllerConstant(kinema::ControllerConstant* constant, RuntimeBaseAllocator& alloc);
