// Texture copies, mip generation, labels, plug-in texture updates and the
// plug-in interface of the Metal device on the executing stand-in: bytes of
// blit copies and pixels of drawn copies are read back from the textures.
#include "Runtime/GfxDevice/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalCopyTexture.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"
#include "tests/Runtime/GfxDevice/metal/MetalExecutingDeviceTest.h"
#include "tests/Runtime/Utilities/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Texel = std::array<uint8_t, 4>;

// Helpers for tests that compare raw texture bytes and the trace of encoded commands. The IDs and
// surfaces they make are noted in the base class's m_Ids and m_Surfaces, so a test that frees a
// surface itself has to take it out of that list.
class MetalCopyTextureTest : public MetalExecutingDeviceTest
{
protected:
    // Leaves the depth unset, so volumes are built by hand where a test needs one. The returned
    // reference owns the texture.
    MTLRef<MTLTexture> NewTexture(MTLTextureType type, MTLPixelFormat format, NSUInteger w, NSUInteger h, NSUInteger levels = 1,
                                  NSUInteger layers = 1)
    {
        MTLRef<MTLTextureDescriptor> d = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
        d->textureType = type;
        d->pixelFormat = format;
        d->width = w;
        d->height = h;
        d->mipmapLevelCount = levels;
        d->arrayLength = layers;
        // Metal cannot render into block-compressed formats, so they get read usage alone. The
        // view usage on the others lets the copy code look at them through another format.
        d->usage = IsBlockFormat(format) ? MTLTextureUsageShaderRead
                                         : static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget |
                                                                        MTLTextureUsagePixelFormatView);
        // The device returns a reference that the caller owns; Adopt takes it over without
        // retaining again.
        return MTLRef<MTLTexture>::Adopt(g_ExecutingMTLDevice->newTextureWithDescriptor(d.get()));
    }
    // Every byte of every level and slice from a seed, in the stand-in's
    // own packing (compressed levels in whole blocks).
    static void Fill(MTLTexture* t, uint8_t seed)
    {
        for (NSUInteger slice = 0; slice < t->sliceCount(); ++slice)
            for (NSUInteger level = 0; level < t->mipmapLevelCount(); ++level)
            {
                // Read only for its size, since the loop below overwrites the contents.
                std::vector<uint8_t> bytes = t->standInReadLevel(level, slice);
                // The weights make levels and slices differ, so a copy from the wrong one is
                // noticed. With seed 3, byte 2 of level 1 in slice 0 is 3 + 14 + 31 = 48; larger
                // sums wrap at 256.
                for (size_t i = 0; i < bytes.size(); ++i)
                    bytes[i] = static_cast<uint8_t>(seed + 7 * i + 31 * level + 57 * slice);
                const NSUInteger w = std::max<NSUInteger>(t->width() >> level, 1), h = std::max<NSUInteger>(t->height() >> level, 1);
                const size_t rows = bytes.size() / RowBytes(t, level);
                t->replaceRegion(MTLRegionMake2D(0, 0, w, h), level, slice, bytes.data(), RowBytes(t, level), rows * RowBytes(t, level));
            }
    }
    // Works the pitch out from the size of the level, which is the same for every slice. An 8 x 8
    // RGBA8 level has 256 bytes in 8 rows, giving 32.
    static size_t RowBytes(MTLTexture* t, NSUInteger level)
    {
        const std::vector<uint8_t> bytes = t->standInReadLevel(level, 0);
        const NSUInteger h = std::max<NSUInteger>(t->height() >> level, 1);
        // Assumes blocks four rows high, as in the compressed formats used by these tests.
        // Rounding up gives a level two texels high its one row of blocks.
        const NSUInteger blockRows = IsBlockFormat(t->pixelFormat()) ? (h + 3) / 4 : h;
        return bytes.size() / blockRows;
    }
    // Joins the validation messages, so a failed texture creation can print its cause.
    static std::string Reports()
    {
        std::string all;
        for (const MTLValidationReport& r : g_ExecutingMTLDevice->validationReports())
            all += r.message + "\n";
        return all;
    }
    // Tests the numeric value of the Metal format. Anything outside the two ranges is handled as
    // plain texels, with one stored row per texel row.
    static bool IsBlockFormat(MTLPixelFormat f) { return (f >= 160 && f <= 167) || (f >= 186 && f <= 217); }
    // An RGBA8 texture's texels from one colour each per quadrant row.
    MTLRef<MTLTexture> Solid(MTLPixelFormat format, NSUInteger size, const std::vector<Texel>& texels)
    {
        // The colours repeat in row order, so two of them on an even width form vertical columns:
        // in an 8 x 8 texture, texel (1, 5) is number 41, and 41 % 2 picks the second. Bytes are
        // written as given, so for a BGRA format the blue value comes first.
        MTLRef<MTLTexture> t = NewTexture(MTLTextureType2D, format, size, size);
        std::vector<uint8_t> bytes;
        for (NSUInteger i = 0; i < size * size; ++i)
            bytes.insert(bytes.end(), texels[i % texels.size()].begin(), texels[i % texels.size()].end());
        t->replaceRegion(MTLRegionMake2D(0, 0, size, size), 0, bytes.data(), size * 4);
        return t;
    }
    // Makes a raw Metal texture reachable through an engine ID, as the device's copy calls take
    // IDs.
    TextureID Register(uint32_t id, MTLTexture* texture)
    {
        m_Ids.push_back(id);
        RegisterTextureMetal(TextureID{id}, texture);
        return TextureID{id};
    }
    // Returns the stored bytes without any conversion, so a BGRA texture answers in the order B,
    // G, R, A.
    static Texel At(MTLTexture* t, NSUInteger x, NSUInteger y, NSUInteger level = 0)
    {
        Texel p{};
        t->getBytes(p.data(), 4, MTLRegionMake2D(x, y, 1, 1), level);
        return p;
    }
    // Commits the device's command buffer and waits; answers what it encoded.
    std::vector<MTLTraceCommand> Finish()
    {
        // The trace is copied first because the command buffer is no longer the current one after
        // the commit. An open render encoder has to be ended before that, as Metal does not allow
        // a commit while encoding. Waiting for completion makes the textures readable; with no
        // command buffer the answer is empty.
        MetalCommandContext& context = m_Device->GetCommandContext();
        std::vector<MTLTraceCommand> trace;
        if (context.GetCommandBuffer() != nullptr)
        {
            trace = context.GetCommandBuffer()->trace();
            if (context.GetRenderEncoder() != nullptr)
                context.EndRenderEncoder();
            context.Commit(MetalCommandContext::kCommitWaitCompleted);
        }
        return trace;
    }
    // Matches by prefix, so a short name such as "copyFromTexture:" finds all its longer variants.
    // The results point into the given trace and are stale once that vector is reassigned or gone.
    static std::vector<const MTLTraceCommand*> FindAll(const std::vector<MTLTraceCommand>& trace, const std::string& op)
    {
        std::vector<const MTLTraceCommand*> found;
        for (const MTLTraceCommand& c : trace)
            if (c.op.rfind(op, 0) == 0)
                found.push_back(&c);
        return found;
    }
    RenderSurfaceMetal* Surface(bool color, uint32_t id, int w, int h, int samples, uint32_t flags = 0)
    {
        // Fills in the record alone; the storage comes from a later CreateColorSurfaceStorage or
        // CreateDepthSurfaceStorage, or a test assigns a texture itself. An ID of 0 stands for a
        // surface without one and is not noted for cleanup.
        auto* s = static_cast<RenderSurfaceMetal*>(m_Device->AllocRenderSurface(color));
        if (id != 0)
            m_Ids.push_back(id);
        s->textureID = TextureID{id};
        s->width = s->scaledWidth = static_cast<uint16_t>(w);
        s->height = s->scaledHeight = static_cast<uint16_t>(h);
        s->depth = 1;
        s->dim = 2;
        s->samples = static_cast<uint8_t>(samples);
        s->flags = flags;
        m_Surfaces.push_back(s);
        return s;
    }

};

