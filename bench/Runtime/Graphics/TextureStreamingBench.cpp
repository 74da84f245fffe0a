// Mip streaming against its peers, measured in one run with the time ratios
// printed at the end:
// - one budget job over 4,096 texture slots with a batch of 512 renderers
//   of 8 references each, against std::sort of 4,096 keys of the job's
//   form (priority byte over a clamped distance);
// - the manager's frame update for the same scene (the job itself waited
//   for outside the timing; its renderers stand still, as most do), against
//   a plain loop that reads and writes every slot's mip fields once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureStreaming/TextureStreamingManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "bench/support/BenchRateReporter.h"

namespace
{
// 512 renderers with 8 references each make 4,096 references, as many as there are slots.
constexpr int kSlots = 4096, kRenderers = 512, kRefs = 8;

// Builds the same scene on every call, because the generator has a fixed seed. The caller gets a
// reference and must Release it.
TextureStreamingData* MakeBenchData()
{
    std::mt19937 random(7);
    TextureStreamingData* d = new TextureStreamingData();
    for (int i = 0; i < kSlots; ++i)
    {
        StreamingTexture t;
        // The edges cycle through 64, 128, 256, 512 and 1024.
        const int size = 64 << (i % 5);
        t.area = float(size) * float(size);
        // Maps the remainder 0 to 10 onto -5 to 5; the cast to int comes first so that the
        // subtraction is signed.
        t.priority = int8_t(int(random() % 11) - 5);
        // Equal loaded and loading mips mean that no slot starts with a change under way.
        t.loadedMip = t.loadingMip = uint8_t(random() % 3);
        TextureStreamingManager::ComputeMipSizes(size, size, kTexFormatRGBA32, t.sizes);
        d->textures.push_back(t);
        // Both arrays are indexed by slot, so they must grow together.
        d->inUse.push_back(1);
    }
    for (int r = 0; r < kRenderers; ++r)
    {
        StreamingRenderer rec;
        rec.centre[0] = float(random() % 400) - 200.0f;
        rec.centre[2] = float(random() % 400);
        rec.extents[0] = rec.extents[1] = rec.extents[2] = 1.0f;
        // Taken before the references are pushed, so it is the index of the first one: renderer 3
        // starts at 24.
        rec.firstReference = int32_t(d->references.size());
        // The reference count and the active bit share one word.
        rec.flags = uint32_t(kRefs) | kStreamingActiveBit;
        d->renderers.push_back(rec);
        // Slots are drawn at random, so a renderer may name the same slot twice.
        for (int k = 0; k < kRefs; ++k)
            d->references.push_back({int32_t(random() % kSlots), 1.0f + float(k)});
    }
    return d;
}

// Calls the job function directly on this thread, so no queue or worker cost is in the figure. The
// argument is the budget in megabytes.
void BM_BudgetJob(benchmark::State& state)
{
    TextureStreamingData* data = MakeBenchData();
    TextureStreamingResults results;
    // The result arrays get their sizes before the loop and are reused by all iterations, so
    // setting them up is not timed.
    results.rendererCount = kRenderers;
    results.batches.emplace_back(kMemTextureStreaming);
    results.batches[0].resize_initialized(kSlots, {3.0e38f, 2});
    results.textures.resize_initialized(kSlots, {3.0e38f, 2, 2, 0});
    results.order.resize_initialized(kSlots, 0);
    results.loadList.resize_initialized(1024, 0);
    TextureStreamingJobInput in;
    StreamingCamera camera;
    camera.viewportHeight = 1080;
    in.cameras.push_back(camera);
    // The shift turns megabytes into bytes: 64 becomes 67,108,864. The 16384 case needs more than
    // 32 bits, hence the 64-bit type.
    in.budget = uint64_t(state.range(0)) << 20;
    in.mipReductionLimit = 2;
    in.results = &results;
    for (auto _ : state)
    {
        // Each run is handed a reference of its own. The one from MakeBenchData is held until the
        // Release after the loop and keeps the data alive between runs.
        data->Retain();
        in.data = data;
        RunTextureStreamingJob(in);
        benchmark::DoNotOptimize(results.loadListCount);
    }
    data->Release();
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_SortKeys(benchmark::State& state)
{
    std::mt19937 random(7);
    std::vector<uint32_t> keys(kSlots), work(kSlots);
    // The low part stays under 160,000 and so never carries into the top byte, which means that
    // priority decides first and distance breaks ties. Top byte 127 with distance 5 gives
    // 2,130,706,437.
    for (uint32_t& k : keys)
        k = (uint32_t(122 + random() % 11) << 24) + uint32_t(random() % 160000);
    for (auto _ : state)
    {
        // Sorting in place would leave sorted input for the next pass, so each one starts from a
        // fresh copy. The copy is part of the measured time.
        work = keys;
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The bench scene's renderers: records the manager reads through its source.
struct BenchRenderer
{
    float centre[3];
    std::vector<StreamingTextureUse> uses;
    int32_t index = -1;
};
// The callbacks below capture nothing, so they reach the scene through this static. The manager is
// given the addresses of the elements, so the vector must not be resized while a manager is alive.
std::vector<BenchRenderer>& BenchRenderers()
{
    static std::vector<BenchRenderer> s;
    return s;
}
// The pointer is a Renderer in type alone. It may be passed around and cast back, but never used
// as a real Renderer.
BenchRenderer* AsBench(Renderer* r) { return reinterpret_cast<BenchRenderer*>(r); }

// The entries are matched to the source's members by position, so their order matters. The last
// one adds no cameras, which is why the benchmark supplies its own.
const TextureStreamingSceneSource s_BenchSource = {
    [](Renderer*) { return true; },
    [](Renderer* r, float c[3], float e[3]) {
        for (int k = 0; k < 3; ++k)
        {
            c[k] = AsBench(r)->centre[k];
            e[k] = 1.0f;
        }
    },
    [](Renderer* r, std::vector<StreamingTextureUse>& out) {
        out = AsBench(r)->uses;
        return true;
    },
    [](const Renderer* r) { return reinterpret_cast<const BenchRenderer*>(r)->index; },
    [](Renderer* r, int32_t i) { AsBench(r)->index = i; },
    [](int32_t) -> Renderer* { return nullptr; },
    [](std::vector<Renderer*>& out) {
        for (BenchRenderer& r : BenchRenderers())
            out.push_back(reinterpret_cast<Renderer*>(&r));
    },
    [](dynamic_array<StreamingCamera>&) {},
};

void BM_ManagerUpdate(benchmark::State& state)
{
    std::mt19937 random(7);
    std::vector<Texture2D*> textures;
    for (int i = 0; i < kSlots; ++i)
    {
        Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
        t->InitTexture(64, 64, kTexFormatRGBA32, kTexInitMipChain);
        StreamingInfo info;
        // The complete image size is given as the size of the streamed data.
        info.size = uint32_t(t->GetCompleteImageSize());
        info.path = "bench.resS";
        t->SetStreamedData(info);
        t->SetStreamingMipmaps(true, int(random() % 11) - 5);
        textures.push_back(t);
    }
    BenchRenderers().resize(kRenderers);
    for (BenchRenderer& r : BenchRenderers())
    {
        r.centre[0] = float(random() % 400) - 200.0f;
        r.centre[1] = 0.0f;
        r.centre[2] = float(random() % 400);
        for (int k = 0; k < kRefs; ++k)
            r.uses.push_back({textures[random() % kSlots]->GetInstanceID(), 1.0f, 1.0f, 1.0f});
    }
    {
        // The inner scope destroys the manager before the textures and renderer records it works
        // with go away.
        TextureStreamingManager manager(s_BenchSource);
        manager.SetMemoryBudget(512.0f);
        manager.SetActive(true);
        StreamingCamera camera;
        camera.viewportHeight = 1080;
        for (auto _ : state)
        {
            // Added again before each Update, so that every frame is offered a camera.
            manager.GetExtraCameras().push_back(camera);
            manager.Update();
            // The job is finished outside the timing, so the next Update does not start with the
            // last frame's job still running.
            state.PauseTiming();
            manager.WaitForJob();
            state.ResumeTiming();
        }
    }
    for (Texture2D* t : textures)
        DestroySingleObject(t);
    // The static outlives this function. Without the clear, a repeated run would find the old
    // records and push eight more uses onto each.
    BenchRenderers().clear();
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_PlainSlotLoop(benchmark::State& state)
{
    std::vector<StreamingTexture> slots(kSlots);
    std::vector<uint8_t> targets(kSlots * 2, 1);
    for (auto _ : state)
    {
        // With mips 0 and 0 and target 1, the first pass sets loadingMip to 1, the second copies
        // it to loadedMip, and later passes store the same value again.
        for (size_t i = 0; i < slots.size(); ++i)
        {
            StreamingTexture& s = slots[i];
            if (s.loadingMip == s.loadedMip && targets[i * 2 + 1] != s.loadedMip)
                s.loadingMip = targets[i * 2 + 1];
            else
                s.loadedMip = s.loadingMip;
        }
        benchmark::DoNotOptimize(slots.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

// 64 MB is far below the scene's textures, so the reduce passes run; 16 GB
// holds them all, which leaves the rest of the job on its own.
BENCHMARK(BM_BudgetJob)->Arg(64)->Arg(16384)->Iterations(2000)->Unit(benchmark::kMicrosecond);
// A fixed iteration count becomes part of the name, as in BM_SortKeys/iterations:2000. The lookups
// in main spell it out, so a new count has to be changed there as well.
BENCHMARK(BM_SortKeys)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ManagerUpdate)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSlotLoop)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Types are registered before the object model starts, and caps, device and job queue are in place
// before a benchmark creates textures or a manager.
int main(int argc, char** argv)
{
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTexture2DClass();
    InitializeObjectModel();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.npotSupport = 2;
    caps.maxTextureSize = 16384;
    caps.hasMipStreaming = true;
    // Sets every usage bit, so no format is turned down for lack of support.
    for (uint32_t& usage : caps.formatUsage)
        usage = 0xFFFFFFFFu;
    // The device lives on the stack, so the global pointers to it are cleared before main returns.
    GfxDeviceNull device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    CreateJobQueue("Job", "Worker", 2);
    benchmark::Initialize(&argc, argv);
    BenchRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double job = reporter.rates["BM_BudgetJob/64/iterations:2000"], sort = reporter.rates["BM_SortKeys/iterations:2000"];
    const double update = reporter.rates["BM_ManagerUpdate/iterations:2000"], loop = reporter.rates["BM_PlainSlotLoop/iterations:2000"];
    // Rates are inverse to times: 10,000 sorts and 4,000 jobs per second give 2.5, the job taking
    // 2.5 times as long.
    if (job > 0 && sort > 0)
        std::printf("budget job / std::sort of the keys: time ratio %.3f\n", sort / job);
    const double fits = reporter.rates["BM_BudgetJob/16384/iterations:2000"];
    if (fits > 0 && sort > 0)
        std::printf("budget job with every texture in budget / std::sort of the keys: time ratio %.3f\n", sort / fits);
    if (update > 0 && loop > 0)
        std::printf("manager update / plain slot loop: time ratio %.3f\n", loop / update);
    // The queue goes first, so no worker is left running when the device and the object model are
    // taken down.
    DestroyJobQueue();
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    ShutdownObjectModel();
    benchmark::Shutdown();
    return 0;
}
