// The Metal device's texture store, render-surface storage and texture
// bindings on the stand-in: levels and formats of uploads, the bytes read
// back with the stand-in's own read, handed-out objects refreshed after a
// pass, the surfaces' textures, and samplers and binding calls in the trace.
#include "Runtime/GfxDevice/ResourceIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalFormatMapping.h"
#include "Runtime/GfxDevice/metal/TextureBindingsMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"
#include "tests/Runtime/GfxDevice/metal/MetalExecutingDeviceTest.h"
#include "tests/Runtime/Utilities/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The colour space is an input to the format choice, so the same RGBA32 texture format gives a
// linear or an sRGB graphics format depending on the flag. The upload calls take the result as an
// int.
int Graphics(TextureFormat format, bool sRGB = false)
{
    // As a project in linear colour space gives them.
    return static_cast<int>(GetGraphicsFormatForColorSpace(format, sRGB ? kTexColorSpaceSRGB : kTexColorSpaceLinear, 1));
}

// Ids and surfaces handed out here are noted in lists of the base fixture. Tests write a plain
// TextureID where the id was noted before, or where they expect no entry to exist under it.
class MetalTextureTest : public MetalExecutingDeviceTest
{
protected:
    TextureID Id(uint32_t id)
    {
        m_Ids.push_back(id);
        return TextureID{id};
    }
    // Fills in a surface description without creating any texture. The caller can still change
    // fields, such as the depth of a volume, before it asks the device for the storage. The scaled
    // size starts out equal to the full size.
    RenderSurfaceMetal* Surface(bool color, TextureID id, int w, int h, int samples, int dim, uint32_t flags = 0)
    {
        auto* s = static_cast<RenderSurfaceMetal*>(m_Device->AllocRenderSurface(color));
        s->textureID = id;
        s->width = s->scaledWidth = static_cast<uint16_t>(w);
        s->height = s->scaledHeight = static_cast<uint16_t>(h);
        s->depth = 1;
        s->samples = static_cast<uint8_t>(samples);
        s->dim = dim;
        s->flags = flags;
        m_Surfaces.push_back(s);
        return s;
    }
    // Opens a render encoder on a small target of its own.
    MTLRenderCommandEncoder* OpenPass()
    {
        MTLRef<MTLTextureDescriptor> d = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
        d->width = d->height = 8;
        d->usage = static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
        // Kept in a member so the target stays alive while the encoder and its command buffer use
        // it. Adopt takes over the reference the creating call returns, so nothing is retained
        // twice.
        m_Target = MTLRef<MTLTexture>::Adopt(g_ExecutingMTLDevice->newTextureWithDescriptor(d.get()));
        MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::Adopt(new MTLRenderPassDescriptor());
        pass->colorAttachments[0].texture = m_Target;
        pass->colorAttachments[0].loadAction = MTLLoadActionClear;
        pass->colorAttachments[0].storeAction = MTLStoreActionStore;
        // The encoder is begun on the command context directly. The device's own render targets
        // are not involved, which lets the texture tests open and end a pass without setting any.
        return m_Device->GetCommandContext().BeginRenderEncoder(pass.get());
    }

    MTLRef<MTLTexture> m_Target;
};

// Each byte is the seed plus seven times its index, modulo 256: seed 11 gives 11, 18, 25 and so
// on. Because 7 is odd, 256 bytes pass before the sequence repeats, so shifted rows or swapped
// channels show up. Two different seeds differ at every position.
std::vector<uint8_t> Pattern(size_t bytes, uint8_t seed)
{
    std::vector<uint8_t> v(bytes);
    for (size_t i = 0; i < bytes; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}
} // namespace

// Uploads without source data are enough here, since the test looks at the textures' shape and not
// at their contents. It covers rejected sizes, shortened mip chains, cube and volume types, and
// the choice between linear and sRGB.
TEST_F(MetalTextureTest, UploadsGetTheLevelsTheirFormatsAllowAndVolumesStayLinear)
{
    // No width or height: nothing at all.
    m_Device->UploadTexture2D(Id(20), 2, nullptr, 0, 0, 16, Graphics(kTexFormatRGBA32), 1, 0);
    // One id gets a zero width and the other a zero height. Either must stop the upload before an
    // entry is made.
    m_Device->UploadTexture2D(Id(21), 2, nullptr, 0, 16, 0, Graphics(kTexFormatRGBA32), 1, 0);
    EXPECT_EQ(GetTextureEntryMetal(TextureID{20}), nullptr);
    EXPECT_EQ(GetTextureEntryMetal(TextureID{21}), nullptr);

    struct Case
    {
        const char* what;
        TextureFormat format;
        bool cube;
        NSUInteger levels;
        MTLPixelFormat pixelFormat;
    };
    // A 256-pixel texture has nine levels, from 256 down to 1. Stopping at 8 leaves 256, 128, 64,
    // 32, 16 and 8, which is six; stopping at 16 leaves five.
    const Case cases[] = {
        {"4-bit PVRTC stops at 8 x 8", kTexFormatPVRTC_RGB4, false, 6, MTLPixelFormatPVRTC_RGB_4BPP},
        {"a 4-bit PVRTC cube stops at 16 x 16", kTexFormatPVRTC_RGB4, true, 5, MTLPixelFormatPVRTC_RGB_4BPP},
        {"RGBA bytes keep the whole chain", kTexFormatRGBA32, false, 9, MTLPixelFormatRGBA8Unorm},
    };
    uint32_t id = 30;
    for (const Case& c : cases)
    {
        const TextureID t = Id(id++);
        if (c.cube)
            m_Device->UploadTextureCube(t, nullptr, 0, 0, 256, Graphics(c.format), 9, 0);
        else
            m_Device->UploadTexture2D(t, 2, nullptr, 0, 256, 256, Graphics(c.format), 9, 0);
        MTLTexture* texture = GetTextureMetal(t);
        ASSERT_NE(texture, nullptr) << c.what;
        EXPECT_EQ(texture->mipmapLevelCount(), c.levels) << c.what;
        EXPECT_EQ(texture->pixelFormat(), c.pixelFormat) << c.what;
        EXPECT_EQ(texture->textureType(), c.cube ? MTLTextureTypeCube : MTLTextureType2D) << c.what;
        // Compressed textures cannot be render targets: asked for, none is made.
        EXPECT_EQ((texture->usage() & MTLTextureUsageRenderTarget) != 0, c.format == kTexFormatRGBA32) << c.what;
    }
    // Asking for nine levels gave six above, so three are cut at this size. Asking for three would
    // then leave none, and the result is held at 1 because a texture needs at least its base
    // level.
    EXPECT_EQ(MetalUploadMipCount(kTexFormatPVRTC_RGB4, 2, 256, 256, 1, 3), 1) << "no more asked for than the block skips";

    // An sRGB 2D texture takes the sRGB format, a volume one the linear.
    m_Device->UploadTexture2D(Id(40), 2, nullptr, 0, 4, 4, Graphics(kTexFormatRGBA32, true), 1, 0);
    // The volume is uploaded with the same sRGB graphics format as the 2D texture, so the
    // difference in pixel format below comes from the kind of texture alone.
    m_Device->UploadTexture3D(Id(41), nullptr, 0, 4, 4, 4, Graphics(kTexFormatRGBA32, true), 1, 0);
    ASSERT_NE(GetTextureMetal(TextureID{40}), nullptr);
    ASSERT_NE(GetTextureMetal(TextureID{41}), nullptr);
    EXPECT_EQ(GetTextureMetal(TextureID{40})->pixelFormat(), MTLPixelFormatRGBA8Unorm_sRGB);
    EXPECT_EQ(GetTextureMetal(TextureID{41})->pixelFormat(), MTLPixelFormatRGBA8Unorm);
    EXPECT_EQ(GetTextureMetal(TextureID{41})->textureType(), MTLTextureType3D);
    EXPECT_EQ(GetTextureMetal(TextureID{41})->depth(), 4u);
}

