// The Metal device's render passes: the current render-target setup, the
// pass started from it at the first need of an encoder (clears with no pass
// open become its load actions), viewport and scissor, discards and
// resolves.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalFormatMapping.h"
#include "Runtime/GfxDevice/metal/TextureBindingsMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"

#include <algorithm>
#include <cstring>

namespace
{
// Keeps the bound targets in m_Targets and opens a Metal encoder for them only when something
// needs one. SetRenderTargets and BeginRenderPass go through MetalSetRenderTargetsImpl, which ends
// the open pass, stores the new setup with its pending clear values and resets the viewport.
// MetalStartRenderPass later turns that state into a pass descriptor, either for
// MetalEnsureRenderPass or for a Clear that covers the whole target. Viewport and scissor calls
// record a rect and send it on only if an encoder is open; starting a pass sends the recorded
// rects again. Discards edit the store actions in m_Targets, while the resolves end the encoder
// before they blit.
bool SameTargets(const RenderTargetSetup& a, const RenderTargetSetup& b)
{
    if (a.colorCount != b.colorCount || a.depth != b.depth || a.mipLevel != b.mipLevel || a.cubemapFace != b.cubemapFace ||
        a.depthSlice != b.depthSlice)
        return false;
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        if (a.color[i] != b.color[i])
            return false;
    return true;
}

RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

bool Memoryless()
{
    return GetGraphicsCaps().metal.memorylessStorage;
}

// The request is ignored where the device has memoryless storage. Pass setup and
// UpdateRenderPassAttachmentFormats both ask here, so the sample count reported for pipelines
// follows the texture the pass renders into.
bool SingleSampleRequested(const RenderSurfaceMetal& s)
{
    return (s.resolveRequest & kMetalResolveRequestSingleSample) != 0 && !Memoryless();
}

MTLLoadAction LoadActionOf(uint8_t action)
{
    // Anything that is neither DontCare nor Clear becomes Load, so an unknown value keeps the
    // contents rather than losing them.
    return action == kLoadActionDontCare ? MTLLoadActionDontCare : action == kLoadActionClear ? MTLLoadActionClear : MTLLoadActionLoad;
}

// Level, slice and depth plane of an attachment for the setup's mip, face
// and slice.
void MetalSetupAttachment(MTLRenderPassAttachmentDescriptor& attachment, const RenderSurfaceBase& surface, int mip, int face, int slice,
                          const MTLTexture* texture)
{
    // Clamped to the levels the texture has: with 5 levels, mip 7 gives level 4 and mip -1 gives
    // level 0. Without a texture the level is 0.
    attachment.level = texture == nullptr ? 0 : static_cast<NSUInteger>(std::clamp<int>(mip, 0, static_cast<int>(texture->mipmapLevelCount()) - 1));
    attachment.slice = 0;
    attachment.depthPlane = 0;
    // Only one of slice and depthPlane is set, depending on the dimension; the other stays 0.
    // Negative values become 0, which matters because BeginRenderPass can decode a face or slice
    // of -1 and a cast to NSUInteger would make that a huge index.
    switch (surface.dim)
    {
        case 5:
        case 6:
            attachment.slice = static_cast<NSUInteger>(std::max(slice, 0));
            break;
        case 3:
            attachment.depthPlane = static_cast<NSUInteger>(std::max(slice, 0));
            break;
        case 4:
            attachment.slice = static_cast<NSUInteger>(std::clamp(face, 0, 5));
            break;
        default:
            break;
    }
}

// The size the viewport and scissor reset to: the scaled size when set.
void TargetSize(const RenderSurfaceBase* surface, int& width, int& height)
{
    width = height = 0;
    if (surface == nullptr)
        return;
    // Both scaled sides must be non-zero; if one is 0 the full size is used for both.
    if (surface->scaledWidth != 0 && surface->scaledHeight != 0)
    {
        width = surface->scaledWidth;
        height = surface->scaledHeight;
    }
    else
    {
        width = surface->width;
        height = surface->height;
    }
}
} // namespace

