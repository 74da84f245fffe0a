// The engine side of the animation module's internal calls: each turns the
// managed object into its native one (an empty NullReferenceException when
// there is none) and forwards to one operation of the component.
#include <cstring>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The managed transition record: the native one with its bools as ints.
struct AnimatorTransitionInfoRecord
{
    // Eight fields of 4 bytes, 32 in all, copied as raw bytes into the managed record. Their order
    // and widths must match the managed side.
    int32_t fullPath;
    int32_t userName;
    int32_t name;
    // An int rather than a bool, because a native bool usually takes one byte and would shift the
    // fields after it.
    int32_t hasFixedDuration;
    float duration;
    float normalizedTime;
    int32_t anyState;
    int32_t transitionType;
};

template<class T, class R, class F>
R AnimationSelfCall(ScriptingObjectPtr self, R fallback, F&& f)
{
    // The callable runs just when the managed object has a native one of type T. Otherwise the
    // exception slot goes to BindingSelf and the fallback is returned, so the fallback is merely a
    // filler value of the right type.
    return BindingCall([&](ScriptingExceptionPtr* exception) -> R {
        T* native = BindingSelf<T>(self, exception);
        return native ? f(*native) : fallback;
    });
}

// Wraps the statements in a lambda that sees the native animator as a and the caller's arguments
// by reference. The calling function's parameter must be named self. The body is variadic so that
// commas in it don't split it into macro arguments.
#define ANIMATOR_CALL(R, Fallback, ...) AnimationSelfCall<Animator, R>(self, Fallback, [&](Animator & a) -> R { __VA_ARGS__; })

// Parameter names are hashed on every call: an ASCII name (the usual case)
// is hashed straight from its UTF-16 text in small chunks, with no engine
// string made; anything else goes through the UTF-8 conversion.
int32_t HashOfScriptName(ScriptingStringPtr name)
{
    // A null name hashes to 0, the same as an empty one.
    if (name == nullptr)
        return 0;
    const int length = ScriptingStringLength(name);
    const char16_t* chars = ScriptingStringChars(name);
    uint32_t crc = Crc32Begin();
    // A fixed buffer on the stack keeps long names free of allocation: 150 characters are fed as
    // 64, 64 and 22.
    uint8_t chunk[64];
    int i = 0;
    while (i < length)
    {
        size_t n = 0;
        for (; n < sizeof chunk && i < length; ++n, ++i)
        {
            // Units below 0x80 are the same single byte in UTF-8, so the narrowing below loses
            // nothing. A zero inside the name also leaves this path, since the other one works on
            // a C string.
            if (chars[i] >= 0x80 || chars[i] == 0)
            {
                ScriptingStringArgument text(name);
                // Gives up the checksum built so far and hashes the whole name from its start,
                // even when earlier chunks were already fed.
                return Animator::StringToHash(text.ToCString());
            }
            chunk[n] = static_cast<uint8_t>(chars[i]);
        }
        crc = Crc32Feed(crc, chunk, n);
    }
    // The cast keeps the 32 bits, so hashes above 0x7FFFFFFF come out negative; 0x80000000 becomes
    // -2147483648. Callers should compare ids for equality and not test their sign.
    return length == 0 ? 0 : static_cast<int32_t>(Crc32End(crc));
}

