// Tessellated draws on the Metal device, read from the trace (the stand-in
// validates and records them; it does not execute them): the patch count
// and stage-in region, the instance shift, the debug display's states put
// back, and the kernel on the early command buffer inside an open pass.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"
#include "tests/Runtime/GfxDevice/metal/MetalStandInGfxDevice.h"

namespace
{
// These strings must match the recorded operation names exactly, since Ops compares them whole.
// The arguments are recorded in the selector's order, so for a patch draw args[0] is the number of
// control points and args[2] the patch count.
constexpr const char* kDrawPatches = "drawPatches:patchStart:patchCount:patchIndexBuffer:patchIndexBufferOffset:instanceCount:baseInstance:";
constexpr const char* kDispatch = "dispatchThreadgroups:threadsPerThreadgroup:";
constexpr const char* kStageIn = "setStageInRegion:";

class MetalTessellationTest : public testing::Test
{
protected:
    // Builds one complete draw setup: a colour target, a vertex buffer with its declaration, a
    // tessellated vertex program and default states. Bind comes last because it needs both the
    // program made here and the clear shaders created near the top.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_Metal.Create());
        m_Device = m_Metal.Device();
        // The clear shaders are created here because Bind borrows their fragment program and their
        // parameter tables.
        ASSERT_TRUE(m_Device->GetClearShaders().Create(*m_Device));
        m_Color = m_Device->CreateRenderColorSurface(TextureID{}, 8, 8, 1, 1, 2, 0, 0);
        RenderTargetSetup setup;
        setup.color[0] = m_Color;
        setup.colorCount = 1;
        m_Device->SetRenderTargets(setup);
        VertexChannelsInfo channels;
        channels.channels[0] = ChannelInfo{0, 0, 0, 3};
        m_Declaration = m_Device->GetVertexDeclaration(channels);
        // 48 floats are 192 bytes, which at 12 bytes a vertex is room for 16 vertices. The largest
        // draw in these tests takes 10.
        std::vector<float> v(4 * 12, 0.0f);
        GfxBufferDesc desc;
        desc.size = v.size() * 4;
        m_Vertices = m_Device->CreateBuffer(desc);
        m_Device->InitializeBuffer(m_Vertices, v.data(), desc.size);
        GetGraphicsCaps().shaderCapsFlags |= 0x20000;
        // The source holds a kernel and a patch vertex function with three control points. The
        // first test checks that the program found both: a control point count of 3 and a patch
        // kernel.
        const std::string source = "struct P { float4 p [[attribute(0)]]; };\n"
                                   "kernel void patchKernel(uint id [[thread_position_in_grid]]) { }\n"
                                   "[[patch(triangle, 3)]] vertex float4 vprog(patch_control_point<P> in [[stage_in]]) { return 0; }\n";
        ASSERT_TRUE(m_Tessellated.CreateFromSource(GpuProgramMetal::kKindVertex, source.data(), source.size(), "vprog"));
        MetalProgramBlobHeader header;
        // Four patches of three control points make a threadgroup of 12 threads, the number the
        // dispatch check in the first test expects.
        header.patchesPerThreadgroup = 4;
        header.maxTessFactor = 16;
        header.tessBufferIndex = 20;
        m_Tessellated.SetHeader(header);
        m_Tessellated.SetTessellationStrides(16, 0);
        m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()));
        m_Device->SetDepthState(m_Device->CreateDepthState(GfxDepthState()));
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState()));
        Bind();
    }
    void TearDown() override
    {
        // The device is null when Create failed in SetUp, and then there is nothing of it to
        // release.
        if (m_Device != nullptr)
        {
            // Waits for the GPU before the buffer and the surface go, so no command still in
            // flight refers to them. The device itself is destroyed after them, because both are
            // released through it.
            m_Metal.Finish();
            m_Device->DeleteBuffer(m_Vertices);
            m_Device->DestroyRenderSurface(&m_Color);
        }
        m_Metal.Destroy();
    }
    // Slot 1 takes the tessellated vertex program and slot 2 the clear shaders' fragment program.
    // The parameter tables of both slots come from the clear shaders, so the test program needs
    // none of its own.
    void Bind()
    {
        GpuProgram* programs[kGfxShaderStageCount] = {};
        programs[1] = &m_Tessellated;
        programs[2] = m_Device->GetClearShaders().GetFragmentProgram();
        GfxShaderStageParameters parameters;
        parameters.owners[1] = m_Device->GetClearShaders().GetVertexParameters();
        parameters.owners[2] = m_Device->GetClearShaders().GetFragmentParameters();
        m_Device->SetShadersThreadable(programs, &parameters);
    }
    // Issues one unindexed range from a single stream with a 12-byte stride. It goes through the
    // ordinary DrawBuffers entry, so the tests show that the device itself turns the draw into
    // patches when a tessellated program is bound.
    void Draw(uint32_t vertices, uint32_t instances = 1)
    {
        VertexStreamSource stream{m_Vertices, 12};
        DrawBuffersRange r;
        r.vertexCount = vertices;
        r.instanceCount = instances;
        m_Device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &r, 1, m_Declaration);
    }
    // Returns matching commands in the order they were recorded, which is why callers can use
    // back() for the latest one. A missing command buffer gives an empty list, so the size checks
    // fail cleanly instead of crashing.
    static std::vector<MTLTraceCommand> Ops(MTLCommandBuffer* b, const std::string& op)
    {
        std::vector<MTLTraceCommand> found;
        if (b != nullptr)
            for (const MTLTraceCommand& c : b->trace())
                if (c.op == op)
                    found.push_back(c);
        return found;
    }
    std::vector<MTLTraceCommand> Frame(const std::string& op) const { return Ops(m_Device->GetCommandContext().GetCommandBuffer(), op); }
    std::vector<MTLTraceCommand> Early(const std::string& op) const { return Ops(m_Device->GetCommandContext().GetEarlyCommandBuffer(), op); }
    // Commits what came before and opens a new pass, so the traces read afterwards start without
    // the commands of the setup. The exact counts in the tests, such as one patch draw, depend on
    // calling this first.
    void Fresh()
    {
        m_Metal.Finish();
        m_Device->MetalEnsureRenderPass();
    }

    MetalStandInGfxDevice m_Metal;
    GfxDeviceMetal* m_Device = nullptr;
    RenderSurfaceBase* m_Color = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    GfxBuffer* m_Vertices = nullptr;
    GpuProgramMetal m_Tessellated;
    MTLAutoreleasePool m_Pool;
};
} // namespace

