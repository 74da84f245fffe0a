// The layer stand-in: a pool of framebuffer-only drawables, presented when
// the presenting command buffer completes, the frame kept as pixels.
#include "MetalTestSupport.h"

#include <thread>

using metal_test::Fixture;

namespace
{
// The device and the size are both needed, since a layer lacking either gives no drawable. The
// framebuffer-only flag and the drawable count stay at their defaults, so a test that depends on
// other values sets them before its first nextDrawable call.
MTLRef<CAMetalLayer> MakeLayer(Fixture& f, NSUInteger w, NSUInteger h)
{
    MTLRef<CAMetalLayer> layer = MTLRef<CAMetalLayer>::Adopt(new CAMetalLayer());
    layer->setDevice(f.device.get());
    layer->setPixelFormat(MTLPixelFormatBGRA8Unorm);
    layer->setDrawableSize(w, h);
    return layer;
}
}

TEST(MetalLayer, AClearedDrawableIsPresentedOnCompletionAsPixels)
{
    Fixture f;
    // Holds a committed buffer back until completeNextCommandBuffer, which lets the test look at
    // the layer between commit and completion.
    f.device->setManualCompletion(true);
    MTLRef<CAMetalLayer> layer = MakeLayer(f, 5, 3);
    // Serial 0 stands for no frame yet; the first present makes it 1.
    EXPECT_EQ(layer->presentedFrame().serial, 0u);

    CAMetalDrawable* drawable = layer->nextDrawable();
    ASSERT_NE(drawable, nullptr);
    MTLTexture* t = drawable->texture();
    EXPECT_TRUE(t->isFramebufferOnly());
    EXPECT_EQ(t->width(), 5u);
    EXPECT_EQ(t->height(), 3u);
    EXPECT_EQ(t->pixelFormat(), MTLPixelFormatBGRA8Unorm);

    MTLCommandBuffer* cb = f.queue->commandBuffer();
    // The pass draws nothing, so the pixels checked below come from the clear alone. The encoder
    // has to be ended before the buffer is committed.
    cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(t, {1.0, 0.5, 0.0, 1.0}))->endEncoding();
    cb->presentDrawable(drawable);
    cb->commit();
    cb->waitUntilScheduled();
    // Not shown before the buffer completes.
    EXPECT_EQ(layer->presentedFrameCount(), 0u);
    // Completion is driven from this thread, so waiting for it any earlier would block for good.
    // The assert stops the test before that wait if no buffer was pending.
    ASSERT_TRUE(f.device->completeNextCommandBuffer());
    cb->waitUntilCompleted();

    CAMetalPresentedFrame frame = layer->presentedFrame();
    EXPECT_EQ(frame.serial, 1u);
    EXPECT_EQ(frame.width, 5u);
    EXPECT_EQ(frame.height, 3u);
    EXPECT_EQ(frame.pixelFormat, MTLPixelFormatBGRA8Unorm);
    // Rows are tightly packed: 5 * 3 pixels of 4 bytes make 60. The loop indexes by this size,
    // hence the assert.
    ASSERT_EQ(frame.pixels.size(), 5u * 3u * 4u);
    for (size_t i = 0; i < 15; ++i)
    {
        const uint8_t* p = &frame.pixels[i * 4];
        // Bytes are in BGRA order, so the clear colour {1.0, 0.5, 0.0, 1.0} reads back as blue 0,
        // green 128 (127.5 rounded up), red 255, alpha 255.
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 128, 255, 255})) << i;
    }
    EXPECT_TRUE(f.device->validationReports().empty());
}

