// The Metal back end's per-frame memory on the stand-in: scratch chunks and
// their recycling, constant-buffer versions, buffers with renaming and
// compute data, and the command buffers and encoders that carry the work.
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "platform/metal/Metal.h"
#include "tests/Runtime/GfxDevice/InertVRDevice.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Both lists are filled by the capture callbacks below and emptied by MakeDevice, so a test reads
// the messages that have come in since its device was made.
std::vector<std::string> g_MemoryErrors;
std::vector<std::string> g_MemoryConsole;
// The platform hooks are lambdas without captures, so the device and its queues have to be
// reachable at namespace scope. MakeDevice creates them and DestroyDevice releases them and sets
// them back to null.
MTLDevice* g_MemoryMTLDevice = nullptr;
MTLCommandQueue* g_MemoryQueues[2] = {};
// The frameTimingStatsEnabled hook reads this when it is called, so a test can switch it after the
// device exists. MakeDevice does not reset it; a test that sets it has to set it back to false.
bool g_MemoryFrameTimingStats = false;

bool MemoryCaptureLog(const LogEntry& entry)
{
    // Just the message text is kept. RangesOutsideTheDataWriteNothingAndSayWhichOperation counts
    // these entries and checks how each one begins.
    g_MemoryErrors.push_back(entry.message);
    return false;
}

int MemoryCaptureConsole(int, const char* format, va_list args)
{
    // A line longer than 511 characters is cut here, since vsnprintf leaves room for the
    // terminator. Tests compare whole lines, newline included, so a cut line would no longer match
    // its expected text.
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    g_MemoryConsole.push_back(line);
    return 0;
}

constexpr uint32_t kMiB = 1u << 20;

// The Metal device over a stand-in that records without executing (unless a
// test asks for execution), with the shell's two display queues.
class MetalMemoryTest : public testing::Test
{
protected:
    void SetUp() override { MakeDevice(false, true); }
    // SetUp has already built a device that records without executing, and a test that needs other
    // settings calls this again to replace it. References taken from the old m_Device, its context
    // or its scratch buffers are invalid afterwards and must be fetched anew.
    void MakeDevice(bool execute, bool heaps)
    {
        // The old device goes first, because its teardown still needs the globals that are
        // overwritten below. On the call from SetUp there is no m_Device yet, so nothing is waited
        // for.
        DestroyDevice();
        g_MemoryErrors.clear();
        g_MemoryConsole.clear();
        SetLogEntryCallback(&MemoryCaptureLog);
        SetPrintConsoleCallback(&MemoryCaptureConsole);
        MTLStandInDeviceConfig config;
        config.execute = execute;
        config.heaps = heaps;
        g_MemoryMTLDevice = new MTLDevice(config);
        for (MTLCommandQueue*& queue : g_MemoryQueues)
            queue = g_MemoryMTLDevice->newCommandQueue();
        MetalPlatformHooks hooks;
        hooks.mainMetalDevice = [] { return g_MemoryMTLDevice; };
        hooks.mainDisplayCommandQueue = [] { return g_MemoryQueues[0]; };
        hooks.mainDisplayDrawableQueue = [] { return g_MemoryQueues[1]; };
        hooks.frameTimingStatsEnabled = [] { return g_MemoryFrameTimingStats; };
        SetMetalPlatformHooks(hooks);
        // The caps are global and some tests write to them. Starting from default values keeps one
        // test's settings out of the next device. A test that wants special caps therefore sets
        // them after MakeDevice.
        GetGraphicsCaps() = GraphicsCaps();
        m_Device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal()));
        ASSERT_NE(m_Device, nullptr);
        // Whatever device creation printed is dropped, so tests that count console lines see just
        // those from their own calls.
        g_MemoryConsole.clear();
    }
    // Teardown runs against the order of creation: wait for the GPU work, delete the Metal device
    // object, release the queues, and release the MTLDevice last. Nulling each pointer keeps a
    // later MakeDevice or TearDown from releasing the same object twice.
    void DestroyDevice()
    {
        if (m_Device)
            g_MemoryMTLDevice->waitUntilIdle();
        m_Device.reset();
        for (MTLCommandQueue*& queue : g_MemoryQueues)
        {
            MTLRelease(queue);
            queue = nullptr;
        }
        MTLRelease(g_MemoryMTLDevice);
        g_MemoryMTLDevice = nullptr;
    }
    void TearDown() override
    {
        // The XR test registers a device that lives on its own stack and is gone by the time
        // TearDown runs, so the global pointer is dropped before the graphics device is torn down.
        SetVRDevice(nullptr);
        // DestroyDevice waits until the GPU is idle. Work that a test held back with manual
        // completion, for instance one that stopped at a failed assertion, has to be let go before
        // that wait.
        if (m_Device)
            g_MemoryMTLDevice->setManualCompletion(false);
        DestroyDevice();
        SetLogEntryCallback(nullptr);
        SetPrintConsoleCallback(nullptr);
        SetMetalPlatformHooks(MetalPlatformHooks());
        GetGraphicsCaps() = GraphicsCaps();
    }
    // The GPU finished every frame up to and including this one.
    static void Complete(int32_t frame) { MetalSetLastCompletedFrameNumber(frame); }
    // The frame number moves forward one step at a time; a target at or behind the current frame
    // changes nothing. Advancing alone completes no frame: tests say that separately through
    // Complete.
    static void AdvanceTo(int32_t frame)
    {
        while (MetalCurrentFrameNumber() < frame)
            MetalAdvanceFrameNumber();
    }
    MetalCommandContext& Context() { return m_Device->GetCommandContext(); }
    // The texture comes from a "new" call, so the caller owns one reference. Callers wrap it with
    // MTLRef::Adopt, which takes over that reference instead of adding another.
    MTLTexture* NewTarget()
    {
        MTLTextureDescriptor* d = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 4, 4, false);
        d->usage = MTLTextureUsageRenderTarget;
        return g_MemoryMTLDevice->newTextureWithDescriptor(d);
    }
    // The descriptor is autoreleased and lives until the pool around the call drains, which is
    // m_Pool for the tests here. The pass clears on load and stores at the end, so it is real work
    // even without a draw.
    MTLRenderPassDescriptor* PassOn(MTLTexture* texture)
    {
        MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
        pass->colorAttachments[0].texture = MTLRef<MTLTexture>(texture);
        pass->colorAttachments[0].loadAction = MTLLoadActionClear;
        pass->colorAttachments[0].storeAction = MTLStoreActionStore;
        return pass;
    }

    std::unique_ptr<GfxDeviceMetal> m_Device;
    // Constructed together with the fixture, before SetUp, and drained when the fixture is
    // destroyed, after TearDown. Objects a test autoreleases outside an inner pool stay pending
    // here, so pool counts taken in a test need a baseline.
    MTLAutoreleasePool m_Pool;
};

// ---- scratch memory ----

