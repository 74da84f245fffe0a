/*
 * Hands out the encoders that record GPU work and decides when the command buffers behind them are
 * submitted. Render and blit encoders, and compute encoders on the frame's buffer, first go
 * through EnsureCommandBuffer, which picks the queue and opens a buffer if there is none. Compute
 * work asked for through GetComputeEncoder normally goes to a separate early buffer, which Commit
 * submits ahead of the frame's. BeginRenderEncoder keeps the pass descriptor so that
 * EndRenderEncoder can settle store actions, run the end-of-pass hook and carry out a pending
 * split commit. The current queue is file-wide state, not a member of the context.
 */
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"

#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
MTLRef<MTLCommandQueue> g_CurrentQueue;
// Queues of the device's own for a shell that offers none.
MTLRef<MTLCommandQueue> g_OwnQueues[2];

// A queue from the shell's hook wins. A missing hook, or one that returns null, falls back to the
// device's own queue: slot 1 for drawable work, slot 0 for the rest. The result is null when there
// is no Metal device.
MTLCommandQueue* MainDisplayQueue(bool drawable)
{
    const MetalPlatformHooks& hooks = GetMetalPlatformHooks();
    auto hook = drawable ? hooks.mainDisplayDrawableQueue : hooks.mainDisplayCommandQueue;
    if (hook != nullptr)
        if (MTLCommandQueue* queue = hook())
            return queue;
    MTLRef<MTLCommandQueue>& own = g_OwnQueues[drawable ? 1 : 0];
    MTLDevice* device = GetMetalMTLDevice();
    if (device == nullptr)
        return nullptr;
    // A queue belongs to the device that made it, so a changed device needs a new one. Adopt takes
    // over the reference that newCommandQueue already returns.
    if (!own || own->device() != device)
        own = MTLRef<MTLCommandQueue>::Adopt(device->newCommandQueue());
    return own.get();
}

bool FrameTimingStatsEnabled()
{
    const MetalPlatformHooks& hooks = GetMetalPlatformHooks();
    return hooks.frameTimingStatsEnabled != nullptr && hooks.frameTimingStatsEnabled();
}

// Any other mode, kCommitNoWait included, returns at once. The buffer must already be committed,
// or the wait would have nothing to end it.
void Wait(MTLCommandBuffer* buffer, int mode)
{
    if (mode == MetalCommandContext::kCommitWaitCompleted)
        buffer->waitUntilCompleted();
    else if (mode == MetalCommandContext::kCommitWaitScheduled)
        buffer->waitUntilScheduled();
}
}

MTLCommandQueue* GetMetalCurrentCommandQueue()
{
    return g_CurrentQueue.get();
}

// Example: action 2 with a resolve texture on a non-memoryless attachment gives
// StoreAndMultisampleResolve where memoryless storage is supported and MultisampleResolve where it
// is not.
MTLStoreAction GetMetalStoreAction(int action, uint32_t resolveRequest, MTLStorageMode storageMode, bool hasResolveTexture,
                                   bool resolveFlag)
{
    const bool memoryless = GetGraphicsCaps().metal.memorylessStorage;
    // Without memoryless storage, single-sample rendering went straight into
    // the resolve target, whose contents must be kept.
    if ((resolveRequest & kMetalResolveRequestSingleSample) != 0 && !memoryless)
        action = 0;
    if (hasResolveTexture)
    {
        // A memoryless attachment has no memory to store samples in, so the resolve is all that
        // can be kept. Action 3 drops the samples but still fills the resolve texture.
        if (storageMode == MTLStorageModeMemoryless || action == 3)
            return MTLStoreActionMultisampleResolve;
        if (resolveFlag || action == 0 || action == 2)
            return memoryless ? MTLStoreActionStoreAndMultisampleResolve : MTLStoreActionMultisampleResolve;
        return action == 1 ? MTLStoreActionMultisampleResolve : MTLStoreActionDontCare;
    }
    // With nothing to resolve into, action 1 stores the attachment itself; 3 and values out of
    // range discard it.
    return action >= 0 && action <= 2 ? MTLStoreActionStore : MTLStoreActionDontCare;
}

// Metal calls this on a thread of its own once the buffer has completed, which is when the GPU
// start and end times are valid. Hence the lock around the device's timing data.
void MetalGpuTimeHandler(MTLCommandBuffer* commandBuffer)
{
    GfxDeviceMetal* device = GetMetalDeviceObject();
    FrameTimingManager* timing = device != nullptr ? device->GetFrameTimingManager() : nullptr;
    if (timing == nullptr || commandBuffer == nullptr)
        return;
    Mutex::AutoLock lock(timing->GetMutex());
    device->AddGpuTime(commandBuffer->GPUEndTime() - commandBuffer->GPUStartTime());
}