TEST(MetalLayer, NextDrawableIsNilWhileEveryDrawableIsHeldOrWaitsForItsPresent)
{
    Fixture f;
    f.device->setManualCompletion(true);
    MTLRef<CAMetalLayer> layer = MakeLayer(f, 4, 4);
    layer->setMaximumDrawableCount(2);
    std::vector<MTLRef<CAMetalDrawable>> held;
    {
        // Draining this pool drops the autoreleased references, which leaves the entries in held
        // as the owners. Without it the reset below would not free the drawable.
        MTLAutoreleasePool pool;
        held.emplace_back(layer->nextDrawable());
        held.emplace_back(layer->nextDrawable());
        ASSERT_TRUE(held[0] && held[1]);
        EXPECT_NE(held[0].get(), held[1].get());
        EXPECT_EQ(layer->nextDrawable(), nullptr);
    }
    // A drawable given up without a present is free again at once.
    CAMetalDrawable* first = held[0].get();
    // From here on, first serves only for comparing addresses and is not dereferenced.
    held[0].reset();
    {
        MTLAutoreleasePool pool;
        EXPECT_EQ(layer->nextDrawable(), first);
    }
    // A presented one is free once its buffer completed and nobody holds it.
    {
        MTLAutoreleasePool pool;
        MTLCommandBuffer* cb = f.queue->commandBuffer();
        cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(held[1]->texture(), {0, 0, 1, 1}))->endEncoding();
        cb->presentDrawable(held[1].get());
        cb->commit();
    }
    // Drops the test's own reference to the presented drawable, so only its pending present still
    // keeps it from being reused.
    held.clear();
    {
        MTLAutoreleasePool pool;
        CAMetalDrawable* a = layer->nextDrawable();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(layer->nextDrawable(), nullptr);  // the other waits for its present
    }
    ASSERT_TRUE(f.device->completeNextCommandBuffer());
    f.device->waitUntilIdle();
    {
        MTLAutoreleasePool pool;
        // Both requests share one pool, so the first drawable is still out when the second is
        // asked for. Both of the two allowed must therefore be free.
        EXPECT_NE(layer->nextDrawable(), nullptr);
        EXPECT_NE(layer->nextDrawable(), nullptr);
    }
    // Drawables that were handed out and dropped add nothing to the count.
    EXPECT_EQ(layer->presentedFrameCount(), 1u);

    // No size or no device: no drawable.
    MTLRef<CAMetalLayer> empty = MTLRef<CAMetalLayer>::Adopt(new CAMetalLayer());
    EXPECT_EQ(empty->nextDrawable(), nullptr);
    empty->setDevice(f.device.get());
    // Only the size is missing now, and that alone is enough to get nil.
    EXPECT_EQ(empty->nextDrawable(), nullptr);
}

TEST(MetalLayer, AWritableBackBufferCanBeReadAndFollowsTheLayerSettings)
{
    Fixture f;
    MTLRef<CAMetalLayer> layer = MakeLayer(f, 2, 2);
    layer->setFramebufferOnly(false);
    layer->setPixelFormat(MTLPixelFormatRGBA8Unorm);  // not a drawable format: refused
    // A refused format leaves the previous one in place, and the check at the end of the test
    // shows that no validation report is made for it.
    EXPECT_EQ(layer->pixelFormat(), MTLPixelFormatBGRA8Unorm);
    layer->setPixelFormat(MTLPixelFormatBGRA8Unorm_sRGB);
    // Declared after the fixture and the layer, so it drains first, while both still exist.
    MTLAutoreleasePool pool;
    CAMetalDrawable* d = layer->nextDrawable();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->texture()->isFramebufferOnly());
    EXPECT_EQ(d->texture()->pixelFormat(), MTLPixelFormatBGRA8Unorm_sRGB);
    MTLCommandBuffer* cb = f.queue->commandBuffer();
    cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(d->texture(), {0, 0, 0, 1}))->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    std::vector<uint8_t> pixels = metal_test::ReadTexture(d->texture());
    // Black reads the same with or without sRGB encoding, and alpha is not encoded, so the 2 * 2 *
    // 4 = 16 bytes are exact.
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
    // The shell holds the layer's lock while it builds its proxies.
    layer->lock();
    // The same thread locks twice, so the lock must be recursive, with one unlock for each lock.
    layer->lock();
    layer->unlock();
    layer->unlock();
    EXPECT_TRUE(f.device->validationReports().empty());
}
