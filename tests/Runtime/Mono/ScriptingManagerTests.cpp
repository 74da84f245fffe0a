/*
 * Exercises the script manager against a running script domain: class lookup, type tables, class
 * proxies, the core class table, domain start and end, and the stack traces of logged errors. The
 * tests share one domain and one manager, reached through Manager(), so a test that tears
 * something down builds it up again before it returns. That covers the proxies, the core class
 * table, the method that extracts exception texts and the file system's current directory.
 * LogCapture stands around the steps whose output matters, and a capture without lookup errors is
 * the proof that a rebuild found its classes.
 */
#include <set>
#include <string>
#include <vector>

#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogStackTrace.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/SerializationCommands.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassProxy.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/Runtime/Mono/ScriptFixtures.h"

using namespace monotest;

namespace
{
ScriptingClassPtr EngineClass(const char* name)
{
    // Searches just the image that holds ZeruzEngine::Object, and just the ZeruzEngine namespace
    // in it. A class that lives in another module's image is not reachable through this helper.
    return RuntimeClassFromName(rt::ClassOf<ZeruzEngine::Object>()->image, "ZeruzEngine", name);
}

TEST(ScriptingManager, DomainStartLogsNoLookupErrors)
{
    // Each captured entry becomes a failure of its own, so one run shows the full list of messages
    // and not just the first.
    for (const LoggedEntry& e : DomainStartEntries())
        ADD_FAILURE() << "logged at domain start: " << e.message;
    EXPECT_TRUE(IsCoreScriptingClassesBuilt());
    EXPECT_EQ(GetMonoManagerPtr(), &Manager());
}

TEST(ScriptingManager, FindClassByAssemblyName)
{
    MonoManager& m = Manager();
    ScriptingClassPtr component = EngineClass("Component");
    ASSERT_NE(component, nullptr);
    // The engine assembly falls back to module assemblies of type 2 or 4.
    EXPECT_EQ(m.FindClass("ZeruzEngine.dll", "ZeruzEngine", "Component"), component);
    // The name matches with or without the .dll ending, here for a module and further down for
    // Game.
    EXPECT_EQ(m.FindClass("ZeruzEngine.CoreModule.dll", "ZeruzEngine", "Component"), component);
    EXPECT_EQ(m.FindClass("ZeruzEngine.CoreModule", "ZeruzEngine", "Component"), component);
    // Game.dll (type 1) is not searched from the engine assembly.
    EXPECT_EQ(m.FindClass("ZeruzEngine.dll", "Game", "Player"), nullptr);
    EXPECT_EQ(m.FindClass("Game.dll", "Game", "Player"), rt::ClassOf<fixture::Player>());
    EXPECT_EQ(m.FindClass("Game", "Game", "Player"), rt::ClassOf<fixture::Player>());
    // Only the engine assembly falls back.
    EXPECT_EQ(m.FindClass("Game.dll", "ZeruzEngine", "Component"), nullptr);
    EXPECT_EQ(m.FindClass("mscorlib.dll", "System", "String"), rt::ClassOf<System::String>());
    // Neither name leads to an assembly that can be searched, and neither falls back to the module
    // where Component does exist.
    EXPECT_EQ(m.FindClass("Missing.dll", "ZeruzEngine", "Component"), nullptr);
    EXPECT_EQ(m.FindClass("Unknown.dll", "ZeruzEngine", "Component"), nullptr);
}

TEST(ScriptingManager, AssemblyIndexAndNames)
{
    MonoManager& m = Manager();
    // The count takes in assemblies that did not open: index 3 is one of the ten, yet it has no
    // image and an empty name. An index outside the range, such as -1 or 99, also answers with an
    // empty name.
    ASSERT_EQ(m.GetAssemblyCount(), 10u);
    ScriptingImagePtr core = m.GetAssemblyImage(1);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(m.GetAssemblyIndexFromImage(core), 1);
    EXPECT_EQ(m.GetAssemblyIndexFromImage(nullptr), -1);
    EXPECT_STREQ(m.GetAssemblyName(1).c_str(), "ZeruzEngine.CoreModule.dll");
    EXPECT_STREQ(m.GetAssemblyName(3).c_str(), "");  // did not open
    EXPECT_STREQ(m.GetAssemblyName(-1).c_str(), "");
    EXPECT_STREQ(m.GetAssemblyName(99).c_str(), "");
    EXPECT_EQ(m.GetAssemblyImage(3), nullptr);
}

TEST(ScriptingManager, ClassTypeTables)
{
    MonoManager& m = Manager();
    ScriptingClassPtr object = EngineClass("Object");
    // A type with no class of its own gets its nearest base's class but no
    // reverse pair.
    EXPECT_EQ(m.TypeToClass(TypeOf<TestInternalManager>()), object);
    // The two tables are not mirror images. TestInternalManager leads to Object's class, but that
    // class leads back to Object's type, so going from type to class and back can end on another
    // type.
    EXPECT_EQ(m.ClassToType(object), TypeOf<Object>());
    EXPECT_EQ(m.TypeToClass(TypeOf<GameObject>()), EngineClass("GameObject"));
    EXPECT_EQ(m.ClassToType(EngineClass("GameObject")), TypeOf<GameObject>());
    EXPECT_EQ(m.TypeToClass(TypeOf<TestCamera>()), EngineClass("Camera"));
    EXPECT_EQ(m.ClassToType(EngineClass("Behaviour")), TypeOf<Behaviour>());
    // Pseudo-types of message parameters.
    EXPECT_EQ(m.ClassToType(rt::ClassOf<int32_t>()), &GetMessageParameterTypes().intType);
    EXPECT_EQ(m.ClassToType(rt::ClassOf<bool>()), &GetMessageParameterTypes().boolType);
    EXPECT_EQ(m.ClassToType(rt::ClassOf<float>()), &GetMessageParameterTypes().floatType);
    EXPECT_EQ(m.ClassToType(rt::ClassOf<fixture::Collision>()), &GetMessageParameterTypes().collisionType);
    // A script class has no engine type of its own, and the answer is null, not the type of its
    // MonoBehaviour base.
    EXPECT_EQ(m.ClassToType(rt::ClassOf<fixture::Player>()), nullptr);
    EXPECT_EQ(m.TypeToClass(nullptr), nullptr);
}

// The bodies are empty because the test needs nothing but distinct addresses; callbacks are told
// apart by pointer.
void LookupA() {}
void LookupB() {}
void CleanupA() {}

TEST(ScriptingManager, ClassCallbacksJoinOnce)
{
    // Other callbacks may be registered already, so the test compares differences from these
    // counts and not absolute numbers.
    const uint32_t lookups = GetScriptingClassLookupCount();
    const uint32_t cleanups = GetScriptingClassCleanupCount();
    // Three registrations add two lookups and one cleanup: the second call repeats a pair already
    // listed, and the null cleanup of the third is not listed.
    RegisterScriptingClassCallbacks(&LookupA, &CleanupA);
    RegisterScriptingClassCallbacks(&LookupA, &CleanupA);
    RegisterScriptingClassCallbacks(&LookupB, nullptr);
    EXPECT_EQ(GetScriptingClassLookupCount(), lookups + 2);
    EXPECT_EQ(GetScriptingClassCleanupCount(), cleanups + 1);
    // Both counts have to return to where they began, or the callbacks would stay registered for
    // the tests that follow.
    UnregisterScriptingClassCallbacks(&LookupA, &CleanupA);
    UnregisterScriptingClassCallbacks(&LookupB, nullptr);
    UnregisterScriptingClassCallbacks(&LookupB, &CleanupA);  // no longer listed: passed over
    EXPECT_EQ(GetScriptingClassLookupCount(), lookups);
    EXPECT_EQ(GetScriptingClassCleanupCount(), cleanups);
}

// --- class proxies ---------------------------------------------------------------------------

TEST(ScriptingClassProxies, RegistryOrderAndCounts)
{
    ScriptingClassProxyRegistry* registry = GetScriptingClassProxyRegistry();
    ASSERT_NE(registry, nullptr);
    // Running the static initialisers again adds nothing.
    ExecuteStaticInitializers();
    // The terms are the sizes of the groups, 502 in total, so the groups start at 0, 83, 385, 397,
    // 407 and 427. The rows below check borders: 83 + 301 = 384 closes the second group, 385 to
    // 396 spans the third with its 12 proxies, and 501 is the last index. A proxy added to one
    // group shifts the indexes after it.
    ASSERT_EQ(registry->GetCount(), 83u + 302u + 12u + 10u + 20u + 75u);
    const struct
    {
        size_t index;
        const char* name;
    } rows[] = {
        {0, "::Scripting::ZeruzEngine::DetailPrototypeProxy"},
        {1, "::Scripting::ZeruzEngine::Experimental::TerrainAPI::TerrainUtilityProxy"},
        {9, "::Scripting::ZeruzEngine::Yoga::NativeProxy"},
        {83, "::Scripting::Zeruz::Collections::AllocatorProxy"},
        {83 + 301, "::Scripting::ZeruzEngine::WaitForSecondsProxy"},
        {385, "::Scripting::ZeruzEngine::SocialPlatforms::GameCenter::GameCenterPlatformProxy"},
        {396, "::Scripting::ZeruzEngine::RaycastHit2DProxy"},
        {397, "::Scripting::ZeruzEngine::AI::NavMeshProxy"},
        {501, "::Scripting::ZeruzEngine::XR::XRNodeStateProxy"},
    };
    for (const auto& r : rows)
        EXPECT_STREQ(registry->GetEntry(r.index).name, r.name) << r.index;

    std::set<std::string> core;
    // Zero also serves as "not found". If the three names were missing, the check below would
    // compare 0 with 0 + 1 and fail, so their presence needs no separate test.
    size_t animatorParameter = 0, runtimeController = 0, overrideController = 0;
    for (size_t i = 0; i < registry->GetCount(); ++i)
    {
        std::string name = registry->GetEntry(i).name;
        // The set drops repeated names, so a size of 302 means that the indexes 83 to 384 hold 302
        // different ones.
        if (i >= 83 && i < 83 + 302)
            core.insert(name);
        if (name == "::Scripting::ZeruzEngine::AnimatorControllerParameterProxy")
            animatorParameter = i;
        if (name == "::Scripting::ZeruzEngine::RuntimeAnimatorControllerProxy")
            runtimeController = i;
        if (name == "::Scripting::ZeruzEngine::AnimatorOverrideControllerProxy")
            overrideController = i;
    }
    EXPECT_EQ(core.size(), 302u);  // unique
    EXPECT_EQ(runtimeController, animatorParameter + 1);
    EXPECT_EQ(overrideController, runtimeController + 1);
    for (const char* name : {"::Scripting::ZeruzEngine::Events::ZeruzEvent_4Proxy", "::Scripting::ZeruzEngine::ExposedReference_1Proxy",
                             "::Scripting::Zeruz::Profiling::ProfilerMarker::AutoScopeProxy",
                             "::Scripting::ZeruzEngine::Experimental::PlayerLoop::Update::ScriptRunBehaviourUpdateProxy",
                             "::Scripting::ZeruzEngine::Experimental::IntegratedSubsystem_1Proxy",
                             "::Scripting::ZeruzEngine::Experimental::Internal_SubsystemDescriptorsProxy",
                             "::Scripting::ZeruzEngine::ParticleSystem::ParticleProxy", "::Scripting::ZeruzEngineInternal::WebRequestUtilsProxy",
                             "::Scripting::ZeruzEngineInternal::Video::VideoPlaybackMgrProxy"})
        EXPECT_NE(FindScriptingClassProxy(name), nullptr) << name;
    // A generic class keeps the backtick and its parameter count in className, while the
    // registration name has an underscore: ZeruzEvent`4 against ZeruzEvent_4Proxy.
    ScriptingClassProxy* event4 = FindScriptingClassProxy("::Scripting::ZeruzEngine::Events::ZeruzEvent_4Proxy");
    EXPECT_STREQ(event4->className, "ZeruzEvent`4");
    ScriptingClassProxy* early = FindScriptingClassProxy("::Scripting::ZeruzEngine::Experimental::PlayerLoop::EarlyUpdateProxy");
    // EarlyUpdate is a top-level class, so its proxy carries a namespace, in contrast to the
    // ClearLines nested in it.
    EXPECT_STREQ(early->ns, "ZeruzEngine.Experimental.PlayerLoop");
    ScriptingClassProxy* clear = FindScriptingClassProxy("::Scripting::ZeruzEngine::Experimental::PlayerLoop::EarlyUpdate::ClearLinesProxy");
    EXPECT_STREQ(clear->ns, "");
    EXPECT_EQ(FindScriptingClassProxy("::Scripting::ZeruzEngine::Particle2Proxy"), nullptr);
}

TEST(ScriptingClassProxies, NamesFollowTheRule)
{
    // The rule shown by these three: the prefix ::Scripting::, the namespace with its dots turned
    // into ::, an outer class as one more level, a backtick turned into an underscore, and Proxy
    // at the end.
    EXPECT_STREQ(MakeScriptingClassProxyName("ZeruzEngine.Experimental.TerrainAPI", nullptr, "TerrainUtility").c_str(),
                 "::Scripting::ZeruzEngine::Experimental::TerrainAPI::TerrainUtilityProxy");
    EXPECT_STREQ(MakeScriptingClassProxyName("ZeruzEngine", "ParticleSystem", "Particle").c_str(),
                 "::Scripting::ZeruzEngine::ParticleSystem::ParticleProxy");
    EXPECT_STREQ(MakeScriptingClassProxyName("ZeruzEngine.Experimental", nullptr, "IntegratedSubsystemDescriptor`1").c_str(),
                 "::Scripting::ZeruzEngine::Experimental::IntegratedSubsystemDescriptor_1Proxy");
    // Every row's stored name agrees with the rule.
    for (size_t g = 0; g < GetScriptingClassProxyGroupCount(); ++g)
    {
        const ScriptingClassProxyGroup& group = GetScriptingClassProxyGroup(g);
        for (size_t i = 0; i < group.count; ++i)
        {
            const ScriptingClassProxy& p = group.proxies[i];
            if (*p.ns == '\0')
                continue;  // nested: the outer class stands only in the name
            EXPECT_STREQ(MakeScriptingClassProxyName(p.ns, nullptr, p.className).c_str(), p.registrationName);
        }
    }
}

TEST(ScriptingClassProxies, AcquireFillsAndReleaseEmpties)
{
    ScriptingClassProxy* object = FindScriptingClassProxy("::Scripting::ZeruzEngine::ObjectProxy");
    ScriptingClassProxy* component = FindScriptingClassProxy("::Scripting::ZeruzEngine::ComponentProxy");
    ScriptingClassProxy* canvas = FindScriptingClassProxy("::Scripting::ZeruzEngine::CanvasProxy");
    ScriptingClassProxy* guiContent = FindScriptingClassProxy("::Scripting::ZeruzEngine::GUIContentProxy");
    ScriptingClassProxy* clearA = FindScriptingClassProxy("::Scripting::ZeruzEngine::Experimental::PlayerLoop::EarlyUpdate::ClearLinesProxy");
    ScriptingClassProxy* clearB = FindScriptingClassProxy("::Scripting::ZeruzEngine::Experimental::PlayerLoop::FixedUpdate::ClearLinesProxy");
    ASSERT_TRUE(object && component && canvas && guiContent && clearA && clearB);

    // Runs on the state left by the domain start and again after a release and acquire, so both
    // must give the same result. A failed ASSERT in here leaves the lambda, not the test.
    auto checkAcquired = [&] {
        EXPECT_EQ(object->klass, EngineClass("Object"));
        // A handle of -1 stands for "no array", which is also the state ReleaseAll leaves behind.
        EXPECT_NE(object->emptyArray.handle, -1);
        ASSERT_EQ(object->fieldCount, 1);
        EXPECT_EQ(object->fields[0].offset, 16);
        EXPECT_STREQ(object->fields[0].accessorName, "CachedPtr");
        EXPECT_EQ(component->klass, EngineClass("Component"));
        // The proxy holds its array through a GC handle and not by pointer, so the array is
        // fetched through the handle when it is needed.
        ScriptingObjectPtr array = ScriptingGCHandleGetTargetFromHandle(component->emptyArray.handle);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(ToRuntimeObject(array))), 0u);
        // A class no assembly of the build holds: empty, silently.
        EXPECT_EQ(canvas->klass, nullptr);
        EXPECT_EQ(canvas->emptyArray.handle, -1);
        // A class of a module assembly the engine carries: its field's
        // offset found, right after the object's header.
        EXPECT_NE(guiContent->klass, nullptr);
        EXPECT_EQ(guiContent->fields[0].offset, 16);
        // Both proxies acquire the same class although their outer classes differ. The core class
        // table, by contrast, keeps its two ClearLines slots apart.
        EXPECT_EQ(clearA->klass, clearB->klass);
    };
    checkAcquired();

    // Starts after the first check, so it records just the release and the second acquire. Both
    // must be silent, even for Canvas, whose class is not found.
    LogCapture log;
    ScriptingClassProxyRegistry* registry = GetScriptingClassProxyRegistry();
    registry->ReleaseAll();
    for (size_t g = 0; g < GetScriptingClassProxyGroupCount(); ++g)
    {
        const ScriptingClassProxyGroup& group = GetScriptingClassProxyGroup(g);
        for (size_t i = 0; i < group.count; ++i)
        {
            EXPECT_EQ(group.proxies[i].klass, nullptr);
            EXPECT_EQ(group.proxies[i].emptyArray.handle, -1);
        }
    }
    // Field data returns to its unset values too, the offset going from 16 to -1, so an offset
    // from before the release cannot be mistaken for a current one.
    EXPECT_EQ(object->fields[0].offset, -1);
    EXPECT_EQ(object->fields[0].field, nullptr);
    registry->ReleaseAll();  // releasing empty proxies frees nothing
    registry->AcquireAll();
    checkAcquired();
    EXPECT_TRUE(log.Entries().empty());
}

