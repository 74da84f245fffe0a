// The scripting host's test environment: the object model with the engine's
// own script component (MonoBehaviour), the managed runtime started, and a scripting manager
// whose awake brought the domain up.  Log entries are captured on demand.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/SerializableManagedRef.h"

namespace monotest
{
struct LoggedEntry
{
    std::string message;
    int mode;
    int instanceID;
    int identifier;
    std::string strippedStacktrace;
    std::string stacktrace;
};

// Captures every log entry while alive and keeps them off the console.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    const std::vector<LoggedEntry>& Entries() const;
    size_t CountContaining(const std::string& fragment) const;
};

// The entries logged while the environment brought the domain up.
const std::vector<LoggedEntry>& DomainStartEntries();

// An engine type with no managed class of its own.
class TestInternalManager : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(TestInternalManager)
public:
    explicit TestInternalManager(MemLabelId label) : GlobalGameManager(label) {}
};

class TestCamera : public Behaviour
{
    ZERUZ_OBJECT_TYPE(TestCamera)
public:
    explicit TestCamera(MemLabelId label) : Behaviour(label) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// A Transform-kind component with a parent and ordered children; a null
// child stands for a child whose game object is still loading.
class TestTransform : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(TestTransform)
public:
    explicit TestTransform(MemLabelId label) : Zeruz::Component(label) {}
    void SetParent(TestTransform* parent);
    TestTransform* parent = nullptr;
    std::vector<TestTransform*> children;
    bool loadingChild = false;
};

// An engine component whose managed class implements an interface.
class TestCollider : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(TestCollider)
public:
    explicit TestCollider(MemLabelId label) : Zeruz::Component(label) {}
};

// A script component type that marks itself a managed-object host.
class TestHostBehaviour : public Behaviour
{
    ZERUZ_OBJECT_TYPE(TestHostBehaviour)
public:
    explicit TestHostBehaviour(MemLabelId label) : Behaviour(label) {}
    bool IsScriptComponent() const override { return true; }
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// A script reference whose instance is its host's wrapper and whose
// invalid-script text is the script type's own warning.
class TestScriptRef : public ObjectStoredSerializableManagedRef
{
public:
    std::string GetInvalidScriptMessage() const override
    {
        const char* format = GetScriptTypeWarning(GetScriptType());
        if (format == nullptr)
            return std::string();
        std::string text(format);
        const size_t at = text.find("%s");
        return at == std::string::npos ? text : text.replace(at, 2, GetScriptClassName());
    }
};

template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(nullptr, TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}
// A game object with a transform, active unless told otherwise.
GameObject* MakeGameObject(const char* name, TestTransform** transform = nullptr, bool active = true);
void DestroyGameObject(GameObject* gameObject);

MonoManager& Manager();

// Engine classes a test program needs beside the environment's own: the
// environment registers them before the object model starts, so that
// their objects' wrappers get their own managed class.  Call from a
// namespace-scope initialiser.
bool AddClassRegistration(void (*registration)());
}  // namespace monotest
