// Render-state changes as a render loop issues them, on the GLES device over
// a real ES 3 context of Mesa's software rasteriser: 10,000 sets drawn from
// 16 interned blend, depth, stencil and raster combinations (mostly
// repeated), with viewport and scissor changes, each followed by the commit
// a draw would do.  The peer runs the same sequence with the function
// table's caching off and the state invalidated before every set.  Prints
// the time ratio and the GL calls per set of both.
#include "bench/Runtime/GfxDevice/opengles/GlesBench.h"

#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kSets = 10000;
constexpr int kCombinations = 16;

struct Combination
{
    const DeviceBlendState* blend;
    const DeviceDepthState* depth;
    const DeviceStencilState* stencil;
    const DeviceRasterState* raster;
};

struct Bench
{
    GfxDeviceGLES* device = nullptr;
    RenderSurfaceBase* target = nullptr;
    Combination combinations[kCombinations];
    std::vector<int> sequence;
    std::vector<int> rects;

    Bench()
    {
        device = glesbench::StartDevice(3, true);
        if (device == nullptr)
            return;
        target = glesbench::BindColorTarget(device, 256, 256);

        // Opaque, alpha-blended, additive and colour-masked blending; depth
        // tests with and without writes; stencil off and on; cull back, off
        // and biased.
        for (int i = 0; i < kCombinations; ++i)
        {
            GfxBlendState blend;
            const int kind = i % 4;
            if (kind == 1)
            {
                blend.rt[0].srcBlend = 5;
                blend.rt[0].dstBlend = 10;
            }
            else if (kind == 2)
                blend.rt[0].srcBlend = blend.rt[0].dstBlend = 1;
            else if (kind == 3)
                blend.rt[0].writeMask = 8 | 4 | 2;
            GfxDepthState depth;
            depth.depthWrite = (i / 4) % 2 == 0;
            depth.depthFunc = i % 3 == 0 ? 4 : 2;
            GfxStencilState stencil;
            stencil.enabled = i >= 12;
            stencil.frontCompare = stencil.backCompare = 3;
            GfxRasterState raster;
            raster.cullMode = i % 5 == 0 ? 0 : 2;
            raster.depthBias = i % 7 == 0 ? 1 : 0;
            combinations[i] = {device->CreateBlendState(blend), device->CreateDepthState(depth),
                               device->CreateStencilState(stencil), device->CreateRasterState(raster)};
        }
        // Runs of the same combination, as materials sorted by state give.
        uint32_t seed = 12345;
        int current = 0;
        for (int i = 0; i < kSets; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            if ((seed >> 24) % 6 == 0)
                current = static_cast<int>((seed >> 8) % kCombinations);
            sequence.push_back(current);
            rects.push_back((seed >> 16) % 16 == 0 ? 1 : 0);
        }
    }
    ~Bench()
    {
        if (device != nullptr)
            device->DestroyRenderSurface(&target);
        glesbench::StopDevice(device);
    }

    void Run(bool cached)
    {
        GlesFramebufferCache* cache = device->GetFramebufferCache();
        const RectInt rects2[2] = {{0, 0, 256, 256}, {0, 0, 128, 128}};
        for (int i = 0; i < kSets; ++i)
        {
            if (!cached)
            {
                device->InvalidateState();
                device->GetFunctionTable().cachingEnabled = false;
            }
            const Combination& c = combinations[sequence[i]];
            device->SetBlendState(c.blend);
            device->SetDepthState(c.depth);
            device->SetStencilState(c.stencil, 1);
            device->SetRasterState(c.raster);
            device->SetViewport(rects2[rects[i]]);
            if (rects[i] != 0)
                device->SetScissorRect(rects2[1]);
            else
                device->DisableScissor();
            cache->CommitPending(false);
        }
        if (!cached)
            device->InvalidateState();
    }
};

Bench& GetBench()
{
    static Bench bench;
    return bench;
}

std::map<std::string, double> g_CallsPerSet;

void RunBench(benchmark::State& state, bool cached, const char* name)
{
    Bench& b = GetBench();
    if (b.device == nullptr)
    {
        state.SkipWithError("no EGL context");
        return;
    }
    const double perSet = glesbench::CallsPerUnit(state, kSets, [&b, cached] { b.Run(cached); });
    b.device->FinishCommands();
    g_CallsPerSet[name] = perSet;
    // As a counter, so that bench.sh checks the calls of the cached against
    // the uncached run.
    state.counters["gl_calls_per_set"] = perSet;
}

void BM_CachedRenderState(benchmark::State& state)
{
    RunBench(state, true, "BM_CachedRenderState");
}
void BM_UncachedRenderState(benchmark::State& state)
{
    RunBench(state, false, "BM_UncachedRenderState");
}

BENCHMARK(BM_CachedRenderState)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_UncachedRenderState)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}

int main(int argc, char** argv)
{
    return glesbench::RunBenchmarks(argc, argv, [](const glesbench::Medians& medians) {
        glesbench::PrintCachedAgainstUncached(medians, "BM_CachedRenderState", "BM_UncachedRenderState", g_CallsPerSet,
                                              std::to_string(kSets) + " render-state sets", "set");
    });
}