// Every comparison is byte for byte on what the texture holds after an upload, first for whole
// levels and then for a small rectangle.
TEST_F(MetalTextureTest, UploadedBytesReadBackExactlyAndRgbGainsOpaqueAlpha)
{
    // A width of 5 and a height of 3 give 20-byte rows, so code that assumes square or
    // power-of-two sizes would misplace bytes.
    const int w = 5, h = 3;
    const std::vector<uint8_t> rgba = Pattern(w * h * 4, 11);
    m_Device->UploadTexture2D(Id(50), 2, rgba.data(), rgba.size(), w, h, Graphics(kTexFormatRGBA32), 1, 0);
    ASSERT_NE(GetTextureMetal(TextureID{50}), nullptr);
    EXPECT_EQ(GetTextureMetal(TextureID{50})->standInReadLevel(0, 0), rgba);

    const std::vector<uint8_t> rgb = Pattern(w * h * 3, 90);
    m_Device->UploadTexture2D(Id(51), 2, rgb.data(), rgb.size(), w, h, Graphics(kTexFormatRGB24), 1, 0);
    MTLTexture* texture = GetTextureMetal(TextureID{51});
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pixelFormat(), MTLPixelFormatRGBA8Unorm);
    std::vector<uint8_t> expected;
    // The three-byte source becomes four bytes a pixel: 45 bytes turn into 60, with 255 added as
    // the fourth byte of each pixel.
    for (int p = 0; p < w * h; ++p)
        expected.insert(expected.end(), {rgb[p * 3], rgb[p * 3 + 1], rgb[p * 3 + 2], 255});
    EXPECT_EQ(texture->standInReadLevel(0, 0), expected);

    // Levels follow each other in the source; a second level reads back too.
    const std::vector<uint8_t> chain = Pattern(4 * 4 * 4 + 2 * 2 * 4 + 4, 3);
    // Three levels lie back to back: 64 bytes for 4 x 4, 16 for 2 x 2 and 4 for the last pixel, 84
    // in all. Level 1 therefore starts at byte 64 and level 2 at byte 80.
    m_Device->UploadTexture2D(Id(52), 2, chain.data(), chain.size(), 4, 4, Graphics(kTexFormatRGBA32), 3, 0);
    ASSERT_NE(GetTextureMetal(TextureID{52}), nullptr);
    EXPECT_EQ(GetTextureMetal(TextureID{52})->standInReadLevel(1, 0), std::vector<uint8_t>(chain.begin() + 64, chain.begin() + 80));
    EXPECT_EQ(GetTextureMetal(TextureID{52})->standInReadLevel(2, 0), std::vector<uint8_t>(chain.begin() + 80, chain.end()));

    // A rectangle into level 0; an id without entry changes nothing.
    const uint8_t red[8] = {255, 0, 0, 255, 255, 0, 0, 255};
    // The rectangle is two pixels wide at x = 3, y = 1, so it ends exactly at the right edge of
    // the five-pixel row.
    m_Device->UploadTextureSubData2D(TextureID{50}, red, sizeof red, 0, 3, 1, 2, 1, Graphics(kTexFormatRGBA32));
    std::vector<uint8_t> patched = rgba;
    // The first changed byte is (1 x 5 + 3) x 4 = 32, so bytes 32 to 39 change and the rest must
    // still equal the first upload.
    std::copy(red, red + 8, patched.begin() + (1 * w + 3) * 4);
    EXPECT_EQ(GetTextureMetal(TextureID{50})->standInReadLevel(0, 0), patched);
    m_Device->UploadTextureSubData2D(TextureID{59}, red, sizeof red, 0, 0, 0, 2, 1, Graphics(kTexFormatRGBA32));
    EXPECT_EQ(GetTextureEntryMetal(TextureID{59}), nullptr);
}

// Code outside the device may hold the pointer it was given, while each upload makes a new
// texture. As long as the shape stays the same the device keeps giving out the first object and
// copies new contents into it later. A change of size ends that arrangement.
TEST_F(MetalTextureTest, AHandedOutTextureIsRefreshedAfterThePassUntilItsShapeChanges)
{
    const TextureID t = Id(60);
    const std::vector<uint8_t> first = Pattern(8 * 8 * 4, 1);
    const std::vector<uint8_t> second = Pattern(8 * 8 * 4, 77);
    m_Device->UploadTexture2D(t, 2, first.data(), first.size(), 8, 8, Graphics(kTexFormatRGBA32), 1, 0);
    MTLTexture* handed = static_cast<MTLTexture*>(m_Device->GetNativeTexturePointer(t));
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed, GetTextureMetal(t));

    // Same shape: the same object comes back, refreshed once a render
    // encoder has ended.
    m_Device->UploadTexture2D(t, 2, second.data(), second.size(), 8, 8, Graphics(kTexFormatRGBA32), 1, 0);
    EXPECT_NE(GetTextureMetal(t), handed) << "each upload makes a new texture";
    EXPECT_EQ(m_Device->GetNativeTexturePointer(t), handed);
    // The new bytes have not reached the handed-out object yet; the copy waits for a render
    // encoder to end.
    EXPECT_EQ(handed->standInReadLevel(0, 0), first);
    ASSERT_NE(OpenPass(), nullptr);
    // Ending the encoder is what works off the pending refreshes, which is why a pass is opened
    // that draws nothing.
    m_Device->GetCommandContext().EndRenderEncoder();
    EXPECT_TRUE(m_Device->GetTextureBindings().GetPendingRefreshes().empty());
    // The refresh is GPU work, so the bytes can be compared only after the command buffer has
    // completed.
    m_Device->GetCommandContext().Commit(MetalCommandContext::kCommitWaitCompleted);
    EXPECT_EQ(handed->standInReadLevel(0, 0), second);
    EXPECT_TRUE(g_ExecutingConsole.empty()) << g_ExecutingConsole;

    // Another size: said, and the next pointer is the new texture.
    m_Device->UploadTexture2D(t, 2, nullptr, 0, 16, 8, Graphics(kTexFormatRGBA32), 1, 0);
    // The text is compared as a whole. Together with the earlier check for an empty console this
    // shows that the message comes once, and only for the change of shape.
    EXPECT_EQ(g_ExecutingConsole, "You are reformatting texture, after you got pointer to it (through GetNativeTexturePtr).\n"
                            "The texture will be updated by creating new Native Texture, and texture returned to you before will "
                            "never be updated.\n");
    // From here on the old pointer is compared by address and no longer read through, since the
    // device now gives out the new texture instead.
    void* next = m_Device->GetNativeTexturePointer(t);
    EXPECT_NE(next, handed);
    EXPECT_EQ(next, GetTextureMetal(t));
    // The new object took the place of the old one in the cache and did not join it.
    EXPECT_EQ(GetMetalNativeTextureCacheSize(), 1u);

    // Deleting drops the entry and the handed-out object from the cache.
    m_Device->DeleteTexture(t);
    EXPECT_EQ(GetTextureEntryMetal(t), nullptr);
    EXPECT_EQ(m_Device->GetNativeTexturePointer(t), nullptr);
    EXPECT_EQ(GetMetalNativeTextureCacheSize(), 0u);
}

