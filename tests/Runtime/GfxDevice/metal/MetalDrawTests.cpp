// The Metal device's shader state and draws on the executing stand-in: what
// each draw encodes (the command buffer's trace), the constant buffers the
// matrices land in, the statistics, the stereo modes, indirect arguments
// read on the CPU and the clears drawn inside a pass, read back.
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"
#include "tests/Runtime/GfxDevice/metal/MetalStandInGfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr const char* kDrawIndexed = "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:instanceCount:baseVertex:baseInstance:";
constexpr const char* kDraw = "drawPrimitives:vertexStart:vertexCount:instanceCount:baseInstance:";

// SetUp leaves the device ready to draw: targets, vertex layout, buffers, programs and the blend,
// depth, stencil and raster states are all set. A test then changes one thing, calls Draw and
// looks through Ops or Count at what was encoded. Calling Fresh first keeps earlier commands out
// of the counts.
class MetalDrawTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper returns only from that helper, so the macro is what
        // stops SetUp here. m_Device then stays null, which TearDown checks for, since gtest runs
        // TearDown even after a failed SetUp.
        ASSERT_NO_FATAL_FAILURE(m_Metal.Create());
        m_Device = m_Metal.Device();
        // Must succeed before SetPrograms runs below, because that takes both the programs and
        // their parameter tables from the clear shaders.
        ASSERT_TRUE(m_Device->GetClearShaders().Create(*m_Device));
        m_Color = m_Device->CreateRenderColorSurface(TextureID{}, 8, 8, 1, 1, 2, 0, 0);
        // Depth only.
        m_Depth = m_Device->CreateRenderDepthSurface(TextureID{}, 8, 8, 1, 1, 2, kFormatD32_SFloat, 0);
        RenderTargetSetup setup;
        setup.color[0] = m_Color;
        setup.colorCount = 1;
        setup.depth = m_Depth;
        m_Device->SetRenderTargets(setup);
        // Position (3 floats) and colour (4 bytes) per vertex.
        VertexChannelsInfo channels;
        channels.channels[0] = ChannelInfo{0, 0, 0, 3};
        // The colour is four one-byte components at offset 12, right after the three floats, which
        // makes a vertex 16 bytes. Draw passes the same 16 as the stream's stride.
        channels.channels[3] = ChannelInfo{0, 12, 2, 4};
        m_Declaration = m_Device->GetVertexDeclaration(channels);
        // Four vertices of 16 bytes. The fourth float of each one occupies the bytes that the
        // declaration reads as colour. Tests drawing from this buffer check the trace and the
        // counters, not pixels.
        const float v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0};
        std::vector<uint8_t> bytes(sizeof(v));
        std::memcpy(bytes.data(), v, sizeof v);
        m_Vertices = MakeBuffer(bytes, kGfxBufferTargetVertex);
        // The first six indices are the two triangles of Draw's default count. The last two bring
        // the total to eight, which the quad-list draw in the statistics test needs.
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3, 0, 1};
        std::vector<uint8_t> ib(sizeof indices);
        std::memcpy(ib.data(), indices, sizeof indices);
        m_Indices = MakeBuffer(ib, kGfxBufferTargetIndex);
        SetPrograms(m_Device->GetClearShaders().GetVertexParameters(), m_Device->GetClearShaders().GetFragmentParameters());
        GfxBlendState blend;
        m_Device->SetBlendState(m_Device->CreateBlendState(blend));
        m_Device->SetDepthState(m_Device->CreateDepthState(GfxDepthState()));
        m_Device->SetStencilState(m_Device->CreateStencilState(GfxStencilState()), 0);
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState()));
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // Pending work is finished first, then the buffers and surfaces go while the device
            // still exists, and the device itself is destroyed last.
            m_Metal.Finish();
            for (GfxBuffer* b : m_Buffers)
                m_Device->DeleteBuffer(b);
            m_Device->DestroyRenderSurface(&m_Color);
            m_Device->DestroyRenderSurface(&m_Depth);
        }
        m_Metal.Destroy();
    }

    GfxBuffer* MakeBuffer(const std::vector<uint8_t>& bytes, uint32_t target, uint32_t stride = 0)
    {
        GfxBufferDesc desc;
        desc.size = static_cast<uint32_t>(bytes.size());
        desc.target = target;
        desc.stride = stride;
        GfxBuffer* b = m_Device->CreateBuffer(desc);
        m_Device->InitializeBuffer(b, bytes.data(), bytes.size());
        // Remembered so that TearDown deletes it; a test must not delete a buffer it got from
        // here.
        m_Buffers.push_back(b);
        return b;
    }
    // The clear shaders' programs with the given parameter sets, their
    // values packed as the pass set-up packs them.
    void SetPrograms(const GpuProgramParameterTable* vertex, const GpuProgramParameterTable* fragment)
    {
        // The values of both stages share m_Packed, one block after the other. The next call
        // clears it, so the block pointers handed out by this call hold good only until then.
        m_Packed.clear();
        GpuProgram* programs[kGfxShaderStageCount] = {};
        // Slot 1 is the vertex stage and slot 2 the fragment stage, the same numbers that the
        // stage masks and buffer binding calls in the tests use. The other slots stay null.
        programs[1] = m_Device->GetClearShaders().GetVertexProgram();
        programs[2] = m_Device->GetClearShaders().GetFragmentProgram();
        const GpuProgramParameterTable* tables[3] = {nullptr, vertex, fragment};
        size_t offsets[3] = {};
        GfxShaderStageParameters parameters;
        for (int s = 1; s <= 2; ++s)
        {
            offsets[s] = m_Packed.size();
            tables[s]->PackValues(nullptr, nullptr, m_Packed, 0, nullptr, nullptr);
            parameters.owners[s] = tables[s];
            parameters.sizes[s] = static_cast<uint32_t>(m_Packed.size() - offsets[s]);
        }
        // The pointers are taken in a second loop because packing the fragment values can grow
        // m_Packed and move its storage, which would leave a vertex pointer taken in the first
        // loop dangling.
        for (int s = 1; s <= 2; ++s)
            parameters.blocks[s] = m_Packed.data() + offsets[s];
        m_Device->SetShadersThreadable(programs, &parameters);
    }
    void Draw(uint32_t baseVertex = 0, int topology = 0, uint32_t indexCount = 6, uint32_t instances = 1)
    {
        VertexStreamSource stream{m_Vertices, 16};
        DrawBuffersRange r;
        r.topology = topology;
        r.indexCount = indexCount;
        // Four vertices are in the buffer. With baseVertex 1, indices up to 3 reach past them,
        // which the offset test accepts because it looks only at the encoded offset.
        r.vertexCount = 4;
        r.baseVertex = baseVertex;
        r.instanceCount = instances;
        m_Device->DrawBuffers(m_Indices, kIndexFormat16, &stream, 1, &r, 1, m_Declaration);
    }
    std::vector<MTLTraceCommand> Ops(const std::string& op) const
    {
        // Copies the matching commands in encoding order, so a result stays valid while later
        // draws extend the trace. It sees the current command buffer only and is empty when there
        // is none.
        std::vector<MTLTraceCommand> found;
        if (MTLCommandBuffer* b = m_Device->GetCommandContext().GetCommandBuffer())
            for (const MTLTraceCommand& c : b->trace())
                if (c.op == op)
                    found.push_back(c);
        return found;
    }
    size_t Count(const std::string& op) const { return Ops(op).size(); }
    // Starts a new command buffer so that the trace holds what follows.
    void Fresh()
    {
        // Finishing ends the current command buffer. Opening a pass at once gives the trace a new
        // buffer to record into, and the new encoder starts without any state, so the first draw
        // after this binds everything it needs.
        m_Metal.Finish();
        m_Device->MetalEnsureRenderPass();
    }

    // Declared first and so destructed last, after the autorelease pool and the other members.
    MetalStandInGfxDevice m_Metal;
    GfxDeviceMetal* m_Device = nullptr;
    RenderSurfaceBase* m_Color = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    GfxBuffer* m_Vertices = nullptr;
    GfxBuffer* m_Indices = nullptr;
    std::vector<GfxBuffer*> m_Buffers;
    dynamic_array<uint8_t> m_Packed;
    MTLAutoreleasePool m_Pool;
};