void GfxDeviceMetal::SetRenderTargets(const RenderTargetSetup& setup)
{
    // Load and store actions and clear values take no part in this comparison, so a setup that
    // differs only in them goes down the merge path and does not end the open pass.
    if (!SameTargets(setup, m_Targets))
    {
        // A switch of targets is counted, as every device counts it.
        ++m_FrameStats.stateChanges.count;
        MetalSetRenderTargetsImpl(setup, nullptr, nullptr);
        // Each change of targets may start a new command buffer.
        CommitFrame();
        return;
    }
    // The same targets: the open pass stays; a discard made meanwhile
    // survives the merge.
    RenderTargetSetup merged = setup;
    for (int i = 0; i < merged.colorCount && i < kMaxColorRenderTargets; ++i)
        if (m_Targets.colorStoreAction[i] == kStoreActionDontCare)
            merged.colorStoreAction[i] = kStoreActionDontCare;
    if (m_Targets.depthStoreAction == kStoreActionDontCare)
        merged.depthStoreAction = kStoreActionDontCare;
    // Only DontCare store actions are carried over; everything else, load actions included, comes
    // from the new setup. The new load actions matter only once another pass is started from
    // m_Targets.
    m_Targets = merged;
}

void GfxDeviceMetal::MetalSetRenderTargetsImpl(const RenderTargetSetup& setup, const GfxColor* clearColors, const float* depthStencilClear)
{
    if (!GetGraphicsCaps().metal.family3v2Flags[0] && !GetGraphicsCaps().metal.depthResolve)
    {
        // Without the third GPU family a multisampled surface leaving the
        // targets drops its request for single-sample rendering.
        for (int i = 0; i < m_Targets.colorCount && i < kMaxColorRenderTargets; ++i)
        {
            RenderSurfaceMetal* s = AsMetal(m_Targets.color[i]);
            // The test goes slot by slot against the incoming setup, so it has to run while
            // m_Targets still holds the old one.
            if (s != nullptr && s->samples > 1 && (i >= setup.colorCount || setup.color[i] != s))
                s->resolveRequest = 0;
        }
        RenderSurfaceMetal* d = AsMetal(m_Targets.depth);
        if (d != nullptr && d->samples > 1 && setup.depth != d)
            d->resolveRequest = 0;
    }
    // Must come before m_Targets is replaced: ending the pass generates mips for the surfaces it
    // finds there. With false it also points m_Targets at the back buffers, which the next line
    // overwrites.
    MetalEndPendingBlits(false);
    m_Targets = setup;
    // Reads the size and mip level from m_Targets, hence after the assignment.
    MetalResetViewportToTarget();
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        m_PendingColors[i] = clearColors != nullptr && i < setup.colorCount ? clearColors[i] : GfxColor();
    // Depth is held unreversed: the default 0.0 reaches the attachment as 1.0 - 0.0 = 1.0. The
    // array carries depth first, then stencil as a float.
    m_PendingDepth = depthStencilClear != nullptr ? depthStencilClear[0] : 0.0f;
    m_PendingStencil = depthStencilClear != nullptr ? static_cast<uint32_t>(depthStencilClear[1]) : 0;
}

