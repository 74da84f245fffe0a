/*
 * Checks that the answers of the managed attribute helpers are cached per class, that a scene
 * unload drops them, and that a throwing helper yields empty results. The helper methods are
 * called through slots in the core scripting classes; a guard object points these at fixture
 * methods whose calls are counted, and puts the old ones back afterwards. The call counts are what
 * tells a cached answer from a fresh one, since both return the same value.
 */
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/Runtime/Mono/ScriptFixtures.h"

using namespace monotest;

namespace
{
// Points the helper slots at counting stand-ins for the test's duration.
struct HelperSlots
{
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Members are initialized in order of declaration, and before the constructor body: core must
    // stand above this array, and the copies are taken before the slots are overwritten.
    ScriptingMethodPtr saved[3] = {core.AttributeHelperEngine_GetDefaultExecutionOrderFor, core.AttributeHelperEngine_GetRequiredComponents,
                                   core.AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion};
    HelperSlots()
    {
        core.AttributeHelperEngine_GetDefaultExecutionOrderFor = fixture::HelperMethod("ExecutionOrderFor");
        core.AttributeHelperEngine_GetRequiredComponents = fixture::HelperMethod("RequiredComponentsFor");
        core.AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion = fixture::HelperMethod("DisallowMultipleFor");
        fixture::ResetCalls();
        FlushManagedAttributeCaches();
    }
    ~HelperSlots()
    {
        core.AttributeHelperEngine_GetDefaultExecutionOrderFor = saved[0];
        core.AttributeHelperEngine_GetRequiredComponents = saved[1];
        core.AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion = saved[2];
        FlushManagedAttributeCaches();
    }
};

TEST(ScriptAttributeCaches, EachClassAskedOnceUntilFlushed)
{
    HelperSlots slots;
    ScriptingClassPtr player = rt::ClassOf<fixture::Player>();
    EXPECT_EQ(GetDefaultExecutionOrder(player), 7);
    EXPECT_EQ(GetDefaultExecutionOrder(player), 7);
    EXPECT_EQ(fixture::Calls("ExecutionOrderFor"), 1);

    // An empty answer is cached as well.
    EXPECT_EQ(GetDisallowMultipleParentClass(player), nullptr);
    // The cache has to tell a stored null from a class not asked yet, or this call would raise the
    // count to 2.
    EXPECT_EQ(GetDisallowMultipleParentClass(player), nullptr);
    EXPECT_EQ(fixture::Calls("DisallowMultipleFor"), 1);

    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    required.push_back(nullptr);  // emptied first
    GetRequiredComponentClasses(player, required);
    ASSERT_EQ(required.size(), 2u);  // the null element is skipped
    EXPECT_EQ(required[0], rt::ClassOf<ZeruzEngine::Transform>());
    EXPECT_EQ(required[1], player);
    // The cached list replaces the contents of the array; appending would give four elements.
    GetRequiredComponentClasses(player, required);
    EXPECT_EQ(required.size(), 2u);
    EXPECT_EQ(fixture::Calls("RequiredComponentsFor"), 1);

    // A scene going away flushes the caches.
    GetEngineCallbackRegistry().sceneUnloaded.Invoke(1);
    // The value is the same as before the flush; only the count of 2 below shows that the helper
    // was asked again.
    EXPECT_EQ(GetDefaultExecutionOrder(player), 7);
    GetRequiredComponentClasses(player, required);
    EXPECT_EQ(fixture::Calls("ExecutionOrderFor"), 2);
    EXPECT_EQ(fixture::Calls("RequiredComponentsFor"), 2);
}

TEST(ScriptAttributeCaches, ExecutionOrderFeedsTheScriptCache)
{
    HelperSlots slots;
    ScriptingClassPtr settings = rt::ClassOf<fixture::Settings>();
    // An order of 0 means none was given, so the attribute helper's 7 is used.
    MonoScriptCache* byDefault = BuildScriptMethodCache(settings, 0, 0);
    EXPECT_EQ(byDefault->executionOrder, 7);
    // An explicit order wins over the attribute, and the two builds together make just one helper
    // call.
    MonoScriptCache* given = BuildScriptMethodCache(settings, 0, 3);
    EXPECT_EQ(given->executionOrder, 3);
    EXPECT_EQ(fixture::Calls("ExecutionOrderFor"), 1);
    MonoScriptCache::Release(byDefault, false);
    MonoScriptCache::Release(given, false);
}

TEST(ScriptAttributeCaches, ThrowingHelperGivesEmptyAnswers)
{
    HelperSlots slots;
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Overwriting the slots again is fine here: the guard saved the earlier methods before this
    // and restores those.
    core.AttributeHelperEngine_GetDefaultExecutionOrderFor = fixture::HelperMethod("Throw");
    core.AttributeHelperEngine_GetRequiredComponents = fixture::HelperMethod("Throw");
    LogCapture log;
    EXPECT_EQ(GetDefaultExecutionOrder(rt::ClassOf<fixture::Accepted>()), 0);
    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    GetRequiredComponentClasses(rt::ClassOf<fixture::Accepted>(), required);
    EXPECT_TRUE(required.empty());
    // One log entry for each of the two throwing calls; the exceptions do not reach the caller.
    EXPECT_EQ(log.CountContaining("helper failed"), 2u);
}
}  // namespace
