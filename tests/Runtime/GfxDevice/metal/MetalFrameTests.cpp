// How frames leave the Metal device on the stand-in, and what reads come
// back from it: the frames-in-flight cap with a GPU that completes only when
// told, presents without work, split commits, the timing ring and its
// capture, the statistics record the shell hears, asynchronous buffer and
// texture read-backs, and the pixel reads with their refusals.
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ResourceIdMap.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalFrameTiming.h"
#include "Runtime/GfxDevice/metal/MetalReadback.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Graphics/AsyncGPUReadback.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "platform/metal/Metal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
MTLDevice* g_FrameMTLDevice = nullptr;
std::string g_FrameConsole;
int g_EndFrameRenderings = 0;
int g_StartFrameRenderings = 0;
// Holds copies of the records, one for each present the shell heard of.
std::vector<ZeruzFrameStats> g_Presented;
// The hook reads this at each call, so a test can switch timing on after SetUp has created the
// device.
bool g_TimingOn = false;

int FrameCaptureConsole(int, const char* format, va_list args)
{
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    g_FrameConsole += line;
    return 0;
}

class MetalFrameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_FrameConsole.clear();
        g_EndFrameRenderings = g_StartFrameRenderings = 0;
        g_Presented.clear();
        g_TimingOn = false;
        SetPrintConsoleCallback(&FrameCaptureConsole);
        g_FrameMTLDevice = new MTLDevice(MTLStandInDeviceConfig());
        MetalPlatformHooks hooks;
        hooks.mainMetalDevice = [] { return g_FrameMTLDevice; };
        hooks.endFrameRendering = [] { ++g_EndFrameRenderings; };
        hooks.startFrameRendering = [] { ++g_StartFrameRenderings; };
        hooks.frameTimingStatsEnabled = [] { return g_TimingOn; };
        SetMetalPlatformHooks(hooks);
        GfxDeviceShellHooks shell;
        // The record is copied during the call, so no test keeps the device's pointer.
        shell.notifyPresent = [](const ZeruzFrameStats* stats) { g_Presented.push_back(*stats); };
        SetGfxDeviceShellHooks(shell);
        GetGraphicsCaps() = GraphicsCaps();
        m_Device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal()));
        ASSERT_NE(m_Device, nullptr);
        g_FrameConsole.clear();
    }
    void TearDown() override
    {
        // Automatic completion comes back first, so that waitUntilIdle below does not wait for a
        // completion that nobody is left to give.
        g_FrameMTLDevice->setManualCompletion(false);
        for (uint32_t id : m_Ids)
            DeleteTextureMetal(TextureID{id});
        // Surfaces are given back through the device, so this has to come before the reset. If
        // SetUp failed, the list is empty and the null device is not touched.
        for (RenderSurfaceMetal* s : m_Surfaces)
            m_Device->DeallocRenderSurface(s);
        if (m_Device)
            g_FrameMTLDevice->waitUntilIdle();
        m_Device.reset();
        // The static texture state goes while the Metal device is still there, after the engine
        // device that used it.
        DestroyMetalTextureStatics();
        MTLRelease(g_FrameMTLDevice);
        g_FrameMTLDevice = nullptr;
        SetPrintConsoleCallback(nullptr);
        SetMetalPlatformHooks(MetalPlatformHooks());
        SetGfxDeviceShellHooks(GfxDeviceShellHooks());
        GetGraphicsCaps() = GraphicsCaps();
    }

    // Completes every buffer committed so far (manual completion); the count.
    int CompleteAll()
    {
        int n = 0;
        // The loop ends at the first call that finds nothing to complete, so the count also tells
        // a test how many commits were waiting.
        while (g_FrameMTLDevice->completeNextCommandBuffer(0.3))
            ++n;
        return n;
    }
    // The caller owns the returned reference and either hands it to Surface or releases it, as the
    // array tests do.
    MTLTexture* NewTexture(MTLPixelFormat format, int w, int h, MTLTextureType type = MTLTextureType2D, int layers = 1, int samples = 1)
    {
        MTLRef<MTLTextureDescriptor> d = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
        d->textureType = type;
        d->pixelFormat = format;
        d->width = NSUInteger(w);
        d->height = NSUInteger(h);
        d->arrayLength = NSUInteger(layers);
        d->sampleCount = NSUInteger(samples);
        d->usage = static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
        // Shared storage lets the CPU fill and read a texture directly. Multisampled textures are
        // never filled by the CPU here and go into private storage.
        d->storageMode = samples > 1 ? MTLStorageModePrivate : MTLStorageModeShared;
        return g_FrameMTLDevice->newTextureWithDescriptor(d.get());
    }
    // A colour surface over a texture of its own (adopted), rows filled by
    // `fill` (x, y from the top) as 8-bit RGBA.
    RenderSurfaceMetal* Surface(MTLTexture* texture, MTLTexture* resolved = nullptr)
    {
        // True asks for a colour surface; the multisampled grab test passes false for its depth
        // surface.
        auto* s = static_cast<RenderSurfaceMetal*>(m_Device->AllocRenderSurface(true));
        // The size comes from the resolved texture if there is one, but the sample count is that
        // of the texture rendered into.
        MTLTexture* shape = resolved != nullptr ? resolved : texture;
        s->width = s->scaledWidth = static_cast<uint16_t>(shape->width());
        s->height = s->scaledHeight = static_cast<uint16_t>(shape->height());
        s->samples = static_cast<uint8_t>(texture->sampleCount());
        s->texture = texture;
        s->resolvedOrStencilTexture = resolved;
        // Listed at once, so the surface is given back even if an assertion ends the test early.
        m_Surfaces.push_back(s);
        return s;
    }
    static void FillRows(MTLTexture* t, const std::vector<std::array<uint8_t, 4>>& rows)
    {
        const int w = static_cast<int>(t->width());
        std::vector<uint8_t> bytes;
        // One colour fills a whole row, and entry 0 is the top one. The number of entries is the
        // height of the region written, so it must not exceed the texture's.
        for (const auto& row : rows)
            for (int x = 0; x < w; ++x)
                bytes.insert(bytes.end(), row.begin(), row.end());
        t->replaceRegion(MTLRegion{MTLOrigin{0, 0, 0}, MTLSize{t->width(), rows.size(), 1}}, 0, bytes.data(), NSUInteger(w) * 4);
    }
    void Target(RenderSurfaceBase* color)
    {
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        m_Device->SetRenderTargets(setup);
    }
    int CountOps(MTLCommandBuffer* buffer, const std::string& op)
    {
        int n = 0;
        for (const MTLTraceCommand& c : buffer->trace())
            n += c.op == op ? 1 : 0;
        return n;
    }

    std::unique_ptr<GfxDeviceMetal> m_Device;
    std::vector<uint32_t> m_Ids;
    std::vector<RenderSurfaceMetal*> m_Surfaces;
    MTLAutoreleasePool m_Pool;
};
// A 2 x 2 request of slices 1 and 2 of a 2D array into 8-bit RGBA.
AsyncReadbackRequestDesc SlicesOneAndTwo(TextureID id, std::vector<uint8_t>& destination)
{
    // The request keeps a raw pointer into destination, so the vector must stay alive and keep its
    // size until the read-back is over. It needs 2 * 2 * 4 * 2 = 32 bytes.
    AsyncReadbackRequestDesc region;
    region.srcID = id.m_ID;
    region.dst = destination.data();
    region.graphicsFormat = static_cast<uint32_t>(GetGraphicsFormatForColorSpace(kTexFormatRGBA32, kTexColorSpaceLinear, 0));
    region.dimension = 4;
    // For an array z is the first slice and depth the number of slices, so 1 and 2 select slices 1
    // and 2.
    region.z = 1;
    region.width = region.height = 2;
    region.depth = 2;
    return region;
}
} // namespace

