// The animation module of the scripting API: the animator, the legacy
// player with its states, clips, motions, the human bone lookup and the
// state machine behaviour base.  Every engine member wraps one internal
// call; the overloads only hash names and fill in the defaults.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.AnimationModule/AnimationEvent.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationPlayables.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/RuntimeSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace ZeruzEngine
{
// The numbers are a contract with the engine, since Animation::CrossFade passes them as plain
// integers. They are not consecutive: StopAll is 4.
enum class PlayMode : int32_t { StopSameLayer = 0, StopAll = 4 };
// Selects which state record GetAnimatorStateInfo fetches for a layer; GetCurrentAnimatorStateInfo
// fixes it to CurrentState.
enum class StateInfoIndex : int32_t { CurrentState = 0, NextState = 1, ExitState = 2, InterruptedState = 3 };
// get_updateMode casts the engine's integer straight to this type, so the values must match the
// engine's, and a number outside 0 to 2 would arrive as an unnamed value.
enum class AnimatorUpdateMode : int32_t { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 };
}  // namespace ZeruzEngine

ZERUZ_ENUM(ZeruzEngine::PlayMode, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "PlayMode")
ZERUZ_ENUM(ZeruzEngine::StateInfoIndex, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "StateInfoIndex")
ZERUZ_ENUM(ZeruzEngine::AnimatorUpdateMode, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "AnimatorUpdateMode")

namespace ZeruzEngine
{
// Base of the clip class, which inherits the looping query from here.
struct Motion : Object
{
    bool get_isLooping();
    ZERUZ_CLASS(Motion, Object, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "Motion")
    {
        b.Method<&Motion::get_isLooping>("get_isLooping");
    }
};

struct AnimationClip : Motion
{
    // Read from the engine on every call; no copy is kept in the object.
    float get_length();
    ZERUZ_CLASS(AnimationClip, Motion, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "AnimationClip")
    {
        b.Method<&AnimationClip::get_length>("get_length");
    }
};

// Adds no members of its own. It gives Animator::get_runtimeAnimatorController a return type and
// the override controller a base.
struct RuntimeAnimatorController : Object
{
    ZERUZ_CLASS(RuntimeAnimatorController, Object, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "RuntimeAnimatorController") {}
};

// Declared early because the two types refer to each other: the callback is registered as nested
// in the controller, and the controller holds a reference to the callback.
struct AnimatorOverrideController;

// What an override controller runs when it changes; handlers in order.
struct AnimatorOverrideControllerDirtyCallback : System::MulticastDelegate
{
    void Invoke();
    // The managed name given here, OnOverrideControllerDirtyCallback, differs from the C++ one;
    // managed lookups go by the string, so renaming the struct alone does not affect them.
    ZERUZ_NESTED_CLASS(AnimatorOverrideControllerDirtyCallback, System::MulticastDelegate, AnimatorOverrideController, ZERUZ_ANIMATION_MODULE,
                       "OnOverrideControllerDirtyCallback")
    {
        b.Method<&AnimatorOverrideControllerDirtyCallback::Invoke>("Invoke");
    }
};

struct AnimatorOverrideController : RuntimeAnimatorController
{
    // Empty until a handler is assigned, which is why the function below tests it before invoking.
    rt::Ref<AnimatorOverrideControllerDirtyCallback> OnOverrideControllerDirty;
    // The engine's call, by name, whenever the controller changed.
    static void OnInvalidateOverrideController(AnimatorOverrideController* controller);
    // The field is registered as private to managed code although it is public in C++. The
    // method's string must stay as it is, because that name is how the engine finds it.
    ZERUZ_CLASS(AnimatorOverrideController, RuntimeAnimatorController, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "AnimatorOverrideController")
    {
        b.Field("OnOverrideControllerDirty", &AnimatorOverrideController::OnOverrideControllerDirty, rt::kFieldPrivate)
            .Method<&AnimatorOverrideController::OnInvalidateOverrideController>("OnInvalidateOverrideController");
    }
};

// Filled by the engine through a raw pointer, so the order and width of the fields are part of the
// contract: eight fields of four bytes, 32 bytes in all. Adding or reordering a field here shifts
// the ones after it.
struct AnimatorTransitionInfo
{
    int32_t m_FullPath;
    int32_t m_UserName;
    int32_t m_Name;
    // A flag kept as int32_t, as m_AnyState is, so that the fields after it keep their offsets; a
    // bool would be narrower.
    int32_t m_HasFixedDuration;
    float m_Duration;
    float m_NormalizedTime;
    int32_t m_AnyState;
    int32_t m_TransitionType;
    // Any non-zero value counts as true, not just 1.
    bool get_anyState() const { return m_AnyState != 0; }
    ZERUZ_STRUCT(AnimatorTransitionInfo, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "AnimatorTransitionInfo", false)
    {
        b.Method<&AnimatorTransitionInfo::get_anyState>("get_anyState")
            .Field("m_FullPath", &AnimatorTransitionInfo::m_FullPath)
            .Field("m_UserName", &AnimatorTransitionInfo::m_UserName)
            .Field("m_Name", &AnimatorTransitionInfo::m_Name)
            .Field("m_HasFixedDuration", &AnimatorTransitionInfo::m_HasFixedDuration)
            .Field("m_Duration", &AnimatorTransitionInfo::m_Duration)
            .Field("m_NormalizedTime", &AnimatorTransitionInfo::m_NormalizedTime)
            .Field("m_AnyState", &AnimatorTransitionInfo::m_AnyState)
            .Field("m_TransitionType", &AnimatorTransitionInfo::m_TransitionType);
    }
};

// A handle to the engine's animator with no fields added here. Its registration body is empty,
// unlike that of Motion or AnimationClip, so a member added here is not listed for managed lookup
// by itself.
struct Animator : Behaviour
{
    bool get_isHuman();
    void set_applyRootMotion(bool on);
    AnimatorUpdateMode get_updateMode();
    int32_t get_layerCount();
    int32_t GetLayerIndex(System::String* layerName);
    void SetLayerWeight(int32_t layer, float weight);
    // Reports success and fills the caller's record. Use this form when a failed query must be
    // told apart from a record of zeros, which the by-value getters cannot do.
    bool GetAnimatorStateInfo(int32_t layer, StateInfoIndex which, AnimatorStateInfo& info);
    bool GetAnimatorTransitionInfo(int32_t layer, AnimatorTransitionInfo& info);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layer);
    AnimatorTransitionInfo GetAnimatorTransitionInfo(int32_t layer);
    bool IsInTransition(int32_t layer);
    void set_speed(float speed);

