// The Metal back end's per-frame memory against plain peers, in one run:
// a 256-byte scratch allocation against a bump pointer under the same kind
// of mutex; one draw's constant update (a 64-byte changed write, then the
// binds of a three-buffer program) against a memcpy of the same version into
// a ring plus one buffer bind.  The stand-in records without executing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/Runtime/GfxDevice/metal/MetalBenchDevice.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/Threads/Mutex.h"
#include "platform/metal/Metal.h"

namespace
{
constexpr uint32_t kBenchChunk = 4u << 20;
// Work between frame turns, outside the timed region.
constexpr int kBenchFrameLength = 4096;

// The GPU caught up: every chunk is free again.
void BenchTurnFrame()
{
    MetalSetLastCompletedFrameNumber(MetalAdvanceFrameNumber());
}

// The bump pointer the scratch buffer is measured against.
struct BumpAllocator
{
    Mutex mutex;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kBenchChunk);
    uint32_t used = 0;
    uint8_t* Allocate(uint32_t size, uint32_t alignment)
    {
        Mutex::AutoLock lock(mutex);
        const uint32_t start = (used + alignment - 1) / alignment * alignment;
        if (start + size > bytes.size())
            return nullptr;
        used = start + size;
        return bytes.data() + start;
    }
};

// The vertex stage's binding table as the device keeps it: binds land in
// the table and widen a dirty range, which goes to the encoder in one call
// before the draw.
class EncoderBinder : public MetalConstantBufferBinder
{
public:
    MTLRenderCommandEncoder* encoder = nullptr;
    MTLBuffer* buffers[31] = {};
    NSUInteger offsets[31] = {};
    int dirtyBegin = 31, dirtyEnd = 0;
    void BindConstantBuffer(int, int argumentIndex, MTLBuffer* buffer, uint32_t offset) override
    {
        buffers[argumentIndex] = buffer;
        offsets[argumentIndex] = offset;
        dirtyBegin = argumentIndex < dirtyBegin ? argumentIndex : dirtyBegin;
        dirtyEnd = argumentIndex + 1 > dirtyEnd ? argumentIndex + 1 : dirtyEnd;
    }
    void Flush()
    {
        if (dirtyBegin >= dirtyEnd)
            return;
        encoder->setVertexBuffers(buffers + dirtyBegin, offsets + dirtyBegin,
                                  NSRange{static_cast<NSUInteger>(dirtyBegin), static_cast<NSUInteger>(dirtyEnd - dirtyBegin)});
        dirtyBegin = 31;
        dirtyEnd = 0;
    }
};

// A render pass to bind into, renewed between frames.
struct BenchPass
{
    MTLRef<MTLTexture> target;
    MTLRenderCommandEncoder* encoder = nullptr;
    void Open(MetalCommandContext& context)
    {
        if (!target)
        {
            MTLTextureDescriptor* d = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 4, 4, false);
            d->usage = MTLTextureUsageRenderTarget;
            target = MTLRef<MTLTexture>::Adopt(BenchMTLDevice()->newTextureWithDescriptor(d));
        }
        MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
        pass->colorAttachments[0].texture = target;
        pass->colorAttachments[0].storeAction = MTLStoreActionStore;
        encoder = context.BeginRenderEncoder(pass);
    }
    void Close(MetalCommandContext& context)
    {
        context.EndRenderEncoder();
        context.Commit(MetalCommandContext::kCommitNoWait);
        BenchMTLDevice()->waitUntilIdle();
    }
};
}

static void BM_MetalScratchAllocate256(benchmark::State& state)
{
    BenchDevice();
    MTLAutoreleasePool pool;
    MetalScratchBuffer scratch(0, kBenchChunk, 16, 4);
    MetalScratchAllocation allocation;
    int n = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(scratch.Allocate(256, &allocation, 64));
        if (++n == kBenchFrameLength)
        {
            state.PauseTiming();
            n = 0;
            BenchTurnFrame();
            scratch.FrameUpdate();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_MetalScratchAllocate256)->MinTime(1.0)->Repetitions(3)->UseRealTime();

static void BM_BumpPointerAllocate256(benchmark::State& state)
{
    BumpAllocator bump;
    int n = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(bump.Allocate(256, 64));
        if (++n == kBenchFrameLength)
        {
            state.PauseTiming();
            n = 0;
            bump.used = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_BumpPointerAllocate256)->MinTime(1.0)->Repetitions(3)->UseRealTime();

static void BM_MetalConstantUpdate(benchmark::State& state)
{
    GfxDeviceMetal& device = BenchDevice();
    MTLAutoreleasePool pool;
    MetalCommandContext& context = device.GetCommandContext();
    MetalConstantBuffers& cb = context.GetConstantBuffers();
    auto program = [&] {
        cb.FrameReset();
        cb.AddConstantBuffer(MetalConstantBuffers::MakeKey(1, 128), 128, false, 1, 0);
        cb.AddConstantBuffer(MetalConstantBuffers::MakeKey(2, 64), 64, false, 1, 1);
        cb.AddConstantBuffer(MetalConstantBuffers::MakeKey(3, 64), 64, false, 1, 2);
    };
    program();
    BenchPass pass;
    pass.Open(context);
    EncoderBinder binder;
    binder.encoder = pass.encoder;
    uint8_t values[64] = {};
    int n = 0;
    for (auto _ : state)
    {
        values[0] = static_cast<uint8_t>(n);
        benchmark::DoNotOptimize(cb.Write(0, 0, values, 64));
        cb.BindAll(binder);
        binder.Flush();
        if (++n == kBenchFrameLength)
        {
            state.PauseTiming();
            n = 0;
            pass.Close(context);
            BenchTurnFrame();
            device.GetConstantScratch().FrameUpdate();
            program();
            pass.Open(context);
            binder.encoder = pass.encoder;
            state.ResumeTiming();
        }
    }
    pass.Close(context);
}
BENCHMARK(BM_MetalConstantUpdate)->MinTime(1.0)->Repetitions(3)->UseRealTime();

static void BM_MemcpyVersionAndBind(benchmark::State& state)
{
    GfxDeviceMetal& device = BenchDevice();
    MTLAutoreleasePool pool;
    MetalCommandContext& context = device.GetCommandContext();
    // The same 256-byte version (128 + 64 + 64) copied into a ring.
    constexpr uint32_t kVersion = 256;
    MTLRef<MTLBuffer> ring = MTLRef<MTLBuffer>::Adopt(BenchMTLDevice()->newBufferWithLength(kBenchChunk, MTLResourceOptionCPUCacheModeDefault));
    uint8_t* bytes = static_cast<uint8_t*>(ring->contents());
    uint8_t version[kVersion] = {};
    uint32_t offset = 0;
    BenchPass pass;
    pass.Open(context);
    int n = 0;
    for (auto _ : state)
    {
        version[0] = static_cast<uint8_t>(n);
        std::memcpy(bytes + offset, version, kVersion);
        pass.encoder->setVertexBuffer(ring.get(), offset, 0);
        offset = offset + kVersion >= kBenchChunk ? 0 : offset + kVersion;
        if (++n == kBenchFrameLength)
        {
            state.PauseTiming();
            n = 0;
            pass.Close(context);
            pass.Open(context);
            state.ResumeTiming();
        }
    }
    pass.Close(context);
}
BENCHMARK(BM_MemcpyVersionAndBind)->MinTime(1.0)->Repetitions(3)->UseRealTime();
BENCHMARK_MAIN();