// ---- submission ----

TEST_F(MetalFrameTest, TheFifthPresentWaitsForTheGpuToCompleteTheFirstFrame)
{
    // THREADED
    g_FrameMTLDevice->setManualCompletion(true);
    // Four presents take the four frame slots without blocking. Nothing completes in between, so
    // the count of free slots falls to 0.
    for (int i = 0; i < 4; ++i)
    {
        m_Device->GetCommandContext().EnsureCommandBuffer();
        m_Device->PresentFrame();
    }
    EXPECT_EQ(GetMetalFramesInFlight()->GetCount(), 0);
    std::atomic<bool> done{false};
    // The fifth present blocks inside the call, so it needs a thread of its own while this one
    // goes on to complete a buffer.
    std::thread fifth([&] {
        // Autorelease pools belong to a thread, so the fixture's pool does not serve this one.
        MTLAutoreleasePool pool;
        m_Device->GetCommandContext().EnsureCommandBuffer();
        m_Device->PresentFrame();
        done = true;
    });
    // Gives the thread time to reach the wait; without the pause, done could be false merely
    // because the thread had not started.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done.load()) << "four frames in flight: the fifth waits";
    // Still 4, so the fifth present waits before it tells the shell that the frame has ended.
    EXPECT_EQ(g_EndFrameRenderings, 4);
    const int32_t before = MetalLastCompletedFrameNumber();
    // One completion frees one slot, which is all the fifth present needs. It has to come before
    // the join, which would otherwise never return.
    ASSERT_TRUE(g_FrameMTLDevice->completeNextCommandBuffer());
    fifth.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(MetalLastCompletedFrameNumber(), before + 1) << "the first frame's handler records its number";
    EXPECT_EQ(g_EndFrameRenderings, 5);
    EXPECT_EQ(g_StartFrameRenderings, 5);
    EXPECT_EQ(g_Presented.size(), 5u);
    // Completes the four frames that are still in flight.
    CompleteAll();
}

TEST_F(MetalFrameTest, APresentWithoutCommandBufferGivesItsSlotBackAndStillEndsAndStartsTheShellsFrame)
{
    g_FrameMTLDevice->setManualCompletion(true);
    // The first submit sends off whatever buffer is open, which leaves the context without one for
    // the case under test.
    m_Device->SubmitCommandBuffer();
    CompleteAll();
    ASSERT_EQ(m_Device->GetCommandContext().GetCommandBuffer(), nullptr);
    const int32_t slots = GetMetalFramesInFlight()->GetCount();
    m_Device->SubmitCommandBuffer();
    EXPECT_EQ(GetMetalFramesInFlight()->GetCount(), slots) << "no command buffer: the slot comes back at once";
    // Submitting alone does not end the shell's frame; the present below does.
    EXPECT_EQ(g_EndFrameRenderings, 0);

    const int32_t frame = MetalCurrentFrameNumber();
    m_Device->PresentFrame();
    EXPECT_EQ(GetMetalFramesInFlight()->GetCount(), slots);
    EXPECT_EQ(g_EndFrameRenderings, 1);
    EXPECT_EQ(g_StartFrameRenderings, 1);
    // The frame number moves on although the frame had no work to commit.
    EXPECT_EQ(MetalCurrentFrameNumber(), frame + 1);
    EXPECT_NE(m_Device->GetCommandContext().GetCommandBuffer(), nullptr) << "the next frame is open";
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), &m_Device->GetBackBufferColor());
    EXPECT_EQ(CompleteAll(), 0) << "nothing was committed";
}