// Colours in R, G, B, A order. A check on a BGRA texture has to spell out the swapped bytes
// instead.
constexpr Texel kCopyRed{255, 0, 0, 255};
constexpr Texel kCopyBlue{0, 0, 255, 255};
constexpr Texel kCopyGreen{0, 255, 0, 255};
constexpr Texel kCopyOrange{250, 120, 10, 255};
} // namespace

// ---- the copy pair ----

TEST_F(MetalCopyTextureTest, ThePairTakesAViewOnlyWhenAskedOrTheDestinationCannotBeDrawnInto)
{
    // The level counts 4, 2 and 3 differ on purpose, so the results show which texture a count was
    // taken from.
    MTLRef<MTLTexture> rgba = NewTexture(MTLTextureType2D, MTLPixelFormatRGBA8Unorm, 8, 8, 4);
    MTLRef<MTLTexture> other = NewTexture(MTLTextureType2D, MTLPixelFormatRGBA8Unorm, 8, 8, 2);
    MTLRef<MTLTexture> bgra = NewTexture(MTLTextureType2D, MTLPixelFormatBGRA8Unorm, 8, 8, 3);
    MTLRef<MTLTexture> wide = NewTexture(MTLTextureType2D, MTLPixelFormatRGBA16Unorm, 8, 8, 1);
    MTLRef<MTLTexture> wideInt = NewTexture(MTLTextureType2D, MTLPixelFormatRGBA16Uint, 8, 8, 1);
    MTLRef<MTLTexture> cube = NewTexture(MTLTextureTypeCube, MTLPixelFormatRGBA8Unorm, 8, 8);
    MTLRef<MTLTexture> array = NewTexture(MTLTextureType2DArray, MTLPixelFormatRGBA8Unorm, 8, 8, 1, 4);
    ASSERT_TRUE(rgba && other && bgra && wide && wideInt && cube && array);
    ASSERT_TRUE(GetGraphicsCaps().metal.hasTextureViewSlices);

    MetalCopyTexturePair same;
    // The third argument asks for a pair that can be blitted. The level count is the smaller of 4
    // and 2.
    same.SetTextures(rgba.get(), other.get(), true);
    EXPECT_EQ(same.destination.get(), other.get()) << "equal formats need no view";
    EXPECT_TRUE(same.blitCompatible);
    EXPECT_EQ(same.mipCount, 2u);
    EXPECT_EQ(same.sliceCount, 1u);
    EXPECT_EQ(same.blockWidth, 1u);

    MetalCopyTexturePair drawn;
    // Without the request, differing formats keep the real destination, and the pair reports that
    // a blit will not do.
    drawn.SetTextures(rgba.get(), bgra.get(), false);
    EXPECT_EQ(drawn.destination.get(), bgra.get());
    EXPECT_FALSE(drawn.blitCompatible) << "a renderable destination is drawn into";

    MetalCopyTexturePair viewed;
    viewed.SetTextures(rgba.get(), bgra.get(), true);
    ASSERT_TRUE(viewed.destination);
    EXPECT_NE(viewed.destination.get(), bgra.get());
    // The view takes on the source's format but shares the destination's storage and keeps its
    // three levels.
    EXPECT_EQ(viewed.destination->pixelFormat(), MTLPixelFormatRGBA8Unorm);
    EXPECT_EQ(viewed.destination->parentTexture(), bgra.get());
    EXPECT_EQ(viewed.destination->mipmapLevelCount(), 3u);
    EXPECT_TRUE(viewed.blitCompatible);

    // A destination no shader writes as colour (an integer one) is viewed
    // even without the request; the plain view call serves without the
    // typed one.
    GetGraphicsCaps().metal.hasTextureViewSlices = false;
    MetalCopyTexturePair integer;
    integer.SetTextures(wide.get(), wideInt.get(), false);
    // The capabilities are global, so the flag is put back before the assertions, one of which
    // could leave the test.
    GetGraphicsCaps().metal.hasTextureViewSlices = true;
    ASSERT_TRUE(integer.destination);
    EXPECT_EQ(integer.destination->pixelFormat(), MTLPixelFormatRGBA16Unorm);
    EXPECT_EQ(integer.destination->parentTexture(), wideInt.get());
    EXPECT_TRUE(integer.blitCompatible);

    MetalCopyTexturePair slices;
    // The smaller slice count wins, so a copy never runs past the layers of the array.
    slices.SetTextures(cube.get(), array.get(), false);
    EXPECT_EQ(slices.sliceCount, 4u) << "six faces against four layers";
    EXPECT_EQ(MetalCopySliceCount(*cube), 6u);
    EXPECT_EQ(MetalCopySliceCount(*array), 4u);

    MetalCopyTexturePair astc;
    MTLRef<MTLTexture> a = NewTexture(MTLTextureType2D, MTLPixelFormatASTC_4x4_LDR, 16, 16);
    // The same texture serves as both ends because only the block size is of interest.
    astc.SetTextures(a.get(), a.get(), false);
    EXPECT_EQ(astc.blockWidth, 4u);
}

