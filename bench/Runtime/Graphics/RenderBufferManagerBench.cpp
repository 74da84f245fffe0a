// A frame of the temporary render-texture pool against its peer, measured
// in one run with the time ratio printed at the end:
// - eight GetTempBuffer / ReleaseTempBuffer pairs over four descriptors and
//   the per-frame collection (age 15), on the null device;
// - the same lookups in std::unordered_map keyed by the 44-byte descriptor
//   hashed with XXH32, popping and pushing a free list per key.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// Bit 0 of i selects the width and the bits above it the height, so 0 to 3 give four distinct
// sizes: 256x128, 512x128, 256x256 and 512x256.
RenderTextureDesc PoolBenchDesc(int i)
{
    RenderTextureDesc d;
    d.width = 256 << (i & 1);
    d.height = 128 << (i >> 1);
    return d;
}

void BM_TempBufferFrame(benchmark::State& state)
{
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    RenderTextureDesc descs[4];
    for (int i = 0; i < 4; ++i)
        descs[i] = PoolBenchDesc(i);
    RenderTexture* held[8];
    for (auto _ : state)
    {
        // All eight buffers are taken before one is released, so each descriptor is held twice at
        // the same time and the pool cannot serve both requests with one texture.
        for (int i = 0; i < 8; ++i)
            held[i] = pool.GetTempBuffer(descs[i & 3]);
        for (int i = 0; i < 8; ++i)
            pool.ReleaseTempBuffer(held[i]);
        // Collection is part of the timed frame, since a real frame pays for it as well.
        GetRenderBufferManager().GarbageCollect(15);
        benchmark::DoNotOptimize(held);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Hashes the raw bytes of the descriptor, so two that compare equal must also match byte for byte
// or they would land under different hashes.
struct PoolBenchHash
{
    size_t operator()(const RenderTextureDesc& d) const { return ComputeStringHash32(&d, sizeof(d)); }
};

void BM_UnorderedMapFrame(benchmark::State& state)
{
    std::unordered_map<RenderTextureDesc, std::vector<int>, PoolBenchHash> free;
    RenderTextureDesc descs[4];
    for (int i = 0; i < 4; ++i)
        descs[i] = PoolBenchDesc(i);
    int next = 0;
    int held[8];
    for (auto _ : state)
    {
        for (int i = 0; i < 8; ++i)
        {
            // The first lookup of a descriptor creates its empty list. Frame one therefore hands
            // out new ids 1 to 8; afterwards the lists always hold enough to pop.
            std::vector<int>& list = free[descs[i & 3]];
            if (list.empty())
                held[i] = ++next;
            else
            {
                held[i] = list.back();
                list.pop_back();
            }
        }
        // Returns ids to the list they came from. Descriptor 0 gets back 1 then 5, so the next
        // frame pops 5 first and then 1.
        for (int i = 0; i < 8; ++i)
            free[descs[i & 3]].push_back(held[i]);
        benchmark::DoNotOptimize(held);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Records frames per second by benchmark name on the way to the console, for the ratio in main.
class PoolRatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
} // namespace

// The fixed iteration count becomes part of the reported name, so changing it means changing the
// lookup keys in main too.
BENCHMARK(BM_TempBufferFrame)->Iterations(100000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_UnorderedMapFrame)->Iterations(100000)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv)
{
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterRenderTextureClass();
    InitializeObjectModel();
    GraphicsCaps& caps = GetGraphicsCaps();
    // Capabilities are filled in by hand: the size limit is well above the largest descriptor,
    // 512x256, and all format usage bits are set.
    caps.npotSupport = 2;
    caps.maxRenderTextureSize = 4096;
    for (uint32_t& usage : caps.formatUsage)
        usage = 0xFFFFFFFFu;
    // The device lives on main's stack, so both global pointers are cleared before it goes out of
    // scope.
    GfxDeviceNull device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    CreateRenderSurfaceRegistry();
    benchmark::Initialize(&argc, argv);
    PoolRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double pool = reporter.rates["BM_TempBufferFrame/iterations:100000"], peer = reporter.rates["BM_UnorderedMapFrame/iterations:100000"];
    // Rates are inverse times, so peer over pool is pool time over peer time. At 1 and 2 million
    // frames per second it prints 2.000: the pool takes twice as long.
    if (pool > 0 && peer > 0)
        std::printf("temporary pool frame / unordered_map lookups: time ratio %.3f\n", peer / pool);
    // The pool is emptied while the surface registry and device are still in place, then those go
    // in the reverse order of their setup.
    CleanupRenderBufferManager();
    DestroyRenderSurfaceRegistry();
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    benchmark::Shutdown();
    return 0;
}