TEST_F(MetalFrameTest, WithSplittingEachChangeOfTargetsCommitsABufferBeforeTheFramesOwn)
{
    GetGraphicsCaps().metal.splitCommandBufferCommits = true;
    g_FrameMTLDevice->setManualCompletion(true);
    RenderSurfaceMetal* targets[3] = {Surface(NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4)), Surface(NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4)),
                                      Surface(NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4))};
    m_Device->GetCommandContext().EnsureCommandBuffer();
    for (RenderSurfaceMetal* t : targets)
    {
        Target(t);
        m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
    }
    // Each of the three switches commits the buffer open at that moment. The last clear sits in
    // the buffer opened after the third, and the present commits that one as the fourth.
    EXPECT_EQ(CompleteAll(), 3);
    const int32_t before = MetalLastCompletedFrameNumber();
    EXPECT_EQ(before, -1) << "split commits carry no frame handler";
    m_Device->PresentFrame();
    EXPECT_EQ(CompleteAll(), 1);
    // The present's buffer does carry the handler, and the first frame has number 0.
    EXPECT_EQ(MetalLastCompletedFrameNumber(), 0);

    // Off: the same changes commit nothing before the present.
    GetGraphicsCaps().metal.splitCommandBufferCommits = false;
    for (RenderSurfaceMetal* t : targets)
    {
        Target(t);
        m_Device->Clear(1, GfxColor(0, 1, 0, 1), 1.0f, 0);
    }
    // The switches and clears stay together in one open buffer.
    EXPECT_EQ(CompleteAll(), 0);
}

// The frame statistics count each switch of targets, as the GLES device's
// do; setting the same targets again keeps the open pass and counts nothing,
// and an engine render pass is a switch of its own.
TEST_F(MetalFrameTest, EachSwitchOfTargetsCountsOneStateChangeAndTheSameTargetsNone)
{
    RenderSurfaceMetal* a = Surface(NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4));
    RenderSurfaceMetal* b = Surface(NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4));
    // A reference to the live counter, so the later checks see it move. It is zeroed first because
    // setting up the device may have counted switches of its own.
    uint32_t& count = m_Device->GetFrameStats().stateChanges.count;
    count = 0;
    Target(a);
    EXPECT_EQ(count, 1u);
    Target(a);
    EXPECT_EQ(count, 1u) << "the same targets";
    Target(b);
    EXPECT_EQ(count, 2u);
    RenderPassSetup pass;
    pass.attachmentCount = 1;
    pass.attachments[0].surface = a;
    pass.subPassCount = 1;
    pass.subPasses[0].colorCount = 1;
    // Colour slot 0 of the subpass names its surface by index into attachments, here a.
    pass.subPasses[0].colors[0] = 0;
    m_Device->ValidateAndBeginRenderPass(pass);
    EXPECT_EQ(count, 3u);
    // Closes the pass, so that the device is not torn down with one open.
    m_Device->ValidateAndEndRenderPass();
}

TEST_F(MetalFrameTest, ASplitAskedForInsideAPassCommitsWhenThePassEnds)
{
    GetGraphicsCaps().metal.splitCommandBufferCommits = true;
    g_FrameMTLDevice->setManualCompletion(true);
    RenderSurfaceMetal* target = Surface(NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4));
    Target(target);
    // Completes what the switch of targets committed, so the count at the end covers the postponed
    // split alone.
    CompleteAll();
    // The clear opens the render encoder, and an open encoder is what postpones the commit.
    m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
    ASSERT_NE(m_Device->GetCommandContext().GetRenderEncoder(), nullptr);
    MTLCommandBuffer* inPass = m_Device->GetCommandContext().GetCommandBuffer();
    m_Device->CommitFrame();
    EXPECT_EQ(m_Device->GetCommandContext().GetCommandBuffer(), inPass) << "the open pass keeps its buffer";
    // Ending the pass carries out the commit that CommitFrame could only ask for.
    m_Device->MetalEndPendingBlits(true);
    EXPECT_NE(m_Device->GetCommandContext().GetCommandBuffer(), inPass);
    EXPECT_NE(m_Device->GetCommandContext().GetCommandBuffer(), nullptr) << "the next buffer is open at once";
    EXPECT_EQ(CompleteAll(), 1);
}

// ---- timing ----

TEST_F(MetalFrameTest, TheTimingRingCyclesAndAFramesPresentLandsInTheEntryItsSuccessorUses)
{
    g_TimingOn = true;
    FrameTimingManagerMetal* timing = m_Device->GetFrameTimingMetal();
    ASSERT_NE(timing, nullptr);
    // Captures before any frame has run, to show that empty entries are left out.
    timing->CaptureFrameTimings();
    EXPECT_EQ(timing->GetCapturedFrameCount(), 0) << "right after creation no entry has a frame record";

    // These three values come back in the captured timing as its width scale, height scale and
    // sync interval.
    const uint32_t record[3] = {800, 600, 2};
    std::vector<int> indices{timing->GetCurrentIndex()};
    for (int frame = 0; frame < 4; ++frame)
    {
        m_Device->SetNativeRenderTargetHint(const_cast<uint32_t*>(record));
        m_Device->BeginFrame();
        // Gives the frame a known minimum length, which the lower bound of 1.5 milliseconds below
        // relies on.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_Device->EndFrame();
        m_Device->PresentFrame();
        indices.push_back(timing->GetCurrentIndex());
    }
    // The ring has three entries and each present moves on by one, so the index after the third
    // present is 0 again.
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 0, 1}));

    // The present stamped the current entry; the next frame's marks go
    // into that same entry.
    MetalFrameTimingEntry& current = timing->Current();
    const uint64_t present = current.presentTime;
    EXPECT_GT(present, 0u);
    m_Device->BeginFrame();
    m_Device->EndFrame();
    // Equal times are allowed, since two marks can fall within one tick of the clock.
    EXPECT_GE(current.frameBeginTime, present);
    EXPECT_GE(current.frameEndTime, current.frameBeginTime);
    // Ticks since 1970: more than fifty years' worth.
    EXPECT_GT(present, 50ull * 365 * 24 * 3600 * 10000000ull);

    timing->CaptureFrameTimings();
    // Of the three entries the current one is still being filled, which leaves two to capture.
    ASSERT_EQ(timing->GetCapturedFrameCount(), 2);
    const MetalCapturedFrameTiming& last = timing->GetCaptured(0);
    EXPECT_EQ(last.widthScale, 800u);
    EXPECT_EQ(last.heightScale, 600u);
    EXPECT_EQ(last.syncInterval, 2u);
    EXPECT_GE(last.cpuFrameTime, 1.5) << "milliseconds of the two-millisecond frame";
    EXPECT_LT(last.cpuFrameTime, 1000.0);
    EXPECT_EQ(timing->GetDisplayRefreshRate(), 60.0) << "no display: 60";
}