// A parameter set with one constant buffer named `name` of 64 bytes holding
// the per-draw matrix `matrix` at offset 0.
std::unique_ptr<GpuProgramParameterTable> MatrixTable(const char* name, int bindPoint, int matrix)
{
    auto table = std::make_unique<GpuProgramParameterTable>();
    ConstantBufferParam cb;
    cb.nameId = FastPropertyName(name).index;
    // One 4x4 matrix of floats: 16 * 4 = 64 bytes, filled completely by the parameter added below.
    cb.size = 64;
    cb.bindPoint = bindPoint;
    table->constantBuffers.push_back(cb);
    table->AddMatrixParam(PerDrawMatrixName(matrix), 0, 0, 0, 4, 0, -1, nullptr);
    // The table is finished before anyone reads it; the first test takes its constant buffer key
    // from builtinMatrices afterwards.
    table->Finish();
    return table;
}
} // namespace

TEST_F(MetalDrawTest, AFragmentOnlyViewProjectionGoesToTheFragmentBufferAndStencilRulesMarkDepthStencil)
{
    // A vertex set reading the world matrix alone, and a fragment set
    // reading only the view-projection matrix.
    const int kViewProjection = 5;
    // Both sets use bind point 0. They don't collide, because Metal gives the vertex and fragment
    // stages separate buffer argument tables.
    std::unique_ptr<GpuProgramParameterTable> vertex = MatrixTable("VWorld", 0, 0);
    std::unique_ptr<GpuProgramParameterTable> fragment = MatrixTable("FGlobals", 0, kViewProjection);
    ASSERT_NE(fragment->builtinMatrices[kViewProjection].constantBufferKey, 0u);
    SetPrograms(vertex.get(), fragment.get());
    const MetalBuiltinMatrixBindings& b = m_Device->GetBuiltinMatrixBindings();
    // One bit per stage: the view-projection matrix belongs to stage 2 alone, the world matrix to
    // stage 1 alone. A matrix marked for the wrong stage would be written where its shader doesn't
    // read it.
    EXPECT_EQ(b.stageMask[kViewProjection], 1u << 2);
    EXPECT_EQ(b.stageMask[0], 1u << 1);
    Matrix4x4f view, projection;
    view.SetIdentity();
    // Moves x by 2 so that neither the view nor its product with the projection is an identity.
    // Constants left at identity would then fail the byte comparison below.
    view.Get(0, 3) = 2;
    projection.SetOrtho(-4, 4, -4, 4, 0.1f, 10);
    m_Device->SetViewMatrix(view);
    m_Device->SetProjectionMatrix(projection);
    Draw();
    MetalConstantBuffers& constants = m_Device->GetCommandContext().GetConstantBuffers();
    const int index = constants.Find(fragment->builtinMatrices[kViewProjection].constantBufferKey);
    // Fatal on purpose, since the index is used to look up the record and its bytes in the next
    // lines.
    ASSERT_GE(index, 0);
    EXPECT_EQ(constants.GetRecord(index).argumentIndex[2], 0);
    EXPECT_EQ(constants.GetRecord(index).argumentIndex[1], -1) << "not a vertex-stage buffer";
    const uint8_t* bytes = constants.GetCurrentBytes(index);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, m_Device->GetViewProjectionMatrix().GetPtr(), 64), 0);

    // Stencil: a new reference marks depth-stencil dirty, the same pair not.
    const DeviceStencilState* stencil = m_Device->GetStencilState();
    // SetUp already set this state with reference 0 and the draw above consumed the dirty mark.
    // Repeating the pair must leave it clear, while reference 3 alone, with the same state object,
    // must set it.
    EXPECT_FALSE(m_Device->IsDepthStencilDirty());
    m_Device->SetStencilState(stencil, 0);
    EXPECT_FALSE(m_Device->IsDepthStencilDirty());
    m_Device->SetStencilState(stencil, 3);
    EXPECT_TRUE(m_Device->IsDepthStencilDirty());
    Fresh();
    Draw();
    const std::vector<MTLTraceCommand> refs = Ops("setStencilReferenceValue:");
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].args[0], 3);
}

