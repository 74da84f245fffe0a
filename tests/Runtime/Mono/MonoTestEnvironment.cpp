/*
 * Builds the engine state the tests run in and takes it down afterwards. MonoEnvironment, added to
 * googletest during static initialisation, registers the object types, starts the object model and
 * the scripting runtime, and awakes the manager that tests reach through Manager(). Types have to
 * be registered before InitializeObjectModel, so AddClassRegistration only queues functions for
 * SetUp to run. Log entries pass through one callback, which stores them in whichever vector
 * g_Captured points to. The remaining helpers build and destroy game objects whose TestTransform
 * links the engine reads through the hierarchy callbacks.
 */
#include <cstring>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"

namespace monotest
{
RuntimeTypeRecord TestInternalManager::s_TypeRecord;
RuntimeTypeRecord TestCamera::s_TypeRecord;
RuntimeTypeRecord TestTransform::s_TypeRecord;
RuntimeTypeRecord TestCollider::s_TypeRecord;
RuntimeTypeRecord TestHostBehaviour::s_TypeRecord;

// Leaves the old parent's list before joining the end of the new one, so a transform is listed
// under one parent at a time. Null detaches it. Setting the same parent again moves it last: with
// children {a, b}, a ends up in {b, a}.
void TestTransform::SetParent(TestTransform* newParent)
{
    if (parent != nullptr)
        std::erase(parent->children, this);
    parent = newParent;
    if (parent != nullptr)
        parent->children.push_back(this);
}

GameObject* MakeGameObject(const char* name, TestTransform** transform, bool active)
{
    GameObject* go = Make<GameObject>();
    go->SetName(name);
    TestTransform* t = Make<TestTransform>();
    go->AppendComponentNoAwake(t);
    if (transform != nullptr)
        *transform = t;
    // Activation comes last, when the name and the transform are already in place.
    if (active)
        go->SetActive(true);
    return go;
}

void DestroyGameObject(GameObject* gameObject)
{
    // The components are gathered first, so the destroying loop does not index the game object's
    // own list while its components go away.
    std::vector<Zeruz::Component*> components;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        components.push_back(gameObject->ComponentAt(i));
    gameObject->MarkBeingDestroyed();
    for (Zeruz::Component* c : components)
    {
        if (TestTransform* t = dynamic_cast<TestTransform*>(c))
        {
            // Walks a copy, because SetParent(nullptr) erases the child from t->children. The
            // children are not destroyed; they become roots.
            for (TestTransform* child : std::vector<TestTransform*>(t->children))
                child->SetParent(nullptr);
            t->SetParent(nullptr);
        }
        DestroySingleObject(c);
    }
    DestroySingleObject(gameObject);
}

namespace
{
// A function-local static is built on first use, so initialisers in other source files can add to
// it whatever order they run in.
std::vector<void (*)()>& ExtraRegistrations()
{
    static std::vector<void (*)()> list;
    return list;
}
std::vector<LoggedEntry>* g_Captured = nullptr;
// Kept apart from g_Entries, which each new LogCapture clears, so the start-up entries stay
// readable for the whole run.
std::vector<LoggedEntry> g_DomainStart;
MonoManager* g_Manager = nullptr;

// Returns true to let an entry through when nothing is capturing, and false once it has stored it.
// Null stack traces are stored as empty strings.
bool Capture(const LogEntry& entry)
{
    if (g_Captured == nullptr)
        return true;
    g_Captured->push_back({entry.message, entry.mode, entry.instanceID, entry.identifier,
                           entry.strippedStacktrace ? entry.strippedStacktrace : "", entry.stacktrace ? entry.stacktrace : ""});
    return false;
}

std::vector<LoggedEntry> g_Entries;

GameObject* ParentGameObject(Zeruz::Component* transform)
{
    TestTransform* t = static_cast<TestTransform*>(transform);
    return t->parent != nullptr ? t->parent->GetGameObjectPtr() : nullptr;
}

// Appends to out without clearing it. Two children with loadingChild set give three entries, the
// last one null.
void ChildGameObjects(Zeruz::Component* transform, std::vector<GameObject*>& out)
{
    TestTransform* t = static_cast<TestTransform*>(transform);
    for (TestTransform* child : t->children)
        out.push_back(child->GetGameObjectPtr());
    if (t->loadingChild)
        out.push_back(nullptr);
}

TransformHierarchyInterface s_Hierarchy;

// The host of a test behaviour is the behaviour itself, seen opaquely.
IManagedObjectHost* HostOf(Object* object)
{
    return reinterpret_cast<IManagedObjectHost*>(object);
}
// Has static storage because the type registration is handed a pointer to it; SetUp fills it in
// just before registering TestHostBehaviour.
RuntimeTypeAttribute s_HostAttribute[1];

template<class T>
void RegisterTest(const char* name, int id, const RuntimeTypeRecord* base)
{
    RegisterObjectClass(&T::s_TypeRecord, {name, "", id, base, false, false}, &ProduceObjectOfClass<T>, sizeof(T), "Test");
}

class MonoEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        SetLogEntryCallback(&Capture);
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterMonoManagerClass();
        RegisterMonoScriptClass();
        RegisterDelayedCallManagerClass();
        RegisterMonoBehaviourClass();
        RegisterTest<TestInternalManager>("TestInternalManager", 900100, TypeOf<GlobalGameManager>());
        RegisterTest<TestCamera>("Camera", 20, TypeOf<Behaviour>());
        RegisterTest<TestTransform>("Transform", 4, TypeOf<Zeruz::Component>());
        RegisterTest<TestCollider>("TestCollider", 900101, TypeOf<Zeruz::Component>());
        s_HostAttribute[0] = {GetManagedObjectHostAttributeType(), reinterpret_cast<const void*>(&HostOf)};
        RegisterObjectClass(&TestHostBehaviour::s_TypeRecord, {"TestHostBehaviour", "", 900102, TypeOf<Behaviour>(), false, false},
                            &ProduceObjectOfClass<TestHostBehaviour>, sizeof(TestHostBehaviour), "Test", nullptr, nullptr, nullptr,
                            s_HostAttribute, 1);
        // Runs after the types above are registered, so an added class can derive from them, and
        // before the object model starts.
        for (void (*registration)() : ExtraRegistrations())
            registration();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        s_Hierarchy.transformType = TypeOf<TestTransform>();
        s_Hierarchy.getParentGameObject = &ParentGameObject;
        s_Hierarchy.getChildGameObjects = &ChildGameObjects;
        SetTransformHierarchyInterface(&s_Hierarchy);