TEST_F(MetalFrameTest, TheShellHearsEachPresentWithTheDevicesStatistics)
{
    // The four planted values all differ, so a count that lands in the wrong field is noticed.
    m_Device->GetFrameStats().draws.wide[0] = 7;
    m_Device->GetFrameStats().draws.wide[1] = 3;
    m_Device->GetFrameStats().stateChanges.count = 5;
    m_Device->GetFrameStats().draws.counters[7] = 9;
    m_Device->PresentFrame();
    ASSERT_EQ(g_Presented.size(), 1u);
    EXPECT_EQ(g_Presented[0].deviceCounters[0], 7u);
    EXPECT_EQ(g_Presented[0].deviceCounters[1], 3u);
    EXPECT_EQ(g_Presented[0].stateChangeCount, 5u);
    EXPECT_EQ(g_Presented[0].drawCounters[7], 9u);
    const ZeruzFrameStats& stats = g_Presented[0];
    const uint8_t* base = reinterpret_cast<const uint8_t*>(&stats);
    uint64_t atOffset56;
    // Reads the raw bytes to pin the record's layout: seven values of eight bytes put the first
    // device counter at 7 * 8 = 56. The copy avoids reading through a pointer of another type.
    std::memcpy(&atOffset56, base + 56, 8);
    EXPECT_EQ(atOffset56, 7u) << "the first device counter follows the seven frame-time values";
}

// ---- asynchronous read-back ----

