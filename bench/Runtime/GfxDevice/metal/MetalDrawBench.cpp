// Draws through the Metal device against the raw encoder calls they need,
// in one run: 10,000 indexed draws of one pipeline with the world matrix
// changed before each (a constant change per draw) through GfxDeviceMetal,
// against setting the pipeline once and per draw one buffer offset and the
// draw on the encoder.  The stand-in records without executing.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"
#include "bench/Runtime/GfxDevice/metal/MetalBenchDevice.h"

namespace
{
// Two benchmarks issue the same indexed quad draws on the shared recording device, one through the
// device's state tracking and one straight on the render encoder. A scene object creates the
// target, buffers and vertex declaration and leaves target, shaders and render states set on the
// device, so the loops only change the constants and draw. The raw path lets the device prepare
// one draw to obtain the pipeline, then repeats it by hand. EndFrame closes each iteration, so
// every frame needs a new render pass.
constexpr int kDraws = 10000;

// A target, a quad's buffers and the clear programs, set once.
struct DrawScene
{
    RenderSurfaceBase* target = nullptr;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    // The parameter block given to the device points into this array, so it is a member that lives
    // as long as the scene and is not resized after packing.
    dynamic_array<uint8_t> packed;

    explicit DrawScene(GfxDeviceMetal& device)
    {
        target = device.CreateRenderColorSurface(TextureID{}, 8, 8, 1, 1, 2, 0, 0);
        RenderTargetSetup setup;
        setup.color[0] = target;
        setup.colorCount = 1;
        device.SetRenderTargets(setup);
        MetalClearShaders& clear = device.GetClearShaders();
        clear.Create(device);
        VertexChannelsInfo channels;
        channels.channels[0] = ChannelInfo{0, 0, 0, 3};
        // Channel 3 starts at byte 12, the fourth float of a vertex. The 16 floats below thus form
        // four vertices of 16 bytes, the stride both benchmarks pass.
        channels.channels[3] = ChannelInfo{0, 12, 2, 4};
        declaration = device.GetVertexDeclaration(channels);
        const float v[16] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0};
        GfxBufferDesc desc;
        desc.size = sizeof v;
        vertices = device.CreateBuffer(desc);
        device.InitializeBuffer(vertices, v, sizeof v);
        const uint16_t i[6] = {0, 1, 2, 0, 2, 3};
        // The descriptor is reused: only size and target change, and the other fields keep what
        // the vertex buffer had.
        desc.size = sizeof i;
        desc.target = kGfxBufferTargetIndex;
        indices = device.CreateBuffer(desc);
        device.InitializeBuffer(indices, i, sizeof i);
        // Starts out all null; only the vertex and fragment stages, 1 and 2, are filled, with
        // their parameters at the same indices.
        GpuProgram* programs[kGfxShaderStageCount] = {};
        programs[1] = clear.GetVertexProgram();
        programs[2] = clear.GetFragmentProgram();
        GfxShaderStageParameters parameters;
        parameters.owners[1] = clear.GetVertexParameters();
        parameters.owners[2] = clear.GetFragmentParameters();
        // Packing fills the array and may reallocate it, so data() and size() must be read after
        // this call.
        clear.GetVertexParameters()->PackValues(nullptr, nullptr, packed, 0, nullptr, nullptr);
        parameters.blocks[1] = packed.data();
        parameters.sizes[1] = static_cast<uint32_t>(packed.size());
        device.SetShadersThreadable(programs, &parameters);
        device.SetBlendState(device.CreateBlendState(GfxBlendState()));
        device.SetDepthState(device.CreateDepthState(GfxDepthState()));
        device.SetRasterState(device.CreateRasterState(GfxRasterState()));
    }
};

// The frame ends: committed, the GPU caught up, the scratch memory free.
void EndFrame(GfxDeviceMetal& device)
{
    device.MetalEndPendingBlits(true);
    device.GetCommandContext().Commit(MetalCommandContext::kCommitNoWait);
    // Nothing may still be using the frame's memory when the frame is marked completed and the two
    // resets below hand that memory out again.
    BenchMTLDevice()->waitUntilIdle();
    MetalSetLastCompletedFrameNumber(MetalAdvanceFrameNumber());
    device.GetConstantScratch().FrameUpdate();
    device.GetCommandContext().GetConstantBuffers().FrameReset();
}
}

