/*
 * Builds one engine world for the whole test program and gives the tests their means of driving
 * and observing it. The environment brings up the object model, scripting runtime, managers and
 * graphics device once, and takes them down at the end. Scripts report through Reached, which
 * appends to a shared event list and then runs the action stored under the same key; Frame
 * advances the virtual clock, runs the player loop and marks the boundary. Log entries are
 * diverted into a list while a capture is active. This state is global, so ResetWorld has to run
 * between tests.
 */
#include <map>
#include <sstream>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/ModuleGlue/ClassRegistrationList.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Misc/PlayerTestSupport.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace behaviourtest
{
namespace
{
// Where log entries go at the moment; null means that nothing is being captured.
std::vector<LoggedEntry>* g_Captured = nullptr;
// Shared storage behind LogCapture. A new capture clears it, and the end of a capture stops all
// capturing, so keep one alive at a time.
std::vector<LoggedEntry> g_Entries;
std::vector<std::string> g_Events;
std::map<std::string, Action> g_Actions;
MonoManager* g_Manager = nullptr;
DelayedCallManager* g_Calls = nullptr;

// Stays installed for the whole run; g_Captured alone decides whether an entry is kept. The answer
// is false for a kept entry and true for one left to the log.
bool Capture(const LogEntry& entry)
{
    if (g_Captured == nullptr)
        return true;
    g_Captured->push_back({entry.message, entry.mode, entry.instanceID});
    return false;
}

int ChooseGLES3() { return 3; }

class BehaviourEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        SetLogEntryCallback(&Capture);
        // Static initializers and class registration come before the first Object::Produce, which
        // creates the managers by their registered types.
        ExecuteStaticInitializers();
        RegisterAllClasses();
        InitializeObjectModel();
        InitializeObjectModelGraphics();

        const char* const args[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, args));
        CreateManagedAttributeManager();
        g_Manager = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The UI package's assembly is found only where it is linked.
        for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.TextRenderingModule.dll", "ZeruzEngine.UIModule.dll",
                                     "ZeruzEngine.UI.dll", "Game.dll"})
            g_Manager->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        // Runs parallel to m_AssemblyNames: six names, six types, in the same order. Adding an
        // assembly means extending both.
        g_Manager->m_AssemblyTypes = {2, 2, 2, 2, 1, 1};
        std::vector<LoggedEntry> start;
        // Entries logged while the manager wakes are collected and dropped. The pointer is cleared
        // straight afterwards because the vector is local and would otherwise dangle.
        g_Captured = &start;
        g_Manager->AwakeFromLoad(0);
        g_Captured = nullptr;

        g_Calls = static_cast<DelayedCallManager*>(Object::Produce(TypeOf<GlobalGameManager>(), TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(kDelayedCallManager, g_Calls);

        GfxDeviceShellHooks hooks;
        hooks.selectedRenderingAPI = &ChooseGLES3;
        SetGfxDeviceShellHooks(hooks);
        ASSERT_TRUE(InitializeGfxDevice());
        RegisterPlayerFrameSteps();
        TimeManager& time = player_test::InstallTimeManager();
        // Exactly 50 frames a second, one fixed step in each.
        time.SetCaptureFramerate(50);
        // One captured frame lasts 1/50 = 0.02 seconds, the same as the fixed step, which gives
        // one FixedUpdate per frame. Frame advances the clock by 0.02 as well; the three values
        // have to change together.
        time.SetFixedDeltaTime(0.02f);
    }

    void TearDown() override
    {
        // The game objects go first, while the managers and the scripting runtime still exist. The
        // context pointer is cleared before its manager is destroyed, so it never refers to a dead
        // object.
        ResetWorld();
        SetManagerPtrInContext(kDelayedCallManager, nullptr);
        DestroySingleObject(g_Calls);
        DestroySingleObject(g_Manager);
        DestroyManagedAttributeManager();
        CleanupScriptingRuntime();
        ShutdownObjectModel();
        SetLogEntryCallback(nullptr);
    }
};

// Registered during static initialization, before main runs the tests. googletest owns the
// environment and deletes it; the variable exists only to make the call happen.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new BehaviourEnvironment);
}  // namespace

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

size_t LogCapture::Count(const std::string& exact) const
{
    size_t n = 0;
    for (const LoggedEntry& e : g_Entries)
        n += e.message == exact;
    return n;
}