// Two kinds of bad id are told apart: an id inside the range that has no entry gives null
// silently, and one past the range gives null with a log message. The second half follows a native
// texture through its whole registration.
TEST_F(MetalTextureTest, UnknownAndOutOfRangeIdsGiveNullAndRegisteredOnesTheirTexture)
{
    LogCapture capture;
    EXPECT_EQ(m_Device->GetNativeTexturePointer(TextureID{12345}), nullptr);
    EXPECT_TRUE(LogCapture::Entries().empty());
    // 0x100000 is 1048576, one more than the largest id, so this tests the exact edge of the
    // range.
    EXPECT_EQ(m_Device->GetNativeTexturePointer(TextureID{0x100000}), nullptr);
    ASSERT_EQ(LogCapture::Entries().size(), 1u);
    EXPECT_EQ(LogCapture::Entries()[0].message, "Resource ID out of range in GetResource: 1048576 (max is 1048575)");

    // A native texture: registered, replaced (dropping the resolved one),
    // its sampler key set, then unregistered.
    MTLRef<MTLTextureDescriptor> d = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
    MTLRef<MTLTexture> a = MTLRef<MTLTexture>::Adopt(g_ExecutingMTLDevice->newTextureWithDescriptor(d.get()));
    MTLRef<MTLTexture> b = MTLRef<MTLTexture>::Adopt(g_ExecutingMTLDevice->newTextureWithDescriptor(d.get()));
    const TextureID t = Id(70);
    m_Device->RegisterNativeTexture(t, a.get(), 2);
    // A resolved texture belongs to the registered texture it was made from. Registering b in
    // place of a must therefore drop it, or the entry would pair b with a leftover of a.
    SetResolvedTextureMetal(t, b.get());
    ASSERT_NE(GetTextureEntryMetal(t), nullptr);
    EXPECT_EQ(GetTextureEntryMetal(t)->resolvedTexture, b.get());
    m_Device->RegisterNativeTexture(t, b.get(), 2);
    EXPECT_EQ(GetTextureMetal(t), b.get());
    EXPECT_EQ(GetTextureEntryMetal(t)->resolvedTexture, nullptr);
    TextureSamplerParams params;
    params.filter = 2;
    params.wrapU = 0;
    params.wrapV = 1;
    params.wrapW = 2;
    params.anisotropy = 8;
    params.hasMipMap = 1;
    m_Device->SetTextureParams(t, params);
    // The key packs the parameters in the order filter, wrap U, V, W, anisotropy and mip flag. The
    // values set above are mostly distinct, so fields in the wrong order would be found.
    const uint8_t key[6] = {2, 0, 1, 2, 8, 1};
    EXPECT_EQ(std::memcmp(GetTextureEntryMetal(t)->samplerKey, key, 6), 0);
    m_Device->UnregisterNativeTexture(t);
    EXPECT_EQ(GetTextureEntryMetal(t), nullptr);
    // One reference is the test's own. The entry held b twice over time, first as the resolved
    // texture and then as the main one, and both references must have been returned.
    EXPECT_EQ(b->retainCount(), 1u) << "the store let go of it";
}

// Follows surfaces through creation, re-creation, rescaling and destruction, and checks at each
// step that the texture store's entry for the id agrees with the textures the surface holds.
TEST_F(MetalTextureTest, SurfacesOwnTheirResolveAndStencilTexturesAndKeepTheirSize)
{
    // A 4x colour surface: multisampled main texture, resolved texture under
    // the same id, labelled after the main one.
    RenderSurfaceMetal* color = Surface(true, Id(80), 32, 16, 4, 2);
    ASSERT_TRUE(m_Device->CreateColorSurfaceStorage(color, 0));
    ASSERT_NE(color->texture, nullptr);
    EXPECT_EQ(color->texture->textureType(), MTLTextureType2DMultisample);
    EXPECT_EQ(color->texture->sampleCount(), 4u);
    ASSERT_NE(color->resolvedOrStencilTexture, nullptr);
    EXPECT_EQ(color->resolvedOrStencilTexture->sampleCount(), 1u);
    EXPECT_EQ(GetTextureMetal(TextureID{80}), color->texture);
    EXPECT_EQ(GetTextureEntryMetal(TextureID{80})->resolvedTexture, color->resolvedOrStencilTexture);
    color->texture->setLabel("LABEL");
    // The resolved texture takes its label when it is created, so the label set on the main
    // texture reaches it by making the storage a second time.
    ASSERT_TRUE(m_Device->CreateColorSurfaceStorage(color, 0));
    EXPECT_EQ(color->resolvedOrStencilTexture->label(), "LABEL resolved");
    EXPECT_EQ(GetSurfacePixelFormat(color), color->texture->pixelFormat());

    // Depth with stencil: a float depth texture and a separate 8-bit
    // stencil; without stencil none.
    RenderSurfaceMetal* depthStencil = Surface(false, TextureID{}, 32, 16, 1, 2);
    // The packed 24-bit depth and 8-bit stencil format that is asked for becomes two textures
    // here, a 32-bit float depth and an 8-bit stencil. The stencil sits in the field that a colour
    // surface uses for its resolved texture.
    ASSERT_TRUE(m_Device->CreateDepthSurfaceStorage(depthStencil, kFormatD24_UNorm_S8_UInt));
    ASSERT_NE(depthStencil->texture, nullptr);
    EXPECT_EQ(depthStencil->texture->pixelFormat(), MTLPixelFormatDepth32Float);
    ASSERT_NE(depthStencil->resolvedOrStencilTexture, nullptr);
    EXPECT_EQ(depthStencil->resolvedOrStencilTexture->pixelFormat(), MTLPixelFormatStencil8);
    EXPECT_EQ(GetSurfaceStencilPixelFormat(depthStencil), static_cast<uint32_t>(MTLPixelFormatStencil8));
    RenderSurfaceMetal* depthOnly = Surface(false, TextureID{}, 32, 16, 1, 2);
    ASSERT_TRUE(m_Device->CreateDepthSurfaceStorage(depthOnly, kFormatD32_SFloat));
    EXPECT_EQ(depthOnly->texture->pixelFormat(), MTLPixelFormatDepth32Float);
    EXPECT_EQ(depthOnly->resolvedOrStencilTexture, nullptr);
    EXPECT_EQ(GetSurfaceStencilPixelFormat(depthOnly), 0u);

    // A volume render texture's depth is two-dimensional, its colour not.
    RenderSurfaceMetal* volume = Surface(true, TextureID{}, 8, 8, 1, 3);
    // The depth has to be set before the storage is created, because the helper fills in 1.
    volume->depth = 4;
    RenderSurfaceMetal* volumeDepth = Surface(false, TextureID{}, 8, 8, 1, 3);
    volumeDepth->depth = 4;
    ASSERT_TRUE(m_Device->CreateColorSurfaceStorage(volume, 0));
    ASSERT_TRUE(m_Device->CreateDepthSurfaceStorage(volumeDepth, kFormatD32_SFloat));
    EXPECT_EQ(volume->texture->textureType(), MTLTextureType3D);
    EXPECT_EQ(volume->texture->depth(), 4u);
    EXPECT_EQ(volumeDepth->texture->textureType(), MTLTextureType2D);

    // Scales giving the stored size make nothing; others make the storage
    // anew at the scaled size.
    ASSERT_TRUE(m_Device->GetSurfaceCaps().dynamicResolution);
    RenderSurfaceMetal* scaled = Surface(true, Id(81), 100, 50, 1, 2, kMetalSurfaceDynamicScale);
    ASSERT_TRUE(m_Device->CreateColorSurfaceStorage(scaled, 0));
    // Held, so that a new texture cannot take its address.
    MTLRef<MTLTexture> before(scaled->texture);
    m_Device->RecreateRenderSurfaceStorage(scaled, 1.0f, 1.0f);
    EXPECT_EQ(scaled->texture, before.get());
    // A re-creation at the same size would have released the surface's and the store's references,
    // so the count shows that the storage was left alone as well as the address does.
    EXPECT_EQ(before->retainCount(), 3u) << "the surface's, the store's and ours: nothing replaced it";
    // The width becomes 100 x 0.5 = 50. The height is 50 x 0.31 = 15.5, which is rounded up to 16.
    m_Device->RecreateRenderSurfaceStorage(scaled, 0.5f, 0.31f);
    ASSERT_NE(scaled->texture, nullptr);
    EXPECT_NE(scaled->texture, before.get());
    EXPECT_EQ(scaled->texture->width(), 50u);
    EXPECT_EQ(scaled->texture->height(), 16u) << "ceil(50 x 0.31)";
    EXPECT_EQ(scaled->texture->pixelFormat(), RenderTextureFormatToMetal(0, false)) << "the remembered format";
    EXPECT_EQ(GetTextureMetal(TextureID{81}), scaled->texture);

    // Destroying the storage deletes the id.
    m_Device->DestroyRenderSurfaceStorage(color);
    EXPECT_EQ(color->texture, nullptr);
    EXPECT_EQ(GetTextureEntryMetal(TextureID{80}), nullptr);
}

