// Calling an animation event's method on the script components of the game
// object that plays the clip.
#pragma once
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;
struct ScriptingGCHandle;

// What fired an event, for the scripts that take the whole event: a legacy
// state (the record of its script wrapper), or an animator state with its
// state record (nine 32-bit values) and clip record (clip instance ID and
// weight).  All null when neither.  Valid for the one dispatch only.
struct AnimationEventSender
{
    ScriptingGCHandle* legacyState = nullptr;
    const void* animatorStateInfo = nullptr;
    const void* animatorClipInfo = nullptr;
};

// False when the game object is not active in the hierarchy.  Every script
// component with an instance method of the event's name receives it, in
// component order; the argument is chosen by the method's one parameter.
bool FireAnimationEvent(const AnimationEvent& event, GameObject& target);
bool FireAnimationEvent(const AnimationEvent& event, GameObject& target, const AnimationEventSender& sender);

// The managed event class and its maker, installed by the scripting API that
// defines the class; without one, a method taking the event is refused.
struct ManagedAnimationEventMaker
{
    ScriptingClassPtr (*eventClass)() = nullptr;
    ScriptingObjectPtr (*make)(const AnimationEvent& event, const AnimationEventSender& sender) = nullptr;
};
void SetManagedAnimationEventMaker(const ManagedAnimationEventMaker* maker);