// The table ends at 0xFFFFF, so 0x100000 is the first ID outside it. Such an ID is logged, while
// one within the table that was never registered is silent; in both cases nothing is copied.
TEST_F(MetalCopyTextureTest, AnIdPastTheTableIsReportedAndNothingIsCopied)
{
    MTLRef<MTLTexture> dst = Solid(MTLPixelFormatRGBA8Unorm, 4, {kCopyGreen});
    const TextureID to = Register(40, dst.get());
    MetalCopyTexturePair pair;
    {
        LogCapture capture;
        // The destination ID is valid, yet the pair stays empty at both ends: one missing texture
        // clears the whole result.
        pair.Resolve(TextureID{0x100000}, to, false);
        ASSERT_EQ(LogCapture::Entries().size(), 1u);
        EXPECT_EQ(LogCapture::Entries()[0].message, "Resource ID out of range in GetResource: 1048576 (max is 1048575)");
        EXPECT_FALSE(pair.source);
        EXPECT_FALSE(pair.destination);

        // Both ends are looked up even when the first failed.
        pair.Resolve(TextureID{0x100000}, TextureID{0x100001}, false);
        // Two more entries, one for each bad end, on top of the first.
        EXPECT_EQ(LogCapture::Entries().size(), 3u);
        // An unregistered id is silent.
        pair.Resolve(TextureID{77}, to, false);
        EXPECT_EQ(LogCapture::Entries().size(), 3u);
        EXPECT_FALSE(pair.destination);

        // The two public copy calls log once each for the bad source, which brings the total from
        // 3 to 5.
        m_Device->CopyTexture(TextureID{0x100000}, to);
        m_Device->CopyTextureRegion(TextureID{0x100000}, 0, 0, RectInt{0, 0, 2, 2}, to, 0, 0, 0, 0);
        EXPECT_EQ(LogCapture::Entries().size(), 5u);
    }
    // The missing commands and the still green texel show together that neither a blit nor a draw
    // reached the destination.
    const std::vector<MTLTraceCommand> trace = Finish();
    EXPECT_TRUE(FindAll(trace, "copyFromTexture:").empty());
    EXPECT_TRUE(FindAll(trace, "drawIndexedPrimitives:").empty());
    EXPECT_EQ(At(dst.get(), 3, 3), kCopyGreen);
}

// The two calls treat the same pair of formats differently: the whole copy converts colours by
// drawing, while the region copy moves bytes.
TEST_F(MetalCopyTextureTest, RgbaIntoABgraTargetIsDrawnByCopyTextureAndBlittedThroughAViewByARegionCopy)
{
    // Orange fills the even columns and blue the odd ones.
    MTLRef<MTLTexture> src = Solid(MTLPixelFormatRGBA8Unorm, 8, {kCopyOrange, kCopyBlue});
    MTLRef<MTLTexture> dst = Solid(MTLPixelFormatBGRA8Unorm, 8, {Texel{0, 0, 0, 255}});
    const TextureID from = Register(41, src.get()), to = Register(42, dst.get());

    m_Device->CopyTexture(from, to);
    std::vector<MTLTraceCommand> trace = Finish();
    EXPECT_TRUE(FindAll(trace, "copyFromTexture:").empty());
    EXPECT_EQ(FindAll(trace, "drawIndexedPrimitives:").size(), 1u) << "drawn with the copy shader";
    // The same colours in the target's byte order (B, G, R, A).
    for (NSUInteger y : {0u, 5u})
    {
        // Orange 250, 120, 10 comes back as 10, 120, 250 because the draw kept the colour and the
        // target stores blue first.
        EXPECT_EQ(At(dst.get(), 0, y), (Texel{10, 120, 250, 255})) << y;
        EXPECT_EQ(At(dst.get(), 1, y), (Texel{255, 0, 0, 255})) << y;
        EXPECT_EQ(At(dst.get(), 7, y), (Texel{255, 0, 0, 255})) << y;
    }

    // A region copy blits through an RGBA view: the bytes land unchanged,
    // so the BGRA texture reads them in its own order.
    MTLRef<MTLTexture> fresh = Solid(MTLPixelFormatBGRA8Unorm, 8, {Texel{0, 0, 0, 255}});
    const TextureID to2 = Register(43, fresh.get());
    // Copies the 2 x 2 corner at the origin to position (4, 6), which takes texels (4, 6) to (5,
    // 7).
    m_Device->CopyTextureRegion(from, 0, 0, RectInt{0, 0, 2, 2}, to2, 0, 0, 4, 6);
    trace = Finish();
    const auto copies = FindAll(trace, "copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toTexture:");
    ASSERT_EQ(copies.size(), 1u);
    // The arguments read as source slice and level, source origin, size, destination slice and
    // level, destination origin: {0, 0}, {0, 0, 0}, {2, 2, 1}, {0, 0}, {4, 6, 0}.
    EXPECT_EQ(copies[0]->args, (std::vector<int64_t>{0, 0, 0, 0, 0, 2, 2, 1, 0, 0, 4, 6, 0}));
    EXPECT_TRUE(FindAll(trace, "drawIndexedPrimitives:").empty());
    // The bytes equal the RGBA source exactly, so as BGRA colours red and blue have changed
    // places.
    EXPECT_EQ(At(fresh.get(), 4, 6), kCopyOrange);
    EXPECT_EQ(At(fresh.get(), 5, 7), kCopyBlue);
    // The texels just left of and just above the region keep their old value, so the copy stayed
    // inside its rectangle.
    EXPECT_EQ(At(fresh.get(), 3, 6), (Texel{0, 0, 0, 255}));
    EXPECT_EQ(At(fresh.get(), 4, 5), (Texel{0, 0, 0, 255}));
}

// ---- copies ----