// Matches anywhere in the message, and counts an entry once however often the fragment occurs in
// it. An empty fragment matches every entry.
size_t LogCapture::CountContaining(const std::string& fragment) const
{
    size_t n = 0;
    for (const LoggedEntry& e : g_Entries)
        n += e.message.find(fragment) != std::string::npos;
    return n;
}

std::vector<std::string>& Events()
{
    return g_Events;
}

void ClearEvents()
{
    g_Events.clear();
}

void Record(const std::string& entry)
{
    g_Events.push_back(entry);
}

std::string Joined()
{
    std::ostringstream out;
    // The separator goes in front of all entries but the first, so "Y.step0" and "--" give
    // "Y.step0 --", and an empty list gives an empty string.
    for (size_t i = 0; i < g_Events.size(); ++i)
        out << (i != 0 ? " " : "") << g_Events[i];
    return out.str();
}

void SetAction(const std::string& key, Action action)
{
    // A second action under the same key replaces the first.
    g_Actions[key] = std::move(action);
}

void ClearActions()
{
    g_Actions.clear();
}

void Reached(void* cachedPtr, const char* method)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(cachedPtr);
    // No name can be read without a native object, so the entry gets a fixed prefix and no action
    // is looked up.
    if (behaviour == nullptr)
    {
        Record(std::string("<destroyed>.") + method);
        return;
    }
    const std::string key = std::string(behaviour->GetName()) + "." + method;
    // Recorded before the action runs, so whatever the action causes appears after its trigger in
    // the list.
    Record(key);
    auto it = g_Actions.find(key);
    if (it != g_Actions.end())
    {
        // Copied: the action may replace itself.
        Action action = it->second;
        // The action may destroy the behaviour or change the map, so neither the behaviour nor the
        // iterator is used after this call.
        action(*behaviour);
    }
}

void Frame()
{
    // The clock moves before the loop, so the frame sees the new time. The marker follows the
    // loop, which puts a frame's events in front of its "--".
    player_test::g_Now += 0.02;
    PlayerLoop();
    Record("--");
}

void Frames(int count)
{
    for (int i = 0; i < count; ++i)
        Frame();
}

GameObject* MakeGameObject(const char* name, bool active)
{
    GameObject* go = CreateGameObjectWithHideFlags(name, active, 0, {"Transform"});
    return go;
}

MonoBehaviour* AddScript(GameObject& gameObject, ScriptingClassPtr klass, bool enabled, int executionOrder)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(nullptr, TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->Reset();
    // The enabled flag and the script are set before the component is appended, because appending
    // is what wakes the behaviour.
    behaviour->SetEnabledFlagFromData(enabled);
    if (executionOrder != 0)
    {
        // The script asset is reused when the manager has one for the class, so the order applies
        // to the class and not just to this behaviour. An order of 0 skips this branch and leaves
        // any order set earlier as it is.
        MonoScript* script = FindMonoScriptForClass(g_Manager->m_Scripts.data(), g_Manager->m_Scripts.size(), klass);
        if (script == nullptr)
            script = CreateMonoScriptForClass(klass);
        script->SetExecutionOrder(executionOrder);
        script->RebuildCache();
        behaviour->SetScript(script);
    }
    else
        behaviour->SetScriptClass(klass);
    const int32_t id = behaviour->GetInstanceID();
    gameObject.AppendComponent(behaviour);
    // Looked up again by ID because script code run by the append may have destroyed the
    // behaviour; the old pointer could then be stale.
    return static_cast<MonoBehaviour*>(Object::IDToPointer(id));
}

void Destroy(Object* object)
{
    DestroyObjectChecked(object, false);
}

void ResetWorld()
{
    std::vector<int32_t> ids;
    // IDs are collected and not pointers, since destroying one root also removes objects later in
    // the list.
    Object::FindInstanceIDsOfType(TypeOf<GameObject>(), ids);
    for (int32_t id : ids)
    {
        // A root destroyed earlier took its children with it.
        Object* o = Object::IDToPointer(id);
        if (o == nullptr)
            continue;
        GameObject* go = static_cast<GameObject*>(o);
        Transform* t = go->QueryComponent<Transform>();
        // Roots only: a root takes its children with it.
        if (t == nullptr || t->GetParent() == nullptr)
            DestroyObjectChecked(go, true);
    }
    if (g_Calls != nullptr)
        g_Calls->RemoveAllCalls();
    // Cleared after the destruction, so actions on OnDisable or OnDestroy still run during it. The
    // events it records are then dropped by the last call.
    ClearActions();
    ClearEvents();
}
}  // namespace behaviourtest
