/*
 * Brings up the object model and scripting runtime once for the whole test program, and supplies
 * the helpers with which the transform tests build, wrap and destroy nodes. A global test
 * environment does the start and the shutdown around all tests. Log entries pass through one
 * callback, which stores them in whatever list g_Captured points to; LogCapture switches that
 * pointer for its scope. Nodes are made natively first, and their managed wrappers are fetched
 * from them on demand.
 */
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/Transform/TransformApiTestSupport.h"

namespace transformapi
{
namespace
{
std::vector<LoggedEntry>* g_Captured = nullptr;
std::vector<LoggedEntry> g_Entries;
MonoManager* g_Manager = nullptr;

// While no list is set, the entry is passed on by returning true. A null message is stored as an
// empty string, since std::string cannot be built from null.
bool Capture(const LogEntry& entry)
{
    if (g_Captured == nullptr)
        return true;
    g_Captured->push_back({entry.message ? entry.message : "", entry.mode});
    return false;
}

class TransformApiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        SetLogEntryCallback(&Capture);
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterMonoManagerClass();
        RegisterMonoScriptClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();

        const char* const args[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, args));
        CreateManagedAttributeManager();
        g_Manager = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll"})
            g_Manager->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        // One element for each of the two assembly names added above.
        g_Manager->m_AssemblyTypes = {2, 2};
        // Entries logged while the manager awakes go into this local list and are dropped. The
        // pointer must be cleared before the list goes out of scope.
        std::vector<LoggedEntry> start;
        g_Captured = &start;
        g_Manager->AwakeFromLoad(0);
        g_Captured = nullptr;
    }

    // Runs roughly in reverse of SetUp: the manager is destroyed while the runtime and the object
    // model it was made in still exist.
    void TearDown() override
    {
        DestroySingleObject(g_Manager);
        g_Manager = nullptr;
        DestroyManagedAttributeManager();
        CleanupScriptingRuntime();
        ShutdownObjectModel();
        SetLogEntryCallback(nullptr);
    }
};

// Registered during static initialization, before the tests run; googletest takes ownership of the
// object and deletes it.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new TransformApiEnvironment);

template<class T>
T* Produce()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}
}  // namespace

// All captures share one list, so only one LogCapture may be alive at a time: a second would empty
// the first one's entries, and its end would stop the capture.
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

// The transform is attached without awaking and then awoken explicitly. Activation comes last,
// when the node already sits under its parent.
Transform* MakeNode(const char* name, Transform* parent, bool rect)
{
    GameObject* go = Produce<GameObject>();
    go->SetName(name);
    Transform* t = rect ? Produce<UI::RectTransform>() : Produce<Transform>();
    go->AppendComponentNoAwake(t);
    t->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (parent != nullptr)
        t->SetParent(parent, Transform::kKeepLocal);
    go->SetActive(true);
    return t;
}

UI::RectTransform* MakeRectNode(const char* name, Transform* parent)
{
    return static_cast<UI::RectTransform*>(MakeNode(name, parent, true));
}

void DestroyTree(Transform* root)
{
    // The list grows while it is walked, so the loop uses an index; iterators would be invalidated
    // by push_back.
    std::vector<Transform*> all{root};
    for (size_t i = 0; i < all.size(); ++i)
        for (Transform* c : all[i]->GetChildren())
            all.push_back(c);
    std::vector<Zeruz::Component*> components;
    std::vector<GameObject*> objects;
    for (Transform* t : all)
    {
        GameObject* go = t->GetGameObjectPtr();
        objects.push_back(go);
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
            components.push_back(go->ComponentAt(i));
    }
    // Everything was collected beforehand, because the hierarchy and the component lists can no
    // longer be read once destruction starts.
    for (Zeruz::Component* c : components)
        DestroySingleObject(c);
    for (GameObject* go : objects)
        DestroySingleObject(go);
}

ZE::Transform* Wrap(Transform* t)
{
    return rt::FromObject<ZE::Transform>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(t)));
}

// The cast is unchecked and relies on a native rect transform having a RectTransform wrapper.
ZE::RectTransform* WrapRect(UI::RectTransform* t)
{
    return static_cast<ZE::RectTransform*>(Wrap(t));
}

Transform* NativeOf(const Ref<ZE::Transform>& t)
{
    return t.Get() != nullptr ? static_cast<Transform*>(static_cast<::Object*>(t.Get()->m_CachedPtr)) : nullptr;
}

::testing::AssertionResult SameRotation(const ZE::Quaternion& a, const ZE::Quaternion& b, float eps)
{
    // For unit quaternions the dot product is 1 or -1 when the rotations are equal: (0, 0, 0, 1)
    // and (0, 0, 0, -1) give -1, and the absolute value accepts it.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (std::fabs(std::fabs(dot) - 1.0f) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y << ", "
                                         << b.z << ", " << b.w << "), dot " << dot;
}
}  // namespace transformapi
