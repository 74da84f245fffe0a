// Module class tables against module assemblies declared here from the
// tables' own slot lists, each less the classes a case leaves out.
#include <cstring>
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

rt::RuntimeClass* DeclareModules()
{
    Declare<VideoScriptingClasses>([](const char* klass, const char*) {
        return std::strcmp(klass, "VideoError") != 0 && std::strcmp(klass, "VideoPixelFormat") != 0 &&
               std::strcmp(klass, "VideoPlayback") != 0 && std::strcmp(klass, "VideoPlaybackMgr") != 0;
    });
    Declare<XRScriptingClasses>([](const char* klass, const char*) { return std::strcmp(klass, "InputTracking") != 0; });
    Declare<GameCenterScriptingClasses>([](const char* klass, const char*) { return std::strcmp(klass, "GcUserProfileData") != 0; });
    Declare<ZeruzWebRequestScriptingClasses>([](const char* klass, const char* method) {
        return std::strcmp(klass, "DownloadHandler") != 0 && std::strcmp(klass, "WebRequestUtils") != 0 && (method == nullptr || klass[0] != 'D');
    });
    Declare<IMGUIScriptingClasses>([](const char*, const char*) { return true; });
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
    ReleaseXRScriptingClasses();

    LogCapture webLog;
    ZeruzWebRequestScriptingClasses& web = GetZeruzWebRequestScriptingClasses();
    EXPECT_NE(web.CertificateHandler_ValidateCertificateNative, nullptr);
    EXPECT_EQ(web.DownloadHandler_ReceiveData, nullptr);
    EXPECT_EQ(web.DownloadHandler_ReceiveContentLength, nullptr);
    EXPECT_EQ(Messages(webLog), (std::vector<std::string>{
                                    "Unable to find method RedirectTo in [ZeruzEngine.ZeruzWebRequestModule.dll]ZeruzEngineInternal.WebRequestUtils",
                                }));
    ReleaseZeruzWebRequestScriptingClasses();
}

TEST(ModuleScriptingClassTables, GameCenterBuiltOnceRegisteredOnce)
{
    LogCapture log;
    const uint32_t lookups = GetScriptingClassLookupCount();
    GameCenterScriptingClasses& first = GetGameCenterScriptingClasses();
    const uint32_t registered = GetScriptingClassLookupCount();
    EXPECT_EQ(registered, lookups + 1);
    EXPECT_EQ(&GetGameCenterScriptingClasses(), &first);
    EXPECT_EQ(first.GcUserProfileData, nullptr);
    EXPECT_NE(first.GcScoreData, nullptr);
    EXPECT_NE(first.GameCenterPlatform_TriggerUsersCallbackWrapper, nullptr);
    EXPECT_EQ(Messages(log), (std::vector<std::string>{
                                 "Unable to find type [ZeruzEngine.GameCenterModule.dll]ZeruzEngine.SocialPlatforms.GameCenter.GcUserProfileData",
                             }));
    ReleaseGameCenterScriptingClasses();
    EXPECT_FALSE(IsGameCenterScriptingClassesBuilt());
    GetGameCenterScriptingClasses();
    EXPECT_TRUE(IsGameCenterScriptingClassesBuilt());
    EXPECT_EQ(GetScriptingClassLookupCount(), registered);
    EXPECT_EQ(log.Entries().size(), 2u);  // each build reports its miss

    // Domain end releases the module tables and domain start builds them again.
    CommonScriptingClasses common;
    ClearCommonScriptingClasses(common);
    CleanupDomainScriptingClasses(common);
    EXPECT_FALSE(IsGameCenterScriptingClassesBuilt());
    SetupDomainScriptingClasses(Manager().GetCommonClasses());
    EXPECT_TRUE(IsGameCenterScriptingClassesBuilt());
    SetExtractStringFromExceptionMethod(GetCoreScriptingClasses().StackTraceUtility_ExtractStringFromExceptionInternal);
    ReleaseGameCenterScriptingClasses();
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
    ScriptingClassProxy* profile = FindScriptingClassProxy("::Scripting::ZeruzEngine::SocialPlatforms::GameCenter::GcUserProfileDataProxy");
    ScriptingClassProxy* navMesh = FindScriptingClassProxy("::Scripting::ZeruzEngine::AI::NavMeshProxy");
    ASSERT_TRUE(player && score && profile && navMesh);
    EXPECT_EQ(player->klass, GetVideoScriptingClasses().VideoPlayer);
    EXPECT_NE(player->emptyArray.handle, -1);
    EXPECT_NE(score->klass, nullptr);
    // A class its assembly lacks, and an assembly absent from the build.
    EXPECT_EQ(profile->klass, nullptr);
    EXPECT_EQ(profile->emptyArray.handle, -1);
    EXPECT_EQ(navMesh->klass, nullptr);
    ReleaseVideoScriptingClasses();
}
}  // namespace
