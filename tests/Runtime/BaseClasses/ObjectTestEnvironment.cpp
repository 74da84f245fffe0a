/*
 * Sets up the process-wide object model that the tests run against and supplies the helpers they
 * share. A global GoogleTest environment registers the test classes, adds the requirement lists,
 * starts the model and then installs a transform hierarchy built from TestTransform links. The
 * component overrides and the message callback append strings to one event list, while log entries
 * go to a vector that exists only during a LogCapture. The fake scripting hooks are separate: a
 * test installs and removes them itself.
 */
#include "tests/Runtime/BaseClasses/ObjectTestSupport.h"

#include <cstring>

#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace objtest
{
// Storage for the records whose addresses RegisterTest hands to the registry. The class templates
// have theirs defined in the header, so that each instantiation gets its own.
RuntimeTypeRecord TestTransform::s_TypeRecord;
RuntimeTypeRecord TestBehaviour::s_TypeRecord;
RuntimeTypeRecord TestReceiver::s_TypeRecord;
RuntimeTypeRecord TestDerivedReceiver::s_TypeRecord;
RuntimeTypeRecord TestAsset::s_TypeRecord;
RuntimeTypeRecord TestCamera::s_TypeRecord;

int32_t g_FirstRuntimeIDs[3];
// The parameter type given here is the one TestReceiverTypeInit names when it registers the
// callback for this message.
MessageIdentifier kTestPing("OnTestPing", MessageIdentifier::kNoOptions, &GetMessageParameterTypes().intType);
MessageIdentifier kTestScriptOnly("OnTestScriptOnly", MessageIdentifier::kSendToScripts);

namespace
{
// Shared by all tests in the process and never emptied automatically, so a test that compares the
// whole list calls ClearEvents first.
std::vector<std::string> s_Events;
std::vector<LogCapture::Entry>* s_Captured = nullptr;

// Returning false keeps a captured entry from the console; with no capture alive, true lets it
// through.
bool CaptureLog(const LogEntry& entry)
{
    if (s_Captured != nullptr)
    {
        s_Captured->push_back({entry.message, entry.mode, entry.instanceID});
        return false;
    }
    return true;
}

std::string NameOf(const Zeruz::Component* c)
{
    return c->GetGameObjectPtr() != nullptr ? c->GetGameObjectPtr()->GetName() : "?";
}

// The one native callback for every message TestReceiver handles. It logs and stores the message
// before it destroys anything, and does not touch the receiver after the destroy.
void ReceiveMessage(void* receiver, int messageIndex, MessageData& data)
{
    TestReceiver* r = static_cast<TestReceiver*>(receiver);
    r->received.push_back(data);
    const MessageIdentifier* message = GetMessageByIndex(messageIndex);
    Events().push_back("msg:" + r->label + ":" + (message != nullptr ? message->name : "?"));
    if (r->destroyOwnerOnMessage && r->GetGameObjectPtr() != nullptr)
    {
        // Cleared before the destroy, so a message that arrives while the GameObject goes down
        // cannot start a second destroy.
        r->destroyOwnerOnMessage = false;
        DestroySingleObject(r->GetGameObjectPtr());
    }
}

// Registers for TestReceiver only. TestDerivedReceiver is registered without an init function, so
// whatever it handles must come from its base.
void TestReceiverTypeInit()
{
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<TestReceiver>(), kTestPing, &ReceiveMessage, &GetMessageParameterTypes().intType);
    handler.RegisterMessageCallback(TypeOf<TestReceiver>(), kOnLayersChanged, &ReceiveMessage, nullptr);
    handler.RegisterMessageCallback(TypeOf<TestReceiver>(), kOnDidRemoveComponent, &ReceiveMessage, TypeOf<Zeruz::Component>());
    handler.RegisterMessageCallback(TypeOf<TestReceiver>(), kOnApplicationPause, &ReceiveMessage, &GetMessageParameterTypes().boolType);
}

// A root, having no parent, gives null. The cast is unchecked, so the component passed in must
// really be a TestTransform.
GameObject* ParentGameObject(Zeruz::Component* transform)
{
    TestTransform* t = static_cast<TestTransform*>(transform);
    return t->parent != nullptr ? t->parent->GetGameObjectPtr() : nullptr;
}

// Appends in child order and leaves what is already in the list.
void ChildGameObjects(Zeruz::Component* transform, std::vector<GameObject*>& out)
{
    for (TestTransform* child : static_cast<TestTransform*>(transform)->children)
        out.push_back(child->GetGameObjectPtr());
}

TransformHierarchyInterface s_Hierarchy;

// Module requirement lists as the UI and physics modules supply them.
ComponentRequirementPair s_UIPairs[1];
ComponentRequirementPair s_PhysicsPairs[2];

// Passes the factory and size of T along with its record, so the registry can create a T from the
// record alone. In SetUp a base class is registered ahead of the classes that name it as their
// base.
template<class T>
void RegisterTest(const char* name, const char* ns, int id, const RuntimeTypeRecord* base, bool isAbstract = false, TypeCallbackFunction init = nullptr)
{
    RegisterObjectClass(&T::s_TypeRecord, {name, ns, id, base, isAbstract, false}, &ProduceObjectOfClass<T>, sizeof(T), "Test", init);
}

std::vector<FakeWrapper*> s_LiveHandles;
// The handle is the wrapper's own address as an integer, so finding the target needs no table. The
// count in the wrapper lets a test see whether acquires and releases balance: 1 after a link, 0
// after the release.
intptr_t AcquireHandle(ScriptingObjectPtr wrapper, ScriptingGCHandleWeakness)
{
    static_cast<FakeWrapper*>(wrapper)->handles++;
    return reinterpret_cast<intptr_t>(wrapper);
}
ScriptingObjectPtr GetHandleTarget(intptr_t handle)
{
    return reinterpret_cast<ScriptingObjectPtr>(handle);
}
void ReleaseHandle(intptr_t handle)
{
    reinterpret_cast<FakeWrapper*>(handle)->handles--;
}
void SetCached(ScriptingObjectPtr wrapper, void* native)
{
    static_cast<FakeWrapper*>(wrapper)->cachedPtr = native;
}
void* GetCached(ScriptingObjectPtr wrapper)
{
    return static_cast<FakeWrapper*>(wrapper)->cachedPtr;
}
ScriptingObjectHooks s_FakeHooks;

class ObjectModelEnvironment : public testing::Environment
{
public:
    // The order matters: types and requirement lists are in place before InitializeObjectModel
    // runs, and objects are produced only after it.
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTest<TestTransform>("Transform", "", 4, TypeOf<Zeruz::Component>());
        RegisterTest<TestBehaviour>("TestBehaviour", "", 900001, TypeOf<Behaviour>());
        RegisterTest<TestReceiver>("TestReceiver", "", 900002, TypeOf<Zeruz::Component>(), false, &TestReceiverTypeInit);
        RegisterTest<TestDerivedReceiver>("TestDerivedReceiver", "", 900003, TypeOf<TestReceiver>());
        RegisterTest<TestCamera>("Camera", "", 20, TypeOf<Behaviour>());
        RegisterTest<TestAsset>("TestAsset", "", 900004, TypeOf<NamedObject>());
        // For TestManager the template argument only makes distinct C++ types, each with its own
        // record. It is not the class ID: TestManager<0> registers as 129. For NamedComponent the
        // two numbers agree.
        RegisterTest<TestManager<0>>("PlayerSettings", "", 129, TypeOf<GlobalGameManager>());
        RegisterTest<TestManager<1>>("InputManager", "", 13, TypeOf<GlobalGameManager>());
        RegisterTest<TestManager<6>>("GraphicsSettings", "", 30, TypeOf<GlobalGameManager>());
        RegisterTest<TestManager<10>>("BuildSettings", "", 141, TypeOf<GlobalGameManager>());
        RegisterTest<TestManager<11>>("QualitySettings", "", 47, TypeOf<GlobalGameManager>());
        RegisterTest<TestManager<16>>("RuntimeInitializeOnLoadManager", "", 300, TypeOf<GlobalGameManager>());
        RegisterTest<TestManager<99>>("PreloadData", "", 150, TypeOf<GlobalGameManager>());
        RegisterTest<NamedComponent<25>>("Renderer", "", 25, TypeOf<Zeruz::Component>(), true);
        RegisterTest<NamedComponent<23>>("MeshRenderer", "", 23, &NamedComponent<25>::s_TypeRecord);
        RegisterTest<NamedComponent<33>>("MeshFilter", "", 33, TypeOf<Zeruz::Component>());
        RegisterTest<NamedComponent<102>>("TextMesh", "TextRenderingPrivate", 102, TypeOf<Zeruz::Component>());
        RegisterTest<NamedComponent<223>>("Canvas", "UI", 223, TypeOf<Behaviour>());
        RegisterTest<NamedComponent<224>>("RectTransform", "UI", 224, TypeOf<TestTransform>());
        RegisterTest<NamedComponent<56>>("Collider", "", 56, TypeOf<Zeruz::Component>(), true);
        RegisterTest<NamedComponent<65>>("BoxCollider", "", 65, &NamedComponent<56>::s_TypeRecord);
        RegisterTest<NamedComponent<54>>("Rigidbody", "", 54, TypeOf<Zeruz::Component>());

        // Canvas is paired with RectTransform, and Collider and Rigidbody with the test transform.
        // The arrays are static because the registry is given the array and a count.
        s_UIPairs[0] = {&NamedComponent<223>::s_TypeRecord, &NamedComponent<224>::s_TypeRecord};
        s_PhysicsPairs[0] = {&NamedComponent<56>::s_TypeRecord, TypeOf<TestTransform>()};
        s_PhysicsPairs[1] = {&NamedComponent<54>::s_TypeRecord, TypeOf<TestTransform>()};
        RuntimeModuleRegistry::Get().requirementLists.push_back({s_PhysicsPairs, 2});
        RuntimeModuleRegistry::Get().requirementLists.push_back({s_UIPairs, 1});

        InitializeObjectModel();
        InitializeObjectModelGraphics();

        s_Hierarchy.transformType = TypeOf<TestTransform>();
        s_Hierarchy.getParentGameObject = &ParentGameObject;
        s_Hierarchy.getChildGameObjects = &ChildGameObjects;
        SetTransformHierarchyInterface(&s_Hierarchy);

        // Nothing else has produced an object yet.
        for (int32_t& id : g_FirstRuntimeIDs)
        {
            // ID 0 asks for a fresh run-time ID. Each object is destroyed before the next is made,
            // so the three values also show that a freed ID is not handed out again at once.
            Object* o = Object::Produce(nullptr, TypeOf<Zeruz::Component>(), 0, kMemBaseObject, kCreateObjectDefault);
            id = o->GetInstanceID();
            DestroySingleObject(o);
        }
    }

    void TearDown() override
    {
        SetTransformHierarchyInterface(nullptr);
        ShutdownObjectModel();
    }
};