// Bits 1, 2 and 4 of clearFlags force a clear of colour, depth and stencil with the arguments
// given. An aspect whose bit is off uses the load action of m_Targets and the pending clear value
// instead. The method can return without an encoder, so code that follows must check
// GetRenderEncoder.
void GfxDeviceMetal::MetalStartRenderPass(uint32_t clearFlags, const GfxColor& color, uint32_t stencil, float depth)
{
    MTLDevice* device = GetMetalMTLDevice();
    if (device == nullptr)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool deferred = caps.metal.deferredStoreActions;
    MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::Adopt(new MTLRenderPassDescriptor());
    MetalPassStoreSetup storeSetup;
    bool resolving[kMTLMaxColorAttachments] = {};
    for (int i = 0; i < m_Targets.colorCount && i < kMTLMaxColorAttachments; ++i)
    {
        RenderSurfaceMetal* s = AsMetal(m_Targets.color[i]);
        if (s == nullptr || s->texture == nullptr)
            continue;
        MTLTexture* explicitResolve = nullptr;
        if (s->resolveSurface != nullptr)
            explicitResolve = GetTextureMetal(s->resolveSurface->textureID);
        MTLTexture* resolveTarget = nullptr;
        // Only a multisampled surface gets a resolve target. An explicit resolve surface wins;
        // failing that, the surface's own resolved texture is used unless its flags rule it out.
        if (s->samples > 1)
            resolveTarget = explicitResolve != nullptr ? explicitResolve
                            : (s->flags & kMetalSurfaceNoDepthResolve) != 0 ? nullptr
                                                                             : s->resolvedOrStencilTexture;
        MTLTexture* target = s->texture;
        if (s->pendingLayer != nullptr && GetMetalPlatformHooks().nextDrawableTexture != nullptr)
        {
            // The drawable stands in for the texture the frame ends in.
            if (MTLTexture* drawable = GetMetalPlatformHooks().nextDrawableTexture(s->pendingLayer))
            {
                // A surface with a separate resolved texture gets the drawable there and keeps its
                // own texture for rendering; otherwise the drawable replaces the texture itself.
                MTLTexture*& slot = s->resolvedOrStencilTexture != nullptr ? s->resolvedOrStencilTexture : s->texture;
                MTLTexture* old = slot;
                // Retain before release: if the slot already held this same texture, releasing
                // first could drop its last reference.
                slot = MTLRetain(drawable);
                MTLRelease(old);
                (resolveTarget != nullptr ? resolveTarget : target) = drawable;
                // Cleared so that later passes of the frame go on using the texture now in the
                // slot instead of asking for another drawable.
                s->pendingLayer = nullptr;
                m_FrameTookDrawable = true;
            }
        }
        if (resolveTarget != nullptr && SingleSampleRequested(*s))
        {
            // Rendered straight into the single-sample texture.
            target = resolveTarget;
            resolveTarget = nullptr;
        }
        MTLRenderPassColorAttachmentDescriptor& a = pass->colorAttachments[i];
        a.texture = MTLRef<MTLTexture>(target);
        MetalSetupAttachment(a, *s, m_Targets.mipLevel, m_Targets.cubemapFace, m_Targets.depthSlice, target);
        // A colour clear flag applies to every bound colour attachment with one colour; without it
        // each attachment has its own pending colour.
        const GfxColor& c = (clearFlags & 1) != 0 ? color : m_PendingColors[i];
        a.clearColor = MTLClearColorMake(c.r, c.g, c.b, c.a);
        a.loadAction = (clearFlags & 1) != 0 ? MTLLoadActionClear : LoadActionOf(m_Targets.colorLoadAction[i]);
        // With deferred store actions the real choice is made later. Metal requires an Unknown
        // action to be settled before the encoder ends, and storeSetup gives the context the
        // values for that.
        a.storeAction = deferred ? MTLStoreActionUnknown
                                 : GetMetalStoreAction(m_Targets.colorStoreAction[i], s->resolveRequest, target->storageMode(),
                                                       resolveTarget != nullptr, false);
        MTLTexture* resolveTexture = resolveTarget != nullptr    ? resolveTarget
                                     : explicitResolve != nullptr ? explicitResolve
                                                                  : s->resolvedOrStencilTexture;
        // Rendering straight into it, the texture is not its own resolve.
        if (resolveTexture != target)
            a.resolveTexture = MTLRef<MTLTexture>(resolveTexture);
        // Follows resolveTarget, not a.resolveTexture: the attachment may carry a resolve texture
        // from the fallbacks above while no resolve is meant for this pass.
        resolving[i] = resolveTarget != nullptr;
        storeSetup.colorStoreActions[i] = m_Targets.colorStoreAction[i];
        storeSetup.colorResolveRequests[i] = s->resolveRequest;
    }

    RenderSurfaceMetal* d = AsMetal(m_Targets.depth);
    // A depth surface with colorSurface set adds neither a depth nor a stencil attachment.
    if (d != nullptr && d->colorSurface == 0)
    {
        const bool single = SingleSampleRequested(*d);
        // The single-sample depth texture is made on first use, then kept on the surface and
        // reused by later passes. It matches the multisampled texture in size, because it takes
        // its place as the attachment.
        if (d->samples > 1 && single && d->depthResolveTexture == nullptr && d->texture != nullptr)
        {
            MTLRef<MTLTextureDescriptor> one = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
            one->width = d->texture->width();
            one->height = d->texture->height();
            one->pixelFormat = MTLPixelFormatDepth32Float;
            one->usage = static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
            one->storageMode = MTLStorageModePrivate;
            d->depthResolveTexture = device->newTextureWithDescriptor(one.get());
            if (d->depthFormat == 0)
                d->depthFormat = 2;
        }
        const bool discard = m_Targets.depthStoreAction == kStoreActionDontCare;
        const bool resolveDepth = !single && caps.metal.depthResolve && !Memoryless();
        if (d->texture != nullptr)
        {
            MTLTexture* t = single && d->depthResolveTexture != nullptr ? d->depthResolveTexture : d->texture;
            MTLRenderPassDepthAttachmentDescriptor& a = pass->depthAttachment;
            a.texture = MTLRef<MTLTexture>(t);
            MetalSetupAttachment(a, *d, m_Targets.mipLevel, m_Targets.cubemapFace, m_Targets.depthSlice, t);
            // The back end works with a reversed depth range.
            a.clearDepth = 1.0 - ((clearFlags & 2) != 0 ? depth : m_PendingDepth);
            a.loadAction = (clearFlags & 2) != 0 ? MTLLoadActionClear : LoadActionOf(m_Targets.depthLoadAction);
            a.storeAction = discard ? MTLStoreActionDontCare : MTLStoreActionStore;
            // Replaces the plain store action, a discard included. When single-sample rendering is
            // on, resolveDepth is false, since the pass already renders into depthResolveTexture
            // and has nothing to resolve.
            if (d->depthResolveTexture != nullptr && resolveDepth)
            {
                a.storeAction = MTLStoreActionMultisampleResolve;
                a.resolveTexture = MTLRef<MTLTexture>(d->depthResolveTexture);
            }
            // Has to stay last, as it overrides both the plain and the resolve action chosen
            // above.
            if (deferred)
                a.storeAction = MTLStoreActionUnknown;
        }
        // On a depth surface this field holds the stencil texture. Stencil has no load or store
        // action of its own and follows those of depth.
        if (d->resolvedOrStencilTexture != nullptr)
        {
            MTLTexture* t = single && d->stencilResolveTexture != nullptr ? d->stencilResolveTexture : d->resolvedOrStencilTexture;
            MTLRenderPassStencilAttachmentDescriptor& a = pass->stencilAttachment;
            a.texture = MTLRef<MTLTexture>(t);
            MetalSetupAttachment(a, *d, m_Targets.mipLevel, m_Targets.cubemapFace, m_Targets.depthSlice, t);
            a.clearStencil = (clearFlags & 4) != 0 ? stencil : m_PendingStencil;
            a.loadAction = (clearFlags & 4) != 0 ? MTLLoadActionClear : LoadActionOf(m_Targets.depthLoadAction);
            a.storeAction = discard ? MTLStoreActionDontCare : MTLStoreActionStore;
            // The single-sample stencil texture starts the pass cleared, whatever load action was
            // asked for, with the clearStencil value chosen above.
            if (d->stencilResolveTexture != nullptr && single && caps.metal.depthResolve && !Memoryless())
                a.loadAction = MTLLoadActionClear;
            if (deferred)
                a.storeAction = MTLStoreActionUnknown;
        }
    }
    storeSetup.depthStoreAction = m_Targets.depthStoreAction;

    // Metal makes no encoder without an attachment (a back buffer with no
    // drawable yet): nothing starts.
    bool anyAttachment = pass->depthAttachment.texture || pass->stencilAttachment.texture;
    for (const MTLRenderPassColorAttachmentDescriptor& a : pass->colorAttachments)
        anyAttachment = anyAttachment || a.texture;
    if (!anyAttachment)
        return;
    // The context keeps the encoder; the framework's autoreleased reference
    // goes with this pool, also where no command loop provides one.
    MTLAutoreleasePool pool;
    m_Context.EnsureCommandBuffer();
    // A Metal command buffer allows one open encoder at a time, so compute has to end before the
    // render encoder is made.
    m_Context.EndComputeEncoder();
    m_Context.SetPassStoreSetup(storeSetup);
    MTLRenderCommandEncoder* encoder = m_Context.BeginRenderEncoder(pass.get());
    for (int i = 0; i < kMTLMaxColorAttachments; ++i)
        m_Context.SetColorResolveFlag(i, resolving[i]);
    if (encoder == nullptr)
        return;
    // A new Metal encoder inherits nothing from the one before. Bindings are applied again, cached
    // state is invalidated and the viewport is sent anew; skipping one of these would leave draws
    // running with the encoder's defaults.
    m_TextureBindings->ApplyBindings(1, 1, encoder, true);
    m_TextureBindings->ApplyBindings(2, 2, encoder, true);
    InvalidateState();
    m_PassFormatsIndex = UpdateRenderPassAttachmentFormats(m_Targets);
    MetalApplyViewport();
    // No else branch is needed: a fresh encoder's scissor already spans the whole attachment.
    if (m_ScissorEnabled)
        MetalApplyScissor();
}

