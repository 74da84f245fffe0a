// Texture memory: clears by load action, store and resolve actions, blits
// and mipmaps carried out by the GPU-order thread, CPU uploads, views and
// heaps.
#include "MetalTestSupport.h"

#include <cmath>
#include <random>

using metal_test::Fixture;
using metal_test::ReadTexture;

namespace
{
// Runs one command buffer to its end: the callback records into it, and when this returns the
// results can be read on the CPU. The callback must end every encoder it opens, because the commit
// follows at once.
void Encode(Fixture& f, const std::function<void(MTLCommandBuffer*)>& encode)
{
    MTLCommandBuffer* cb = f.queue->commandBuffer();
    encode(cb);
    cb->commit();
    // Committing hands the work to another thread. Without the wait, a read straight afterwards
    // could see the old contents.
    cb->waitUntilCompleted();
}

// The pass holds no draws. Opening and ending it is enough, since the clear comes from the load
// action.
void ClearTo(Fixture& f, MTLTexture* t, MTLClearColor c, MTLStoreAction store = MTLStoreActionStore)
{
    Encode(f, [&](MTLCommandBuffer* cb) { cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(t, c, store))->endEncoding(); });
}

// Covers just the power part of the sRGB curve, which holds for linear values above about 0.0031.
// For the colour used below, 0.25 gives 137, 0.5 gives 188 and 0.75 gives 225.
uint8_t SRGB(double linear)
{
    return static_cast<uint8_t>(std::lround(255.0 * (1.055 * std::pow(linear, 1.0 / 2.4) - 0.055)));
}

// Takes the low byte first. Example: 0x3A00 has exponent 14 and mantissa 512, so 1.5 times 2 to
// the -1, which is 0.75. Exponent 31, infinity and NaN, is not handled.
float Half(const uint8_t* p)
{
    // Decoded by hand so that the check does not share the stand-in's code.
    uint16_t h = static_cast<uint16_t>(p[0] | p[1] << 8);
    int e = (h >> 10) & 31;
    float m = static_cast<float>(h & 1023);
    // Exponent 0 means zero or a subnormal: there is no implied leading 1 and the scale is fixed
    // at 2 to the -14.
    float v = e == 0 ? m / 1024.0f * std::ldexp(1.0f, -14) : (1.0f + m / 1024.0f) * std::ldexp(1.0f, e - 15);
    return (h & 0x8000) ? -v : v;
}
}

TEST(MetalTextures, ALoadActionClearWritesTheClearColourInTheTargetsFormat)
{
    Fixture f;
    // As 8-bit values these are 63.75, 127.5, 191.25 and 255, which round to the 64, 128, 191 and
    // 255 in the table. All four are exact in half and single precision, so the float formats lose
    // nothing.
    const MTLClearColor colour{0.25, 0.5, 0.75, 1.0};
    struct Case
    {
        MTLPixelFormat format;
        std::vector<uint8_t> pixel;  // empty: checked as floats below
    } cases[] = {
        {MTLPixelFormatRGBA8Unorm, {64, 128, 191, 255}},
        {MTLPixelFormatBGRA8Unorm, {191, 128, 64, 255}},
        // sRGB targets store the encoded value of the linear colour.
        {MTLPixelFormatRGBA8Unorm_sRGB, {SRGB(0.25), SRGB(0.5), SRGB(0.75), 255}},
        {MTLPixelFormatR8Unorm, {64}},
        {MTLPixelFormatRGBA16Float, {}},
        {MTLPixelFormatRGBA32Float, {}},
    };
    for (const Case& c : cases)
    {
        MTLRef<MTLTexture> t = f.Texture(c.format, 3, 2);
        ASSERT_TRUE(t) << c.format;
        ClearTo(f, t.get(), colour);
        std::vector<uint8_t> pixels = ReadTexture(t.get());
        // The texture has 3 x 2 = 6 pixels, so the pixel size follows from the bytes read: 24
        // bytes give 4, 48 give 8 and 96 give 16.
        size_t bpp = pixels.size() / 6;
        for (size_t i = 0; i < 6; ++i)
        {
            const uint8_t* p = pixels.data() + i * bpp;
            if (!c.pixel.empty())
            {
                EXPECT_EQ(std::vector<uint8_t>(p, p + bpp), c.pixel) << c.format << " pixel " << i;
                continue;
            }
            float v[4];
            for (int k = 0; k < 4; ++k)
            {
                // Just the two float formats get this far: 8 bytes per pixel are four halves, 16
                // are four floats.
                if (bpp == 8)
                    v[k] = Half(p + 2 * k);
                else
                    memcpy(&v[k], p + 4 * k, 4);
            }
            EXPECT_FLOAT_EQ(v[0], 0.25f);
            EXPECT_FLOAT_EQ(v[1], 0.5f);
            EXPECT_FLOAT_EQ(v[2], 0.75f);
            EXPECT_FLOAT_EQ(v[3], 1.0f);
        }
    }
    // A clear in any of these formats must also pass the device's validation without a report.
    EXPECT_TRUE(f.device->validationReports().empty());
}