    // Overloads come in pairs, by hash and by name. A caller that plays one state often can hash
    // its name once with StringToHash and use the hash form, which saves the hashing on each call.
    void Play(int32_t stateNameHash, int32_t layer, float normalizedTime);
    void Play(System::String* stateName);
    void Play(System::String* stateName, int32_t layer);
    void Play(System::String* stateName, int32_t layer, float normalizedTime);
    void Play(int32_t stateNameHash);
    void Play(int32_t stateNameHash, int32_t layer);
    // Unlike Play, this has no shorter overloads, so layer and time must both be given.
    void PlayInFixedTime(int32_t stateNameHash, int32_t layer, float fixedTime);
    void PlayInFixedTime(System::String* stateName, int32_t layer, float fixedTime);
    // Duration comes before layer here, while Play takes the layer right after the state. Since
    // int and float convert silently, a mixed-up call compiles.
    void CrossFade(int32_t stateHashName, float duration, int32_t layer, float offset, float transition);
    void CrossFade(System::String* stateName, float duration);
    void CrossFade(System::String* stateName, float duration, int32_t layer);
    void CrossFade(System::String* stateName, float duration, int32_t layer, float offset);
    void CrossFade(System::String* stateName, float duration, int32_t layer, float offset, float transition);
    void CrossFade(int32_t stateHashName, float duration, int32_t layer, float offset);
    // The full form of the fixed-time fade; its shorter overloads use 0 for a missing offset,
    // where those of CrossFade use negative infinity.
    void CrossFadeInFixedTime(int32_t stateHashName, float duration, int32_t layer, float offset, float transition);
    void CrossFadeInFixedTime(System::String* stateName, float duration);
    void CrossFadeInFixedTime(System::String* stateName, float duration, int32_t layer);
    void CrossFadeInFixedTime(int32_t stateHashName, float duration);
    void CrossFadeInFixedTime(int32_t stateHashName, float duration, int32_t layer);