// Animator
int32_t Animator_get_isHuman(ScriptingObjectPtr self) { return ANIMATOR_CALL(int32_t, 0, return BindingBoolResult(a.IsHuman())); }
void Animator_set_applyRootMotion(ScriptingObjectPtr self, int32_t on)
{
    // The setter is called just on a real change, so a script may assign the same value each frame
    // without setting it again. Any nonzero number counts as on, so 2 equals 1 here.
    ANIMATOR_CALL(int, 0, if (a.GetApplyRootMotion() != (on != 0)) a.SetApplyRootMotion(on != 0); return 0);
}
int32_t Animator_get_updateMode(ScriptingObjectPtr self) { return ANIMATOR_CALL(int32_t, 0, return a.GetUpdateMode()); }
int32_t Animator_get_layerCount(ScriptingObjectPtr self) { return ANIMATOR_CALL(int32_t, 0, return a.GetLayerCount()); }
int32_t Animator_GetLayerIndex(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The fallback is -1, as 0 would be a valid layer index. The converted text lives until the
    // lambda ends, which covers the use of its C string.
    return ANIMATOR_CALL(int32_t, -1, ScriptingStringArgument text(name); return a.GetLayerIndex(text.ToCString()));
}
void Animator_SetLayerWeight(ScriptingObjectPtr self, int32_t layer, float weight) { ANIMATOR_CALL(int, 0, a.SetLayerWeight(layer, weight); return 0); }
int32_t Animator_GetAnimatorStateInfo(ScriptingObjectPtr self, int32_t layer, int32_t which, void* record)
{
    // Returns 0 and leaves the caller's record untouched when there is no state info to give. On
    // success exactly 36 bytes are written, so the record must have room for them; the assert
    // stops the build if the native struct changes size.
    return ANIMATOR_CALL(int32_t, 0, {
        AnimationStateInfo info;
        if (!a.GetAnimatorStateInfo(layer, which, info))
            return 0;
        static_assert(sizeof(AnimationStateInfo) == 36, "the managed state record has nine 4-byte fields");
        std::memcpy(record, &info, sizeof info);
        return 1;
    });
}
int32_t Animator_GetAnimatorTransitionInfo(ScriptingObjectPtr self, int32_t layer, void* record)
{
    // The native struct is not copied directly as the state info is: its bools are widened to ints
    // and its hashes become signed with the same bits. The managed record is written in one copy
    // at the end, so a failed query leaves it as it was.
    return ANIMATOR_CALL(int32_t, 0, {
        AnimatorTransitionInfo info;
        if (!a.GetAnimatorTransitionInfo(layer, info))
            return 0;
        AnimatorTransitionInfoRecord out = {static_cast<int32_t>(info.fullPathHash), static_cast<int32_t>(info.userNameHash),
            static_cast<int32_t>(info.nameHash), info.hasFixedDuration ? 1 : 0, info.duration, info.normalizedTime, info.anyState ? 1 : 0,
            info.transitionType};
        std::memcpy(record, &out, sizeof out);
        return 1;
    });
}
int32_t Animator_IsInTransition(ScriptingObjectPtr self, int32_t layer) { return ANIMATOR_CALL(int32_t, 0, return BindingBoolResult(a.IsInTransition(layer))); }
void Animator_set_speed(ScriptingObjectPtr self, float speed) { ANIMATOR_CALL(int, 0, a.SetSpeed(speed); return 0); }
void Animator_Play(ScriptingObjectPtr self, int32_t hash, int32_t layer, float time)
{
    // A cross-fade without a fade: time goes where CrossFade passes its offset, and both the
    // duration and the transition time are 0. The native call takes the layer before the hash, the
    // reverse of the managed order.
    ANIMATOR_CALL(int, 0, a.GotoState(layer, hash, time, 0.0f, 0.0f); return 0);
}
void Animator_PlayInFixedTime(ScriptingObjectPtr self, int32_t hash, int32_t layer, float time)
{
    // As Play, but through the fixed-time variant, so the time value is read in that call's unit.
    ANIMATOR_CALL(int, 0, a.GotoStateInFixedTime(layer, hash, time, 0.0f, 0.0f); return 0);
}
void Animator_CrossFade(ScriptingObjectPtr self, int32_t hash, float duration, int32_t layer, float offset, float transition)
{
    // The arguments are reordered, and as most are floats the compiler would not catch a swap.
    // Duration 0.25, layer 1, offset 0.5 and transition 0 arrive as layer 1, the hash, 0.5, 0.25,
    // 0.
    ANIMATOR_CALL(int, 0, a.GotoState(layer, hash, offset, duration, transition); return 0);
}
void Animator_CrossFadeInFixedTime(ScriptingObjectPtr self, int32_t hash, float duration, int32_t layer, float offset, float transition)
{
    ANIMATOR_CALL(int, 0, a.GotoStateInFixedTime(layer, hash, offset, duration, transition); return 0);
}
ScriptingObjectPtr Animator_GetBoneTransformInternal(ScriptingObjectPtr self, int32_t bone)
{
    // The bone number is passed on unchecked here; its range is left to the animator and the
    // managed caller.
    return ANIMATOR_CALL(ScriptingObjectPtr, nullptr, return BindingObjectResult(a.GetBoneTransform(bone)));
}
ScriptingObjectPtr Animator_get_runtimeAnimatorController(ScriptingObjectPtr self)
{
    return ANIMATOR_CALL(ScriptingObjectPtr, nullptr, return BindingObjectResult(a.GetRuntimeAnimatorController()));
}
int32_t Animator_get_hasBoundPlayables(ScriptingObjectPtr self) { return ANIMATOR_CALL(int32_t, 0, return BindingBoolResult(a.HasBoundPlayables())); }
// Needs no animator. The result can be passed to the ID calls below and gives the same parameter
// as passing the name itself.
int32_t Animator_StringToHash(ScriptingStringPtr name) { return HashOfScriptName(name); }
// Parameter failures show only in the status, which nothing reports.
void Animator_SetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    // The name is hashed inside the lambda, so a missing animator costs no hashing. The returned
    // status ends with the lambda's result, which is dropped.
    ANIMATOR_CALL(int, 0, return a.SetFloat(HashOfScriptName(name), value));
}
// Skips the hashing, which makes it the cheaper call for a parameter set each frame.
void Animator_SetFloatID(ScriptingObjectPtr self, int32_t id, float value) { ANIMATOR_CALL(int, 0, return a.SetFloat(id, value)); }
float Animator_GetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The status is dropped and v starts at 0, so a read that writes nothing, as for an unknown
    // name, returns 0. Scripts can't tell this from a stored 0.
    return ANIMATOR_CALL(float, 0.0f, float v = 0.0f; a.GetFloat(HashOfScriptName(name), v); return v);
}
void Animator_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t value)
{
    ANIMATOR_CALL(int, 0, return a.SetBool(HashOfScriptName(name), value != 0));
}
// The managed bool arrives as an int; any nonzero value sets the parameter to true.
void Animator_SetBoolID(ScriptingObjectPtr self, int32_t id, int32_t value) { ANIMATOR_CALL(int, 0, return a.SetBool(id, value != 0)); }
int32_t Animator_GetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // Starts from false for the same reason as the float read: a parameter that can't be read
    // looks like one that is off.
    return ANIMATOR_CALL(int32_t, 0, bool v = false; a.GetBool(HashOfScriptName(name), v); return BindingBoolResult(v));
}
void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name) { ANIMATOR_CALL(int, 0, return a.SetTrigger(HashOfScriptName(name))); }
void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ANIMATOR_CALL(int, 0, return a.ResetTrigger(HashOfScriptName(name)));
}
void Animator_Update(ScriptingObjectPtr self, float delta) { ANIMATOR_CALL(int, 0, a.Update(delta); return 0); }
void Animator_set_keepAnimatorControllerStateOnDisable(ScriptingObjectPtr self, int32_t on)
{
    // Passed on each time, without the comparison that set_applyRootMotion makes first.
    ANIMATOR_CALL(int, 0, a.SetKeepAnimatorControllerStateOnDisable(on != 0); return 0);
}