TEST(MetalTextures, DepthAndStencilClearsWriteTheirClearValues)
{
    Fixture f;
    MTLRef<MTLTexture> color = f.Texture(MTLPixelFormatRGBA8Unorm, 2, 2);
    MTLRef<MTLTexture> combined = f.Texture(MTLPixelFormatDepth32Float_Stencil8, 2, 2, MTLTextureUsageRenderTarget);
    MTLRef<MTLTexture> depth = f.Texture(MTLPixelFormatDepth32Float, 2, 2, MTLTextureUsageRenderTarget);
    MTLRef<MTLTexture> stencil = f.Texture(MTLPixelFormatStencil8, 2, 2, MTLTextureUsageRenderTarget);
    ASSERT_TRUE(color && combined && depth && stencil);
    // Takes depth and stencil separately, so the same texture can serve as both or two textures
    // can serve one each. The colour target is there because ClearPass builds its pass around one.
    auto clearPass = [&](MTLTexture* d, MTLTexture* s) {
        MTLRenderPassDescriptor* pass = Fixture::ClearPass(color.get(), {0, 0, 0, 1});
        pass->depthAttachment.texture = MTLRef<MTLTexture>(d);
        pass->depthAttachment.loadAction = MTLLoadActionClear;
        pass->depthAttachment.storeAction = MTLStoreActionStore;
        pass->depthAttachment.clearDepth = 0.25;
        pass->stencilAttachment.texture = MTLRef<MTLTexture>(s);
        pass->stencilAttachment.loadAction = MTLLoadActionClear;
        pass->stencilAttachment.storeAction = MTLStoreActionStore;
        pass->stencilAttachment.clearStencil = 7;
        return pass;
    };
    Encode(f, [&](MTLCommandBuffer* cb) {
        // The combined format is attached twice, once for each aspect. Neither clear may overwrite
        // the other's part of the pixel.
        cb->renderCommandEncoderWithDescriptor(clearPass(combined.get(), combined.get()))->endEncoding();
        cb->renderCommandEncoderWithDescriptor(clearPass(depth.get(), stencil.get()))->endEncoding();
    });
    // Sizes for 2 x 2 pixels at 8, 4 and 1 bytes each. The row strides passed below, 16, 8 and 2,
    // follow from the same pixel sizes. ReadTexture is not used, as it would assume 4 bytes for
    // all three.
    std::vector<uint8_t> both(2 * 2 * 8), d(2 * 2 * 4), st(2 * 2);
    combined->getBytes(both.data(), 16, MTLRegionMake2D(0, 0, 2, 2), 0);
    depth->getBytes(d.data(), 8, MTLRegionMake2D(0, 0, 2, 2), 0);
    stencil->getBytes(st.data(), 2, MTLRegionMake2D(0, 0, 2, 2), 0);
    for (int i = 0; i < 4; ++i)
    {
        float a, b;
        // In the combined format each pixel starts with the depth as a float and has the stencil
        // in byte 4. The remaining three bytes are not checked.
        memcpy(&a, &both[i * 8], 4);
        memcpy(&b, &d[i * 4], 4);
        // Exact comparison is fine, since 0.25 has an exact float representation.
        EXPECT_EQ(a, 0.25f);
        EXPECT_EQ(b, 0.25f);
        EXPECT_EQ(both[i * 8 + 4], 7);
        EXPECT_EQ(st[i], 7);
    }
    EXPECT_TRUE(f.device->validationReports().empty());
}

