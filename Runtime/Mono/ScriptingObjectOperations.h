// Engine operations that act on engine objects in the scripts' terms.
// Main thread.
#pragma once
#include <cstdint>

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

// Unloads one asset loaded from a file (it stays loadable from there); run-
// time objects, game objects and components are refused in the log.
void ScriptingUnloadAsset(Object* object);
// A new script object (a behaviour without a game object) of the type's
// class; with runAwake it is reset and awoken as made from code.  Null for
// a null or unknown type.
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr typeObject, bool runAwake);
// Gives a script object that a script made with `new` its engine object
// (with a warning); nothing when it already has one.
void BindScriptableObjectCreatedWithNew(ScriptingObjectPtr wrapper);

// A playable handle: the graph's record and the version it was made with.
// The playable graph installs the operations behind the handle check; until
// one does, every handle is the null playable.
struct PlayableHandle
{
    void* record = nullptr;
    uint32_t version = 0;
};
struct PlayableHandleOperations
{
    bool (*isNullRecord)(const void* record) = nullptr;
    // The record exists and its version is the handle's with bit 0 cleared.
    bool (*isValid)(const PlayableHandle& handle) = nullptr;
    ScriptingClassPtr (*playableClass)(const PlayableHandle& handle) = nullptr;
};
void SetPlayableHandleOperations(const PlayableHandleOperations* operations);
const PlayableHandleOperations* GetPlayableHandleOperations();
// The System.Type of the playable's class; null with the check's exception
// (ArgumentNullException for the null playable, ArgumentException for a
// stale handle) in the out slot.
ScriptingObjectPtr PlayableHandleGetPlayableType(const PlayableHandle& handle, ScriptingExceptionPtr* exception);

// Delayed calls by name of a behaviour's parameterless script method.
void InvokeDelayed(Behaviour& behaviour, const char* methodName, float delay, float repeatRate);
void CancelInvoke(Behaviour& behaviour, const char* methodName);
void CancelAllInvokes(Behaviour& behaviour);
bool IsInvokingAny(Behaviour& behaviour);
bool IsInvoking(Behaviour& behaviour, const char* methodName);