// The managed caller keeps the number in 0..54.
int32_t HumanTrait_GetBoneIndexFromMono(int32_t bone) { return HumanTrait::GetBoneIndexFromMono(bone); }

// Clips and motions
float AnimationClip_get_length(ScriptingObjectPtr self) { return AnimationSelfCall<AnimationClip, float>(self, 0.0f, [](AnimationClip& c) { return c.GetLength(); }); }
int32_t Motion_get_isLooping(ScriptingObjectPtr self)
{
    // Clips are the only motions that loop.
    return AnimationSelfCall<Motion, int32_t>(self, 0, [](Motion& m) {
        // The cast gives null for a motion that is not a clip, and that yields false instead of an
        // error.
        const AnimationClip* clip = dynamic_cast<const AnimationClip*>(&m);
        return BindingBoolResult(clip != nullptr && clip->IsLooping());
    });
}

// The legacy player
ScriptingObjectPtr LegacyStateWrapper(AnimationState* state)
{
    // A lookup that finds no state reaches the script as null, with no exception.
    if (state == nullptr)
        return nullptr;
    // Looked up on first use and kept for later calls. While the lookup yields null, the next call
    // tries again.
    static ScriptingClassPtr s_Class = nullptr;
    if (s_Class == nullptr)
        s_Class = GetScriptingClass("ZeruzEngine.AnimationModule.dll", "ZeruzEngine", "AnimationState");
    // The handle is stored in the state, so asking for the same state again can return the wrapper
    // it already has.
    return GetOrCreateTrackedReferenceWrapper(&state->GetScriptingHandle(), s_Class);
}