TEST_F(MetalMemoryTest, ScratchAllocationsBumpWithinAFrameAndEachFrameStartsAChunk)
{
    MetalScratchBuffer scratch(0, 4 * kMiB, 16, 4);
    MetalScratchAllocation first, second, nextFrame, large;
    ASSERT_NE(scratch.Allocate(100, &first, 64), nullptr);
    ASSERT_NE(scratch.Allocate(100, &second, 64), nullptr);
    EXPECT_EQ(first.offset, 0u);
    // The first allocation ends at byte 100, and the requested alignment of 64 moves the next one
    // up to 128.
    EXPECT_EQ(second.offset, 128u);
    EXPECT_EQ(first.buffer.get(), second.buffer.get());
    EXPECT_EQ(first.buffer->length(), 4 * kMiB);
    EXPECT_EQ(first.buffer->label(), "ScratchBuffer0_0");
    // The contents pointer is the start of the whole Metal buffer, not of the allocation, so the
    // offset has to be added for each access. Both allocations share one buffer and therefore one
    // contents pointer.
    EXPECT_EQ(second.contents + second.offset, first.contents + 128);

    MetalAdvanceFrameNumber();
    ASSERT_NE(scratch.Allocate(100, &nextFrame, 64), nullptr);
    EXPECT_NE(nextFrame.buffer.get(), first.buffer.get()) << "a chunk never serves two frames";
    EXPECT_EQ(nextFrame.offset, 0u);
    EXPECT_EQ(nextFrame.buffer->label(), "ScratchBuffer0_1");

    // 5 MiB does not fit a 4 MiB chunk, so the buffer grows to two chunk sizes, 8 MiB. The
    // allocation itself still reports the 5 MiB that were asked for.
    ASSERT_NE(scratch.Allocate(5 * kMiB, &large, 64), nullptr);
    EXPECT_EQ(large.buffer->length(), 8 * kMiB);
    EXPECT_EQ(large.size, 5 * kMiB);
}

TEST_F(MetalMemoryTest, ChunksAreReusedOnlyOnceTheirFrameCompleted)
{
    // One chunk at most: in flight it gets fresh storage rather than a wait;
    // once complete the same storage comes back.
    MetalScratchBuffer scratch(1, 1024, 1, 1);
    MetalScratchAllocation frame0, frame1, frame2;
    uint8_t* p0 = scratch.Allocate(64, &frame0, 1);
    ASSERT_NE(p0, nullptr);
    // The pattern marks the first frame's storage. Reading it back after the second frame's
    // allocation shows that the new storage did not overlay it; frame0 keeps its reference to the
    // old buffer for that check.
    std::memset(p0, 0xAB, 64);
    MetalAdvanceFrameNumber();
    ASSERT_NE(scratch.Allocate(64, &frame1, 1), nullptr);
    EXPECT_NE(frame1.buffer.get(), frame0.buffer.get());
    EXPECT_EQ(frame0.contents[0], 0xAB) << "the bytes frame 0 hands the GPU stay untouched";
    EXPECT_EQ(scratch.GetQueuedChunkCount(), 0u);

    // A chunk is free once a later frame than its own completed.
    AdvanceTo(3);
    // With frames counted from 0, frame1 was taken in frame 1, and completed frame 2 is later than
    // that, so its storage may come back. Frame 3 is the current one by then and plays no part in
    // the decision.
    Complete(2);
    ASSERT_NE(scratch.Allocate(64, &frame2, 1), nullptr);
    EXPECT_EQ(frame2.buffer.get(), frame1.buffer.get()) << "a completed chunk is reused";
    EXPECT_EQ(frame2.offset, 0u);
}

TEST_F(MetalMemoryTest, AChunkLeftInFlightIsFreedAtTheFirstTenthFrameAfterCompletion)
{
    AdvanceTo(3);
    MTLRef<MTLBuffer> kept;
    {
        // The inner scope destroys the scratch buffer while its chunk still belongs to unfinished
        // frame 3. The chunk cannot be freed there and then, so it moves to the deferred list,
        // whose length is checked after the scope.
        MetalScratchBuffer scratch(0, 4096, 16, 4);
        MetalScratchAllocation a;
        ASSERT_NE(scratch.Allocate(32, &a, 64), nullptr);
        kept = a.buffer;
    }
    // Taken after the scope, when the reference held by the local allocation is gone. The count
    // still includes the deferred chunk's reference, and the drop by one at the end shows that
    // this is the one released.
    const NSUInteger heldByChunk = kept->retainCount();
    ASSERT_EQ(GetDeferredScratchChunkCount(), 1u);
    // Each step below meets a different part of the condition: frame 10 is a multiple of 10 but
    // the chunk's frame is not complete, frame 15 has the completion but not the multiple, and
    // frame 20 has both.
    AdvanceTo(10);
    ReleaseDeferredScratchChunks(false);
    EXPECT_EQ(GetDeferredScratchChunkCount(), 1u) << "frame 3 has not completed";
    Complete(4);
    AdvanceTo(15);
    ReleaseDeferredScratchChunks(false);
    EXPECT_EQ(GetDeferredScratchChunkCount(), 1u) << "only frame numbers that are multiples of 10 free";
    AdvanceTo(20);
    ReleaseDeferredScratchChunks(false);
    EXPECT_EQ(GetDeferredScratchChunkCount(), 0u);
    EXPECT_EQ(kept->retainCount(), heldByChunk - 1);
}

TEST_F(MetalMemoryTest, TessellationScratchComesFromAHeapAndTurnsAliasableNextFrame)
{
    struct Case
    {
        bool heaps;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.heaps ? "heaps" : "no heaps");
        MakeDevice(false, c.heaps);
        MetalScratchBuffer& scratch = m_Device->GetTessellationScratch();
        MetalScratchAllocation a, b;
        uint8_t* pa = scratch.Allocate(256, &a, 64);
        uint8_t* pb = scratch.Allocate(256, &b, 64);
        // The check is on the buffer and not on the returned pointer: with heaps the memory has no
        // CPU address, and Allocate returns the offset in pointer form. The first allocation
        // therefore returns null although it succeeded, and the second returns 256.
        ASSERT_TRUE(a.buffer);
        if (c.heaps)
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(pa), 0u);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(pb), 256u);
            EXPECT_EQ(a.contents, nullptr);
            ASSERT_NE(scratch.GetHeap(), nullptr);
            EXPECT_EQ(scratch.GetHeap()->label(), "HeapScratchBuffer5");
            EXPECT_GE(scratch.GetHeap()->size(), 64 * kMiB);
            EXPECT_EQ(a.buffer->heap(), scratch.GetHeap());
        }
        else
        {
            EXPECT_NE(pa, nullptr);
            EXPECT_EQ(pb, pa + 256);
        }
        EXPECT_EQ(scratch.TrackHeapAllocation(a), c.heaps);
        EXPECT_EQ(scratch.TrackHeapAllocation(b), c.heaps);
        // Both allocations are tracked but lie in the same Metal buffer, so they make a single
        // queue entry.
        EXPECT_EQ(scratch.GetAliasableQueueLength(), c.heaps ? 1u : 0u) << "one buffer is queued once";
        EXPECT_FALSE(a.buffer->isAliasable());
        MetalAdvanceFrameNumber();
        // FrameUpdate in the following frame empties the queue and makes the buffer aliasable.
        // Within the frame that allocated it the buffer must stay unaliasable, as its memory could
        // otherwise be handed out again while still in use.
        scratch.FrameUpdate();
        EXPECT_EQ(a.buffer->isAliasable(), c.heaps);
        EXPECT_EQ(scratch.GetAliasableQueueLength(), 0u);
    }
}

// ---- constant buffers ----

class RecordingBinder : public MetalConstantBufferBinder
{
public:
    struct Bind
    {
        int stage, index;
        MTLBuffer* buffer;
        uint32_t offset;
    };
    void BindConstantBuffer(int stage, int argumentIndex, MTLBuffer* buffer, uint32_t offset) override
    {
        // Calls are appended in order and the buffer is kept as a plain pointer for comparison.
        // Nothing here empties the list, so a test that counts the binds of one call has to clear
        // it first.
        binds.push_back({stage, argumentIndex, buffer, offset});
    }
    std::vector<Bind> binds;
};

