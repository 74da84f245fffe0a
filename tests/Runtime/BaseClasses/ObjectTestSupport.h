// Test classes and helpers shared by the object-model tests.  The test
// environment registers the classes below with the process-wide registry,
// then runs the object model's start-up, so every test sees numbered types,
// built message tables and a transform hierarchy stand-in.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/LogAssert.h"

namespace objtest
{
// Every call the test classes see, in order: "awake:<name>:<mode>",
// "deactivate:<name>", "add:<name>", "remove:<name>", "msg:<name>:<message>".
std::vector<std::string>& Events();
void ClearEvents();

// Collects log entries while alive and keeps them from the console.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    struct Entry
    {
        std::string message;
        int mode;
        int instanceID;
    };
    const std::vector<Entry>& Entries() const;
    size_t Count(const std::string& message) const;
    bool Contains(const std::string& fragment) const;
};

// A Transform-kind component with a parent and ordered children.
class TestTransform : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(TestTransform)
public:
    explicit TestTransform(MemLabelId label) : Zeruz::Component(label) {}
    void SetParent(TestTransform* parent);
    TestTransform* parent = nullptr;
    std::vector<TestTransform*> children;
};

// A behaviour that logs its calls under the name of its GameObject.
class TestBehaviour : public Behaviour
{
    ZERUZ_OBJECT_TYPE(TestBehaviour)
public:
    explicit TestBehaviour(MemLabelId label) : Behaviour(label) {}
    void AwakeFromLoad(int mode) override;
    void Deactivate(int operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    int addCount = 0;
    int removeCount = 0;
    bool reactivateOwnerOnDeactivate = false;
    GameObject* activateOnAwake = nullptr;
    std::string tagName;  // name used in the event log
};

// A component that handles the test messages natively; a receiver can be
// told to destroy its GameObject.
class TestReceiver : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(TestReceiver)
public:
    explicit TestReceiver(MemLabelId label) : Zeruz::Component(label) {}
    uint32_t GetMessageMask() const override { return mask; }
    void MessageMaskChanged(uint32_t newMask) override { seenMasks.push_back(newMask); }
    uint32_t mask = 0;
    std::vector<uint32_t> seenMasks;
    bool destroyOwnerOnMessage = false;
    std::string label = "r";
    std::vector<MessageData> received;
};

// Derived from TestReceiver, adds nothing: inherits its callbacks.
class TestDerivedReceiver : public TestReceiver
{
    ZERUZ_OBJECT_TYPE(TestDerivedReceiver)
public:
    explicit TestDerivedReceiver(MemLabelId label) : TestReceiver(label) {}
};

// Stands in for the rendering unit's camera.
class TestCamera : public Behaviour
{
    ZERUZ_OBJECT_TYPE(TestCamera)
public:
    explicit TestCamera(MemLabelId label) : Behaviour(label) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

class TestAsset : public NamedObject
{
    ZERUZ_OBJECT_TYPE(TestAsset)
public:
    explicit TestAsset(MemLabelId label) : NamedObject(label) {}
    void CleanupBeforeDestroy() override
    {
        if (s_OnCleanup != nullptr)
            s_OnCleanup(*this);
        NamedObject::CleanupBeforeDestroy();
    }
    // Called from the clean-up of every test asset while it is set.
    static inline void (*s_OnCleanup)(TestAsset&) = nullptr;
};

// Concrete global manager classes named like the engine's managers.
template<int ID>
class TestManager : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(TestManager)
public:
    explicit TestManager(MemLabelId label) : GlobalGameManager(label) {}
};

// Concrete components named like engine classes, for the requirement tables.
template<int ID>
class NamedComponent : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(NamedComponent)
public:
    explicit NamedComponent(MemLabelId label) : Zeruz::Component(label) {}
};

template<int ID>
RuntimeTypeRecord TestManager<ID>::s_TypeRecord;
template<int ID>
RuntimeTypeRecord NamedComponent<ID>::s_TypeRecord;

// Record of a registered test class by name (fails the test when absent).
const RuntimeTypeRecord* TypeNamed(const char* name);

// The first three run-time ids handed out in this process.
extern int32_t g_FirstRuntimeIDs[3];

// Test messages: native only, and one scripts may receive.
extern MessageIdentifier kTestPing;
extern MessageIdentifier kTestScriptOnly;

template<class T>
T* Make(const char* name = nullptr)
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (object != nullptr)
    {
        object->Reset();
        if (name != nullptr)
            object->SetName(name);
    }
    return object;
}

// A GameObject with a TestTransform first, active unless told otherwise.
GameObject* MakeGameObject(const char* name, TestTransform** transform = nullptr, bool active = true);
// Destroys a GameObject and all its components.
void DestroyGameObject(GameObject* gameObject);

// Fake managed wrappers: the hooks keep the native pointer in the wrapper.
struct FakeWrapper
{
    void* cachedPtr = nullptr;
    int handles = 0;
};
void InstallFakeScriptingHooks();
void RemoveFakeScriptingHooks();
}