TEST_F(MetalDrawTest, DrawsSetThePipelineOnceMoveOffsetsAloneAndInvalidationReencodesEverything)
{
    Fresh();
    Draw();
    Draw();
    EXPECT_EQ(Count("setRenderPipelineState:"), 1u) << "two draws of the same state";
    EXPECT_EQ(Count(kDrawIndexed), 2u);

    // A new world matrix moves the constants to a new version: only their
    // offset is set again.
    Fresh();
    Matrix4x4f world;
    world.SetIdentity();
    Draw();
    // Counted after the first draw, because that draw's own bindings may use the offset setter
    // too. Only the growth caused by the second draw is checked.
    const size_t offsetsBefore = Count("setVertexBufferOffset:atIndex:");
    world.Get(0, 3) = 0.5f;
    m_Device->SetWorldMatrix(world);
    Draw();
    const std::vector<MTLTraceCommand> constantMoves = Ops("setVertexBufferOffset:atIndex:");
    ASSERT_EQ(constantMoves.size(), offsetsBefore + 1);
    // The setter's last argument is the buffer index. Index 0 shows that the constants moved and
    // the vertex stream stayed where it was.
    EXPECT_EQ(constantMoves.back().args.back(), 0) << "the constants' argument";

    // Only stream 0's offset moves: the offset-only setter.
    ASSERT_TRUE(GetGraphicsCaps().metal.hasSetVertexBufferOffset);
    Fresh();
    Draw(0);
    const size_t before = Count("setVertexBufferOffset:atIndex:");
    // Raising the base vertex from 0 to 1 has to appear as an offset move of the stream. The world
    // matrix is unchanged since the draw before, so the constants add no move of their own and the
    // count grows by exactly one.
    Draw(1);
    const std::vector<MTLTraceCommand> moved = Ops("setVertexBufferOffset:atIndex:");
    ASSERT_EQ(moved.size(), before + 1);
    const uint16_t first = m_Device->GetClearShaders().GetVertexProgram()->GetFirstVertexBufferIndex();
    EXPECT_EQ(moved.back().args.back(), first);

    // After invalidation the next draw sets it all again.
    Fresh();
    Draw();
    m_Device->InvalidateState();
    // The counts after one ordinary draw are the baseline. The second draw has the same state and
    // would normally encode none of these three again, so each extra one comes from the
    // invalidation.
    const size_t pipelines = Count("setRenderPipelineState:"), depthStencil = Count("setDepthStencilState:"),
                 references = Count("setStencilReferenceValue:");
    Draw();
    EXPECT_EQ(Count("setRenderPipelineState:"), pipelines + 1);
    EXPECT_EQ(Count("setDepthStencilState:"), depthStencil + 1);
    EXPECT_EQ(Count("setStencilReferenceValue:"), references + 1);
    const MetalBufferBindingCache& vertex = m_Device->GetBufferBindings(1);
    EXPECT_TRUE(vertex.buffers[first]) << "the stream bound again";
    EXPECT_TRUE(vertex.buffers[0]) << "the constants bound again";
    // -1 means that no offset change is waiting, so the draw left nothing in the cache unsent.
    EXPECT_EQ(vertex.offsetFirst, -1) << "and flushed";
}