TEST_F(MetalMemoryTest, ConstantBuffersLayOutAndCopyOnWriteAfterABind)
{
    MetalConstantBuffers& cb = Context().GetConstantBuffers();
    // The context's constant buffers are shared with the device, so earlier registrations are
    // dropped to make record and slot numbers start at 0.
    cb.Reset();
    cb.AddConstantBuffer(MetalConstantBuffers::MakeKey(1, 100), 100, false, 1, 0);
    cb.AddConstantBuffer(MetalConstantBuffers::MakeKey(2, 32), 32, false, 2, 3);
    uint8_t zeros[100] = {};
    ASSERT_TRUE(cb.Write(0, 0, zeros, 100));
    ASSERT_TRUE(cb.Write(1, 0, zeros, 32));
    EXPECT_EQ(cb.GetRecord(0).offset, 0u);
    // The first buffer's 100 bytes are rounded up to 128, which is where the second one starts.
    // The version then ends at 128 + 32 = 160 and is rounded up to 192, so successive versions
    // stay aligned to 64.
    EXPECT_EQ(cb.GetRecord(1).offset, 128u);
    EXPECT_EQ(cb.GetSlot(0).versionSize, 192u);

    RecordingBinder binder;
    cb.BindAll(binder);
    ASSERT_EQ(binder.binds.size(), 2u);
    EXPECT_EQ(binder.binds[0].stage, 1);
    EXPECT_EQ(binder.binds[1].stage, 2);
    EXPECT_EQ(binder.binds[1].index, 3);
    EXPECT_EQ(binder.binds[1].offset, binder.binds[0].offset + 128);
    const uint32_t boundVersion = cb.GetSlot(0).versionOffset;

    // A short write is compared with the current bytes and skipped when nothing differs, so false
    // from Write means "no change" here, not a failure. The 80-byte case shows that a longer write
    // takes a new version even with identical bytes.
    struct Case
    {
        const char* what;
        uint32_t length;
        bool change;
        bool written;
    } cases[] = {
        {"the same 16 bytes", 16, false, false},
        {"16 changed bytes", 16, true, true},
        {"80 unchanged bytes", 80, false, true},
    };
    // The bytes start as zeros, so a pattern starting at 1 is sure to differ from them.
    uint8_t pattern = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Binding marks the current version as in use by the GPU. Without it the next write could
        // go into the same bytes, and there would be no new version to check.
        cb.BindAll(binder);
        const uint32_t before = cb.GetSlot(0).versionOffset;
        // All 192 bytes of the version are saved, not just the part to be written. The checks
        // below also cover the untouched rest and the second buffer in the same slot.
        std::vector<uint8_t> old(cb.GetCurrentBytes(0), cb.GetCurrentBytes(0) + 192);
        std::vector<uint8_t> data(old.begin(), old.begin() + c.length);
        if (c.change)
            std::memset(data.data(), pattern++, c.length);
        EXPECT_EQ(cb.Write(0, 0, data.data(), c.length), c.written);
        EXPECT_EQ(cb.GetSlot(0).versionOffset, before + (c.written ? 192u : 0u));
        const uint8_t* now = cb.GetCurrentBytes(0);
        EXPECT_EQ(std::memcmp(now, data.data(), c.length), 0);
        EXPECT_EQ(std::memcmp(now + c.length, old.data() + c.length, 192 - c.length), 0) << "a new version starts as a copy";
        if (c.written)
        {
            // The new version lies directly behind the bound one in the slot's range, so stepping
            // back one version size of 192 bytes reaches the bytes the earlier bind refers to.
            EXPECT_EQ(std::memcmp(now - 192, old.data(), 192), 0) << "the bound version keeps its bytes";
        }
    }
    EXPECT_GT(cb.GetSlot(0).versionOffset, boundVersion);
}

TEST_F(MetalMemoryTest, ConstantBufferRegistrationAndTheDrawCallBuiltIn)
{
    MetalConstantBuffers& cb = Context().GetConstantBuffers();
    cb.Reset();
    const uint64_t key = MetalConstantBuffers::MakeKey(7, 64);
    cb.AddConstantBuffer(key, 64, false, 1, 2);
    // The same key again adds no record; it enters the argument index for another stage in the
    // existing one. Indices are kept by stage, and a stage that was not registered stays at -1.
    cb.AddConstantBuffer(key, 64, false, 2, 5);
    ASSERT_EQ(cb.GetRecordCount(), 1u);
    EXPECT_EQ(cb.GetRecord(0).argumentIndex[1], 2);
    EXPECT_EQ(cb.GetRecord(0).argumentIndex[2], 5);
    EXPECT_EQ(cb.GetRecord(0).argumentIndex[0], -1);

    // The built-in buffers are recognised by the name and size in their key. Record indices follow
    // the order of registration, so this is record 1 and the stereo globals are record 2, while
    // the eye index, not registered here, reads -1.
    cb.AddConstantBuffer(MetalConstantBuffers::MakeKey(FastPropertyName("ZeruzDrawCallInfo").Bits(), 16), 16, false, 1, 4);
    cb.AddConstantBuffer(MetalConstantBuffers::MakeKey(FastPropertyName("ZeruzStereoGlobals").Bits(), 0x440), 0x440, false, 1, 6);
    cb.AddConstantBuffer(MetalConstantBuffers::MakeKey(3, 32), 32, true, 2, 1);
    EXPECT_EQ(cb.GetDrawCallInfoIndex(), 1);
    EXPECT_EQ(cb.GetStereoGlobalsIndex(), 2);
    EXPECT_EQ(cb.GetStereoEyeIndexIndex(), -1);
    // The slot decides which buffers share a version. The draw call buffer sits apart in slot 4 so
    // that it can change with each draw without copying the others; the flag passed as true for
    // the last buffer puts it in slot 1 instead of 0.
    EXPECT_EQ(cb.GetRecord(1).slot, 4);
    EXPECT_EQ(cb.GetRecord(2).slot, 0);
    EXPECT_EQ(cb.GetRecord(3).slot, 1);

    RecordingBinder binder;
    std::vector<uint32_t> offsets;
    for (int draw = 0; draw < 2; ++draw)
    {
        ASSERT_TRUE(cb.WriteDrawCallInfo(5, 0));
        int32_t info[4];
        std::memcpy(info, cb.GetCurrentBytes(1), sizeof info);
        EXPECT_EQ(info[0], 5);
        EXPECT_EQ(info[1], 1) << "an instance count of 0 draws once";
        EXPECT_EQ(info[2], 0);
        EXPECT_EQ(info[3], 0);
        // Cleared so that the count covers this call alone. One bind is expected although four
        // buffers are registered: BindPerDraw handles the draw call buffer and leaves the rest.
        binder.binds.clear();
        cb.BindPerDraw(binder);
        ASSERT_EQ(binder.binds.size(), 1u);
        EXPECT_EQ(binder.binds[0].index, 4);
        offsets.push_back(binder.binds[0].offset);
        // The next draw's different values need their own bytes.
        const int32_t other[4] = {9, 9, 9, 9};
        // Without different values in between, the second round would write the same 16 bytes
        // again, which counts as no change and returns false, and the assertion at the top of the
        // loop would fail.
        ASSERT_TRUE(cb.Write(1, 0, other, sizeof other));
        cb.BindPerDraw(binder);
    }
    EXPECT_NE(offsets[0], offsets[1]);
}

