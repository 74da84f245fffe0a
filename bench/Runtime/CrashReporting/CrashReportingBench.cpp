// An ordinary log line through the engine's sink (console output swallowed)
// with the crash reporter active, beside the same line with it inactive, in
// one run; and the cost of one repeat of an exception already sent (its
// report refreshed under the table lock; no upload is made for a repeat).
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/CrashReporting/CrashReporting.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "bench/support/BenchMedianReporter.h"
#include "platform/foundation/Foundation.h"

namespace
{
bool NullSink(int, const char*, va_list) { return false; }

template<class T>
void MakeManager(int slot)
{
    Object* o = Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault);
    o->Reset();
    SetManagerPtrInContext(slot, o);
}

void SetUpProject()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    char sandbox[] = "/tmp/zeruz-crash-bench-XXXXXX";
    if (::mkdtemp(sandbox) != nullptr)
        ::setenv("ZERUZ_SANDBOX_ROOT", sandbox, 1);
    foundation::InstallStandardFolders();
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterPlayerSettingsClass();
    RegisterBuildSettingsClass();
    InitializeObjectModel();
    CreateFileSystem();
    MakeManager<PlayerSettings>(kPlayerSettings);
    MakeManager<BuildSettings>(kBuildSettings);
    SetConsolePrintCallback(NullSink);
}

void LogLines(benchmark::State& state)
{
    for (auto _ : state)
        DebugStringToFile("Loaded level 3 in 12 ms", 0, "Game/Level.cpp", 42, kLog);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_LogLineReporterActive(benchmark::State& state)
{
    SetUpProject();
    auto reporter = std::make_unique<CrashReporting>();
    CrashReportingSettings settings;
    settings.m_Enabled = true;
    settings.m_ServiceBaseUrl = "http://127.0.0.1:9";
    reporter->Initialize(settings);
    LogLines(state);
}

void BM_LogLineReporterInactive(benchmark::State& state)
{
    SetUpProject();
    auto reporter = std::make_unique<CrashReporting>();
    LogLines(state);
}

// The web-request layer is not running, so the first send is dropped; each
// further throw is a repeat.
void BM_RepeatedException(benchmark::State& state)
{
    SetUpProject();
    auto reporter = std::make_unique<CrashReporting>();
    CrashReportingSettings settings;
    settings.m_Enabled = true;
    reporter->Initialize(settings);
    uint64_t thrown = 0;
    for (auto _ : state)
    {
        reporter->OnLogMessage("System.NullReferenceException", "Object reference not set to an instance of an object",
            "Game.Player:Update () (at Game/Player.cs:40)\n", LogType_Exception);
        // Below the repeat cap the reporter stays on.
        if (++thrown == CrashReporting::kMaxRepeats)
        {
            reporter->FlushPending();
            thrown = 0;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
}  // namespace

BENCHMARK(BM_LogLineReporterActive)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LogLineReporterInactive)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RepeatedException)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double active = reporter.rates["BM_LogLineReporterActive"];
    const double inactive = reporter.rates["BM_LogLineReporterInactive"];
    if (active > 0 && inactive > 0)
        std::printf("A log line with the reporter active vs inactive: %.2f times the time\n", inactive / active);
    if (const double repeat = reporter.rates["BM_RepeatedException"]; repeat > 0)
        std::printf("One repeat of a sent exception: %.2f us\n", 1e6 / repeat);
    benchmark::Shutdown();
    return 0;
}