    // Accepts script bone ids from 0 to 54 and raises IndexOutOfRangeException for others, before
    // the engine is asked.
    rt::Ref<Transform> GetBoneTransform(int32_t humanBoneId);
    // Expects the engine's bone index, already translated by HumanTrait, and does no range check.
    // Passing a script id here would address the bone by the wrong numbering.
    rt::Ref<Transform> GetBoneTransformInternal(int32_t engineBone);
    rt::Ref<RuntimeAnimatorController> get_runtimeAnimatorController();
    bool get_hasBoundPlayables();
    static int32_t StringToHash(System::String* name);

    float GetFloat(System::String* name);
    // The string and int32_t overloads lead to different engine calls, and the one taking an id
    // skips the name.
    void SetFloat(System::String* name, float value);
    void SetFloat(int32_t id, float value);
    bool GetBool(System::String* name);
    void SetBool(System::String* name, bool value);
    void SetBool(int32_t id, bool value);
    void SetTrigger(System::String* name);
    void ResetTrigger(System::String* name);
    void Update(float deltaTime);
    void set_keepAnimatorControllerStateOnDisable(bool keep);
    ZERUZ_CLASS(Animator, Behaviour, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "Animator") {}
};

// Derives from TrackedReference and not from Object, so its wrapper comes from
// GetOrCreateTrackedReferenceWrapper, as when an animation event names its legacy sender.
struct AnimationState : TrackedReference
{
    void set_normalizedTime(float value);
    void set_layer(int32_t layer);
    ZERUZ_CLASS(AnimationState, TrackedReference, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "AnimationState") {}
};

// Needed before the enumerator, which holds a reference to the player, while the player's
// GetEnumerator returns the enumerator.
struct Animation;

// Walks the legacy player's states by position.
struct AnimationEnumerator : System::Object, System::Collections::IEnumerator
{
    rt::Ref<Animation> m_Outer;
    // -1 before the first step, then the position of the current state; it equals the state count
    // once the walk has just ended.
    int32_t m_CurrentIndex;
    void Ctor(Animation* outer);
    bool MoveNext() override;
    // Typed as System::Object to satisfy IEnumerator; the object behind it is an AnimationState,
    // so callers cast it back.
    rt::Ref<System::Object> get_Current() override;
    void Reset() override;
    ZERUZ_CLASS(AnimationEnumerator, System::Object, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "AnimationEnumerator")
    {
        b.Field("m_Outer", &AnimationEnumerator::m_Outer, rt::kFieldPrivate)
            .Field("m_CurrentIndex", &AnimationEnumerator::m_CurrentIndex, rt::kFieldPrivate)
            .Ctor<&AnimationEnumerator::Ctor>();
    }
};

// The legacy player. States can be reached by name or by index; the enumerator is built on
// GetStateCount and GetStateAtIndex alone.
struct Animation : Behaviour
{
    rt::Ref<AnimationState> GetState(System::String* name);
    void CrossFade(System::String* animation, float fadeLength, PlayMode mode);
    void CrossFade(System::String* animation, float fadeLength);
    rt::Ref<AnimationState> GetStateAtIndex(int32_t index);
    int32_t GetStateCount();
    bool get_animatePhysics();
    // Lets a script loop over the player's states; the position lives in the returned object and
    // not in the player.
    rt::Ref<AnimationEnumerator> GetEnumerator();
    ZERUZ_CLASS(Animation, Behaviour, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "Animation") {}
};

