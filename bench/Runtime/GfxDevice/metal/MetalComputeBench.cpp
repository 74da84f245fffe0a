// Compute dispatches through the compute shader and the Metal device
// against the raw encoder calls they need, in one run: 1,000 dispatches of
// a kernel with four values in its constant buffer, one of them changed
// before each, through ComputeShader::Dispatch, against opening a compute
// encoder, setting the pipeline, a constant buffer and the output buffer,
// dispatching and ending the encoder.  The stand-in records without
// executing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "bench/Runtime/GfxDevice/metal/MetalBenchDevice.h"

namespace
{
// Both benchmarks perform the same number of dispatches per iteration on the shared recording
// device, one through ComputeShader and one through direct encoder calls. A scene object builds
// the shader asset in memory, wakes it and binds its output buffer; the raw path borrows the
// pipeline and the output buffer from such a scene. Each iteration closes with EndFrame, which
// commits the work, waits and recycles the per-frame memory. The device must exist before a scene
// is built, since making it starts the object model.
constexpr int kDispatches = 1000;
// The compute shader class registers with the device's classes.
[[maybe_unused]] const bool s_ComputeClassQueued = (g_BenchRegisterClasses = &RegisterComputeShaderClass, true);

// The buffer indices 0 and 1 must agree with the bind points that ComputeScene gives to the
// constant buffer and the output.
const char kKernelSource[] =
    "struct Values { float4 a; };\n"
    "kernel void computeMain(constant Values& v [[buffer(0)]], device float* o [[buffer(1)]], uint i [[thread_position_in_grid]])\n"
    "{ o[i] = v.a.x; }\n";

// The blob is the source text without its terminating null, followed by three 32-bit numbers in
// host byte order, 12 bytes in all. 64, 1, 1 are the same sizes the raw path passes as its threads
// per group.
std::vector<uint8_t> KernelBlob()
{
    std::vector<uint8_t> blob(kKernelSource, kKernelSource + sizeof kKernelSource - 1);
    for (uint32_t v : {64u, 1u, 1u})
        blob.insert(blob.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
    return blob;
}

// The kernel as an awake asset with its output buffer set.
struct ComputeScene
{
    ComputeShader* shader = nullptr;
    ComputeBuffer* output = nullptr;

    ComputeScene()
    {
        SetGfxDevice(&BenchDevice());
        shader = static_cast<ComputeShader*>(
            Object::Produce(TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
        // On failure both pointers stay null, so the benchmarks test the shader before they use
        // the scene.
        if (shader == nullptr)
        {
            std::fprintf(stderr, "no compute shader object\n");
            return;
        }
        shader->SetName("Bench");
        ComputeShaderVariant v;
        v.targetRenderer = 16;
        ComputeShaderCB cb;
        cb.name = FastPropertyName("Values");
        cb.byteSize = 16;
        // Four single floats at offsets 0, 4, 8 and 12 fill the 16-byte buffer exactly. value2,
        // the one changed later, therefore lies at byte 8.
        for (int i = 0; i < 4; ++i)
        {
            ComputeShaderParam p;
            p.name = FastPropertyName(("value" + std::to_string(i)).c_str());
            p.offset = 4 * i;
            p.rowCount = p.colCount = 1;
            cb.params.push_back(p);
        }
        v.constantBuffers.push_back(cb);
        ComputeShaderKernel k;
        k.name = FastPropertyName("CSMain");
        ComputeShaderResource values;
        // The kernel refers to the constant buffer by name, so this has to be the same name as the
        // buffer's own.
        values.name = cb.name;
        values.bindPoint = 0;
        k.cbs.push_back(values);
        ComputeShaderResource out;
        out.name = FastPropertyName("Output");
        out.bindPoint = 1;
        k.outBuffers.push_back(out);
        k.code = KernelBlob();
        v.kernels.push_back(k);
        shader->GetVariants().push_back(v);
        // The variant is complete with its buffers, kernel and code before the shader awakes;
        // parameters are set only afterwards.
        shader->AwakeFromLoad(0);
        output = new ComputeBuffer(64, 4, 0);
        shader->SetBufferParam(0, out.name, output->GetBufferHandle(), false);
        for (int i = 0; i < 4; ++i)
        {
            const float value = 1.0f;
            shader->SetValueParam(FastPropertyName(("value" + std::to_string(i)).c_str()), 4, &value, false);
        }
    }
};

// The order is the point: open blits end before the commit, and the wait comes before the frame is
// declared completed. Only then are the scratch memory and the constant buffers reset, because
// their space may be reused from that moment.
void EndFrame(GfxDeviceMetal& device)
{
    device.MetalEndPendingBlits(true);
    device.GetCommandContext().Commit(MetalCommandContext::kCommitNoWait);
    BenchMTLDevice()->waitUntilIdle();
    MetalSetLastCompletedFrameNumber(MetalAdvanceFrameNumber());
    device.GetConstantScratch().FrameUpdate();
    device.GetCommandContext().GetConstantBuffers().FrameReset();
}
}

static void BM_ComputeShaderDispatchWithAValueChangedEach(benchmark::State& state)
{
    GfxDeviceMetal& device = BenchDevice();
    MTLAutoreleasePool pool;
    // Static, so repeated calls by the library reuse one shader. It is initialised after
    // BenchDevice() has run and inside the outer autorelease pool.
    static ComputeScene scene;
    // Tested from left to right, so the binding is read only if the shader exists and the program
    // only if the binding does.
    if (scene.shader == nullptr || scene.shader->GetKernelBinding(0) == nullptr || scene.shader->GetKernelBinding(0)->program == nullptr)
    {
        state.SkipWithError("no compute program");
        return;
    }
    const FastPropertyName changed("value2");
    for (auto _ : state)
    {
        // Drains the objects autoreleased during each frame; with the outer pool alone they would
        // pile up over the whole run.
        MTLAutoreleasePool frame;
        for (int i = 0; i < kDispatches; ++i)
        {
            // Cycles through 0 to 63, so each dispatch sees a value different from the one before,
            // even across frames: the last, i = 999, gives 39 and the next frame starts at 0.
            const float value = static_cast<float>(i & 63);
            scene.shader->SetValueParam(changed, 4, &value, false);
            scene.shader->Dispatch(0, 1, 1, 1);
        }
        EndFrame(device);
    }
    // Counts dispatches rather than iterations, so the items per second of the two benchmarks
    // compare directly.
    state.SetItemsProcessed(state.iterations() * kDispatches);
}
BENCHMARK(BM_ComputeShaderDispatchWithAValueChangedEach)->MinTime(1.0)->Repetitions(3)->UseRealTime();

// The pipeline is read from the first pointer-sized field of the program object, so this benchmark
// depends on that object's layout and must follow if the layout changes.
static void BM_RawComputeEncoderCallsPerDispatch(benchmark::State& state)
{
    GfxDeviceMetal& device = BenchDevice();
    MTLAutoreleasePool pool;
    // A scene of its own, separate from the one in the other benchmark, so either can run alone
    // under a filter.
    static ComputeScene scene;
    const ComputeKernelBinding* binding = scene.shader != nullptr ? scene.shader->GetKernelBinding(0) : nullptr;
    if (binding == nullptr || binding->program == nullptr)
    {
        state.SkipWithError("no compute program");
        return;
    }
    // The program's pipeline, as the device's dispatches set it.
    MTLComputePipelineState* pipeline = *reinterpret_cast<MTLComputePipelineState* const*>(binding->program);
    // Constants of 64 dispatches side by side, as the device's versions lie.
    MTLRef<MTLBuffer> ring = MTLRef<MTLBuffer>::Adopt(BenchMTLDevice()->newBufferWithLength(64 * 256, MTLResourceStorageModeShared));
    BufferMetal* out = static_cast<BufferMetal*>(scene.output->GetDeviceBuffer());
    for (auto _ : state)
    {
        MTLAutoreleasePool frame;
        // EndFrame commits the previous command buffer, so each iteration has to ensure a current
        // one before asking for its pointer.
        device.GetCommandContext().EnsureCommandBuffer();
        MTLCommandBuffer* commands = device.GetCommandContext().GetCommandBuffer();
        for (int i = 0; i < kDispatches; ++i)
        {
            const float value = static_cast<float>(i & 63);
            // Writes value2 at byte 8 of a 256-byte slot: i = 70 uses slot 6, so the float goes to
            // byte 6 * 256 + 8 = 1544.
            std::memcpy(static_cast<uint8_t*>(ring->contents()) + (i & 63) * 256 + 8, &value, 4);
            // A new encoder is opened and ended for every dispatch, so pipeline and buffers must
            // be set again each time; encoder state does not carry over.
            MTLComputeCommandEncoder* encoder = commands->computeCommandEncoder();
            encoder->setComputePipelineState(pipeline);
            encoder->setBuffer(ring.get(), static_cast<NSUInteger>(i & 63) * 256, 0);
            encoder->setBuffer(out->GetAllocation().buffer.get(), out->GetAllocation().offset + 4, 1);
            encoder->dispatchThreadgroups(MTLSizeMake(1, 1, 1), MTLSizeMake(64, 1, 1));
            encoder->endEncoding();
        }
        EndFrame(device);
    }
    state.SetItemsProcessed(state.iterations() * kDispatches);
}
BENCHMARK(BM_RawComputeEncoderCallsPerDispatch)->MinTime(1.0)->Repetitions(3)->UseRealTime();
BENCHMARK_MAIN();