TEST_F(MetalDrawTest, BuffersAtTwoAndFiveGoOutInOneRangedCall)
{
    Fresh();
    MTLBuffer* a = static_cast<BufferMetal*>(m_Vertices)->GetAllocation().buffer.get();
    MTLBuffer* c = static_cast<BufferMetal*>(m_Indices)->GetAllocation().buffer.get();
    const size_t before = Count("setFragmentBuffers:offsets:withRange:");
    // Only arguments 2 and 5 are set. The flush covers the whole span in one call, location 2 and
    // length 5 - 2 + 1 = 4, so arguments 3 and 4 are sent along with them.
    m_Device->MetalSetBuffer(2, 2, a, 0, false);
    m_Device->MetalSetBuffer(2, 5, c, 16, false);
    m_Device->MetalFlushBufferBindings(2, 2);
    const std::vector<MTLTraceCommand> ranged = Ops("setFragmentBuffers:offsets:withRange:");
    ASSERT_EQ(ranged.size(), before + 1);
    // Range location and length are the last two arguments.
    const std::vector<int64_t>& args = ranged.back().args;
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(args[args.size() - 2], 2);
    EXPECT_EQ(args[args.size() - 1], 4);
}

TEST_F(MetalDrawTest, StatisticsCountPrimitivesByTopologyAndStereoModesMultiplyTheDraws)
{
    // The four cases are a quad list (8 indices make 2 quads, so 4 triangles), a strip too short
    // for a line or triangle, an empty list, and a triangle list whose seventh index is left over
    // (7 / 3 = 2).
    EXPECT_EQ(MetalPrimitiveCount(2, 8), 4u);
    EXPECT_EQ(MetalPrimitiveCount(1, 1), 0u);
    EXPECT_EQ(MetalPrimitiveCount(4, 0), 0u);
    EXPECT_EQ(MetalPrimitiveCount(0, 7), 2u);
    m_Device->ResetFrameStats();
    Draw(0, 2, 8);  // a quad list of 8 indices
    // A reference, so after the reset further down the same variable shows the strip's numbers.
    // wide[1] holds the primitives and counters[1] the draws.
    const FrameStats& stats = m_Device->GetFrameStats();
    EXPECT_EQ(stats.draws.wide[1], 4u);
    EXPECT_EQ(stats.draws.counters[1], 1u);
    m_Device->ResetFrameStats();
    VertexStreamSource stream{m_Vertices, 16};
    DrawBuffersRange strip;
    strip.topology = 1;
    // With no index buffer the count comes from vertexCount. One vertex must give 0 primitives; an
    // unsigned subtraction without a lower limit would wrap to a huge number.
    strip.vertexCount = 1;
    m_Device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &strip, 1, m_Declaration);
    EXPECT_EQ(stats.draws.wide[1], 0u) << "a strip of one vertex";

    // Mode 2 draws each instance twice; mode 1 each null draw once per eye.
    m_Device->SetSinglePassStereoMode(2);
    Fresh();
    Draw(0, 0, 6, 3);
    std::vector<MTLTraceCommand> draws = Ops(kDrawIndexed);
    ASSERT_EQ(draws.size(), 1u);
    // The index buffer is an object and takes no place among the integer arguments, which puts the
    // instance count at position 4. The doubling gives 3 * 2 = 6 in a single draw.
    EXPECT_EQ(draws[0].args[4], 6) << "3 instances for both eyes";
    m_Device->SetSinglePassStereoMode(1);
    Fresh();
    m_Device->DrawNullGeometry(0, 3, 1);
    EXPECT_EQ(Count(kDraw), 2u);
    // Back to mode 0, which shows that the second draw came from the mode and not from
    // DrawNullGeometry itself.
    m_Device->SetSinglePassStereoMode(0);
    Fresh();
    m_Device->DrawNullGeometry(0, 3, 1);
    EXPECT_EQ(Count(kDraw), 1u);
}