// The initializer does the work: it registers the environment before main runs. GoogleTest takes
// ownership, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);
}

std::vector<std::string>& Events()
{
    return s_Events;
}

void ClearEvents()
{
    s_Events.clear();
}

// The entries live in one file-wide vector, so only one capture may be alive at a time. The vector
// exists before the callback is set, ready for the first entry.
LogCapture::LogCapture()
{
    s_Captured = new std::vector<Entry>();
    SetLogEntryCallback(&CaptureLog);
}

LogCapture::~LogCapture()
{
    // The callback goes first, so no entry can reach the vector once it is deleted.
    SetLogEntryCallback(nullptr);
    delete s_Captured;
    s_Captured = nullptr;
}

const std::vector<LogCapture::Entry>& LogCapture::Entries() const
{
    return *s_Captured;
}

// Compares whole messages, while Contains accepts a match anywhere inside one.
size_t LogCapture::Count(const std::string& message) const
{
    size_t n = 0;
    for (const Entry& e : *s_Captured)
        n += e.message == message ? 1 : 0;
    return n;
}

bool LogCapture::Contains(const std::string& fragment) const
{
    for (const Entry& e : *s_Captured)
        if (e.message.find(fragment) != std::string::npos)
            return true;
    return false;
}

// Null detaches. The transform always goes to the end of the new list, so setting the same parent
// again reorders: A in {A, B} gives {B, A}.
void TestTransform::SetParent(TestTransform* newParent)
{
    if (parent != nullptr)
        std::erase(parent->children, this);
    parent = newParent;
    if (parent != nullptr)
        parent->children.push_back(this);
}

