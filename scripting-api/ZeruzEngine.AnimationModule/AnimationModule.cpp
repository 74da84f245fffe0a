/*
 * Carries calls from the managed animation classes into the engine: a method names an internal
 * call by its managed signature, together with a C++ function type, and passes the object first
 * unless the call is static. Shorter overloads funnel into one full form, which is where the
 * engine is reached. Animator and Animation add no fields of their own, so what they report comes
 * from the engine at the time of the call. The override controller runs the other way, from the
 * engine to a managed delegate. The enumerator keeps a position and must be advanced before it is
 * read.
 */
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"

#include <limits>
#include <string>

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"

ZERUZ_REGISTER(ZeruzEngine::Motion)
ZERUZ_REGISTER(ZeruzEngine::AnimationClip)
ZERUZ_REGISTER(ZeruzEngine::RuntimeAnimatorController)
ZERUZ_REGISTER(ZeruzEngine::AnimatorOverrideControllerDirtyCallback)
ZERUZ_REGISTER(ZeruzEngine::AnimatorOverrideController)
ZERUZ_REGISTER(ZeruzEngine::AnimatorTransitionInfo)
ZERUZ_REGISTER(ZeruzEngine::Animator)
ZERUZ_REGISTER(ZeruzEngine::AnimationState)
ZERUZ_REGISTER(ZeruzEngine::AnimationEnumerator)
ZERUZ_REGISTER(ZeruzEngine::Animation)
ZERUZ_REGISTER(ZeruzEngine::HumanTrait)
ZERUZ_REGISTER(ZeruzEngine::SharedBetweenAnimatorsAttribute)
ZERUZ_REGISTER(ZeruzEngine::StateMachineBehaviour)