TEST_F(MetalMemoryTest, AfterACommitEverySlotTakesANewRange)
{
    MetalConstantBuffers& cb = Context().GetConstantBuffers();
    cb.Reset();
    cb.AddConstantBuffer(MetalConstantBuffers::MakeKey(1, 64), 64, false, 1, 0);
    cb.AddConstantBuffer(MetalConstantBuffers::MakeKey(2, 64), 64, true, 1, 1);
    const uint8_t a[64] = {1};
    ASSERT_TRUE(cb.Write(0, 0, a, 64));
    ASSERT_TRUE(cb.Write(1, 0, a, 64));
    RecordingBinder binder;
    cb.BindAll(binder);
    // The ranges are copied, not referenced, because the slots move on after the commit. The
    // copies also hold on to the Metal buffers, so the committed pointers below can still be read.
    const MetalScratchAllocation before[2] = {cb.GetSlot(0).range, cb.GetSlot(1).range};
    const uint8_t* committed[2] = {cb.GetCurrentBytes(0), cb.GetCurrentBytes(1)};

    // A commit without a command buffer does nothing, so one has to exist for the slots to be told
    // that their bytes now belong to submitted work.
    Context().EnsureCommandBuffer();
    Context().Commit(MetalCommandContext::kCommitNoWait);
    const uint8_t b[64] = {2};
    ASSERT_TRUE(cb.Write(0, 0, b, 64));
    ASSERT_TRUE(cb.Write(1, 0, b, 64));
    for (int slot = 0; slot < 2; ++slot)
    {
        SCOPED_TRACE(slot);
        const MetalScratchAllocation& after = cb.GetSlot(slot).range;
        // The new range may lie in the same Metal buffer or in another one. It counts as the same
        // range if both the buffer and the offset are unchanged.
        const bool sameRange = after.buffer.get() == before[slot].buffer.get() && after.offset == before[slot].offset;
        EXPECT_FALSE(sameRange);
        EXPECT_EQ(committed[slot][0], 1) << "bytes read by committed work are not written again";
        EXPECT_EQ(cb.GetCurrentBytes(slot)[0], 2);
    }
}

// ---- buffers ----

GfxBufferDesc Desc(uint64_t size, uint32_t target, uint32_t usage, ComputeBufferID id = 0)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = target;
    desc.usage = usage;
    // The stride is the same for the buffers of all tests here. The id matters for compute
    // buffers, which are labelled with it and looked up by it; the others leave it at 0.
    desc.stride = 4;
    desc.id = id;
    return desc;
}

TEST_F(MetalMemoryTest, DynamicBuffersRenameAndStaticOnesWriteInPlace)
{
    std::vector<uint8_t> data(64);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    // The statistics keep adding up over the device's life, so the test compares differences from
    // this point.
    const GfxDeviceMetal::UploadStats uploads = m_Device->GetUploadStats();

    BufferMetal* dynamic = static_cast<BufferMetal*>(m_Device->CreateBuffer(Desc(64, kGfxBufferTargetVertex, kGfxBufferUsageDynamic)));
    m_Device->InitializeBuffer(dynamic, data.data(), data.size());
    // Copied on purpose: the write below gives the buffer another allocation, and this copy still
    // leads to the first version and keeps its storage alive.
    const MetalScratchAllocation first = dynamic->GetAllocation();
    // The returned pointer already stands at byte 16 of the new version, so the caller writes from
    // its start. The other 56 bytes must be carried over from the old version, which the
    // comparison of all 64 bytes checks.
    uint8_t* p = static_cast<uint8_t*>(m_Device->BeginBufferWrite(dynamic, 16, 8));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(dynamic->GetWriteOffset(), 16);
    EXPECT_EQ(dynamic->GetWriteSize(), 8);
    std::memset(p, 0xEE, 8);
    m_Device->EndBufferWrite(dynamic, 8);
    // An offset of -1 is the sign that no write is open.
    EXPECT_EQ(dynamic->GetWriteOffset(), -1);
    const MetalScratchAllocation& second = dynamic->GetAllocation();
    EXPECT_FALSE(second.buffer.get() == first.buffer.get() && second.offset == first.offset);
    std::vector<uint8_t> expected = data;
    std::memset(expected.data() + 16, 0xEE, 8);
    EXPECT_EQ(std::memcmp(second.contents + second.offset, expected.data(), 64), 0);
    EXPECT_EQ(std::memcmp(first.contents + first.offset, data.data(), 64), 0) << "the first version stays for the GPU";

    BufferMetal* fixed = static_cast<BufferMetal*>(m_Device->CreateBuffer(Desc(64, kGfxBufferTargetIndex, kGfxBufferUsageStatic)));
    m_Device->InitializeBuffer(fixed, data.data(), data.size());
    const MetalScratchAllocation place = fixed->GetAllocation();
    // A static buffer keeps its buffer and offset even when all of its data is replaced, so the
    // copy taken in place still leads to the new bytes.
    m_Device->UpdateBuffer(fixed, expected.data(), expected.size());
    EXPECT_EQ(fixed->GetAllocation().buffer.get(), place.buffer.get());
    EXPECT_EQ(fixed->GetAllocation().offset, place.offset);
    EXPECT_EQ(std::memcmp(place.contents + place.offset, expected.data(), 64), 0);
    EXPECT_EQ(m_Device->GetUploadStats().indexUploads - uploads.indexUploads, 2u);
    // The initial data counts with 64 bytes and the partial write with its own 8, although the
    // renaming had to provide all 64 bytes again.
    EXPECT_EQ(m_Device->GetUploadStats().vertexBytes - uploads.vertexBytes, 64u + 8u);

    m_Device->DeleteBuffer(dynamic);
    m_Device->DeleteBuffer(fixed);
}

TEST_F(MetalMemoryTest, AnEmptyBufferIsSaidOnceAndKeepsOneByte)
{
    GfxBuffer* buffer = m_Device->CreateBuffer(Desc(0, kGfxBufferTargetVertex, kGfxBufferUsageStatic));
    m_Device->InitializeBuffer(buffer, nullptr, 0);
    int said = 0;
    // The whole line has to match, and the sum runs over creation and initialisation together, so
    // a message from both steps would give 2.
    for (const std::string& line : g_MemoryConsole)
        said += line == "Metal: buffer with 0 size was requested\n" ? 1 : 0;
    EXPECT_EQ(said, 1);
    EXPECT_EQ(static_cast<BufferMetal*>(buffer)->GetAllocation().size, 1u);
    m_Device->DeleteBuffer(buffer);
}

TEST_F(MetalMemoryTest, ComputeBuffersKeepTheirCounterAheadOfTheData)
{
    const uint32_t data[3] = {0x11111111, 0x22222222, 0x33333333};
    BufferMetal* plain = static_cast<BufferMetal*>(m_Device->CreateBuffer(Desc(12, kGfxBufferTargetStructured, kGfxBufferUsageStatic, 7)));
    m_Device->InitializeBuffer(plain, data, sizeof data);
    const MetalScratchAllocation& a = plain->GetAllocation();
    // A value other than 0 to begin with, so that reading 0 afterwards shows the counter was
    // really set in the buffer.
    uint32_t counter = 0xFFFFFFFF;
    std::memcpy(&counter, a.contents + a.offset, 4);
    EXPECT_EQ(counter, 0u);
    // The counter takes the first four bytes of the storage and the data starts behind it. The
    // offset given to GetComputeBufferData counts from the data, so 0 there means byte 4 here.
    EXPECT_EQ(std::memcmp(a.contents + a.offset + 4, data, sizeof data), 0);
    uint32_t back[3] = {};
    m_Device->GetComputeBufferData(plain, back, sizeof back, 0);
    EXPECT_EQ(std::memcmp(back, data, sizeof data), 0);
    EXPECT_EQ(a.buffer->label(), "Compute_7");

    m_Device->SetComputeBufferCounterValue(plain, 42);
    std::memcpy(&counter, plain->GetAllocation().contents + plain->GetAllocation().offset, 4);
    EXPECT_EQ(counter, 0u) << "no counter bits: nothing changes";

    // The same kind of buffer with bit 0x40 added to its target accepts a counter value, while the
    // plain one above ignores the call.
    BufferMetal* counted = static_cast<BufferMetal*>(m_Device->CreateBuffer(Desc(8, kGfxBufferTargetStructured | 0x40, kGfxBufferUsageStatic, 8)));
    m_Device->InitializeBuffer(counted, nullptr, 0);
    m_Device->SetComputeBufferCounterValue(counted, 42);
    std::memcpy(&counter, counted->GetAllocation().contents + counted->GetAllocation().offset, 4);
    EXPECT_EQ(counter, 42u);

    EXPECT_EQ(m_Device->GetComputeBufferMapSize(), 2u);
    // Initialising a buffer again must not enter it in the map a second time: the size stays at 2,
    // one entry for id 7 and one for id 8, until a buffer is deleted.
    m_Device->InitializeBuffer(plain, data, sizeof data);
    EXPECT_EQ(m_Device->GetComputeBufferMapSize(), 2u);
    EXPECT_EQ(m_Device->FindComputeBuffer(7), plain);
    m_Device->DeleteBuffer(plain);
    EXPECT_EQ(m_Device->FindComputeBuffer(7), nullptr);
    EXPECT_EQ(m_Device->GetComputeBufferMapSize(), 1u);
    m_Device->DeleteBuffer(counted);
}