// A sampler state is looked up by a six-byte key: filter, the three wrap modes, anisotropy and a
// flag. Equal keys must share one object however they arrive, directly or through a texture's
// parameters.
TEST_F(MetalTextureTest, SamplerStatesAreSharedPerKeyAndNamedAfterIt)
{
    TextureBindingsMetal& bindings = m_Device->GetTextureBindings();
    const uint8_t trilinear[6] = {2, 0, 1, 2, 0, 0};
    MTLSamplerState* s = bindings.GetSamplerState(trilinear);
    ASSERT_NE(s, nullptr);
    // The label spells out the key: filter 2, then wrap modes 0, 1 and 2 for the three axes.
    EXPECT_EQ(s->label(), "Sampler_flt2_wrap012");
    EXPECT_EQ(s->minFilter, MTLSamplerMinMagFilterLinear);
    EXPECT_EQ(s->mipFilter, MTLSamplerMipFilterLinear);
    // Three different modes on the three axes check the mapping and the axis order in one go: 0
    // repeats, 1 clamps to the edge and 2 mirrors.
    EXPECT_EQ(s->sAddressMode, MTLSamplerAddressModeRepeat);
    EXPECT_EQ(s->tAddressMode, MTLSamplerAddressModeClampToEdge);
    EXPECT_EQ(s->rAddressMode, MTLSamplerAddressModeMirrorRepeat);
    EXPECT_EQ(s->maxAnisotropy, 1u) << "anisotropy 0 leaves the default";
    EXPECT_EQ(bindings.GetSamplerState(trilinear), s);
    EXPECT_EQ(bindings.GetSamplerCacheSize(), 1u);

    // Anisotropy 32 is above the limit and must come out as 16. Filter 1 filters within a level
    // but takes the nearest mip, unlike filter 2 above.
    const uint8_t anisotropic[6] = {1, 3, 3, 3, 32, 0};
    MTLSamplerState* a = bindings.GetSamplerState(anisotropic);
    EXPECT_EQ(a->maxAnisotropy, 16u);
    EXPECT_EQ(a->sAddressMode, MTLSamplerAddressModeMirrorRepeat) << "mirror once samples as mirror";
    EXPECT_EQ(a->mipFilter, MTLSamplerMipFilterNearest);
    const uint8_t flagged[6] = {2, 0, 1, 2, 0, 1};
    EXPECT_NE(bindings.GetSamplerState(flagged), s) << "the flag byte keys its own entry";

    // Two textures with equal sampling share one state.
    TextureSamplerParams params;
    params.filter = 1;
    params.wrapU = params.wrapV = params.wrapW = 1;
    params.anisotropy = 4;
    for (uint32_t id : {90u, 91u})
    {
        m_Device->UploadTexture2D(Id(id), 2, nullptr, 0, 4, 4, Graphics(kTexFormatRGBA32), 1, 0);
        m_Device->SetTextureParams(TextureID{id}, params);
    }
    EXPECT_EQ(bindings.BindTexture(2, 0, 0, -1, TextureID{90}), 1);
    EXPECT_EQ(bindings.BindTexture(2, 1, 1, -1, TextureID{91}), 1);
    EXPECT_EQ(bindings.GetBoundSampler(2, 0), bindings.GetBoundSampler(2, 1));
    // The trilinear, anisotropic and flagged keys made three entries. The two textures add a
    // single one between them, which makes four.
    EXPECT_EQ(bindings.GetSamplerCacheSize(), 4u);
}

