/*
 * Checks how a script class becomes a table of callable methods, and how long that table lives. A
 * build fills the builtin slots first and the engine messages after them, leaves out methods with
 * a wrong signature and logs why. Further tests cover the reference-counted sharing of one table
 * between scripts of a class, a separate lookup cache keyed by name hash, and slots that other
 * modules register with their own checker. Much of this state is global, so the tests release what
 * they build and reset what they register.
 */
#include <cstring>
#include <string>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/Runtime/Mono/ScriptFixtures.h"

using namespace monotest;

namespace
{
// Turns a message name into its slot: message i sits i places after the builtin slots. An unknown
// name records a test failure and gives -1, which is not a valid slot.
int MessageEntry(const char* name)
{
    for (int i = 0; GetMessageByIndex(i) != nullptr; ++i)
        if (std::strcmp(GetMessageByIndex(i)->name, name) == 0)
            return kBuiltinScriptMethodsUsed + i;
    ADD_FAILURE() << "no message " << name;
    return -1;
}

ScriptingMethodPtr MethodOf(ScriptingClassPtr klass, const char* name)
{
    return ScriptingClassGetMethodByName(klass, name);
}

TEST(ScriptMethodCache, AcceptedMethodsFillTheirSlots)
{
    ScriptingClassPtr player = rt::ClassOf<fixture::Player>();
    LogCapture log;
    MonoScriptCache* cache = BuildScriptMethodCache(player, 42, 0);
    EXPECT_EQ(cache->scriptType, kScriptTypeMonoBehaviour);
    // The key is the bitwise complement of the class address. An address of 0x1000 gives
    // 0xFFFFFFFFFFFFEFFF.
    EXPECT_EQ(cache->classKey, ~static_cast<uint64_t>(reinterpret_cast<uintptr_t>(player)));
    int messages = 0;
    while (GetMessageByIndex(messages) != nullptr)
        ++messages;
    // The table has a slot for each builtin method and each message whether or not the class
    // implements it. Missing methods are null entries.
    EXPECT_EQ(cache->methods.size(), static_cast<size_t>(kBuiltinScriptMethodsUsed + messages));
    EXPECT_EQ(cache->GetMethod(kUpdate), MethodOf(player, "Update"));
    // A coroutine Start fills only the coroutine slot.
    EXPECT_EQ(cache->GetMethod(kStart), nullptr);
    EXPECT_EQ(cache->GetMethod(kCoroutineStart), MethodOf(player, "Start"));
    EXPECT_EQ(cache->GetMethod(MessageEntry("OnCollisionEnter")), MethodOf(player, "OnCollisionEnter"));
    EXPECT_EQ(cache->GetMethod(MessageEntry("OnParticleCollision")), MethodOf(player, "OnParticleCollision"));
    EXPECT_EQ(cache->GetMethod(MessageEntry("OnApplicationPause")), MethodOf(player, "OnApplicationPause"));
    // Deprecated, still delivered, with its warning (context id, no manager id).
    EXPECT_EQ(cache->GetMethod(MessageEntry("OnLevelWasLoaded")), MethodOf(player, "OnLevelWasLoaded"));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "OnLevelWasLoaded was found on Player\nThis message has been deprecated and will be removed in a later version of Zeruz.\n"
              "Add a delegate to SceneManager.sceneLoaded instead to get notifications after scene loading has completed");
    EXPECT_EQ(log.Entries()[0].mode, 0x200);
    EXPECT_EQ(log.Entries()[0].instanceID, 42);

    MonoScriptCache* accepted = BuildScriptMethodCache(rt::ClassOf<fixture::Accepted>(), 0, 0);
    ScriptingClassPtr k = rt::ClassOf<fixture::Accepted>();
    // In contrast to the coroutine Start above, this class's Start fills both slots.
    EXPECT_EQ(accepted->GetMethod(kStart), MethodOf(k, "Start"));
    EXPECT_EQ(accepted->GetMethod(kCoroutineStart), MethodOf(k, "Start"));
    EXPECT_EQ(accepted->GetMethod(kOnRenderImage), MethodOf(k, "OnRenderImage"));
    EXPECT_EQ(accepted->GetMethod(kOnAudioFilterRead), MethodOf(k, "OnAudioFilterRead"));
    EXPECT_EQ(accepted->GetMethod(MessageEntry("OnCollisionStay")), MethodOf(k, "OnCollisionStay"));
    // The capture covers both builds, so a count still at one means that the second class was
    // accepted without any log entry.
    EXPECT_EQ(log.Entries().size(), 1u);
    // Tables that come straight from BuildScriptMethodCache are released with false in these
    // tests. Those from GetOrBuildScriptCache, which are also registered, use the default.
    MonoScriptCache::Release(cache, false);
    MonoScriptCache::Release(accepted, false);
}

