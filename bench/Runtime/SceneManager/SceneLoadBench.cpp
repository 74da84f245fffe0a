// Loading a generated scene of 10,000 game objects (a Transform each, in
// 100 hierarchies of 100) on the loading thread: the wall time until the
// scene is integrated and the preload frames that took, per integration
// budget (background loading priority), from loose files and from an LZ4
// player-data archive.  The synchronous load of the same scene (waiting for
// everything at once) is measured in the same run as the baseline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Archive/ArchiveFileSystem.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BatchDelete/BatchDelete.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/PreloadManager/LoadOperation.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "tools/archive/ArchiveWriter.h"
#include "tools/databuilder/DataBuilder.h"

namespace
{
// Builds one generated scene into two data folders, a loose one and one holding an LZ4 archive,
// then times loading it from either. A fixture made on first use holds both folders and the engine
// setup that both benchmarks share. Each iteration sits between Open, which points the file system
// at a folder and creates the persistent manager, and Close, which tears the managers down and
// empties the scene list. Both calls run with the timer paused, so the measured time is that of
// the load.
constexpr int kRoots = 100;
constexpr int kChildren = 99;

// Local ids run upward in pairs, a GameObject on the odd id and its Transform on the next even
// one. Hierarchy r starts at id 200 * r + 1: for r = 1 the root is 201 with Transform 202, and its
// first child is 203 with Transform 204 and parent 202.
std::string Description()
{
    std::string text = "file level0\n";
    int64_t local = 1;
    for (int r = 0; r < kRoots; ++r)
    {
        // Taken before the inner loop advances local: the root's GameObject gets local itself, its
        // Transform the id after it.
        const int64_t rootTransform = local + 1;
        // The bound is inclusive: c = 0 is the root and 1 to 99 are its children, 100 objects in
        // all.
        for (int c = 0; c <= kChildren; ++c)
        {
            const int64_t go = local++;
            const int64_t t = local++;
            text += "object " + std::to_string(go) + " GameObject\nname Object" + std::to_string(go) + "\nactive 1\ncomponent " + std::to_string(t) + "\n";
            text += "object " + std::to_string(t) + " Transform\nposition " + std::to_string(c) + " 0 0\n";
            // The root gets no parent line. The children all hang directly below it, so a
            // hierarchy is two levels deep.
            if (c != 0)
                text += "parent " + std::to_string(rootTransform) + "\n";
        }
    }
    return text;
}

bool Quiet(const LogEntry&)
{
    return false;
}

struct Fixture
{
    std::string loose;
    std::string packed;

