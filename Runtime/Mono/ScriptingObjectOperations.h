// Engine operations that act on engine objects in the scripts' terms.
// Main thread.
#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/String.h"

class GameObject;

// Sends a named message to every script component of an active game
// object, in component order; true when at least one script received it.
// A receiver that destroys the game object ends the send.
bool GameObjectSendMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
bool GameObjectSendMessage(GameObject& gameObject, const core::string& methodName, ScriptingObjectPtr argument);