void MetalCommandContext::Init(MetalScratchBuffer* constantScratch)
{
    Destroy();
    m_ConstantBuffers.Init(constantScratch);
}

// Commits nothing: recorded work that should still run has to go through Commit first.
void MetalCommandContext::Destroy()
{
    m_ConstantBuffers.Destroy();
    m_PassDescriptor.reset();
    m_RenderEncoder.reset();
    m_ComputeEncoder.reset();
    m_CommandBuffer.reset();
    m_EarlyCommandBuffer.reset();
    m_InRenderPass = false;
    m_RendersToBackBuffer = false;
}

void MetalCommandContext::EnsureCommandBuffer()
{
    IVRDevice* vr = GetVRDevice();
    // Reads the flag BeginRenderEncoder sets, so that flag must be up to date before this call.
    const bool drawableQueue = vr != nullptr && vr->RendersThroughOwnQueue() && m_RendersToBackBuffer;
    MTLCommandQueue* queue = MainDisplayQueue(drawableQueue);
    // A command buffer stays with the queue that created it, so a change of queue means submitting
    // the open buffer and starting another.
    if (g_CurrentQueue && m_CommandBuffer && queue != g_CurrentQueue.get())
    {
        // Work pending on the old queue goes first; state is applied anew on
        // the new one.
        if (GfxDeviceMetal* device = GetMetalDeviceObject())
            device->InvalidateState();
        Commit(kCommitNoWait);
    }
    g_CurrentQueue = MTLRef<MTLCommandQueue>(queue);
    if (!m_CommandBuffer)
        CreateCommandBuffer();
}

void MetalCommandContext::CreateCommandBuffer()
{
    if (!g_CurrentQueue)
        return;
    m_CommandBuffer = MTLRef<MTLCommandBuffer>(g_CurrentQueue->commandBuffer());
    // Metal accepts completion handlers only before the commit, so the handler is added at
    // creation.
    if (m_CommandBuffer && FrameTimingStatsEnabled())
        m_CommandBuffer->addCompletedHandler(&MetalGpuTimeHandler);
}

void MetalCommandContext::Commit(int mode)
{
    if (!m_CommandBuffer)
        return;
    // Metal does not allow a commit while an encoder is open on the buffer, and this one may be on
    // either buffer.
    EndComputeEncoder();
    m_ConstantBuffers.ReleaseRanges();
    if (m_EarlyCommandBuffer)
    {
        m_EarlyCommandBuffer->commit();
        Wait(m_EarlyCommandBuffer.get(), mode);
    }
    m_CommandBuffer->enqueue();
    m_CommandBuffer->commit();
    Wait(m_CommandBuffer.get(), mode);
    m_CommandBuffer.reset();
    m_EarlyCommandBuffer.reset();
}

MTLRenderCommandEncoder* MetalCommandContext::BeginRenderEncoder(MTLRenderPassDescriptor* descriptor)
{
    m_PassDescriptor = MTLRef<MTLRenderPassDescriptor>(descriptor);
    GfxDeviceMetal* device = GetMetalDeviceObject();
    // Must come before EnsureCommandBuffer, which chooses the queue by this flag.
    m_RendersToBackBuffer = descriptor != nullptr && device != nullptr && descriptor->colorAttachments[0].texture &&
                            descriptor->colorAttachments[0].texture.get() == device->GetBackBufferColor().texture;
    // Starting values only: SetColorResolveFlag can change them during the pass, and
    // EndRenderEncoder reads the final ones.
    for (NSUInteger i = 0; i < kMTLMaxColorAttachments; ++i)
        m_ResolveFlags[i] = descriptor != nullptr && descriptor->colorAttachments[i].resolveTexture;
    EnsureCommandBuffer();
    if (!m_CommandBuffer || descriptor == nullptr)
        return nullptr;
    m_RenderEncoder = MTLRef<MTLRenderCommandEncoder>(m_CommandBuffer->renderCommandEncoderWithDescriptor(descriptor));
    m_InRenderPass = m_RenderEncoder.get() != nullptr;
    return m_RenderEncoder.get();
}