namespace ZeruzEngine
{
namespace
{
// Shared shapes for the internal calls. Booleans cross as int32_t in both directions, so getters
// compare with 0 and setters pass 1 or 0; managed objects come back as void* and are cast by the
// caller.
typedef int32_t AnimIntGet(void*);
typedef float AnimFloatGet(void*);
typedef void AnimIntSet(void*, int32_t);
typedef void AnimFloatSet(void*, float);
typedef void* AnimObjectGet(void*);
// Jump order is state hash, layer, time; the fade type below puts the duration before the layer,
// so the two argument lists do not line up.
typedef void AnimJump(void*, int32_t, int32_t, float);
typedef void AnimFade(void*, int32_t, float, int32_t, float, float);
typedef void AnimNameFloat(void*, System::String*, float);
typedef void AnimNameBool(void*, System::String*, int32_t);
typedef void AnimName(void*, System::String*);

// A state or time offset that was not given.
constexpr float kAnimationNoTime = -std::numeric_limits<float>::infinity();
// Count of bone ids that GetBoneTransform accepts, 0 to 54; its error text is built from this
// value too.
constexpr int32_t kHumanBoneCount = 55;
}  // namespace

// The function type and the signature string are written separately at each use, so a changed
// parameter has to be changed in both.
#define ANIM_CALL(Fn, Name) ZERUZ_INTERNAL_CALL(Fn, Name)

// --- clips -------------------------------------------------------------------

bool Motion::get_isLooping() { return ANIM_CALL(AnimIntGet, "ZeruzEngine.Motion::get_isLooping()")(this) != 0; }
float AnimationClip::get_length() { return ANIM_CALL(AnimFloatGet, "ZeruzEngine.AnimationClip::get_length()")(this); }

// --- override controllers ---------------------------------------------------

void AnimatorOverrideControllerDirtyCallback::Invoke()
{
    // The delegate takes no arguments; the single null slot is there because a C++ array cannot
    // have length zero.
    void* slots[1] = {nullptr};
    Delegates::Invoke(this, slots);
}

// Static, so the controller arrives as an argument. A null controller or one without a handler is
// a normal case and does nothing.
void AnimatorOverrideController::OnInvalidateOverrideController(AnimatorOverrideController* controller)
{
    if (controller != nullptr && controller->OnOverrideControllerDirty)
        controller->OnOverrideControllerDirty->Invoke();
}

// --- Animator ----------------------------------------------------------------

bool Animator::get_isHuman() { return ANIM_CALL(AnimIntGet, "ZeruzEngine.Animator::get_isHuman()")(this) != 0; }
void Animator::set_applyRootMotion(bool on) { ANIM_CALL(AnimIntSet, "ZeruzEngine.Animator::set_applyRootMotion(System.Boolean)")(this, on ? 1 : 0); }
AnimatorUpdateMode Animator::get_updateMode()
{
    return static_cast<AnimatorUpdateMode>(ANIM_CALL(AnimIntGet, "ZeruzEngine.Animator::get_updateMode()")(this));
}
int32_t Animator::get_layerCount() { return ANIM_CALL(AnimIntGet, "ZeruzEngine.Animator::get_layerCount()")(this); }
int32_t Animator::GetLayerIndex(System::String* layerName)
{
    // The name goes to the engine as a string here, without passing through StringToHash as the
    // state names of Play do.
    return ANIM_CALL(int32_t(void*, System::String*), "ZeruzEngine.Animator::GetLayerIndex(System.String)")(this, layerName);
}
void Animator::SetLayerWeight(int32_t layer, float weight)
{
    ANIM_CALL(void(void*, int32_t, float), "ZeruzEngine.Animator::SetLayerWeight(System.Int32,System.Single)")(this, layer, weight);
}
// The engine writes the record straight through the pointer to info, and the return value is its
// success flag.
bool Animator::GetAnimatorStateInfo(int32_t layer, StateInfoIndex which, AnimatorStateInfo& info)
{
    return ANIM_CALL(int32_t(void*, int32_t, int32_t, AnimatorStateInfo*),
               "ZeruzEngine.Animator::GetAnimatorStateInfo(System.Int32,ZeruzEngine.StateInfoIndex,ZeruzEngine.AnimatorStateInfo&)")(
               this, layer, static_cast<int32_t>(which), &info) != 0;
}
bool Animator::GetAnimatorTransitionInfo(int32_t layer, AnimatorTransitionInfo& info)
{
    return ANIM_CALL(int32_t(void*, int32_t, AnimatorTransitionInfo*),
               "ZeruzEngine.Animator::GetAnimatorTransitionInfo(System.Int32,ZeruzEngine.AnimatorTransitionInfo&)")(this, layer, &info) != 0;
}
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layer)
{
    // Zeroed first because the success flag is dropped: if the engine writes nothing, the caller
    // gets a record of zeros, which looks the same as a real one with those values.
    AnimatorStateInfo info{};
    GetAnimatorStateInfo(layer, StateInfoIndex::CurrentState, info);
    return info;
}
AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int32_t layer)
{
    AnimatorTransitionInfo info{};
    // Two arguments select the bool overload that calls the engine, so this is not recursion. As
    // with the state record, the flag is dropped and zeros remain when nothing is written.
    GetAnimatorTransitionInfo(layer, info);
    return info;
}
bool Animator::IsInTransition(int32_t layer)
{
    return ANIM_CALL(int32_t(void*, int32_t), "ZeruzEngine.Animator::IsInTransition(System.Int32)")(this, layer) != 0;
}
void Animator::set_speed(float speed) { ANIM_CALL(AnimFloatSet, "ZeruzEngine.Animator::set_speed(System.Single)")(this, speed); }