TEST_F(MetalDrawTest, WithoutIndirectDrawsTheCpuReadsArgumentsInsideTheBufferOnly)
{
    // Has to be off before the draws, so that the device reads the arguments itself and encodes a
    // plain draw whose numbers the trace can show.
    GetGraphicsCaps().metal.indirectDraws = false;
    const uint32_t words[5] = {3, 2, 1, 0, 0};
    std::vector<uint8_t> bytes(sizeof words);
    std::memcpy(bytes.data(), words, sizeof words);
    GfxBuffer* args = MakeBuffer(bytes, kGfxBufferTargetStructured, 4);
    Fresh();
    m_Device->DrawNullGeometryIndirect(0, args, 0);
    // What the CPU saw then, even if the words change after.
    uint32_t changed[3] = {9, 9, 9};
    // Overwrites the first three words after the draw was encoded. The trace must still show 3, 2
    // and 1, and not 9.
    m_Device->SetComputeBufferData(args, changed, sizeof changed, 0);
    std::vector<MTLTraceCommand> draws = Ops(kDraw);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ((std::vector<int64_t>(draws[0].args.begin() + 1, draws[0].args.begin() + 4)), (std::vector<int64_t>{1, 3, 2}))
        << "start word 2, count word 0, instances word 1";

    // Arguments reaching past the buffer's 20 bytes draw nothing.
    Fresh();
    // Offset 12 leaves 8 bytes, less than the three words this draw uses, and 20 is exactly the
    // end. 0xFFFFFFF0 covers overflow: adding 16 in 32 bits gives 0, so a range check built on
    // such a sum would let it through.
    for (uint32_t offset : {12u, 20u, 0xFFFFFFF0u})
        m_Device->DrawNullGeometryIndirect(0, args, offset);
    VertexStreamSource stream{m_Vertices, 16};
    // At 16 only one word is left, too little for an indexed draw, while 12 leaves the two it
    // needs. Those two words are still zero, as the overwrite ended at byte 12, yet the draw is
    // encoded: the range decides here, not the values.
    m_Device->DrawBuffersIndirect(m_Indices, kIndexFormat16, &stream, 1, 0, args, 16, m_Declaration);
    EXPECT_EQ(Count(kDraw), 0u);
    EXPECT_EQ(Count(kDrawIndexed), 0u);
    m_Device->DrawBuffersIndirect(m_Indices, kIndexFormat16, &stream, 1, 0, args, 12, m_Declaration);
    EXPECT_EQ(Count(kDrawIndexed), 1u) << "two words at 12 lie inside";
}

