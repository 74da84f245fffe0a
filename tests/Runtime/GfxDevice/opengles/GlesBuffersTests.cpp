// Buffer objects, the buffer pool and the draw calls, on Mesa's software
// rasteriser.
#include "Runtime/GfxDevice/opengles/GlesBuffers.h"
#include "MesaDevice.h"

#include <cstring>

namespace
{
// Runs the buffer code against a live GL context, stepping frames by hand and then checking where
// each buffer ended up. A test acquires a DataBufferGLES, may mark it used by the GPU, and
// releases it; the manager then keeps it in pending or in one of its pools, which InPool and
// Pending search. EndFrame moves buffers between the two, so most tests are built around exact
// frame numbers. Others call Record first and compare the GL calls made since then. The manager is
// created after the device and destroyed before it, because it works through the device's function
// table.
class GlesBuffers : public MesaDevice
{
protected:
    void SetUp() override
    {
        MesaDevice::SetUp();
        m_Manager = &GetGlesBufferManager(m_Table);
    }
    void TearDown() override
    {
        DestroyGlesBufferManager();
        MesaDevice::TearDown();
    }

    // Compares addresses and never reads through the pointer, so the trimming test can still ask
    // about a buffer the manager has already let go.
    bool InPool(const DataBufferGLES* buffer) const
    {
        for (const auto& pool : m_Manager->pools)
            for (const auto& entry : pool)
                if (entry.second == buffer)
                    return true;
        return false;
    }
    bool Pending(const DataBufferGLES* buffer) const
    {
        for (const DataBufferGLES* b : m_Manager->pending)
            if (b == buffer)
                return true;
        return false;
    }
    void RunTo(uint32_t frame)
    {
        // Does nothing when the frame is already reached. The loop ends only because EndFrame
        // advances currentFrame.
        while (m_Manager->currentFrame < frame)
            m_Manager->EndFrame();
    }

    GlesBufferManager* m_Manager = nullptr;
};

using CallList = std::vector<std::string>;
}

TEST_F(GlesBuffers, PoolsReuseBySizeClass)
{
    // A new manager starts at frame 4 with nothing completed, so a frame number given to RunTo is
    // absolute and not a count of steps.
    EXPECT_EQ(m_Manager->currentFrame, 4u);
    EXPECT_EQ(m_Manager->completedFrame, 0u);
    DataBufferGLES* a = AcquireDataBuffer(*m_Manager, 100, 0, false);
    EXPECT_EQ(a->size, 100u);
    ReleaseDataBuffer(a);
    EXPECT_TRUE(InPool(a));
    // The limits noted at the line ends are one and a half times the request: 80 gives 120 and
    // accepts the 100-byte buffer, 60 gives 90 and turns it down.
    EXPECT_EQ(AcquireDataBuffer(*m_Manager, 80, 0, false), a);  // 100 <= 120
    ReleaseDataBuffer(a);
    DataBufferGLES* b = AcquireDataBuffer(*m_Manager, 60, 0, false);  // 100 > 90
    EXPECT_NE(b, a);
    // A request for 60 is raised to 64, while the 100 above kept its exact size.
    EXPECT_EQ(b->size, 64u);
    ReleaseDataBuffer(b);

    // The third argument is the kind, which selects the pool and the sizing: 16 bytes become 64
    // for kind 8 but stay 16 for kind 1.
    DataBufferGLES* constants = AcquireDataBuffer(*m_Manager, 16, 8, false);
    DataBufferGLES* dynamic = AcquireDataBuffer(*m_Manager, 16, 1, false);
    EXPECT_EQ(constants->size, 64u);
    EXPECT_EQ(dynamic->size, 16u);
    EXPECT_EQ(constants->usage, static_cast<uint32_t>(GL_DYNAMIC_DRAW));
    // Released before the next request so that the 16-byte buffer is already on offer when 17
    // bytes are asked for.
    ReleaseDataBuffer(dynamic);
    // Dynamic kinds reuse only the exact size.
    DataBufferGLES* dynamic17 = AcquireDataBuffer(*m_Manager, 17, 1, false);
    EXPECT_NE(dynamic17, dynamic);
    EXPECT_EQ(AcquireDataBuffer(*m_Manager, 16, 1, false), dynamic);
    ReleaseDataBuffer(dynamic);
    ReleaseDataBuffer(dynamic17);
    ReleaseDataBuffer(constants);

    // A cleared buffer reads back zeros.
    DataBufferGLES* cleared = AcquireDataBuffer(*m_Manager, 32, 4, true);
    // Asking for cleared contents gives the buffer its storage at once, without a separate upload,
    // so it can be mapped straight away.
    ASSERT_TRUE(cleared->storageAllocated);
    const void* p = cleared->Map(0, 32, GL_MAP_READ_BIT);
    ASSERT_NE(p, nullptr);
    const uint8_t zeros[32] = {};
    EXPECT_EQ(std::memcmp(p, zeros, 32), 0);
    cleared->Unmap();
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
    ReleaseDataBuffer(cleared);
}

