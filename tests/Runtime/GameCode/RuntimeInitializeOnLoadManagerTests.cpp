/*
 * Checks which startup methods a RuntimeInitializeOnLoadManager runs, in what order and under
 * which conditions. The manager stores assemblies, namespaces, classes and methods in tables, and
 * its execution-order lists hold indices into the method table. The managed fixture methods append
 * their names to s_Calls and the log callback appends to s_Logged, so a test fills the order
 * lists, triggers a run and compares both vectors. One global environment sets up the object model
 * and the managed runtime; the test fixture then builds a manager per test and puts it in the
 * manager context.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GameCode/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "platform/managed/Corlib.h"

namespace
{
std::vector<std::string> s_Calls;
std::vector<std::string> s_Logged;

bool RecordLog(const LogEntry& entry)
{
    s_Logged.push_back(entry.message);
    return true;
}
}

namespace LoadFixture
{
struct Boot : System::Object
{
    static void First() { s_Calls.push_back("First"); }
    static void Second() { s_Calls.push_back("Second"); }
    // Records its name before raising, so a test can tell that the method was entered although it
    // never returns normally.
    static void Throws()
    {
        s_Calls.push_back("Throws");
        RaiseExceptionFormatted("System", "InvalidOperationException", "boot failed");
    }
    ZERUZ_CLASS(Boot, System::Object, "Game.dll", "Game", "Boot")
    {
        // The names given here are the ones the manager's tables must match: "Game.dll", "Game",
        // "Boot" and then the method name.
        b.Method<&Boot::First>("First").Method<&Boot::Second>("Second").Method<&Boot::Throws>("Throws");
    }
};
struct EngineBoot : System::Object
{
    static void Setup() { s_Calls.push_back("Engine.Setup"); }
    // Lives in a second assembly and namespace, so resolving it needs table indices other than
    // those of Boot.
    ZERUZ_CLASS(EngineBoot, System::Object, "ZeruzEngine.CoreModule.dll", "ZeruzEngine", "EngineBoot")
    {
        b.Method<&EngineBoot::Setup>("Setup");
    }
};
}  // namespace LoadFixture

namespace
{
class ObjectModelEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Order matters: classes are registered before the object model is initialized, and the
        // managed runtime runs before the fixture classes are named.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRuntimeInitializeOnLoadManagerClass();
        InitializeObjectModel();
        if (!RuntimeIsInitialized())
            RuntimeInit("Load Test Domain");
        // Managed classes join their assemblies when first named: this
        // stands for loading the game's assemblies.
        rt::ClassOf<LoadFixture::Boot>();
        rt::ClassOf<LoadFixture::EngineBoot>();
    }
    // Undoes the setup in reverse: the object model goes first, the static cleanups last.
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Registered during static initialization, so it exists before the tests start. Googletest takes
// ownership of the environment and deletes it.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);

// Class indices of the manager built below.
enum { kBoot = 0, kEngineBoot = 1, kMissingAssemblyClass = 2, kMissingClass = 3 };
// Method indices.
enum { kFirst = 0, kSecond = 1, kThrows = 2, kSetup = 3, kInMissingAssembly = 4, kInMissingClass = 5, kAbsentMethod = 6 };

class RuntimeInitializeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        s_Logged.clear();
        SetLogEntryCallback(&RecordLog);
        // One case runs a method that throws and expects the next one to run, so script exceptions
        // must not be fatal here.
        SetScriptExceptionsFatal(false);
        m_Manager = static_cast<RuntimeInitializeOnLoadManager*>(Object::Produce(TypeOf<RuntimeInitializeOnLoadManager>(),
            TypeOf<RuntimeInitializeOnLoadManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Manager, nullptr);
        RuntimeInitializeOnLoadManager& m = *m_Manager;
        // Class infos point into these two tables by index: {0, 0, "Boot"} means Game.dll,
        // namespace Game, class Boot.
        m.m_AssemblyNames = {"Game.dll", "ZeruzEngine.CoreModule.dll", "Missing.dll"};
        m.m_NamespaceNames = {"Game", "ZeruzEngine"};
        auto addClass = [&](int assembly, int ns, const char* name) {
            RuntimeInitializeClassInfo info;
            info.m_AssemblyNameIndex = assembly;
            info.m_NamespaceIndex = ns;
            info.m_ClassName = name;
            m.m_ClassInfos.push_back(info);
        };
        // The order of these calls fixes the class indices and must match the enum that starts at
        // kBoot.
        addClass(0, 0, "Boot");
        addClass(1, 1, "EngineBoot");
        // Boot exists, but index 2 names an assembly that is not loaded. The entry after it has a
        // loaded assembly and an unknown class.
        addClass(2, 0, "Boot");
        addClass(0, 0, "NoSuchClass");
        auto addMethod = [&](int klass, const char* name) {
            RuntimeInitializeClassMethodInfo info;
            info.m_ClassIndex = klass;
            info.m_MethodName = name;
            m.m_ClassMethodInfos.push_back(info);
        };
        // The order must match the enum that starts at kFirst; Setup, for example, is the fourth
        // entry and kSetup is 3.
        addMethod(kBoot, "First");
        addMethod(kBoot, "Second");
        addMethod(kBoot, "Throws");
        addMethod(kEngineBoot, "Setup");
        addMethod(kMissingAssemblyClass, "First");
        addMethod(kMissingClass, "First");
        addMethod(kBoot, "Absent");
        // The scene-load functions are not passed a manager, so they depend on this context entry.
        SetManagerPtrInContext(kRuntimeInitializeOnLoadManager, m_Manager);
    }
    void TearDown() override
    {
        // Cleared before the manager is destroyed, so the context never holds a dangling pointer.
        SetManagerPtrInContext(kRuntimeInitializeOnLoadManager, nullptr);
        DestroySingleObject(m_Manager);
        SetEarlyTransformHierarchyBuilder(nullptr);
        SetLogEntryCallback(nullptr);
    }
    // Replaces all four lists, so nothing from an earlier case remains in the manager.
    void SetOrders(std::vector<int32_t> beforeEngine, std::vector<int32_t> before, std::vector<int32_t> afterEngine,
                   std::vector<int32_t> after)
    {
        m_Manager->m_BeforeZeruzMethodExecutionOrders.assign(beforeEngine.begin(), beforeEngine.end());
        m_Manager->m_BeforeMethodExecutionOrders.assign(before.begin(), before.end());
        m_Manager->m_AfterZeruzMethodExecutionOrders.assign(afterEngine.begin(), afterEngine.end());
        m_Manager->m_AfterMethodExecutionOrders.assign(after.begin(), after.end());
    }
    RuntimeInitializeOnLoadManager* m_Manager = nullptr;
};

TEST_F(RuntimeInitializeTest, OrdersRunEngineListsFirstAndSkipWhatIsNotFound)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> beforeEngine, before, afterEngine, after;
        // Chooses the pair of lists to run: true for the two "before" lists, false for the two
        // "after" lists.
        bool beforeFlag;
        std::vector<std::string> calls;
        size_t logLines;
    };
    // In the second case the engine list gives Setup, then the user list 1, 0, 0 gives Second,
    // First, First; both "after" lists are filled but add nothing. The method table has seven
    // entries, so in the last case 7 is the first index past its end.
    const std::vector<Case> cases = {
        {"empty lists", {}, {}, {}, {}, true, {}, 0},
        {"before: engine then user, duplicates twice", {kSetup}, {kSecond, kFirst, kFirst}, {kSecond}, {kSecond}, true,
         {"Engine.Setup", "Second", "First", "First"}, 0},
        {"after lists only when the flag is clear", {kSetup}, {kFirst}, {kSecond}, {kSetup, kFirst}, false,
         {"Second", "Engine.Setup", "First"}, 0},
        {"missing assembly, class and method are silent", {}, {kInMissingAssembly, kInMissingClass, kAbsentMethod, kSecond}, {},
         {}, true, {"Second"}, 0},
        {"an exception is logged and the next method runs", {}, {kThrows, kFirst}, {}, {}, true, {"Throws", "First"}, 1},
        {"indices outside the tables are skipped", {-1, 99}, {kSecond, 7}, {}, {}, true, {"Second"}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Calls.clear();
        s_Logged.clear();
        SetOrders(c.beforeEngine, c.before, c.afterEngine, c.after);
        RunRuntimeInitializeMethods(*m_Manager, c.beforeFlag);
        EXPECT_EQ(s_Calls, c.calls);
        // An assertion rather than an expectation, because s_Logged[0] is read below.
        ASSERT_EQ(s_Logged.size(), c.logLines);
        if (c.logLines > 0)
        {
            EXPECT_NE(s_Logged[0].find("boot failed"), std::string::npos) << s_Logged[0];
        }
    }
}

int s_HierarchyBuilds = 0;
// Ignores the queue it receives and only counts the call.
void CountHierarchyBuild(AwakeFromLoadQueue&)
{
    ++s_HierarchyBuilds;
}

TEST_F(RuntimeInitializeTest, SceneLoadModesTwoAndFourRunBeforeAndAfterMethods)
{
    SetEarlyTransformHierarchyBuilder(&CountHierarchyBuild);
    // The queue is only handed through to the hierarchy builder.
    alignas(16) unsigned char queueStorage[64] = {};
    AwakeFromLoadQueue& queue = *reinterpret_cast<AwakeFromLoadQueue*>(queueStorage);
    // Without this registration the Invoke below would not reach the manager, and the cases that
    // expect no calls would pass for the wrong reason.
    ASSERT_TRUE(GetEngineCallbackRegistry().beforeSceneAwake.IsRegistered(&OnSceneObjectsLoaded));

    struct Case
    {
        int mode;
        bool userBefore;
        std::vector<std::string> calls;
        int hierarchyBuilds;
    };
    // Modes 1 and 6 run nothing although the lists are filled. In the last case the engine method
    // still runs, yet the build count stays 0.
    const Case cases[] = {
        {1, true, {}, 0},
        {6, true, {}, 0},
        {2, true, {"Engine.Setup", "First", "Second"}, 1},
        {4, true, {"Engine.Setup", "First", "Second"}, 1},
        // Without user "before" methods no hierarchy is built early.
        {2, false, {"Engine.Setup", "Second"}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        s_Calls.clear();
        s_HierarchyBuilds = 0;
        SetOrders({kSetup}, c.userBefore ? std::vector<int32_t>{kFirst} : std::vector<int32_t>{}, {}, {kSecond});
        // The callback runs the "before" lists and the direct call after it the "after" lists, so
        // for mode 2 First comes before Second.
        GetEngineCallbackRegistry().beforeSceneAwake.Invoke(1, queue, c.mode);
        RunAfterSceneLoadRuntimeInitializeMethods(c.mode);
        EXPECT_EQ(s_Calls, c.calls);
        EXPECT_EQ(s_HierarchyBuilds, c.hierarchyBuilds);
    }
    // Without a manager nothing runs.
    SetManagerPtrInContext(kRuntimeInitializeOnLoadManager, nullptr);
    // The last case left names here. Mode 2 ran methods above, so an empty result now is due to
    // the absent manager.
    s_Calls.clear();
    GetEngineCallbackRegistry().beforeSceneAwake.Invoke(1, queue, 2);
    RunAfterSceneLoadRuntimeInitializeMethods(2);
    EXPECT_TRUE(s_Calls.empty());
}

}  // namespace