TEST_F(MetalFrameTest, ABufferRequestOnASubAllocationCopiesItsOwnRangeOnlyWhenTheGpuIsDone)
{
    g_FrameMTLDevice->setManualCompletion(true);
    MTLRef<MTLBuffer> whole = MTLRef<MTLBuffer>::Adopt(g_FrameMTLDevice->newBufferWithLength(2048, MTLResourceOptions(0)));
    uint8_t* bytes = static_cast<uint8_t*>(whole->contents());
    // Multiplying by 7 alone would repeat every 256 bytes. Adding i >> 8 shifts each block of 256,
    // so byte 0 holds 0 but byte 256 holds 1, and a copy from the wrong block does not match.
    for (int i = 0; i < 2048; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    GfxBufferDesc desc;
    desc.size = 1024;
    desc.target = 0x10;
    desc.id = 4242;
    BufferMetal buffer(desc);
    buffer.Initialize(nullptr, true);
    MetalScratchAllocation range;
    range.buffer = whole;
    range.contents = bytes;
    // Its data (past the buffer's own header) starts at byte 1,024.
    range.offset = static_cast<uint32_t>(1024 - buffer.GetDataOffset());
    range.size = 1024;
    // From here on the buffer's data is a part of the shared Metal buffer, so a request has to add
    // the sub-allocation's offset to its own.
    buffer.PointAt(range);
    // The request names its buffer by id, so the id must be mapped to it first.
    m_Device->MapComputeBuffer(4242, &buffer);

    std::vector<uint8_t> destination(64, 0xEE);
    AsyncReadbackRequestDesc region;
    region.srcID = 4242;
    region.dst = destination.data();
    // For a buffer, x is a byte offset into its own data: 16 here is byte 1024 + 16 = 1040 of the
    // Metal buffer, and the 64 bytes end at 1104.
    region.x = 16;
    region.width = 64;
    region.height = 1;
    region.depth = 1;
    GfxAsyncReadbackRequestDesc request;
    request.region = &region;
    GfxAsyncReadbackData* data = m_Device->CreateAsyncReadbackData();
    ASSERT_NE(data, nullptr);
    // INT_MAX marks data with no accepted request; 1 below means under way and 0 finished.
    EXPECT_EQ(data->LoadStatus(), INT_MAX);
    m_Device->RequestAsyncReadback(data, request);
    EXPECT_EQ(data->LoadStatus(), 1);
    EXPECT_EQ(destination, std::vector<uint8_t>(64, 0xEE)) << "only the completed handler writes the destination";
    ASSERT_TRUE(g_FrameMTLDevice->completeNextCommandBuffer());
    g_FrameMTLDevice->setManualCompletion(false);
    // With this flag set, a single update is expected to bring the request to its end.
    data->waitRequested = true;
    m_Device->UpdateAsyncReadbackData(data);
    ASSERT_EQ(data->LoadStatus(), 0);
    EXPECT_EQ(destination, std::vector<uint8_t>(bytes + 1040, bytes + 1104));

    // Reaching past the sub-allocation into the buffer's other bytes is
    // refused, though the whole Metal buffer would hold it.
    GfxAsyncReadbackData* beyond = m_Device->CreateAsyncReadbackData();
    // 1000 + 64 = 1064 passes the 1,024 bytes that the buffer was described with. A refused
    // request leaves the status at INT_MAX.
    region.x = 1000;
    m_Device->RequestAsyncReadback(beyond, request);
    EXPECT_EQ(beyond->LoadStatus(), INT_MAX);
    m_Device->DeleteAsyncReadbackData(beyond);
    m_Device->DeleteAsyncReadbackData(data);
    // The buffer is a local variable, so its id must not stay mapped after the test.
    m_Device->UnmapComputeBuffer(4242, &buffer);
}

TEST_F(MetalFrameTest, ATwoSliceArrayRequestCopiesAndConvertsBothAndUnknownTexturesStayUnread)
{
    MTLTexture* array = NewTexture(MTLPixelFormatBGRA8Unorm, 2, 2, MTLTextureType2DArray, 3);
    for (NSUInteger slice = 0; slice < 3; ++slice)
    {
        std::vector<uint8_t> bgra;
        // Blue tells slice and texel apart, while green and red tell the slice: texel 3 of slice 2
        // is 23, 102, 202, 255 in stored order.
        for (int i = 0; i < 4; ++i)
            bgra.insert(bgra.end(), {uint8_t(10 * slice + i), uint8_t(100 + slice), uint8_t(200 + slice), 255});
        array->replaceRegion(MTLRegion{MTLOrigin{0, 0, 0}, MTLSize{2, 2, 1}}, 0, slice, bgra.data(), 8, 16);
    }
    const TextureID id{77};
    // Noted before registering, so TearDown removes the id even if an assertion ends the test.
    m_Ids.push_back(id.m_ID);
    m_Device->RegisterNativeTexture(id, array, 5);
    ASSERT_EQ(GetTextureMetal(id), array);

    std::vector<uint8_t> destination(2 * 2 * 4 * 2, 0);
    AsyncReadbackRequestDesc region = SlicesOneAndTwo(id, destination);
    GfxAsyncReadbackRequestDesc request;
    request.region = &region;
    GfxAsyncReadbackData* data = m_Device->CreateAsyncReadbackData();
    g_FrameMTLDevice->setManualCompletion(true);
    m_Device->RequestAsyncReadback(data, request);
    // Checked while the GPU copy is held back, so the request has to be accepted without being
    // finished.
    ASSERT_EQ(data->LoadStatus(), 1);
    g_FrameMTLDevice->setManualCompletion(false);
    CompleteAll();
    data->waitRequested = true;
    m_Device->UpdateAsyncReadbackData(data);
    ASSERT_EQ(data->LoadStatus(), 0);
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 4; ++i)
        {
            // The slices are packed one after the other in the destination, four texels each:
            // texel 2 of the second starts at byte (4 + 2) * 4 = 24.
            const uint8_t* p = destination.data() + (s * 4 + i) * 4;
            const int slice = s + 1;
            EXPECT_EQ(p[0], 200 + slice) << "red comes from the BGRA source's third byte, slice " << slice;
            EXPECT_EQ(p[1], 100 + slice);
            EXPECT_EQ(p[2], 10 * slice + i);
            EXPECT_EQ(p[3], 255);
        }

    GfxAsyncReadbackData* unknown = m_Device->CreateAsyncReadbackData();
    // 78 is in range but not registered, and 0x100000 is one past the largest id. Both are
    // refused, and a refused data object can be used for the next request.
    region.srcID = 78;
    m_Device->RequestAsyncReadback(unknown, request);
    EXPECT_EQ(unknown->LoadStatus(), INT_MAX);
    region.srcID = 0x100000;
    m_Device->RequestAsyncReadback(unknown, request);
    EXPECT_EQ(unknown->LoadStatus(), INT_MAX);
    EXPECT_NE(g_FrameConsole.find("Resource ID out of range in GetResource: 1048576 (max is 1048575)"), std::string::npos);
    m_Device->DeleteAsyncReadbackData(unknown);
    m_Device->DeleteAsyncReadbackData(data);
    m_Device->UnregisterNativeTexture(id);
    // The test still owns the reference from NewTexture and releases it once the id no longer
    // names the texture.
    MTLRelease(array);
}

TEST_F(MetalFrameTest, TheArrayRequestEncodesOneCopyPerSlice)
{
    MTLTexture* array = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2, MTLTextureType2DArray, 3);
    const TextureID id{79};
    m_Ids.push_back(id.m_ID);
    m_Device->RegisterNativeTexture(id, array, 5);
    std::vector<uint8_t> destination(32);
    AsyncReadbackRequestDesc region = SlicesOneAndTwo(id, destination);
    GfxAsyncReadbackRequestDesc request;
    request.region = &region;
    GfxAsyncReadbackData* data = m_Device->CreateAsyncReadbackData();
    g_FrameMTLDevice->setManualCompletion(true);
    m_Device->GetCommandContext().EnsureCommandBuffer();
    // The buffer is opened and held before the request, so its trace can still be read if the
    // request commits it.
    MTLRef<MTLCommandBuffer> buffer(m_Device->GetCommandContext().GetCommandBuffer());
    m_Device->RequestAsyncReadback(data, request);
    // A Metal copy out of a texture takes one source slice, so two slices need two commands.
    int copies = 0;
    std::vector<int64_t> slices;
    for (const MTLTraceCommand& c : buffer->trace())
        if (c.op.rfind("copyFromTexture", 0) == 0)
        {
            ++copies;
            slices.push_back(c.args.empty() ? -1 : c.args[0]);
        }
    EXPECT_EQ(copies, 2);
    g_FrameMTLDevice->setManualCompletion(false);
    CompleteAll();
    // The request is brought to its end before destination goes out of scope, because its
    // completion writes there.
    data->waitRequested = true;
    m_Device->UpdateAsyncReadbackData(data);
    m_Device->DeleteAsyncReadbackData(data);
    m_Device->UnregisterNativeTexture(id);
    MTLRelease(array);
}

// ---- pixel reads ----