// Binding a texture only records it as changed. The encoder calls are issued when the changes are
// applied, and the trace shows how several changes are merged into one range and how unchanged
// slots cost nothing.
TEST_F(MetalTextureTest, BindingsSkipIdZeroFallBackToTheDefaultAndIssueOneRangeCall)
{
    TextureBindingsMetal& bindings = m_Device->GetTextureBindings();
    m_Device->UploadTexture2D(Id(100), 2, nullptr, 0, 4, 4, Graphics(kTexFormatRGBA32), 1, 0);
    m_Device->UploadTexture2D(Id(101), 2, nullptr, 0, 4, 4, Graphics(kTexFormatRGBA32), 1, 0);
    ASSERT_EQ(bindings.BindTexture(2, 3, 3, -1, TextureID{100}), 1);
    // The return value says whether something was bound: 0 here, where 1 came back for a real id.
    EXPECT_EQ(bindings.BindTexture(2, 3, 3, -1, TextureID{}), 0);
    EXPECT_EQ(bindings.GetBoundTexture(2, 3), GetTextureMetal(TextureID{100})) << "id 0 leaves the slot";

    // Unknown ids, also past the range, bind the transparent default.
    {
        LogCapture capture;
        EXPECT_EQ(bindings.BindTexture(2, 4, 4, -1, TextureID{4242}), 1);
        EXPECT_EQ(bindings.BindTexture(2, 6, 6, -1, TextureID{0x100000}), 1);
        // Both ids end up with the default texture, but only the one past the range is logged.
        EXPECT_EQ(LogCapture::Entries().size(), 1u);
    }
    MTLTexture* fallback = bindings.GetDefaultTexture();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(bindings.GetBoundTexture(2, 4), fallback);
    EXPECT_EQ(bindings.GetBoundTexture(2, 6), fallback);
    EXPECT_EQ(fallback->width(), 4u);
    // 4 x 4 pixels of four bytes are 64 bytes, all zero.
    EXPECT_EQ(fallback->standInReadLevel(0, 0), std::vector<uint8_t>(64, 0));
    EXPECT_EQ(bindings.GetBoundSampler(2, 4)->label(), "Sampler_flt0_wrap111");

    // With an encoder open, setting fragment slots 2 and 5 issues one range
    // call over 2 to 5 and no single calls.
    MTLRenderCommandEncoder* encoder = OpenPass();
    ASSERT_NE(encoder, nullptr);
    // Slots 3, 4 and 6 are still waiting from the bindings above. They are applied now so that the
    // commands counted after the mark come from SetTextures alone.
    bindings.ApplyBindings(2, 2, encoder, false);  // what was bound before
    MTLRef<MTLCommandBuffer> buffer(m_Device->GetCommandContext().GetCommandBuffer());
    size_t mark = buffer->trace().size();
    ShaderTextureBinding records[2];
    records[0].textureUnit = records[0].samplerFlags = 2;
    records[0].texture = TextureID{100};
    records[1].textureUnit = records[1].samplerFlags = 5;
    records[1].texture = TextureID{101};
    m_Device->SetTextures(2, 2, records);
    std::vector<MTLTraceCommand> trace = buffer->trace();
    ASSERT_EQ(trace.size(), mark + 2);
    EXPECT_EQ(trace[mark].op, "setFragmentTextures:withRange:");
    // The range is a start and a length: from slot 2 to slot 5 is four slots. Slots 3 and 4 lie
    // inside it and are sent again although they did not change.
    EXPECT_EQ(trace[mark].args, (std::vector<int64_t>{2, 4}));
    EXPECT_EQ(trace[mark + 1].op, "setFragmentSamplerStates:withRange:");
    EXPECT_EQ(trace[mark + 1].args, (std::vector<int64_t>{2, 4}));
    // One slot alone: the single calls.
    mark = trace.size();
    // Slot 5 changes from texture 101 to 100. Both were uploaded the same way and have equal
    // sampling, so the sampler does not need to be set again.
    m_Device->SetTexture(2, 5, 5, TextureID{100}, 2, 0.0f);
    trace = buffer->trace();
    ASSERT_EQ(trace.size(), mark + 1) << "the sampler key did not change";
    EXPECT_EQ(trace[mark].op, "setFragmentTexture:atIndex:");
    EXPECT_EQ(trace[mark].args, (std::vector<int64_t>{1, 5}));
    mark = trace.size();
    // Nothing changed since: nothing issued.
    bindings.ApplyBindings(2, 2, encoder, false);
    EXPECT_EQ(buffer->trace().size(), mark);
    m_Device->GetCommandContext().EndRenderEncoder();
    m_Device->GetCommandContext().Commit(MetalCommandContext::kCommitWaitCompleted);
    bindings.ClearStages(0, 2);
    EXPECT_EQ(bindings.GetBoundTexture(2, 3), nullptr);
    EXPECT_TRUE(bindings.GetChangedTextures(2).Empty());
}

// ---- render passes ----

namespace
{
// Unlike the Surface helper of the base class, Color and Depth go through the device's create
// calls, so their textures exist at once and can be used as targets straight away.
class MetalRenderPassTest : public MetalTextureTest
{
protected:
    RenderSurfaceMetal* Color(int w, int h, int samples = 1, int dim = 2, int depth = 1, uint32_t flags = 0)
    {
        auto* s = static_cast<RenderSurfaceMetal*>(m_Device->CreateRenderColorSurface(TextureID{}, w, h, samples, depth, dim, 0, flags));
        m_Surfaces.push_back(s);
        return s;
    }
    RenderSurfaceMetal* Depth(int w, int h, int format = kFormatD24_UNorm_S8_UInt, int samples = 1)
    {
        auto* s = static_cast<RenderSurfaceMetal*>(m_Device->CreateRenderDepthSurface(TextureID{}, w, h, samples, 1, 2, format, 0));
        m_Surfaces.push_back(s);
        return s;
    }
    // Load and store actions keep the defaults of the setup, and a null depth gives a colour-only
    // pass. Tests that need other actions change the returned copy.
    static RenderTargetSetup Targets(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        return setup;
    }
    MTLCommandBuffer* Buffer() { return m_Device->GetCommandContext().GetCommandBuffer(); }
    std::vector<MTLTraceCommand> Ops(const std::string& op)
    {
        std::vector<MTLTraceCommand> found;
        if (Buffer() != nullptr)
            for (const MTLTraceCommand& c : Buffer()->trace())
                if (c.op == op)
                    found.push_back(c);
        return found;
    }
    // Ends the open pass first, since a command buffer cannot be committed with an encoder still
    // open, and then waits, so that the pixels can be read on return.
    void Finish()
    {
        m_Device->MetalEndPendingBlits(true);
        m_Device->GetCommandContext().Commit(MetalCommandContext::kCommitWaitCompleted);
    }
    // Pixel `index` of a level as red, green, blue, alpha (render textures
    // of the default format are stored blue first).
    static std::array<int, 4> Pixel(MTLTexture* texture, NSUInteger level, NSUInteger slice, size_t index)
    {
        const std::vector<uint8_t> bytes = texture->standInReadLevel(level, slice);
        const uint8_t* p = bytes.data() + index * 4;
        // The bytes are swapped on reading, so the expected colours in the tests can be written as
        // red, green, blue, alpha whatever the storage order is.
        const bool bgra = texture->pixelFormat() == MTLPixelFormatBGRA8Unorm || texture->pixelFormat() == MTLPixelFormatBGRA8Unorm_sRGB;
        return {bgra ? p[2] : p[0], p[1], bgra ? p[0] : p[2], p[3]};
    }
};

void ExpectNear(const std::array<int, 4>& got, const std::array<int, 4>& want, const char* what)
{
    // One step of tolerance allows for rounding: 0.5 x 255 is 127.5, which may be stored as 127 or
    // 128.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], want[c], 1) << what << " channel " << c;
}
} // namespace

// Setting targets opens no pass. A clear that arrives while none is open is turned into the load
// actions of the pass it starts, which costs no draw. The test then reads colour, depth and
// stencil to see that the values arrived.
TEST_F(MetalRenderPassTest, AClearWithNoPassOpenBecomesTheLoadActionsOfColourAndReversedDepth)
{
    RenderSurfaceMetal* color = Color(8, 8);
    RenderSurfaceMetal* depth = Depth(8, 8);
    ASSERT_NE(color->texture, nullptr);
    ASSERT_NE(depth->texture, nullptr);
    m_Device->SetRenderTargets(Targets(color, depth));
    EXPECT_EQ(m_Device->GetCommandContext().GetRenderEncoder(), nullptr) << "no pass until one is needed";
    // The mask 7 joins the bits for colour (1), depth (2) and stencil (4), so all three values
    // after it take effect.
    m_Device->Clear(7, GfxColor(0.25f, 0.5f, 0.75f, 1.0f), 0.3f, 5);
    ASSERT_NE(m_Device->GetCommandContext().GetRenderEncoder(), nullptr);
    const std::vector<MTLTraceCommand> begins = Ops("renderCommandEncoderWithDescriptor:");
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0].args[1], MTLLoadActionClear);
    EXPECT_TRUE(Ops("drawPrimitives:vertexStart:vertexCount:instanceCount:baseInstance:").empty()) << "nothing drawn";
    // The pass's attachment formats, registered for its pipelines.
    const MetalAttachmentFormats* formats = m_Device->GetAttachmentFormats(m_Device->GetPassAttachmentFormatsIndex());
    ASSERT_NE(formats, nullptr);
    EXPECT_EQ(formats->colorCount, 1);
    EXPECT_EQ(formats->colorFormats[0], color->texture->pixelFormat());
    EXPECT_EQ(formats->colorFormats[1], 0);
    EXPECT_EQ(formats->depthFormat, MTLPixelFormatDepth32Float);
    EXPECT_EQ(formats->stencilFormat, MTLPixelFormatStencil8);
    EXPECT_EQ(formats->sampleCount, 1);
    Finish();

    // 0.25, 0.5 and 0.75 of 255 are 63.75, 127.5 and 191.25, hence 64, 128 and 191.
    ExpectNear(Pixel(color->texture, 0, 0, 0), {64, 128, 191, 255}, "first pixel");
    ExpectNear(Pixel(color->texture, 0, 0, 63), {64, 128, 191, 255}, "last pixel");
    const std::vector<uint8_t> depths = depth->texture->standInReadLevel(0, 0);
    ASSERT_EQ(depths.size(), 8u * 8u * 4u);
    float d = 0.0f;
    // Each depth value is a four-byte float, so pixel 27 starts at byte 108. Copying the bytes out
    // avoids reading a float through a byte pointer.
    std::memcpy(&d, depths.data() + 4 * 27, 4);
    EXPECT_NEAR(d, 0.7f, 1e-6f) << "the back end's reversed depth: 1 - 0.3";
    ASSERT_NE(depth->resolvedOrStencilTexture, nullptr);
    EXPECT_EQ(depth->resolvedOrStencilTexture->standInReadLevel(0, 0)[10], 5) << "the stencil clear";
}

