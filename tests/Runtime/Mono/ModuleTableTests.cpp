// Module class tables: the engine's own against the module assemblies the
// engine carries, the XR module's against its assembly declared here from
// its table's slot list less two classes, and the tables' mechanism on a
// table of this file's own.
#include <cstring>
#include <type_traits>
#include <map>
#include <string>

#include "Modules/GameCenter/GameCenterScriptingClasses.h"
#include "Modules/IMGUI/IMGUIScriptingClasses.h"
#include "Modules/Physics/PhysicsScriptingClasses.h"
#include "Modules/Video/VideoScriptingClasses.h"
#include "Modules/XR/XRScriptingClasses.h"
#include "Modules/ZeruzWebRequest/ZeruzWebRequestScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingClassProxy.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/Runtime/Mono/ScriptFixtures.h"

using namespace monotest;

namespace
{
System::Object* EmptyBody(void*, void**)
{
    return nullptr;
}

// Declares every class and method the slots name, except those the filter
// refuses (by class name, or "Class.Method").
template<class Table>
void Declare(bool (*keep)(const char* klass, const char* method))
{
    std::map<std::string, rt::RuntimeClass*> made;
    for (size_t i = 0; i < Table::kSlotCount; ++i)
    {
        const ScriptingClassSlot& s = Table::kSlots[i];
        if (!keep(s.className, nullptr) || (s.isMethod && !keep(s.className, s.methodName)))
            continue;
        std::string key = std::string(s.ns) + "." + s.className;
        rt::RuntimeClass*& k = made[key];
        if (k == nullptr)
        {
            k = rt::NewClassRecord(Table::kAssembly, s.ns, s.className);
            rt::LinkClass(k, rt::ClassOf<System::Object>(), nullptr);
            k->instanceSize = 16;
            rt::FinishClass(k);
        }
        if (s.isMethod)
        {
            rt::ClassBuilderBase b{k, nullptr, 0};
            b.AddMethod(s.methodName, &EmptyBody, false, rt::TypeOf<void>(), {}, rt::kMethodPublic);
        }
    }
}

// A table of this file's own on the same mechanism as the modules':
// "Present" with its method "Call" declared below, less its method "Gone";
// "Absent", required, and "Spare", optional, not declared at all.
#define FIXTURE_MODULE_CLASSES(X)                                            \
    X(Present, false, kRequired, "Fixture.Modules", "Present", nullptr)      \
    X(Present_Call, true, kRequired, "Fixture.Modules", "Present", "Call")   \
    X(Present_Gone, true, kRequired, "Fixture.Modules", "Present", "Gone")   \
    X(Absent, false, kRequired, "Fixture.Modules", "Absent", nullptr)        \
    X(Absent_Call, true, kRequired, "Fixture.Modules", "Absent", "Call")     \
    X(Spare, false, kOptional, "Fixture.Modules", "Spare", nullptr)          \
    X(Spare_Call, true, kOptional, "Fixture.Modules", "Spare", "Call")

struct FixtureModuleClasses
{
#define FIXTURE_TABLE_SLOT(slot, isMethod, lookup, ns, klass, method) std::conditional_t<isMethod, ScriptingMethodPtr, ScriptingClassPtr> slot;
    FIXTURE_MODULE_CLASSES(FIXTURE_TABLE_SLOT)
#undef FIXTURE_TABLE_SLOT

    static const char* const kAssembly;
    static const ScriptingClassSlot kSlots[];
    static const size_t kSlotCount;
};
// The tests' own script assembly, which the environment's manager lists.
const char* const FixtureModuleClasses::kAssembly = "Game.dll";
const ScriptingClassSlot FixtureModuleClasses::kSlots[] = {
#define FIXTURE_TABLE_ROW(slot, isMethod, lookup, ns, klass, method) {isMethod, lookup, ns, klass, method},
    FIXTURE_MODULE_CLASSES(FIXTURE_TABLE_ROW)
#undef FIXTURE_TABLE_ROW
};
const size_t FixtureModuleClasses::kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);
typedef ScriptingClassTableHolder<FixtureModuleClasses> FixtureTable;
// The same table under a holder of its own, first asked for by the case
// that counts its registration.
struct OnceModuleClasses : FixtureModuleClasses
{
};
typedef ScriptingClassTableHolder<OnceModuleClasses> OnceTable;

// The engine carries the assemblies of the other modules whose tables it
// builds; the XR module's is declared here from its table's slots, less
// its required InputTracking and its optional IntegratedSubsystem.
rt::RuntimeClass* DeclareModules()
{
    Declare<XRScriptingClasses>([](const char* klass, const char*) {
        return std::strcmp(klass, "InputTracking") != 0 && std::strcmp(klass, "IntegratedSubsystem") != 0;
    });
    Declare<FixtureModuleClasses>([](const char* klass, const char* method) {
        return std::strcmp(klass, "Present") == 0 && (method == nullptr || std::strcmp(method, "Gone") != 0);
    });
    return rt::ClassOf<System::Object>();
}