void GfxDeviceMetal::MetalEnsureRenderPass()
{
    // With flags 0 the colour, stencil and depth arguments go unused, and load actions and pending
    // clears decide. An encoder may still be absent afterwards, for instance when there is no
    // attachment.
    if (m_Context.GetRenderEncoder() == nullptr)
        MetalStartRenderPass(0, GfxColor(), 0, 1.0f);
}

bool GfxDeviceMetal::MetalClearCoversTarget() const
{
    int w = 0, h = 0;
    // Measures the depth surface when no colour target is bound.
    TargetSize(m_Targets.color[0] != nullptr ? m_Targets.color[0] : m_Targets.depth, w, h);
    // Sized as the viewport resets to.
    w >>= std::max(m_Targets.mipLevel, 0);
    h >>= std::max(m_Targets.mipLevel, 0);
    // A 1024x512 target at mip 1 measures 512x256: a viewport of {0, 0, 512, 256} covers it, one
    // of width 511 does not. A rect that reaches beyond the edges counts as covering.
    const auto covers = [w, h](const RectInt& r) { return r.x <= 0 && r.y <= 0 && r.x + r.width >= w && r.y + r.height >= h; };
    return covers(m_Viewport) && (!m_ScissorEnabled || covers(m_Scissor));
}

void GfxDeviceMetal::Clear(uint32_t clearFlags, const GfxColor& color, float depth, uint32_t stencil)
{
    if (m_Context.GetRenderEncoder() == nullptr && MetalClearCoversTarget())
    {
        // Aspects missing from clearFlags are not touched by this clear: with flag 1 alone, depth
        // and stencil still begin with the load action of the setup.
        MetalStartRenderPass(clearFlags, color, stencil, depth);
        return;
    }
    if (m_Context.GetRenderEncoder() == nullptr)
    {
        // A load action would clear the whole target: the pass keeps what
        // lies outside the viewport, and the clear is drawn inside it.
        for (int i = 0; i < m_Targets.colorCount && i < kMaxColorRenderTargets; ++i)
            if (m_Targets.colorLoadAction[i] == kLoadActionDontCare)
                m_Targets.colorLoadAction[i] = kLoadActionLoad;
        // Only DontCare is changed. A Clear load action stays, so the whole target first gets its
        // pending clear value and the smaller clear is drawn over it.
        if (m_Targets.depthLoadAction == kLoadActionDontCare)
            m_Targets.depthLoadAction = kLoadActionLoad;
        MetalEnsureRenderPass();
    }
    // Reached with a pass already open, where load actions come too late, or with one just started
    // for a partial clear.
    GfxDeviceMetalBase::Clear(clearFlags, color, depth, stencil);
}

