// The layer stand-in: a small pool of drawables whose pixels become the
// layer's presented frame when the command buffer that presents them has
// completed.
#include "platform/metal/MetalInternal.h"
#include "Runtime/Logging/LogAssert.h"

#include <chrono>

CAMetalDrawable::CAMetalDrawable(CAMetalLayer* layer, MTLTexture* texture)
    : MTLObject("CAMetalDrawable"), m_Layer(layer), m_Shared(layer->m_Shared), m_Texture(MTLRef<MTLTexture>::Adopt(texture))
{
}

void CAMetalDrawable::Presented()
{
    // Runs with the device's memory lock held.
    MTLTexture* t = m_Texture.get();
    std::vector<uint8_t> pixels = metal_standin::ReadLevelUnlocked(t, 0, 0);
    {
        std::lock_guard<std::mutex> lock(m_Shared->mutex);
        CAMetalPresentedFrame& f = m_Shared->frame;
        ++f.serial;
        f.width = t->width();
        f.height = t->height();
        f.pixelFormat = t->pixelFormat();
        f.pixels = std::move(pixels);
    }
    m_PresentPending.store(false, std::memory_order_release);
    m_Shared->presented.notify_all();
}

CAMetalLayer::CAMetalLayer() : MTLObject("CAMetalLayer"), m_Shared(std::make_shared<metal_standin::LayerShared>())
{
}

CAMetalLayer::~CAMetalLayer() = default;

void CAMetalLayer::setDevice(MTLDevice* device)
{
    m_Device = MTLRef<MTLDevice>(device);
    m_Pool.clear();
}

void CAMetalLayer::setPixelFormat(MTLPixelFormat format)
{
    switch (format)
    {
        case MTLPixelFormatBGRA8Unorm:
        case MTLPixelFormatBGRA8Unorm_sRGB:
        case MTLPixelFormatRGBA16Float:
        case MTLPixelFormatBGRA10_XR:
        case MTLPixelFormatBGRA10_XR_sRGB:
        case MTLPixelFormatBGR10_XR:
        case MTLPixelFormatBGR10_XR_sRGB: break;
        default:
            ErrorStringMsg("CAMetalLayer: pixel format %u cannot be a drawable format", static_cast<unsigned>(format));
            return;
    }
    m_PixelFormat = format;
    m_Pool.clear();
}

void CAMetalLayer::setFramebufferOnly(bool value)
{
    m_FramebufferOnly = value;
    m_Pool.clear();
}

void CAMetalLayer::setDrawableSize(NSUInteger width, NSUInteger height)
{
    m_DrawableSize = MTLSize{width, height, 1};
    m_Pool.clear();
}

void CAMetalLayer::setMaximumDrawableCount(NSUInteger count)
{
    if (count < 2 || count > 3)
    {
        ErrorStringMsg("CAMetalLayer: maximumDrawableCount must be 2 or 3, not %llu", static_cast<unsigned long long>(count));
        return;
    }
    m_MaximumDrawableCount = count;
    m_Pool.clear();
}

void CAMetalLayer::RebuildPool()
{
    m_Pool.clear();
    MTLRef<MTLTextureDescriptor> d = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
    d->pixelFormat = m_PixelFormat;
    d->width = m_DrawableSize.width;
    d->height = m_DrawableSize.height;
    d->usage = m_FramebufferOnly ? MTLTextureUsageRenderTarget
                                 : static_cast<MTLTextureUsage>(MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead);
    d->storageMode = m_FramebufferOnly ? MTLStorageModePrivate : MTLStorageModeShared;
    d->setLabel("CAMetalDrawable");
    for (NSUInteger i = 0; i < m_MaximumDrawableCount; ++i)
    {
        MTLTexture* t = m_Device->newTextureWithDescriptor(d.get());
        if (t == nullptr)
        {
            m_Pool.clear();
            return;
        }
        t->m_FramebufferOnly = m_FramebufferOnly;
        m_Pool.push_back(MTLRef<CAMetalDrawable>::Adopt(new CAMetalDrawable(this, t)));
    }
}

CAMetalDrawable* CAMetalLayer::nextDrawable()
{
    if (!m_Device || m_DrawableSize.width == 0 || m_DrawableSize.height == 0)
        return nullptr;
    if (m_Pool.empty())
        RebuildPool();
    // As the system's layer does, waits up to a second for a drawable whose
    // present has completed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;)
    {
        for (MTLRef<CAMetalDrawable>& d : m_Pool)
        {
            // Free: only the pool holds it and no present is outstanding.
            if (d->retainCount() == 1 && !d->m_PresentPending.load(std::memory_order_acquire))
            {
                d->retain();
                d->autorelease();
                return d.get();
            }
        }
        bool pending = false;
        for (MTLRef<CAMetalDrawable>& d : m_Pool)
            pending = pending || d->m_PresentPending.load(std::memory_order_acquire);
        // Held drawables with no present coming do not come back by waiting.
        if (!pending || m_Pool.empty() || std::chrono::steady_clock::now() >= deadline)
            return nullptr;
        std::unique_lock<std::mutex> lock(m_Shared->mutex);
        m_Shared->presented.wait_for(lock, std::chrono::milliseconds(2));
    }
}

CAMetalPresentedFrame CAMetalLayer::presentedFrame() const
{
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    return m_Shared->frame;
}

uint64_t CAMetalLayer::presentedFrameCount() const
{
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    return m_Shared->frame.serial;
}

void CAMetalLayer::lock()
{
    m_Shared->layerLock.lock();
}

void CAMetalLayer::unlock()
{
    m_Shared->layerLock.unlock();
}