// Setting the targets that are already bound must not split the pass. The new load and store
// actions are merged into the current setup, with one exception: a surface discarded during the
// pass stays discarded.
TEST_F(MetalRenderPassTest, TheSameTargetsKeepThePassAndMergeActionsButADiscardSurvives)
{
    RenderSurfaceMetal* color = Color(8, 8);
    RenderSurfaceMetal* depth = Depth(8, 8);
    m_Device->SetRenderTargets(Targets(color, depth));
    m_Device->MetalEnsureRenderPass();
    MTLRenderCommandEncoder* encoder = m_Device->GetCommandContext().GetRenderEncoder();
    ASSERT_NE(encoder, nullptr);
    m_Device->DiscardContents(color);
    EXPECT_EQ(color->loadAction, kLoadActionDontCare);
    RenderTargetSetup again = Targets(color, depth);
    again.colorLoadAction[0] = kLoadActionClear;
    again.colorStoreAction[0] = kStoreActionStore;
    again.depthStoreAction = kStoreActionStore;
    again.flags = 0;
    m_Device->SetRenderTargets(again);
    EXPECT_EQ(m_Device->GetCommandContext().GetRenderEncoder(), encoder) << "the pass stays open";
    const RenderTargetSetup& now = m_Device->GetRenderTargetSetup();
    EXPECT_EQ(now.colorLoadAction[0], kLoadActionClear);
    // Store was asked for above, but the discard came first and wins; the depth surface was not
    // discarded and takes the requested action.
    EXPECT_EQ(now.colorStoreAction[0], kStoreActionDontCare) << "the discard survives";
    EXPECT_EQ(now.depthStoreAction, kStoreActionStore);
    EXPECT_EQ(now.flags, 0u);

    // Other targets end the pass and reset the viewport to them.
    RenderSurfaceMetal* other = Color(16, 4);
    // Both the surface and its size differ, so this ends the pass. No new one opens until
    // something is drawn or cleared.
    m_Device->SetRenderTargets(Targets(other, nullptr));
    EXPECT_EQ(m_Device->GetCommandContext().GetRenderEncoder(), nullptr);
    EXPECT_EQ(m_Device->GetViewport(), (RectInt{0, 0, 16, 4}));
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), other);
    EXPECT_EQ(m_Device->GetActiveRenderDepthSurface(), nullptr);
    Finish();
}

// Out-of-range faces and levels are moved to the nearest valid one. Each case clears a single
// image to red and also reads another image of the same texture, so a clear that landed in the
// wrong place is found.
TEST_F(MetalRenderPassTest, FacesSlicesAndLevelsAreClampedToTheTarget)
{
    struct Case
    {
        const char* what;
        int dim;
        int face, mip;
        NSUInteger readLevel, readSlice;
    };
    // A cube has slices 0 to 5, so 7 becomes 5 and -1 becomes 0. An 8 x 8 texture has levels 8, 4,
    // 2 and 1, so level 9 becomes level 3.
    const Case cases[] = {
        {"cube face 7 renders to slice 5", 4, 7, 0, 0, 5},
        {"cube face -1 renders to slice 0", 4, -1, 0, 0, 0},
        {"a mip above the last renders to the last", 2, -1, 9, 3, 0},
    };
    for (const Case& c : cases)
    {
        RenderSurfaceMetal* target = Color(8, 8, 1, c.dim, 1, c.dim == 2 ? static_cast<uint32_t>(kSurfaceCreateMipmap) : 0u);
        ASSERT_NE(target->texture, nullptr) << c.what;
        RenderTargetSetup setup = Targets(target, nullptr);
        setup.cubemapFace = c.face;
        setup.mipLevel = c.mip;
        m_Device->SetRenderTargets(setup);
        m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
        Finish();
        ExpectNear(Pixel(target->texture, c.readLevel, c.readSlice, 0), {255, 0, 0, 255}, c.what);
        // Elsewhere untouched: the next face, or level 0.
        if (c.dim == 4)
            ExpectNear(Pixel(target->texture, 0, (c.readSlice + 1) % 6, 0), {0, 0, 0, 0}, c.what);
        else
            ExpectNear(Pixel(target->texture, 0, 0, 0), {0, 0, 0, 0}, c.what);
    }
}

// With deferred store actions the pass begins without saying what happens to its contents, and the
// decision is encoded when the pass ends. For a multisampled target that decision depends on
// whether memoryless storage is available.
TEST_F(MetalRenderPassTest, DeferredStoreActionsStartUnknownAndAMultisampledTargetResolvesAsItsStorageAllows)
{
    for (bool memoryless : {true, false})
    {
        // The capability is changed before the surfaces are created, so their storage and the
        // later choice of store action see the same value.
        GetGraphicsCaps().metal.memorylessStorage = memoryless;
        ASSERT_TRUE(GetGraphicsCaps().metal.deferredStoreActions);
        RenderSurfaceMetal* target = Color(8, 8, 4);
        ASSERT_NE(target->resolvedOrStencilTexture, nullptr);
        RenderSurfaceMetal* depth = Depth(8, 8, kFormatD32_SFloat, 4);
        m_Device->SetRenderTargets(Targets(target, depth));
        m_Device->Clear(3, GfxColor(0, 1, 0, 1), 1.0f, 0);
        const std::vector<MTLTraceCommand> begins = Ops("renderCommandEncoderWithDescriptor:");
        ASSERT_EQ(begins.size(), 1u);
        EXPECT_EQ(begins[0].args[2], MTLStoreActionUnknown) << memoryless;
        // Ending the pass is what encodes the final store actions. The trace is read before the
        // commit, while this is still the current command buffer.
        m_Device->MetalEndPendingBlits(true);
        const std::vector<MTLTraceCommand> stores = Ops("setColorStoreAction:atIndex:");
        ASSERT_EQ(stores.size(), 1u) << memoryless;
        // Without memoryless storage the samples are dropped after the resolve; with it they are
        // stored as well.
        EXPECT_EQ(stores[0].args[0], static_cast<int64_t>(memoryless ? MTLStoreActionStoreAndMultisampleResolve : MTLStoreActionMultisampleResolve));
        EXPECT_EQ(Ops("setDepthStoreAction:").size(), 1u) << "the depth attachment settled too";
        m_Device->GetCommandContext().Commit(MetalCommandContext::kCommitWaitCompleted);
        ExpectNear(Pixel(target->resolvedOrStencilTexture, 0, 0, 20), {0, 255, 0, 255}, "resolved");
    }
}