TEST(ScriptMethodCache, EachBrokenRuleReportedOnceAndLeftOut)
{
    ScriptingClassPtr broken = rt::ClassOf<fixture::Broken>();
    const struct
    {
        int slot;  // -1: a message, by name
        const char* message;
        const char* text;
    } rules[] = {
        {kUpdate, nullptr, "Script error (Broken): Update() can not be a coroutine."},
        {kLateUpdate, nullptr, "Script error (Broken): LateUpdate() can not take parameters."},
        {kOnRenderImage, nullptr,
         "Script error(Broken): OnRenderImage.\nThe function parameters have to be of type: RenderTexture and RenderTexture.\n"
         "The function will be ignored."},
        {kOnAudioFilterRead, nullptr,
         "Script error(Broken): OnAudioFilterRead.\nThe function parameters have to be of type: Single[] and Int32.\n"
         "The function will be ignored."},
        {-1, "OnApplicationQuit", "Script error: OnApplicationQuit\nThe message may not have any parameters.\nThe message will be ignored."},
        {-1, "OnApplicationFocus", "Script error: OnApplicationFocus\nThe message must have 0 or 1 parameters.\nThe message will be ignored."},
        {-1, "OnCollisionExit", "Script error: OnCollisionExit\nout keyword is not allowed in Collision parameter.\nThe message will be ignored."},
        {-1, "OnParticleCollision",
         "Script error: OnParticleCollision\nThis message parameter has to be of type: GameObject\nThe message will be ignored."},
    };
    LogCapture log;
    MonoScriptCache* cache = BuildScriptMethodCache(broken, 77, 0);
    // Every rule must leave its slot empty and log its exact text once, tied to the context ID
    // passed to the build and to the manager's own ID.
    for (const auto& r : rules)
    {
        const int index = r.slot >= 0 ? r.slot : MessageEntry(r.message);
        EXPECT_EQ(cache->GetMethod(index), nullptr) << r.text;
        size_t seen = 0;
        for (const LoggedEntry& e : log.Entries())
            if (e.message == r.text)
            {
                ++seen;
                EXPECT_EQ(e.mode, 0x804);
                EXPECT_EQ(e.instanceID, 77);
                EXPECT_EQ(e.identifier, Manager().GetInstanceID());
            }
        EXPECT_EQ(seen, 1u) << r.text;
    }
    // With each text seen once, an equal total proves that nothing else was logged.
    EXPECT_EQ(log.Entries().size(), sizeof(rules) / sizeof(rules[0]));
    // A static method of a builtin name is not a candidate at all.
    EXPECT_EQ(cache->GetMethod(kFixedUpdate), nullptr);
    MonoScriptCache::Release(cache, false);
}

TEST(ScriptMethodCache, HierarchyLookupAndHiding)
{
    MonoScriptCache* inherits = BuildScriptMethodCache(rt::ClassOf<fixture::InheritsUpdate>(), 0, 0);
    MonoScriptCache* hides = BuildScriptMethodCache(rt::ClassOf<fixture::HidesUpdate>(), 0, 0);
    // The expected method is looked up on the base class, so the inherited one must be found. The
    // class that declares its own Update must get that one and not the base version.
    EXPECT_EQ(inherits->GetMethod(kUpdate), MethodOf(rt::ClassOf<fixture::BaseScript>(), "Update"));
    EXPECT_EQ(hides->GetMethod(kUpdate), MethodOf(rt::ClassOf<fixture::HidesUpdate>(), "Update"));
    MonoScriptCache::Release(inherits, false);
    MonoScriptCache::Release(hides, false);
}