// Logged before the base call, so events that the base call causes come after it. The other
// GameObject is activated last, from inside this awake, to exercise nested activation.
void TestBehaviour::AwakeFromLoad(int mode)
{
    Events().push_back("awake:" + NameOf(this) + ":" + std::to_string(mode));
    Behaviour::AwakeFromLoad(mode);
    if (activateOnAwake != nullptr)
        activateOnAwake->SetActive(true);
}

// Reactivating the owner here re-enters SetActive while the deactivation is still running. The
// flag stays set, so this happens on every deactivation.
void TestBehaviour::Deactivate(int operation)
{
    Events().push_back("deactivate:" + NameOf(this));
    Behaviour::Deactivate(operation);
    if (reactivateOwnerOnDeactivate)
        GetGameObject().SetActive(true);
}

void TestBehaviour::AddToManager()
{
    ++addCount;
    Events().push_back("add:" + NameOf(this));
}

void TestBehaviour::RemoveFromManager()
{
    ++removeCount;
    Events().push_back("remove:" + NameOf(this));
}

// A missing type records a failure but does not stop the test, and the caller then receives null.
const RuntimeTypeRecord* TypeNamed(const char* name)
{
    const RuntimeTypeRecord* t = FindTypeByName(name, 0);
    EXPECT_NE(t, nullptr) << name;
    return t;
}