        const char* const args[] = {""};
        // A failure returns from SetUp at once, so no manager is created.
        ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, args));
        CreateManagedAttributeManager();

        Object* o = Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault);
        g_Manager = static_cast<MonoManager*>(o);
        g_Manager->m_AssemblyNames.push_back(core::string("ZeruzEngine.dll", kMemString));
        g_Manager->m_AssemblyNames.push_back(core::string("ZeruzEngine.CoreModule.dll", kMemString));
        g_Manager->m_AssemblyNames.push_back(core::string("Game.dll", kMemString));
        g_Manager->m_AssemblyNames.push_back(core::string("Missing.dll", kMemString));
        g_Manager->m_AssemblyNames.push_back(core::string("ZeruzEngine.PhysicsModule.dll", kMemString));
        for (const char* module : {"ZeruzEngine.VideoModule.dll", "ZeruzEngine.XRModule.dll", "ZeruzEngine.GameCenterModule.dll",
                                   "ZeruzEngine.ZeruzWebRequestModule.dll", "ZeruzEngine.IMGUIModule.dll"})
            g_Manager->m_AssemblyNames.push_back(core::string(module, kMemString));
        // One type per assembly name, in the same order: ten names, ten values, with the single 1
        // in third place for Game.dll.
        g_Manager->m_AssemblyTypes = {2, 2, 1, 2, 2, 2, 2, 2, 2, 2};
        // Capturing only around the awake puts the domain's start-up messages, and no others, in
        // DomainStartEntries().
        g_Captured = &g_DomainStart;
        g_Manager->AwakeFromLoad(0);
        g_Captured = nullptr;
    }

    void TearDown() override
    {
        // The manager goes first, while the runtime and the object model it depends on are still
        // up. The log callback goes last, so entries logged during shutdown still reach Capture.
        DestroySingleObject(g_Manager);
        g_Manager = nullptr;
        DestroyManagedAttributeManager();
        CleanupScriptingRuntime();
        SetTransformHierarchyInterface(nullptr);
        ShutdownObjectModel();
        SetLogEntryCallback(nullptr);
    }
};

[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new MonoEnvironment);
}  // namespace

// All captures share g_Entries, so only one can be in use at a time: a second one empties what the
// first collected, and whichever ends first stops the capturing.
LogCapture::LogCapture()
{
    g_Entries.clear();
    g_Captured = &g_Entries;
}

LogCapture::~LogCapture()
{
    g_Captured = nullptr;
}

const std::vector<LoggedEntry>& LogCapture::Entries() const
{
    return g_Entries;
}

// Counts entries, not occurrences: a message holding the fragment twice adds one.
size_t LogCapture::CountContaining(const std::string& fragment) const
{
    size_t n = 0;
    for (const LoggedEntry& e : g_Entries)
        n += e.message.find(fragment) != std::string::npos;
    return n;
}

const std::vector<LoggedEntry>& DomainStartEntries()
{
    return g_DomainStart;
}

// Valid only between SetUp and TearDown, as the pointer is null outside them.
MonoManager& Manager()
{
    return *g_Manager;
}

// The constant true lets a namespace-scope variable be initialised by the call. A function added
// after SetUp has run is never called, and one added twice runs twice.
bool AddClassRegistration(void (*registration)())
{
    ExtraRegistrations().push_back(registration);
    return true;
}
}  // namespace monotest