TEST_F(GlesBuffers, BuffersInUseWaitForTheGpuWithoutFences)
{
    // Without fences the manager judges by frame distance: a buffer used in frame 10 is still
    // pending at 13 and free at 14, four frames later.
    m_Caps.gles.hasFenceSync = false;
    RunTo(10);
    DataBufferGLES* a = AcquireDataBuffer(*m_Manager, 256, 0, false);
    a->UploadRange(0, 256, nullptr);
    a->MarkUsedByGpu();
    ReleaseDataBuffer(a);
    EXPECT_TRUE(Pending(a));
    RunTo(13);
    EXPECT_TRUE(Pending(a));
    // A request of the same size and kind must not receive the pending buffer, since the GPU may
    // still be reading it.
    DataBufferGLES* other = AcquireDataBuffer(*m_Manager, 256, 0, false);
    EXPECT_NE(other, a);
    RunTo(14);
    EXPECT_FALSE(Pending(a));
    // The second buffer is still held here, so the one that has just left pending is what the pool
    // can offer.
    EXPECT_EQ(AcquireDataBuffer(*m_Manager, 256, 0, false), a);
    ReleaseDataBuffer(a);
    ReleaseDataBuffer(other);
}

TEST_F(GlesBuffers, TrimmingByAgeAndSize)
{
    m_Caps.gles.hasFenceSync = false;
    RunTo(100);
    DataBufferGLES* small = AcquireDataBuffer(*m_Manager, 6000, 0, false);
    DataBufferGLES* large = AcquireDataBuffer(*m_Manager, 600000, 0, false);
    // Both are last used in frame 100. The 600000-byte buffer goes after 10 frames, at 110, and
    // the 6000-byte one after 60, at 160; each limit is checked on both sides.
    small->MarkUsedByGpu();
    large->MarkUsedByGpu();
    ReleaseDataBuffer(small);
    ReleaseDataBuffer(large);
    RunTo(109);
    EXPECT_TRUE(InPool(large));
    RunTo(110);
    EXPECT_FALSE(InPool(large));
    RunTo(150);
    EXPECT_TRUE(InPool(small));
    RunTo(160);
    EXPECT_FALSE(InPool(small));
}

TEST_F(GlesBuffers, FencedBuffersReturnOnceSignalled)
{
    ASSERT_TRUE(m_Caps.gles.hasFenceSync);
    DataBufferGLES* a = AcquireDataBuffer(*m_Manager, 128, 0, false);
    a->UploadRange(0, 128, nullptr);
    a->MarkUsedByGpu();
    // Read before EndFrame, which moves currentFrame on; this is the number completedFrame must
    // reach later.
    const uint32_t used = m_Manager->currentFrame;
    ReleaseDataBuffer(a);
    m_Manager->EndFrame();
    EXPECT_TRUE(Pending(a));
    EXPECT_EQ(m_Manager->fences.size(), 1u);
    // glFinish waits until the GPU has run everything submitted, so the fence of the first
    // EndFrame is certain to be signalled when the second one looks.
    m_Table.glFinish();
    m_Manager->EndFrame();
    EXPECT_EQ(m_Manager->completedFrame, used);
    EXPECT_FALSE(Pending(a));
    EXPECT_TRUE(InPool(a));
    // The signalled fence is gone and the second EndFrame has added its own, so the count is one
    // again.
    EXPECT_EQ(m_Manager->fences.size(), 1u);
}

