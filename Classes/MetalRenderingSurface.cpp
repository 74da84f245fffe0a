/*
 * Gives a display its Metal textures and render surfaces and carries a frame from the engine to
 * the layer. The build functions set up the layer, the drawable proxies, an optional separate
 * target, the depth buffers and finally the engine surfaces that refer to them. At frame start the
 * system surface points at a proxy; once a drawable is fetched, AcquireSurfaceDrawable puts its
 * texture in the proxy's place. The frame is then resolved, presented and ended, which lets the
 * drawable go. systemColorTexture only borrows from a proxy or the drawable and is never released.
 */
#include "Classes/MetalRenderingSurface.h"

#include "Classes/ShellAssert.h"
#include "Classes/ShellViews.h"
#include "Classes/VideoTextureCache.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/DisplaySurfaceServices.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalFinalBlit.h"
#include "platform/app/Screen.h"
#include "platform/gl/EAGLLayer.h"
#include "platform/metal/Metal.h"

#include <cstring>

namespace
{
const char* const MtlkSurfaceSource = "MetalRenderingSurface";
bool Mtlg_MultisamplingAvailable = false;
MTLClass* Mtlg_TextureDescriptorClass = nullptr;

// Takes the pointer by reference and clears it, so that a rebuild or the destructor cannot drop
// the same reference twice.
template<class T>
void MtlReleaseField(T*& object)
{
    MTLRelease(object);
    object = nullptr;
}

// The sample count the device can make: 4 for a count it cannot.
NSUInteger MtlSupportedSamples(MTLDevice* device, int32_t samples)
{
    return device != nullptr && device->supportsTextureSampleCount(NSUInteger(samples)) ? NSUInteger(samples) : 4;
}

// The caller owns the returned texture. Null comes back without a device or with a zero dimension,
// so callers check before using it.
MTLTexture* MtlNewTexture(MTLDevice* device, MTLTextureType type, MTLPixelFormat format, uint32_t width, uint32_t height, NSUInteger samples,
                       MTLStorageMode storage = MTLStorageModePrivate)
{
    if (device == nullptr || width == 0 || height == 0)
        return nullptr;
    MTLRef<MTLTextureDescriptor> d = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
    d->textureType = type;
    d->pixelFormat = format;
    d->width = width;
    d->height = height;
    d->depth = 1;
    d->arrayLength = 1;
    d->mipmapLevelCount = 1;
    d->sampleCount = samples;
    d->usage = static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
    d->storageMode = storage;
    return device->newTextureWithDescriptor(d.get());
}

RenderSurfaceSize MtlSystemSize(const ZeruzDisplaySurfaceMTL* s)
{
    return RenderSurfaceSize{s->systemWidth, s->systemHeight, 1, 1, 1};
}

RenderSurfaceSize MtlEngineSize(const ZeruzDisplaySurfaceMTL* s)
{
    return RenderSurfaceSize{s->targetWidth, s->targetHeight, 1, s->sampleCount > 1 ? s->sampleCount : 1, 1};
}

// The new texture is retained before the old one is released: if both are the same object, the
// other order could free it in between.
void MtlSetSurfaceTexture(MTLTexture*& slot, MTLTexture* texture)
{
    MTLTexture* old = slot;
    slot = MTLRetain(texture);
    MTLRelease(old);
}

// Passing an existing surface rewrites it in place, so pointers to it held elsewhere stay valid
// when a frame re-points it. The textures are not touched here, but pendingLayer and flags are
// cleared, so callers set those afterwards.
RenderSurfaceMetal* MtlNewSurface(RenderSurfaceBase* reuse, bool colour, const RenderSurfaceSize& size)
{
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(reuse);
    if (s == nullptr)
        s = new RenderSurfaceMetal();
    s->width = s->scaledWidth = static_cast<uint16_t>(size.width);
    s->height = s->scaledHeight = static_cast<uint16_t>(size.height);
    s->depth = 1;
    s->samples = static_cast<uint8_t>(size.samples > 1 ? size.samples : 1);
    s->mipCount = 1;
    s->dim = 2;
    s->flags = 0;
    s->colorSurface = colour ? 1 : 0;
    s->pendingLayer = nullptr;
    return s;
}

// The engine colour surface in the two layouts the frame start re-points.
void MtlPointEngineColorAtSystem(ZeruzDisplaySurfaceMTL* s)
{
    // With multisampling the engine draws into the AA texture and the system texture is the
    // resolve target; without it the engine draws straight into the system texture. Passing s as
    // the attached display lets the surface wait for a drawable.
    if (s->targetAAColorTexture != nullptr)
        s->engineColorBuffer = CreateExternalColorSurfaceMTL(s->engineColorBuffer, s->targetAAColorTexture, s->systemColorTexture, MtlEngineSize(s), s);
    else
        s->engineColorBuffer = CreateExternalColorSurfaceMTL(s->engineColorBuffer, s->systemColorTexture, nullptr, MtlEngineSize(s), s);
}

ZeruzDisplaySurfaceMTL* MtlSurfaceOfLayer(CAMetalLayer* layer)
{
    ZeruzDisplaySurfaceMTL* found = nullptr;
    if (DisplayManager* dm = DisplayManager::Instance())
        dm->enumerateDisplaysWithBlock([&](DisplayConnection* c) {
            ZeruzDisplaySurfaceBase* s = c->surface();
            if (s != nullptr && s->api == apiMetal && static_cast<ZeruzDisplaySurfaceMTL*>(s)->layer == layer)
                found = static_cast<ZeruzDisplaySurfaceMTL*>(s);
        });
    return found;
}

MTLTexture* MtlNextDrawableTextureForDevice(CAMetalLayer* layer)
{
    ZeruzDisplaySurfaceMTL* s = MtlSurfaceOfLayer(layer);
    // The surface keeps its own reference to the drawable.
    MTLAutoreleasePool pool;
    MTLTexture* texture = GetNextDrawableTexture(s);
    if (texture != nullptr)
        AcquireSurfaceDrawable(s, texture);
    return texture;
}

// Null until the main display exists and has a Metal surface; the two queue getters below pass
// that on as a null queue.
ZeruzDisplaySurfaceMTL* MtlMainSurface()
{
    DisplayManager* dm = DisplayManager::Instance();
    DisplayConnection* main = dm != nullptr ? dm->mainDisplay() : nullptr;
    ZeruzDisplaySurfaceBase* s = main != nullptr ? main->surface() : nullptr;
    return s != nullptr && s->api == apiMetal ? static_cast<ZeruzDisplaySurfaceMTL*>(s) : nullptr;
}

MTLCommandQueue* MtlMainCommandQueue()
{
    ZeruzDisplaySurfaceMTL* s = MtlMainSurface();
    return s != nullptr ? s->commandQueue : nullptr;
}

MTLCommandQueue* MtlMainDrawableQueue()
{
    ZeruzDisplaySurfaceMTL* s = MtlMainSurface();
    return s != nullptr ? s->drawableCommandQueue : nullptr;
}

void MtlStartFrameRenderingForDevice()
{
    if (DisplayManager* dm = DisplayManager::Instance())
        dm->startFrameRendering();
}

void MtlEndFrameRenderingForDevice()
{
    if (DisplayManager* dm = DisplayManager::Instance())
        dm->endFrameRendering();
}

double MtlRefreshRateOfDisplay(int display)
{
    if (display != 0)
        return 0.0;
    return app::MainScreen().maximumFramesPerSecond;
}

// Converts a half float to a byte, clamped to 0..1. 0x3800 has exponent 14 and no mantissa: 14 +
// 112 = 126 is the exponent of 0.5 as a 32-bit float, and 0.5 * 255 + 0.5 gives 128.
uint8_t MtlHalfToByte(uint16_t h)
{
    const uint32_t sign = h >> 15, exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    float v;
    // Zero and subnormals are the mantissa times 2 to the power -24, too small to round to
    // anything but 0. Infinity and NaN count as 1.0, or give 0 with the sign bit set.
    if (exponent == 0)
        v = static_cast<float>(mantissa) / 1024.0f / 16384.0f;
    else if (exponent == 31)
        v = 1.0f;
    else
    {
        uint32_t bits = (sign << 31) | ((exponent + 112) << 23) | (mantissa << 13);
        std::memcpy(&v, &bits, sizeof v);
    }
    if (sign != 0 || v <= 0.0f)
        return 0;
    return v >= 1.0f ? 255 : static_cast<uint8_t>(v * 255.0f + 0.5f);
}
}

