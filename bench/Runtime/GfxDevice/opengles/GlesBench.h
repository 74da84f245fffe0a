// What the GLES benches share: a real ES 3 context of Mesa's software
// rasteriser with the GLES device made on it, or with a bare function table
// for the benches below the device, and the main that runs the benchmarks
// and hands the median time of each to the bench's own peer lines.
#pragma once
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"
#include "Runtime/GfxDevice/opengles/GlesState.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESCallRecorder.h"
#include "tests/Runtime/GfxDevice/opengles/LoadGlesTable.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace glesbench
{
inline std::shared_ptr<EAGLContext>& Context()
{
    static std::shared_ptr<EAGLContext> s_Context;
    return s_Context;
}
inline std::shared_ptr<EAGLContext> CurrentContext()
{
    return Context();
}
inline int& RenderingApi()
{
    static int s_Api = 3;
    return s_Api;
}
inline int SelectedRenderingApi()
{
    return RenderingApi();
}

// The GLES device on a new ES 3 context, the shell selecting rendering API
// `api` (3: level 2; 4: level 3, ES 3.1 with compute).  With `countCalls`
// the entry points are loaded while counting, so that every one can count
// its calls.  Null when there is no EGL or no device.
inline GfxDeviceGLES* StartDevice(int api, bool countCalls)
{
    if (!IsEGLAvailable())
        return nullptr;
    Context() = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    if (!Context())
        return nullptr;
    GlesPlatformHooks hooks;
    hooks.eaglContext = &CurrentContext;
    SetGlesPlatformHooks(hooks);
    RenderingApi() = api;
    GfxDeviceShellHooks shell;
    shell.selectedRenderingAPI = &SelectedRenderingApi;
    SetGfxDeviceShellHooks(shell);
    SetConsolePrintCallback(&QuietGlesConsole);
    if (countCalls)
        StartGLESCallCounting();
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
    if (countCalls)
        StopGLESCallCounting();
    SetConsolePrintCallback(nullptr);
    return device;
}

// Undoes StartDevice once the bench's own objects are gone.
inline void StopDevice(GfxDeviceGLES*& device)
{
    delete device;
    device = nullptr;
    SetGlesPlatformHooks(GlesPlatformHooks());
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
    Context().reset();
}

// A new RGBA8 render texture of `width` x `height`, bound as the only
// colour target.
inline RenderSurfaceBase* BindColorTarget(GfxDeviceGLES* device, int width, int height)
{
    RenderSurfaceBase* target = device->CreateRenderColorSurface(AllocateTextureID(), width, height, 1, 1, 2, 8, 0);
    RenderTargetSetup setup;
    setup.color[0] = target;
    setup.colorCount = 1;
    setup.depthSlice = -1;
    device->SetRenderTargets(setup);
    return target;
}

// Runs `work` once an iteration with its GL calls counted; answers the calls
// per unit of work when each run does `units` of it (0 when none ran).
template<class Work>
double CallsPerUnit(benchmark::State& state, uint64_t units, Work&& work)
{
    uint64_t calls = 0, done = 0;
    for (auto _ : state)
    {
        StartGLESCallCounting();
        work();
        calls += StopGLESCallCounting();
        done += units;
    }
    return done ? double(calls) / double(done) : 0;
}

// A function table at level 2 on a new ES 3 context made current, with no
// device: for the benches of the parts below it.
struct TableContext
{
    std::shared_ptr<EAGLContext> context;
    GlesFunctionTable table;
    GlExtensionList extensions;
    GraphicsCaps caps;
    // Set by the bench once its own parts are made as well.
    bool ok = false;

    // False when there is no EGL or the context cannot be made current.
    bool Start()
    {
        if (!IsEGLAvailable())
            return false;
        context = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        if (!context || !SetCurrentEAGLContext(context))
            return false;
        // Loaded while counting so that every entry can count its calls.
        StartGLESCallCounting();
        int level = 2;
        const bool loaded = LoadGlesTable(table, extensions, caps, level);
        StopGLESCallCounting();
        return loaded;
    }
};

// The median real time of each benchmark's repetitions (the machine is
// shared, single runs are noisy), by its function name; 0 for one that did
// not run.
class Medians
{
public:
    double operator()(const std::string& name) const
    {
        const auto it = m_ByName.find(name);
        return it != m_ByName.end() ? it->second : 0.0;
    }
    void Set(const std::string& name, double time) { m_ByName[name] = time; }

private:
    std::map<std::string, double> m_ByName;
};

class MedianReporter : public benchmark::ConsoleReporter
{
public:
    Medians medians;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians.Set(r.run_name.function_name, r.GetAdjustedRealTime());
    }
};

// The line of a bench whose figure and peer do the same work with the
// device's caches on and off: the time and the GL calls per `unit` of both
// (`callsPerUnit` by benchmark name).  Their targets are bench/targets.txt's,
// on the benchmarks' counters.
inline void PrintCachedAgainstUncached(const Medians& medians, const char* cached, const char* uncached,
                                       const std::map<std::string, double>& callsPerUnit, const std::string& work,
                                       const char* unit)
{
    const double cachedTime = medians(cached);
    const double uncachedTime = medians(uncached);
    const auto calls = [&callsPerUnit](const char* name) {
        const auto it = callsPerUnit.find(name);
        return it != callsPerUnit.end() ? it->second : 0.0;
    };
    const double cachedCalls = calls(cached);
    const double uncachedCalls = calls(uncached);
    if (cachedTime > 0 && uncachedTime > 0 && uncachedCalls > 0)
        std::printf("cached / uncached for %s: time %.3fx, GL calls per %s %.2f / %.2f = %.3fx\n",
                    work.c_str(), cachedTime / uncachedTime, unit, cachedCalls, uncachedCalls,
                    cachedCalls / uncachedCalls);
}

// The whole of a bench's main: runs the benchmarks the command line names,
// then `report` prints the figures against their peers from the medians.
inline int RunBenchmarks(int argc, char** argv, const std::function<void(const Medians&)>& report)
{
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter.medians);
    benchmark::Shutdown();
    return 0;
}
}  // namespace glesbench
