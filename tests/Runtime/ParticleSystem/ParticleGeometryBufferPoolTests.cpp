// The particle geometry buffer pool: served only with a render thread,
// growth in powers of 1.5 one frame late, entries per view, and the
// handover between the main thread and the render thread's end of frame.
#include "Runtime/ParticleSystem/ParticleGeometryBufferPool.h"
#include "tests/Runtime/GfxDevice/threaded/ClientTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// Sets the threading mode for one test and puts the old one back.
struct ThreadingModeScope
{
    explicit ThreadingModeScope(int mode) : previous(GetGfxThreadingMode()) { SetGfxThreadingMode(mode); }
    ~ThreadingModeScope() { SetGfxThreadingMode(previous); }
    int previous;
};

// The main thread makes buffers on the device directly while the render
// thread runs its commands: the device's call log is not for two threads.
struct PoolRig : ClientRig
{
    PoolRig() : ClientRig(kGfxThreadingModeThreaded) { device->EnableCallLog(false); }
};

void EndFrame(ClientRig& rig)
{
    rig.client->ExecuteEndOfFrameCallbacks();
    rig.client->FinishCommands();
}

// A pool on a threaded client, handed back before the client goes.
class PoolOnRenderThread : public testing::Test
{
protected:
    ClientRigWatchdog watchdog{60};
    ThreadingModeScope mode{kGfxThreadingModeThreaded};
    PoolRig rig;
    const size_t liveBefore = rig.device->GetLiveBufferCount();
    ParticleGeometryBufferPool pool;
    static constexpr uint32_t V = ParticleGeometryBufferPool::kVertexKind;
    static constexpr uint32_t I = ParticleGeometryBufferPool::kIndexKind;

    // Every pooled and retired buffer is deleted.
    void ShutDownAndCount()
    {
        pool.Shutdown(*rig.client);
        rig.client->FinishCommands();
        EXPECT_EQ(liveBefore, rig.device->GetLiveBufferCount());
        EXPECT_EQ(0u, pool.GetEntryCount(V));
    }
};

TEST(ParticleGeometryBufferPool, GrowsToOneAndAHalfToTheRoundedUpPower)
{
    struct Case
    {
        uint64_t request;
        int exponent;
    };
    // ln(40000) / ln(1.5) = 26.13, ln(20000) / ln(1.5) = 24.43,
    // ln(2) / ln(1.5) = 1.71.
    const Case cases[] = {{40000, 27}, {20000, 25}, {2, 2}, {100, 12}};
    for (const Case& c : cases)
        EXPECT_EQ(uint64_t(std::pow(1.5, c.exponent)), ParticleGeometryBufferPool::GrownSize(c.request)) << c.request;
    EXPECT_EQ(56815u, ParticleGeometryBufferPool::GrownSize(40000));
}

// A null device that reports another renderer kind.
struct KindDevice : GfxDeviceNull
{
    explicit KindDevice(int kind) { SetRendererKind(kind, 1, 2); }
};

TEST(ParticleGeometryBufferPool, ServesOnlyRendererKindsThatDrawFromMappedBuffers)
{
    ThreadingModeScope mode(kGfxThreadingModeThreaded);
    struct Case
    {
        int kind;
        bool serves;
    };
    // Metal is 16; GLES 2 and 3 are 8 and 11; 4 is the null device.
    const Case cases[] = {{4, true}, {2, true}, {17, true}, {8, false}, {11, false}, {13, false},
                          {16, false}, {18, false}, {21, false}, {22, false}, {23, false}};
    for (const Case& c : cases)
    {
        KindDevice device(c.kind);
        EXPECT_EQ(c.serves, ParticleGeometryBufferPool::DeviceServes(device)) << c.kind;
    }
}

TEST(ParticleGeometryBufferPool, NeverServesWithoutARenderThread)
{
    ClientRigWatchdog watchdog(60);
    PoolRig rig;
    ParticleGeometryBufferPool pool;
    {
        ThreadingModeScope mode(kGfxThreadingModeDirect);
        EXPECT_FALSE(ParticleGeometryBufferPool::DeviceServes(*rig.client));
        EXPECT_EQ(nullptr, pool.Acquire(*rig.client, ParticleGeometryBufferPool::kVertexKind, 100).buffer);
        EXPECT_EQ(0u, pool.GetEntryCount(ParticleGeometryBufferPool::kVertexKind));
    }
    {
        ThreadingModeScope mode(kGfxThreadingModeNonThreaded);
        EXPECT_FALSE(ParticleGeometryBufferPool::DeviceServes(*rig.client));
    }
    ThreadingModeScope mode(kGfxThreadingModeThreaded);
    EXPECT_TRUE(ParticleGeometryBufferPool::DeviceServes(*rig.client));
    pool.Shutdown(*rig.client);
}

