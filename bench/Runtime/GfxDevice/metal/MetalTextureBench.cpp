// Texture binding against the plain Metal calls, in one run: a sampler-cache
// hit against newSamplerStateWithDescriptor on every bind, and re-binding
// eight fragment textures of which two changed (the device's SetTextures,
// one range call) against eight single setFragmentTexture calls.  The
// stand-in records without executing; encoders are renewed outside the
// timing so that their traces stay small.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/GfxDevice/metal/TextureBindingsMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "bench/Runtime/GfxDevice/metal/MetalBenchDevice.h"

namespace
{
// Iterations recorded into one encoder before it is replaced. A larger value means fewer timing
// pauses but longer traces.
constexpr int kEncoderBatch = 1024;

// A render encoder on a small target of its own, renewed on request.
struct BenchPass
{
    MTLRef<MTLTexture> target;
    // Renew needs the target as its colour attachment, so the texture is made first. Renew also
    // begins with End, which closes an encoder that an earlier user left open on the device's
    // context.
    explicit BenchPass(GfxDeviceMetal& device) : m_Device(device)
    {
        MTLRef<MTLTextureDescriptor> d = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
        d->width = d->height = 8;
        d->usage = static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
        target = MTLRef<MTLTexture>::Adopt(BenchMTLDevice()->newTextureWithDescriptor(d.get()));
        Renew();
    }
    // The body runs before the members are destroyed, so the pass is ended and its work completed
    // while the target texture still exists.
    ~BenchPass() { End(); }
    // Returns the new encoder. A pointer kept from before the call refers to an encoder that has
    // been ended, so a caller that holds one must replace it with the result.
    MTLRenderCommandEncoder* Renew()
    {
        End();
        MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::Adopt(new MTLRenderPassDescriptor());
        pass->colorAttachments[0].texture = target;
        pass->colorAttachments[0].storeAction = MTLStoreActionStore;
        return m_Device.GetCommandContext().BeginRenderEncoder(pass.get());
    }
    // Metal requires an encoder to be ended before its command buffer is committed, hence the
    // order. With no encoder open it still commits, and it waits for completion, so it belongs
    // outside the timed region.
    void End()
    {
        MetalCommandContext& context = m_Device.GetCommandContext();
        if (context.GetRenderEncoder() != nullptr)
            context.EndRenderEncoder();
        context.Commit(MetalCommandContext::kCommitWaitCompleted);
    }

private:
    GfxDeviceMetal& m_Device;
};

// Ten 4 x 4 RGBA textures under ids 20 to 29.
std::vector<TextureID> BenchTextures(GfxDeviceMetal& device)
{
    std::vector<TextureID> ids;
    for (uint32_t i = 0; i < 10; ++i)
    {
        // Both texture benches use these fixed ids in one process, so a later call uploads again
        // to ids that are already in use.
        const TextureID id{20 + i};
        device.UploadTexture2D(id, 2, nullptr, 0, 4, 4, static_cast<int>(GetGraphicsFormatForColorSpace(kTexFormatRGBA32, kTexColorSpaceLinear, 1)), 1, 0);
        ids.push_back(id);
    }
    return ids;
}
}

static void BM_MetalSamplerCacheHit(benchmark::State& state)
{
    TextureBindingsMetal& bindings = BenchDevice().GetTextureBindings();
    MTLAutoreleasePool pool;
    const uint8_t key[6] = {2, 0, 1, 2, 8, 1};
    // Makes the sampler before timing starts, so that the loop finds it in the cache.
    bindings.GetSamplerState(key);
    for (auto _ : state)
        benchmark::DoNotOptimize(bindings.GetSamplerState(key));
}
BENCHMARK(BM_MetalSamplerCacheHit)->MinTime(1.0)->Repetitions(3)->UseRealTime();