TEST_F(MetalDrawTest, ADrawWithoutAPipelineEncodesAndCountsNothingAndTessellationIsTheVertexPrograms)
{
    // A vertex program without a function makes no pipeline.
    GpuProgramMetal empty;
    GpuProgram* programs[kGfxShaderStageCount] = {};
    programs[1] = &empty;
    // The fragment program is a working one, so the missing vertex function is the only reason why
    // no pipeline can be made.
    programs[2] = m_Device->GetClearShaders().GetFragmentProgram();
    GfxShaderStageParameters parameters;
    parameters.owners[1] = m_Device->GetClearShaders().GetVertexParameters();
    parameters.owners[2] = m_Device->GetClearShaders().GetFragmentParameters();
    m_Device->SetShadersThreadable(programs, &parameters);
    Fresh();
    // Reset after Fresh, so the counter covers just the two draws below, one indexed and one
    // without geometry. Neither may be counted, as neither is encoded.
    m_Device->ResetFrameStats();
    Draw();
    m_Device->DrawNullGeometry(0, 3, 1);
    EXPECT_EQ(Count(kDrawIndexed) + Count(kDraw), 0u);
    EXPECT_EQ(m_Device->GetFrameStats().draws.counters[1], 0u);
    EXPECT_FALSE(m_Device->IsShaderActive(4));

    GetGraphicsCaps().shaderCapsFlags |= 0x20000;
    // The patch attribute on vprog makes it a post-tessellation vertex function. It is installed
    // in slot 1 only, yet stages 4 and 5 must both report active, although their own slots in the
    // array are null.
    const std::string source = "struct P { float4 p [[attribute(0)]]; };\n"
                               "kernel void patchKernel(uint id [[thread_position_in_grid]]) { }\n"
                               "[[patch(triangle, 3)]] vertex float4 vprog(patch_control_point<P> in [[stage_in]]) { return 0; }\n";
    GpuProgramMetal tessellated;
    ASSERT_TRUE(tessellated.CreateFromSource(GpuProgramMetal::kKindVertex, source.data(), source.size(), "vprog"));
    programs[1] = &tessellated;
    m_Device->SetShadersThreadable(programs, &parameters);
    EXPECT_TRUE(m_Device->IsShaderActive(4));
    EXPECT_TRUE(m_Device->IsShaderActive(5));
    // Null programs must end the tessellation state as well. The two local programs are destroyed
    // when this body ends, before TearDown uses the device again.
    m_Device->SetShadersThreadable(nullptr, nullptr);
    EXPECT_FALSE(m_Device->IsShaderActive(4));
}