ZeruzDisplaySurfaceMTL::~ZeruzDisplaySurfaceMTL()
{
    ReleaseEngineSurfacesMTL(this);
    ReleaseDepthBuffersMTL(this);
    ReleaseTargetBuffersMTL(this);
    MtlReleaseField(drawableProxy[0]);
    MtlReleaseField(drawableProxy[1]);
    MtlReleaseField(drawable);
    MtlReleaseField(presentCommandBuffer);
    MtlReleaseField(presentedOn);
    MtlReleaseField(drawableCommandQueue);
    MtlReleaseField(commandQueue);
    MtlReleaseField(device);
    MtlReleaseField(layer);
    // Borrowed from a proxy or the drawable, both released above, so it is only cleared.
    systemColorTexture = nullptr;
}

void InitRenderingMTL()
{
    Mtlg_MultisamplingAvailable = true;
    MetalFrameworkBundle* bundle = GetMetalBundle();
    Mtlg_TextureDescriptorClass = bundle != nullptr ? bundle->classNamed("MTLTextureDescriptor") : nullptr;
}

bool MetalMultisamplingAvailable()
{
    return Mtlg_MultisamplingAvailable;
}

// Wide colour needs both the request and the support; without support the 8-bit format is used,
// with srgb still choosing the variant. For srgb 1, wideColor 1 and no support that is
// BGRA8Unorm_sRGB.
uint32_t ChooseLayerPixelFormatMTL(int32_t srgb, int32_t wideColor, bool wideColorSupported)
{
    if (wideColor != 0 && wideColorSupported)
        return srgb != 0 ? MTLPixelFormatBGR10_XR_sRGB : MTLPixelFormatBGR10_XR;
    return srgb != 0 ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
}

