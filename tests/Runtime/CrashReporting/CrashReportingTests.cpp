/*
 * Runs the crash reporter inside a small engine: an object model shared by the whole test program
 * and, for each test, fresh settings managers, a job queue, web requests and a loopback server.
 * The reporter reads its settings when an engine callback starts it, then turns logged exceptions
 * into uploads. A new exception is posted at once, while its repeats are counted and wait for a
 * flush. Tests feed log entries in at one end and count the lines the server recorded at the
 * other, running main-thread jobs while they wait.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>

#include "Classes/Services/DeviceInfo.h"
#include "Classes/Services/PendingCrashReport.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/CrashReporting/CrashReporting.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "platform/crash/CrashReporter.h"
#include "platform/foundation/Foundation.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServers.h"

namespace
{
// Class registrations come before InitializeObjectModel, and the file system comes up last;
// TearDown takes the file system down first and runs the static cleanups at the end.
class ObjectModelEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterPlayerSettingsClass();
        RegisterBuildSettingsClass();
        RegisterZeruzConnectSettingsClass();
        InitializeObjectModel();
        CreateFileSystem();
    }
    void TearDown() override
    {
        DestroyFileSystem();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// The initialiser runs before main, so the environment is registered before the tests start.
// Google Test takes ownership and deletes it.
[[maybe_unused]] testing::Environment* const g_ObjectModel = testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);

std::string g_Console;
bool CaptureConsole(int, const char* format, va_list args)
{
    char buffer[2048];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_Console += buffer;
    return false;
}

// The cast is unchecked and the slot is not tied to T, so the caller must pair them correctly. The
// context slot is what TearDown later uses to find and destroy the object.
template<class T>
T* MakeManager(int slot)
{
    Object* o = Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault);
    o->Reset();
    SetManagerPtrInContext(slot, o);
    return static_cast<T*>(o);
}

// Matches do not overlap: "aa" is found twice in "aaaa". The search text must not be empty, since
// the position would then stop advancing and the loop would not end.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

void LogException(const char* className, const char* message, const char* stack)
{
    LogEntry entry;
    entry.message = message;
    entry.exceptionClassName = className;
    entry.strippedStacktrace = stack;
    entry.stacktrace = stack;
    // These flags mark the entry as a script exception that brings its own stack. Tests vary the
    // stack to get distinct exceptions and keep it the same to get repeats.
    entry.mode = kScriptingException | kScriptingError | kStackTraceSupplied;
    LogMessageEntry(entry);
}

// A project with build and player settings and connect settings that send
// reports to a loopback server, which records each in "reports.log".
class CrashReportingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("ZERUZ_SANDBOX_ROOT", m_Dir.File("sandbox").c_str(), 1);
        foundation::InstallStandardFolders();
        foundation::ResetStandardUserDefaults();
        ASSERT_TRUE(m_Server.StartPython(m_Dir.Path()));
        g_Console.clear();
        SetConsolePrintCallback(CaptureConsole);
        CreateBackgroundJobQueue();
        GetZeruzWebRequestManager().Initialize();
        m_Player = MakeManager<PlayerSettings>(kPlayerSettings);
        m_Player->cloudProjectId = "proj-1";
        m_Build = MakeManager<BuildSettings>(kBuildSettings);
        m_Connect = MakeManager<ZeruzConnectSettings>(kZeruzConnectSettings);
        m_Connect->m_CrashReportingSettings.m_Enabled = true;
        m_Connect->m_CrashReportingSettings.m_ServiceBaseUrl = Base().c_str();
        // The reporter comes last but stays inactive until Start(), so a test can still change the
        // settings between set-up and its first Start().
        m_Reporter = new CrashReporting();
    }
    void TearDown() override
    {
        // The player's quit, which lets the posted reports' requests go;
        // without it the last case's requests outlive the process.
        GetEngineCallbackRegistry().playerQuit.Invoke();
        // The reporter goes while the request manager, the job queue and the settings managers
        // still exist.
        delete m_Reporter;
        GetZeruzWebRequestManager().Shutdown();
        BackgroundJobQueue::Destroy();
        SetConsolePrintCallback(nullptr);
        for (int slot : {kPlayerSettings, kBuildSettings, kZeruzConnectSettings})
        {
            Object* o = GetManagerPtrFromContext(slot);
            // The slot is emptied before the object is destroyed, so the context does not hold a
            // dangling pointer.
            SetManagerPtrInContext(slot, nullptr);
            DestroySingleObject(o);
        }
        foundation::ResetStandardUserDefaults();
        ::unsetenv("ZERUZ_SANDBOX_ROOT");
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_Server.Port()); }
    // The engine event that starts the reporter once the managers are loaded.
    void Start() { GetEngineCallbackRegistry().playerGraphicsInitialized.Invoke(); }
    // The recorded reports once `count` have arrived (at most 30 s), or
    // after a short wait when none more are expected.
    std::string Reports(size_t count) const
    {
        std::string log;
        // A count of zero gives 30 rounds of 10 ms, about 0.3 s, and the early exit is not taken,
        // so an unexpected late report has time to appear. Other counts allow 3000 rounds.
        for (int i = 0; i < (count == 0 ? 30 : 3000); ++i)
        {
            log = zeruz_test::ReadFile(m_Dir.File("reports.log"));
            if (count > 0 && Count(log, "\n") >= count)
                break;
            GetBackgroundJobQueue()->ExecuteMainThreadJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return log;
    }
    zeruz_test::TempDir m_Dir;
    services_test::ServerProcess m_Server;
    // The three settings pointers are borrowed: TearDown destroys these objects through their
    // context slots, so a test that empties a slot must put its manager back. The reporter is
    // owned by the fixture and deleted directly.
    PlayerSettings* m_Player = nullptr;
    BuildSettings* m_Build = nullptr;
    ZeruzConnectSettings* m_Connect = nullptr;
    CrashReporting* m_Reporter = nullptr;
};

TEST_F(CrashReportingTest, AnExceptionIsSentOnceThenItsRepeatsByTheNextFlush)
{
    Start();
    ASSERT_TRUE(m_Reporter->IsActive());
    EXPECT_EQ(std::string(m_Reporter->GetUploadUrl().c_str()), Base() + "/api/v2/projects/proj-1/reports");
    DebugStringToFile("before the throw", 0, "", 0, kLog);
    // The first of the three is posted straight away with counter 1. The other two only raise the
    // repeat count and wait for the flush.
    for (int i = 0; i < 3; ++i)
        LogException("System.InvalidOperationException", "boom", "Game.Player:Update ()\n");
    std::string log = Reports(1);
    ASSERT_EQ(Count(log, "\n"), 1u) << log;
    // The server stores the body as a quoted string inside its own JSON record. Body fields are
    // therefore matched with backslashes before their quotes, while the server's own fields, such
    // as the path, are matched without.
    EXPECT_EQ(Count(log, R"(\"counter\":1,\"managed_exception\":{\"type\":\"System.InvalidOperationException\",\"message\":\"boom\")"), 1u) << log;
    EXPECT_EQ(Count(log, R"(\"log_messages\":[{\"message\":\"before the throw\")"), 1u) << log;
    EXPECT_EQ(Count(log, R"("path": "/api/v2/projects/proj-1/reports")"), 1u);

    // The return value is the number of reports sent, not of exceptions counted: two repeats make
    // one report with counter 2. A second flush finds nothing and answers 0.
    EXPECT_EQ(m_Reporter->FlushPending(), 1u);
    log = Reports(2);
    ASSERT_EQ(Count(log, "\n"), 2u) << log;
    EXPECT_EQ(Count(log, R"(\"counter\":2,\"managed_exception\")"), 1u) << log;
    EXPECT_EQ(m_Reporter->FlushPending(), 0u);
    EXPECT_EQ(Count(Reports(0), "\n"), 2u);
    // After a flush the exception counts as new again.
    LogException("System.InvalidOperationException", "boom", "Game.Player:Update ()\n");
    EXPECT_EQ(Count(Reports(3), "\n"), 3u);
}

// With a class name the message plays no part in the key; without one the message takes the place
// of the class. The parts are joined with no separator, so "Eat" with " A" and "E" with "at A"
// both give "Eat A" and share a key.
TEST_F(CrashReportingTest, TheKeyIsTheClassAndStackOrTheMessageWithoutAClass)
{
    EXPECT_EQ(ComputeExceptionKey("E", "one", "at A"), ComputeExceptionKey("E", "two", "at A"));
    EXPECT_FALSE(ComputeExceptionKey("E", "one", "at A") == ComputeExceptionKey("E", "one", "at B"));
    EXPECT_FALSE(ComputeExceptionKey("", "one", "at A") == ComputeExceptionKey("", "two", "at A"));
    // The class name and the stack are one byte string.
    EXPECT_EQ(ComputeExceptionKey("", "Eat", " A"), ComputeExceptionKey("E", "x", "at A"));

    Start();
    LogException("System.Exception", "first text", "Game.A:B ()\n");
    LogException("System.Exception", "second text", "Game.A:B ()\n");
    LogException("", "no class one", "Game.A:B ()\n");
    LogException("", "no class two", "Game.A:B ()\n");
    // Four entries make three keys, because the first two differ only in their message. The
    // pending count covers exceptions already posted once, whether or not they have repeats.
    EXPECT_EQ(m_Reporter->GetPendingReportCount(), 3u);
    EXPECT_EQ(Count(Reports(3), "\n"), 3u);
}

TEST_F(CrashReportingTest, The101stDistinctExceptionFlushesAndStopsReporting)
{
    Start();
    for (int i = 0; i < 100; ++i)
        LogException("System.Exception", "e", ("Game.A:M" + std::to_string(i) + " ()\n").c_str());
    // M7 is one of the hundred known exceptions, so it adds a repeat and leaves the number of
    // distinct ones at 100, which the reporter still accepts.
    LogException("System.Exception", "e", "Game.A:M7 ()\n");  // one repeat
    EXPECT_TRUE(m_Reporter->IsActive());
    // The 101st distinct exception is still posted itself. The flush then sends the repeat of M7
    // and empties the pending list, and the reporter goes inactive.
    LogException("System.Exception", "e", "Game.A:M100 ()\n");
    EXPECT_FALSE(m_Reporter->IsActive());
    EXPECT_EQ(m_Reporter->GetPendingReportCount(), 0u);
    LogException("System.Exception", "e", "Game.A:M200 ()\n");
    // 101 first sends and the flush of the one repeat.
    const std::string log = Reports(102);
    EXPECT_EQ(Count(log, "\n"), 102u);
    // A flushed report carries the number of repeats, not the total. The single repeat of M7 thus
    // also has counter 1, and all 102 records match.
    EXPECT_EQ(Count(log, R"(\"counter\":1,\"managed_exception\")"), 102u);
    EXPECT_EQ(Count(Reports(0), "\n"), 102u);
    EXPECT_EQ(Count(log, "Game.A:M200"), 0u);
}

TEST_F(CrashReportingTest, ARepeatCountPassingTenThousandFlushesAndStops)
{
    Start();
    // The loop logs one entry more than the limit: the first is the immediate send and the other
    // 10000 are repeats, which exactly reach the limit without passing it.
    for (uint32_t i = 0; i <= CrashReporting::kMaxRepeats; ++i)
    {
        LogException("System.Exception", "again", "Game.A:B ()\n");
        ASSERT_TRUE(m_Reporter->IsActive()) << i;
    }
    // This is repeat 10001, the first past the limit. It is counted before the flush, so the
    // second report says 10001.
    LogException("System.Exception", "again", "Game.A:B ()\n");
    EXPECT_FALSE(m_Reporter->IsActive());
    const std::string log = Reports(2);
    EXPECT_EQ(Count(log, "\n"), 2u);
    EXPECT_EQ(Count(log, R"(\"counter\":10001,)"), 1u) << log;
}

TEST_F(CrashReportingTest, TheSettingsBufferSizeIsCheckedAndZeroDropsOrdinaryMessages)
{
    m_Connect->m_CrashReportingSettings.m_LogBufferSize = 60;
    Start();
    // A size of 60 is refused without a console message and the buffer has 10 slots. The direct
    // call below refuses the same size but hands back the reason.
    EXPECT_EQ(m_Reporter->GetLogBuffer().GetSlotCount(), 10u);
    EXPECT_EQ(g_Console.find("logBufferSize"), std::string::npos) << g_Console;
    core::string error;
    EXPECT_FALSE(m_Reporter->SetLogBufferSize(60, error));
    EXPECT_STREQ(error.c_str(), "logBufferSize must be less than or equal to 50");

    m_Connect->m_CrashReportingSettings.m_LogBufferSize = 0;
    // Application event 1 makes the reporter read its settings again. Zero is an accepted size,
    // and the next report then has an empty message list although a message was logged.
    GetEngineCallbackRegistry().applicationEvent.Invoke(1);
    EXPECT_EQ(m_Reporter->GetLogBuffer().GetSlotCount(), 0u);
    DebugStringToFile("dropped", 0, "", 0, kLog);
    LogException("System.Exception", "x", "Game.A:B ()\n");
    EXPECT_EQ(Count(Reports(1), R"(\"log_messages\":[],\"user_metadata\":[])"), 1u);
}

TEST_F(CrashReportingTest, DisabledSettingsOrNoManagerKeepTheReporterSilent)
{
    m_Connect->m_CrashReportingSettings.m_Enabled = false;
    Start();
    LogException("System.Exception", "x", "Game.A:B ()\n");
    EXPECT_FALSE(m_Reporter->IsActive());
    // The settings are switched on again below, so the empty slot is the one reason left for the
    // reporter to stay inactive.
    SetManagerPtrInContext(kZeruzConnectSettings, nullptr);
    m_Connect->m_CrashReportingSettings.m_Enabled = true;
    Start();
    LogException("System.Exception", "x", "Game.A:B ()\n");
    // TearDown finds the manager through this slot, so it has to be back before the test ends.
    SetManagerPtrInContext(kZeruzConnectSettings, m_Connect);
    EXPECT_FALSE(m_Reporter->IsActive());
    EXPECT_EQ(Reports(0), "");
}

// The volatile target obliges the store to take place, and noinline keeps it in a function of its
// own.
__attribute__((noinline)) void CrashHere(volatile int* target)
{
    *target = 42;
}

TEST_F(CrashReportingTest, ACrashedChildsReportIsSentOnceByTheNextStart)
{
    const std::string folder = GetCrashReportsDirectory().c_str();
    foundation::CreateFolders(folder);
    const std::string pending = folder + "/" + crash::kPendingReportFileName;
    // The crash happens in a forked child, so its handlers and log messages stay out of this
    // process, and the report file is the one thing passed between the two.
    pid_t child = ::fork();
    if (child == 0)
    {
        crash::InstallCrashHandlers(folder);
        crash::AddLogMessage("the child's last words", 1234, 77, 3);
        // Address 0x10 is not mapped, so the store faults, and the report gives the address as 16
        // with SEGV_MAPERR. If the store did return, the child would leave with status 0, which
        // the parent rejects.
        CrashHere(reinterpret_cast<volatile int*>(uintptr_t(0x10)));
        ::_exit(0);
    }
    int status = 0;
    // Waiting for the child to end comes first, so the report file is complete when it is looked
    // for.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The signal is raised again after the report is written; under a
    // sanitizer its own handler then ends the child with an error status.
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(::access(pending.c_str(), F_OK), 0);

    // This run's own messages are not added to the earlier run's report.
    DebugStringToFile("this run", 0, "", 0, kLog);
    Start();
    std::string log = Reports(1);
    ASSERT_EQ(Count(log, "\n"), 1u);
    EXPECT_EQ(Count(log, R"(\"native_crash\":{\"signal_name\":\"SIGSEGV\",\"signal_code\":\"SEGV_MAPERR\",\"signal_address\":16,)"), 1u) << log;
    EXPECT_EQ(Count(log, R"(\"log_messages\":[{\"message\":\"the child's last words\",\"ts\":1234,\"frame\":77,\"type\":3}])"), 1u) << log;
    EXPECT_EQ(Count(log, "this run"), 0u);
    // The file is gone once its report has been sent, so later starts find nothing to send again.
    EXPECT_NE(::access(pending.c_str(), F_OK), 0);

    // A later initialisation rebuilds the URL and sends nothing again.
    m_Player->cloudProjectId = "proj-2";
    GetEngineCallbackRegistry().applicationEvent.Invoke(1);
    EXPECT_EQ(std::string(m_Reporter->GetUploadUrl().c_str()), Base() + "/api/v2/projects/proj-2/reports");
    EXPECT_EQ(Count(Reports(0), "\n"), 1u);
}

TEST_F(CrashReportingTest, ApplicationEventsAndShutdownFlush)
{
    Start();
    LogException("System.Exception", "x", "Game.A:B ()\n");
    LogException("System.Exception", "x", "Game.A:B ()\n");
    GetEngineCallbackRegistry().applicationEvent.Invoke(0);
    EXPECT_EQ(m_Reporter->GetPendingReportCount(), 0u);
    // The flush has forgotten the exception, so this entry is posted as new and the next is a
    // repeat. Each half of the test gives one immediate send and one flushed repeat, four reports
    // in all, each with counter 1.
    LogException("System.Exception", "x", "Game.A:B ()\n");
    LogException("System.Exception", "x", "Game.A:B ()\n");
    GetEngineCallbackRegistry().playerQuit.Invoke();
    const std::string log = Reports(4);
    EXPECT_EQ(Count(log, R"(\"counter\":1,)"), 4u) << log;
}

TEST_F(CrashReportingTest, FillDeviceInfoTakesTheShellAndProjectValues)
{
    foundation::DeviceProfile profile;
    std::string error;
    ASSERT_TRUE(foundation::ParseDeviceProfile("model = iPhone10,3\nsystemName = iOS\nsystemVersion = 14.4\nlanguages = en\n", profile, error));
    foundation::SetCurrentDeviceProfile(profile);
    // Device values are cached, so the caches are dropped after the profile changes; otherwise
    // values from before could be reported.
    ResetDeviceInfoCaches();
    m_Build->isDebugBuild = false;
    m_Build->buildTags.push_back("beta");
    m_Build->buildGUID.data[0] = 0x12345678;
    CrashReport report;
    report.log.resize(1);
    // The second argument decides whether the report's log is cleared: false keeps the one entry,
    // and the later call with true empties it.
    m_Reporter->FillDeviceInfo(report, false);
    EXPECT_EQ(report.log.size(), 1u);
    EXPECT_STREQ(report.device_model.c_str(), "iPhone10,3");
    EXPECT_STREQ(report.os.c_str(), "iOS 14.4");
    EXPECT_STREQ(report.system_language.c_str(), "en");
    EXPECT_STREQ(report.appid.c_str(), "proj-1");
    // Each word is written with its lowest hex digit first, so 0x12345678 reads 87654321. The
    // other three words are zero and give the 24 zeros.
    EXPECT_STREQ(report.build_guid.c_str(), "87654321000000000000000000000000");
    ASSERT_EQ(report.build_tags.size(), 1u);
    EXPECT_STREQ(report.platform.c_str(), "iPhonePlayer");
    EXPECT_EQ(report.platformid, 8u);
    EXPECT_EQ(report.device_type, 1);
    EXPECT_STREQ(report.scripting_backend.c_str(), "DA2VOV");
    EXPECT_STREQ(report.sdk_ver_full.c_str(), "2018.4.27f1_4e283b7d3f88");
    EXPECT_EQ(report.sensor_flags, (1u << 1) | (1u << 2) | (1u << 5) | (1u << 7));
    EXPECT_EQ(report.userid.size(), 32u);
    EXPECT_NE(report.client_ts, 0u);
    m_Reporter->FillDeviceInfo(report, true);
    EXPECT_TRUE(report.log.empty());

    // Without build settings nothing is filled.
    CrashReport bare;
    // Only the slot is emptied; the object lives on and goes back right after the call, so
    // TearDown can still destroy it.
    SetManagerPtrInContext(kBuildSettings, nullptr);
    m_Reporter->FillDeviceInfo(bare, true);
    SetManagerPtrInContext(kBuildSettings, m_Build);
    EXPECT_TRUE(bare.platform.empty());
}
}  // namespace
