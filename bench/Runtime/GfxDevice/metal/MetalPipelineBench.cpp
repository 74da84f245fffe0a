// Pipeline-state lookups against making the state anew, in one run: a
// depth-stencil lookup hit against newDepthStencilStateWithDescriptor for
// the same description each draw.  The stand-in records without executing.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/Runtime/GfxDevice/metal/MetalBenchDevice.h"

namespace
{
GfxDeviceMetalBase::DepthStencilKey BenchDepthStencilKey(GfxDeviceMetal& device)
{
    GfxDepthState depth;
    depth.depthFunc = 4;
    GfxStencilState stencil;
    stencil.enabled = true;
    stencil.frontCompare = 3;
    GfxDeviceMetalBase::DepthStencilKey key;
    std::memset(static_cast<void*>(&key), 0, sizeof key);
    key.depthState = device.CreateDepthState(depth);
    key.stencilState = device.CreateStencilState(stencil);
    key.hasDepth = 1;
    key.hasStencil = 1;
    return key;
}
}

static void BM_MetalDepthStencilLookupHit(benchmark::State& state)
{
    GfxDeviceMetal& device = BenchDevice();
    const GfxDeviceMetalBase::DepthStencilKey key = BenchDepthStencilKey(device);
    device.GetDepthStencilState(key);
    for (auto _ : state)
        benchmark::DoNotOptimize(device.GetDepthStencilState(key));
}
BENCHMARK(BM_MetalDepthStencilLookupHit)->MinTime(1.0)->Repetitions(3)->UseRealTime();

static void BM_NewDepthStencilStateEachDraw(benchmark::State& state)
{
    GfxDeviceMetal& device = BenchDevice();
    const GfxDeviceMetalBase::DepthStencilKey key = BenchDepthStencilKey(device);
    for (auto _ : state)
    {
        MTLDepthStencilState* made = GfxDeviceMetalBase::CreateDepthStencilState(key);
        benchmark::DoNotOptimize(made);
        MTLRelease(made);
    }
}
BENCHMARK(BM_NewDepthStencilStateEachDraw)->MinTime(1.0)->Repetitions(3)->UseRealTime();
BENCHMARK_MAIN();