// The transform is appended before activation, so the GameObject already has it when SetActive
// runs.
GameObject* MakeGameObject(const char* name, TestTransform** transform, bool active)
{
    GameObject* go = Make<GameObject>(name);
    TestTransform* t = Make<TestTransform>();
    go->AppendComponentNoAwake(t);
    if (transform != nullptr)
        *transform = t;
    if (active)
        go->SetActive(true);
    return go;
}

void DestroyGameObject(GameObject* gameObject)
{
    // A snapshot, because destroying components may change the GameObject's own list during the
    // loop.
    std::vector<Zeruz::Component*> components;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        components.push_back(gameObject->ComponentAt(i));
    gameObject->MarkBeingDestroyed();
    for (Zeruz::Component* c : components)
    {
        if (TestTransform* t = dynamic_cast<TestTransform*>(c))
        {
            t->SetParent(nullptr);
            // Iterates over a copy, since SetParent(nullptr) erases the child from the very list
            // being walked. Children are detached, not destroyed.
            for (TestTransform* child : std::vector<TestTransform*>(t->children))
                child->SetParent(nullptr);
        }
        DestroySingleObject(c);
    }
    DestroySingleObject(gameObject);
}

void InstallFakeScriptingHooks()
{
    s_FakeHooks.acquire = &AcquireHandle;
    s_FakeHooks.getTarget = &GetHandleTarget;
    s_FakeHooks.release = &ReleaseHandle;
    s_FakeHooks.setCachedPtr = &SetCached;
    s_FakeHooks.getCachedPtr = &GetCached;
    SetScriptingObjectHooks(&s_FakeHooks);
}

// Objects linked to a fake wrapper are destroyed before this call, because their handle is
// released through the hooks.
void RemoveFakeScriptingHooks()
{
    SetScriptingObjectHooks(nullptr);
}
}