// The full form of Play; the other five overloads end here after hashing the name or adding
// defaults.
void Animator::Play(int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    ANIM_CALL(AnimJump, "ZeruzEngine.Animator::Play(System.Int32,System.Int32,System.Single)")(this, stateNameHash, layer, normalizedTime);
}
// Layer -1 and negative infinity stand for a layer and a time that were not given. Time 0 would
// not do as the marker, since it is a valid start position.
void Animator::Play(System::String* stateName) { Play(StringToHash(stateName), -1, kAnimationNoTime); }
void Animator::Play(System::String* stateName, int32_t layer) { Play(StringToHash(stateName), layer, kAnimationNoTime); }
// StringToHash returns int32_t, so the inner call picks the hash overload and the string overload
// does not call itself.
void Animator::Play(System::String* stateName, int32_t layer, float normalizedTime) { Play(StringToHash(stateName), layer, normalizedTime); }
void Animator::Play(int32_t stateNameHash) { Play(stateNameHash, -1, kAnimationNoTime); }
void Animator::Play(int32_t stateNameHash, int32_t layer) { Play(stateNameHash, layer, kAnimationNoTime); }
// Same argument shape as Play but a separate internal call; the last value is handed on as
// fixedTime, not as a normalized time.
void Animator::PlayInFixedTime(int32_t stateNameHash, int32_t layer, float fixedTime)
{
    ANIM_CALL(AnimJump, "ZeruzEngine.Animator::PlayInFixedTime(System.Int32,System.Int32,System.Single)")(this, stateNameHash, layer, fixedTime);
}
void Animator::PlayInFixedTime(System::String* stateName, int32_t layer, float fixedTime) { PlayInFixedTime(StringToHash(stateName), layer, fixedTime); }

// The full form for normalized fades. Offset and transition are neighbouring floats, so swapping
// them would still compile.
void Animator::CrossFade(int32_t stateHashName, float duration, int32_t layer, float offset, float transition)
{
    ANIM_CALL(AnimFade, "ZeruzEngine.Animator::CrossFade(System.Int32,System.Single,System.Int32,System.Single,System.Single)")(
        this, stateHashName, duration, layer, offset, transition);
}
// Leaves the layer at -1 and the offset at the not-given marker, while transition starts at a
// plain 0. CrossFade(name, 0.25f) thus becomes (hash, 0.25f, -1, -infinity, 0).
void Animator::CrossFade(System::String* stateName, float duration) { CrossFade(StringToHash(stateName), duration, -1, kAnimationNoTime, 0.0f); }
void Animator::CrossFade(System::String* stateName, float duration, int32_t layer)
{
    CrossFade(StringToHash(stateName), duration, layer, kAnimationNoTime, 0.0f);
}
void Animator::CrossFade(System::String* stateName, float duration, int32_t layer, float offset)
{
    CrossFade(StringToHash(stateName), duration, layer, offset, 0.0f);
}
void Animator::CrossFade(System::String* stateName, float duration, int32_t layer, float offset, float transition)
{
    CrossFade(StringToHash(stateName), duration, layer, offset, transition);
}
// The one shortened overload of CrossFade that takes a hash; it fills in transition only.
void Animator::CrossFade(int32_t stateHashName, float duration, int32_t layer, float offset) { CrossFade(stateHashName, duration, layer, offset, 0.0f); }

// Shares the fade shape with CrossFade but has its own internal call. The shorter overloads below
// also differ in one default, the offset.
void Animator::CrossFadeInFixedTime(int32_t stateHashName, float duration, int32_t layer, float offset, float transition)
{
    ANIM_CALL(AnimFade, "ZeruzEngine.Animator::CrossFadeInFixedTime(System.Int32,System.Single,System.Int32,System.Single,System.Single)")(
        this, stateHashName, duration, layer, offset, transition);
}
// The missing offset is 0 here, not the negative infinity that CrossFade uses.
// CrossFadeInFixedTime(name, 0.25f) becomes (hash, 0.25f, -1, 0, 0), so the defaults of the two
// families cannot be merged.
void Animator::CrossFadeInFixedTime(System::String* stateName, float duration) { CrossFadeInFixedTime(StringToHash(stateName), duration, -1, 0.0f, 0.0f); }
void Animator::CrossFadeInFixedTime(System::String* stateName, float duration, int32_t layer)
{
    CrossFadeInFixedTime(StringToHash(stateName), duration, layer, 0.0f, 0.0f);
}
void Animator::CrossFadeInFixedTime(int32_t stateHashName, float duration) { CrossFadeInFixedTime(stateHashName, duration, -1, 0.0f, 0.0f); }
void Animator::CrossFadeInFixedTime(int32_t stateHashName, float duration, int32_t layer)
{
    CrossFadeInFixedTime(stateHashName, duration, layer, 0.0f, 0.0f);
}

