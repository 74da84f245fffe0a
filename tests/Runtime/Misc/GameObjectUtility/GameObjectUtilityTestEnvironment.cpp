/*
 * Sets up the object model once for the whole test program and holds the state behind the shared
 * helpers. A global test environment registers the engine's core classes, then the test components
 * and their requirement pairs, and only then starts the object model. The event list and the
 * captured log lines are process-wide, so tests clear the events themselves and keep at most one
 * LogCapture alive.
 */
#include "tests/Runtime/Misc/GameObjectUtility/GameObjectUtilityTestSupport.h"

#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace goutest
{
RuntimeTypeRecord NeedA::s_TypeRecord;
RuntimeTypeRecord NeedB::s_TypeRecord;
RuntimeTypeRecord NeedsTwo::s_TypeRecord;
RuntimeTypeRecord CycleX::s_TypeRecord;
RuntimeTypeRecord CycleY::s_TypeRecord;
RuntimeTypeRecord Collider::s_TypeRecord;
RuntimeTypeRecord BoxCollider::s_TypeRecord;
RuntimeTypeRecord NeedsCollider::s_TypeRecord;
RuntimeTypeRecord NeedsBox::s_TypeRecord;
RuntimeTypeRecord MeshFilter::s_TypeRecord;
RuntimeTypeRecord TextMesh::s_TypeRecord;
RuntimeTypeRecord Plain::s_TypeRecord;

std::function<void(Zeruz::Component&, int)> g_OnAwake;
std::function<void(Zeruz::Component&)> g_OnDeactivate;

namespace
{
std::vector<std::string> s_Events;
// Null while no LogCapture is alive; CaptureLog and the capture's methods share it.
std::vector<std::string>* s_Lines = nullptr;

// Returns false for an entry it has kept and true when there is no capture to keep it.
bool CaptureLog(const LogEntry& entry)
{
    if (s_Lines == nullptr)
        return true;
    s_Lines->push_back(entry.message);
    return false;
}

// The message carries the added component's address as an integer, hence the cast back through
// uintptr_t. The event names the receiver's game object first, as in "A:didAdd:NeedA".
void RecordDidAdd(void* receiver, int, MessageData& data)
{
    Zeruz::Component* self = static_cast<Zeruz::Component*>(receiver);
    Zeruz::Component* added = reinterpret_cast<Zeruz::Component*>(static_cast<uintptr_t>(data.data));
    s_Events.push_back(std::string(self->GetGameObjectPtr()->GetName()) + ":didAdd:" + added->GetClassName());
}

// Passed as Plain's type callback, so didAdd events appear only for game objects that hold a
// Plain.
void PlainInit()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<Plain>(), kOnDidAddComponent, &RecordDidAdd, TypeOf<Zeruz::Component>());
}

// Ties the class's type record to its name, ID, base and factory. An abstract class such as
// Collider is registered too, so that it can be named, queried and required.
template<class T>
void Register(const char* name, int id, const RuntimeTypeRecord* base, bool isAbstract = false, TypeCallbackFunction init = nullptr)
{
    RegisterObjectClass(&T::s_TypeRecord, {name, "", id, base, isAbstract, false}, &ProduceObjectOfClass<T>, sizeof(T), "Test", init);
}

// Static because the registry's requirement list is given this array along with its length.
ComponentRequirementPair s_Pairs[6];

class Environment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterDelayedCallManagerClass();
        const RuntimeTypeRecord* component = TypeOf<Zeruz::Component>();
        Register<NeedA>("NeedA", 920001, component);
        Register<NeedB>("NeedB", 920002, component);
        Register<NeedsTwo>("NeedsTwo", 920003, component);
        Register<CycleX>("CycleX", 920004, component);
        Register<CycleY>("CycleY", 920005, component);
        Register<Collider>("Collider", 56, component, true);
        Register<BoxCollider>("BoxCollider", 65, TypeOf<Collider>());
        Register<NeedsCollider>("NeedsCollider", 920006, component);
        Register<NeedsBox>("NeedsBox", 920007, component);
        Register<MeshFilter>("MeshFilter", 33, component);
        Register<TextMesh>("TextMesh", 102, component);
        Register<Plain>("Plain", 920008, component, false, &PlainInit);
        // Each pair reads "first requires second". The order of the two NeedsTwo pairs decides
        // that NeedA is created before NeedB.
        s_Pairs[0] = {TypeOf<NeedsTwo>(), TypeOf<NeedA>()};
        s_Pairs[1] = {TypeOf<NeedsTwo>(), TypeOf<NeedB>()};
        s_Pairs[2] = {TypeOf<CycleX>(), TypeOf<CycleY>()};
        s_Pairs[3] = {TypeOf<CycleY>(), TypeOf<CycleX>()};
        s_Pairs[4] = {TypeOf<NeedsCollider>(), TypeOf<Collider>()};
        s_Pairs[5] = {TypeOf<NeedsBox>(), TypeOf<BoxCollider>()};
        // The count must match the number of pairs filled in above.
        RuntimeModuleRegistry::Get().requirementLists.push_back({s_Pairs, 6});
        InitializeObjectModel();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};

// Registered during static initialisation, so it is in place before the tests start. The test
// framework owns the object and deletes it.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new Environment);
}

std::vector<std::string>& Events()
{
    return s_Events;
}

LogCapture::LogCapture()
{
    // The list has to exist before the callback is installed, as CaptureLog stores into it; the
    // destructor undoes the two in reverse.
    s_Lines = new std::vector<std::string>();
    SetLogEntryCallback(&CaptureLog);
}

LogCapture::~LogCapture()
{
    SetLogEntryCallback(nullptr);
    delete s_Lines;
    s_Lines = nullptr;
}

// Counts entries equal to the whole message, so a text that is merely part of a longer line
// doesn't count, and repeats count separately.
size_t LogCapture::Count(const std::string& message) const
{
    size_t n = 0;
    for (const std::string& l : *s_Lines)
        n += l == message ? 1 : 0;
    return n;
}

// The reference is good only as long as this capture lives.
const std::vector<std::string>& LogCapture::Lines() const
{
    return *s_Lines;
}

GameObject* MakeGameObject(const char* name, GameObject* parent)
{
    GameObject* go = CreateGameObjectWithComponents(name, {"Transform"});
    // The object is created as a root and moved under the parent afterwards; the parent needs a
    // Transform of its own.
    if (parent != nullptr)
        go->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
    return go;
}
}
