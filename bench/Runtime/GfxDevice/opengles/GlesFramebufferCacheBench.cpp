// Render-target changes on a real ES 3 context of Mesa's software
// rasteriser: 64 distinct texture targets bound in turn through the
// framebuffer cache, against creating, attaching, binding and deleting a
// framebuffer object per bind on the same context.  Only the binding work is
// timed: a draw after each bind costs the software rasteriser a scene flush
// that dwarfs both.  Prints cached / per-bind time as a ratio and the GL
// calls per bind of both.
#include "bench/Runtime/GfxDevice/opengles/GlesBench.h"

#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Four benchmarks share one FramebufferBenchDevice, which starts a context and sets up a
// framebuffer cache and 64 colour textures on it. One goes through the cache, two build and delete
// a framebuffer for each bind with raw GL calls on the same textures, and the last only binds
// framebuffers obtained from the cache beforehand. The raw calls change bindings behind the
// cache's back, so those benchmarks must end with ResetGlState before another one uses the cache.
// The calls per bind go to g_CallsPerBind, which main prints beside the time ratios.
constexpr int kTargets = 64;
constexpr int kRounds = 50;
constexpr int kSize = 64;

// Declaration order matters: contexts is built on link, and link on device and the table of the
// base class. Members are destroyed in reverse, so each goes before what it was built on.
struct FramebufferBenchDevice : glesbench::TableContext
{
    std::unique_ptr<GfxDeviceNull> device;
    std::unique_ptr<GlesDeviceLink> link;
    std::unique_ptr<GlesContextMap> contexts;
    // Not owned: it points into the entry that contexts keeps for the current context.
    GlesFramebufferCache* cache = nullptr;
    std::vector<RenderSurfaceGLES> targets;

    FramebufferBenchDevice()
    {
        // A failed start returns before ok is set, and the benchmarks test ok before they touch
        // the cache or the targets.
        if (!Start())
            return;
        device = std::make_unique<GfxDeviceNull>();
        link = std::make_unique<GlesDeviceLink>(*device, table);
        contexts = std::make_unique<GlesContextMap>(*link);
        cache = contexts->Select(table, GetCurrentContextHandle())->framebuffers.get();
        // Sized once and not grown afterwards, because the benchmarks keep pointers to the
        // elements.
        targets.resize(kTargets);
        for (RenderSurfaceGLES& s : targets)
        {
            s.width = s.height = s.scaledWidth = s.scaledHeight = kSize;
            s.dim = 2;
            // RunFramebufferPerBind later resolves this ID to the GL texture name, so the cached
            // and the raw path attach the same textures.
            s.textureID = AllocateTextureID();
            CreateSurfaceColorStorage(*link, &s, 8);
        }
        ok = true;
    }
};

FramebufferBenchDevice& GetFramebufferBenchDevice()
{
    static FramebufferBenchDevice device;
    return device;
}

std::map<std::string, double> g_CallsPerBind;

void BM_CachedFramebuffers(benchmark::State& state)
{
    FramebufferBenchDevice& d = GetFramebufferBenchDevice();
    if (!d.ok)
    {
        state.SkipWithError("no EGL context");
        return;
    }
    std::vector<RenderTargetSetup> setups(kTargets);
    for (int i = 0; i < kTargets; ++i)
    {
        setups[i].color[0] = &d.targets[i];
        setups[i].colorCount = 1;
        setups[i].depthSlice = -1;
        d.cache->GetFramebuffer(setups[i]);  // made once, as a running game would have
    }
    // One pass makes 50 x 64 = 3,200 binds, the number the GL calls are divided by.
    const double perBind = glesbench::CallsPerUnit(state, uint64_t(kRounds) * kTargets, [&] {
        for (int round = 0; round < kRounds; ++round)
            for (int i = 0; i < kTargets; ++i)
            {
                // Neighbouring binds name different targets, also from one round to the next (63,
                // then 0), so no commit finds its own target already bound.
                d.cache->SetPendingSetup(setups[i]);
                d.cache->CommitPending(false);
            }
    });
    // Drains the driver after the timed part, so that leftover work does not run into the next
    // benchmark.
    d.table.glFinish();
    g_CallsPerBind["BM_CachedFramebuffers"] = perBind;
}