rt::Ref<Transform> Animator::GetBoneTransform(int32_t humanBoneId)
{
    // The unsigned comparison covers both ends in one test: -1 turns into 4294967295 and is
    // rejected, 55 is rejected, and 54 is the highest id that passes.
    if (static_cast<uint32_t>(humanBoneId) >= static_cast<uint32_t>(kHumanBoneCount))
        rt::RaiseNamed("System", "IndexOutOfRangeException", ("humanBoneId must be below " + std::to_string(kHumanBoneCount)).c_str());
    // Script ids and engine bone indices are two numberings, so the checked id is translated
    // before the lookup.
    return GetBoneTransformInternal(HumanTrait::GetBoneIndexFromMono(humanBoneId));
}
rt::Ref<Transform> Animator::GetBoneTransformInternal(int32_t engineBone)
{
    void* t = ANIM_CALL(void*(void*, int32_t), "ZeruzEngine.Animator::GetBoneTransformInternal(System.Int32)")(this, engineBone);
    // The cast goes through System::Object first because the void* stands for a pointer to that
    // base; casting straight to the derived type would skip any base adjustment. A null pointer
    // stays null through both casts.
    return rt::Ref<Transform>(static_cast<Transform*>(static_cast<System::Object*>(t)));
}
rt::Ref<RuntimeAnimatorController> Animator::get_runtimeAnimatorController()
{
    void* c = ANIM_CALL(AnimObjectGet, "ZeruzEngine.Animator::get_runtimeAnimatorController()")(this);
    return rt::Ref<RuntimeAnimatorController>(static_cast<RuntimeAnimatorController*>(static_cast<System::Object*>(c)));
}
bool Animator::get_hasBoundPlayables() { return ANIM_CALL(AnimIntGet, "ZeruzEngine.Animator::get_hasBoundPlayables()")(this) != 0; }
// Static and without an animator argument: the engine computes the hash, so names hashed here
// agree with the hashes it compares them with.
int32_t Animator::StringToHash(System::String* name)
{
    return ANIM_CALL(int32_t(System::String*), "ZeruzEngine.Animator::StringToHash(System.String)")(name);
}

// Parameters looked up by name use the engine's String calls and are not hashed on this side; the
// overloads taking an id use separate ID calls.
float Animator::GetFloat(System::String* name)
{
    return ANIM_CALL(float(void*, System::String*), "ZeruzEngine.Animator::GetFloatString(System.String)")(this, name);
}
void Animator::SetFloat(System::String* name, float value)
{
    ANIM_CALL(AnimNameFloat, "ZeruzEngine.Animator::SetFloatString(System.String,System.Single)")(this, name, value);
}
void Animator::SetFloat(int32_t id, float value)
{
    ANIM_CALL(void(void*, int32_t, float), "ZeruzEngine.Animator::SetFloatID(System.Int32,System.Single)")(this, id, value);
}
bool Animator::GetBool(System::String* name)
{
    return ANIM_CALL(int32_t(void*, System::String*), "ZeruzEngine.Animator::GetBoolString(System.String)")(this, name) != 0;
}
// The flag is widened to 1 or 0 to fit the int32_t slot of the call type.
void Animator::SetBool(System::String* name, bool value)
{
    ANIM_CALL(AnimNameBool, "ZeruzEngine.Animator::SetBoolString(System.String,System.Boolean)")(this, name, value ? 1 : 0);
}
void Animator::SetBool(int32_t id, bool value)
{
    ANIM_CALL(void(void*, int32_t, int32_t), "ZeruzEngine.Animator::SetBoolID(System.Int32,System.Boolean)")(this, id, value ? 1 : 0);
}
void Animator::SetTrigger(System::String* name) { ANIM_CALL(AnimName, "ZeruzEngine.Animator::SetTriggerString(System.String)")(this, name); }
void Animator::ResetTrigger(System::String* name) { ANIM_CALL(AnimName, "ZeruzEngine.Animator::ResetTriggerString(System.String)")(this, name); }
// Borrows the float setter shape because the signature matches, though this is an action and not a
// property.
void Animator::Update(float deltaTime) { ANIM_CALL(AnimFloatSet, "ZeruzEngine.Animator::Update(System.Single)")(this, deltaTime); }
void Animator::set_keepAnimatorControllerStateOnDisable(bool keep)
{
    ANIM_CALL(AnimIntSet, "ZeruzEngine.Animator::set_keepAnimatorControllerStateOnDisable(System.Boolean)")(this, keep ? 1 : 0);
}

