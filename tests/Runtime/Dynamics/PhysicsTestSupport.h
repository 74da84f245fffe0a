// The physics tests' world: the engine's classes with the physics classes,
// the scripting manager over the test scripts ("Game.dll"), a time manager
// on a virtual clock (50 frames a second, one fixed step each), the job
// queue and the player loop with the player's and the physics module's
// steps.  Scripts record the messages physics sends them.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingTypes.h"

namespace physicstest
{
struct LoggedEntry
{
    std::string message;
    int mode;
    int instanceID;
};

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    const std::vector<LoggedEntry>& Entries() const;
    size_t CountContaining(const std::string& fragment) const;
};

// "<game object>.<message>" entries in arrival order.
std::vector<std::string>& Events();
std::string Joined();
void Record(const std::string& entry);

void Frame();
void Frames(int count);
GameObject* MakeGameObject(const char* name, const Vector3f& position = Vector3f());
template<class T>
T* Add(GameObject& go)
{
    T* c = static_cast<T*>(Object::Produce(nullptr, TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    c->Reset();
    const int32_t id = c->GetInstanceID();
    go.AppendComponent(c);
    return static_cast<T*>(Object::IDToPointer(id));
}
MonoBehaviour* AddScript(GameObject& go, ScriptingClassPtr klass);
void ResetWorld();
}  // namespace physicstest
