/*
 * Exercises the engine utilities against a live object model: property name interning, reference
 * counts per instance ID, collection of scene object IDs, and the work done after a scene load.
 * Small callbacks are installed through the engine's function-pointer hooks and append to the
 * vectors s_Steps, s_Interned and s_Logged. A test clears the vector it needs, makes the call,
 * then compares what was recorded. The hooks outlive a single test, so tests reset the ones they
 * install.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Dynamics/PhysicsManagerNotifications.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineUtilities/EngineUtilities.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "platform/managed/ManagedRuntime.h"

namespace
{
// GoogleTest runs SetUp once before the first test and TearDown once after the last, so all tests
// share one object model.
class EngineEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        // The managed runtime is started only if nothing has started it yet; the string test needs
        // it to create managed strings.
        if (!RuntimeIsInitialized())
            RuntimeInit("Engine Utilities Test Domain");
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// The initializer does the work: it registers the environment before main runs. GoogleTest takes
// ownership of the pointer, so it must not be deleted here.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineEnvironment);

std::vector<std::string> s_Steps;
std::vector<std::string> s_Interned;

// The ID comes from the list size after the append, so the first name after a clear gets 1 + 100 =
// 101. An empty name is still recorded before -1 is returned.
int32_t Intern(const core::string& name)
{
    s_Interned.emplace_back(name.c_str());
    if (name.empty())
        return -1;  // the interner leaves this one unset
    return static_cast<int32_t>(s_Interned.size()) + 100;
}

std::vector<std::string> s_Logged;
bool Capture(const LogEntry& e)
{
    s_Logged.push_back(e.message);
    return false;
}

// The caller has to pass the result to DestroySingleObject when done.
GameObject* MakeGameObject()
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    return go;
}

void SceneActivated()
{
    s_Steps.push_back("sceneActivated");
}
// Stores the device's invalidation count at the moment of the call, which lets the test tell
// whether release ran before or after the invalidation.
void ReleaseTemporaries()
{
    s_Steps.push_back("releaseTemporaries:" + std::to_string(GetNullGfxDevice().GetStateInvalidationCount()));
}
void UpdateAllRenderers()
{
    s_Steps.push_back("updateAllRenderers");
}
void PhysicsSceneLoaded(Object& manager)
{
    s_Steps.push_back("physics:" + std::to_string(manager.GetInstanceID() != 0));
}
void RunDelayedCalls(int mode)
{
    s_Steps.push_back("delayed:" + std::to_string(mode));
}
void ReapplyQuality()
{
    s_Steps.push_back("quality");
}
int ApiGles3()
{
    return 3;
}
}

TEST(EngineUtilities, PropertyToIDInternsTheStringAndANullStringTouchesNothing)
{
    SetPropertyNameInterner(&Intern);
    s_Interned.clear();
    ScriptingStringPtr none = nullptr;
    // Both forms of null, a null string behind a valid pointer and a null pointer, give -1 without
    // reaching the interner.
    EXPECT_EQ(PropertyToIDFromScriptingString(&none), -1);
    EXPECT_EQ(PropertyToIDFromScriptingString(nullptr), -1);
    EXPECT_TRUE(s_Interned.empty());

    ScriptingStringPtr name = ScriptingStringNewFromCString("_MainTex");
    EXPECT_EQ(PropertyToIDFromScriptingString(&name), 101);
    ScriptingStringPtr empty = ScriptingStringNewFromCString("");
    EXPECT_EQ(PropertyToIDFromScriptingString(&empty), -1);  // left unset by the interner
    // An empty string is not treated as null: it reaches the interner and is recorded.
    EXPECT_EQ(s_Interned, (std::vector<std::string>{"_MainTex", ""}));

    SetPropertyNameInterner(nullptr);
    EXPECT_EQ(PropertyToIDFromScriptingString(&name), -1);
}

TEST(EngineUtilities, ReleasingAnIdCountedTwiceRemovesItExactlyAtTheSecondRelease)
{
    const int32_t id = 4711;
    const int32_t zero = 0;
    InstanceIDRefCounts::Retain(&id);
    InstanceIDRefCounts::Retain(&id);
    InstanceIDRefCounts::Retain(&zero);
    // Three retains leave one entry, because the repeated ID shares a count of 2 and ID 0 is not
    // tracked. The check also relies on no other ID being held at this point.
    EXPECT_EQ(InstanceIDRefCounts::GetCounts().size(), 1u);
    InstanceIDRefCounts::Release(&id);
    ASSERT_TRUE(InstanceIDRefCounts::GetCounts().contains(id));
    EXPECT_EQ(InstanceIDRefCounts::GetCounts().find(id)->value(), 1);
    InstanceIDRefCounts::Release(&id);
    EXPECT_FALSE(InstanceIDRefCounts::GetCounts().contains(id));
    EXPECT_EQ(InstanceIDRefCounts::GetCounts().size(), 0u);
    InstanceIDRefCounts::Release(&zero);

    s_Logged.clear();
    SetLogEntryCallback(&Capture);
    InstanceIDRefCounts::Release(&id);  // no reference left: refused
    SetLogEntryCallback(nullptr);
    // The refused release logs one message and, as checked next, creates no entry.
    EXPECT_EQ(s_Logged.size(), 1u);
    EXPECT_FALSE(InstanceIDRefCounts::GetCounts().contains(id));

    int32_t handle = 99;
    ClearHandle(&handle);
    EXPECT_EQ(handle, 0);
}

TEST(EngineUtilities, SceneGameObjectsSkipPersistentAndDyingOnes)
{
    GameObject* plain = MakeGameObject();
    GameObject* persistent = MakeGameObject();
    Object::SetPersistent(persistent, true);
    GameObject* dying = MakeGameObject();
    dying->MarkBeingDestroyed();
    dynamic_array<int32_t> ids(kMemDynamicArray);
    ids.push_back(-5);  // appended to, not replaced
    CollectSceneGameObjectIDs(ids);
    EXPECT_EQ(ids[0], -5);
    // Looks for single IDs instead of comparing the whole list, since other live objects may be
    // collected too.
    EXPECT_NE(std::find(ids.begin(), ids.end(), plain->GetInstanceID()), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), persistent->GetInstanceID()), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), dying->GetInstanceID()), ids.end());
    Object::SetPersistent(persistent, false);
    for (GameObject* go : {plain, persistent, dying})
        DestroySingleObject(go);
}

TEST(EngineUtilities, AfterSceneLoadRunsItsStepsInOrder)
{
    GfxDeviceShellHooks gfx;
    gfx.selectedRenderingAPI = &ApiGles3;
    SetGfxDeviceShellHooks(gfx);
    ASSERT_TRUE(InitializeGfxDevice());
    // A plain GameObject is enough here, because the handler takes any Object and reads only its
    // instance ID.
    GameObject* physicsManager = MakeGameObject();
    SetManagerPtrInContext(kPhysicsManager, physicsManager);
    SetPhysicsManagerSceneLoadedHandler(&PhysicsSceneLoaded);
    GetEngineCallbackRegistry().sceneActivated.Register(&SceneActivated);
    PlayerLoopStepFunction previous = PlayerLoopSlot(kPlayerLoop_PostLateUpdate_UpdateAllRenderers);
    PlayerLoopSlot(kPlayerLoop_PostLateUpdate_UpdateAllRenderers) = &UpdateAllRenderers;
    SceneLoadHousekeepingHooks hooks;
    hooks.releaseTemporaryRenderBuffers = &ReleaseTemporaries;
    hooks.runDelayedCalls = &RunDelayedCalls;
    hooks.reapplyQualityLevel = &ReapplyQuality;
    SetSceneLoadHousekeepingHooks(hooks);

    // A message logged once before the load may be logged again after it.
    s_Logged.clear();
    SetLogEntryCallback(&Capture);
    LogMessageOnce("once per scene", kError, 0);
    LogMessageOnce("once per scene", kError, 0);
    EXPECT_EQ(s_Logged.size(), 1u);

    s_Steps.clear();
    // The count is compared with a baseline, so earlier invalidations do not matter. With a
    // baseline of 4, the release step must record 4 and the final count must be 5, proving that
    // release comes before invalidation.
    const unsigned long long invalidationsBefore = GetNullGfxDevice().GetStateInvalidationCount();
    AfterSceneLoadedHousekeeping();
    LogMessageOnce("once per scene", kError, 0);
    SetLogEntryCallback(nullptr);
    EXPECT_EQ(s_Logged.size(), 2u);
    EXPECT_EQ(GetNullGfxDevice().GetStateInvalidationCount(), invalidationsBefore + 1);
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"sceneActivated", "releaseTemporaries:" + std::to_string(invalidationsBefore),
                           "updateAllRenderers", "physics:1", "delayed:16", "quality"}));

    // Without a physics manager or hooks the other steps still run.
    SetManagerPtrInContext(kPhysicsManager, nullptr);
    SetSceneLoadHousekeepingHooks(SceneLoadHousekeepingHooks());
    s_Steps.clear();
    AfterSceneLoadedHousekeeping();
    // The two remaining steps come from the callback registry and the player loop slot, which are
    // still set. The physics handler is also still set but is not called without a manager.
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"sceneActivated", "updateAllRenderers"}));

    // These calls have no expectations; they only have to return normally.
    OnSceneObjectsIntegrated();
    OnLoadOperationFinished();
    OnBeforeSceneObjectsUnloaded();

    GetEngineCallbackRegistry().sceneActivated.Unregister(&SceneActivated);
    // Puts back the saved step so that later player loop use does not call the recording function.
    PlayerLoopSlot(kPlayerLoop_PostLateUpdate_UpdateAllRenderers) = previous;
    SetPhysicsManagerSceneLoadedHandler(nullptr);
    DestroySingleObject(physicsManager);
    DestroyGfxDevice();
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
}