TEST(MetalTextures, StatesKeepTheirDescriptorsValuesWhenTheDescriptorChangesLater)
{
    Fixture f;
    MTLRef<MTLDepthStencilDescriptor> d = MTLRef<MTLDepthStencilDescriptor>::Adopt(new MTLDepthStencilDescriptor());
    d->depthCompareFunction = MTLCompareFunctionGreater;
    d->depthWriteEnabled = true;
    d->frontFaceStencil = MTLRef<MTLStencilDescriptor>::Adopt(new MTLStencilDescriptor());
    d->frontFaceStencil->depthStencilPassOperation = MTLStencilOperationReplace;
    d->frontFaceStencil->readMask = 0x0F;
    d->setLabel("DepthState");
    MTLRef<MTLDepthStencilState> s = MTLRef<MTLDepthStencilState>::Adopt(f.device->newDepthStencilStateWithDescriptor(d.get()));
    d->depthCompareFunction = MTLCompareFunctionLess;
    // Changes the nested stencil descriptor as well. The state must have copied its values too,
    // not just kept a reference to it, for the read mask to remain 0x0F.
    d->frontFaceStencil->readMask = 0xFF;
    ASSERT_TRUE(s);
    EXPECT_EQ(s->depthCompareFunction, MTLCompareFunctionGreater);
    EXPECT_TRUE(s->depthWriteEnabled);
    ASSERT_TRUE(s->hasFrontStencil);
    // No back face descriptor was set, and the state records that instead of reusing the front
    // one.
    EXPECT_FALSE(s->hasBackStencil);
    EXPECT_EQ(s->frontFaceStencil()->depthStencilPassOperation, MTLStencilOperationReplace);
    EXPECT_EQ(s->frontFaceStencil()->readMask, 0x0Fu);
    EXPECT_EQ(s->label(), "DepthState");

    MTLRef<MTLSamplerDescriptor> sd = MTLRef<MTLSamplerDescriptor>::Adopt(new MTLSamplerDescriptor());
    sd->minFilter = MTLSamplerMinMagFilterLinear;
    sd->mipFilter = MTLSamplerMipFilterLinear;
    sd->maxAnisotropy = 16;
    sd->tAddressMode = MTLSamplerAddressModeMirrorRepeat;
    MTLRef<MTLSamplerState> sampler = MTLRef<MTLSamplerState>::Adopt(f.device->newSamplerStateWithDescriptor(sd.get()));
    // Changed after the sampler was created, so the linear filter expected below shows that the
    // sampler holds its own values.
    sd->minFilter = MTLSamplerMinMagFilterNearest;
    EXPECT_EQ(sampler->minFilter, MTLSamplerMinMagFilterLinear);
    EXPECT_EQ(sampler->mipFilter, MTLSamplerMipFilterLinear);
    EXPECT_EQ(sampler->maxAnisotropy, 16u);
    EXPECT_EQ(sampler->tAddressMode, MTLSamplerAddressModeMirrorRepeat);
}