void MetalCommandContext::EndRenderEncoder()
{
    if (m_RenderEncoder && m_PassDescriptor && GetGraphicsCaps().metal.deferredStoreActions)
    {
        // Store actions left open at pass start are settled now, when the
        // pass's resolve needs are known.
        for (NSUInteger i = 0; i < kMTLMaxColorAttachments; ++i)
        {
            const MTLRenderPassColorAttachmentDescriptor& attachment = m_PassDescriptor->colorAttachments[i];
            // Metal lets the encoder set a store action only where the descriptor left it unknown,
            // and needs it set before endEncoding.
            if (attachment.texture && attachment.storeAction == MTLStoreActionUnknown)
                m_RenderEncoder->setColorStoreAction(GetMetalStoreAction(m_StoreSetup.colorStoreActions[i], m_StoreSetup.colorResolveRequests[i],
                                                                         attachment.texture->storageMode(),
                                                                         attachment.resolveTexture.get() != nullptr, m_ResolveFlags[i]),
                                                     i);
        }
        // The setup has no stencil action of its own, so stencil follows depth: both are dropped
        // for action 3.
        const bool depthDiscarded = m_StoreSetup.depthStoreAction == 3;
        const MTLRenderPassDepthAttachmentDescriptor& depth = m_PassDescriptor->depthAttachment;
        if (depth.texture && depth.storeAction == MTLStoreActionUnknown)
            m_RenderEncoder->setDepthStoreAction(depth.resolveTexture ? MTLStoreActionMultisampleResolve
                                                 : depthDiscarded     ? MTLStoreActionDontCare
                                                                      : MTLStoreActionStore);
        const MTLRenderPassStencilAttachmentDescriptor& stencil = m_PassDescriptor->stencilAttachment;
        if (stencil.texture && stencil.storeAction == MTLStoreActionUnknown)
            m_RenderEncoder->setStencilStoreAction(depthDiscarded ? MTLStoreActionDontCare : MTLStoreActionStore);
    }
    m_PassDescriptor.reset();
    if (m_RenderEncoder)
        m_RenderEncoder->endEncoding();
    m_RenderEncoder.reset();
    m_InRenderPass = false;
    // Runs after the encoder is closed, so the hook may open an encoder of its own on the command
    // buffer.
    if (m_EndOfPassHook != nullptr)
        m_EndOfPassHook(m_EndOfPassArgument);
    if (m_SplitCommitPending)
    {
        // Cleared before the commit so that the request is carried out once.
        m_SplitCommitPending = false;
        Commit(kCommitNoWait);
        EnsureCommandBuffer();
    }
}

MTLComputeCommandEncoder* MetalCommandContext::GetComputeEncoder()
{
    // An encoder that is already open is reused, even one on the frame's buffer; the early buffer
    // comes in only when none is open.
    if (m_ComputeEncoder)
        return m_ComputeEncoder.get();
    if (!m_EarlyCommandBuffer)
    {
        if (!g_CurrentQueue)
            EnsureCommandBuffer();
        if (!g_CurrentQueue)
            return nullptr;
        // Enqueued now, ahead of the frame's buffer, so its work runs first
        // even when encoded inside an open render pass.
        m_EarlyCommandBuffer = MTLRef<MTLCommandBuffer>(g_CurrentQueue->commandBuffer());
        m_EarlyCommandBuffer->enqueue();
        if (FrameTimingStatsEnabled())
            m_EarlyCommandBuffer->addCompletedHandler(&MetalGpuTimeHandler);
    }
    return BeginComputeEncoder(m_EarlyCommandBuffer.get());
}

// While an encoder is open it is returned and the argument is ignored, whichever buffer it belongs
// to.
MTLComputeCommandEncoder* MetalCommandContext::BeginComputeEncoder(MTLCommandBuffer* commandBuffer)
{
    if (!m_ComputeEncoder && commandBuffer != nullptr)
        m_ComputeEncoder = MTLRef<MTLComputeCommandEncoder>(commandBuffer->computeCommandEncoder());
    return m_ComputeEncoder.get();
}

MTLComputeCommandEncoder* MetalCommandContext::BeginComputeEncoder()
{
    EnsureCommandBuffer();
    return BeginComputeEncoder(m_CommandBuffer.get());
}

void MetalCommandContext::EndComputeEncoder()
{
    if (m_ComputeEncoder)
        m_ComputeEncoder->endEncoding();
    m_ComputeEncoder.reset();
}

// The context keeps no reference to this encoder: the caller must end it before another encoder
// starts on the same buffer or the buffer is committed.
MTLBlitCommandEncoder* MetalCommandContext::GetBlitEncoder()
{
    EnsureCommandBuffer();
    return m_CommandBuffer ? m_CommandBuffer->blitCommandEncoder() : nullptr;
}

void MetalCommandContext::SetEndOfPassHook(EndOfPassHook hook, void* argument)
{
    m_EndOfPassHook = hook;
    m_EndOfPassArgument = argument;
}

extern "C" MTLCommandBuffer* ZeruzCurrentMTLCommandBuffer()
{
    GfxDeviceMetal* device = GetMetalDeviceObject();
    MTLCommandBuffer* buffer = device != nullptr ? device->GetCommandContext().GetCommandBuffer() : nullptr;
    if (buffer == nullptr)
        return nullptr;
    // The extra reference keeps the buffer alive until the caller's autorelease pool drains, even
    // if a commit drops the context's own.
    buffer->retain();
    return MTLAutorelease(buffer);
}