uint32_t ChooseLayerPixelFormatMTL(const ZeruzDisplaySurfaceMTL* surface)
{
    return ChooseLayerPixelFormatMTL(surface->srgb, surface->wideColor, surface->wideColor != 0 && IsWideColorSupported());
}

void BuildSystemBuffersMTL(ZeruzDisplaySurfaceMTL* s)
{
    const uint32_t format = ChooseLayerPixelFormatMTL(s);
    CAMetalLayer* layer = s->layer;
    if (layer == nullptr)
        return;
    layer->setPresentsWithTransaction(false);
    layer->setDrawsAsynchronously(true);
    layer->setDevice(s->device);
    layer->setPixelFormat(static_cast<MTLPixelFormat>(format));
    layer->setFramebufferOnly(s->framebufferOnly != 0);
    layer->setDrawableSize(s->systemWidth, s->systemHeight);
    s->colorFormat = format;
    layer->lock();
    for (MTLTexture*& proxy : s->drawableProxy)
    {
        MtlReleaseField(proxy);
        // The proxies stand in for the drawable's texture until one is fetched, so they need its
        // format and size, and a single sample.
        proxy = MtlNewTexture(s->device, MTLTextureType2D, static_cast<MTLPixelFormat>(format), s->systemWidth, s->systemHeight, 1);
        if (proxy != nullptr)
        {
            proxy->setLabel("DrawableProxy");
            proxy->setPurgeableState(MTLPurgeableStateEmpty);
        }
    }
    layer->unlock();
}

// The proxies stay until BuildSystemBuffersMTL replaces them or the surface is destroyed, so there
// is nothing to do here.
void ReleaseSystemBuffersMTL(ZeruzDisplaySurfaceMTL*)
{
}

// A separate target is made only if the rendering size differs from the system size or a video
// texture cache is used. At 1280x720 on a 1920x1080 layer it exists and is blitted later; at equal
// sizes without a cache targetColorTexture stays null, and the other functions take that to mean
// the engine draws into the drawable.
void BuildTargetBuffersMTL(ZeruzDisplaySurfaceMTL* s)
{
    ReleaseTargetBuffersMTL(s);
    const MTLPixelFormat format = static_cast<MTLPixelFormat>(ChooseLayerPixelFormatMTL(s));
    const uint32_t w = s->targetWidth, h = s->targetHeight;
    if (w != s->systemWidth || h != s->systemHeight || s->useVideoTextureCache != 0)
    {
        // Through a video texture cache the target is the texture over a
        // pixel buffer, owned by the cache's texture; else one of its own.
        if (s->useVideoTextureCache != 0)
            s->cvTextureCache = CreateVideoTextureCache();
        if (s->cvTextureCache != nullptr)
            s->cvTextureCacheTexture = CreateTargetTextureFromCVTextureCache(s->cvTextureCache, w, h, &s->cvPixelBuffer);
        // A missing cache or a failed cache texture falls back to an ordinary texture.
        if (s->cvTextureCacheTexture != nullptr)
            s->targetColorTexture = GetMetalTextureFromCVTextureCache(s->cvTextureCacheTexture);
        else
            s->targetColorTexture = MtlNewTexture(s->device, MTLTextureType2D, format, w, h, 1);
        if (s->targetColorTexture != nullptr)
            s->targetColorTexture->setLabel("targetColorRT");
    }
    if (s->sampleCount > 1)
    {
        s->targetAAColorTexture = MtlNewTexture(s->device, MTLTextureType2DMultisample, format, w, h, MtlSupportedSamples(s->device, s->sampleCount));
        if (s->targetAAColorTexture != nullptr)
            s->targetAAColorTexture->setLabel("targetAAColorRT");
    }
}

