// The Animation module's table of the managed classes and methods it reaches by
// name in "ZeruzEngine.AnimationModule.dll": X(slot, is method, lookup, namespace, class, method).
#pragma once
#include <type_traits>

#include "Runtime/Scripting/ScriptingClassTable.h"

// The struct below and kSlots in the .cpp both expand this list, each with its own X. That gives
// the members and the lookup rows the same order, so row n describes member n. A class row passes
// nullptr as its last argument; AnimatorOverrideController_OnInvalidateOverrideController is the
// one row with the method flag set, and it names its method there. A slot name becomes a member
// name and must be unique, and adding or removing a row also means changing the count in the
// static_assert.
#define ZERUZ_ANIMATION_SCRIPTING_CLASSES(X) \
    X(AnimationEvent, false, kRequired, "ZeruzEngine", "AnimationEvent", nullptr) \
    X(AimConstraint, false, kOptional, "ZeruzEngine.Animations", "AimConstraint", nullptr) \
    X(AnimationClipPlayable, false, kRequired, "ZeruzEngine.Animations", "AnimationClipPlayable", nullptr) \
    X(AnimationLayerMixerPlayable, false, kRequired, "ZeruzEngine.Animations", "AnimationLayerMixerPlayable", nullptr) \
    X(AnimationMixerPlayable, false, kRequired, "ZeruzEngine.Animations", "AnimationMixerPlayable", nullptr) \
    X(AnimationMotionXToDeltaPlayable, false, kRequired, "ZeruzEngine.Animations", "AnimationMotionXToDeltaPlayable", nullptr) \
    X(AnimationOffsetPlayable, false, kRequired, "ZeruzEngine.Animations", "AnimationOffsetPlayable", nullptr) \
    X(AnimationPlayableOutput, false, kRequired, "ZeruzEngine.Animations", "AnimationPlayableOutput", nullptr) \
    X(AnimationPosePlayable, false, kRequired, "ZeruzEngine.Animations", "AnimationPosePlayable", nullptr) \
    X(AnimationRemoveScalePlayable, false, kRequired, "ZeruzEngine.Animations", "AnimationRemoveScalePlayable", nullptr) \
    X(AnimatorControllerPlayable, false, kRequired, "ZeruzEngine.Animations", "AnimatorControllerPlayable", nullptr) \
    X(ConstraintSource, false, kOptional, "ZeruzEngine.Animations", "ConstraintSource", nullptr) \
    X(LookAtConstraint, false, kOptional, "ZeruzEngine.Animations", "LookAtConstraint", nullptr) \
    X(ParentConstraint, false, kOptional, "ZeruzEngine.Animations", "ParentConstraint", nullptr) \
    X(PositionConstraint, false, kOptional, "ZeruzEngine.Animations", "PositionConstraint", nullptr) \
    X(RotationConstraint, false, kOptional, "ZeruzEngine.Animations", "RotationConstraint", nullptr) \
    X(ScaleConstraint, false, kOptional, "ZeruzEngine.Animations", "ScaleConstraint", nullptr) \
    X(AnimationState, false, kOptional, "ZeruzEngine", "AnimationState", nullptr) \
    X(Animator, false, kOptional, "ZeruzEngine", "Animator", nullptr) \
    X(AnimatorClipInfo, false, kOptional, "ZeruzEngine", "AnimatorClipInfo", nullptr) \
    X(AnimatorControllerParameter, false, kOptional, "ZeruzEngine", "AnimatorControllerParameter", nullptr) \
    X(AnimatorOverrideController, false, kOptional, "ZeruzEngine", "AnimatorOverrideController", nullptr) \
    X(AnimatorOverrideController_OnInvalidateOverrideController, true, kRequired, "ZeruzEngine", "AnimatorOverrideController", "OnInvalidateOverrideController") \
    X(AnimatorStateInfo, false, kRequired, "ZeruzEngine", "AnimatorStateInfo", nullptr) \
    X(AnimatorTransitionInfo, false, kRequired, "ZeruzEngine", "AnimatorTransitionInfo", nullptr) \
    X(Avatar, false, kOptional, "ZeruzEngine", "Avatar", nullptr) \
    X(AvatarMask, false, kOptional, "ZeruzEngine", "AvatarMask", nullptr) \
    X(AnimationHumanStream, false, kRequired, "ZeruzEngine.Experimental.Animations", "AnimationHumanStream", nullptr) \
    X(AnimationScriptPlayable, false, kRequired, "ZeruzEngine.Experimental.Animations", "AnimationScriptPlayable", nullptr) \
    X(AnimationStream, false, kRequired, "ZeruzEngine.Experimental.Animations", "AnimationStream", nullptr) \
    X(HumanBone, false, kRequired, "ZeruzEngine", "HumanBone", nullptr) \
    X(RuntimeAnimatorController, false, kOptional, "ZeruzEngine", "RuntimeAnimatorController", nullptr) \
    X(SharedBetweenAnimatorsAttribute, false, kRequired, "ZeruzEngine", "SharedBetweenAnimatorsAttribute", nullptr) \
    X(SkeletonBone, false, kRequired, "ZeruzEngine", "SkeletonBone", nullptr) \
    X(StateMachineBehaviour, false, kRequired, "ZeruzEngine", "StateMachineBehaviour", nullptr)

// Holds one pointer for each row of the list. The static members take no room in an object, so an
// instance is nothing but its slots.
struct AnimationScriptingClasses
{
// The flag picks the member's type at compile time: Animator, with false, becomes a
// ScriptingClassPtr, while the OnInvalidateOverrideController slot, with true, becomes a
// ScriptingMethodPtr.
#define ZERUZ_TABLE_SLOT(slot, isMethod, lookup, ns, klass, method) std::conditional_t<isMethod, ScriptingMethodPtr, ScriptingClassPtr> slot;
    ZERUZ_ANIMATION_SCRIPTING_CLASSES(ZERUZ_TABLE_SLOT)
#undef ZERUZ_TABLE_SLOT

    static const char* const kAssembly;
    // Declared without a bound, because the rows are expanded only in the .cpp.
    static const ScriptingClassSlot kSlots[];
    // Code that sees just this header can't apply sizeof to the unbounded array, so the count
    // travels as its own constant.
    static const size_t kSlotCount;
};
// With 8-byte pointers this is 280 bytes. The build stops when the number of rows changes without
// this figure, or when a member that is not a slot adds to the size.
static_assert(sizeof(AnimationScriptingClasses) == 35 * sizeof(void*), "35 slots");

// All four functions act on one and the same table, through a holder typedef that is local to the
// .cpp.
AnimationScriptingClasses& GetAnimationScriptingClasses();
void BuildAnimationScriptingClasses();
void ReleaseAnimationScriptingClasses();
bool IsAnimationScriptingClassesBuilt();
