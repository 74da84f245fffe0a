// Pipeline-state lookups against making the state anew, in one run: a
// render pipeline lookup hit against making the MTLRenderPipelineState for
// the same key each draw, and a depth-stencil lookup hit against
// newDepthStencilStateWithDescriptor for the same description each draw.
// The stand-in records without executing.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "bench/Runtime/GfxDevice/metal/MetalBenchDevice.h"

namespace
{
// A vertex and a fragment program and the key of their pipeline for one
// RGBA8 target without vertex streams.
struct BenchPipeline
{
    GpuProgramMetal vertex, fragment;
    metal::PipeKey key;
    // The key stores the addresses of this object's own two programs, so a copied BenchPipeline
    // would carry a key that still points into the original. Both programs are created before the
    // key is filled because it takes the fragment program's serial.
    explicit BenchPipeline(GfxDeviceMetal& device)
    {
        static const char kVertex[] = "vertex float4 vprog(uint id [[vertex_id]]) { return float4(0); }\n";
        static const char kFragment[] = "fragment half4 fshader() { return half4(1); }\n";
        // The length passed leaves out the terminating null that sizeof counts.
        vertex.CreateFromShaderFormSource(kGpuProgramTypeMetalVertex, "vprog", kVertex, sizeof kVertex - 1);
        fragment.CreateFromShaderFormSource(kGpuProgramTypeMetalFragment, "fshader", kFragment, sizeof kFragment - 1);
        MetalAttachmentFormats formats;
        std::memset(&formats, 0, sizeof formats);
        formats.colorFormats[0] = MTLPixelFormatRGBA8Unorm;
        formats.sampleCount = 1;
        formats.colorCount = 1;
        // Clears padding as well as fields, so whatever is not set below reads as zero rather than
        // as leftover stack contents.
        std::memset(&key, 0, sizeof key);
        key.vertexProgram = &vertex;
        key.fragmentProgram = &fragment;
        key.fragmentSerial = fragment.GetSerial();
        key.subpassRemap = kMetalNoRemap;
        key.attachmentFormatsIndex = device.GetAttachmentFormatsIndex(formats);
        // Has to come after the memset of the whole key, which would turn these all-ones strides
        // back to zero.
        std::memset(key.streamStrides, 0xFF, sizeof key.streamStrides);
    }
};

// Both depth-stencil benches build their key here, so the lookup and the creation are compared on
// the same depth and stencil state.
GfxDeviceMetalBase::DepthStencilKey BenchDepthStencilKey(GfxDeviceMetal& device)
{
    GfxDepthState depth;
    depth.depthFunc = 4;
    GfxStencilState stencil;
    stencil.enabled = true;
    stencil.frontCompare = 3;
    GfxDeviceMetalBase::DepthStencilKey key;
    // The cast to void* tells compilers that warn about clearing a class type with memset that it
    // is intended.
    std::memset(static_cast<void*>(&key), 0, sizeof key);
    key.depthState = device.CreateDepthState(depth);
    key.stencilState = device.CreateStencilState(stencil);
    key.hasDepth = 1;
    key.hasStencil = 1;
    return key;
}
}

static void BM_MetalPipelineLookupHit(benchmark::State& state)
{
    BenchPipeline pipeline(BenchDevice());
    // Declared after the pipeline, so the pool drains first, while the two programs are still
    // alive.
    MTLAutoreleasePool pool;
    // The first lookup may have to make the state. Doing it before the loop leaves hits as the
    // timed work.
    pipeline.vertex.GetPipelineState(pipeline.key);
    for (auto _ : state)
        benchmark::DoNotOptimize(pipeline.vertex.GetPipelineState(pipeline.key));
}
BENCHMARK(BM_MetalPipelineLookupHit)->MinTime(1.0)->Repetitions(3)->UseRealTime();

static void BM_NewRenderPipelineStateEachDraw(benchmark::State& state)
{
    BenchPipeline pipeline(BenchDevice());
    MTLAutoreleasePool pool;
    for (auto _ : state)
    {
        // Goes straight to the creating function with the same key, bypassing the lookup in
        // GetPipelineState. The release is timed too; without it each iteration would leak one
        // state.
        MTLRenderPipelineState* made = CreateRenderPipelineState(pipeline.key);
        benchmark::DoNotOptimize(made);
        MTLRelease(made);
    }
}
BENCHMARK(BM_NewRenderPipelineStateEachDraw)->MinTime(1.0)->Repetitions(3)->UseRealTime();

static void BM_MetalDepthStencilLookupHit(benchmark::State& state)
{
    GfxDeviceMetal& device = BenchDevice();
    const GfxDeviceMetalBase::DepthStencilKey key = BenchDepthStencilKey(device);
    // Fills the cache entry before timing starts, so the loop measures hits.
    device.GetDepthStencilState(key);
    for (auto _ : state)
        benchmark::DoNotOptimize(device.GetDepthStencilState(key));
}
BENCHMARK(BM_MetalDepthStencilLookupHit)->MinTime(1.0)->Repetitions(3)->UseRealTime();

static void BM_NewDepthStencilStateEachDraw(benchmark::State& state)
{
    GfxDeviceMetal& device = BenchDevice();
    // The key is built once, outside the loop, so that creating the depth and stencil states does
    // not count towards the time of each draw.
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