void ReleaseTargetBuffersMTL(ZeruzDisplaySurfaceMTL* s)
{
    // With a cache the colour texture belongs to cvTextureCacheTexture and must not be released on
    // its own. This test has to precede the loop below, which clears that field.
    if (s->cvTextureCacheTexture == nullptr)
        MtlReleaseField(s->targetColorTexture);
    s->targetColorTexture = nullptr;
    MtlReleaseField(s->targetAAColorTexture);
    // The texture goes first, then its pixel buffer, then the cache that made it. CFRelease must
    // not be given null, hence the check.
    for (void** field : {&s->cvTextureCacheTexture, &s->cvPixelBuffer, &s->cvTextureCache})
    {
        if (*field != nullptr)
            CFRelease(*field);
        *field = nullptr;
    }
}

void BuildDepthBuffersMTL(ZeruzDisplaySurfaceMTL* s)
{
    ReleaseDepthBuffersMTL(s);
    // Both textures stay null after the release above, and BuildEngineSurfacesMTL then makes a
    // dummy depth surface.
    if (s->disableDepthAndStencil != 0)
        return;
    const bool msaa = s->sampleCount > 1;
    const MTLTextureType type = msaa ? MTLTextureType2DMultisample : MTLTextureType2D;
    // Depth and stencil need the same sample count as the colour texture they are attached with,
    // so the same fallback applies.
    const NSUInteger samples = msaa ? MtlSupportedSamples(s->device, s->sampleCount) : 1;
    // Memoryless storage lives in tile memory for the length of a render pass, so such depth can't
    // be loaded by a later pass; stencil stays private in both cases.
    s->depthTexture = MtlNewTexture(s->device, type, MTLPixelFormatDepth32Float, s->targetWidth, s->targetHeight, samples,
                                 s->memorylessDepth != 0 ? MTLStorageModeMemoryless : MTLStorageModePrivate);
    s->stencilTexture = MtlNewTexture(s->device, type, MTLPixelFormatStencil8, s->targetWidth, s->targetHeight, samples);
}

void ReleaseDepthBuffersMTL(ZeruzDisplaySurfaceMTL* s)
{
    MtlReleaseField(s->depthTexture);
    MtlReleaseField(s->stencilTexture);
}

// Needs the proxies, target and depth buffers built beforehand, because it decides by which
// textures are null. Surfaces that already exist are reused.
void BuildEngineSurfacesMTL(ZeruzDisplaySurfaceMTL* s)
{
    s->systemColorTexture = s->drawableProxy[0];
    if (s->targetColorTexture != nullptr)
    {
        // A separate target is never swapped for a drawable, so no display is attached.
        if (s->targetAAColorTexture != nullptr)
            s->engineColorBuffer = CreateExternalColorSurfaceMTL(s->engineColorBuffer, s->targetAAColorTexture, s->targetColorTexture, MtlEngineSize(s), nullptr);
        else
            s->engineColorBuffer = CreateExternalColorSurfaceMTL(s->engineColorBuffer, s->targetColorTexture, nullptr, MtlEngineSize(s), nullptr);
    }
    else
        MtlPointEngineColorAtSystem(s);
    if (s->depthTexture != nullptr)
        s->engineDepthBuffer = CreateExternalDepthSurfaceMTL(s->engineDepthBuffer, s->depthTexture, s->stencilTexture, MtlEngineSize(s));
    else
        s->engineDepthBuffer = CreateDummySurfaceMTL(s->engineDepthBuffer, false, MtlEngineSize(s));
    // Attached to the display whatever the engine draws into, so the system surface waits for the
    // drawable even when there is a separate target.
    s->systemColorBuffer = CreateExternalColorSurfaceMTL(s->systemColorBuffer, s->systemColorTexture, nullptr, MtlSystemSize(s), s);
    s->systemDepthBuffer = CreateDummySurfaceMTL(s->systemDepthBuffer, false, MtlSystemSize(s));
}