TEST(ScriptingClassProxies, DomainEndReleasesAndStartAcquiresAgain)
{
    ScriptingClassProxy* object = FindScriptingClassProxy("::Scripting::ZeruzEngine::ObjectProxy");
    // The cleanup is given this cleared local table, not the manager's own; the set-up further
    // down takes the manager's.
    CommonScriptingClasses common;
    ClearCommonScriptingClasses(common);
    // Domain end must leave the list of callbacks alone. Had it been emptied, or had the next
    // start registered them a second time, this count would differ at the end.
    const uint32_t lookups = GetScriptingClassLookupCount();
    CleanupDomainScriptingClasses(common);
    EXPECT_FALSE(IsCoreScriptingClassesBuilt());
    EXPECT_EQ(object->klass, nullptr);
    LogCapture log;
    SetupDomainScriptingClasses(Manager().GetCommonClasses());
    EXPECT_TRUE(IsCoreScriptingClassesBuilt());
    EXPECT_EQ(object->klass, EngineClass("Object"));
    EXPECT_EQ(GetScriptingClassLookupCount(), lookups);
    EXPECT_EQ(log.CountContaining("Unable to find"), 0u);
    // The core table was released and built again, so the method that turns exceptions into text
    // is handed over anew. Tests that read exception messages later depend on it.
    SetExtractStringFromExceptionMethod(GetCoreScriptingClasses().StackTraceUtility_ExtractStringFromExceptionInternal);
}

