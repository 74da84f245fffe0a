// 1,000 small meshes (24 vertices, 36 indices, one material) drawn through
// DrawMeshRenderNodes and the recording client (threaded) into the null
// device, with and without dynamic batching: the main thread's time per
// mesh and the draw calls that reach the device.  Then immediate-mode
// drawing of 100,000 vertices against memcpy of their 88-byte records.
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxBufferDynamicVBO.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "tests/Runtime/GfxDevice/MeshRenderNodeTestMeshes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// One lazily built scene feeds the same node queue, batched and unbatched, through the threaded
// client into a null device that counts the calls it receives. Two further benchmarks time
// immediate-mode vertices and a plain copy of as many ImmediateVertex records. Each benchmark
// leaves its figures in user counters, the reporter keeps them under function name and arguments,
// and main looks them up by those exact strings after the run to print ratios. A renamed benchmark
// or counter therefore shows up as 0 in the summary, with no error.
constexpr int kBenchMeshes = 1000;

struct MeshBenchScene
{
    GfxDeviceNull* device = nullptr;
    GfxDeviceClient* client = nullptr;
    std::unique_ptr<MeshRenderTestMesh> mesh;
    RenderNodeQueue queue;
    std::vector<RenderNodeDrawEntry> entries;

    MeshBenchScene()
    {
        // Property names and the job queue belong to the process, so each is set up only when
        // nothing else has done so.
        if (!ArePropertyNamesInitialized())
            InitPropertyNames();
        if (!JobQueueExists())
            CreateJobQueue("Job", "Worker", 4);
        device = new GfxDeviceNull();
        client = static_cast<GfxDeviceClient*>(CreateClientGfxDeviceOver(device, kGfxThreadingModeThreaded, false));
        SetGfxDevice(client);
        mesh = MakeMeshRenderTestMesh(*client, 24, 36, false);
        // All nodes refer to the one mesh and differ only in the float made from their index.
        for (int i = 0; i < kBenchMeshes; ++i)
            queue.nodes.push_back(MakeMeshRenderTestNode(&mesh->mesh, float(i)));
        entries = AllMeshRenderTestEntries(queue);
        // The mesh creation commands are drained before the shared buffers are reserved, and all
        // of this happens in the constructor, outside the timed span.
        client->FinishCommands();
        client->GetSharedGeometryBuffers().Reserve(1, 32, 64 * 1024);
        client->GetSharedGeometryBuffers().Reserve(2, 4, 64 * 1024);
        client->GetSharedGeometryBuffers().ReleasePerFrame();
    }
    ~MeshBenchScene()
    {
        // The order matters: queued draws may still use the shared buffers and the mesh, so they
        // finish first. The second FinishCommands drains the destruction commands while the client
        // still exists, and the global device is cleared before its object is deleted.
        client->FinishCommands();
        client->ReleaseSharedGeometryBuffers();
        DestroyMeshRenderTestMesh(*client, *mesh);
        client->FinishCommands();
        SetGfxDevice(nullptr);
        delete client;
    }
};

MeshBenchScene& GetMeshBenchScene()
{
    // Built on the first call and shared by both arguments and by the library's repeated calls, so
    // set-up is paid once per process. It is destroyed at exit, after main has returned.
    static MeshBenchScene scene;
    return scene;
}


