// The behaviour tests' world: the object model with real transforms, the
// scripting manager awake over the test scripts ("Game.dll"), the delayed
// call manager, a time manager on a virtual clock (50 frames a second, one
// fixed step per frame) and the player loop with the player's own steps.
// Test scripts record what the engine calls on them and run actions the
// test attaches to (game object name, method).
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "platform/managed/ManagedObject.h"

namespace behaviourtest
{
struct LoggedEntry
{
    std::string message;
    int mode;
    int instanceID;
};

// Captures the log while alive.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    const std::vector<LoggedEntry>& Entries() const;
    size_t Count(const std::string& exact) const;
    size_t CountContaining(const std::string& fragment) const;
};

// "<name>.<Method>" entries in call order; a frame boundary is "--".
std::vector<std::string>& Events();
void ClearEvents();
void Record(const std::string& entry);
std::string Joined();

typedef std::function<void(MonoBehaviour&)> Action;
// Runs when the behaviour on the game object of that name reaches the method.
void SetAction(const std::string& key, Action action);
void ClearActions();
// Called by the scripts: records and runs the attached action.
void Reached(void* cachedPtr, const char* method);

// One frame of the player loop; marks the boundary in the event list.
void Frame();
void Frames(int count);

// A new active game object with a Transform.
GameObject* MakeGameObject(const char* name, bool active = true);
// A behaviour of the script class on the game object, awake as adding it
// makes it; the class's script asset gets the execution order when given.
MonoBehaviour* AddScript(GameObject& gameObject, ScriptingClassPtr klass, bool enabled = true, int executionOrder = 0);
template<class T>
ScriptingClassPtr ClassOf()
{
    return rt::ClassOf<T>();
}
void Destroy(Object* object);
// Empties the world between tests: every game object is destroyed and the
// pending delayed calls are cleared.
void ResetWorld();
}  // namespace behaviourtest