TEST(MetalTextures, StoreActionsKeepResolveOrDropTheContents)
{
    Fixture f;
    // What each store action should leave behind: kept is about the rendered texture itself,
    // resolved about the single-sample texture it resolves into.
    struct Case
    {
        MTLStoreAction store;
        bool kept;
        bool resolved;
    } cases[] = {
        {MTLStoreActionStore, true, false},
        {MTLStoreActionDontCare, false, false},
        {MTLStoreActionMultisampleResolve, false, true},
        {MTLStoreActionStoreAndMultisampleResolve, true, true},
    };
    for (const Case& c : cases)
    {
        // Private storage, so its samples are read through standInReadLevel further down, while
        // the two single-sample textures use the default shared storage and getBytes.
        MTLRef<MTLTexture> ms = f.Texture(MTLPixelFormatRGBA8Unorm, 4, 4, MTLTextureUsageRenderTarget, MTLStorageModePrivate, 4);
        MTLRef<MTLTexture> resolve = f.Texture(MTLPixelFormatRGBA8Unorm, 4, 4);
        MTLRef<MTLTexture> single = f.Texture(MTLPixelFormatRGBA8Unorm, 4, 4);
        ASSERT_TRUE(ms && resolve && single);
        Encode(f, [&](MTLCommandBuffer* cb) {
            MTLRenderPassDescriptor* pass = Fixture::ClearPass(ms.get(), {1, 0, 0, 1}, c.store);
            // Attached for every action, including those that do not resolve, so the check below
            // also shows that these leave the resolve texture alone.
            pass->colorAttachments[0].resolveTexture = MTLRef<MTLTexture>(resolve.get());
            cb->renderCommandEncoderWithDescriptor(pass)->endEncoding();
            // The resolving actions are left out because this pass has one sample per pixel and no
            // resolve texture.
            if (!c.resolved)
                cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(single.get(), {0, 1, 0, 1}, c.store))->endEncoding();
        });
        std::vector<uint8_t> got = ReadTexture(resolve.get());
        EXPECT_EQ(got[0] == 255 && got[1] == 0 && got[3] == 255, c.resolved) << c.store;
        // The multisampled contents themselves: every sample red, or not.
        std::vector<uint8_t> samples = ms->standInReadLevel(0, 0);
        // 4 x 4 pixels, 4 samples each, 4 bytes per sample: 256 bytes. The check is fatal because
        // the next line indexes the result.
        ASSERT_EQ(samples.size(), 4u * 4u * 4u * 4u);
        EXPECT_EQ(samples[0] == 255 && samples[1] == 0, c.kept) << c.store;
        if (!c.resolved)
        {
            std::vector<uint8_t> one = ReadTexture(single.get());
            EXPECT_EQ(one[1] == 255 && one[0] == 0, c.kept) << c.store;
        }
    }
    EXPECT_TRUE(f.device->validationReports().empty());
}

TEST(MetalTextures, BlitsCopyExactlyTheRegionAsked)
{
    const unsigned seed = std::random_device{}();
    // The seed changes with every run. The trace adds it to any failure message, so a failing case
    // can be repeated with the same numbers.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    Fixture f;
    const NSUInteger w = 13, h = 9;
    MTLRef<MTLTexture> src = f.Texture(MTLPixelFormatRGBA8Unorm, w, h);
    MTLRef<MTLTexture> dst = f.Texture(MTLPixelFormatRGBA8Unorm, w, h);
    std::vector<uint8_t> a(w * h * 4), b(w * h * 4);
    for (uint8_t& v : a)
        v = static_cast<uint8_t>(random());
    for (uint8_t& v : b)
        v = static_cast<uint8_t>(random());
    src->replaceRegion(MTLRegionMake2D(0, 0, w, h), 0, a.data(), w * 4);
    // The destination starts with known random bytes of its own, so a copy that writes outside the
    // region is noticed.
    dst->replaceRegion(MTLRegionMake2D(0, 0, w, h), 0, b.data(), w * 4);

    // The ranges keep the source region inside 13 by 9: columns reach at most 4 + 7 = 11 and rows
    // 3 + 5 = 8.
    const NSUInteger sx = random() % 5, sy = random() % 4, rw = 1 + random() % 7, rh = 1 + random() % 5;
    // The offset is limited by the region's size, so the copy fits the destination and can still
    // touch its far edges.
    const NSUInteger dx = random() % (w - rw + 1), dy = random() % (h - rh + 1);
    // Rows in the buffer are 64 bytes apart, which is enough for the widest region of 7 pixels, or
    // 28 bytes.
    MTLRef<MTLBuffer> rows = f.Buffer(64 * rh);
    Encode(f, [&](MTLCommandBuffer* cb) {
        MTLBlitCommandEncoder* blit = cb->blitCommandEncoder();
        blit->copyFromTexture(src.get(), 0, 0, MTLOriginMake(sx, sy, 0), MTLSizeMake(rw, rh, 1), dst.get(), 0, 0,
                              MTLOriginMake(dx, dy, 0));
        blit->copyFromTexture(src.get(), 0, 0, MTLOriginMake(sx, sy, 0), MTLSizeMake(rw, rh, 1), rows.get(), 0, 64, 64 * rh);
        blit->endEncoding();
    });
    std::vector<uint8_t> got = ReadTexture(dst.get());
    for (NSUInteger y = 0; y < h; ++y)
        for (NSUInteger x = 0; x < w; ++x)
        {
            bool inside = x >= dx && x < dx + rw && y >= dy && y < dy + rh;
            // Inside the region the position is mapped back to the source: with dx 2 and sx 4,
            // column 3 comes from source column 5. The unsigned subtraction is evaluated just for
            // inside pixels, where it cannot wrap.
            const uint8_t* expect = inside ? &a[((y - dy + sy) * w + (x - dx + sx)) * 4] : &b[(y * w + x) * 4];
            ASSERT_EQ(0, memcmp(&got[(y * w + x) * 4], expect, 4)) << x << "," << y;
        }
    const uint8_t* packed = static_cast<const uint8_t*>(rows->contents());
    // Compares the copied bytes of each row and skips the gap up to the 64-byte stride, which is
    // not checked.
    for (NSUInteger y = 0; y < rh; ++y)
        ASSERT_EQ(0, memcmp(packed + y * 64, &a[((sy + y) * w + sx) * 4], rw * 4)) << y;
    EXPECT_TRUE(f.device->validationReports().empty());
}

