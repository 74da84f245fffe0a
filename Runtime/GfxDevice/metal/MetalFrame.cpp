// How a frame leaves the Metal device: the frame marks and the timing ring,
// the present sequence (end the pass, tell the shell, submit under the
// frames-in-flight cap, let the shell end and start frame rendering, open
// the next frame on the back buffer), explicit submits and split commits.
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalFrameTiming.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/Misc/WallClockTicks.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"

namespace
{
// A shell without the hook counts as stats off; BeginFrame and EndFrame then leave the ring's
// times alone.
bool PresentFrameTimingStatsOn()
{
    const MetalPlatformHooks& hooks = GetMetalPlatformHooks();
    return hooks.frameTimingStatsEnabled != nullptr && hooks.frameTimingStatsEnabled();
}

// The completed handler of a frame's last command buffer.
struct PresentFrameCompletion
{
    // Copied when the buffer is submitted, because the device has usually moved on to a later
    // frame number by the time the handler runs.
    int32_t frame;
    void operator()(MTLCommandBuffer*) const
    {
        // The frame is marked complete before its slot is freed, so a thread woken by the signal
        // already sees the new number.
        MetalSetLastCompletedFrameNumber(frame);
        if (CappedSemaphore* slots = GetMetalFramesInFlight())
            slots->Signal(1);
    }
};
}

uint64_t MetalTimingNow()
{
    return static_cast<uint64_t>(CurrentTicks() - kUnixEpochTicks);
}

void FrameTimingManagerMetal::CaptureFrameTimings()
{
    // The GPU-time handlers write to the same ring, so the copy is made under the lock.
    Mutex::AutoLock lock(m_Mutex);
    m_CapturedFrames = 0;
    // The entry before the current one holds the last whole frame, the one
    // before it the frame before.
    for (int back = 1; back <= 2; ++back)
    {
        // Entry wraps negative indices: with m_Index 0, going back 1 asks for -1 and gets slot 2.
        const MetalFrameTimingEntry& e = Entry(m_Index - back);
        // An entry without a record ends the search, so 0, 1 or 2 frames are captured.
        if (e.frameRecord == nullptr)
            break;
        // The record is read as three 32-bit values: width scale, height scale and sync interval.
        // The ring keeps just the pointer, so that memory must still be valid here.
        const uint32_t* record = static_cast<const uint32_t*>(e.frameRecord);
        MetalCapturedFrameTiming& c = m_Captured[m_CapturedFrames++];
        c.presentTime = e.presentTime;
        // 10000 ticks of 100 ns make a millisecond: 166667 ticks give about 16.67. The signed cast
        // makes an end before its begin a small negative time instead of a huge one.
        c.cpuFrameTime = static_cast<double>(static_cast<int64_t>(e.frameEndTime - e.frameBeginTime)) / 10000.0;
        c.frameCompleteTime = e.frameEndTime;
        c.gpuFrameTime = e.gpuTime * 1000.0;
        c.heightScale = record[1];
        c.widthScale = record[0];
        c.syncInterval = record[2];
    }
}

double FrameTimingManagerMetal::GetDisplayRefreshRate()
{
    const MetalPlatformHooks& hooks = GetMetalPlatformHooks();
    const double rate = hooks.displayRefreshRate != nullptr ? hooks.displayRefreshRate(0) : 0.0;
    // A missing hook or a rate of 0 or less gives 60, so callers can divide by the result.
    return rate > 0.0 ? rate : 60.0;
}

FrameTimingManagerMetal* GfxDeviceMetal::GetFrameTimingMetal() const
{
    return static_cast<FrameTimingManagerMetal*>(const_cast<GfxDeviceMetal*>(this)->GetFrameTimingManager());
}

// Called by the GPU-time completed handlers with the manager's mutex held.
void GfxDeviceMetal::AddGpuTime(double seconds)
{
    if (FrameTimingManagerMetal* timing = GetFrameTimingMetal())
        timing->Current().gpuTimeAccumulator += seconds;
}

