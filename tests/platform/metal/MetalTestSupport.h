// Shared set-up of the Metal stand-in tests: a device of its own per test,
// a queue, an autorelease pool, and small texture and buffer makers.
#pragma once
#include "platform/metal/Metal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace metal_test
{
// Gives a test its own device, so validation reports and configuration do not leak between tests.
// Member order matters: the queue is made from the device, and destruction runs the other way,
// queue, device, then pool.
struct Fixture
{
    // Declared first so that it is destroyed last. Autoreleased objects made during the test, such
    // as command buffers, stay valid until the other members have let go.
    MTLAutoreleasePool pool;
    MTLRef<MTLDevice> device;
    MTLRef<MTLCommandQueue> queue;

    explicit Fixture(const MTLStandInDeviceConfig& config = MTLStandInDeviceConfig())
        : device(MTLRef<MTLDevice>::Adopt(new MTLDevice(config))), queue(MTLRef<MTLCommandQueue>::Adopt(device->newCommandQueue()))
    {
    }
    // Runs before any member is destroyed, so work still in flight finishes while the queue, the
    // device and the pooled objects exist.
    ~Fixture() { device->waitUntilIdle(); }

    // Returns an empty reference when the device refuses the descriptor, so callers test the
    // result before using it.
    MTLRef<MTLTexture> Texture(MTLPixelFormat format, NSUInteger w, NSUInteger h,
                               NSUInteger usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget,
                               MTLStorageMode storage = MTLStorageModeShared, NSUInteger samples = 1, NSUInteger levels = 1)
    {
        MTLRef<MTLTextureDescriptor> d = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
        d->pixelFormat = format;
        d->width = w;
        d->height = h;
        d->usage = static_cast<MTLTextureUsage>(usage);
        d->storageMode = storage;
        d->sampleCount = samples;
        d->mipmapLevelCount = levels;
        // More than one sample needs the multisample type. Without it the device refuses the
        // texture, as the creation test shows.
        if (samples > 1)
            d->textureType = MTLTextureType2DMultisample;
        return MTLRef<MTLTexture>::Adopt(device->newTextureWithDescriptor(d.get()));
    }

    MTLRef<MTLBuffer> Buffer(NSUInteger length, MTLResourceOptions options = MTLResourceStorageModeShared)
    {
        return MTLRef<MTLBuffer>::Adopt(device->newBufferWithLength(length, options));
    }

    // A pass clearing one colour target.
    static MTLRenderPassDescriptor* ClearPass(MTLTexture* target, MTLClearColor colour,
                                              MTLStoreAction store = MTLStoreActionStore)
    {
        // Not adopted and not owned by the caller, who uses the pass without releasing it.
        MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
        // The target is borrowed, so it goes in through the plain constructor. Adopt would take
        // over a reference that still belongs to the caller.
        pass->colorAttachments[0].texture = MTLRef<MTLTexture>(target);
        pass->colorAttachments[0].loadAction = MTLLoadActionClear;
        pass->colorAttachments[0].storeAction = store;
        pass->colorAttachments[0].clearColor = colour;
        return pass;
    }

    // Reduces the device's reports to their kinds, in report order, so that a test can compare
    // them with a list.
    std::vector<MTLValidation> Kinds() const
    {
        std::vector<MTLValidation> kinds;
        for (const MTLValidationReport& r : device->validationReports())
            kinds.push_back(r.kind);
        return kinds;
    }
};

// Reads one level into tightly packed rows. The read happens at once on the CPU, so GPU work on
// the texture must have completed first.
inline std::vector<uint8_t> ReadTexture(MTLTexture* t, NSUInteger level = 0)
{
    // Each level halves the size, rounded down but not below 1: a 13 by 9 texture is 3 by 2 at
    // level 2.
    NSUInteger w = std::max<NSUInteger>(1, t->width() >> level), h = std::max<NSUInteger>(1, t->height() >> level);
    std::vector<uint8_t> pixels;
    // Row bytes of the uncompressed formats the tests use.
    NSUInteger bpp = 4;
    switch (t->pixelFormat())
    {
        case MTLPixelFormatR8Unorm: bpp = 1; break;
        case MTLPixelFormatRGBA16Float: bpp = 8; break;
        case MTLPixelFormatRGBA32Float: bpp = 16; break;
        // Formats not listed count as 4 bytes per pixel. One of another size needs its own case,
        // or the buffer and the row stride will not fit it.
        default: break;
    }
    pixels.resize(w * h * bpp);
    t->getBytes(pixels.data(), w * bpp, MTLRegionMake2D(0, 0, w, h), level);
    return pixels;
}
}