TEST_F(MetalFrameTest, OutOfBoundsReadsAreRefusedWithTheMessageAndTouchNothing)
{
    RenderSurfaceMetal* small = Surface(NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2));
    Target(small);
    Image image(4, 4, kTexFormatRGBA32);
    // The 9s mark texels that the refused read must not have touched.
    image.ClearImage(ColorRGBA32(9, 9, 9, 9));
    EXPECT_FALSE(m_Device->ReadbackRenderTarget(image, 0, 0, 4, 4, 0, 0));
    EXPECT_NE(g_FrameConsole.find("Reading pixels out of bounds of the current active render texture"), std::string::npos);
    EXPECT_EQ(image.GetImageData()[0], 9);

    // The back buffer's rectangle is checked too.
    g_FrameConsole.clear();
    // The back buffer is shrunk to 2 x 2, so the read below, which starts at 1 and is 2 wide, ends
    // at 3 and falls outside.
    m_Device->GetBackBufferColor().width = m_Device->GetBackBufferColor().scaledWidth = 2;
    m_Device->GetBackBufferColor().height = m_Device->GetBackBufferColor().scaledHeight = 2;
    std::vector<uint8_t> bytes(64, 7);
    EXPECT_FALSE(m_Device->ReadbackImage(1, 1, 2, 2, bytes.data()));
    EXPECT_NE(g_FrameConsole.find("Reading pixels out of bounds of the current active render texture"), std::string::npos);
    EXPECT_EQ(bytes, std::vector<uint8_t>(64, 7));

    // A rectangle that fits the target but not the destination image.
    g_FrameConsole.clear();
    // 2 x 2 texels fit the target, which is still 2 x 2, but not an image of 1 x 1.
    Image tiny(1, 1, kTexFormatRGBA32);
    EXPECT_FALSE(m_Device->ReadbackRenderTarget(tiny, 0, 0, 2, 2, 0, 0));
}

TEST_F(MetalFrameTest, ReadsCountRowsFromTheBottomTakeTheResolvedTextureAndConvertHalfFloats)
{
    // Rows from the top: red, green, blue, white.
    MTLTexture* rows = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    FillRows(rows, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}});
    Target(Surface(rows));
    Image image(4, 1, kTexFormatRGBA32);
    ASSERT_TRUE(m_Device->ReadbackRenderTarget(image, 0, 0, 4, 1, 0, 0));
    EXPECT_EQ(image.GetImageData()[0], 255) << "row 0 from the bottom is the texture's last row (white)";
    // White and red both hold 255 in the red channel, so it is green that tells the last row from
    // the first.
    EXPECT_EQ(image.GetImageData()[1], 255);
    // An inverted projection turns the row order round, so the same rectangle now means the
    // opposite edge of the texture.
    m_Device->SetInvertProjectionMatrix(true);
    ASSERT_TRUE(m_Device->ReadbackRenderTarget(image, 0, 0, 4, 1, 0, 0));
    EXPECT_EQ(image.GetImageData()[0], 255);
    EXPECT_EQ(image.GetImageData()[1], 0) << "with the projection inverted row 0 is the top one (red)";
    m_Device->SetInvertProjectionMatrix(false);

    // A 4x multisampled target reads its resolved texture.
    MTLTexture* resolved = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    FillRows(resolved, {{0, 0, 9, 255}, {0, 0, 9, 255}, {0, 0, 9, 255}, {0, 0, 9, 255}});
    // Only the resolved texture was filled, so a blue of 9 shows which of the two was read.
    Target(Surface(NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4, MTLTextureType2DMultisample, 1, 4), resolved));
    ASSERT_TRUE(m_Device->ReadbackRenderTarget(image, 0, 0, 4, 1, 0, 0));
    EXPECT_EQ(image.GetImageData()[2], 9);

    // Half floats into an 8-bit image.
    MTLTexture* half = NewTexture(MTLPixelFormatRGBA16Float, 2, 2);
    // Half-float bit patterns: 0x3C00 is 1.0 and 0x3400 is 0.25.
    const uint16_t one = 0x3C00, quarter = 0x3400, zero = 0;
    std::vector<uint16_t> texels;
    for (int i = 0; i < 4; ++i)
        texels.insert(texels.end(), {one, quarter, zero, one});
    half->replaceRegion(MTLRegion{MTLOrigin{0, 0, 0}, MTLSize{2, 2, 1}}, 0, texels.data(), 16);
    Target(Surface(half));
    Image bytes(2, 2, kTexFormatRGBA32);
    ASSERT_TRUE(m_Device->ReadbackRenderTarget(bytes, 0, 0, 2, 2, 0, 0));
    EXPECT_EQ(bytes.GetImageData()[0], 255);
    // 0.25 * 255 is 63.75, and the tolerance of 1 accepts it rounded or cut off.
    EXPECT_NEAR(bytes.GetImageData()[1], 64, 1);
    EXPECT_EQ(bytes.GetImageData()[2], 0);
}