// --- the legacy player -------------------------------------------------------

void AnimationState::set_normalizedTime(float value)
{
    ANIM_CALL(AnimFloatSet, "ZeruzEngine.AnimationState::set_normalizedTime(System.Single)")(this, value);
}
void AnimationState::set_layer(int32_t layer) { ANIM_CALL(AnimIntSet, "ZeruzEngine.AnimationState::set_layer(System.Int32)")(this, layer); }

// The name is resolved by the engine on each call; nothing is cached here, so code that uses one
// state often can keep the returned reference.
rt::Ref<AnimationState> Animation::GetState(System::String* name)
{
    void* s = ANIM_CALL(void*(void*, System::String*), "ZeruzEngine.Animation::GetState(System.String)")(this, name);
    return rt::Ref<AnimationState>(static_cast<AnimationState*>(static_cast<System::Object*>(s)));
}
void Animation::CrossFade(System::String* animation, float fadeLength, PlayMode mode)
{
    ANIM_CALL(void(void*, System::String*, float, int32_t), "ZeruzEngine.Animation::CrossFade(System.String,System.Single,ZeruzEngine.PlayMode)")(
        this, animation, fadeLength, static_cast<int32_t>(mode));
}
// Without a mode the fade uses StopSameLayer, which crosses to the engine as 0.
void Animation::CrossFade(System::String* animation, float fadeLength) { CrossFade(animation, fadeLength, PlayMode::StopSameLayer); }
rt::Ref<AnimationState> Animation::GetStateAtIndex(int32_t index)
{
    void* s = ANIM_CALL(void*(void*, int32_t), "ZeruzEngine.Animation::GetStateAtIndex(System.Int32)")(this, index);
    return rt::Ref<AnimationState>(static_cast<AnimationState*>(static_cast<System::Object*>(s)));
}
int32_t Animation::GetStateCount() { return ANIM_CALL(AnimIntGet, "ZeruzEngine.Animation::GetStateCount()")(this); }
bool Animation::get_animatePhysics() { return ANIM_CALL(AnimIntGet, "ZeruzEngine.Animation::get_animatePhysics()")(this) != 0; }
// Each call makes a new enumerator positioned before the first state, so nested loops over one
// player do not disturb each other.
rt::Ref<AnimationEnumerator> Animation::GetEnumerator() { return rt::New<AnimationEnumerator>(this); }

void AnimationEnumerator::Ctor(Animation* outer)
{
    m_Outer = outer;
    // -1 means before the first state, because MoveNext increments before it tests.
    m_CurrentIndex = -1;
}
bool AnimationEnumerator::MoveNext()
{
    // The count is asked for on every step, so states added or removed during the walk change
    // where it ends. With two states the index goes 0, 1, 2 and the results are true, true, false.
    const int32_t count = m_Outer->GetStateCount();
    ++m_CurrentIndex;
    return m_CurrentIndex < count;
}
// Fetches the state anew on every read and passes the index as it stands, so a read belongs after
// a MoveNext that returned true.
rt::Ref<System::Object> AnimationEnumerator::get_Current() { return rt::Ref<System::Object>(m_Outer->GetStateAtIndex(m_CurrentIndex).Get()); }
void AnimationEnumerator::Reset() { m_CurrentIndex = -1; }

// Maps a script bone id to the engine's index. The range test sits in GetBoneTransform, not here,
// so a direct caller brings its own valid id.
int32_t HumanTrait::GetBoneIndexFromMono(int32_t humanId)
{
    return ANIM_CALL(int32_t(int32_t), "ZeruzEngine.HumanTrait::GetBoneIndexFromMono(System.Int32)")(humanId);
}
}  // namespace ZeruzEngine