void GfxDeviceMetal::MetalEndPendingBlits(bool keep)
{
    // Without an open pass nothing happens at all, so m_Targets stays as it is even when keep is
    // false.
    if (m_Context.GetRenderEncoder() == nullptr)
        return;
    m_Context.EndRenderEncoder();
    for (int i = 0; i < m_Targets.colorCount && i < kMaxColorRenderTargets; ++i)
    {
        RenderSurfaceMetal* s = AsMetal(m_Targets.color[i]);
        constexpr uint32_t kGenerateMips = kMetalSurfaceMipLevels | (1u << 7);
        MTLAutoreleasePool pool;
        // Both bits of kGenerateMips must be set, hence the comparison with the mask rather than
        // with zero. The render encoder ended above, since a blit encoder cannot be open beside
        // it.
        if (s != nullptr && s->texture != nullptr && (s->flags & kGenerateMips) == kGenerateMips)
            if (MTLBlitCommandEncoder* blit = m_Context.GetBlitEncoder())
            {
                blit->generateMipmapsForTexture(s->texture);
                blit->endEncoding();
            }
    }
    if (!keep)
    {
        m_Targets.colorCount = 1;
        m_Targets.color[0] = &s_BackBufferColor;
        for (int i = 1; i < kMaxColorRenderTargets; ++i)
            m_Targets.color[i] = nullptr;
        m_Targets.depth = &s_BackBufferDepth;
        m_Targets.mipLevel = 0;
    }
    // Runs for keep true as well: ending a pass here drops the recorded viewport and scissor rects
    // in favour of the full target.
    MetalResetViewportToTarget();
}

void GfxDeviceMetal::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceMetalBase::SetBackBufferColorDepthSurface(color, depth);
    MetalEndPendingBlits(false);
}

// ---- viewport and scissor ----

void GfxDeviceMetal::MetalResetViewportToTarget()
{
    int w = 0, h = 0;
    TargetSize(m_Targets.color[0], w, h);
    // Only records the rects; the next pass start sends them. A 1920x1080 target at mip 2 gives
    // 480x270.
    w >>= std::max(m_Targets.mipLevel, 0);
    h >>= std::max(m_Targets.mipLevel, 0);
    m_Viewport = RectInt{0, 0, w, h};
    m_Scissor = m_Viewport;
}

void GfxDeviceMetal::MetalResetScissorToTarget()
{
    int w = 0, h = 0;
    TargetSize(m_Targets.color[0], w, h);
    m_Scissor = RectInt{0, 0, w, h};
    // Reaches the encoder only while m_ScissorEnabled is set, which is why DisableScissor calls
    // this method before it clears the flag.
    MetalApplyScissor();
}