double GfxDeviceMetal::GetFrameGpuTime() const
{
    FrameTimingManagerMetal* timing = GetFrameTimingMetal();
    if (timing == nullptr)
        return 0.0;
    Mutex::AutoLock lock(timing->GetMutex());
    // A running sum in seconds for the current entry; it drops back to 0 once EndFrame has moved
    // it to gpuTime.
    return timing->Current().gpuTimeAccumulator;
}

void GfxDeviceMetal::BeginFrame()
{
    // Set before the stats check, since the inside-frame state must be right even with timing off.
    m_InsideFrame = true;
    if (!PresentFrameTimingStatsOn())
        return;
    if (FrameTimingManagerMetal* timing = GetFrameTimingMetal())
    {
        Mutex::AutoLock lock(timing->GetMutex());
        timing->Current().frameBeginTime = MetalTimingNow();
    }
}

void GfxDeviceMetal::EndFrame()
{
    m_InsideFrame = false;
    if (!PresentFrameTimingStatsOn())
        return;
    if (FrameTimingManagerMetal* timing = GetFrameTimingMetal())
    {
        Mutex::AutoLock lock(timing->GetMutex());
        MetalFrameTimingEntry& e = timing->Current();
        e.frameEndTime = MetalTimingNow();
        // With no GPU time reported yet, gpuTime keeps what the entry held before, as Advance
        // doesn't clear a reused slot.
        if (e.gpuTimeAccumulator != 0.0)
        {
            e.gpuTime = e.gpuTimeAccumulator;
            e.gpuTimeAccumulator = 0.0;
        }
    }
}

void GfxDeviceMetal::SetNativeRenderTargetHint(void* hint)
{
    if (FrameTimingManagerMetal* timing = GetFrameTimingMetal())
    {
        Mutex::AutoLock lock(timing->GetMutex());
        // Stored as a bare pointer in the current entry; CaptureFrameTimings reads through it once
        // the ring has moved on.
        timing->Current().frameRecord = hint;
    }
}

void GfxDeviceMetal::PresentFrame()
{
    // Direct rendering runs this outside any command loop's pool.
    MTLAutoreleasePool pool;
    MetalEndPendingBlits(false);
    // The frame's work may have been flushed already; the drawable it took
    // is presented on a command buffer after that work.
    if (m_FrameTookDrawable)
        m_Context.EnsureCommandBuffer();
    if (FrameTimingManagerMetal* timing = GetFrameTimingMetal())
    {
        Mutex::AutoLock lock(timing->GetMutex());
        // Advance comes first, so the present time lands in the entry that the following frame
        // marks will fill, not in the one just finished.
        timing->Advance().presentTime = MetalTimingNow();
    }
    // The shell presents its displays on the frame's command buffer, so
    // it hears of the present before the buffer is committed.
    const ZeruzFrameStats stats = MakeZeruzFrameStats(GetFrameStats());
    NoteGfxDevicePresent();
    if (GetGfxDeviceShellHooks().notifyPresent != nullptr)
        GetGfxDeviceShellHooks().notifyPresent(&stats);
    MetalSubmitFrameCommandBuffer();
    const MetalPlatformHooks& hooks = GetMetalPlatformHooks();
    if (hooks.endFrameRendering != nullptr)
        hooks.endFrameRendering();
    if (hooks.startFrameRendering != nullptr)
        hooks.startFrameRendering();
    // The surfaces are asked for after startFrameRendering, so the shell can change them in that
    // hook.
    MetalBeginNextFrame(hooks.mainDisplayColorSurface != nullptr ? hooks.mainDisplayColorSurface() : nullptr,
                        hooks.mainDisplayDepthSurface != nullptr ? hooks.mainDisplayDepthSurface() : nullptr);
}