// Clears drawn inside an open pass: a colour clear leaves depth, a depth
// clear writes the far distance and leaves colour, a stencil clear zeroes.
TEST_F(MetalDrawTest, QuadClearsInsideAPassTouchOnlyTheirPlanes)
{
    // The stand-in reads colour back, not depth: depth shows through a
    // quad at depth 0.5 drawn with LessEqual, which passes only over depth
    // further than 0.5.
    auto quadAtHalfDepth = [&](const GfxColor& c) {
        // Programs, depth state and matrices are all set anew on each call, so the probe doesn't
        // depend on what a clear before it left bound.
        SetPrograms(m_Device->GetClearShaders().GetVertexParameters(), m_Device->GetClearShaders().GetFragmentParameters());
        GfxDepthState test;
        test.depthFunc = 4;
        // The probe must not change the depth it measures.
        test.depthWrite = false;
        m_Device->SetDepthState(m_Device->CreateDepthState(test));
        Matrix4x4f ortho, identity;
        // Maps the unit square to the whole target, so the quad covers every pixel. With near -1
        // and far 100 the depth at z = -49.5 is 50.5 / 101 = 0.5.
        ortho.SetOrtho(0, 1, 0, 1, -1, 100);
        identity.SetIdentity();
        m_Device->SetProjectionMatrix(ortho);
        m_Device->SetViewMatrix(identity);
        // Window depth (1 - z) / 101 of the view z: 0.5 at z = -49.5.
        m_Device->ImmediateBegin(kImmediateQuads);
        m_Device->ImmediateColor(c.r, c.g, c.b, c.a);
        m_Device->ImmediateVertex(0, 0, -49.5f);
        m_Device->ImmediateVertex(0, 1, -49.5f);
        m_Device->ImmediateVertex(1, 1, -49.5f);
        m_Device->ImmediateVertex(1, 0, -49.5f);
        m_Device->ImmediateEnd();
    };
    auto readColor = [&] {
        int w = 0, h = 0;
        std::vector<uint8_t> c = m_Metal.ReadSurface(m_Color, w, h);
        // Pixel 27 of the 8 pixel wide surface is row 3, column 3, well inside the quad, at bytes
        // 108 to 111. The values become ints so that a failure prints numbers instead of
        // characters.
        return std::vector<int>(c.begin() + 4 * 27, c.begin() + 4 * 27 + 4);
    };
    // The pass starts with blue and depth 0.3; a colour clear in it leaves
    // that depth, which hides the quad.
    m_Metal.Finish();
    m_Device->Clear(7, GfxColor(0.0f, 0.0f, 1.0f, 1.0f), 0.3f, 5);
    // The depth 0.9 and stencil 9 given here must be ignored. If 0.9 were written, the quad at 0.5
    // would pass and the pixel would read green instead of red.
    m_Device->Clear(1, GfxColor(1.0f, 0.0f, 0.0f, 1.0f), 0.9f, 9);
    quadAtHalfDepth(GfxColor(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(readColor(), (std::vector<int>{255, 0, 0, 255})) << "colour drawn, depth 0.3 kept";
    // A depth clear asking 0.25 writes the far distance and leaves colour.
    m_Device->MetalEnsureRenderPass();
    // The green passed here must not reach the target. Depth 0.25 would hide the quad at 0.5, so
    // the green pixel read at the end proves that the far distance was written instead.
    m_Device->Clear(2, GfxColor(0.0f, 1.0f, 0.0f, 1.0f), 0.25f, 9);
    EXPECT_EQ(readColor(), (std::vector<int>{255, 0, 0, 255})) << "colour left";
    m_Device->MetalEnsureRenderPass();
    quadAtHalfDepth(GfxColor(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(readColor(), (std::vector<int>{0, 255, 0, 255})) << "depth at the far distance";

    // A stencil clear's state zeroes what passes, whatever the reference.
    GfxStencilState clearStencil;
    clearStencil.enabled = true;
    clearStencil.frontPass = clearStencil.backPass = 1;
    GfxDeviceMetalBase::DepthStencilKey key;
    // Clears every byte of the key, padding included, so nothing but the fields set below can make
    // it differ from another key.
    std::memset(static_cast<void*>(&key), 0, sizeof key);
    key.stencilState = m_Device->CreateStencilState(clearStencil);
    key.hasDepth = key.hasStencil = 1;
    MTLDepthStencilState* state = m_Device->GetDepthStencilState(key);
    ASSERT_TRUE(state != nullptr && state->frontFaceStencil() != nullptr && state->backFaceStencil() != nullptr);
    EXPECT_EQ(state->frontFaceStencil()->depthStencilPassOperation, MTLStencilOperationZero);
    EXPECT_EQ(state->backFaceStencil()->depthStencilPassOperation, MTLStencilOperationZero);
    EXPECT_EQ(state->frontFaceStencil()->stencilCompareFunction, MTLCompareFunctionAlways);
}

// A batch record of three descriptors, each with its colour as per-draw
// constants: one draw each, the constants bound at a 64-byte stride of one
// slice holding the three colours.
TEST_F(MetalDrawTest, ABatchRecordBindsEachDrawsConstantsAtA64ByteStride)
{
    auto* record = new MetalBatchRecord();
    const float colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    record->perDrawConstants.resize(sizeof colours);
    std::memcpy(record->perDrawConstants.data(), colours, sizeof colours);
    // The colours lie tightly packed at 16 bytes each in the record. The 64-byte spacing checked
    // below is made when the device copies them into the slice.
    record->perDrawConstantSize = 16;
    record->perDrawDeclaredSize = 16;
    // The vertex stage, buffer argument 3.
    record->perDrawMask = (1u << 25) | (3u << 4);
    MetalBatchStreamSet set;
    set.indexBuffer = m_Indices;
    set.streamCount = 1;
    set.streams[0] = VertexStreamSource{m_Vertices, 16};
    set.declaration = m_Declaration;
    record->streamSets.push_back(set);
    for (int i = 0; i < 3; ++i)
    {
        MetalBatchDescriptor d;
        // Only the first descriptor carries flags; all three draw from the single stream set added
        // above.
        d.flags = i == 0 ? 2 : 0;
        d.drawCount = 1;
        record->descriptors.push_back(d);
        DrawBuffersRange r;
        r.indexCount = 6;
        r.vertexCount = 4;
        r.instanceCount = 1;
        record->draws.push_back(r);
    }
    Fresh();
    m_Device->DrawBufferBatchRecord(record);
    EXPECT_EQ(Count(kDrawIndexed), 3u);
    // The first bind (in a ranged call with the draw's other buffers) gives
    // the slice; the next two move only its offset, by 64 each.
    std::vector<int64_t> offsets;
    MTLBuffer* slice = nullptr;
    for (const MTLTraceCommand& c : Ops("setVertexBufferOffset:atIndex:"))
        if (c.args.back() == 3)
            offsets.push_back(c.args[0]);
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets[1], offsets[0] + 64);
    // The first draw's offset isn't among the collected moves, so it is worked out backwards from
    // the second draw's. A first offset of 0, for example, means moves to 64 and 128.
    const int64_t first = offsets[0] - 64;
    ASSERT_GE(first, 0);
    // Offset moves keep the buffer, so after the third draw the cache still holds the slice bound
    // by the first. Its contents are then compared 16 bytes at a time, skipping the 48 bytes
    // between colours.
    slice = m_Device->GetBufferBindings(1).buffers[3].get();
    ASSERT_NE(slice, nullptr);
    const uint8_t* bytes = static_cast<const uint8_t*>(slice->contents()) + first;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(bytes + 64 * i, colours[i], 16), 0) << "draw " << i;
}