// A grab of the whole active target into a drawable texture of another
// format and of its size is drawn by the copy shader; a grab of part of a
// larger target is read on the processor.
TEST_F(MetalCopyTextureTest, AWholeTargetGrabIntoAnotherDrawableFormatIsDrawnAndAPartialOneIsRead)
{
    // The expected number of draws tells the two paths apart: 1 for the shader, 0 for the read on
    // the processor.
    struct Case
    {
        const char* name;
        int sourceSize;
        size_t draws;
    };
    for (const Case& c : {Case{"whole 4 x 4", 4, 1}, Case{"bottom 4 x 4 of 8 x 8", 8, 0}})
    {
        // This surface is handed a texture directly. The extra retain keeps it alive after the
        // temporary reference from Solid is gone.
        RenderSurfaceMetal* source = Surface(true, 0, c.sourceSize, c.sourceSize, 1);
        // Orange and blue columns in 8-bit RGBA.
        source->texture = MTLRetain(Solid(MTLPixelFormatRGBA8Unorm, NSUInteger(c.sourceSize), {kCopyOrange, kCopyBlue}).get());
        // The cases get IDs 74 and 78, so the second destination does not collide with the first.
        RenderSurfaceMetal* destination = Surface(true, 70 + uint32_t(c.sourceSize), 4, 4, 1);
        ASSERT_TRUE(m_Device->CreateColorSurfaceStorage(destination, 0)) << c.name;
        // The test needs a destination whose format differs from the RGBA source. If the storage
        // were RGBA too, no conversion would be required.
        ASSERT_EQ(destination->texture->pixelFormat(), MTLPixelFormatBGRA8Unorm) << c.name;
        RenderTargetSetup setup;
        setup.color[0] = source;
        setup.colorCount = 1;
        m_Device->SetRenderTargets(setup);

        // Both cases grab 4 x 4 from the origin: this is all of the first target and a quarter of
        // the second.
        m_Device->GrabIntoRenderTexture(destination, nullptr, 0, 0, 4, 4);
        const std::vector<MTLTraceCommand> trace = Finish();
        EXPECT_EQ(FindAll(trace, "drawIndexedPrimitives:").size(), c.draws) << c.name;
        // Both paths give the target's colours in the destination's byte order.
        for (NSUInteger y : {0u, 3u})
        {
            // The source has the same columns in every row, so these values hold whichever rows
            // the grab takes.
            EXPECT_EQ(At(destination->texture, 0, y), (Texel{10, 120, 250, 255})) << c.name << " row " << y;
            EXPECT_EQ(At(destination->texture, 1, y), (Texel{255, 0, 0, 255})) << c.name << " row " << y;
        }
    }
}

// A region is refused with a console message even though it is a whole block; a full copy then
// transfers all levels.
TEST_F(MetalCopyTextureTest, PvrtcTexturesCopyWholeLevelsOnlyAndRefuseRegions)
{
    // The levels an uploaded texture gets: none below the format's minimum
    // size of 8, 256 down to 8.
    const int levels = MetalUploadMipCount(kTexFormatPVRTC_RGBA4, 2, 256, 256, 1, 9);
    // Nine levels are asked for, 256 down to 1, and six remain: 256, 128, 64, 32, 16 and 8.
    ASSERT_EQ(levels, 6);
    MTLRef<MTLTexture> src = NewTexture(MTLTextureType2D, MTLPixelFormatPVRTC_RGBA_4BPP, 256, 256, levels);
    MTLRef<MTLTexture> dst = NewTexture(MTLTextureType2D, MTLPixelFormatPVRTC_RGBA_4BPP, 256, 256, levels);
    ASSERT_TRUE(src && dst) << Reports();
    // Different seeds keep the two textures apart at first, so equal levels at the end can only
    // come from the copy.
    Fill(src.get(), 3);
    Fill(dst.get(), 200);
    const TextureID from = Register(44, src.get()), to = Register(45, dst.get());
    const std::vector<uint8_t> before = dst->standInReadLevel(0, 0);

    m_Device->CopyTextureRegion(from, 0, 0, RectInt{0, 0, 4, 4}, to, 0, 0, 0, 0);
    std::vector<MTLTraceCommand> trace = Finish();
    EXPECT_EQ(g_ExecutingConsole, "Metal: CopyTexture cannot be used with a subregion of a texture that has a PVRTC pixel format\n");
    EXPECT_TRUE(FindAll(trace, "copyFromTexture:").empty());
    EXPECT_EQ(dst->standInReadLevel(0, 0), before);

    // Clears the refusal message so that the whole copy can be shown to print nothing.
    g_ExecutingConsole.clear();
    m_Device->CopyTexture(from, to);
    trace = Finish();
    EXPECT_EQ(g_ExecutingConsole, "");
    const auto copies = FindAll(trace, "copyFromTexture:");
    // One blit per level. In the last one, argument 1 is the source level 5, and arguments 5 and 6
    // are its width and height of 8.
    ASSERT_EQ(copies.size(), 6u);
    EXPECT_EQ(copies[5]->args[1], 5);
    EXPECT_EQ(copies[5]->args[5], 8);
    EXPECT_EQ(copies[5]->args[6], 8);
    for (NSUInteger level = 0; level < 6; ++level)
        EXPECT_EQ(dst->standInReadLevel(level, 0), src->standInReadLevel(level, 0)) << "level " << level;
}

