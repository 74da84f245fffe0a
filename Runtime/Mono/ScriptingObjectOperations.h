// Engine operations that act on engine objects in the scripts' terms.
// Main thread.
#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/String.h"

class Behaviour;
class GameObject;
class Object;

// Sends a named message to every script component of an active game
// object, in component order; true when at least one script received it.
// A receiver that destroys the game object ends the send.
bool GameObjectSendMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
bool GameObjectSendMessage(GameObject& gameObject, const core::string& methodName, ScriptingObjectPtr argument);

// Destroys the object now unless destruction is refused at this time; the
// exception out is always left null.
void ScriptingDestroyImmediate(Object* object, ScriptingExceptionPtr* exception);
// Destroys the object behind the instance ID after the delay (seconds); with
// no delay its behaviours (and those of its direct children's game objects)
// are disabled at once.
void ScriptingDestroyDelayed(int32_t instanceID, float delay);

// Delayed calls by name of a behaviour's parameterless script method.
void InvokeDelayed(Behaviour& behaviour, const char* methodName, float delay, float repeatRate);
void CancelInvoke(Behaviour& behaviour, const char* methodName);
void CancelAllInvokes(Behaviour& behaviour);
bool IsInvokingAny(Behaviour& behaviour);
bool IsInvoking(Behaviour& behaviour, const char* methodName);