TEST_F(GlesBuffers, DeletingUnbindsEverywhereFirst)
{
    GLuint b = CreateGlBuffer(m_Table, 0, 64, nullptr, GL_STATIC_DRAW);
    BindGlBufferTarget(m_Table, 1, b);
    BindGlUniformBufferBase(m_Table, 3, b);
    Record();
    // Binding the same buffer to the same index again makes no GL call, which is why the expected
    // list holds no such bind.
    BindGlUniformBufferBase(m_Table, 3, b);
    DeleteGlBuffer(m_Table, b);
    // Creation bound it for upload too (copy-write on this device).
    CallList expected = {"glBindBuffer(34962, 0)", "glBindBufferBase(35345, 3, 0)", "glDeleteBuffers(1, p)"};
    // The lists are compared in order: the copy-write unbind comes after the array target and
    // before the uniform slot.
    if (GlesUploadTargetKind(m_Table, 0) == 2)
        expected.insert(expected.begin() + 1, "glBindBuffer(36663, 0)");
    EXPECT_EQ(Calls(), expected);
    // Deleting overwrites the caller's handle with this marker, and a second delete of the marker
    // makes no GL call.
    EXPECT_EQ(b, 0xFFFFFFFFu);
    Record();
    DeleteGlBuffer(m_Table, b);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesBuffers, ConstantBuffersUploadOnlyChanges)
{
    GlesConstantBufferSet set(*m_Manager);
    const float initial[4] = {1, 2, 3, 4};
    const int index = set.FindOrCreate(GlesConstantBufferSet::Key(16, 7), initial, sizeof(initial));
    EXPECT_EQ(set.Find(GlesConstantBufferSet::Key(16, 7)), index);
    // The size is part of the key, so the same second number with 32 bytes finds nothing.
    EXPECT_EQ(set.Find(GlesConstantBufferSet::Key(32, 7)), -1);
    set.SetBinding(index, 2);
    set.UploadAndBind(m_Table, 2, false);
    EXPECT_FALSE(set.entries[index]->record.dirty);

    // Byte offset 4 is the second float, which already holds 2, so this write leaves the record
    // clean.
    const float same = 2;
    set.Write(index, 4, &same, 4);
    EXPECT_FALSE(set.entries[index]->record.dirty);
    const float changed = 9;
    set.Write(index, 4, &changed, 4);
    EXPECT_TRUE(set.entries[index]->record.dirty);
    // Offset 14 plus 4 bytes ends at 18, beyond the 16 of the block.
    set.Write(index, 14, &changed, 4);  // past the end: refused
    set.Write(5, 0, &changed, 4);       // no such entry
    Record();
    set.UploadAndBind(m_Table, 2, false);
    const auto calls = Calls();
    // The buffer was never marked as used by the GPU, so the change goes into it in place and its
    // binding stays valid.
    EXPECT_EQ(Only(calls, "glBufferSubData").size(), 1u);
    EXPECT_TRUE(Only(calls, "glBindBufferBase").empty());  // slot 2 already holds it
    DataBufferGLES* buffer = set.entries[index]->record.buffer;
    const float* p = static_cast<const float*>(buffer->Map(0, 16, GL_MAP_READ_BIT));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[1], 9.0f);
    EXPECT_EQ(p[3], 4.0f);
    buffer->Unmap();
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A value changed and changed back between draws (a pass writes its block,
// the draw its own value again) leaves the buffer the GPU reads bound: no
// new buffer, no upload, no rebind; a real change while the GPU still reads
// the old contents goes into a fresh buffer.
TEST_F(GlesBuffers, ConstantBuffersRestoredBeforeTheDrawKeepTheirBuffer)
{
    GlesConstantBufferSet set(*m_Manager);
    const float initial[4] = {1, 2, 3, 4};
    const int index = set.FindOrCreate(GlesConstantBufferSet::Key(16, 3), initial, sizeof(initial));
    set.SetBinding(index, 0);
    set.UploadAndBind(m_Table, 2, false);
    // Makes the buffer count as in use. Without this the later change could be written in place
    // and no second buffer would be needed.
    set.MarkBoundUsedByGpu();
    DataBufferGLES* first = set.entries[index]->record.buffer;
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->IsInUse());

    const float zero[4] = {0, 0, 0, 0};
    set.Write(index, 0, zero, sizeof(zero));
    set.Write(index, 0, initial, sizeof(initial));
    // Write compares with the values held at that moment, so both writes count as changes. The
    // upload step has to notice that the result equals what the buffer already holds, and clears
    // the flag without a call.
    EXPECT_TRUE(set.entries[index]->record.dirty);
    Record();
    set.UploadAndBind(m_Table, 2, false);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(set.entries[index]->record.buffer, first);
    EXPECT_FALSE(set.entries[index]->record.dirty);

    set.Write(index, 0, zero, sizeof(zero));
    Record();
    set.UploadAndBind(m_Table, 2, false);
    const auto calls = Calls();
    DataBufferGLES* second = set.entries[index]->record.buffer;
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(Only(calls, "glBufferSubData").size(), 1u);
    EXPECT_EQ(Only(calls, "glBindBufferBase").size(), 1u);
    const float* p = static_cast<const float*>(second->Map(0, 16, GL_MAP_READ_BIT));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[3], 0.0f);
    second->Unmap();
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesBuffers, ThirtyTwoBitIndicesRefusedWithoutSupport)
{
    CollectErrors();
    m_Caps.has32BitIndices = false;
    Record();
    // The last argument is the index size in bytes. The draw is refused before any GL call is
    // made, with a warning.
    DrawGlElements(m_Table, 0, 0, 3, 0, 1, 4);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(m_Warnings, CallList{"OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call"});
    m_Caps.has32BitIndices = true;
    m_Caps.shaderCapsFlags |= 0x800u;
    Record();
    // Topologies 3, 0 and 5 become GL modes 1, 4 and 0, and index sizes 4 and 2 become types 5125
    // and 5123. An instance count of 1 takes the plain call, 2 the instanced one.
    DrawGlElements(m_Table, 3, 8, 6, 0, 1, 4);
    DrawGlElements(m_Table, 0, 0, 6, 0, 2, 2);
    DrawGlArrays(m_Table, 5, 0, 4, 1);
    EXPECT_EQ(Calls(), (CallList{"glDrawElements(1, 6, 5125, p)", "glDrawElementsInstanced(4, 6, 5123, p, 2)",
                                 "glDrawArrays(0, 0, 4)"}));
    GlError();  // no program is bound; only the calls are checked here
}