TEST_F(MetalMemoryTest, ChunksOfTheFramesSharedGeometryAreWrittenAndKeepEachOthersBytes)
{
    SharedGeometryBuffers& shared = m_Device->GetSharedGeometryBuffers();
    const GfxGeometryChunk first = shared.Reserve(1, 4, 12);
    const GfxGeometryChunk second = shared.Reserve(1, 2, 16);
    ASSERT_NE(first.buffer, nullptr);
    // Both chunks come out of one buffer: 4 times 12 is 48 bytes for the first and 2 times 16 is
    // 32 for the second. Writing the second must therefore not lose the first, even if the write
    // renames the buffer.
    ASSERT_EQ(second.buffer, first.buffer);
    for (const GfxGeometryChunk* c : {&first, &second})
    {
        void* p = m_Device->BeginBufferWrite(c->buffer, size_t(c->offset), size_t(c->size));
        ASSERT_NE(p, nullptr) << "at " << c->offset;
        std::memset(p, c == &first ? 0x11 : 0x22, size_t(c->size));
        m_Device->EndBufferWrite(c->buffer, size_t(c->size));
    }
    // Read after both writes, since each of them may have given the buffer a new allocation. The
    // checks look at the first and last byte of each chunk, 0 and 47 in one, 0 and 31 in the
    // other.
    const MetalScratchAllocation& now = static_cast<BufferMetal*>(first.buffer)->GetAllocation();
    const uint8_t* bytes = now.contents + now.offset;
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[47], 0x11);
    EXPECT_EQ(bytes[second.offset], 0x22);
    EXPECT_EQ(bytes[second.offset + 31], 0x22);
    m_Device->ReleaseSharedGeometryBuffers();
}

TEST_F(MetalMemoryTest, ADynamicBufferNamedEarlyIsLabelledAtItsFirstWrite)
{
    GfxBuffer* buffer = m_Device->CreateBuffer(Desc(32, kGfxBufferTargetVertex, kGfxBufferUsageDynamic));
    // The name is given before the buffer has been written, so it has to be remembered and put on
    // the Metal buffer that the first write obtains.
    m_Device->SetBufferDebugName(buffer, "Trail");
    m_Device->InitializeBuffer(buffer, nullptr, 0);
    void* p = m_Device->BeginBufferWrite(buffer, 0, 32);
    ASSERT_NE(p, nullptr);
    m_Device->EndBufferWrite(buffer, 32);
    EXPECT_EQ(static_cast<BufferMetal*>(buffer)->GetAllocation().buffer->label(), "Trail");
    m_Device->DeleteBuffer(buffer);
}

TEST_F(MetalMemoryTest, RangesOutsideTheDataWriteNothingAndSayWhichOperation)
{
    const uint32_t data[4] = {1, 2, 3, 4};
    BufferMetal* compute = static_cast<BufferMetal*>(m_Device->CreateBuffer(Desc(16, kGfxBufferTargetStructured, kGfxBufferUsageStatic, 3)));
    m_Device->InitializeBuffer(compute, data, sizeof data);
    GfxBuffer* vertices = m_Device->CreateBuffer(Desc(16, kGfxBufferTargetVertex, kGfxBufferUsageStatic));
    m_Device->InitializeBuffer(vertices, data, sizeof data);
    const uint32_t junk[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // The data is 16 bytes long. The cases run past its end (8 + 16 and 12 + 8), start behind it
    // (20), or start behind it with no bytes at all (40), which is refused as well.
    struct Case
    {
        const char* operation;
        size_t offset, size;
    } cases[] = {
        {"SetComputeBufferData", 8, 16}, {"SetComputeBufferData", 20, 4}, {"BeginBufferWrite", 12, 8}, {"BeginBufferWrite", 40, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.operation) + " at " + std::to_string(c.offset));
        g_MemoryErrors.clear();
        if (std::strcmp(c.operation, "SetComputeBufferData") == 0)
            m_Device->SetComputeBufferData(compute, junk, c.size, c.offset);
        else
            EXPECT_EQ(m_Device->BeginBufferWrite(vertices, c.offset, c.size), nullptr);
        ASSERT_EQ(g_MemoryErrors.size(), 1u);
        // Searching backwards from position 0 can match just at the start, so this tests that the
        // message begins with the operation's name and a colon.
        EXPECT_EQ(g_MemoryErrors[0].rfind(std::string(c.operation) + ":", 0), 0u) << g_MemoryErrors[0];
    }
    uint32_t back[4] = {};
    m_Device->GetComputeBufferData(compute, back, sizeof back, 0);
    EXPECT_EQ(std::memcmp(back, data, sizeof data), 0);
    const MetalScratchAllocation& v = static_cast<BufferMetal*>(vertices)->GetAllocation();
    EXPECT_EQ(std::memcmp(v.contents + v.offset, data, sizeof data), 0);
    // Inside the data the same operation writes.
    m_Device->SetComputeBufferData(compute, junk, 8, 8);
    m_Device->GetComputeBufferData(compute, back, sizeof back, 0);
    const uint32_t expected[4] = {1, 2, 9, 9};
    EXPECT_EQ(std::memcmp(back, expected, sizeof back), 0);
    m_Device->DeleteBuffer(compute);
    m_Device->DeleteBuffer(vertices);
}

// ---- command buffers and encoders ----