void ReleaseEngineSurfacesMTL(ZeruzDisplaySurfaceMTL* s)
{
    for (RenderSurfaceBase** surface : {&s->engineColorBuffer, &s->systemColorBuffer, &s->engineDepthBuffer, &s->systemDepthBuffer})
    {
        DestroyRenderSurfaceMTL(*surface);
        *surface = nullptr;
    }
}

void StartFrameRenderingMTL(ZeruzDisplaySurfaceMTL* s)
{
    // Gives up any drawable still held; the lines below then point back at the proxy so that the
    // surfaces wait for this frame's drawable.
    MtlReleaseField(s->drawable);
    s->systemColorTexture = s->drawableProxy[0];
    s->systemColorBuffer = CreateExternalColorSurfaceMTL(s->systemColorBuffer, s->systemColorTexture, nullptr, MtlSystemSize(s), s);
    if (s->targetColorTexture == nullptr)
        MtlPointEngineColorAtSystem(s);
}

MTLTexture* GetNextDrawableTexture(ZeruzDisplaySurfaceMTL* s)
{
    if (s == nullptr)
        return nullptr;
    // The drawable is fetched once and kept until the frame ends, so repeated calls give the same
    // texture.
    if (s->drawable == nullptr)
    {
        CAMetalDrawable* next = s->layer != nullptr ? s->layer->nextDrawable() : nullptr;
        // The layer gives up after a second of wall time while every
        // drawable waits on a present still on the device: a frame is then
        // drawn once the device has caught up, not dropped for the time the
        // device took (which would make the frames shown depend on load).
        if (next == nullptr && s->layer != nullptr && s->device != nullptr)
        {
            s->device->waitUntilIdle();
            next = s->layer->nextDrawable();
        }
        if (next == nullptr)
            return nullptr;
        s->drawable = MTLRetain(next);
    }
    s->systemColorTexture = s->drawable->texture();
    return s->systemColorTexture;
}

// Puts the drawable's texture in place of the proxy in the surfaces that wait for one. Size and
// format need no update, since the proxy was made with those of the layer. A second call finds no
// pendingLayer and changes nothing.
void AcquireSurfaceDrawable(ZeruzDisplaySurfaceMTL* s, MTLTexture* texture)
{
    if (s == nullptr || texture == nullptr)
        return;
    for (RenderSurfaceBase* surface : {s->engineColorBuffer, s->systemColorBuffer})
    {
        RenderSurfaceMetal* m = static_cast<RenderSurfaceMetal*>(surface);
        if (m == nullptr || m->pendingLayer == nullptr)
            continue;
        // A colour surface with a resolve texture has the proxy there, not in texture: with 4
        // samples the AA texture stays and only the resolve target is replaced.
        MTLTexture*& slot = m->resolvedOrStencilTexture != nullptr ? m->resolvedOrStencilTexture : m->texture;
        MtlSetSurfaceTexture(slot, texture);
        m->pendingLayer = nullptr;
    }
}

void BlitToBackbufferMTL(ZeruzDisplaySurfaceMTL* s)
{
    // The rendering size stretched over the whole drawable.
    GfxDeviceMetal* device = GetMetalDeviceObject();
    MTLTexture* target = GetNextDrawableTexture(s);
    if (device == nullptr || target == nullptr || s->targetColorTexture == nullptr)
        return;
    AcquireSurfaceDrawable(s, target);
    MetalFinalBlit& blit = GetMetalDisplayFinalBlit();
    if (blit.PrepareForTarget(target))
        blit.Draw(*device, s->targetColorTexture, 0, 0, 0, 0, false);
}

void ResolveFrameMTL(ZeruzDisplaySurfaceMTL* s)
{
    // Only a separate target needs the blit; otherwise the engine drew into the drawable itself.
    // The delegate is told in both cases.
    if (s->targetColorTexture != nullptr)
        BlitToBackbufferMTL(s);
    if (ZeruzAppController* c = GetAppController())
        if (c->renderDelegate() != nullptr && c->renderDelegate()->respondsTo(kFrameResolved))
            c->renderDelegate()->onFrameResolved();
}