TEST(MetalTextures, MipmapsAreBoxFilteredAndViewsShareStorage)
{
    Fixture f;
    // Three levels cover the full chain of a 4 by 4 texture: 4, 2 and 1 pixels wide.
    MTLRef<MTLTexture> t = f.Texture(MTLPixelFormatRGBA8Unorm, 4, 4,
                                     MTLTextureUsageShaderRead | MTLTextureUsagePixelFormatView, MTLStorageModeShared, 1, 3);
    ASSERT_TRUE(t);
    std::vector<uint8_t> level0(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                level0[(y * 4 + x) * 4 + c] = static_cast<uint8_t>(c == 3 ? 255 : (x + y * 4) * 16);
    t->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, level0.data(), 16);
    Encode(f, [&](MTLCommandBuffer* cb) {
        MTLBlitCommandEncoder* blit = cb->blitCommandEncoder();
        blit->generateMipmapsForTexture(t.get());
        blit->endEncoding();
    });
    std::vector<uint8_t> level1 = ReadTexture(t.get(), 1);
    // Texel (0,0) of level 1 averages texels 0, 1, 4 and 5: 40 of 16ths.
    EXPECT_EQ(level1[0], 40);
    EXPECT_EQ(level1[3], 255);
    std::vector<uint8_t> level2 = ReadTexture(t.get(), 2);
    // The four pixels of level 1 are 40, 72, 168 and 200, and their average is 480 / 4 = 120.
    EXPECT_EQ(level2[0], 120);

    // An sRGB view reads the same bytes; a view of level 1 starts there.
    MTLRef<MTLTexture> view = MTLRef<MTLTexture>::Adopt(t->newTextureViewWithPixelFormat(
        MTLPixelFormatRGBA8Unorm_sRGB, MTLTextureType2D, NSMakeRange(1, 2), NSMakeRange(0, 1)));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->width(), 2u);
    EXPECT_EQ(view->parentTexture(), t.get());
    // Level 0 of the view is level 1 of the parent. The bytes are equal although the view's format
    // is sRGB, because reading back does not convert them.
    EXPECT_EQ(ReadTexture(view.get()), level1);
    EXPECT_TRUE(f.device->validationReports().empty());
}