// Globals, because the callback is a plain function without arguments. The test resets them before
// it registers the callback.
int g_DomainSetUps = 0;
ScriptingClassPtr g_ClassAtDomainSetUp = nullptr;
void CountDomainSetUp()
{
    ++g_DomainSetUps;
    // Asked from inside the callback, at the moment the event fires. A null here would mean that
    // the event came before the type table was filled.
    g_ClassAtDomainSetUp = GetMonoManager().TypeToClass(TypeOf<GameObject>());
}

// A second manager over the same assemblies: its awake takes the slot, sets
// the domain up with the file system's current directory (not the process's
// working directory) as the project folder and then fires the set-up event;
// its destruction ends the domain.  The environment's manager then brings
// the domain up again, with an empty current directory.
TEST(ScriptingManager, AwakeStartsAndDestructionEndsTheDomain)
{
    MonoManager& env = Manager();
    ScriptingClassProxy* object = FindScriptingClassProxy("::Scripting::ZeruzEngine::ObjectProxy");
    ASSERT_NE(object, nullptr);
    // The environment may run without a file system. In that case the test creates one and
    // destroys it at the end; one that was there already is left in place.
    const bool ownFileSystem = GetFileSystem() == nullptr;
    if (ownFileSystem)
        CreateFileSystem();
    const core::string previous = GetFileSystem()->SetCurrentDirectory("/bundles/App/Data");
    // The environment's domain is ended by hand, so the second manager starts from nothing. The
    // env object itself lives on and is awakened again below.
    CleanupDomainScriptingClasses(env.GetCommonClasses());
    CleanupBuiltinSerializationTables();

    // A freshly produced manager knows no assemblies. Their names and types are copied from env
    // before AwakeFromLoad, which needs them to find the classes.
    MonoManager* second = static_cast<MonoManager*>(Object::Produce(TypeOf<MonoManager>(), TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    second->m_AssemblyNames = env.m_AssemblyNames;
    second->m_AssemblyTypes = env.m_AssemblyTypes;
    g_DomainSetUps = 0;
    g_ClassAtDomainSetUp = nullptr;
    GetEngineCallbackRegistry().domainSetUp.Register(&CountDomainSetUp);
    {
        LogCapture log;
        second->AwakeFromLoad(0);
        // Just failed lookups count here; other messages of the start are let through.
        EXPECT_EQ(log.CountContaining("Unable to find"), 0u);
    }
    EXPECT_EQ(g_DomainSetUps, 1);
    EXPECT_EQ(g_ClassAtDomainSetUp, EngineClass("GameObject")) << "the event comes once the class tables are complete";
    // Taken off before env awakes below, as that set-up fires the same event.
    GetEngineCallbackRegistry().domainSetUp.Unregister(&CountDomainSetUp);
    EXPECT_EQ(GetMonoManagerPtr(), second);
    EXPECT_EQ(object->klass, EngineClass("Object"));
    // The folder gains a separator: /bundles/App/Data, as set above, comes back with a slash at
    // the end.
    EXPECT_EQ(ZeruzEngine::StackTraceUtility::GetProjectFolder(), "/bundles/App/Data/");

    DestroySingleObject(second);
    EXPECT_EQ(object->klass, nullptr) << "the proxies are released at domain end";
    EXPECT_FALSE(IsCoreScriptingClassesBuilt());
    // The destroyed manager leaves the slot empty and does not give it back to env, so env has to
    // awake again to take it.
    EXPECT_EQ(GetMonoManagerPtr(), nullptr);

    GetFileSystem()->SetCurrentDirectory("");
    {
        LogCapture log;
        env.AwakeFromLoad(0);
        EXPECT_EQ(log.CountContaining("Unable to find"), 0u);
    }
    EXPECT_EQ(GetMonoManagerPtr(), &env);
    EXPECT_EQ(object->klass, EngineClass("Object"));
    EXPECT_EQ(ZeruzEngine::StackTraceUtility::GetProjectFolder(), "") << "no separator after an empty folder";
    // Has to come before DestroyFileSystem, while there is still a file system to set the
    // directory on.
    GetFileSystem()->SetCurrentDirectory(previous.c_str());
    if (ownFileSystem)
        DestroyFileSystem();
}

// --- class tables --------------------------------------------------------------------------

TEST(CoreScriptingClassTable, BuiltOnceAndSlotsFilled)
{
    CoreScriptingClasses& first = GetCoreScriptingClasses();
    const uint32_t lookups = GetScriptingClassLookupCount();
    // The same address and an unchanged callback count show that a second call returns the table
    // already built.
    EXPECT_EQ(&GetCoreScriptingClasses(), &first);
    EXPECT_EQ(GetScriptingClassLookupCount(), lookups);
    EXPECT_EQ(first.Object, EngineClass("Object"));
    EXPECT_EQ(first.MonoBehaviour, EngineClass("MonoBehaviour"));
    EXPECT_NE(first.EarlyUpdate_ClearLines, nullptr);
    // ClearLines exists under both EarlyUpdate and FixedUpdate, so the declaring type is checked
    // and not just the name.
    EXPECT_EQ(ScriptingClassGetDeclaringType(first.EarlyUpdate_ClearLines), first.EarlyUpdate);
    EXPECT_NE(first.EarlyUpdate_ClearLines, first.FixedUpdate_ClearLines);
    EXPECT_NE(first.ProfilerMarker_AutoScope, nullptr);
    EXPECT_STREQ(ScriptingMethodGetName(first.Application_CallLowMemory), "CallLowMemory");
    EXPECT_EQ(ScriptingMethodGetClass(first.Camera_FireOnPreCull), first.Camera);
    // Reads the table as a plain array of pointers. This holds as long as its members are
    // pointers, one for each row of kSlots and in the same order; a member of another size would
    // shift the slots after it.
    const void* const* slots = reinterpret_cast<const void* const*>(&first);
    for (size_t i = 0; i < CoreScriptingClasses::kSlotCount; ++i)
        EXPECT_NE(slots[i], nullptr) << CoreScriptingClasses::kSlots[i].className;

    // From here on the test works with the reference from the next call, which builds the table
    // afresh, and not with first.
    ReleaseCoreScriptingClasses();
    EXPECT_FALSE(IsCoreScriptingClassesBuilt());
    LogCapture log;
    CoreScriptingClasses& again = GetCoreScriptingClasses();
    EXPECT_EQ(again.Object, EngineClass("Object"));
    // A rebuild must not register class callbacks a second time.
    EXPECT_EQ(GetScriptingClassLookupCount(), lookups);
    EXPECT_TRUE(log.Entries().empty());
    SetExtractStringFromExceptionMethod(again.StackTraceUtility_ExtractStringFromExceptionInternal);
}

TEST(CoreScriptingClassTable, LookupMessagesOfMissingSlots)
{
    // Row 0 resolves. Rows 1, 3, 4 and 6 are required and missing, so each gives one message,
    // while rows 2 and 5 are optional and stay silent. That makes the four messages expected
    // below, in row order.
    const ScriptingClassSlot slots[] = {
        {false, kRequired, "ZeruzEngine", "Component", nullptr},
        {false, kRequired, "ZeruzEngine", "NoSuchClass", nullptr},
        {false, kOptional, "ZeruzEngine", "NoSuchOptional", nullptr},
        {true, kRequired, "ZeruzEngine", "Application", "NoSuchMethod"},
        {true, kRequired, "ZeruzEngine", "NoSuchClass", "CallLowMemory"},
        {true, kOptional, "ZeruzEngine", "Application", "NoSuchOptional"},
        {false, kRequired, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/NoSuchSystem", nullptr},
    };
    void* table = nullptr;
    LogCapture log;
    // The table pointer starts as null and is set by this call. The 7 has to match the number of
    // rows above.
    BuildScriptingClassTable(table, "ZeruzEngine.CoreModule.dll", slots, 7);
    void** s = static_cast<void**>(table);
    EXPECT_EQ(s[0], EngineClass("Component"));
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(s[i], nullptr) << i;
    std::vector<std::string> messages;
    for (const LoggedEntry& e : log.Entries())
        messages.push_back(e.message);
    // A method whose class is missing is reported as a missing method, with no further line for
    // the class: row 4 gives the third message. A slash parts a nested class from its outer class,
    // both in the slot and in the message.
    const std::vector<std::string> expected = {
        "Unable to find type [ZeruzEngine.CoreModule.dll]ZeruzEngine.NoSuchClass",
        "Unable to find method NoSuchMethod in [ZeruzEngine.CoreModule.dll]ZeruzEngine.Application",
        "Unable to find method CallLowMemory in [ZeruzEngine.CoreModule.dll]ZeruzEngine.NoSuchClass",
        "Unable to find type [ZeruzEngine.CoreModule.dll]ZeruzEngine.Experimental.PlayerLoop.EarlyUpdate/NoSuchSystem",
    };
    EXPECT_EQ(messages, expected);
    // Releasing also sets the caller's pointer to null, so the released table can no longer be
    // reached through it.
    ReleaseScriptingClassTable(table);
    EXPECT_EQ(table, nullptr);
}

TEST(CoreScriptingClassTable, InvokersReportOrLogExceptions)
{
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingMethodPtr savedTasks = core.ZeruzSynchronizationContext_ExecuteTasks;
    ScriptingMethodPtr savedQuit = core.Application_Internal_ApplicationWantsToQuit;
    core.ZeruzSynchronizationContext_ExecuteTasks = fixture::HelperMethod("Throw");
    core.Application_Internal_ApplicationWantsToQuit = fixture::HelperMethod("ReturnTrue");
    {
        LogCapture log;
        ScriptingExceptionPtr exception = nullptr;
        // With an exception pointer the exception goes to the caller and the log stays empty.
        // Without one, as in the second call, it is logged together with its text. The result is
        // null in both cases.
        EXPECT_EQ(ZeruzSynchronizationContextProxy::ExecuteTasks(&exception), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(exception)), "InvalidOperationException");
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(ZeruzSynchronizationContextProxy::ExecuteTasks(), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("helper failed"), std::string::npos);
        EXPECT_TRUE(ApplicationProxy::Internal_ApplicationWantsToQuit());
        core.Application_Internal_ApplicationWantsToQuit = fixture::HelperMethod("Throw");
        // A method that throws yields no bool, and the invoker then answers false: a failing
        // handler does not count as consent to quit.
        EXPECT_FALSE(ApplicationProxy::Internal_ApplicationWantsToQuit(&exception));
        EXPECT_NE(exception, nullptr);
    }
    core.ZeruzSynchronizationContext_ExecuteTasks = savedTasks;
    core.Application_Internal_ApplicationWantsToQuit = savedQuit;
    // The core module's own methods run without a complaint: no context is
    // installed on this thread, and with no handler a quit may go ahead.
    LogCapture log;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(ZeruzSynchronizationContextProxy::ExecuteTasks(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_TRUE(ApplicationProxy::Internal_ApplicationWantsToQuit());
    EXPECT_TRUE(log.Entries().empty());
}
}  // namespace

namespace
{
TEST(ScriptingManager, NewInstanceAndManagerSlot)
{
    MonoManager& m = Manager();
    EXPECT_EQ(&GetMonoManager(), &m);
    EXPECT_EQ(m.NewInstance(nullptr), nullptr);
    ScriptingObjectPtr o = m.NewInstance(rt::ClassOf<fixture::Plain>());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(o), rt::ClassOf<fixture::Plain>());
    EXPECT_FALSE(m.IsDestroying());
    EXPECT_TRUE(IsScriptingRuntimeStarted());
    EXPECT_STREQ(GetScriptingRootDomainName(), "DA2VOV Root Domain");
    ASSERT_NE(GetScriptProfilingRecord(), nullptr);
    EXPECT_FALSE(ScriptProfilingRecordIsDeep(GetScriptProfilingRecord()));
    // Exception texts come from the core module's helper once the domain is up.
    ScriptingExceptionInfo info;
    // The format is filled in first, so "bad %d" with 3 becomes "bad 3"; the extracted text then
    // has the full name of the exception type in front.
    ExtractStringFromException(CreateArgumentException("bad %d", 3), info);
    EXPECT_STREQ(info.message.c_str(), "System.ArgumentException: bad 3");
    EXPECT_STREQ(info.file.c_str(), "currently not available on da2vov");
}
}  // namespace

// --- script stack traces of log entries ----------------------------------------------------

namespace logfixture
{
// Script code that reports through the engine's log, two invocations deep.
struct Reporter : System::Object
{
    // Logs one error and one plain message from inside an invoked method, so a single run yields
    // an entry with a stack trace and one without.
    static void Report()
    {
        ErrorString("Boss not found");
        LogString("plain message");
    }
    static void Outer()
    {
        // Goes through the runtime where a direct C++ call would also reach Report, because the
        // invocation is what adds the second managed frame.
        ScriptingInvocation call(ScriptingClassGetMethodByName(rt::ClassOf<Reporter>(), "Report"));
        ScriptingExceptionPtr exception = nullptr;
        InvokeScriptingMethod(call, &exception, false);
    }
    // The frames in a trace show the managed names given here, Game.Reporter, and not the C++
    // namespace logfixture.
    ZERUZ_CLASS(Reporter, System::Object, "Game.dll", "Game", "Reporter")
    {
        b.Method<&Reporter::Report>("Report").Method<&Reporter::Outer>("Outer");
    }
};
}  // namespace logfixture
ZERUZ_REGISTER(logfixture::Reporter)

namespace
{
TEST(ScriptStackTraces, ErrorLoggedFromManagedCodeCarriesTheManagedStackTrace)
{
    Manager();  // the domain is up
    EXPECT_EQ(GetLogStackTraceCallback(), &ScriptingStackTraceCallback);
    {
        LogCapture log;
        ScriptingInvocation call(ScriptingClassGetMethodByName(rt::ClassOf<logfixture::Reporter>(), "Outer"));
        ScriptingExceptionPtr exception = nullptr;
        InvokeScriptingMethod(call, &exception, false);
        EXPECT_EQ(exception, nullptr);
        const std::vector<LoggedEntry>& traced = log.Entries();
        // One invocation of Outer leads to one of Report, which logs twice: the error first, then
        // the plain message.
        ASSERT_EQ(traced.size(), 2u);
        EXPECT_EQ(traced[0].message, "Boss not found");
        // Innermost first, then the file and line of the report.
        const std::string frames = "Game.Reporter:Report ()\nGame.Reporter:Outer ()\n";
        // With position 0, rfind can match at the very start alone, so this is a prefix test. The
        // trace must open with the two frames, followed by an empty line and the bracket that
        // begins the next part.
        EXPECT_EQ(traced[0].stacktrace.rfind(frames + "\n[", 0), 0u) << traced[0].stacktrace;
        EXPECT_NE(traced[0].stacktrace.find("ScriptingManagerTests.cpp line "), std::string::npos) << traced[0].stacktrace;
        // The stripped trace ends after the managed frames and leaves out the part with the source
        // file and line.
        EXPECT_EQ(traced[0].strippedStacktrace, frames);
        // Plain messages ask for no stack trace.
        EXPECT_EQ(traced[1].message, "plain message");
        EXPECT_EQ(traced[1].stacktrace, "");
    }
    // Outside managed code an error has no managed frames, so no trace.
    LogCapture log;
    // The same call as in Report, made while no script method is running.
    ErrorString("engine side");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].stacktrace, "");
}
}  // namespace