// Holds only a static lookup, so no instance is needed to translate a bone id.
struct HumanTrait : System::Object
{
    static int32_t GetBoneIndexFromMono(int32_t humanId);
    ZERUZ_CLASS(HumanTrait, System::Object, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "HumanTrait") {}
};

// Marks a state behaviour class whose one instance serves every animator
// that plays its controller (none is copied per animator).
struct SharedBetweenAnimatorsAttribute : System::Attribute
{
    ZERUZ_CLASS(SharedBetweenAnimatorsAttribute, System::Attribute, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "SharedBetweenAnimatorsAttribute") {}
};

// The base of the game's state behaviours: the engine sends the seven
// messages, each with or without the controller playable that runs the
// state; every one does nothing unless a game class overrides it.
struct StateMachineBehaviour : ScriptableObject
{
    using ControllerPlayable = Animations::AnimatorControllerPlayable;
    // The state record is passed by value, so an override that changes it affects its own copy
    // only.
    virtual void OnStateEnter(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateUpdate(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateExit(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateMove(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateIK(Animator*, AnimatorStateInfo, int32_t) {}
    // State machine messages carry no state record, just the animator and one integer.
    virtual void OnStateMachineEnter(Animator*, int32_t) {}
    virtual void OnStateMachineExit(Animator*, int32_t) {}
    // These overloads do not forward to the shorter ones or the reverse, so overriding one form
    // leaves the other empty. In C++ an override of one form also hides the other under the same
    // name when called through the derived class.
    virtual void OnStateEnter(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    virtual void OnStateUpdate(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    virtual void OnStateExit(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    virtual void OnStateMove(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    virtual void OnStateIK(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    virtual void OnStateMachineEnter(Animator*, int32_t, ControllerPlayable) {}
    virtual void OnStateMachineExit(Animator*, int32_t, ControllerPlayable) {}
    ZERUZ_CLASS(StateMachineBehaviour, ScriptableObject, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "StateMachineBehaviour")
    {
        typedef StateMachineBehaviour S;
        // The four pointer types exist to pick an overload: &S::OnStateEnter alone is ambiguous,
        // and the casts below settle which of the two forms is meant.
        typedef void (S::*StateMessage)(Animator*, AnimatorStateInfo, int32_t);
        typedef void (S::*MachineMessage)(Animator*, int32_t);
        typedef void (S::*PlayableStateMessage)(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable);
        typedef void (S::*PlayableMachineMessage)(Animator*, int32_t, ControllerPlayable);
        // Each message name is registered twice, once per form, so the parameter list and not the
        // name tells them apart. A new message needs a virtual and an entry here for both forms.
        b.Method<static_cast<StateMessage>(&S::OnStateEnter)>("OnStateEnter")
            .Method<static_cast<StateMessage>(&S::OnStateUpdate)>("OnStateUpdate")
            .Method<static_cast<StateMessage>(&S::OnStateExit)>("OnStateExit")
            .Method<static_cast<StateMessage>(&S::OnStateMove)>("OnStateMove")
            .Method<static_cast<StateMessage>(&S::OnStateIK)>("OnStateIK")
            .Method<static_cast<MachineMessage>(&S::OnStateMachineEnter)>("OnStateMachineEnter")
            .Method<static_cast<MachineMessage>(&S::OnStateMachineExit)>("OnStateMachineExit")
            .Method<static_cast<PlayableStateMessage>(&S::OnStateEnter)>("OnStateEnter")
            .Method<static_cast<PlayableStateMessage>(&S::OnStateUpdate)>("OnStateUpdate")
            .Method<static_cast<PlayableStateMessage>(&S::OnStateExit)>("OnStateExit")
            .Method<static_cast<PlayableStateMessage>(&S::OnStateMove)>("OnStateMove")
            .Method<static_cast<PlayableStateMessage>(&S::OnStateIK)>("OnStateIK")
            .Method<static_cast<PlayableMachineMessage>(&S::OnStateMachineEnter)>("OnStateMachineEnter")
            .Method<static_cast<PlayableMachineMessage>(&S::OnStateMachineExit)>("OnStateMachineExit");
    }
};
}  // namespace ZeruzEngine
