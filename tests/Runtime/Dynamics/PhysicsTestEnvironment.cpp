/*
 * Builds the engine once for the whole test program, takes it down at the end, and implements the
 * helpers the physics tests share. A global gtest environment starts the object model, scripting,
 * graphics and the physics module in the order they depend on each other. Log entries, recorded
 * events and the managers sit in file-level variables: the log callback fills the capture buffer,
 * while scripts add events through Record. Tests advance time with Frame, which moves the virtual
 * clock and then runs the player loop. ResetWorld clears objects, delayed calls and events, and
 * must run while the managers still exist.
 */
#include <sstream>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Dynamics/MessageParameters.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/ModuleGlue/ClassRegistrationList.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Collision.h"
#include "tests/Runtime/Misc/PlayerTestSupport.h"

namespace physicstest
{
namespace
{
// Where the log callback puts entries; null while nobody captures. It is a borrowed pointer, so it
// has to be cleared before its vector goes away.
std::vector<LoggedEntry>* g_Captured = nullptr;
std::vector<LoggedEntry> g_Entries;
std::vector<std::string> g_Events;
MonoManager* g_Manager = nullptr;
DelayedCallManager* g_Calls = nullptr;

// Returns false for an entry it has stored and true when no capture is active.
bool CapturePhysicsLog(const LogEntry& entry)
{
    if (g_Captured == nullptr)
        return true;
    g_Captured->push_back({entry.message, entry.mode, entry.instanceID});
    return false;
}

int ChoosePhysicsGLES3() { return 3; }


class PhysicsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Installed first, so that entries logged during the start already pass through the
        // callback.
        SetLogEntryCallback(&CapturePhysicsLog);
        ExecuteStaticInitializers();
        CreateJobQueue("Job", "Worker", 2);
        RegisterAllClasses();
        // Mesh colliders read mesh assets.
        RegisterMeshClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();

        const char* const args[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, args));
        CreateManagedAttributeManager();
        g_Manager = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The UI package's assembly is found only where it is linked.
        for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.PhysicsModule.dll", "ZeruzEngine.TextRenderingModule.dll",
                                     "ZeruzEngine.UIModule.dll", "ZeruzEngine.UI.dll", "Game.dll"})
            g_Manager->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        // Runs parallel to m_AssemblyNames: seven names, seven types. An assembly added to one
        // list needs its entry in the other.
        g_Manager->m_AssemblyTypes = {2, 2, 2, 2, 2, 1, 1};
        std::vector<LoggedEntry> start;
        // Entries logged while the assemblies load go into a local vector that is dropped. The
        // pointer is cleared right after, before that vector leaves scope.
        g_Captured = &start;
        g_Manager->AwakeFromLoad(0);
        g_Captured = nullptr;
        InstallCollisionMessageConverter();

        g_Calls = static_cast<DelayedCallManager*>(Object::Produce(TypeOf<GlobalGameManager>(), TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(kDelayedCallManager, g_Calls);

        GfxDeviceShellHooks hooks;
        hooks.selectedRenderingAPI = &ChoosePhysicsGLES3;
        SetGfxDeviceShellHooks(hooks);
        ASSERT_TRUE(InitializeGfxDevice());
        RegisterPlayerFrameSteps();
        InstallPhysicsModuleHost();
        TimeManager& time = player_test::InstallTimeManager();
        // 50 frames a second make 1 / 50 = 0.02 s a frame, equal to the fixed step set next, so a
        // frame runs one step. Frame advances the clock by the same amount; the three values
        // belong together.
        time.SetCaptureFramerate(50);
        time.SetFixedDeltaTime(0.02f);
        SetIsWorldPlaying(true);
    }

    void TearDown() override
    {
        // Comes first because destroying objects and removing delayed calls still needs the
        // scripting runtime and g_Calls.
        ResetWorld();
        ReleaseCollisionObjects();
        SetNativeMessageArgumentConverters(nullptr);
        // The context lets go of the manager before it is destroyed, so nothing can look up a
        // dangling pointer.
        SetManagerPtrInContext(kDelayedCallManager, nullptr);
        DestroySingleObject(g_Calls);
        DestroySingleObject(g_Manager);
        DestroyManagedAttributeManager();
        CleanupScriptingRuntime();
        ShutdownObjectModel();
        DestroyJobQueue();
        SetLogEntryCallback(nullptr);
    }
};

// Runs during static initialisation, ahead of the tests. gtest takes ownership of the environment
// and deletes it.
[[maybe_unused]] testing::Environment* const s_PhysicsEnvironment = testing::AddGlobalTestEnvironment(new PhysicsEnvironment);
}  // namespace

LogCapture::LogCapture()
{
    // The buffer is shared by all captures: a new one discards what an earlier one recorded.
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

size_t LogCapture::CountContaining(const std::string& fragment) const
{
    // Counts entries, not occurrences: a message holding the fragment twice adds one.
    size_t n = 0;
    for (const LoggedEntry& e : g_Entries)
        n += e.message.find(fragment) != std::string::npos;
    return n;
}

std::vector<std::string>& Events()
{
    return g_Events;
}


void Record(const std::string& entry)
{
    g_Events.push_back(entry);
}

std::string Joined()
{
    std::ostringstream out;
    for (size_t i = 0; i < g_Events.size(); ++i)
        out << (i != 0 ? " " : "") << g_Events[i];
    return out.str();
}

void Frame()
{
    // The clock moves before the loop runs, so the loop already sees the new time.
    player_test::g_Now += 0.02;
    PlayerLoop();
}

void Frames(int count)
{
    for (int i = 0; i < count; ++i)
        Frame();
}

GameObject* MakeGameObject(const char* name, const Vector3f& position)
{
    GameObject* go = CreateGameObjectWithHideFlags(name, true, 0, {"Transform"});
    go->QueryComponent<Transform>()->SetPosition(position);
    return go;
}

MonoBehaviour* AddScript(GameObject& go, ScriptingClassPtr klass)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(nullptr, TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Reset and the script class come before the component is attached, so the game object
    // receives a behaviour that already knows its script.
    behaviour->Reset();
    behaviour->SetScriptClass(klass);
    const int32_t id = behaviour->GetInstanceID();
    go.AppendComponent(behaviour);
    // The pointer is looked up again by ID rather than reused, so the caller gets null if
    // attaching did not leave the object alive.
    return static_cast<MonoBehaviour*>(Object::IDToPointer(id));
}

void ResetWorld()
{
    // IDs are collected instead of pointers because destroying one object can take others with it;
    // those then look up as null and are skipped.
    std::vector<int32_t> ids;
    Object::FindInstanceIDsOfType(TypeOf<GameObject>(), ids);
    for (int32_t id : ids)
    {
        Object* o = Object::IDToPointer(id);
        if (o == nullptr)
            continue;
        GameObject* go = static_cast<GameObject*>(o);
        Transform* t = go->QueryComponent<Transform>();
        // Only roots are destroyed directly, as their children go with them.
        if (t == nullptr || t->GetParent() == nullptr)
            DestroyObjectChecked(go, true);
    }
    if (g_Calls != nullptr)
        g_Calls->RemoveAllCalls();
    g_Events.clear();
}
}  // namespace physicstest