void PresentMTL(ZeruzDisplaySurfaceMTL* s)
{
    if (s->drawable == nullptr)
        return;
    MTLCommandBuffer* buffer = ZeruzCurrentMTLCommandBuffer();
    if (buffer == nullptr)
        return;
    buffer->presentDrawable(s->drawable);
    if (s->viewLayer != nullptr && LayerShowsInWindowSink(*s->viewLayer))
    {
        // Kept so that EndFrameRenderingMTL can wait for it before copying the frame to the
        // window.
        MtlReleaseField(s->presentedOn);
        s->presentedOn = MTLRetain(buffer);
    }
}

void PrepareDisplayPresentMTL(ZeruzDisplaySurfaceMTL* s)
{
    if (s->drawable == nullptr || s->drawableCommandQueue == nullptr)
        return;
    MtlReleaseField(s->presentCommandBuffer);
    // This buffer on the display's own queue carries nothing but the present, and
    // EndFrameRenderingMTL commits it. It is retained because commandBuffer() returns an object
    // the caller does not own.
    s->presentCommandBuffer = MTLRetain(s->drawableCommandQueue->commandBuffer());
    s->presentCommandBuffer->presentDrawable(s->drawable);
}

void EndFrameRenderingMTL(ZeruzDisplaySurfaceMTL* s)
{
    if (s->presentCommandBuffer != nullptr)
    {
        // An engine command buffer still open here would mean that drawing had not been committed
        // ahead of the present.
        ZERUZ_SHELL_ASSERT(ZeruzCurrentMTLCommandBuffer() == nullptr, "EndFrameRenderingMTL", MtlkSurfaceSource,
                           "ZeruzCurrentMTLCommandBuffer() == nil");
        s->presentCommandBuffer->enqueue();
        s->presentCommandBuffer->commit();
        MtlReleaseField(s->presentCommandBuffer);
    }
    if (s->presentedOn != nullptr)
    {
        // A window shows the frame once its present has completed.
        s->presentedOn->waitUntilCompleted();
        MtlReleaseField(s->presentedOn);
        EAGLFrame frame;
        if (s->viewLayer != nullptr && s->layer != nullptr && CopyPresentedFrameMTL(*s->layer, frame))
            ShowFrameInWindow(*s->viewLayer, frame);
    }
    // Cleared before the drawable goes, because the texture belongs to it.
    s->systemColorTexture = nullptr;
    MtlReleaseField(s->drawable);
}

// attached is the display whose drawable may replace a proxy; with null the surface keeps the
// textures it is given.
RenderSurfaceBase* CreateExternalColorSurfaceMTL(RenderSurfaceBase* reuse, MTLTexture* texture, MTLTexture* resolveTexture,
                                                 const RenderSurfaceSize& size, ZeruzDisplaySurfaceMTL* attached)
{
    RenderSurfaceMetal* s = MtlNewSurface(reuse, true, size);
    MtlSetSurfaceTexture(s->texture, texture);
    MtlSetSurfaceTexture(s->resolvedOrStencilTexture, resolveTexture);
    // Taken from the texture and not from size, as the device may have made another count: asked
    // for 2 and given 4, the surface has to say 4.
    s->samples = static_cast<uint8_t>(texture != nullptr && texture->sampleCount() > 1 ? texture->sampleCount() : 1);
    s->pixelFormat = texture != nullptr ? static_cast<uint32_t>(texture->pixelFormat()) : 0;
    // Pointing at a proxy, the surface waits for its display's drawable.
    if (attached != nullptr && attached->layer != nullptr)
    {
        MTLTexture* target = resolveTexture != nullptr ? resolveTexture : texture;
        if (target != nullptr && (target == attached->drawableProxy[0] || target == attached->drawableProxy[1]))
            s->pendingLayer = attached->layer;
    }
    return s;
}

RenderSurfaceBase* CreateExternalDepthSurfaceMTL(RenderSurfaceBase* reuse, MTLTexture* depth, MTLTexture* stencil, const RenderSurfaceSize& size)
{
    RenderSurfaceMetal* s = MtlNewSurface(reuse, false, size);
    MtlSetSurfaceTexture(s->texture, depth);
    MtlSetSurfaceTexture(s->resolvedOrStencilTexture, stencil);
    s->samples = static_cast<uint8_t>(depth != nullptr && depth->sampleCount() > 1 ? depth->sampleCount() : 1);
    s->depthFormat = stencil != nullptr ? 2 : 1;
    if (depth != nullptr && depth->storageMode() == MTLStorageModeMemoryless)
        s->flags |= kSurfaceFlagMemoryless;
    return s;
}