TEST_F(MetalMemoryTest, ComputeInsideAPassGoesToAnEarlyBufferThatRunsFirst)
{
    MakeDevice(true, true);
    // Holding completion back lets the test see the buffers committed but unfinished, and release
    // them one after the other.
    g_MemoryMTLDevice->setManualCompletion(true);
    MTLRef<MTLTexture> target = MTLRef<MTLTexture>::Adopt(NewTarget());
    ASSERT_NE(Context().BeginRenderEncoder(PassOn(target.get())), nullptr);
    MTLRef<MTLCommandBuffer> main(Context().GetCommandBuffer());
    // A Metal command buffer can have one encoder open at a time, and the render encoder already
    // occupies the main one. The compute work therefore gets a second buffer, and the render pass
    // stays open.
    ASSERT_NE(Context().GetComputeEncoder(), nullptr);
    MTLRef<MTLCommandBuffer> early(Context().GetEarlyCommandBuffer());
    ASSERT_TRUE(early);
    // Enqueuing reserves a place in the queue before the commit. The early buffer takes its place
    // at once while the main one has none yet, so the compute results are ready before the pass
    // that may read them.
    EXPECT_EQ(early->status(), MTLCommandBufferStatusEnqueued);
    EXPECT_EQ(main->status(), MTLCommandBufferStatusNotEnqueued);
    EXPECT_EQ(Context().GetComputeEncoder(), Context().GetOpenComputeEncoder()) << "the open encoder is reused";

    // Completion handlers may run on another thread, so their entries in the list are guarded.
    // They refer to locals of this test, which has to wait for them before it ends.
    std::mutex orderMutex;
    std::vector<std::string> order;
    early->addCompletedHandler([&](MTLCommandBuffer*) { std::lock_guard<std::mutex> l(orderMutex); order.push_back("early"); });
    main->addCompletedHandler([&](MTLCommandBuffer*) { std::lock_guard<std::mutex> l(orderMutex); order.push_back("main"); });
    Context().EndRenderEncoder();
    Context().Commit(MetalCommandContext::kCommitNoWait);
    EXPECT_EQ(Context().GetCommandBuffer(), nullptr);
    EXPECT_EQ(Context().GetEarlyCommandBuffer(), nullptr);
    EXPECT_GE(early->status(), MTLCommandBufferStatusCommitted);
    EXPECT_GE(main->status(), MTLCommandBufferStatusCommitted);
    EXPECT_LT(main->status(), MTLCommandBufferStatusCompleted) << "manual completion holds it";

    bool computeEncoded = false;
    for (const MTLTraceCommand& command : early->trace())
        computeEncoded |= command.encoder == MTLTraceEncoder::kCompute;
    EXPECT_TRUE(computeEncoded);
    // One call for each of the two buffers. The idle wait that follows lets the list be read
    // without the mutex.
    ASSERT_TRUE(g_MemoryMTLDevice->completeNextCommandBuffer());
    ASSERT_TRUE(g_MemoryMTLDevice->completeNextCommandBuffer());
    g_MemoryMTLDevice->waitUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"early", "main"}));
}

TEST_F(MetalMemoryTest, CommitModesWaitOnBothBuffersInOrder)
{
    struct Case
    {
        int mode;
        MTLCommandBufferStatus atLeast;
    } cases[] = {{MetalCommandContext::kCommitWaitCompleted, MTLCommandBufferStatusCompleted},
                 {MetalCommandContext::kCommitWaitScheduled, MTLCommandBufferStatusScheduled}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Context().EnsureCommandBuffer();
        // Asking for the compute encoder brings the early buffer into being. Both references are
        // taken before the commit, because the context lets go of its buffers there.
        Context().GetComputeEncoder();
        MTLRef<MTLCommandBuffer> early(Context().GetEarlyCommandBuffer());
        MTLRef<MTLCommandBuffer> main(Context().GetCommandBuffer());
        Context().Commit(c.mode);
        // The status values grow in the order a command buffer goes through them, so "at least"
        // accepts one that has already moved on from scheduled to completed.
        EXPECT_GE(early->status(), c.atLeast);
        EXPECT_GE(main->status(), c.atLeast);
    }
    // Without a command buffer a commit does nothing.
    Context().Commit(MetalCommandContext::kCommitWaitCompleted);
    EXPECT_EQ(Context().GetCommandBuffer(), nullptr);
}

TEST_F(MetalMemoryTest, GpuTimeIsAddedOnlyWithFrameTimingStats)
{
    MakeDevice(true, true);
    for (bool on : {false, true})
    {
        SCOPED_TRACE(on);
        g_MemoryFrameTimingStats = on;
        const double before = m_Device->GetFrameGpuTime();
        // The clear and store of an empty pass are the GPU work to be timed. The commit waits for
        // completion, since the GPU time of a buffer is known only once it has finished.
        Context().EnsureCommandBuffer();
        MTLRef<MTLTexture> target = MTLRef<MTLTexture>::Adopt(NewTarget());
        Context().BeginRenderEncoder(PassOn(target.get()));
        Context().EndRenderEncoder();
        Context().Commit(MetalCommandContext::kCommitWaitCompleted);
        g_MemoryMTLDevice->waitUntilIdle();
        if (on)
            EXPECT_GT(m_Device->GetFrameGpuTime(), before);
        else
            EXPECT_EQ(m_Device->GetFrameGpuTime(), before);
    }
    // The flag outlives the fixture and is not reset there, so a later test would otherwise run
    // with timing switched on.
    g_MemoryFrameTimingStats = false;
}

// An XR device whose frames go through a command queue of its own.
class OwnQueueVRDevice : public InertVRDevice
{
public:
    OwnQueueVRDevice() : InertVRDevice(4) {}
    // This answer makes the context move back-buffer passes to the drawable queue.
    bool RendersThroughOwnQueue() const override { return true; }
};

TEST_F(MetalMemoryTest, AnXRDeviceOnTheBackBufferMovesWorkToTheDrawableQueue)
{
    MTLRef<MTLTexture> backBuffer = MTLRef<MTLTexture>::Adopt(NewTarget());
    // Entering the target as the device's back-buffer texture is what makes the pass below count
    // as rendering to the back buffer.
    m_Device->GetBackBufferColor().texture = backBuffer.get();
    Context().EnsureCommandBuffer();
    // The context replaces its command buffer when the queue changes, so a reference of the test's
    // own is needed to see what became of the old one.
    MTLRef<MTLCommandBuffer> pending(Context().GetCommandBuffer());
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->commandQueue(), g_MemoryQueues[0]);
    EXPECT_NE(ZeruzCurrentMTLCommandBuffer(), nullptr);

    OwnQueueVRDevice vr;
    SetVRDevice(&vr);
    ASSERT_NE(Context().BeginRenderEncoder(PassOn(backBuffer.get())), nullptr);
    EXPECT_TRUE(Context().RendersToBackBuffer());
    EXPECT_GE(pending->status(), MTLCommandBufferStatusCommitted) << "pending work is committed on the old queue";
    ASSERT_NE(Context().GetCommandBuffer(), nullptr);
    EXPECT_EQ(Context().GetCommandBuffer()->commandQueue(), g_MemoryQueues[1]);
    EXPECT_EQ(GetMetalCurrentCommandQueue(), g_MemoryQueues[1]);
    Context().EndRenderEncoder();
    Context().Commit(MetalCommandContext::kCommitNoWait);
    EXPECT_EQ(ZeruzCurrentMTLCommandBuffer(), nullptr);
    // The local reference to the texture ends with this test, but the device lives until TearDown,
    // so the device must no longer point to it.
    m_Device->GetBackBufferColor().texture = nullptr;
}