void GfxDeviceMetal::MetalApplyViewport()
{
    // With no encoder open the call does nothing and loses nothing, because MetalStartRenderPass
    // applies m_Viewport itself.
    if (MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder())
        encoder->setViewport(MTLViewport{double(m_Viewport.x), double(m_Viewport.y), double(m_Viewport.width), double(m_Viewport.height), 0.0, 1.0});
}

void GfxDeviceMetal::MetalApplyScissor()
{
    MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder();
    if (encoder == nullptr || !m_ScissorEnabled)
        return;
    // The fields of MTLScissorRect are unsigned, so a negative value would turn into an enormous
    // one without the clamp.
    encoder->setScissorRect(MTLScissorRect{static_cast<NSUInteger>(std::max(m_Scissor.x, 0)), static_cast<NSUInteger>(std::max(m_Scissor.y, 0)),
                                           static_cast<NSUInteger>(std::max(m_Scissor.width, 0)),
                                           static_cast<NSUInteger>(std::max(m_Scissor.height, 0))});
}

void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    RectInt flipped = rect;
    FlipRectForSurface(m_Targets.color[0], flipped);
    // In stereo mode 1 the rect is dropped and m_Viewport stays as it was; SetStereoViewport has
    // no such check and sets it there.
    if (GetStereoState().GetStereoRenderingMode() == 1)
        return;
    m_Viewport = flipped;
    MetalApplyViewport();
}

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    // Set before MetalApplyScissor, which returns early while the flag is off.
    m_ScissorEnabled = true;
    RectInt flipped = rect;
    FlipRectForSurface(m_Targets.color[0], flipped);
    m_Scissor = flipped;
    MetalApplyScissor();
}

// Metal has no switch for the scissor test, so turning it off means setting a rect as large as the
// target.
void GfxDeviceMetal::DisableScissor()
{
    // The full target first, while scissor still applies.
    MetalResetScissorToTarget();
    m_ScissorEnabled = false;
}

void GfxDeviceMetal::SetStereoViewport(const RectInt& rect)
{
    // Taken as given, without the flip that SetViewport makes.
    m_Viewport = rect;
    MetalApplyViewport();
}

void GfxDeviceMetal::EnableStereoScissor(const RectInt&, const RectInt&)
{
    // Both rects are ignored and nothing is sent to the encoder; the rect in force comes from
    // SetStereoScissorRect.
    m_ScissorEnabled = true;
}

void GfxDeviceMetal::SetStereoScissorRect(const RectInt& rect)
{
    RectInt flipped = rect;
    FlipRectForSurface(m_Targets.color[0], flipped);
    // Does not turn scissoring on: while it is off the rect is only recorded.
    m_Scissor = flipped;
    MetalApplyScissor();
}

// ---- discards and resolves ----

void GfxDeviceMetal::MetalMarkSurfaceDiscarded(const RenderSurfaceBase* surface)
{
    // Changes nothing for a surface that is not bound. The mark outlasts a repeated
    // SetRenderTargets with the same targets, and goes when other targets are set.
    for (int i = 0; i < m_Targets.colorCount && i < kMaxColorRenderTargets; ++i)
        if (m_Targets.color[i] == surface)
            m_Targets.colorStoreAction[i] = kStoreActionDontCare;
    if (m_Targets.depth == surface)
        m_Targets.depthStoreAction = kStoreActionDontCare;
}