TEST(BufferGLESKinds, FromTargetAndUsage)
{
    struct Case
    {
        uint32_t target, usage;
        bool compute;
        int kind;
    };
    // Targets combine as bits and 2 outweighs the others: 18 is 16 plus 2 and gives kind 4, just
    // as 2 alone does. Target 16 by itself gives 9 with compute and 0 without.
    const Case cases[] = {
        {1, 0, false, 0}, {1, 2, false, 2}, {1, 3, false, 3}, {1, 7, false, 1}, {2, 0, false, 4}, {3, 2, false, 6},
        {2, 3, false, 5}, {16, 0, true, 9}, {16, 1, false, 0}, {18, 0, false, 4}, {0, 2, false, 0},
    };
    for (const Case& c : cases)
    {
        GfxBufferDesc desc;
        desc.target = c.target;
        desc.usage = c.usage;
        EXPECT_EQ(BufferGLES::KindOfDesc(desc, c.compute), c.kind) << c.target << "/" << c.usage;
    }
}

TEST_F(GlesBuffers, InitializedBufferHoldsItsContents)
{
    GfxBufferDesc desc;
    desc.size = 48;
    desc.target = kGfxBufferTargetIndex;
    desc.usage = 0;
    uint8_t bytes[48];
    // Gives 200 down to 153, all different and none zero, so shifted or cleared contents would
    // show.
    for (int i = 0; i < 48; ++i)
        bytes[i] = static_cast<uint8_t>(200 - i);
    {
        // Lives only in this inner block; its destruction returns the data buffer to the pool
        // counted below.
        BufferGLES buffer(*m_Manager, desc, false);
        EXPECT_EQ(buffer.kind, 4);
        buffer.Initialize(bytes);
        ASSERT_NE(buffer.data, nullptr);
        EXPECT_EQ(buffer.data->size, 64u);  // the pool's minimum
        EXPECT_EQ(buffer.data->frameUpdated, m_Manager->currentFrame);
        const void* p = buffer.data->Map(0, 48, GL_MAP_READ_BIT);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::memcmp(p, bytes, 48), 0);
        buffer.data->Unmap();
        EXPECT_EQ(buffer.counter, nullptr);
    }
    // Released back to the pool of its kind.
    EXPECT_EQ(m_Manager->pools[4].size(), 1u);
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}