void RunFramebufferPerBind(benchmark::State& state, bool checkStatus, const char* name)
{
    FramebufferBenchDevice& d = GetFramebufferBenchDevice();
    if (!d.ok)
    {
        state.SkipWithError("no EGL context");
        return;
    }
    GlesFunctionTable& gl = d.table;
    std::vector<uint32_t> textures;
    // The names are looked up ahead of the timed loop, which then holds nothing but GL calls.
    for (RenderSurfaceGLES& s : d.targets)
        textures.push_back(GetResource(s.textureID)->name);
    const double perBind = glesbench::CallsPerUnit(state, uint64_t(kRounds) * kTargets, [&] {
        for (int round = 0; round < kRounds; ++round)
            for (int i = 0; i < kTargets; ++i)
            {
                // Without the check a bind takes six GL calls: generate, bind, attach, viewport,
                // unbind and delete. The check makes it seven.
                GLuint framebuffer = 0;
                gl.glGenFramebuffers(1, &framebuffer);
                gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
                gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
                // The status is not examined; DoNotOptimize merely marks the result as used, as
                // the cost of the query is what counts.
                if (checkStatus)
                    benchmark::DoNotOptimize(gl.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER));
                gl.glViewport(0, 0, kSize, kSize);
                gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
                gl.glDeleteFramebuffers(1, &framebuffer);
            }
    });
    gl.glFinish();
    ResetGlState(gl);  // the raw calls bypassed the cache
    g_CallsPerBind[name] = perBind;
}

void BM_FramebufferPerBind(benchmark::State& state)
{
    RunFramebufferPerBind(state, false, "BM_FramebufferPerBind");
}

// The same with the completeness check a framebuffer made for drawing gets.
void BM_CheckedFramebufferPerBind(benchmark::State& state)
{
    RunFramebufferPerBind(state, true, "BM_CheckedFramebufferPerBind");
}

// The driver's own cost of one bind, the floor of any cached path.
void BM_RawBindOnly(benchmark::State& state)
{
    FramebufferBenchDevice& d = GetFramebufferBenchDevice();
    if (!d.ok)
    {
        state.SkipWithError("no EGL context");
        return;
    }
    std::vector<GlesNamePair> framebuffers;
    // These framebuffers come from the cache, so they are fetched before timing and not deleted
    // here.
    for (RenderSurfaceGLES& s : d.targets)
        framebuffers.push_back(d.cache->GetColorFramebuffer(&s));
    // Calls are not counted here, since each bind is exactly one GL call by construction.
    for (auto _ : state)
        for (int round = 0; round < kRounds; ++round)
            for (int i = 0; i < kTargets; ++i)
                d.table.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[i].name);
    ResetGlState(d.table);  // the raw binds bypassed the cache
}

BENCHMARK(BM_CachedFramebuffers)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FramebufferPerBind)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CheckedFramebufferPerBind)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RawBindOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}

int main(int argc, char** argv)
{
    return glesbench::RunBenchmarks(argc, argv, [](const glesbench::Medians& medians) {
        const double cached = medians("BM_CachedFramebuffers");
        const double perBind = medians("BM_FramebufferPerBind");
        const double checked = medians("BM_CheckedFramebufferPerBind");
        const double raw = medians("BM_RawBindOnly");
        // The three tested medians include both divisors, so nothing is divided by zero. raw is
        // only a numerator and needs no test. With 2 ms cached and 8 ms per bind the first ratio
        // prints as 0.250x, so below 1 the cache is faster.
        if (cached > 0 && perBind > 0 && checked > 0)
            std::printf("cached / framebuffer-per-bind time for %d targets x %d rounds: %.3fx, "
                        "%.3fx against per-bind framebuffers with the completeness check; the bare driver bind "
                        "alone is %.3fx; GL calls per bind %.2f cached, %.2f per-bind framebuffer\n",
                        kTargets, kRounds, cached / perBind, cached / checked, raw / perBind,
                        g_CallsPerBind["BM_CachedFramebuffers"], g_CallsPerBind["BM_FramebufferPerBind"]);
    });
}