// The engine counts rows from the bottom of the back buffer and Metal from the top, so rectangles
// are mirrored vertically. The new y is the target's height minus y minus the rectangle's height.
TEST_F(MetalRenderPassTest, ViewportAndScissorAreFlippedOnTheBackBufferAndDisablingEncodesTheFullTarget)
{
    MTLRef<MTLTextureDescriptor> d = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
    d->width = 100;
    d->height = 200;
    d->usage = static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
    MTLRef<MTLTexture> drawable = MTLRef<MTLTexture>::Adopt(g_ExecutingMTLDevice->newTextureWithDescriptor(d.get()));
    RenderSurfaceMetal& back = m_Device->GetBackBufferColor();
    // The surface needs a reference of its own, because `drawable` gives up the test's reference
    // when it goes out of scope.
    back.texture = MTLRetain(drawable.get());  // the device releases it
    back.width = back.scaledWidth = 100;
    back.height = back.scaledHeight = 200;
    m_Device->SetRenderTargets(Targets(&back, nullptr));
    m_Device->MetalEnsureRenderPass();
    ASSERT_NE(m_Device->GetCommandContext().GetRenderEncoder(), nullptr);
    m_Device->SetViewport(RectInt{0, 10, 100, 50});
    std::vector<MTLTraceCommand> viewports = Ops("setViewport:");
    ASSERT_FALSE(viewports.empty());
    // 200 - 10 - 50 = 140. The device also reports the flipped rectangle when it is asked for the
    // viewport.
    EXPECT_EQ(viewports.back().args, (std::vector<int64_t>{0, 140, 100, 50}));
    EXPECT_EQ(m_Device->GetViewport(), (RectInt{0, 140, 100, 50}));

    m_Device->SetScissorRect(RectInt{5, 0, 20, 30});
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    std::vector<MTLTraceCommand> scissors = Ops("setScissorRect:");
    ASSERT_EQ(scissors.size(), 1u);
    // 200 - 0 - 30 = 170, by the same rule as the viewport.
    EXPECT_EQ(scissors[0].args, (std::vector<int64_t>{5, 170, 20, 30}));
    m_Device->DisableScissor();
    scissors = Ops("setScissorRect:");
    ASSERT_EQ(scissors.size(), 2u) << "the full target is encoded before scissor goes off";
    // The encoder keeps the last scissor rectangle it was given, so switching scissoring off has
    // to widen it to the whole target; otherwise later draws would still be clipped.
    EXPECT_EQ(scissors[1].args, (std::vector<int64_t>{0, 0, 100, 200}));
    EXPECT_FALSE(m_Device->IsScissorEnabled());
    m_Device->SetScissorRect(RectInt{0, 0, 1, 1});
    m_Device->DisableScissor();
    m_Device->MetalEndPendingBlits(false);
    m_Device->GetCommandContext().Commit(MetalCommandContext::kCommitWaitCompleted);
}