void GfxDeviceMetal::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // Set on the surface itself, so it applies whether or not the surface is bound at the moment.
    surface->loadAction = kLoadActionDontCare;
    MetalMarkSurfaceDiscarded(surface);
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    RenderSurfaceMetal* src = AsMetal(source);
    RenderSurfaceMetal* dst = AsMetal(destination);
    if (src == nullptr || dst == nullptr)
        return;
    // Prefers the single-sample result; a surface without one is read from its own texture.
    MTLTexture* from = src->resolvedOrStencilTexture != nullptr ? src->resolvedOrStencilTexture : src->texture;
    // Makes the destination share the texture instead of copying it: retained for dst before the
    // old one is released, then registered under dst's ID so that lookups by ID find the new
    // texture. An ID of 0 means there is nothing to register.
    auto adopt = [dst](MTLTexture* texture) {
        MTLTexture* old = dst->texture;
        dst->texture = MTLRetain(texture);
        MTLRelease(old);
        if (dst->textureID.m_ID != 0)
            RegisterTextureMetal(dst->textureID, texture);
    };
    if ((src->flags & kMetalSurfaceMemoryless) != 0)
    {
        // Its contents live only in the resolved texture.
        adopt(from);
        return;
    }
    if (src->resolveSurface != nullptr)
    {
        // The pass resolved into the resolve target's texture already.
        for (int i = 0; i < m_Targets.colorCount && i < kMaxColorRenderTargets; ++i)
            if (m_Targets.color[i] == src)
                if (MTLTexture* resolved = GetTextureMetal(src->resolveSurface->textureID))
                {
                    adopt(resolved);
                    break;
                }
        // Returns without a blit in every case; if the source is not among the current targets,
        // the destination keeps its texture.
        return;
    }
    // The flags must reach the context before the encoder ends, as a deferred store action has to
    // be settled by then.
    for (int i = 0; i < m_Targets.colorCount && i < kMaxColorRenderTargets; ++i)
        if (m_Targets.color[i] == src)
            m_Context.SetColorResolveFlag(i, true);
    // Ends the encoder alone: m_Targets and the viewport stay, no mips are generated, and the next
    // MetalEnsureRenderPass opens a new pass on the same targets.
    if (m_Context.GetRenderEncoder() != nullptr)
        m_Context.EndRenderEncoder();
    if (from == nullptr || dst->texture == nullptr)
        return;
    MTLAutoreleasePool pool;
    if (MTLBlitCommandEncoder* blit = m_Context.GetBlitEncoder())
    {
        // Copies level 0 of slice 0 at the source's size. A Metal blit copies samples and does not
        // resolve them, so both textures need the same sample count.
        blit->copyFromTexture(from, 0, 0, MTLOriginMake(0, 0, 0), MTLSizeMake(src->width, src->height, 1), dst->texture, 0, 0,
                              MTLOriginMake(0, 0, 0));
        blit->endEncoding();
    }
}

void GfxDeviceMetal::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase* destination)
{
    RenderSurfaceMetal* depth = AsMetal(m_Targets.depth);
    RenderSurfaceMetal* dst = AsMetal(destination);
    // The pass ends before the checks below, so it is closed even when there turns out to be
    // nothing to copy.
    if (m_Context.GetRenderEncoder() != nullptr)
        m_Context.EndRenderEncoder();
    if (depth == nullptr || depth->texture == nullptr || dst == nullptr || dst->texture == nullptr)
        return;
    MTLAutoreleasePool pool;
    if (MTLBlitCommandEncoder* blit = m_Context.GetBlitEncoder())
    {
        // The source is the depth surface currently bound; the method's first argument is not
        // used.
        blit->copyFromTexture(depth->texture, 0, 0, MTLOriginMake(0, 0, 0), MTLSizeMake(depth->width, depth->height, 1), dst->texture, 0, 0,
                              MTLOriginMake(0, 0, 0));
        blit->endEncoding();
    }
}

RenderSurfaceBase* GfxDeviceMetal::GetActiveRenderColorSurface(int index)
{
    return index >= 0 && index < m_Targets.colorCount && index < kMaxColorRenderTargets ? m_Targets.color[index] : nullptr;
}

void GfxDeviceMetal::RegisterAliasedSurfaceTexture(RenderSurfaceBase* surface, TextureID)
{
    RenderSurfaceMetal* s = AsMetal(surface);
    // Registers the surface's texture under the surface's own ID; the TextureID argument is
    // ignored.
    if (s != nullptr && s->texture != nullptr && s->textureID.m_ID != 0)
        RegisterTextureMetal(s->textureID, s->texture);
}

uint16_t GfxDeviceMetal::UpdateRenderPassAttachmentFormats(const RenderTargetSetup& setup)
{
    MetalAttachmentFormats formats;
    // Clears unused colour slots and padding too, so equal setups produce equal bytes.
    std::memset(&formats, 0, sizeof formats);
    formats.colorCount = static_cast<uint8_t>(std::clamp(setup.colorCount, 0, kMaxColorRenderTargets));
    for (int i = 0; i < formats.colorCount; ++i)
        formats.colorFormats[i] = static_cast<uint16_t>(GetSurfacePixelFormat(setup.color[i]));
    const RenderSurfaceMetal* first = AsMetal(setup.colorCount > 0 ? setup.color[0] : nullptr);
    // The first colour target speaks for the whole pass. No colour target, or one rendered
    // single-sample, gives 1.
    formats.sampleCount = first == nullptr || SingleSampleRequested(*first) ? 1 : first->samples;
    formats.depthFormat = static_cast<uint16_t>(GetSurfacePixelFormat(setup.depth));
    formats.stencilFormat = static_cast<uint16_t>(GetSurfaceStencilPixelFormat(setup.depth));
    return GetAttachmentFormatsIndex(formats);
}

// ---- engine render passes ----