TEST(ScriptMethodCache, ScriptTypes)
{
    const struct
    {
        ScriptingClassPtr klass;
        int32_t type;
    } rows[] = {
        {rt::ClassOf<fixture::Player>(), kScriptTypeMonoBehaviour},
        {rt::ClassOf<fixture::Settings>(), kScriptTypeScriptableObject},
        {rt::ClassOf<fixture::AbstractScript>(), kScriptTypeClassIsAbstract},
        {rt::ClassOf<fixture::Plain>(), kScriptTypeClassNotDerived},
        {rt::ClassOf<System::Collections::Generic::List<int32_t>>(), kScriptTypeClassIsGeneric},
        {nullptr, kScriptTypeMissingClass},
    };
    LogCapture log;
    for (const auto& r : rows)
    {
        MonoScriptCache* cache = BuildScriptMethodCache(r.klass, 0, 0);
        EXPECT_EQ(cache->scriptType, r.type);
        // Negative types mark classes that cannot serve as scripts. They still get a cache object,
        // which must be released, but its table is empty.
        if (r.type < 0)
        {
            EXPECT_TRUE(cache->methods.empty());
        }
        MonoScriptCache::Release(cache, false);
    }
    EXPECT_STREQ(GetScriptTypeWarning(kScriptTypeClassIsAbstract), "The class named '%s' is abstract. The script class can't be abstract!");
    EXPECT_EQ(GetScriptTypeWarning(kScriptTypeMonoBehaviour), nullptr);
}

TEST(ScriptMethodCache, SharedBetweenScriptsAndFreedWithThem)
{
    ScriptingClassPtr player = rt::ClassOf<fixture::Player>();
    MonoManager& m = Manager();
    // Other caches may already be registered, so the test compares with this starting count and
    // not with zero.
    const size_t before = m.GetScriptCacheCount();
    LogCapture log;
    // Two behaviours of one class.
    MonoScriptCache* first = GetOrBuildScriptCache(player, 0, 0);
    MonoScriptCache::RetainAndRegister(first);
    MonoScriptCache* second = GetOrBuildScriptCache(player, 0, 5);
    MonoScriptCache::RetainAndRegister(second);
    EXPECT_EQ(first, second);
    // The second request returned the existing cache and still updated its execution order from 0
    // to 5.
    EXPECT_EQ(first->executionOrder, 5);
    // The count is three with only two scripts holding the cache. Even so, the first release
    // leaves it registered and the second one frees it, so callers release once for each retain.
    EXPECT_EQ(first->refCount.load(), 3);
    EXPECT_EQ(m.GetScriptCacheCount(), before + 1);
    EXPECT_EQ(m.FindScriptCache(ScriptCacheKeyOfClass(player)), first);
    MonoScriptCache::Release(first);
    EXPECT_EQ(m.FindScriptCache(ScriptCacheKeyOfClass(player)), first);
    MonoScriptCache::Release(second);
    EXPECT_EQ(m.FindScriptCache(ScriptCacheKeyOfClass(player)), nullptr);
    EXPECT_EQ(m.GetScriptCacheCount(), before);
}

TEST(ScriptMethodCache, RebuildingAClassLeavesNoCacheBehind)
{
    // A script class bound, let go and bound again a few hundred times, with
    // the registry of the managed manager and without one (a scene loaded
    // before any manager exists): the live caches stay as they were.
    ScriptingClassPtr player = rt::ClassOf<fixture::Player>();
    MonoManager& m = Manager();
    LogCapture log;
    for (bool withRegistry : {true, false})
    {
        // Taking the manager out of the context removes the registry, so this half shows that a
        // cache is also freed when it was never registered.
        if (!withRegistry)
            SetManagerPtrInContext(kMonoManager, nullptr);
        // Read again for each half. One cache left behind per round would raise the count by 300.
        const size_t before = MonoScriptCache::GetLiveCount();
        for (int round = 0; round < 300; ++round)
        {
            MonoScriptCache* cache = GetOrBuildScriptCache(player, 0, 0);
            MonoScriptCache::RetainAndRegister(cache);
            ASSERT_EQ(cache->klass, player);
            MonoScriptCache::Release(cache);
        }
        EXPECT_EQ(MonoScriptCache::GetLiveCount(), before) << (withRegistry ? "with" : "without") << " the registry";
        // The manager is shared with the other tests, so it goes back before the loop ends.
        if (!withRegistry)
            SetManagerPtrInContext(kMonoManager, &m);
    }
    EXPECT_EQ(m.FindScriptCache(ScriptCacheKeyOfClass(player)), nullptr);
}