TEST(MetalStoreActions, ASetupsActionBecomesTheStoreActionOfItsAttachment)
{
    constexpr MTLStorageMode kPrivate = MTLStorageModePrivate, kMemoryless = MTLStorageModeMemoryless;
    constexpr uint32_t kSingle = kMetalResolveRequestSingleSample;
    struct Case
    {
        // GetMetalStoreAction reads this from the global caps, not from an argument. It matters
        // with a resolve texture too: action 0 on a private attachment gives store and resolve
        // where memoryless storage exists, and a plain resolve where it does not.
        bool memorylessDevice;
        // Actions 3 and 7 both drop the contents when there is no resolve texture. With one they
        // differ: 3 still resolves, while 7 drops everything.
        int action;
        uint32_t request;
        // Memoryless contents cannot be stored, so action 0 with a resolve texture becomes a
        // resolve alone, whereas a private attachment on the same device is stored and resolved.
        MTLStorageMode storage;
        // The flag changes the result for action 1, which normally resolves alone: with the flag
        // set the multisampled contents are stored as well.
        bool resolve, flag;
        MTLStoreAction expected;
    } cases[] = {
        // Without a resolve texture only a discard drops the contents.
        {false, 0, 0, kPrivate, false, false, MTLStoreActionStore},
        {false, 1, 0, kPrivate, false, false, MTLStoreActionStore},
        {false, 2, 0, kPrivate, false, false, MTLStoreActionStore},
        {false, 3, 0, kPrivate, false, false, MTLStoreActionDontCare},
        {false, 7, 0, kPrivate, false, false, MTLStoreActionDontCare},
        // Single-sample rendering on a device without memoryless storage
        // drew into the target itself: a discard is kept anyway.
        {false, 3, kSingle, kPrivate, false, false, MTLStoreActionStore},
        {true, 3, kSingle, kPrivate, false, false, MTLStoreActionDontCare},
        // With a resolve texture.
        {true, 0, 0, kMemoryless, true, false, MTLStoreActionMultisampleResolve},
        {true, 3, 0, kPrivate, true, false, MTLStoreActionMultisampleResolve},
        {true, 0, 0, kPrivate, true, false, MTLStoreActionStoreAndMultisampleResolve},
        {false, 0, 0, kPrivate, true, false, MTLStoreActionMultisampleResolve},
        {true, 2, 0, kPrivate, true, false, MTLStoreActionStoreAndMultisampleResolve},
        {true, 1, 0, kPrivate, true, true, MTLStoreActionStoreAndMultisampleResolve},
        {true, 1, 0, kPrivate, true, false, MTLStoreActionMultisampleResolve},
        {true, 7, 0, kPrivate, true, false, MTLStoreActionDontCare},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "memoryless " << c.memorylessDevice << " action " << c.action << " request " << c.request
                                        << " storage " << int(c.storage) << " resolve " << c.resolve << " flag " << c.flag);
        GetGraphicsCaps().metal.memorylessStorage = c.memorylessDevice;
        EXPECT_EQ(GetMetalStoreAction(c.action, c.request, c.storage, c.resolve, c.flag), c.expected);
    }
    // This test does not use the fixture, so no TearDown restores the caps for it.
    GetGraphicsCaps() = GraphicsCaps();
}

// With deferred store actions a pass starts with every store action unknown
// and settles them at its end from the setup, the attachment's resolve
// texture and its resolve flag.
TEST_F(MetalMemoryTest, DeferredStoreActionsAreSettledAtPassEnd)
{
    // Set after SetUp has built the device, because MakeDevice puts the caps back to their
    // defaults.
    GetGraphicsCaps().metal.deferredStoreActions = true;
    GetGraphicsCaps().metal.memorylessStorage = true;
    auto texture = [](MTLPixelFormat format, NSUInteger samples) {
        MTLTextureDescriptor* d = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(format, 4, 4, false);
        d->usage = MTLTextureUsageRenderTarget;
        d->storageMode = MTLStorageModePrivate;
        d->sampleCount = samples;
        if (samples > 1)
            d->textureType = MTLTextureType2DMultisample;
        return MTLRef<MTLTexture>::Adopt(g_MemoryMTLDevice->newTextureWithDescriptor(d));
    };
    MTLRef<MTLTexture> msaa = texture(MTLPixelFormatRGBA8Unorm, 4), resolved = texture(MTLPixelFormatRGBA8Unorm, 1),
                       plain = texture(MTLPixelFormatRGBA8Unorm, 1), depth = texture(MTLPixelFormatDepth32Float_Stencil8, 1);
    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
    pass->colorAttachments[0].texture = msaa;
    pass->colorAttachments[0].resolveTexture = resolved;
    pass->colorAttachments[1].texture = plain;
    pass->colorAttachments[2].texture = plain;
    // Metal accepts an unknown store action at the start of a pass but needs a real one before the
    // encoder ends. An attachment left out at the end would be reported by the validation checked
    // below.
    for (int i = 0; i < 3; ++i)
        pass->colorAttachments[i].storeAction = MTLStoreActionUnknown;
    pass->depthAttachment.texture = depth;
    pass->depthAttachment.storeAction = MTLStoreActionUnknown;
    pass->stencilAttachment.texture = depth;
    pass->stencilAttachment.storeAction = MTLStoreActionUnknown;

    MetalPassStoreSetup setup;
    setup.colorStoreActions[0] = 1;  // resolve only, but the flag asks to keep it
    setup.colorStoreActions[1] = 3;
    setup.colorStoreActions[2] = 0;
    // There is no separate entry for stencil here: its store action is settled from the depth one,
    // so both are expected to be dropped.
    setup.depthStoreAction = 3;
    Context().SetPassStoreSetup(setup);
    ASSERT_NE(Context().BeginRenderEncoder(pass), nullptr);
    EXPECT_TRUE(Context().GetColorResolveFlag(0)) << "taken from the resolve texture at pass start";
    EXPECT_FALSE(Context().GetColorResolveFlag(1));
    // Kept so that the trace can be read after the pass, when the store actions have been written
    // to it.
    MTLRef<MTLCommandBuffer> commandBuffer(Context().GetCommandBuffer());
    Context().EndRenderEncoder();

    std::vector<std::pair<std::string, std::vector<int64_t>>> settled;
    for (const MTLTraceCommand& command : commandBuffer->trace())
        if (command.op.find("StoreAction") != std::string::npos)
            settled.emplace_back(command.op, command.args);
    // Attachment 0 has action 1 with its flag set and is stored and resolved, attachment 1 has
    // action 3 and is dropped, and attachment 2 has action 0 and is stored. The order matters as
    // well: colours by index, then depth, then stencil.
    const std::vector<std::pair<std::string, std::vector<int64_t>>> expected = {
        {"setColorStoreAction:atIndex:", {MTLStoreActionStoreAndMultisampleResolve, 0}},
        {"setColorStoreAction:atIndex:", {MTLStoreActionDontCare, 1}},
        {"setColorStoreAction:atIndex:", {MTLStoreActionStore, 2}},
        {"setDepthStoreAction:", {MTLStoreActionDontCare}},
        {"setStencilStoreAction:", {MTLStoreActionDontCare}},
    };
    EXPECT_EQ(settled, expected);
    EXPECT_TRUE(g_MemoryMTLDevice->validationReports().empty());
    Context().Commit(MetalCommandContext::kCommitNoWait);
}

TEST_F(MetalMemoryTest, EachScopedCommandDrainsItsOwnPool)
{
    struct Worker
    {
        size_t Run(int count)
        {
            // Each call leaves one autoreleased descriptor behind, so at least as many objects as
            // calls are pending when the count is returned, before the pool around Run drains.
            for (int i = 0; i < count; ++i)
                MTLRenderPassDescriptor::renderPassDescriptor();
            return MTLAutoreleasePoolPendingCount();
        }
    } worker;
    // The fixture's own pool may already hold objects, so the test checks that the count returns
    // to this value and not to 0.
    const size_t outside = MTLAutoreleasePoolPendingCount();
    for (int count : {1, 3})
    {
        EXPECT_GE(MetalRunInAutoreleasePool(&worker, &Worker::Run, count), static_cast<size_t>(count));
        EXPECT_EQ(MTLAutoreleasePoolPendingCount(), outside);
    }
}