ZERUZ_MANAGED_SECTION const rt::ClassDecl g_Modules = {&DeclareModules};

std::vector<std::string> Messages(const LogCapture& log)
{
    std::vector<std::string> out;
    for (const LoggedEntry& e : log.Entries())
        out.push_back(e.message);
    return out;
}

TEST(ModuleScriptingClassTables, OptionalSlotsMissSilently)
{
    LogCapture log;
    VideoScriptingClasses& video = GetVideoScriptingClasses();
    const void* const* slots = reinterpret_cast<const void* const*>(&video);
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(slots[i] != nullptr, i < 18) << i;
    EXPECT_STREQ(ScriptingMethodGetName(video.VideoPlayer_InvokeStartedCallback_Internal), "InvokeStartedCallback_Internal");
    EXPECT_TRUE(log.Entries().empty());
    ReleaseVideoScriptingClasses();
}

// Every required slot of a table the engine builds, against the module
// assembly the engine itself carries: found, with nothing logged.
template<class Table>
void ExpectEveryRequiredSlotFound(Table& (*get)(), void (*release)())
{
    LogCapture log;
    const void* const* slots = reinterpret_cast<const void* const*>(&get());
    for (size_t i = 0; i < Table::kSlotCount; ++i)
        if (Table::kSlots[i].lookup == kRequired)
        {
            EXPECT_NE(slots[i], nullptr) << Table::kAssembly << " " << Table::kSlots[i].className << "."
                                         << (Table::kSlots[i].methodName != nullptr ? Table::kSlots[i].methodName : "");
        }
    EXPECT_EQ(Messages(log), std::vector<std::string>{}) << Table::kAssembly;
    release();
}

TEST(ModuleScriptingClassTables, TheEngineModulesHoldEveryRequiredSlotOfTheirTables)
{
    ExpectEveryRequiredSlotFound<VideoScriptingClasses>(&GetVideoScriptingClasses, &ReleaseVideoScriptingClasses);
    ExpectEveryRequiredSlotFound<GameCenterScriptingClasses>(&GetGameCenterScriptingClasses, &ReleaseGameCenterScriptingClasses);
    ExpectEveryRequiredSlotFound<ZeruzWebRequestScriptingClasses>(&GetZeruzWebRequestScriptingClasses, &ReleaseZeruzWebRequestScriptingClasses);
    ExpectEveryRequiredSlotFound<IMGUIScriptingClasses>(&GetIMGUIScriptingClasses, &ReleaseIMGUIScriptingClasses);
}