TEST(ScriptMethodCache, LookupCacheKeepsAnswersByNameHash)
{
    ScriptingClassPtr klass = rt::ClassOf<fixture::InheritsUpdate>();
    // The lookup cache outlives a single test, so it is emptied first to make the sizes below
    // exact.
    ClearScriptMethodLookupCache();
    EXPECT_EQ(GetScriptMethodLookupCacheSize(), 0u);
    EXPECT_EQ(FindMethodCached(klass, "Update"), MethodOf(rt::ClassOf<fixture::BaseScript>(), "Update"));
    EXPECT_EQ(FindMethodCached(klass, "Update"), MethodOf(rt::ClassOf<fixture::BaseScript>(), "Update"));
    EXPECT_EQ(GetScriptMethodLookupCacheSize(), 1u);
    EXPECT_EQ(FindMethodCached(klass, "NoSuchMethod"), nullptr);
    EXPECT_EQ(GetScriptMethodLookupCacheSize(), 2u);  // misses are kept too
    // The same method name on another class gets its own entry, so the class is part of the key.
    EXPECT_EQ(FindMethodCached(rt::ClassOf<fixture::HidesUpdate>(), "Update"), MethodOf(rt::ClassOf<fixture::HidesUpdate>(), "Update"));
    EXPECT_EQ(GetScriptMethodLookupCacheSize(), 3u);
    // Emptied when a scene goes away.
    GetEngineCallbackRegistry().sceneUnloaded.Invoke(1);
    EXPECT_EQ(GetScriptMethodLookupCacheSize(), 0u);

    // Names with one hash still find their own methods.
    ScriptingClassPtr colliding = rt::ClassOf<fixture::Colliding>();
    // The two names share one entry because their hashes are equal. The second round makes each
    // lookup meet what the other name left there, so an answer based on the hash alone would
    // return the wrong method.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(FindMethodCached(colliding, "Method16992"), MethodOf(colliding, "Method16992"));
        EXPECT_EQ(FindMethodCached(colliding, "Method120989"), MethodOf(colliding, "Method120989"));
    }
    EXPECT_EQ(GetScriptMethodLookupCacheSize(), 1u);
    ClearScriptMethodLookupCache();
}
}  // namespace

namespace
{
int g_CheckerCalls = 0;
// A checker decides what goes into its slot, and returning null leaves the slot empty even though
// the method exists.
ScriptingMethodPtr RejectStateMethod(ScriptingMethodPtr, ScriptingClassPtr, int)
{
    ++g_CheckerCalls;
    return nullptr;
}
ScriptingMethodPtr AcceptStateMethod(ScriptingMethodPtr method, ScriptingClassPtr, int)
{
    ++g_CheckerCalls;
    // Passing the method through unchanged accepts it for the slot.
    return method;
}

TEST(ScriptMethodCache, ModuleSlotsUseTheirCheckers)
{
    // Slot 21 as the animation module fills it; the Player class has a
    // method of that name through its "Update".
    RegisterBuiltinScriptMethod(21, &AcceptStateMethod, "Update");
    // Both slots ask for the same method name, so any difference between them comes from the
    // checkers alone.
    RegisterBuiltinScriptMethod(22, &RejectStateMethod, "Update");
    g_CheckerCalls = 0;
    LogCapture log;
    MonoScriptCache* cache = BuildScriptMethodCache(rt::ClassOf<fixture::HidesUpdate>(), 0, 0);
    // One call for each registered slot, made during the build.
    EXPECT_EQ(g_CheckerCalls, 2);
    EXPECT_EQ(cache->GetMethod(21), MethodOf(rt::ClassOf<fixture::HidesUpdate>(), "Update"));
    EXPECT_EQ(cache->GetMethod(22), nullptr);
    MonoScriptCache::Release(cache, false);
    // Registration is global, so without this later builds would go on calling these checkers. A
    // null name marks the slot as unused again.
    RegisterBuiltinScriptMethod(21, nullptr, nullptr);
    RegisterBuiltinScriptMethod(22, nullptr, nullptr);
    EXPECT_EQ(GetBuiltinScriptMethodName(21), nullptr);
    // Clearing the two slots leaves the fixed names alone: slot 12 is still "Start".
    EXPECT_STREQ(GetBuiltinScriptMethodName(12), "Start");
}
}  // namespace