TEST_F(PoolOnRenderThread, ATooLargeRequestGrowsThePoolForTheNextFrame)
{

    // Frame 0: the pools are made unmapped, so nothing is served yet.
    EXPECT_EQ(nullptr, pool.Acquire(*rig.client, V, 40000).buffer);
    EXPECT_EQ(nullptr, pool.Acquire(*rig.client, I, 600).buffer);
    ASSERT_EQ(1u, pool.GetEntryCount(V));
    ASSERT_EQ(1u, pool.GetEntryCount(I));
    EXPECT_EQ(32768u, pool.GetEntryBuffer(V, 0)->GetSize());
    EXPECT_EQ(8192u, pool.GetEntryBuffer(I, 0)->GetSize());
    EXPECT_EQ(56815u, pool.GetTargetSize(V));
    EXPECT_EQ(8192u, pool.GetTargetSize(I));
    // The single entry was not in use: no second one is wanted.
    EXPECT_EQ(1u, pool.GetWantedCount(V));
    EndFrame(rig);
    // Replaced at the device's end of frame; the old buffer waits a frame.
    EXPECT_EQ(56815u, pool.GetEntryBuffer(V, 0)->GetSize());
    EXPECT_EQ(1u, pool.GetRetiredCount());

    // Frame 1: the grown buffer, mapped, from offset 0; a second view finds
    // every entry in use and asks for another.
    const GeometryBufferRecord first = pool.Acquire(*rig.client, V, 40000);
    ASSERT_NE(nullptr, first.buffer);
    EXPECT_EQ(56815u, first.buffer->GetSize());
    EXPECT_NE(nullptr, first.mapped);
    EXPECT_EQ(1u, first.flags);
    EXPECT_EQ(V, first.kind);
    EXPECT_EQ(0u, first.offset);
    const GeometryBufferRecord indices = pool.Acquire(*rig.client, I, 600);
    ASSERT_NE(nullptr, indices.buffer);
    EXPECT_EQ(I, indices.kind);
    EXPECT_EQ(nullptr, pool.Acquire(*rig.client, V, 20000).buffer);
    EXPECT_EQ(2u, pool.GetWantedCount(V));
    EndFrame(rig);
    EXPECT_EQ(0u, pool.GetRetiredCount());
    EXPECT_EQ(2u, pool.GetEntryCount(V));

    // Frame 2: both views are served, from different buffers.
    const GeometryBufferRecord a = pool.Acquire(*rig.client, V, 20000);
    const GeometryBufferRecord b = pool.Acquire(*rig.client, V, 20000);
    ASSERT_NE(nullptr, a.buffer);
    ASSERT_NE(nullptr, b.buffer);
    EXPECT_NE(a.buffer, b.buffer);
    EXPECT_NE(a.mapped, b.mapped);
    EXPECT_EQ(2u, pool.GetWantedCount(V));
    EndFrame(rig);

    ShutDownAndCount();
}

TEST_F(PoolOnRenderThread, ARequestThatFitsGetsThePooledBufferWhole)
{
    EXPECT_EQ(nullptr, pool.Acquire(*rig.client, V, 20000).buffer);
    EndFrame(rig);
    const GeometryBufferRecord r = pool.Acquire(*rig.client, V, 20000);
    ASSERT_NE(nullptr, r.buffer);
    EXPECT_EQ(32768u, r.buffer->GetSize());
    EXPECT_EQ(0u, r.offset);
    // The mapping is the device buffer's own memory.
    const std::vector<uint8_t>* bytes = rig.device->GetBufferData(r.buffer);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(static_cast<void*>(const_cast<uint8_t*>(bytes->data())), r.mapped);
    EXPECT_EQ(32768u, pool.GetTargetSize(V));
    EndFrame(rig);
    ShutDownAndCount();
}

// The main thread asks while the render thread is still finishing the
// previous frame: it waits for the remapping, and every frame's views get
// distinct buffers once the pool has grown.
TEST_F(PoolOnRenderThread, FramesOverlappingTheRenderThreadNeverShareABuffer)
{
    int served = 0;
    for (int frame = 0; frame < 40; ++frame)
    {
        std::set<GfxBuffer*> seen;
        for (int view = 0; view < 3; ++view)
        {
            const GeometryBufferRecord r = pool.Acquire(*rig.client, V, 1000 + uint64_t(frame) * 1500);
            if (r.buffer == nullptr)
                continue;
            ++served;
            EXPECT_GE(r.buffer->GetSize(), 1000 + uint64_t(frame) * 1500);
            EXPECT_NE(nullptr, r.mapped);
            EXPECT_TRUE(seen.insert(r.buffer).second) << "frame " << frame;
        }
        // No FinishCommands: the next frame's requests race the render thread.
        rig.client->ExecuteEndOfFrameCallbacks();
        rig.client->GetWriter().Publish();
    }
    rig.client->FinishCommands();
    EXPECT_EQ(3u, pool.GetEntryCount(V));
    EXPECT_GT(served, 40);
    ShutDownAndCount();
}
}