    Fixture()
    {
        InitializeDataBuilder();
        SetLogEntryCallback(&Quiet);
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zeruz-scene-bench-XXXXXX";
        const std::string root = mkdtemp(pattern);
        loose = root + "/loose";
        packed = root + "/packed";
        const std::string files = root + "/files";
        for (const std::string& dir : {loose, packed, files})
            mkdir(dir.c_str(), 0755);
        std::string error;
        // The same description is built twice: into loose, which is loaded as it stands, and into
        // files, which only feeds the archive writer below.
        if (!BuildDataFromDescription(Description(), loose, error) || !BuildDataFromDescription(Description(), files, error))
        {
            std::fprintf(stderr, "scene bench: %s\n", error.c_str());
            std::exit(1);
        }
        std::vector<ArchiveWriterNode> nodes;
        ArchiveWriterOptions options;
        options.blockCompression = kCompressionLz4;
        // Both calls return an error text that is empty on success. The || stops at the first
        // failure, so no archive is written from a failed folder scan.
        if (!CollectFolderNodes(files, nodes).empty() || !WriteArchiveFile(nodes, options, packed + "/" + kPlayerDataArchiveName).empty())
        {
            std::fprintf(stderr, "scene bench: the archive could not be written\n");
            std::exit(1);
        }
        CreateFileSystem();
        RegisterArchiveFileSystemFactory();
        CreateBatchDeleteThread();
        SetUnusedAssetSweep([](bool, bool) {});
        BuildSettings* build = static_cast<BuildSettings*>(
            Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        build->Reset();
        // The first entry gives the scene build index 0, the index the asynchronous benchmark
        // loads by. The baseline names the same path directly.
        build->scenes.push_back("Assets/Scenes/Generated.zeruz");
        build->AwakeFromLoad(0);
        SetManagerPtrInContext(kBuildSettings, build);
    }
};

// The function-local static is constructed on the first call and handed back by later ones, so the
// data is built and the engine set up once per process.
Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void Open(bool archive)
{
    Fixture& f = GetFixture();
    const std::string& folder = archive ? f.packed : f.loose;
    GetFileSystem()->SetCurrentDirectory(folder.c_str());
    // The archive stays mounted once installed.
    static bool installed = false;
    // The flag takes the result of the call, so a failed install is tried again on the next
    // archive run, and a successful one is not repeated.
    if (archive && !installed)
        installed = GetFileSystem()->InstallPlayerDataArchive(folder.c_str(), (folder + "/" + kPlayerDataArchiveName).c_str());
    CreatePersistentManager(folder);
}

void Close()
{
    DestroyPreloadManager();
    RuntimeSceneManager& scenes = GetSceneManager();
    // Scene 0 is taken on each pass because the rest move down when it goes. RemoveScene has to
    // follow the unload, as the loop ends only when the count reaches zero.
    while (scenes.GetSceneCount() > 0)
    {
        RuntimeScene* scene = scenes.GetSceneAt(0);
        scenes.UnloadSceneInternal(scene, kSceneUnloadDestroyEmbeddedAssets);
        scenes.RemoveScene(scene);
    }
    DestroyPersistentManager();
}

// Priority -> budget: 0 -> 2 ms, 1 -> 4 ms, 2 -> 10 ms, 4 -> 50 ms.  A frame
// is one preload step followed by 1 ms of other frame work.
void BM_SceneLoadAsync(benchmark::State& state)
{
    // The first argument picks the data source, 0 for loose files and 1 for the archive; the
    // second is the loading priority.
    const bool archive = state.range(0) != 0;
    const int priority = static_cast<int>(state.range(1));
    // Builds the fixture, if nothing has yet, before the timed loop begins.
    GetFixture();
    double frames = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Open(archive);
        // Set again in each iteration because Close destroyed the previous preload manager, and
        // its priority with it.
        GetPreloadManager().SetThreadPriority(priority);
        state.ResumeTiming();
        SceneLoadParameters p;
        p.mode = kSceneLoadAdditive;
        LoadSceneOperation* op = GetSceneManager().LoadSceneByBuildIndexOrName("", 0, p, false);
        int count = 0;
        // The sleep is skipped once the operation is done, so the time ends with the last step. A
        // load that finishes in its third step counts 3 frames and includes two sleeps, about 2
        // ms.
        while (!op->IsDone())
        {
            GetPreloadManager().UpdatePreloading();
            ++count;
            if (!op->IsDone())
                Thread::Sleep(0.001);
        }
        frames += count;
        op->Release();
        state.PauseTiming();
        // The previous Close left no scenes, so the loaded one is at index 0. SkipWithError does
        // not leave the function, so Close still runs after a failure.
        if (GetSceneManager().GetSceneAt(0)->GetRootCount() != static_cast<size_t>(kRoots))
            state.SkipWithError("the scene did not load whole");
        Close();
        state.ResumeTiming();
    }
    // The sum is divided by the iteration count: 60 frames over 5 loads is reported as 12.
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["budget_ms"] = PreloadManager::GetIntegrationBudgetMs(priority);
    state.SetLabel(archive ? "lz4 archive" : "loose");
}

void BM_SceneLoadWaitForAll(benchmark::State& state)
{
    const bool archive = state.range(0) != 0;
    GetFixture();
    for (auto _ : state)
    {
        state.PauseTiming();
        Open(archive);
        state.ResumeTiming();
        SceneLoadParameters p;
        p.mode = kSceneLoadAdditive;
        RuntimeScene* scene = GetSceneManager().LoadScene("Assets/Scenes/Generated.zeruz", "level0", "", GUID(), 0, p);
        state.PauseTiming();
        // The null test comes first because the root count is read through the pointer.
        if (scene == nullptr || scene->GetRootCount() != static_cast<size_t>(kRoots))
            state.SkipWithError("the scene did not load whole");
        Close();
        state.ResumeTiming();
    }
    state.SetLabel(archive ? "lz4 archive, baseline" : "loose, baseline");
}
} // namespace

// Real time is needed because work on the loading thread, and any wait for it, does not show up in
// this thread's CPU time.
BENCHMARK(BM_SceneLoadWaitForAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// The product gives eight runs, two data sources by four priorities.
BENCHMARK(BM_SceneLoadAsync)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_MAIN();