// The kernel has to run before the patches are drawn, yet compute work cannot be encoded inside an
// open render pass. The test checks that it goes to a second command buffer which is committed
// ahead of the frame's, leaving the open pass alone.
TEST_F(MetalTessellationTest, ThreeControlPointsOverTenVerticesMakeThreePatchesWithTheKernelOnTheEarlyBuffer)
{
    ASSERT_EQ(m_Tessellated.GetControlPointCount(), 3);
    ASSERT_NE(m_Tessellated.GetPatchKernel(), nullptr);
    Fresh();
    ASSERT_TRUE(m_Device->GetCommandContext().InRenderPass());
    Draw(10);
    const std::vector<MTLTraceCommand> patches = Frame(kDrawPatches);
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].args[0], 3) << "control points";
    EXPECT_EQ(patches[0].args[2], 3) << "the tenth vertex is left over";
    // The kernel: a stage-in region 9 wide, one group of 4 patches x 3 points.
    const std::vector<MTLTraceCommand> region = Early(kStageIn);
    ASSERT_EQ(region.size(), 1u);
    // The region is an origin of (0, 0, 0) followed by a size of 9 x 1 x 1: three whole patches of
    // three vertices, without the tenth vertex.
    EXPECT_EQ(region[0].args, (std::vector<int64_t>{0, 0, 0, 9, 1, 1}));
    const std::vector<MTLTraceCommand> dispatch = Early(kDispatch);
    ASSERT_EQ(dispatch.size(), 1u);
    // Three patches fit into one group of four, so one group is dispatched. The last three numbers
    // are the group's size, 4 x 3 = 12 threads wide.
    EXPECT_EQ(dispatch[0].args, (std::vector<int64_t>{1, 1, 1, 12, 1, 1}));
    // Nothing of the kernel lands in the open pass's command buffer.
    EXPECT_TRUE(Frame(kDispatch).empty());
    EXPECT_EQ(Frame("setTessellationFactorScale:").size(), 1u);
    EXPECT_EQ(Frame("setTessellationFactorScale:")[0].args[0], 1000);

    // The early buffer is committed, and completes, before the frame's.
    MTLRef<MTLCommandBuffer> early(m_Device->GetCommandContext().GetEarlyCommandBuffer());
    MTLRef<MTLCommandBuffer> frame(m_Device->GetCommandContext().GetCommandBuffer());
    ASSERT_TRUE(early && frame);
    // The early buffer must still be open here. Completion handlers have to be added before a
    // buffer is committed.
    EXPECT_LT(early->status(), MTLCommandBufferStatusCommitted);
    // Completion handlers can run on another thread, so the list they fill is guarded.
    std::mutex mutex;
    std::vector<std::string> completed;
    early->addCompletedHandler([&](MTLCommandBuffer*) {
        std::lock_guard<std::mutex> lock(mutex);
        completed.push_back("early");
    });
    frame->addCompletedHandler([&](MTLCommandBuffer* b) {
        std::lock_guard<std::mutex> lock(mutex);
        // The early buffer has completed by the time the frame's does.
        completed.push_back(early->status() == MTLCommandBufferStatusCompleted ? "frame after early" : "frame before early");
        (void)b;
    });
    m_Metal.Finish();
    // Both handlers must have run before the list is read, and before the locals they capture by
    // reference go out of scope.
    m_Metal.MTL()->waitUntilIdle();
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(completed, (std::vector<std::string>{"early", "frame after early"}));
    EXPECT_LE(early->GPUEndTime(), frame->GPUStartTime());
}