static void BM_MetalDeviceDrawsWithAConstantChangeEach(benchmark::State& state)
{
    GfxDeviceMetal& device = BenchDevice();
    MTLAutoreleasePool pool;
    // Built once per process and kept for all repetitions; its constructor also sets the device
    // state that the draws below depend on.
    static DrawScene scene(device);
    VertexStreamSource stream{scene.vertices, 16};
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    range.instanceCount = 1;
    Matrix4x4f world;
    world.SetIdentity();
    for (auto _ : state)
    {
        MTLAutoreleasePool frame;
        for (int i = 0; i < kDraws; ++i)
        {
            // Moves the quad along x by a new amount before each draw: i = 65 gives 1 * 0.01.
            // Neighbouring draws never share a value, even across frames (i = 9999 gives 0.15,
            // then 0), so no matrix update repeats the previous one.
            world.Get(0, 3) = static_cast<float>(i & 63) * 0.01f;
            device.SetWorldMatrix(world);
            device.DrawBuffers(scene.indices, kIndexFormat16, &stream, 1, &range, 1, scene.declaration);
        }
        EndFrame(device);
    }
    // Counts draws, so the rate compares directly with that of the raw path.
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_MetalDeviceDrawsWithAConstantChangeEach)->MinTime(1.0)->Repetitions(3)->UseRealTime();

static void BM_RawEncoderPipelineOnceOffsetAndDrawEach(benchmark::State& state)
{
    GfxDeviceMetal& device = BenchDevice();
    MTLAutoreleasePool pool;
    static DrawScene scene(device);
    // The pipeline the device's draws use, made once outside the loop.
    device.MetalEnsureRenderPass();
    MetalPreparedDraw prepared;
    VertexStreamSource stream{scene.vertices, 16};
    // Fills prepared with the pipeline and the key whose firstVertexBufferIndex the loop uses. The
    // render pass is ensured first, as a Metal render pipeline has to match the formats of its
    // targets.
    device.MetalPrepareDraw(scene.declaration, &stream, 1, false, prepared);
    // Closes the preparation's own pass, so the first timed iteration starts from the same state
    // as the later ones.
    EndFrame(device);
    // Constants of 64 draws side by side, as the device's versions lie.
    MTLRef<MTLBuffer> ring = MTLRef<MTLBuffer>::Adopt(BenchMTLDevice()->newBufferWithLength(64 * 128, MTLResourceStorageModeShared));
    MTLBuffer* constants = ring.get();
    MTLBuffer* vertices = static_cast<BufferMetal*>(scene.vertices)->GetAllocation().buffer.get();
    MTLBuffer* indices = static_cast<BufferMetal*>(scene.indices)->GetAllocation().buffer.get();
    const NSUInteger indexOffset = static_cast<BufferMetal*>(scene.indices)->GetAllocation().offset;
    for (auto _ : state)
    {
        MTLAutoreleasePool frame;
        // The previous EndFrame finished the encoder, and a new one inherits nothing, so pipeline
        // and buffers are bound again once per frame.
        device.MetalEnsureRenderPass();
        MTLRenderCommandEncoder* encoder = device.GetCommandContext().GetRenderEncoder();
        encoder->setRenderPipelineState(prepared.pipeline);
        // Binds the ring at index 0 before the loop, because setVertexBufferOffset only moves the
        // offset of a buffer already bound at that index.
        encoder->setVertexBuffer(constants, 0, 0);
        encoder->setVertexBuffer(vertices, static_cast<BufferMetal*>(scene.vertices)->GetAllocation().offset, prepared.key.firstVertexBufferIndex);
        for (int i = 0; i < kDraws; ++i)
        {
            // Picks one of 64 slots of 128 bytes: i = 65 gives offset 128. The largest offset is
            // 63 * 128 = 8064, so the last slot ends exactly at the buffer's 8192 bytes.
            encoder->setVertexBufferOffset(static_cast<NSUInteger>(i & 63) * 128, 0);
            encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, indices, indexOffset, 1);
        }
        EndFrame(device);
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_RawEncoderPipelineOnceOffsetAndDrawEach)->MinTime(1.0)->Repetitions(3)->UseRealTime();
BENCHMARK_MAIN();
