// Clears, the blit quad, matrix stacks and the GPU fence pool over the null
// device's call log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxBufferDynamicVBO.h"
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/GPUFenceManager.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

namespace
{
// A null device with a real dynamic vertex buffer, so that blit quads leave bytes to inspect, and
// with a switch that decides whether fences have passed.
class HelperDevice : public GfxDeviceNull
{
public:
    HelperDevice() : vbo(new GfxBufferDynamicVBO(*this)) { SetDynamicVBO(vbo); }
    // Runs before the base destructor, so the buffers are released while the device can still take
    // them back.
    ~HelperDevice() override { vbo->ReleaseBuffers(); }
    bool HasGPUFencePassed(GPUFence* fence) override
    {
        // The base is still called for its side effects; its answer is dropped in favour of the
        // switch.
        GfxDeviceNull::HasGPUFencePassed(fence);
        return fencesPass;
    }
    GfxBufferDynamicVBO* vbo;
    bool fencesPass = true;
};

// Makes the null device the global one and gives it a 64x32 colour target. Tests act through the
// helpers and then compare the device's call log.
class GraphicsHelpers : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        m_Target = m_Device.CreateRenderColorSurface(AllocateTextureID(), 64, 32, 1, 1, 2, 8, 0);
        RenderTargetSetup setup;
        setup.color[0] = m_Target;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        m_Device.SetRenderTargets(setup);
        // Logging starts last, so that the calls of the set-up stay out of the log.
        m_Device.EnableCallLog(true);
    }
    void TearDown() override
    {
        m_Device.DestroyRenderSurface(&m_Target);
        SetGfxDevice(nullptr);
        // The caps are global, so a test that sets this flag must not leave it on for the next
        // one.
        GetGraphicsCaps().noScissoredClear = false;
    }
    // The logged calls among the clear and scissor operations.
    std::vector<std::string> ClearCalls()
    {
        // Calls are written as name and arguments, such as "DisableScissor()". The log is emptied
        // at the end, so a second call returns just what was logged in between.
        std::vector<std::string> out;
        for (const GfxCallRecord& r : m_Device.GetCallLog())
        {
            const std::string n = r.name;
            if (n == "Clear" || n == "SetScissorRect" || n == "DisableScissor" || n == "ImmediateBegin" || n == "DrawBuffers")
                out.push_back(n + "(" + r.arguments + ")");
        }
        m_Device.ClearCallLog();
        return out;
    }
    HelperDevice m_Device;
    RenderSurfaceBase* m_Target = nullptr;
    PassApplyContext m_Context;
};

TEST_F(GraphicsHelpers, ClearsGoToTheDeviceAndScissorOnlyAPartialViewport)
{
    m_Device.SetViewport(RectInt{0, 0, 64, 32});
    EXPECT_TRUE(ViewportCoversTarget(m_Device));
    EXPECT_FALSE(ViewportCoversTarget(m_Device, 1));
    // Empties the log of the viewport calls, so the counts below belong to the clear alone.
    m_Device.ClearCallLog();
    GraphicsHelper::Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0, m_Context);
    const std::vector<std::string> whole = ClearCalls();
    ASSERT_EQ(whole.size(), 1u);
    // rfind with position 0 tests for a prefix, so the call's name is checked and its arguments
    // are left open.
    EXPECT_EQ(whole[0].rfind("Clear(", 0), 0u);

    // A half-size viewport: scissored to it, then the scissor as it was.
    m_Device.SetViewport(RectInt{0, 0, 32, 32});
    EXPECT_FALSE(ViewportCoversTarget(m_Device));
    // The scissor test is off beforehand, so restoring it must show up as DisableScissor.
    m_Device.DisableScissor();
    m_Device.ClearCallLog();
    GraphicsHelper::Clear(3, GfxColor(0, 1, 0, 1), 1.0f, 0, m_Context);
    std::vector<std::string> half = ClearCalls();
    ASSERT_EQ(half.size(), 3u);
    EXPECT_EQ(half[0].rfind("SetScissorRect(", 0), 0u);
    EXPECT_EQ(half[1].rfind("Clear(", 0), 0u);
    EXPECT_EQ(half[2], "DisableScissor()");
    EXPECT_FALSE(m_Device.IsScissorEnabled());

    // Now a rectangle is set beforehand, so the third logged call must put that rectangle back
    // instead of switching the scissor off.
    m_Device.SetScissorRect(RectInt{1, 2, 3, 4});
    m_Device.ClearCallLog();
    GraphicsHelper::Clear(1, GfxColor(0, 1, 0, 1), 1.0f, 0, m_Context);
    half = ClearCalls();
    ASSERT_EQ(half.size(), 3u);
    EXPECT_EQ(half[2].rfind("SetScissorRect(", 0), 0u);
    const RectInt restored = m_Device.GetScissorRect();
    EXPECT_EQ(restored.x, 1);
    EXPECT_EQ(restored.height, 4);

    // A device that cannot clear part of a target gets no clear without the
    // clear shader.
    GetGraphicsCaps().noScissoredClear = true;
    // The viewport still covers half of the target, so this clear would need a scissor. The loop
    // allows other logged calls, but no Clear.
    m_Device.DisableScissor();
    m_Device.ClearCallLog();
    GraphicsHelper::Clear(1, GfxColor(0, 1, 0, 1), 1.0f, 0, m_Context);
    for (const std::string& c : ClearCalls())
        EXPECT_NE(c.rfind("Clear(", 0), 0u) << c;
}