// Six vertices make two patches, and two instances make that four. A shift of 1 doubles the
// instances to four, so eight patches are drawn and the dispatch grows from 2 to 4 groups in its
// second dimension, which counts instances.
TEST_F(MetalTessellationTest, AnInstanceShiftDoublesThePatchesAndTheDispatchsSecondDimension)
{
    Fresh();
    VertexStreamSource stream{m_Vertices, 12};
    DrawBuffersRange r;
    r.vertexCount = 6;
    r.instanceCount = 2;
    Draw(0);  // no patches: sets the pipeline the direct calls below draw with
    m_Device->MetalDrawTessellated(nullptr, kIndexFormat16, &stream, 1, &r, 1, m_Declaration, 0);
    m_Device->MetalDrawTessellated(nullptr, kIndexFormat16, &stream, 1, &r, 1, m_Declaration, 1);
    const std::vector<MTLTraceCommand> patches = Frame(kDrawPatches);
    ASSERT_GE(patches.size(), 2u);
    // Counting from the end picks the two direct calls, whatever else was recorded before them.
    EXPECT_EQ(patches[patches.size() - 2].args[2], 4);
    EXPECT_EQ(patches.back().args[2], 8);
    const std::vector<MTLTraceCommand> dispatch = Early(kDispatch);
    ASSERT_GE(dispatch.size(), 2u);
    EXPECT_EQ(dispatch[dispatch.size() - 2].args[1], 2);
    EXPECT_EQ(dispatch.back().args[1], 4);
}

// The overlay needs states of its own for its second draw. Non-default blend and depth settings
// are bound first, so leftovers of the overlay, or a reset to defaults instead of a restore, would
// be noticed.
TEST_F(MetalTessellationTest, TheOverlayDisplayDrawsTwiceAndPutsBackTheBlendAndDepthStates)
{
    GfxBlendState blend;
    blend.rt[0].srcBlend = 4;
    blend.rt[0].dstBlend = 6;
    GfxDepthState depth;
    depth.depthFunc = 2;
    depth.depthWrite = false;
    m_Device->SetBlendState(m_Device->CreateBlendState(blend));
    m_Device->SetDepthState(m_Device->CreateDepthState(depth));
    m_Tessellated.SetTessellationDisplayMode(2);
    Fresh();
    Draw(3);
    // Three vertices are one patch draw, so the second one recorded is the overlay's.
    EXPECT_EQ(Frame(kDrawPatches).size(), 2u);
    ASSERT_NE(m_Device->GetBlendState(), nullptr);
    EXPECT_EQ(std::memcmp(&m_Device->GetBlendState()->sourceState, &blend, sizeof blend), 0);
    ASSERT_NE(m_Device->GetDepthState(), nullptr);
    EXPECT_EQ(m_Device->GetDepthState()->sourceState.depthFunc, 2);
    EXPECT_FALSE(m_Device->GetDepthState()->sourceState.depthWrite);
    EXPECT_FALSE(m_Device->GetWireframe());
    // Lines for the overlay, fill again after it.
    const std::vector<MTLTraceCommand> fill = Frame("setTriangleFillMode:");
    ASSERT_GE(fill.size(), 2u);
    EXPECT_EQ(fill[fill.size() - 2].args[0], static_cast<int64_t>(MTLTriangleFillModeLines));
    EXPECT_EQ(fill.back().args[0], static_cast<int64_t>(MTLTriangleFillModeFill));
}

// Patch draws count in the frame's statistics as plain draws do, with the
// instance shift's instances.
TEST_F(MetalTessellationTest, PatchDrawsCountTheirVerticesPrimitivesAndShiftedInstances)
{
    Fresh();
    // The statistics are cleared after Fresh, so opening the pass cannot add to the numbers
    // checked below.
    m_Device->ResetFrameStats();
    Draw(10);
    // Held by reference, so the checks after the second reset read the new counts through the same
    // name.
    const FrameStats& stats = m_Device->GetFrameStats();
    EXPECT_EQ(stats.draws.counters[0], 1u);
    EXPECT_EQ(stats.draws.counters[1], 1u);
    EXPECT_EQ(stats.draws.wide[1], 3u) << "ten vertices of a triangle list";
    // All ten vertices are counted although the tenth belongs to no patch; the statistics follow
    // the submitted range.
    EXPECT_EQ(stats.draws.wide[2], 10u);

    m_Device->ResetFrameStats();
    VertexStreamSource stream{m_Vertices, 12};
    DrawBuffersRange r;
    r.vertexCount = 6;
    r.instanceCount = 2;
    m_Device->MetalDrawTessellated(nullptr, kIndexFormat16, &stream, 1, &r, 1, m_Declaration, 1);
    EXPECT_EQ(stats.draws.counters[1], 1u);
    EXPECT_EQ(stats.draws.wide[1], 8u) << "two triangles in each of four instances";
    // Six vertices in each of the four instances make 24, while the call above still counts as a
    // single draw.
    EXPECT_EQ(stats.draws.wide[2], 24u);
}
