// The typed values of the animation playables and of the animation output:
// one playable handle each, equal when the handles are, with a null value,
// and a check that a handle given to one belongs to a playable of its kind.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationEvent.h"
#include "scripting-api/ZeruzEngine.CoreModule/Playables/PlayableHandle.h"

// A valid handle of another playable class raises InvalidCastException.
#define ZERUZ_ANIMATION_PLAYABLE_VALUE(Name)                                                                                   \
    struct Name                                                                                                                \
    {                                                                                                                          \
        Playables::PlayableHandle m_Handle;                                                                                    \
        Name() = default;                                                                                                      \
        explicit Name(Playables::PlayableHandle handle);                                                                       \
        Playables::PlayableHandle GetHandle() const { return m_Handle; }                                                       \
        bool Equals(Name other) const { return Playables::PlayableHandle::op_Equality(m_Handle, other.m_Handle); }             \
        static Name get_Null();                                                                                                \
        ZERUZ_STRUCT(Name, ZERUZ_ANIMATION_MODULE, "ZeruzEngine.Animations", #Name, false)                                     \
        {                                                                                                                      \
            b.Field("m_Handle", &Name::m_Handle, rt::kFieldPrivate).Method<&Name::GetHandle>("GetHandle").Method<&Name::get_Null>("get_Null"); \
        }                                                                                                                      \
    };

namespace ZeruzEngine::Animations
{
ZERUZ_ANIMATION_PLAYABLE_VALUE(AnimationClipPlayable)
ZERUZ_ANIMATION_PLAYABLE_VALUE(AnimationMixerPlayable)
ZERUZ_ANIMATION_PLAYABLE_VALUE(AnimationLayerMixerPlayable)
ZERUZ_ANIMATION_PLAYABLE_VALUE(AnimationPosePlayable)
ZERUZ_ANIMATION_PLAYABLE_VALUE(AnimationMotionXToDeltaPlayable)
ZERUZ_ANIMATION_PLAYABLE_VALUE(AnimationOffsetPlayable)
ZERUZ_ANIMATION_PLAYABLE_VALUE(AnimationRemoveScalePlayable)

// The controller playable's value can also be given its handle once, while
// it holds none that is valid.
struct AnimatorControllerPlayable
{
    Playables::PlayableHandle m_Handle;
    AnimatorControllerPlayable() = default;
    explicit AnimatorControllerPlayable(Playables::PlayableHandle handle);
    Playables::PlayableHandle GetHandle() const { return m_Handle; }
    // InvalidOperationException when the value already holds a valid handle.
    void SetHandle(Playables::PlayableHandle handle);
    bool Equals(AnimatorControllerPlayable other) const { return Playables::PlayableHandle::op_Equality(m_Handle, other.m_Handle); }
    static AnimatorControllerPlayable get_Null();
    ZERUZ_STRUCT(AnimatorControllerPlayable, ZERUZ_ANIMATION_MODULE, "ZeruzEngine.Animations", "AnimatorControllerPlayable", false)
    {
        b.Field("m_Handle", &AnimatorControllerPlayable::m_Handle, rt::kFieldPrivate)
            .Method<&AnimatorControllerPlayable::GetHandle>("GetHandle")
            .Method<&AnimatorControllerPlayable::SetHandle>("SetHandle")
            .Method<&AnimatorControllerPlayable::get_Null>("get_Null");
    }
};

// The animation output's value.  An output handle carries no playable
// class, so it is taken as given.
struct AnimationPlayableOutput
{
    Playables::PlayableHandle m_Handle;
    AnimationPlayableOutput() = default;
    explicit AnimationPlayableOutput(Playables::PlayableHandle handle) : m_Handle(handle) {}
    Playables::PlayableHandle GetHandle() const { return m_Handle; }
    bool Equals(AnimationPlayableOutput other) const { return Playables::PlayableHandle::op_Equality(m_Handle, other.m_Handle); }
    static AnimationPlayableOutput get_Null() { return AnimationPlayableOutput(Playables::PlayableHandle::get_Null()); }
    ZERUZ_STRUCT(AnimationPlayableOutput, ZERUZ_ANIMATION_MODULE, "ZeruzEngine.Animations", "AnimationPlayableOutput", false)
    {
        b.Field("m_Handle", &AnimationPlayableOutput::m_Handle, rt::kFieldPrivate)
            .Method<&AnimationPlayableOutput::GetHandle>("GetHandle")
            .Method<&AnimationPlayableOutput::get_Null>("get_Null");
    }
};
}  // namespace ZeruzEngine::Animations
