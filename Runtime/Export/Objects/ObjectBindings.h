// What the object binding units share.  Main thread.
#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;

// Adds a component of the managed class named by the type: a script
// component for a script class, else the engine type of the same name.
// Refusals are logged and answer null.
Zeruz::Component* AddComponentForScripting(GameObject& gameObject, ScriptingObjectPtr type);