void BM_DrawMeshRenderNodes(benchmark::State& state)
{
    const bool batching = state.range(0) != 0;
    MeshBenchScene& scene = GetMeshBenchScene();
    scene.queue.allowDynamicBatching = batching;
    scene.client->FinishCommands();
    // The device's counter keeps running across benchmark calls, so only the difference from this
    // value belongs to this call. The FinishCommands above keeps earlier draws from arriving later
    // and being counted here.
    const unsigned long long before = scene.device->GetCallCount(83);
    double seconds = 0.0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        // The hand-kept clock spans only this thread's work: recording the draws and releasing the
        // frame's geometry.
        const auto start = std::chrono::steady_clock::now();
        DrawMeshRenderNodes(*scene.client, scene.queue, scene.entries.data(), int(scene.entries.size()), 0x13);
        scene.client->ReleasePerFrameGeometry();
        const auto end = std::chrono::steady_clock::now();
        state.PauseTiming();
        // Waiting for the recorded commands falls after the end stamp and inside the pause, so
        // neither clock includes it. It also ensures that all draws have reached the device before
        // the counter is read below.
        scene.client->FinishCommands();
        state.ResumeTiming();
        seconds += std::chrono::duration<double>(end - start).count();
        ++frames;
    }
    const double draws = double(scene.device->GetCallCount(83) - before) / double(frames);
    // With 10 frames and 0.002 s in total this gives 2,000,000 ns / 10,000 meshes = 200 ns per
    // mesh.
    const double nsPerMesh = seconds * 1e9 / double(frames * kBenchMeshes);
    state.counters["ns_per_mesh"] = nsPerMesh;
    state.counters["device_draws"] = draws;
}
// The two arguments give the reporter keys ending in /0 (unbatched) and /1 (batched), which main
// relies on.
BENCHMARK(BM_DrawMeshRenderNodes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The null device with the real devices' dynamic vertex buffer.
class ImmediateBenchDevice : public GfxDeviceNull
{
public:
    ImmediateBenchDevice()
    {
        vbo = new GfxBufferDynamicVBO(*this);
        SetDynamicVBO(vbo);
    }
    // Runs before the base destructor, so the buffers are released while the device they were
    // created from is still whole.
    ~ImmediateBenchDevice() override { vbo->ReleaseBuffers(); }
    GfxBufferDynamicVBO* vbo;
};

void BM_ImmediateMode100k(benchmark::State& state)
{
    ImmediateBenchDevice device;
    ImmediateModeState& immediate = device.GetImmediateModeState();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        device.vbo->ReleaseRetiredBuffers();
        immediate.Begin(kImmediateTriangles, kImmediateChannelMask, true);
        for (int i = 0; i < 100000; ++i)
        {
            // Each vertex costs two calls, so the figure covers setting the colour as well as
            // emitting the vertex.
            immediate.Color(1.0f, 0.5f, 0.25f, 1.0f);
            immediate.Vertex(float(i), 1.0f, 2.0f);
        }
        immediate.End();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    state.counters["us_per_call"] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
}
BENCHMARK(BM_ImmediateMode100k)->Unit(benchmark::kMicrosecond);

void BM_Memcpy100kRecords(benchmark::State& state)
{
    // The same bytes into as much memory as immediate mode fills.
    std::vector<ImmediateVertex> source(100000), destination(100000);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size() * sizeof(ImmediateVertex));
        // Nothing reads the destination, so without these two barriers the compiler could drop the
        // copy and the loop would time nothing.
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    state.counters["us_per_call"] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
}
BENCHMARK(BM_Memcpy100kRecords)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's counters by its name and arguments: of its median
// when it runs repeated (the library's aggregates follow the repetitions),
// else of its one run; the function itself runs several times for each
// figure (the library's iteration search), so only the reported counters
// are the measured ones.
class MedianCounterReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            // Plain runs and the median pass; other aggregates such as mean or stddev are skipped.
            // As later values overwrite earlier ones, the median replaces the figures of the
            // single repetitions.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            // A benchmark without arguments gets a key that ends in the slash, for example
            // "BM_ImmediateMode100k/".
            std::map<std::string, double>& kept = m_Counters[r.run_name.function_name + "/" + r.run_name.args];
            for (const auto& [name, counter] : r.counters)
                kept[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Uses find rather than operator[], so asking for an unknown name adds no entry. A benchmark
    // that the command line filtered out reads as 0.0.
    double Get(const std::string& benchmark, const char* counter)
    {
        auto it = m_Counters.find(benchmark);
        if (it == m_Counters.end())
            return 0.0;
        auto value = it->second.find(counter);
        return value != it->second.end() ? value->second : 0.0;
    }

private:
    std::map<std::string, std::map<std::string, double>> m_Counters;
};
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MedianCounterReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double immediateUs[2] = {reporter.Get("BM_ImmediateMode100k/", "us_per_call"), reporter.Get("BM_Memcpy100kRecords/", "us_per_call")};
    const double nsPerMesh[2] = {reporter.Get("BM_DrawMeshRenderNodes/0", "ns_per_mesh"), reporter.Get("BM_DrawMeshRenderNodes/1", "ns_per_mesh")};
    const double draws[2] = {reporter.Get("BM_DrawMeshRenderNodes/0", "device_draws"), reporter.Get("BM_DrawMeshRenderNodes/1", "device_draws")};
    // The divisor is checked because a filtered-out benchmark yields 0; the ratio then prints as
    // 0.00x instead of dividing by zero.
    std::printf("immediate mode %.0f us per 100,000 vertices, memcpy of their records %.0f us: %.2fx\n", immediateUs[0],
                immediateUs[1], immediateUs[1] > 0 ? immediateUs[0] / immediateUs[1] : 0.0);
    // The two ratios run in opposite directions: time is batched over unbatched, so below 1 means
    // batching is faster, while draws are unbatched over batched, so 1,000 against 10 prints
    // 100.0x.
    std::printf("meshes: unbatched %.1f ns/mesh, %.0f device draws; batched %.1f ns/mesh, %.0f device draws; "
                "time ratio batched/unbatched %.2f, draws %.1fx fewer\n",
                nsPerMesh[0], draws[0], nsPerMesh[1], draws[1], nsPerMesh[0] > 0 ? nsPerMesh[1] / nsPerMesh[0] : 0.0,
                draws[1] > 0 ? draws[0] / draws[1] : 0.0);
    benchmark::Shutdown();
    return 0;
}