namespace
{
int SignExtend(uint32_t value, int bits)
{
    // Flipping the sign bit and subtracting it extends the sign: for 8 bits, 0xFF becomes 0x7F -
    // 0x80 = -1 and 0x05 becomes 0x85 - 0x80 = 5. Bits must lie between 1 and 31 for the shifts to
    // be valid.
    const uint32_t sign = 1u << (bits - 1);
    value &= (1u << bits) - 1;
    return static_cast<int>((value ^ sign) - sign);
}
} // namespace

void GfxDeviceMetal::BeginRenderPass(const RenderPassSetup& pass)
{
    RenderTargetSetup setup;
    GfxColor clearColors[kMaxColorRenderTargets];
    float depthStencil[2] = {0.0f, 0.0f};
    // Stored before NextSubPass runs at the end, which needs it to renumber attachments.
    m_DepthAttachmentIndex = pass.depthAttachment;
    int colors = 0;
    for (int a = 0; a < pass.attachmentCount && a < kMaxRenderPassAttachments; ++a)
    {
        const RenderPassAttachment& attachment = pass.attachments[a];
        if (a == pass.depthAttachment)
        {
            setup.depth = attachment.surface;
            setup.depthLoadAction = attachment.loadAction;
            setup.depthStoreAction = attachment.storeAction;
            depthStencil[0] = attachment.clearDepth;
            depthStencil[1] = static_cast<float>(attachment.clearStencil);
            continue;
        }
        // Colour attachments beyond the limit are skipped, but the loop goes on because the depth
        // attachment may still follow.
        if (colors >= kMaxColorRenderTargets)
            continue;
        // Colours are packed without a gap for depth: with attachments A, depth, B, B lands in
        // slot 1. NextSubPass renumbers by the same rule, so the two must change together.
        setup.color[colors] = attachment.surface;
        setup.colorLoadAction[colors] = attachment.loadAction;
        setup.colorStoreAction[colors] = attachment.storeAction;
        clearColors[colors] = attachment.clearColor;
        ++colors;
    }
    setup.colorCount = colors;
    if (pass.attachmentCount > 0)
    {
        // The first attachment's location stands for all of them: face in the top 4 bits, mip in
        // the next 8, slice in the low 20. 0x20300005 gives face 2, mip 3, slice 5.
        const uint32_t location = pass.attachments[0].location;
        setup.cubemapFace = SignExtend(location >> 28, 4);
        setup.mipLevel = SignExtend(location >> 20, 8);
        setup.depthSlice = SignExtend(location, 20);
    }
    ++m_FrameStats.stateChanges.count;
    // Called directly, without the SameTargets test, so an open pass ends even on identical
    // targets and the new load actions and clear values take effect in the next one.
    MetalSetRenderTargetsImpl(setup, clearColors, depthStencil);
    CommitFrame();
    NextSubPass();
}

void GfxDeviceMetal::NextSubPass()
{
    const int index = GetCurrentSubPassIndex();
    const RenderPassSetup& pass = GetCurrentRenderPass();
    // Out of range, the previous remap stays in force.
    if (index < 0 || index >= pass.subPassCount)
        return;
    const RenderSubPass& sub = pass.subPasses[index];
    const int depth = m_DepthAttachmentIndex;
    // Attachment indices as the pipelines see them: the depth attachment is
    // not a colour one, so those after it move down one.
    auto colorIndex = [depth](int a) { return depth >= 0 && a > depth ? a - 1 : a; };
    uint32_t inputs = 0, outputs = 0;
    for (int i = 0; i < 8; ++i)
    {
        // Each of the 8 slots takes 4 bits, slot 0 lowest; unused slots map to themselves and
        // depth read as an input becomes 7. With depth at 1, inputs {0, 1, 2} map to 0, 7, 1 and
        // pack to 0x76543170, while the single colour {2} gives outputs 0x76543211.
        const int in = i < sub.inputCount ? (sub.inputs[i] == depth ? 7 : colorIndex(sub.inputs[i])) : i;
        const int out = i < sub.colorCount ? colorIndex(sub.colors[i]) : i;
        inputs |= static_cast<uint32_t>(in & 0xF) << (4 * i);
        outputs |= static_cast<uint32_t>(out & 0xF) << (4 * i);
    }
    m_SubpassRemap = (static_cast<uint64_t>(outputs) << 32) | inputs;
}

void GfxDeviceMetal::EndRenderPass()
{
    m_SubpassRemap = 0x0123456701234567ull;
    // A negative index means no depth attachment, so colorIndex moves nothing. The encoder is left
    // open here and ends with the next change of targets or another call that closes it.
    m_DepthAttachmentIndex = -1;
}