// Targets of one and two bytes a texel read as their own layout: a pure
// red, green and blue texel (then white) of each, into an 8-bit RGBA image
// (the channels the format holds are checked).
// A 5-5-5-1 target has no engine texture format and reads nothing.
TEST_F(MetalFrameTest, NarrowTargetsReadTheirOwnTexelLayout)
{
    struct Case
    {
        const char* name;
        MTLPixelFormat format;
        std::vector<uint8_t> texels;                    // the row of four texels as stored
        std::vector<std::array<uint8_t, 4>> expected;   // each texel read
        // Channels past this count are not compared, so their entries in expected carry no
        // meaning.
        int channels;                                   // the leading channels the format holds
    };
    const uint16_t halfOne = 0x3C00, halfQuarter = 0x3400;
    // Stores the low byte first, as the texture holds it: 0xF800 becomes 00 F8.
    const auto le16 = [](std::initializer_list<uint16_t> v) {
        std::vector<uint8_t> b;
        for (uint16_t x : v)
            b.insert(b.end(), {uint8_t(x & 0xFF), uint8_t(x >> 8)});
        return b;
    };
    const auto f32 = [](std::initializer_list<float> v) {
        std::vector<uint8_t> b(v.size() * 4);
        std::memcpy(b.data(), v.begin(), b.size());
        return b;
    };
    // A full field widens to 255, so five set bits and a set nibble both read as 255. The third
    // ABGR4 texel, 0x00F0, has a zero alpha nibble and so expects alpha 0. The sRGB rows expect
    // their stored bytes unchanged, without a conversion to linear.
    const std::vector<Case> cases = {
        // Red in the top five bits, blue in the bottom five.
        {"B5G6R5", MTLPixelFormatB5G6R5Unorm, le16({0xF800, 0x07E0, 0x001F, 0xFFFF}),
         {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}, 3},
        // Red in the top nibble, alpha in the bottom one.
        {"ABGR4", MTLPixelFormatABGR4Unorm, le16({0xF00F, 0x0F0F, 0x00F0, 0xFFFF}),
         {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 0}, {255, 255, 255, 255}}, 4},
        {"R16Float", MTLPixelFormatR16Float, le16({halfOne, halfQuarter, 0, halfOne}),
         {{255, 0, 0, 0}, {64, 0, 0, 0}, {0, 0, 0, 0}, {255, 0, 0, 0}}, 1},
        {"RG8 sRGB", MTLPixelFormatRG8Unorm_sRGB, {255, 0, 0, 255, 10, 20, 255, 255},
         {{255, 0, 0, 0}, {0, 255, 0, 0}, {10, 20, 0, 0}, {255, 255, 0, 0}}, 2},
        {"R8 sRGB", MTLPixelFormatR8Unorm_sRGB, {255, 0, 7, 200}, {{255, 0, 0, 0}, {0, 0, 0, 0}, {7, 0, 0, 0}, {200, 0, 0, 0}}, 1},
        {"R32Float", MTLPixelFormatR32Float, f32({1.0f, 0.25f, 0.0f, 1.0f}),
         {{255, 0, 0, 0}, {64, 0, 0, 0}, {0, 0, 0, 0}, {255, 0, 0, 0}}, 1},
    };
    for (const Case& c : cases)
    {
        MTLTexture* texture = NewTexture(c.format, 4, 1);
        // The texture is one row high, so the size of the whole case is also its bytes per row: 8
        // for B5G6R5, 4 for R8 and 16 for R32Float.
        texture->replaceRegion(MTLRegion{MTLOrigin{0, 0, 0}, MTLSize{4, 1, 1}}, 0, c.texels.data(), NSUInteger(c.texels.size()));
        Target(Surface(texture));
        Image image(4, 1, kTexFormatRGBA32);
        image.ClearImage(ColorRGBA32(9, 9, 9, 9));
        ASSERT_TRUE(m_Device->ReadbackRenderTarget(image, 0, 0, 4, 1, 0, 0)) << c.name;
        // The tolerance of 1 covers rounding, as for 0.25, which is expected as 64.
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < c.channels; ++k)
                EXPECT_NEAR(image.GetImageData()[x * 4 + k], c.expected[size_t(x)][size_t(k)], 1) << c.name << " texel " << x << " channel " << k;
    }

    MTLTexture* fives = NewTexture(MTLPixelFormatA1BGR5Unorm, 4, 1);
    Target(Surface(fives));
    Image image(4, 1, kTexFormatRGBA32);
    image.ClearImage(ColorRGBA32(9, 9, 9, 9));
    // The read is refused before it writes, so the 9 put into the image is still there.
    EXPECT_FALSE(m_Device->ReadbackRenderTarget(image, 0, 0, 4, 1, 0, 0));
    EXPECT_EQ(image.GetImageData()[0], 9);
}

// A grab from a thread with no pool of its own (the render thread between
// frames) keeps what it autoreleases inside the call, on both paths.
TEST_F(MetalFrameTest, AGrabOnAThreadWithoutAPoolAutoreleasesNothingOutsideIt)
{
    // THREADED
    MTLTexture* rows = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    FillRows(rows, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}});
    Target(Surface(rows));
    // The two destinations take the two paths: one shares the source's format and can be copied on
    // the GPU, the other has to be converted.
    RenderSurfaceMetal* same = Surface(NewTexture(MTLPixelFormatRGBA8Unorm, 4, 1));
    RenderSurfaceMetal* converted = Surface(NewTexture(MTLPixelFormatRGBA16Float, 4, 1));
    // Finishes the work encoded so far on this thread before the other one uses the device.
    m_Device->GetCommandContext().Commit(MetalCommandContext::kCommitWaitCompleted);
    g_FrameConsole.clear();
    // This thread makes no pool, unlike the one in the fifth-present test, so an object
    // autoreleased outside a pool of the grab's own would be reported on the console.
    std::thread grab([&] {
        m_Device->GrabIntoRenderTexture(same, nullptr, 0, 1, 4, 1);
        m_Device->GrabIntoRenderTexture(converted, nullptr, 0, 1, 4, 1);
    });
    grab.join();
    EXPECT_EQ(g_FrameConsole.find("no autorelease pool in place"), std::string::npos) << g_FrameConsole;
    // Both grabs may have left work open, so it is ended and waited for here before TearDown.
    m_Device->MetalEndPendingBlits(false);
    m_Device->GetCommandContext().Commit(MetalCommandContext::kCommitWaitCompleted);
}