TEST_F(MetalMemoryTest, BufferRangeUpdatesLandInOneRenamedWriteOrNotAtAll)
{
    std::vector<uint8_t> data(64);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    const uint8_t a[4] = {0xA0, 0xA1, 0xA2, 0xA3};
    const uint8_t b[8] = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7};
    struct Case
    {
        // The first case holds 12 bytes in two ranges but is written as the 40 bytes that cover
        // both, and the bytes between them must keep their old values. In the second case 60 + 8
        // passes the end at 64, so the valid first range must not be written either.
        GfxBufferRange ranges[2];
        bool writes;
    };
    const Case cases[] = {
        {{{40, 8, b}, {8, 4, a}}, true},    // out of order: the covering range is [8, 48)
        {{{8, 4, a}, {60, 8, b}}, false},  // the second range runs past the end
    };
    for (const Case& c : cases)
    {
        BufferMetal* buffer = static_cast<BufferMetal*>(m_Device->CreateBuffer(Desc(64, kGfxBufferTargetVertex, kGfxBufferUsageDynamic)));
        m_Device->InitializeBuffer(buffer, data.data(), data.size());
        const MetalScratchAllocation first = buffer->GetAllocation();
        const uint64_t bytesBefore = m_Device->GetUploadStats().vertexBytes;
        m_Device->UpdateBufferRanges(buffer, c.ranges, 2, 0, nullptr, 0);

        std::vector<uint8_t> expected = data;
        if (c.writes)
            for (const GfxBufferRange& r : c.ranges)
                std::memcpy(expected.data() + r.offset, r.source, r.size);
        const MetalScratchAllocation& now = buffer->GetAllocation();
        EXPECT_EQ(std::memcmp(now.contents + now.offset, expected.data(), 64), 0);
        EXPECT_EQ(now.buffer.get() != first.buffer.get() || now.offset != first.offset, c.writes) << "one write, one renaming";
        EXPECT_EQ(std::memcmp(first.contents + first.offset, data.data(), 64), 0);
        // The covering range is what counts as uploaded, 48 - 8 = 40 bytes, not the sum of the two
        // ranges.
        EXPECT_EQ(m_Device->GetUploadStats().vertexBytes - bytesBefore, c.writes ? 40u : 0u);
        EXPECT_EQ(buffer->GetWriteOffset(), -1) << "no write is left open";
        m_Device->DeleteBuffer(buffer);
    }
}


TEST_F(MetalMemoryTest, AScratchBufferViewsTheDynamicGeometryChunkOfTheConstantScratch)
{
    // The size of 999 has no effect: the view reports 0 until it is given a chunk, and then the
    // size of that chunk.
    GfxBufferDesc desc = Desc(999, kGfxBufferTargetVertex | kGfxBufferTargetIndex, kGfxBufferUsageStatic, 5);
    BufferMetal* view = static_cast<BufferMetal*>(m_Device->CreateScratchBuffer(desc));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->OwnsStorage());
    EXPECT_FALSE(view->IsDynamic());
    EXPECT_EQ(view->GetScratchBuffer(), nullptr);
    EXPECT_EQ(view->GetDesc().target, desc.target);
    EXPECT_EQ(view->GetDesc().size, 0u);
    EXPECT_EQ(view->GetDataSize(), 0u) << "nothing is viewed before the first chunk";
    auto* memory = static_cast<MetalDynamicVBOScratchMemory*>(view->GetScratchMemory());
    ASSERT_NE(memory, nullptr);

    MetalScratchBuffer& constants = m_Device->GetConstantScratch();
    memory->GetChunk(view, 100);
    // A copy, because each GetChunk points the view at another place, while the checks below still
    // need this one and its storage.
    const MetalScratchAllocation chunk = view->GetAllocation();
    ASSERT_NE(chunk.buffer.get(), nullptr);
    EXPECT_EQ(chunk.offset % 64, 0u);
    EXPECT_EQ(view->GetDataSize(), 100u);
    EXPECT_EQ(memory->GetRequestedSize(), 100u);
    EXPECT_EQ(view->DataAddress(), chunk.contents + chunk.offset);
    // The next constant allocation lies behind the chunk in the same Metal
    // buffer: the chunk really came from the constant scratch buffer.
    MetalScratchAllocation after;
    uint8_t* next = constants.Allocate(16, &after, 64);
    EXPECT_EQ(after.buffer.get(), chunk.buffer.get());
    // The chunk's end is rounded up to the next multiple of 64. For a chunk at offset 0 that is (0
    // + 100 + 63) / 64 * 64 = 128.
    EXPECT_EQ(after.offset, (chunk.offset + 100 + 63) / 64 * 64);
    ASSERT_NE(next, nullptr);
    // The dynamic geometry writes its bytes in place: a view never renames.
    uint8_t* p = static_cast<uint8_t*>(m_Device->BeginBufferWrite(view, 0, 0));
    EXPECT_EQ(p, chunk.contents + chunk.offset);
    std::memset(p, 0x5A, 100);
    m_Device->EndBufferWrite(view, 100);
    EXPECT_EQ(view->GetAllocation().buffer.get(), chunk.buffer.get());
    EXPECT_EQ(view->GetAllocation().offset, chunk.offset);

    memory->GetChunk(view, 32);
    // The 16 bytes allocated in between end short of the next multiple of 64, so the new chunk
    // starts 64 bytes behind their start.
    EXPECT_EQ(view->GetAllocation().offset, after.offset + 64);
    EXPECT_EQ(view->GetDataSize(), 32u);
    EXPECT_EQ(chunk.contents[chunk.offset + 99], 0x5A) << "an earlier chunk keeps its bytes for the GPU";

    MetalAdvanceFrameNumber();
    memory->GetChunk(view, 32);
    EXPECT_NE(view->GetAllocation().buffer.get(), chunk.buffer.get()) << "each frame takes its chunks afresh";
    EXPECT_EQ(view->GetAllocation().frame, MetalCurrentFrameNumber());
    EXPECT_EQ(memory->GetCurrent().buffer.get(), view->GetAllocation().buffer.get());
    m_Device->DeleteBuffer(view);
}

// The render thread's worker on the Metal device: every command gets a pool
// of its own, so what one command autoreleases is gone before the next one
// starts, even under an outer pool that would otherwise keep it all.
TEST_F(MetalMemoryTest, TheWorkerRunsEveryMetalCommandInItsOwnPool)
{
    struct Probe
    {
        std::thread::id thread;
        // Starts at a value the test does not expect, so a callback that did not run shows up as a
        // failure.
        size_t atEntry = 99;
        size_t afterAutorelease = 0;
    };
    // The callback is a lambda without captures, and static storage is reachable from it all the
    // same. The list gets its full size before the thread starts and is not resized while the
    // thread writes to it.
    static std::vector<Probe> probes;
    probes.assign(3, Probe());
    RenderThreadCallback probe = [](int index, void*) {
        Probe& p = probes[static_cast<size_t>(index)];
        p.thread = std::this_thread::get_id();
        p.atEntry = MTLAutoreleasePoolPendingCount();
        MTLRenderPassDescriptor::renderPassDescriptor();
        MTLRenderPassDescriptor::renderPassDescriptor();
        p.afterAutorelease = MTLAutoreleasePoolPendingCount();
    };

    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    GfxCommandWriter writer(stream);
    for (int i = 0; i < 3; ++i)
        writer.RunRenderThreadCallback(probe, i, nullptr);
    writer.PopRecordingContext();  // ends the worker's loop
    // The commands are published before the write position is read for the reader below, so that
    // the position covers all of them.
    writer.Publish();

    GfxDeviceWorker worker(&stream);
    worker.SetRealDevice(m_Device.get(), false);
    size_t leftInOuterPool = 99;
    std::thread render([&] {
        MTLAutoreleasePool outer;
        // The reader works directly on the memory of the recorded stream, which therefore has to
        // outlive the thread. The join below sees to that.
        ThreadedStreamBuffer reader(stream.GetReadDataPointer(), stream.GetWritePosition());
        worker.RunCommandStream(&reader);
        // Counted while the outer pool is still alive. An object that a command had left behind
        // would be pending here, as nothing else drains this pool before its scope ends.
        leftInOuterPool = MTLAutoreleasePoolPendingCount();
    });
    // Joining also makes the values written by the render thread visible here, so the probes can
    // be read without a lock.
    render.join();

    for (const Probe& p : probes)
    {
        EXPECT_NE(p.thread, std::this_thread::get_id());
        EXPECT_EQ(p.atEntry, 0u) << "nothing of an earlier command is pending";
        EXPECT_EQ(p.afterAutorelease, 2u);
    }
    EXPECT_EQ(leftInOuterPool, 0u);
}
}