static void BM_NewSamplerStateEachBind(benchmark::State& state)
{
    BenchDevice();
    MTLAutoreleasePool pool;
    // The descriptor is filled once and reused; the loop times creating and releasing the sampler,
    // not describing it.
    MTLRef<MTLSamplerDescriptor> d = MTLRef<MTLSamplerDescriptor>::Adopt(new MTLSamplerDescriptor());
    d->minFilter = d->magFilter = MTLSamplerMinMagFilterLinear;
    d->mipFilter = MTLSamplerMipFilterLinear;
    d->maxAnisotropy = 8;
    d->setLabel("Sampler_flt2_wrap012");
    for (auto _ : state)
    {
        MTLSamplerState* made = BenchMTLDevice()->newSamplerStateWithDescriptor(d.get());
        benchmark::DoNotOptimize(made);
        MTLRelease(made);
    }
}
BENCHMARK(BM_NewSamplerStateEachBind)->MinTime(1.0)->Repetitions(3)->UseRealTime();

static void BM_MetalRebindEightTexturesTwoChanged(benchmark::State& state)
{
    GfxDeviceMetal& device = BenchDevice();
    MTLAutoreleasePool pool;
    const std::vector<TextureID> ids = BenchTextures(device);
    BenchPass pass(device);
    ShaderTextureBinding records[8];
    for (int i = 0; i < 8; ++i)
    {
        // Record i addresses unit i with ids[i], which leaves ids[8] and ids[9] as the spares for
        // units 2 and 5.
        records[i].textureUnit = records[i].samplerFlags = i;
        records[i].texture = ids[i];
    }
    // Gives the device eight bound textures to compare with. The first timed pass (n = 0) sets the
    // same eight again; from n = 1 on, each pass changes units 2 and 5.
    device.SetTextures(2, 8, records);
    int n = 0;
    for (auto _ : state)
    {
        // Slots 2 and 5 alternate between their own and a spare texture.
        const bool spare = (n & 1) != 0;
        records[2].texture = spare ? ids[8] : ids[2];
        records[5].texture = spare ? ids[9] : ids[5];
        device.SetTextures(2, 8, records);
        if (++n % kEncoderBatch == 0)
        {
            state.PauseTiming();
            // Collects what the renewal autoreleases. Without an inner pool those objects would
            // pile up in the outer one until the benchmark returns.
            MTLAutoreleasePool batch;
            pass.Renew();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_MetalRebindEightTexturesTwoChanged)->MinTime(1.0)->Repetitions(3)->UseRealTime();

static void BM_EightSingleSetFragmentTextureCalls(benchmark::State& state)
{
    GfxDeviceMetal& device = BenchDevice();
    MTLAutoreleasePool pool;
    const std::vector<TextureID> ids = BenchTextures(device);
    BenchPass pass(device);
    MTLRenderCommandEncoder* encoder = device.GetCommandContext().GetRenderEncoder();
    MTLTexture* textures[10];
    // Ids are resolved to Metal textures up front, so the loop times the encoder calls and no id
    // lookups.
    for (int i = 0; i < 10; ++i)
        textures[i] = GetTextureMetal(ids[i]);
    int n = 0;
    for (auto _ : state)
    {
        const bool spare = (n & 1) != 0;
        // Follows the same alternation as the device bench: with n odd, slot 2 gets textures[8]
        // and slot 5 gets textures[9], while the other six repeat. All eight calls are made
        // whether or not a slot changed.
        for (NSUInteger i = 0; i < 8; ++i)
            encoder->setFragmentTexture(i == 2 && spare ? textures[8] : i == 5 && spare ? textures[9] : textures[i], i);
        if (++n % kEncoderBatch == 0)
        {
            state.PauseTiming();
            MTLAutoreleasePool batch;
            // The loop calls the encoder directly, so it must switch to the new one here; the old
            // one has been ended.
            encoder = pass.Renew();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_EightSingleSetFragmentTextureCalls)->MinTime(1.0)->Repetitions(3)->UseRealTime();
BENCHMARK_MAIN();