// Level 6 of a 256-texel texture is 256 >> 6 = 4 texels wide, exactly one 4 x 4 block, and it
// matches level 0 of the small destination.
TEST_F(MetalCopyTextureTest, AnElementCopyFromASmallAstcLevelCopiesOneBlock)
{
    MTLRef<MTLTexture> src = NewTexture(MTLTextureType2D, MTLPixelFormatASTC_4x4_LDR, 256, 256, 9);
    MTLRef<MTLTexture> dst = NewTexture(MTLTextureType2D, MTLPixelFormatASTC_4x4_LDR, 4, 4, 1);
    ASSERT_TRUE(src && dst) << Reports();
    Fill(src.get(), 9);
    Fill(dst.get(), 1);
    const TextureID from = Register(46, src.get()), to = Register(47, dst.get());

    m_Device->CopyTextureElement(from, 0, 6, to, 0, 0);
    const std::vector<MTLTraceCommand> trace = Finish();
    const auto copies = FindAll(trace, "copyFromTexture:");
    ASSERT_EQ(copies.size(), 1u);
    // Source level 6 is the second argument, and the size is 4 x 4 x 1. The destination level is
    // 0, so the two ends do not need the same level number.
    EXPECT_EQ(copies[0]->args, (std::vector<int64_t>{0, 6, 0, 0, 0, 4, 4, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(dst->standInReadLevel(0, 0), src->standInReadLevel(6, 0));
    EXPECT_EQ(dst->standInReadLevel(0, 0).size(), 16u);
}

// The element number selects a layer in an array and a depth slice in a volume; one copy of each
// kind is checked.
TEST_F(MetalCopyTextureTest, ElementCopiesBetweenArrayLayersAndVolumeSlices)
{
    MTLRef<MTLTexture> array = NewTexture(MTLTextureType2DArray, MTLPixelFormatRGBA8Unorm, 4, 4, 1, 3);
    MTLRef<MTLTexture> flat = Solid(MTLPixelFormatRGBA8Unorm, 4, {kCopyGreen});
    Fill(array.get(), 5);
    const TextureID from = Register(48, array.get()), to = Register(49, flat.get());
    // Layer 2 of the array goes to the flat texture. Fill gives each layer its own bytes, so a
    // copy of layer 0 or 1 would not compare equal.
    m_Device->CopyTextureElement(from, 2, 0, to, 0, 0);
    Finish();
    EXPECT_EQ(flat->standInReadLevel(0, 0), array->standInReadLevel(0, 2));

    // A volume's element is a depth slice.
    MTLRef<MTLTextureDescriptor> d = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
    d->textureType = MTLTextureType3D;
    d->width = d->height = d->depth = 4;
    MTLRef<MTLTexture> a = MTLRef<MTLTexture>::Adopt(g_ExecutingMTLDevice->newTextureWithDescriptor(d.get()));
    MTLRef<MTLTexture> b = MTLRef<MTLTexture>::Adopt(g_ExecutingMTLDevice->newTextureWithDescriptor(d.get()));
    // Four bytes for each of 4 x 4 x 4 texels are 256 in all, so every byte value occurs once and
    // identifies its position.
    std::vector<uint8_t> bytes(4 * 4 * 4 * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    // A row takes 16 bytes and a slice 64; the offsets in the checks below use the same figures.
    a->replaceRegion(MTLRegionMake3D(0, 0, 0, 4, 4, 4), 0, 0, bytes.data(), 16, 64);
    std::vector<uint8_t> ones(bytes.size(), 1);
    b->replaceRegion(MTLRegionMake3D(0, 0, 0, 4, 4, 4), 0, 0, ones.data(), 16, 64);
    const TextureID va = Register(50, a.get()), vb = Register(51, b.get());
    // Source slice 3 starts at byte 192, so its first two rows are bytes 192 to 223. Slice 1, row
    // 1 starts at 64 + 16, so they land on bytes 80 to 111.
    m_Device->CopyTextureRegion(va, 3, 0, RectInt{0, 0, 4, 2}, vb, 1, 0, 0, 1);
    Finish();
    const std::vector<uint8_t> after = b->standInReadLevel(0, 0);
    // Rows 0 and 1 of slice 3 land on rows 1 and 2 of slice 1.
    EXPECT_EQ(std::memcmp(&after[64 + 16], &bytes[3 * 64], 32), 0);
    // Rows 0 and 3 of the target slice lie just outside the copied rows and keep the filler value.
    EXPECT_EQ(after[64], 1);
    EXPECT_EQ(after[64 + 48], 1);
    EXPECT_EQ(after[0], 1) << "slice 0 untouched";
}

// Checks the averaged colours, that the call closes an open render pass, and that textures without
// further levels are left alone.
TEST_F(MetalCopyTextureTest, GeneratedMipsOfACheckerAverageItsColours)
{
    RenderSurfaceMetal* surface = Surface(true, 52, 4, 4, 1, kMetalSurfaceMipLevels);
    ASSERT_TRUE(m_Device->CreateColorSurfaceStorage(surface, 0));
    ASSERT_NE(surface->texture, nullptr);
    // The surface flag asks for levels; a 4 x 4 texture has three: 4, 2 and 1.
    ASSERT_EQ(surface->texture->mipmapLevelCount(), 3u);
    std::vector<uint8_t> checker;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Each 2 x 2 block holds two red and two blue texels, so red and blue both average
            // 127.5, which the checks accept as 128 give or take 1.
            const Texel& t = (x + y) % 2 == 0 ? kCopyRed : kCopyBlue;
            checker.insert(checker.end(), t.begin(), t.end());
        }
    surface->texture->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, checker.data(), 16);

    // An open pass is ended first.
    m_Device->SetRenderTargets([&] {
        RenderTargetSetup setup;
        setup.color[0] = surface;
        setup.colorCount = 1;
        return setup;
    }());
    // Opens the pass for real. Mips are generated by a blit encoder, and Metal allows one open
    // encoder per command buffer, so the render encoder has to end first.
    m_Device->MetalEnsureRenderPass();
    ASSERT_NE(m_Device->GetCommandContext().GetRenderEncoder(), nullptr);
    m_Device->GenerateTextureMips(surface->textureID);
    EXPECT_EQ(m_Device->GetCommandContext().GetRenderEncoder(), nullptr);
    const std::vector<MTLTraceCommand> trace = Finish();
    EXPECT_EQ(FindAll(trace, "generateMipmapsForTexture:").size(), 1u);
    // Level 1 has two texels in its row and level 2 has one, which is what 4 >> level gives.
    for (NSUInteger level : {1u, 2u})
        for (NSUInteger x = 0; x < (4u >> level); ++x)
        {
            const Texel t = At(surface->texture, x, 0, level);
            EXPECT_NEAR(t[0], 128, 1) << level;
            EXPECT_EQ(t[1], 0);
            EXPECT_NEAR(t[2], 128, 1) << level;
            EXPECT_EQ(t[3], 255);
        }

    // A texture without levels has nothing to fill.
    MTLRef<MTLTexture> single = Solid(MTLPixelFormatRGBA8Unorm, 4, {kCopyRed});
    // One texture with a single level and one ID that is not registered: neither may encode a
    // command.
    m_Device->GenerateTextureMips(Register(53, single.get()));
    m_Device->GenerateTextureMips(TextureID{999});
    EXPECT_TRUE(FindAll(Finish(), "generateMipmapsForTexture:").empty());
}

// ---- labels ----

TEST_F(MetalCopyTextureTest, LabelsNameMultisampledResolvedAndStencilTextures)
{
    RenderSurfaceMetal* rt = Surface(true, 54, 16, 16, 4);
    ASSERT_TRUE(m_Device->CreateColorSurfaceStorage(rt, 0)) << Reports();
    ASSERT_NE(rt->resolvedOrStencilTexture, nullptr);
    m_Device->SetRenderSurfaceDebugName(rt, "RT");
    EXPECT_EQ(rt->texture->label(), "RT MSAA");
    EXPECT_EQ(rt->resolvedOrStencilTexture->label(), "RT MSAA resolved");
    // Goes by texture ID instead of by surface record, and still renames both textures, as the ID
    // leads back to the surface.
    m_Device->SetTextureName(rt->textureID, "Named");
    EXPECT_EQ(rt->texture->label(), "Named MSAA");
    EXPECT_EQ(rt->resolvedOrStencilTexture->label(), "Named MSAA resolved");

    // Here the second texture holds the stencil part. It carries the plain name, since the
    // suffixes belong to multisampled surfaces.
    RenderSurfaceMetal* depth = Surface(false, 0, 16, 16, 1);
    ASSERT_TRUE(m_Device->CreateDepthSurfaceStorage(depth, kFormatD24_UNorm_S8_UInt));
    ASSERT_NE(depth->resolvedOrStencilTexture, nullptr);
    m_Device->SetRenderSurfaceDebugName(depth, "Depth");
    EXPECT_EQ(depth->texture->label(), "Depth");
    EXPECT_EQ(depth->resolvedOrStencilTexture->label(), "Depth");

    // A surface without storage of its own keeps its textures' labels.
    RenderSurfaceMetal* plain = Surface(true, 55, 8, 8, 1);
    ASSERT_TRUE(m_Device->CreateColorSurfaceStorage(plain, 0));
    // The flag is set only for the naming call and cleared right after, so the surface again
    // counts as having its own storage.
    plain->flags |= kMetalSurfaceNoStorage;
    m_Device->SetRenderSurfaceDebugName(plain, "Ignored");
    EXPECT_EQ(plain->texture->label(), "");
    plain->flags &= ~kMetalSurfaceNoStorage;

    LogCapture capture;
    // An ID past the table gives one log entry. The unregistered 4321 below adds none, so the
    // count stays at 1.
    m_Device->SetTextureName(TextureID{0x100000}, "Far");
    ASSERT_EQ(LogCapture::Entries().size(), 1u);
    EXPECT_EQ(LogCapture::Entries()[0].message, "Resource ID out of range in GetResource: 1048576 (max is 1048575)");
    m_Device->SetTextureName(TextureID{4321}, "Missing");
    EXPECT_EQ(LogCapture::Entries().size(), 1u);
}

// Names are held by the engine's objects: a program takes one only after creation, and a buffer
// passes its label on to the next Metal buffer it moves to.
TEST_F(MetalCopyTextureTest, ProgramsAreNamedOnceCreatedAndBuffersKeepTheirLabelAcrossRenaming)
{
    GpuProgramMetal program;
    m_Device->SetGpuProgramDebugName(&program, "Early");
    EXPECT_EQ(program.GetName(), "") << "a program not yet created";
    // A nonzero stage is what makes the program count as created; before that the name was
    // dropped.
    program.stage = 1;
    m_Device->SetGpuProgramDebugName(&program, "Late");
    EXPECT_EQ(program.GetName(), "Late");

    GfxBufferDesc desc;
    desc.size = 64;
    desc.target = kGfxBufferTargetVertex;
    desc.usage = kGfxBufferUsageDynamic;
    desc.stride = 4;
    BufferMetal* buffer = static_cast<BufferMetal*>(m_Device->CreateBuffer(desc));
    std::vector<uint8_t> data(64, 3);
    m_Device->InitializeBuffer(buffer, data.data(), data.size());
    m_Device->SetBufferDebugName(buffer, "Vertices");
    ASSERT_TRUE(buffer->GetAllocation().buffer);
    EXPECT_EQ(buffer->GetAllocation().buffer->label(), "Vertices");
    // Each write while the GPU may read moves the buffer; past a chunk's
    // room it lands on a new Metal buffer, which carries the label too.
    MTLBuffer* first = buffer->GetAllocation().buffer.get();
    bool moved = false;
    // The limit keeps the test from hanging if the storage never moves; the assertion after the
    // loop then fails. Moving within the same Metal buffer changes just the offset, so the loop
    // compares the buffer pointers.
    for (int i = 0; i < 4096 && !moved; ++i)
    {
        void* p = m_Device->BeginBufferWrite(buffer, 0, 64);
        ASSERT_NE(p, nullptr);
        m_Device->EndBufferWrite(buffer, 64);
        moved = buffer->GetAllocation().buffer.get() != first;
    }
    ASSERT_TRUE(moved);
    EXPECT_EQ(buffer->GetAllocation().buffer->label(), "Vertices");
    // The native pointer follows the move, so one that was fetched before a write may be out of
    // date after it.
    EXPECT_EQ(m_Device->GetNativeBufferPointer(buffer), buffer->GetAllocation().buffer.get());
    EXPECT_EQ(m_Device->GetNativeBufferPointer(nullptr), nullptr);
    EXPECT_EQ(m_Device->GetNativeDeviceHandle(), g_ExecutingMTLDevice);
    m_Device->DeleteBuffer(buffer);
}

// ---- plug-in texture updates ----

namespace
{
// One callback invocation: the event number and the four fields read out of the record at that
// moment.
struct PluginCall
{
    int event;
    uint32_t format, width, height, bytesPerPixel;
};
std::vector<PluginCall> g_PluginCalls;
// What the callback hands over; null makes it offer nothing. The memory is borrowed from the
// running test, which resets this before its pixels go away.
const uint8_t* g_PluginPixels = nullptr;

// The plug-in's view of the record, from its data pointer on.
bool PluginUpdate(int event, void* data)
{
    // The callback knows the record only as bytes, so it reads each field by offset. Copying with
    // memcpy avoids any assumption about alignment.
    uint8_t* record = static_cast<uint8_t*>(data);
    // The fields follow the identifier and the user value of each layout.
    const size_t fields = event >= 9 ? 20 : 16;
    // The event number tells the layout: events 9 and up have their fields 4 bytes later than
    // events 7 and 8.
    PluginCall call{event, 0, 0, 0, 0};
    std::memcpy(&call.format, record + fields, 4);
    std::memcpy(&call.width, record + fields + 4, 4);
    std::memcpy(&call.height, record + fields + 8, 4);
    std::memcpy(&call.bytesPerPixel, record + fields + 12, 4);
    g_PluginCalls.push_back(call);
    // Pixels are offered on the first event of each pair, 7 or 9. The copy stores the pointer
    // itself at the start of the record, not the pixel data.
    if ((event == 7 || event == 9) && g_PluginPixels != nullptr)
    {
        const void* pixels = g_PluginPixels;
        std::memcpy(record, &pixels, sizeof pixels);
    }
    return true;
}

// The first byte chooses the layout: 0 leads to events 7 and 8, and 1 to events 9 and 10. The user
// value is merely filled in; these tests do not read it back.
GfxTextureUpdateRecord UpdateRecord(bool second, uint64_t id)
{
    GfxTextureUpdateRecord record;
    record.bytes[0] = second ? 1 : 0;
    record.SetIdentifier(id);
    record.SetUserValue(0xABCD);
    return record;
}
} // namespace

// Runs the same update without pixels, with pixels, in the second layout and with IDs that lead
// nowhere. A resolved ID gives exactly two callbacks, one before and one after the upload.
TEST_F(MetalCopyTextureTest, APluginUpdateReplacesLevelZeroOnlyWhenTheCallbackHandsOverPixels)
{
    MTLRef<MTLTexture> texture = Solid(MTLPixelFormatRGBA8Unorm, 4, {kCopyGreen});
    const TextureID id = Register(56, texture.get());
    std::vector<uint8_t> pixels(4 * 4 * 4);
    // The values run from 1 to 190 without repeating, so misplaced bytes would be noticed.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 3 + 1);

    g_PluginCalls.clear();
    g_PluginPixels = nullptr;
    m_Device->IssuePluginCustomTextureUpdate(&PluginUpdate, UpdateRecord(false, id.m_ID));
    // Both events arrive although no pixels were offered, so a plug-in can pair its setup with its
    // cleanup.
    ASSERT_EQ(g_PluginCalls.size(), 2u);
    EXPECT_EQ(g_PluginCalls[0].event, 7);
    EXPECT_EQ(g_PluginCalls[1].event, 8);
    // The size and format are already filled in at the first event, when the plug-in has to decide
    // what to supply.
    EXPECT_EQ(g_PluginCalls[0].format, static_cast<uint32_t>(kTexFormatRGBA32));
    EXPECT_EQ(g_PluginCalls[0].width, 4u);
    EXPECT_EQ(g_PluginCalls[0].height, 4u);
    EXPECT_EQ(g_PluginCalls[0].bytesPerPixel, 4u);
    EXPECT_EQ(At(texture.get(), 2, 2), kCopyGreen) << "no data, no upload";

    g_PluginCalls.clear();
    g_PluginPixels = pixels.data();
    m_Device->IssuePluginCustomTextureUpdate(&PluginUpdate, UpdateRecord(false, id.m_ID));
    ASSERT_EQ(g_PluginCalls.size(), 2u);
    // The whole level equals the supplied bytes, so the rows were read as tightly packed.
    EXPECT_EQ(texture->standInReadLevel(0, 0), pixels);

    g_PluginCalls.clear();
    m_Device->IssuePluginCustomTextureUpdate(&PluginUpdate, UpdateRecord(true, id.m_ID));
    ASSERT_EQ(g_PluginCalls.size(), 2u);
    EXPECT_EQ(g_PluginCalls[0].event, 9);
    EXPECT_EQ(g_PluginCalls[1].event, 10);
    // The closing event carries the fields as well, not just the opening one.
    EXPECT_EQ(g_PluginCalls[1].width, 4u);
    EXPECT_EQ(g_PluginCalls[1].bytesPerPixel, 4u);

    g_PluginCalls.clear();
    // For an unregistered ID the callback is not invoked in either layout, so a plug-in gets no
    // stray closing event.
    m_Device->IssuePluginCustomTextureUpdate(&PluginUpdate, UpdateRecord(false, 4321));
    m_Device->IssuePluginCustomTextureUpdate(&PluginUpdate, UpdateRecord(true, 4321));
    EXPECT_TRUE(g_PluginCalls.empty()) << "an unregistered id";
    LogCapture capture;
    // This ID is 2 to the power of 32. Its low 32 bits are zero, so the one log entry shows that
    // the full width is checked before the ID is used.
    m_Device->IssuePluginCustomTextureUpdate(&PluginUpdate, UpdateRecord(true, 0x100000000ull));
    EXPECT_TRUE(g_PluginCalls.empty());
    EXPECT_EQ(LogCapture::Entries().size(), 1u);
    // The vector is local to this test, so the global must not keep pointing at it.
    g_PluginPixels = nullptr;
}

// ---- the plug-in interface ----

namespace
{
// The layer the hook below serves; any other layer gets no drawable from it.
CAMetalLayer* g_InterfaceLayer = nullptr;
MTLTexture* InterfaceNextDrawable(CAMetalLayer* layer)
{
    CAMetalDrawable* drawable = layer == g_InterfaceLayer ? layer->nextDrawable() : nullptr;
    return drawable != nullptr ? drawable->texture() : nullptr;
}
} // namespace

// Looks the interface up as a plug-in would and calls its functions in three situations: on plain
// surfaces, inside an open render pass, and on a back buffer whose drawable is still to be taken.
TEST_F(MetalCopyTextureTest, ThePluginInterfaceAnswersUnderBothIdentifiers)
{
    PluginInterfaces& registry = GetPluginInterfaceRegistry();
    void* first = registry.FindInterfaceByHalves(kGraphicsMetalInterfaceGUIDHigh, kGraphicsMetalInterfaceGUIDLow);
    void* second = registry.FindInterfaceByHalves(kGraphicsMetalInterfaceV2GUIDHigh, kGraphicsMetalInterfaceV2GUIDLow);
    ASSERT_NE(first, nullptr) << "registered by the module's static initialiser";
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, &GetGraphicsMetalInterface());
    const GraphicsMetalInterface& api = *static_cast<const GraphicsMetalInterface*>(first);
    EXPECT_EQ(api.MetalDevice(), g_ExecutingMTLDevice);

    // The multisampled colour surface has a resolve texture and the depth surface has a stencil
    // one, so each can show what the interface answers for the other kind.
    RenderSurfaceMetal* color = Surface(true, 57, 8, 8, 4);
    ASSERT_TRUE(m_Device->CreateColorSurfaceStorage(color, 0));
    RenderSurfaceMetal* depth = Surface(false, 0, 8, 8, 1);
    ASSERT_TRUE(m_Device->CreateDepthSurfaceStorage(depth, kFormatD24_UNorm_S8_UInt));
    EXPECT_EQ(api.RenderSurfaceFromRenderBuffer(color), color);
    EXPECT_EQ(api.RenderSurfaceFromRenderBuffer(nullptr), nullptr);
    {
        // With the render thread the engine's handles are the client's
        // wrappers (a different main-thread device here stands for it).
        std::unique_ptr<GfxDevice> client(CreateNullGfxDevice());
        // Stands for the handle the engine sees when a render thread is in use; its real field
        // leads to the device's own record.
        ClientRenderSurface wrapper;
        wrapper.real = color;
        // With the real device and the current one different, a handle is taken for a wrapper and
        // followed to its record. Once both are the same device, as a few lines below, the handle
        // is the record itself.
        SetRealGfxDevice(m_Device.get());
        SetGfxDevice(client.get());
        EXPECT_EQ(api.RenderSurfaceFromRenderBuffer(&wrapper), color);
        SetGfxDevice(m_Device.get());
        EXPECT_EQ(api.RenderSurfaceFromRenderBuffer(color), color) << "the real device's own record";
        // Both globals are cleared before the block ends and frees the client device.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    EXPECT_EQ(api.TextureFromRenderSurface(color), color->texture);
    // Resolve and stencil textures share one field in the record, so the interface has to look at
    // the kind of surface. The wrong question gives null, not the other texture.
    EXPECT_EQ(api.AAResolvedTextureFromRenderSurface(color), color->resolvedOrStencilTexture);
    EXPECT_EQ(api.AAResolvedTextureFromRenderSurface(depth), nullptr);
    EXPECT_EQ(api.StencilTextureFromRenderSurface(depth), depth->resolvedOrStencilTexture);
    EXPECT_EQ(api.StencilTextureFromRenderSurface(color), nullptr);

    // An open pass: its encoder, a copy of its descriptor the caller owns,
    // and function 5 ends it.
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    m_Device->SetRenderTargets(setup);
    m_Device->MetalEnsureRenderPass();
    MTLRenderCommandEncoder* encoder = m_Device->GetCommandContext().GetRenderEncoder();
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(api.CurrentCommandEncoder(), encoder);
    EXPECT_EQ(api.CurrentCommandBuffer(), m_Device->GetCommandContext().GetCommandBuffer());
    // The descriptor is a copy with one reference that belongs to the caller, hence the release
    // below. Changing it does not affect the device's own descriptor.
    MTLRenderPassDescriptor* pass = api.CurrentRenderPassDescriptor();
    ASSERT_NE(pass, nullptr);
    EXPECT_NE(pass, m_Device->GetCommandContext().GetPassDescriptor());
    EXPECT_EQ(pass->retainCount(), 1u);
    EXPECT_EQ(pass->colorAttachments[0].texture.get(), color->texture);
    EXPECT_EQ(pass->colorAttachments[0].resolveTexture.get(), m_Device->GetCommandContext().GetPassDescriptor()->colorAttachments[0].resolveTexture.get());
    MTLRelease(pass);
    // After this the encoder and the pass descriptor both answer null, so a plug-in can start an
    // encoder of its own.
    api.EndCurrentCommandEncoder();
    EXPECT_EQ(m_Device->GetCommandContext().GetRenderEncoder(), nullptr);
    EXPECT_EQ(api.CurrentCommandEncoder(), nullptr);
    EXPECT_EQ(api.CurrentRenderPassDescriptor(), nullptr);
    Finish();

    // The back buffer before its drawable was taken: function 8 takes it.
    CAMetalLayer* layer = new CAMetalLayer();
    layer->setDevice(g_ExecutingMTLDevice);
    layer->setDrawableSize(8, 8);
    g_InterfaceLayer = layer;
    // The current hooks are fetched and one entry is replaced, so the others stay as they were.
    MetalPlatformHooks hooks = GetMetalPlatformHooks();
    hooks.nextDrawableTexture = &InterfaceNextDrawable;
    SetMetalPlatformHooks(hooks);
    RenderSurfaceMetal* back = Surface(true, 0, 8, 8, 1);
    // The surface first gets a texture of its own, which is remembered so that the switch to the
    // drawable can be seen.
    ASSERT_TRUE(m_Device->CreateColorSurfaceStorage(back, 0));
    MTLTexture* own = back->texture;
    // A pending layer marks a drawable that has not been taken yet.
    back->pendingLayer = layer;
    // Asking for the texture is what takes the drawable: it replaces the surface's texture and
    // clears the pending layer, so a second call returns the same one.
    MTLTexture* drawable = api.TextureFromRenderSurface(back);
    ASSERT_NE(drawable, nullptr);
    EXPECT_NE(drawable, own);
    EXPECT_EQ(drawable, back->texture);
    EXPECT_EQ(back->pendingLayer, nullptr);
    EXPECT_TRUE(drawable->isFramebufferOnly() || drawable->width() == 8u);
    EXPECT_EQ(api.TextureFromRenderSurface(back), drawable) << "taken once";
    // The surface is freed by hand while its layer is still alive. It then has to leave the
    // fixture's list, or it would be handled a second time; the search compares pointer values and
    // does not touch the freed record.
    m_Device->DestroyRenderSurfaceStorage(back);
    m_Device->DeallocRenderSurface(back);
    m_Surfaces.erase(std::find(m_Surfaces.begin(), m_Surfaces.end(), back));
    g_InterfaceLayer = nullptr;
    // Gives back the reference that came from creating the layer.
    MTLRelease(layer);
}