// The colour exists in the multisampled source alone until the pass ends and resolves it, so
// ResolveColorSurface has to end the pass before it can copy the resolved pixels to the
// destination.
TEST_F(MetalRenderPassTest, AResolvedMultisampledSurfaceShowsItsPixelsInTheDestination)
{
    RenderSurfaceMetal* source = Color(8, 8, 4);
    RenderSurfaceMetal* destination = Color(8, 8);
    ASSERT_NE(source->resolvedOrStencilTexture, nullptr);
    m_Device->SetRenderTargets(Targets(source, nullptr));
    m_Device->Clear(1, GfxColor(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    m_Device->ResolveColorSurface(source, destination);
    EXPECT_EQ(m_Device->GetCommandContext().GetRenderEncoder(), nullptr) << "the copy ends the pass";
    // The pass has already been ended by the copy, so committing is enough here and the Finish
    // helper is not needed.
    m_Device->GetCommandContext().Commit(MetalCommandContext::kCommitWaitCompleted);
    ExpectNear(Pixel(destination->texture, 0, 0, 0), {0, 0, 255, 255}, "first");
    ExpectNear(Pixel(destination->texture, 0, 0, 63), {0, 0, 255, 255}, "last");
}

// All attachments are bound once for the whole pass, and a sub-pass only changes a 64-bit remap of
// four-bit fields. The low eight fields map inputs and the high eight map outputs to the bound
// colour slots.
TEST_F(MetalRenderPassTest, AnEngineRenderPassSetsItsTargetsOnceAndEachSubPassItsRemap)
{
    RenderSurfaceMetal* albedo = Color(8, 8);
    RenderSurfaceMetal* depth = Depth(8, 8);
    RenderSurfaceMetal* light = Color(8, 8);
    RenderPassSetup pass;
    pass.attachmentCount = 3;
    pass.attachments[0].surface = albedo;
    pass.attachments[0].loadAction = kLoadActionClear;
    pass.attachments[0].clearColor = GfxColor(1, 0, 0, 1);
    pass.attachments[1].surface = depth;
    pass.attachments[1].loadAction = kLoadActionClear;
    pass.attachments[1].clearDepth = 0.25f;
    pass.attachments[2].surface = light;
    pass.attachments[2].loadAction = kLoadActionClear;
    pass.attachments[2].clearColor = GfxColor(0, 0, 1, 1);
    // Depth sits between the two colours in the attachment list. It takes no colour slot, so
    // attachment 2 becomes colour 1, which is what makes the remap differ from the plain indices.
    pass.depthAttachment = 1;
    pass.subPassCount = 2;
    pass.subPasses[0].colorCount = 1;
    pass.subPasses[0].colors[0] = 0;
    // The second sub-pass reads all three attachments and writes to the last one, so the same
    // attachment appears as an input and as an output.
    pass.subPasses[1].inputCount = 3;
    pass.subPasses[1].inputs[0] = 0;
    pass.subPasses[1].inputs[1] = 1;
    pass.subPasses[1].inputs[2] = 2;
    pass.subPasses[1].colorCount = 1;
    pass.subPasses[1].colors[0] = 2;
    EXPECT_EQ(m_Device->GetSubpassRemap(), 0x0123456701234567ull) << "no remap outside engine passes";

    m_Device->ValidateAndBeginRenderPass(pass);
    const RenderTargetSetup& setup = m_Device->GetRenderTargetSetup();
    EXPECT_EQ(setup.colorCount, 2);
    EXPECT_EQ(setup.color[0], albedo);
    EXPECT_EQ(setup.color[1], light);
    EXPECT_EQ(setup.depth, depth);
    // Sub-pass 0 writes attachment 0; entries past the lists hold their own
    // index, field i in bits 4i.
    EXPECT_EQ(m_Device->GetSubpassRemap(), 0x7654321076543210ull);
    m_Device->ValidateAndNextSubPass();
    // Inputs 0, depth (7), 2 moved down past the depth to 1; output 2 as 1.
    EXPECT_EQ(m_Device->GetSubpassRemap(), 0x7654321176543170ull);
    // Nothing is drawn in this test, so the pass is opened explicitly; its load actions then carry
    // out the clears.
    m_Device->MetalEnsureRenderPass();
    m_Device->ValidateAndEndRenderPass();
    EXPECT_EQ(m_Device->GetSubpassRemap(), 0x0123456701234567ull);
    Finish();
    // The pending clear values of the pass became its load actions.
    ExpectNear(Pixel(albedo->texture, 0, 0, 5), {255, 0, 0, 255}, "albedo");
    ExpectNear(Pixel(light->texture, 0, 0, 5), {0, 0, 255, 255}, "light");
    float d = 0.0f;
    std::memcpy(&d, depth->texture->standInReadLevel(0, 0).data(), 4);
    // The depth is stored reversed: 1 - 0.25 = 0.75.
    EXPECT_NEAR(d, 0.75f, 1e-6f);
}

// A copied description shares the textures but holds references of its own, so either surface can
// go first. Its resolve request survives a copy from a surface of the same id and size, and is
// replaced otherwise.
TEST_F(MetalRenderPassTest, ACopiedDescriptionHoldsItsOwnTexturesAndKeepsItsRequestForTheSameTexture)
{
    RenderSurfaceMetal* source = Color(8, 8, 4);
    ASSERT_NE(source->resolvedOrStencilTexture, nullptr);
    auto* copy = static_cast<RenderSurfaceMetal*>(m_Device->AllocRenderSurface(true));
    m_Surfaces.push_back(copy);
    copy->resolveRequest = 4;
    // The size is set to match the source beforehand; without it the copy would count as another
    // size and lose its request.
    copy->width = copy->height = 8;
    m_Device->CopyRenderSurfaceDescription(copy, source);
    EXPECT_EQ(copy->texture, source->texture);
    EXPECT_EQ(copy->resolvedOrStencilTexture, source->resolvedOrStencilTexture);
    EXPECT_EQ(copy->resolveRequest, 4u) << "same id and size: its own request";
    EXPECT_EQ(source->texture->retainCount(), 2u) << "the source's and the copy's";
    RenderSurfaceMetal* other = Color(4, 4);
    m_Device->CopyRenderSurfaceDescription(copy, other);
    EXPECT_EQ(copy->resolveRequest, 0u) << "another size: the source's request";
    // Copying another description over the first releases the shared texture, which leaves the
    // source as its one holder.
    EXPECT_EQ(source->texture->retainCount(), 1u);

    // An alias registers its texture under its own id.
    RenderSurfaceBase* alias = m_Device->AliasRenderSurface(Id(120), source);
    m_Surfaces.push_back(static_cast<RenderSurfaceMetal*>(alias));
    EXPECT_EQ(GetTextureMetal(TextureID{120}), source->texture);
}

namespace
{
// The hook is a plain function pointer that receives nothing but the layer, so the expected layer
// and the switch for a free drawable are kept in globals.
CAMetalLayer* g_DrawableLayer = nullptr;
bool g_DrawableFree = true;
MTLTexture* NextDrawableTexture(CAMetalLayer* layer)
{
    EXPECT_EQ(layer, g_DrawableLayer);
    // A null result is how the hook reports that no drawable is available at the moment.
    CAMetalDrawable* drawable = g_DrawableFree ? layer->nextDrawable() : nullptr;
    return drawable != nullptr ? drawable->texture() : nullptr;
}
} // namespace

// Two rounds use the same surface. In the first no drawable is free and it renders into its own
// texture; in the second the layer's drawable replaces that texture and the waiting ends.
TEST_F(MetalRenderPassTest, ASurfaceWaitingForItsDrawableRendersIntoTheLayersNextOne)
{
    CAMetalLayer* layer = new CAMetalLayer();
    layer->setDevice(g_ExecutingMTLDevice);
    layer->setDrawableSize(8, 8);
    g_DrawableLayer = layer;
    // The current hooks are read and written back with one entry changed, so the others keep
    // working.
    MetalPlatformHooks hooks = GetMetalPlatformHooks();
    hooks.nextDrawableTexture = &NextDrawableTexture;
    SetMetalPlatformHooks(hooks);

    RenderSurfaceMetal* surface = Color(8, 8);
    // Remembered to tell whether the surface still has the texture it was created with.
    MTLTexture* own = surface->texture;
    surface->pendingLayer = layer;
    // No drawable free: the surface keeps its texture and waits on.
    g_DrawableFree = false;
    m_Device->SetRenderTargets(Targets(surface, nullptr));
    m_Device->Clear(1, GfxColor(0, 1, 0, 1), 1.0f, 0);
    EXPECT_EQ(surface->texture, own);
    EXPECT_EQ(surface->pendingLayer, layer);
    Finish();

    g_DrawableFree = true;
    m_Device->SetRenderTargets(Targets(surface, nullptr));
    m_Device->Clear(1, GfxColor(1, 0, 1, 1), 1.0f, 0);
    Finish();
    EXPECT_EQ(surface->pendingLayer, nullptr);
    ASSERT_NE(surface->texture, own);
    ExpectNear(Pixel(surface->texture, 0, 0, 9), {255, 0, 255, 255}, "the drawable");
    // The surface lets go of the drawable's texture before the layer that supplied it is released.
    m_Device->DestroyRenderSurfaceStorage(surface);
    layer->release();
    g_DrawableLayer = nullptr;
}

// The first half copies the bound depth buffer into another depth surface. The second half checks
// when a request for the samples of a surface is accepted, depending on whether the surface is
// bound and whether memoryless storage is available.
TEST_F(MetalRenderPassTest, DepthIsCopiedIntoATextureAndABoundTargetKeepsItsSamplesWithoutMemorylessStorage)
{
    RenderSurfaceMetal* color = Color(8, 8);
    RenderSurfaceMetal* depth = Depth(8, 8, kFormatD32_SFloat);
    RenderSurfaceMetal* copy = Depth(8, 8, kFormatD32_SFloat);
    m_Device->SetRenderTargets(Targets(color, depth));
    m_Device->Clear(2, GfxColor(), 0.4f, 0);
    // No source is named, so the depth comes from the surface that is currently bound.
    m_Device->ResolveDepthIntoTexture(nullptr, copy);
    EXPECT_EQ(m_Device->GetCommandContext().GetRenderEncoder(), nullptr) << "the copy ends the pass";
    m_Device->GetCommandContext().Commit(MetalCommandContext::kCommitWaitCompleted);
    float d = 0.0f;
    std::memcpy(&d, copy->texture->standInReadLevel(0, 0).data() + 4 * 63, 4);
    // Clearing to 0.4 stores 1 - 0.4 = 0.6, and the copy takes over the stored value as it is. The
    // pixel read is the last of the 64.
    EXPECT_NEAR(d, 0.6f, 1e-6f);

    // Single-sample rendering cannot be asked of a bound target without
    // memoryless storage; of an unbound one it can, and with it always.
    RenderSurfaceMetal* other = Color(8, 8, 4);
    for (bool memoryless : {false, true})
    {
        GetGraphicsCaps().metal.memorylessStorage = memoryless;
        m_Device->GenerateRenderSurfaceMips(color, 5);
        m_Device->GenerateRenderSurfaceMips(other, 5);
        // `color` is still the bound target although its pass has ended, so without memoryless
        // storage the 5 it is asked for becomes 1. `other` was never bound and takes the 5 both
        // times.
        EXPECT_EQ(color->resolveRequest, memoryless ? 5u : 1u) << memoryless;
        EXPECT_EQ(other->resolveRequest, 5u) << memoryless;
    }
}