TEST_F(MetalFrameTest, AGrabOfTheSameFormatCopiesOnTheGpuFromTheBottomAndAWriteOnlyBackBufferIsRefused)
{
    MTLTexture* rows = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    FillRows(rows, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}});
    Target(Surface(rows));
    MTLTexture* grabbed = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 1);
    RenderSurfaceMetal* destination = Surface(grabbed);
    m_Device->GetCommandContext().EnsureCommandBuffer();
    // Held from before the grab, so the trace read afterwards is that of the buffer the copy went
    // into.
    MTLRef<MTLCommandBuffer> buffer(m_Device->GetCommandContext().GetCommandBuffer());
    // Rows 1 counted from the bottom: the texture's third row (blue).
    m_Device->GrabIntoRenderTexture(destination, nullptr, 0, 1, 4, 1);
    bool copied = false;
    for (const MTLTraceCommand& c : buffer->trace())
        copied = copied || c.encoder == MTLTraceEncoder::kBlit;
    EXPECT_TRUE(copied) << "a blit, not a CPU read";
    m_Device->GetCommandContext().Commit(MetalCommandContext::kCommitWaitCompleted);
    const std::vector<uint8_t> pixels = grabbed->standInReadLevel(0, 0);
    // Row 1 from the bottom of four is row 4 - 1 - 1 = 2 from the top, the blue one, so red and
    // green are 0.
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[2], 255);

    // A framebuffer-only drawable cannot be read.
    CAMetalLayer* layer = new CAMetalLayer();
    layer->setDevice(g_FrameMTLDevice);
    layer->setFramebufferOnly(true);
    layer->setDrawableSize(4, 4);
    CAMetalDrawable* drawable = layer->nextDrawable();
    ASSERT_NE(drawable, nullptr);
    // The surface adopts its texture, but this one belongs to the drawable, so an extra reference
    // is taken for the surface to give back.
    RenderSurfaceMetal* writeOnly = Surface(MTLRetain(drawable->texture()));
    Target(writeOnly);
    g_FrameConsole.clear();
    Image image(4, 4, kTexFormatRGBA32);
    EXPECT_FALSE(m_Device->ReadbackRenderTarget(image, 0, 0, 4, 4, 0, 0));
    EXPECT_NE(g_FrameConsole.find("Metal: Cannot read pixels from write-only backbuffer. Uncheck 'Metal Write-Only Backbuffer' in PlayerSettings."),
              std::string::npos);
    // Cleared in between, so the message found next has to come from the grab and not from the
    // read.
    g_FrameConsole.clear();
    m_Device->GrabIntoRenderTexture(destination, nullptr, 0, 0, 4, 1);
    EXPECT_NE(g_FrameConsole.find("Cannot read pixels from write-only backbuffer"), std::string::npos);
    m_Device->MetalEndPendingBlits(false);
    m_Device->GetCommandContext().Commit(MetalCommandContext::kCommitWaitCompleted);
    // Released after the wait, when no submitted work can still be using its drawable.
    layer->release();
}

// A grab from a multisampled target whose pass discards depth: where the
// device can store and resolve in one pass, the depth is stored after all;
// elsewhere it stays discarded.
TEST_F(MetalFrameTest, AGrabFromAMultisampledTargetStoresTheDepthItsPassDiscardedWhereStoreAndResolveExists)
{
    for (const bool storeAndResolve : {true, false})
    {
        // The memorylessStorage capability decides here whether storing and resolving in one pass
        // is possible; the expected action follows it.
        GetGraphicsCaps().metal.memorylessStorage = storeAndResolve;
        // Deferred store actions are settled on the encoder when the pass ends. That leaves the
        // grab room to change the depth's action after the pass has been set up, and it puts the
        // command checked below into the trace.
        GetGraphicsCaps().metal.deferredStoreActions = true;
        MTLTexture* resolved = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
        RenderSurfaceMetal* color = Surface(NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4, MTLTextureType2DMultisample, 1, 4), resolved);
        auto* depth = static_cast<RenderSurfaceMetal*>(m_Device->AllocRenderSurface(false));
        // Made without Surface, which builds colour surfaces only, so it has to be listed for
        // TearDown by hand.
        m_Surfaces.push_back(depth);
        depth->texture = NewTexture(MTLPixelFormatDepth32Float, 4, 4, MTLTextureType2DMultisample, 1, 4);
        depth->width = depth->scaledWidth = depth->height = depth->scaledHeight = 4;
        depth->samples = 4;
        depth->storeAction = kStoreActionDontCare;
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        // Discarding is asked for in both the surface and the setup, so a store found later can
        // only come from the grab.
        setup.depthStoreAction = kStoreActionDontCare;
        m_Device->SetRenderTargets(setup);
        RenderSurfaceMetal* destination = Surface(NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4));
        m_Device->GetCommandContext().EnsureCommandBuffer();
        MTLRef<MTLCommandBuffer> buffer(m_Device->GetCommandContext().GetCommandBuffer());

        m_Device->GrabIntoRenderTexture(destination, nullptr, 0, 0, 4, 4);
        const uint8_t expected = storeAndResolve ? kStoreActionStore : kStoreActionDontCare;
        EXPECT_EQ(depth->storeAction, expected) << storeAndResolve;
        // The surface and the context's store setup each keep the action, and the two have to
        // agree.
        EXPECT_EQ(m_Device->GetCommandContext().GetPassStoreSetup().depthStoreAction, expected) << storeAndResolve;
        // The pass the grab ends settles its depth store from that.
        std::vector<int64_t> depthStores;
        for (const MTLTraceCommand& c : buffer->trace())
            if (c.op == "setDepthStoreAction:")
                depthStores.push_back(c.args[0]);
        // The whole list is compared, so the store action must be set exactly once in the buffer
        // as well as have the right value.
        EXPECT_EQ(depthStores, (std::vector<int64_t>{storeAndResolve ? int64_t(MTLStoreActionStore) : int64_t(MTLStoreActionDontCare)}))
            << storeAndResolve;
        m_Device->MetalEndPendingBlits(false);
        // Waits for this round's work before the next one changes the capabilities.
        m_Device->GetCommandContext().Commit(MetalCommandContext::kCommitWaitCompleted);
    }
}