TEST(ModuleScriptingClassTables, MissingClassFailsItsMethodsToo)
{
    LogCapture log;
    XRScriptingClasses& xr = GetXRScriptingClasses();
    EXPECT_EQ(xr.InputTracking, nullptr);
    EXPECT_EQ(xr.InputTracking_InvokeTrackingEvent, nullptr);
    EXPECT_NE(xr.XRSessionSubsystem_InvokeTrackingStateChangedEvent, nullptr);
    EXPECT_EQ(Messages(log), (std::vector<std::string>{
                                 "Unable to find type [ZeruzEngine.XRModule.dll]ZeruzEngine.XR.InputTracking",
                                 "Unable to find method InvokeTrackingEvent in [ZeruzEngine.XRModule.dll]ZeruzEngine.XR.InputTracking",
                             }));
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(Internal_SubsystemInstancesProxy::Internal_ClearManagedInstances(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    // Registered, the tables would be built again, misses and all, at every
    // later domain start of the process.
    ScriptingClassTableHolder<XRScriptingClasses>::Forget();

    // A method its present class lacks fails alone; an optional class and
    // its methods miss silently.
    LogCapture fixtureLog;
    FixtureModuleClasses& fixture = FixtureTable::Get();
    EXPECT_NE(fixture.Present, nullptr);
    EXPECT_NE(fixture.Present_Call, nullptr);
    EXPECT_EQ(fixture.Present_Gone, nullptr);
    EXPECT_EQ(fixture.Absent, nullptr);
    EXPECT_EQ(fixture.Absent_Call, nullptr);
    EXPECT_EQ(fixture.Spare, nullptr);
    EXPECT_EQ(fixture.Spare_Call, nullptr);
    EXPECT_EQ(Messages(fixtureLog), (std::vector<std::string>{
                                        "Unable to find method Gone in [Game.dll]Fixture.Modules.Present",
                                        "Unable to find type [Game.dll]Fixture.Modules.Absent",
                                        "Unable to find method Call in [Game.dll]Fixture.Modules.Absent",
                                    }));
    FixtureTable::Forget();
}

TEST(ModuleScriptingClassTables, ATableIsBuiltOnceAndRegisteredOnce)
{
    LogCapture log;
    const uint32_t lookups = GetScriptingClassLookupCount();
    const uint32_t cleanups = GetScriptingClassCleanupCount();
    OnceModuleClasses& first = OnceTable::Get();
    const uint32_t registered = GetScriptingClassLookupCount();
    EXPECT_EQ(registered, lookups + 1);
    EXPECT_EQ(&OnceTable::Get(), &first);
    EXPECT_EQ(first.Absent, nullptr);
    EXPECT_NE(first.Present, nullptr);
    EXPECT_NE(first.Present_Call, nullptr);
    const size_t misses = log.Entries().size();
    EXPECT_EQ(misses, 3u);
    OnceTable::Release();
    EXPECT_FALSE(OnceTable::IsBuilt());
    OnceTable::Get();
    EXPECT_TRUE(OnceTable::IsBuilt());
    EXPECT_EQ(GetScriptingClassLookupCount(), registered);
    EXPECT_EQ(log.Entries().size(), 2 * misses);  // each build reports its misses

    // Domain end releases the module tables and domain start builds them again.
    CommonScriptingClasses common;
    ClearCommonScriptingClasses(common);
    CleanupDomainScriptingClasses(common);
    EXPECT_FALSE(OnceTable::IsBuilt());
    SetupDomainScriptingClasses(Manager().GetCommonClasses());
    EXPECT_TRUE(OnceTable::IsBuilt());
    SetExtractStringFromExceptionMethod(GetCoreScriptingClasses().StackTraceUtility_ExtractStringFromExceptionInternal);
    OnceTable::Forget();
    EXPECT_FALSE(OnceTable::IsBuilt());
    EXPECT_EQ(GetScriptingClassLookupCount(), lookups);
    EXPECT_EQ(GetScriptingClassCleanupCount(), cleanups);
}

TEST(ModuleScriptingClassTables, IntInvokerGivesZeroAfterAnException)
{
    IMGUIScriptingClasses& gui = GetIMGUIScriptingClasses();
    ScriptingMethodPtr saved = gui.GUITargetAttribute_GetGUITargetAttrValue;
    gui.GUITargetAttribute_GetGUITargetAttrValue = fixture::HelperMethod("Throw");
    LogCapture log;
    EXPECT_EQ(GUITargetAttributeProxy::GetGUITargetAttrValue(nullptr, "OnGUI"), 0);
    EXPECT_EQ(log.CountContaining("helper failed"), 1u);
    gui.GUITargetAttribute_GetGUITargetAttrValue = saved;
    EXPECT_EQ(&GetIMGUIScriptingClasses(), &gui);
    ReleaseIMGUIScriptingClasses();
}
}  // namespace

namespace
{
TEST(ModuleScriptingClassProxies, ModuleRowsFollowTheirAssemblies)
{
    ScriptingClassProxyRegistry* registry = GetScriptingClassProxyRegistry();
    registry->ReleaseAll();
    registry->AcquireAll();
    ScriptingClassProxy* player = FindScriptingClassProxy("::Scripting::ZeruzEngine::Video::VideoPlayerProxy");
    ScriptingClassProxy* score = FindScriptingClassProxy("::Scripting::ZeruzEngine::SocialPlatforms::GameCenter::GcScoreDataProxy");
    ScriptingClassProxy* subsystem = FindScriptingClassProxy("::Scripting::ZeruzEngine::Experimental::IntegratedSubsystemProxy");
    ScriptingClassProxy* navMesh = FindScriptingClassProxy("::Scripting::ZeruzEngine::AI::NavMeshProxy");
    ASSERT_TRUE(player && score && subsystem && navMesh);
    EXPECT_EQ(player->klass, GetVideoScriptingClasses().VideoPlayer);
    EXPECT_NE(player->emptyArray.handle, -1);
    EXPECT_EQ(score->klass, GetGameCenterScriptingClasses().GcScoreData);
    EXPECT_NE(score->klass, nullptr);
    // A class its assembly lacks (the XR module's, declared above), and an
    // assembly absent from the build.
    EXPECT_EQ(subsystem->klass, nullptr);
    EXPECT_EQ(subsystem->emptyArray.handle, -1);
    EXPECT_EQ(navMesh->klass, nullptr);
    ReleaseGameCenterScriptingClasses();
    ReleaseVideoScriptingClasses();
}
}  // namespace
