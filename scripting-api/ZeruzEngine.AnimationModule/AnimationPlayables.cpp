/*
 * Gives eight typed animation playables their checked constructor and null value through one
 * macro, and registers them together with the output type. A handle passes the type check before
 * it is stored. The controller playable can also take its handle after construction.
 */
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationPlayables.h"

#include "platform/managed/ManagedRuntime.h"

// Names are fully qualified, so the macro has to be used at global scope. The check comes before
// the assignment, so a handle that raises is never stored.
#define ZERUZ_ANIMATION_PLAYABLE_VALUE_BODY(Name)                                                  \
    ZeruzEngine::Animations::Name::Name(Playables::PlayableHandle handle)                          \
    {                                                                                              \
        Playables::CheckPlayableHandleType(handle, rt::ClassOf<Name>());                           \
        m_Handle = handle;                                                                         \
    }                                                                                              \
    ZeruzEngine::Animations::Name ZeruzEngine::Animations::Name::get_Null()                        \
    {                                                                                              \
        return Name(Playables::PlayableHandle::get_Null());                                        \
    }                                                                                              \
    ZERUZ_REGISTER(ZeruzEngine::Animations::Name)

ZERUZ_ANIMATION_PLAYABLE_VALUE_BODY(AnimationClipPlayable)
ZERUZ_ANIMATION_PLAYABLE_VALUE_BODY(AnimationMixerPlayable)
ZERUZ_ANIMATION_PLAYABLE_VALUE_BODY(AnimationLayerMixerPlayable)
ZERUZ_ANIMATION_PLAYABLE_VALUE_BODY(AnimationPosePlayable)
ZERUZ_ANIMATION_PLAYABLE_VALUE_BODY(AnimationMotionXToDeltaPlayable)
ZERUZ_ANIMATION_PLAYABLE_VALUE_BODY(AnimationOffsetPlayable)
ZERUZ_ANIMATION_PLAYABLE_VALUE_BODY(AnimationRemoveScalePlayable)
ZERUZ_ANIMATION_PLAYABLE_VALUE_BODY(AnimatorControllerPlayable)
ZERUZ_REGISTER(ZeruzEngine::Animations::AnimationPlayableOutput)

void ZeruzEngine::Animations::AnimatorControllerPlayable::SetHandle(Playables::PlayableHandle handle)
{
    // Only a valid handle blocks the call; a value made from the null handle can still be given
    // one.
    if (m_Handle.IsValid())
        rt::RaiseNamed("System", "InvalidOperationException", "Cannot call SetHandle on an AnimatorControllerPlayable that is already valid.");
    // Same check as the constructor makes, so this route cannot bring in another playable class.
    Playables::CheckPlayableHandleType(handle, rt::ClassOf<AnimatorControllerPlayable>());
    m_Handle = handle;
}