ScriptingObjectPtr Animation_GetState(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return AnimationSelfCall<Animation, ScriptingObjectPtr>(self, nullptr, [&](Animation& a) {
        ScriptingStringArgument text(name);
        // The wrapper is made while the animation is known to exist; the text is needed just for
        // the lookup.
        return LegacyStateWrapper(a.GetState(text.ToCoreString()));
    });
}
void Animation_CrossFade(ScriptingObjectPtr self, ScriptingStringPtr name, float fadeLength, int32_t mode)
{
    AnimationSelfCall<Animation, int>(self, 0, [&](Animation& a) {
        ScriptingStringArgument text(name);
        a.CrossFade(text.ToCoreString(), fadeLength, mode);
        // The helper needs a result type, so calls that return nothing give back a dummy 0.
        return 0;
    });
}
ScriptingObjectPtr Animation_GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    // Uses BindingCall directly, since it needs the exception slot for an error of its own, which
    // AnimationSelfCall does not pass on.
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        Animation* a = BindingSelf<Animation>(self, exception);
        if (a == nullptr)
            return nullptr;
        // With 3 states, 0 to 2 pass while 3 and -1 raise. The sign is tested before the cast,
        // which would turn -1 into a huge unsigned number.
        if (index < 0 || static_cast<size_t>(index) >= a->GetStateCount())
        {
            *exception = CreateZeruzException("Animation State out of bounds!");
            // The exception is handed back through the slot, so the lambda returns normally and
            // its locals are cleaned up.
            return nullptr;
        }
        return LegacyStateWrapper(a->GetStateAtIndex(static_cast<size_t>(index)));
    });
}
int32_t Animation_GetStateCount(ScriptingObjectPtr self)
{
    // The count is narrowed to the managed int, the same type Animation_GetStateAtIndex takes, so
    // a script can loop from 0 up to it.
    return AnimationSelfCall<Animation, int32_t>(self, 0, [](Animation& a) { return static_cast<int32_t>(a.GetStateCount()); });
}
int32_t Animation_get_animatePhysics(ScriptingObjectPtr self)
{
    return AnimationSelfCall<Animation, int32_t>(self, 0, [](Animation& a) { return BindingBoolResult(a.GetAnimatePhysics()); });
}

// A state's wrapper holds the state itself; a released state left null.
AnimationState& LegacyStateSelf(ScriptingObjectPtr self)
{
    // The wrapper's first field is read as the native pointer itself, so this path needs no
    // BindingSelf.
    AnimationState* state = static_cast<AnimationState*>(GetFirstFieldPointer(self));
    // Raises on the spot instead of filling an exception slot. The return below relies on the
    // raise not coming back, as it would otherwise dereference null.
    if (state == nullptr)
        RaiseNullReferenceExceptionFormatted("%s", "GetRef");
    return *state;
}
// State setters run outside BindingCall and have no fallback: a released state raises before the
// setter is reached.
void AnimationState_set_normalizedTime(ScriptingObjectPtr self, float value) { LegacyStateSelf(self).SetNormalizedTime(value); }
void AnimationState_set_layer(ScriptingObjectPtr self, int32_t layer) { LegacyStateSelf(self).SetLayer(layer); }
}  // namespace

// The functions above have internal linkage, so these entries are how managed code reaches them.
// Each text must spell the managed type and method exactly, and the function's parameters must
// follow the managed declaration in order and width. A new binding needs its own entry here.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::get_isHuman", Animator_get_isHuman)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::set_applyRootMotion", Animator_set_applyRootMotion)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::get_updateMode", Animator_get_updateMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::get_layerCount", Animator_get_layerCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::GetLayerIndex", Animator_GetLayerIndex)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::SetLayerWeight", Animator_SetLayerWeight)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::GetAnimatorStateInfo", Animator_GetAnimatorStateInfo)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::GetAnimatorTransitionInfo", Animator_GetAnimatorTransitionInfo)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::IsInTransition", Animator_IsInTransition)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::set_speed", Animator_set_speed)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::Play", Animator_Play)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::PlayInFixedTime", Animator_PlayInFixedTime)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::CrossFade", Animator_CrossFade)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::CrossFadeInFixedTime", Animator_CrossFadeInFixedTime)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::GetBoneTransformInternal", Animator_GetBoneTransformInternal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.HumanTrait::GetBoneIndexFromMono", HumanTrait_GetBoneIndexFromMono)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::get_runtimeAnimatorController", Animator_get_runtimeAnimatorController)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::get_hasBoundPlayables", Animator_get_hasBoundPlayables)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::StringToHash", Animator_StringToHash)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::SetFloatString", Animator_SetFloatString)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::SetFloatID", Animator_SetFloatID)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::GetFloatString", Animator_GetFloatString)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::SetBoolString", Animator_SetBoolString)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::SetBoolID", Animator_SetBoolID)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::GetBoolString", Animator_GetBoolString)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::SetTriggerString", Animator_SetTriggerString)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::ResetTriggerString", Animator_ResetTriggerString)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::Update", Animator_Update)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animator::set_keepAnimatorControllerStateOnDisable", Animator_set_keepAnimatorControllerStateOnDisable)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationClip::get_length", AnimationClip_get_length)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Motion::get_isLooping", Motion_get_isLooping)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animation::GetState", Animation_GetState)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animation::CrossFade", Animation_CrossFade)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animation::GetStateAtIndex", Animation_GetStateAtIndex)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animation::GetStateCount", Animation_GetStateCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Animation::get_animatePhysics", Animation_get_animatePhysics)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationState::set_normalizedTime", AnimationState_set_normalizedTime)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationState::set_layer", AnimationState_set_layer)
