// Calling an animation event's method on the script components of the game
// object that plays the clip.
#pragma once
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;

// False when the game object is not active in the hierarchy.  Every script
// component with an instance method of the event's name receives it, in
// component order; the argument is chosen by the method's one parameter.
bool FireAnimationEvent(const AnimationEvent& event, GameObject& target);

// The managed event class and its maker, installed by the scripting API that
// defines the class; without one, a method taking the event is refused.
struct ManagedAnimationEventMaker
{
    ScriptingClassPtr (*eventClass)() = nullptr;
    ScriptingObjectPtr (*make)(const AnimationEvent& event) = nullptr;
};
void SetManagedAnimationEventMaker(const ManagedAnimationEventMaker* maker);