RenderSurfaceBase* CreateDummySurfaceMTL(RenderSurfaceBase* reuse, bool colour, const RenderSurfaceSize& size)
{
    RenderSurfaceMetal* s = MtlNewSurface(reuse, colour, size);
    MtlSetSurfaceTexture(s->texture, nullptr);
    MtlSetSurfaceTexture(s->resolvedOrStencilTexture, nullptr);
    // Has to follow MtlNewSurface, which clears the flags.
    s->flags = kSurfaceFlagNoStorage;
    return s;
}

void DestroyRenderSurfaceMTL(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    if (s == nullptr)
        return;
    for (MTLTexture** t : {&s->texture, &s->resolvedOrStencilTexture, &s->depthResolveTexture, &s->stencilResolveTexture})
        MtlReleaseField(*t);
    delete s;
}

// Fills frame with four bytes per pixel in RGBA order, reading the source as rows without padding.
// It fails if nothing has been presented or the data is too short; frame may already be resized by
// then, so its contents count only on true.
bool CopyPresentedFrameMTL(const CAMetalLayer& layer, EAGLFrame& frame)
{
    const CAMetalPresentedFrame presented = layer.presentedFrame();
    if (presented.serial == 0 || presented.width == 0 || presented.height == 0)
        return false;
    const size_t pixels = size_t(presented.width) * presented.height;
    frame.width = static_cast<int>(presented.width);
    frame.height = static_cast<int>(presented.height);
    frame.pixels.resize(pixels * 4);
    const uint8_t* p = presented.pixels.data();
    switch (presented.pixelFormat)
    {
        case MTLPixelFormatBGRA8Unorm:
        case MTLPixelFormatBGRA8Unorm_sRGB:
            if (presented.pixels.size() < pixels * 4)
                return false;
            for (size_t i = 0; i < pixels; ++i)
            {
                frame.pixels[i * 4 + 0] = p[i * 4 + 2];
                frame.pixels[i * 4 + 1] = p[i * 4 + 1];
                frame.pixels[i * 4 + 2] = p[i * 4 + 0];
                frame.pixels[i * 4 + 3] = p[i * 4 + 3];
            }
            return true;
        case MTLPixelFormatRGBA8Unorm:
        case MTLPixelFormatRGBA8Unorm_sRGB:
            if (presented.pixels.size() < pixels * 4)
                return false;
            std::memcpy(frame.pixels.data(), p, pixels * 4);
            return true;
        case MTLPixelFormatRGBA16Float:
            // Four halves take 8 bytes per pixel: an image of 2 by 2 pixels reads 32 bytes and
            // writes 16.
            if (presented.pixels.size() < pixels * 8)
                return false;
            for (size_t i = 0; i < pixels * 4; ++i)
            {
                uint16_t h;
                std::memcpy(&h, p + i * 2, 2);
                frame.pixels[i] = MtlHalfToByte(h);
            }
            return true;
        default:
            // Any other format, the wide colour BGR10_XR pair included, gives an empty frame.
            frame = EAGLFrame();
            return false;
    }
}

void InstallMetalSurfaceHooks()
{
    // Starts from the hooks already set, so that the ones RegisterMetalBackend stored just before
    // are kept; the order of those two calls matters.
    MetalPlatformHooks hooks = GetMetalPlatformHooks();
    hooks.mainDisplayCommandQueue = &MtlMainCommandQueue;
    hooks.mainDisplayDrawableQueue = &MtlMainDrawableQueue;
    hooks.nextDrawableTexture = &MtlNextDrawableTextureForDevice;
    hooks.endFrameRendering = &MtlEndFrameRenderingForDevice;
    hooks.startFrameRendering = &MtlStartFrameRenderingForDevice;
    hooks.mainDisplayColorSurface = &GetMainDisplayColorSurface;
    hooks.mainDisplayDepthSurface = &GetMainDisplayDepthSurface;
    hooks.setMainDisplayAsRenderTarget = &SetMainDisplayAsRenderTarget;
    hooks.displayRefreshRate = &MtlRefreshRateOfDisplay;
    SetMetalPlatformHooks(hooks);
}