void GfxDeviceMetal::MetalSubmitFrameCommandBuffer()
{
    CappedSemaphore* slots = GetMetalFramesInFlight();
    // Blocks while the allowed number of submitted frames is still unfinished. The slot taken here
    // is given back exactly once, by the completed handler or below.
    if (slots != nullptr)
        slots->WaitForSignal();
    // The handler has to be added before Commit, as Metal accepts none on a committed buffer.
    // Without a buffer no handler would ever run, so the slot is returned at once; otherwise later
    // submits would run out of slots and hang.
    if (MTLCommandBuffer* buffer = m_Context.GetCommandBuffer())
        buffer->addCompletedHandler(PresentFrameCompletion{MetalCurrentFrameNumber()});
    else if (slots != nullptr)
        slots->Signal(1);
    MetalFlushPerFrameScratch();
    m_Context.Commit(MetalCommandContext::kCommitNoWait);
}

// Explicit submits come through here as well as presents, so it can run several times in one frame
// number.
void GfxDeviceMetal::MetalFlushPerFrameScratch()
{
    m_ConstantScratch->FrameUpdate();
    m_TessellationScratch->FrameUpdate();
    ReleaseDeferredScratchChunks(false);
    m_Context.GetConstantBuffers().FrameReset();
}

void GfxDeviceMetal::MetalBeginNextFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Must follow the submit, whose handler takes the current number for the frame that just
    // ended.
    MetalAdvanceFrameNumber();
    m_FrameTookDrawable = false;
    m_Context.EnsureCommandBuffer();
    // With both surfaces null the earlier back buffer stays in use; one alone is passed on with
    // the other null.
    if (color != nullptr || depth != nullptr)
        SetBackBufferColorDepthSurface(color, depth);
    // Set again for each frame, on the surfaces as well as in the setup below, so that the new
    // frame starts from a clear.
    s_BackBufferColor.loadAction = kLoadActionClear;
    s_BackBufferDepth.loadAction = kLoadActionClear;
    if (GetGraphicsCaps().metal.depthResolve)
    {
        s_BackBufferColor.resolveRequest = 0;
        s_BackBufferDepth.resolveRequest = 0;
    }
    RenderTargetSetup setup;
    setup.colorCount = 1;
    setup.color[0] = &s_BackBufferColor;
    setup.depth = &s_BackBufferDepth;
    setup.colorLoadAction[0] = kLoadActionClear;
    setup.depthLoadAction = kLoadActionClear;
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    SetRenderTargets(setup);
}

// Takes a frames-in-flight slot like a present but doesn't advance the frame number, so the
// completed handler reports the number of the frame still being built.
void GfxDeviceMetal::SubmitCommandBuffer()
{
    MTLAutoreleasePool pool;
    MetalEndPendingBlits(false);
    MetalSubmitFrameCommandBuffer();
    MetalFlushPerFrameScratch();
}

// Bypasses the frames-in-flight cap and adds no completed handler, so it marks no frame as
// complete.
void GfxDeviceMetal::FlushCommands()
{
    MetalEndPendingBlits(true);
    m_Context.Commit(MetalCommandContext::kCommitNoWait);
}

// Doesn't wait for the GPU: it commits without waiting, then opens a new command buffer so that
// recording can go on.
void GfxDeviceMetal::FinishCommands()
{
    MTLAutoreleasePool pool;
    FlushCommands();
    m_Context.EnsureCommandBuffer();
}

void GfxDeviceMetal::MetalEndPassAndCommit(int mode)
{
    MTLAutoreleasePool pool;
    MetalEndPendingBlits(true);
    // The caller's mode decides how the commit behaves, whereas FlushCommands always passes
    // kCommitNoWait.
    m_Context.Commit(mode);
}

void GfxDeviceMetal::CommitFrame()
{
    if (!GetGraphicsCaps().metal.splitCommandBufferCommits)
        return;
    // Metal doesn't allow a commit while an encoder is open, so inside a render pass the split is
    // only noted as pending on the context.
    if (m_Context.GetRenderEncoder() == nullptr)
        m_Context.Commit(MetalCommandContext::kCommitNoWait);
    else
        m_Context.SetSplitCommitPending(true);
}