TEST(MetalTextures, HeapsHandOutBuffersUntilFullAndTakeAliasableOnesBack)
{
    Fixture f;
    MTLRef<MTLHeapDescriptor> d = MTLRef<MTLHeapDescriptor>::Adopt(new MTLHeapDescriptor());
    // Room for exactly two buffers of the size the device reports for 1024 bytes, alignment
    // included. The 1000-byte buffers below take one such place each.
    d->size = f.device->heapBufferSizeAndAlignWithLength(1024, MTLResourceStorageModePrivate).size * 2;
    d->storageMode = MTLStorageModePrivate;
    MTLRef<MTLHeap> heap = MTLRef<MTLHeap>::Adopt(f.device->newHeapWithDescriptor(d.get()));
    ASSERT_TRUE(heap);
    MTLRef<MTLBuffer> a = MTLRef<MTLBuffer>::Adopt(heap->newBufferWithLength(1000, MTLResourceStorageModePrivate));
    MTLRef<MTLBuffer> b = MTLRef<MTLBuffer>::Adopt(heap->newBufferWithLength(1000, MTLResourceStorageModePrivate));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->heap(), heap.get());
    // The third buffer finds no room, and the heap answers with null instead of growing.
    EXPECT_FALSE(MTLRef<MTLBuffer>::Adopt(heap->newBufferWithLength(1000, MTLResourceStorageModePrivate)));
    // Storage modes must match the heap's.
    EXPECT_FALSE(MTLRef<MTLBuffer>::Adopt(heap->newBufferWithLength(10, MTLResourceStorageModeShared)));
    // Gives the memory back to the heap while the buffer object itself lives on, so the next
    // request of the same size succeeds although a is still referenced.
    a->makeAliasable();
    EXPECT_TRUE(a->isAliasable());
    EXPECT_TRUE(MTLRef<MTLBuffer>::Adopt(heap->newBufferWithLength(1000, MTLResourceStorageModePrivate)));
    // The call returns the state before the change. KeepCurrent on the next line changes nothing
    // and so serves to read back the Volatile set here.
    EXPECT_EQ(heap->setPurgeableState(MTLPurgeableStateVolatile), MTLPurgeableStateNonVolatile);
    EXPECT_EQ(heap->setPurgeableState(MTLPurgeableStateKeepCurrent), MTLPurgeableStateVolatile);

    MTLStandInDeviceConfig noHeaps;
    noHeaps.heaps = false;
    // Declared after f, so its autorelease pool is pushed second and popped first, in the order
    // that nested pools need.
    Fixture g(noHeaps);
    EXPECT_FALSE(MTLRef<MTLHeap>::Adopt(g.device->newHeapWithDescriptor(d.get())));
    EXPECT_TRUE(f.device->validationReports().empty());
}

TEST(MetalTextures, CreationRefusesDescriptorsNoDeviceCouldServe)
{
    Fixture f;
    // Each case changes an 8 by 8 descriptor just enough to break one rule, and the text names the
    // case when an expectation fails.
    struct Case
    {
        const char* what;
        std::function<void(MTLTextureDescriptor*)> change;
    } cases[] = {
        {"zero width", [](MTLTextureDescriptor* d) { d->width = 0; }},
        {"invalid format", [](MTLTextureDescriptor* d) { d->pixelFormat = MTLPixelFormatInvalid; }},
        {"too many levels", [](MTLTextureDescriptor* d) { d->mipmapLevelCount = 5; }},
        {"samples without multisample type", [](MTLTextureDescriptor* d) { d->sampleCount = 4; }},
        {"non-square cube", [](MTLTextureDescriptor* d) { d->textureType = MTLTextureTypeCube; d->height = 4; }},
        {"compressed render target", [](MTLTextureDescriptor* d) {
             d->pixelFormat = MTLPixelFormatASTC_4x4_LDR;
             d->usage = MTLTextureUsageRenderTarget;
         }},
    };
    for (const Case& c : cases)
    {
        // Built by hand instead of through the fixture's Texture, which would set the multisample
        // type by itself and hide the case that leaves it out.
        MTLRef<MTLTextureDescriptor> d = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
        d->width = 8;
        d->height = 8;
        c.change(d.get());
        EXPECT_FALSE(MTLRef<MTLTexture>::Adopt(f.device->newTextureWithDescriptor(d.get()))) << c.what;
    }
    // Buffers follow the same rule as textures: a length of zero is refused with null, which the
    // fixture passes on as an empty reference.
    EXPECT_FALSE(f.Buffer(0));
}