// The source rectangle starts at (0.25, 0.5) and is 0.5 wide and 0.25 high, so u runs from 0.25 to
// 0.75 and v from 0.5 to 0.75.
TEST_F(GraphicsHelpers, BlitQuadCornersAndFlip)
{
    for (bool flip : {false, true})
    {
        m_Device.ClearCallLog();
        ASSERT_TRUE(FillBlitQuad(m_Device, flip, 0.25f, 0.5f, 0.5f, 0.25f));
        DrawBlitQuad(m_Device, 17);
        const std::vector<std::string> calls = ClearCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].rfind("DrawBuffers(", 0), 0u);
        const DynamicVBOChunkState& chunk = m_Device.vbo->GetChunkState();
        // Five floats per vertex, x, y, z, u and v, make 20 bytes; four vertices make the 20
        // floats read below.
        EXPECT_EQ(chunk.vertexStride, 20u);
        EXPECT_EQ(chunk.vertexCount, 4u);
        const TransientGeometryBuffers& t = GetTransientGeometryBuffers();
        const std::vector<uint8_t>& bytes = *m_Device.GetBufferData(t.vertices.buffer);
        float v[20];
        std::memcpy(v, bytes.data() + t.vertexStart, sizeof(v));
        // Flipping swaps the v of the lower and upper corners and leaves positions and u alone.
        // Unflipped, the corner (0,0) gets v 0.5 and (0,1) gets 0.75.
        const float a = flip ? 0.75f : 0.5f, b = flip ? 0.5f : 0.75f;
        const float expected[20] = {0, 0, 0.1f, 0.25f, a, 0, 1, 0.1f, 0.25f, b, 1, 1, 0.1f, 0.75f, b, 1, 0, 0.1f, 0.75f, a};
        for (int i = 0; i < 20; ++i)
            EXPECT_FLOAT_EQ(v[i], expected[i]) << i << (flip ? " flipped" : "");
    }
}

// One slot is taken by the current top, which leaves room for fifteen pushes. Element 12 numbers
// the pushed matrices from 0 to 14.
TEST(MatrixStack, SixteenSlotsHoldFifteenSavedMatrices)
{
    LogCapture log;
    MatrixStack stack;
    Matrix4x4f m;
    m.SetIdentity();
    for (int i = 0; i < 15; ++i)
    {
        m.m_Data[12] = float(i);
        stack.Push(m);
    }
    EXPECT_EQ(LogCount(), 0u);
    // The sixteenth push is refused with a message. The pop after it uncovers the matrix saved by
    // the fifteenth push, marked 14.
    stack.Push(m);
    EXPECT_EQ(LogLast(), "Matrix stack full depth reached");
    stack.Pop();
    EXPECT_EQ(stack.GetTop().m_Data[12], 14.0f);

    // A new stack has depth 1 with the identity on top, and popping that last matrix is refused.
    MatrixStack fresh;
    EXPECT_EQ(fresh.GetTop().m_Data[0], 1.0f);
    fresh.Pop();
    EXPECT_EQ(LogLast(), "Matrix stack empty");
    EXPECT_EQ(fresh.GetDepth(), 1);
}

// A record's version goes up by one when its fence passes, which is how a holder can tell that the
// wait is over.
TEST_F(GraphicsHelpers, FencesPassAtTheNextUpdate)
{
    GPUFenceManager fences(m_Device);
    GPUFenceRecord* fence = fences.CreateFence();
    ASSERT_NE(fence, nullptr);
    EXPECT_EQ(fence->version, 1);
    // The script side holds a reference of its own.
    fence->refCount.fetch_add(1);
    // Update drops the manager's reference and leaves the one added above; ReleaseFence then gives
    // up that last one.
    fences.Update();
    EXPECT_EQ(fence->version, 2);
    EXPECT_EQ(fence->refCount.load(), 1);
    fences.ReleaseFence(fence);
    // Back on the free stack: the next fence is the same record.
    EXPECT_EQ(fences.CreateFence(), fence);

    // A fence the device has not passed waits for a later update.
    m_Device.fencesPass = false;
    // A local that is destroyed before the manager, so the manager must have let go of it by then,
    // as the last check confirms.
    GPUFence deviceFence;
    GPUFenceRecord* waiting = fences.CreateFence();
    waiting->deviceFence = &deviceFence;
    // Two updates against a device that reports the fence as pending must leave the version at 1.
    fences.Update();
    fences.Update();
    EXPECT_EQ(waiting->version, 1);
    m_Device.fencesPass = true;
    fences.Update();
    EXPECT_EQ(waiting->version, 2);
    EXPECT_EQ(waiting->deviceFence, nullptr);
}
}  // namespace
