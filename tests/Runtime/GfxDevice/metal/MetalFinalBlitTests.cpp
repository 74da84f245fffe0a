// The back end's final blit on the stand-in, executed on llvmpipe: the
// letterboxed rectangle, the load action, drawing from a view, what it
// refuses to draw, and when its pipeline is rebuilt.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalFinalBlit.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"
#include "tests/Runtime/Utilities/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
MTLDevice* g_BlitMTLDevice = nullptr;
// The console callback takes no user pointer, so its text has to live outside the fixture.
std::string g_BlitConsole;

int BlitCaptureConsole(int, const char* format, va_list args)
{
    // A message over 1,023 characters is cut short here rather than overrunning the buffer.
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    g_BlitConsole += line;
    return 0;
}

using Pixel = std::array<int, 4>;
// Channels are in R, G, B, A order, the order in which Texture writes and At reads the bytes.
constexpr Pixel kBlack{0, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};

class MetalFinalBlitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The text outlives a fixture, so what an earlier test printed is dropped first.
        g_BlitConsole.clear();
        SetPrintConsoleCallback(&BlitCaptureConsole);
        MTLStandInDeviceConfig config;
        config.execute = true;
        g_BlitMTLDevice = new MTLDevice(config);
        MetalPlatformHooks hooks;
        // The lambda reads the global at each call. The hook is in place before the engine device
        // is created, so creation can already ask for the Metal device.
        hooks.mainMetalDevice = [] { return g_BlitMTLDevice; };
        SetMetalPlatformHooks(hooks);
        GetGraphicsCaps() = GraphicsCaps();
        m_Device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal()));
        ASSERT_NE(m_Device, nullptr);
        // Drops what creation printed, so an empty-console check covers the test's own work alone.
        g_BlitConsole.clear();
    }
    void TearDown() override
    {
        // A failed ASSERT in SetUp still leads to TearDown, so m_Device can be null here.
        if (m_Device)
            g_BlitMTLDevice->waitUntilIdle();
        // The engine device goes before the Metal device it was built over.
        m_Device.reset();
        MTLRelease(g_BlitMTLDevice);
        g_BlitMTLDevice = nullptr;
        SetPrintConsoleCallback(nullptr);
        SetMetalPlatformHooks(MetalPlatformHooks());
        GetGraphicsCaps() = GraphicsCaps();
    }

    // A texture whose slices are filled with one colour each, the top half
    // of each with the first and the bottom half with the second.
    MTLRef<MTLTexture> Texture(MTLTextureType type, MTLPixelFormat format, NSUInteger w, NSUInteger h,
                               const std::vector<std::pair<Pixel, Pixel>>& slices)
    {
        MTLRef<MTLTextureDescriptor> d = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
        d->textureType = type;
        d->pixelFormat = format;
        d->width = w;
        d->height = h;
        // The slice count becomes layers for an array and depth for a 3D texture. A plain 2D
        // texture has 1 for both, so it takes a single entry.
        d->arrayLength = type == MTLTextureType2DArray ? slices.size() : 1;
        d->depth = type == MTLTextureType3D ? slices.size() : 1;
        d->usage = static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
        MTLRef<MTLTexture> t = MTLRef<MTLTexture>::Adopt(g_BlitMTLDevice->newTextureWithDescriptor(d.get()));
        // An empty reference is returned before anything is uploaded, for the test to assert on.
        if (!t)
            return t;
        // One buffer serves each slice in turn at four bytes a texel, so the format must be an
        // 8-bit one with four channels.
        std::vector<uint8_t> bytes(w * h * 4);
        for (size_t s = 0; s < slices.size(); ++s)
        {
            // Rows with y < h / 2 take the first colour: for h = 500 these are 0 to 249, and 250
            // to 499 take the second. An odd height gives its extra row to the second.
            for (NSUInteger y = 0; y < h; ++y)
                for (NSUInteger x = 0; x < w; ++x)
                    for (int c = 0; c < 4; ++c)
                        bytes[(y * w + x) * 4 + c] = static_cast<uint8_t>((y < h / 2 ? slices[s].first : slices[s].second)[c]);
            // A 3D texture has no slices, so s goes into the region's z origin; otherwise s is the
            // slice argument.
            if (type == MTLTextureType3D)
                t->replaceRegion(MTLRegionMake3D(0, 0, s, w, h, 1), 0, 0, bytes.data(), w * 4, w * h * 4);
            else
                t->replaceRegion(MTLRegionMake2D(0, 0, w, h), 0, s, bytes.data(), w * 4, w * h * 4);
        }
        return t;
    }
    // Targets start green, a colour that no source drawn onto them holds, so a texel left
    // uncovered shows up.
    MTLRef<MTLTexture> Target(NSUInteger w, NSUInteger h) { return Texture(MTLTextureType2D, MTLPixelFormatRGBA8Unorm, w, h, {{kGreen, kGreen}}); }

    // Draws with the blit, commits and waits; answers the encoded commands.
    std::vector<MTLTraceCommand> Blit(MetalFinalBlit& blit, MTLTexture* target, MTLTexture* source, int slice, bool fit)
    {
        // ASSERT cannot be used in a function that returns a value, so a failure is recorded and
        // the draw still goes ahead.
        EXPECT_TRUE(blit.PrepareForTarget(target));
        MetalCommandContext& context = m_Device->GetCommandContext();
        context.EnsureCommandBuffer();
        MTLRef<MTLCommandBuffer> buffer(context.GetCommandBuffer());
        blit.Draw(*m_Device, source, slice, 0, 0, 0, fit);
        // Copied before the commit. Find returns pointers into this vector, so the caller has to
        // keep it alive.
        std::vector<MTLTraceCommand> trace = buffer->trace();
        context.Commit(MetalCommandContext::kCommitWaitCompleted);
        return trace;
    }
    // Searching with rfind from position 0 matches at the start only, so op is a prefix of the
    // command's name. The first match is returned, or null.
    static const MTLTraceCommand* Find(const std::vector<MTLTraceCommand>& trace, const std::string& op)
    {
        for (const MTLTraceCommand& c : trace)
            if (c.op.rfind(op, 0) == 0)
                return &c;
        return nullptr;
    }
    // Reads one texel of level 0 with y counted from the top. The format must have four bytes a
    // texel.
    static Pixel At(MTLTexture* t, NSUInteger x, NSUInteger y)
    {
        uint8_t p[4] = {};
        t->getBytes(p, 4, MTLRegionMake2D(x, y, 1, 1), 0);
        return {p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<GfxDeviceMetal> m_Device;
    MTLAutoreleasePool m_Pool;
};
} // namespace

// The side that limits the scale is filled and the other is centred. For 1000x500 into 1000x1000
// the width stays 1000, the height is 500 and y is (1000 - 500) / 2 = 250. A smaller source is
// scaled up, and one without width or height gives an empty rectangle.
TEST(MetalFinalBlitFit, TheRectangleKeepsTheSourcesAspectCentredInTheTarget)
{
    const struct
    {
        int sw, sh, tw, th;
        RectInt expected;
    } cases[] = {
        {1000, 500, 1000, 1000, {0, 250, 1000, 500}},
        {500, 1000, 1000, 1000, {250, 0, 500, 1000}},
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {320, 240, 640, 480, {0, 0, 640, 480}},
        // 1000 * 1 / 3 = 333 wide, offset (1000 - 333) / 2 = 333 truncated.
        {1, 3, 1000, 1000, {333, 0, 333, 1000}},
        {0, 500, 1000, 1000, {0, 0, 0, 0}},
        {500, 0, 1000, 1000, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MetalFitRect(c.sw, c.sh, c.tw, c.th), c.expected) << c.sw << "x" << c.sh << " into " << c.tw << "x" << c.th;
}

TEST_F(MetalFinalBlitTest, AWideSourceIsLetterboxedAfterAClearToOpaqueBlack)
{
    MetalFinalBlit blit;
    MTLRef<MTLTexture> target = Target(1000, 1000);
    MTLRef<MTLTexture> source = Texture(MTLTextureType2D, MTLPixelFormatRGBA8Unorm, 1000, 500, {{kRed, kBlue}});
    ASSERT_TRUE(target && source);
    const std::vector<MTLTraceCommand> trace = Blit(blit, target.get(), source.get(), 0, true);
    const MTLTraceCommand* pass = Find(trace, "renderCommandEncoderWithDescriptor:");
    ASSERT_NE(pass, nullptr);
    // The clear is needed because the fitted rectangle leaves 250 rows undrawn above and below.
    EXPECT_EQ(pass->args, (std::vector<int64_t>{0, MTLLoadActionClear, MTLStoreActionStore}));
    const MTLTraceCommand* viewport = Find(trace, "setViewport:");
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(viewport->args, (std::vector<int64_t>{0, 250, 1000, 500}));
    EXPECT_NE(Find(trace, "drawIndexedPrimitives:"), nullptr);
    // Rows 250 to 499 show the source's top half, 500 to 749 its bottom
    // half; the bars are the clear colour.
    const struct
    {
        // The probes straddle the edges at rows 249/250, 499/500 and 749/750, so a rectangle one
        // row off fails. The source is drawn at its own size, so no filtering mixes red with blue.
        NSUInteger x, y;
        Pixel expected;
    } probes[] = {
        {500, 0, kBlack},   {500, 249, kBlack}, {0, 250, kRed},     {500, 250, kRed},    {999, 499, kRed},
        {500, 500, kBlue},  {0, 749, kBlue},    {999, 749, kBlue},  {500, 750, kBlack},  {999, 999, kBlack},
    };
    for (const auto& p : probes)
        EXPECT_EQ(At(target.get(), p.x, p.y), p.expected) << p.x << ", " << p.y;
    EXPECT_EQ(g_BlitConsole, "");
}

TEST_F(MetalFinalBlitTest, ASourceOfTheTargetsAspectCoversItWithoutAClear)
{
    MetalFinalBlit blit;
    MTLRef<MTLTexture> target = Target(64, 32);
    MTLRef<MTLTexture> source = Texture(MTLTextureType2D, MTLPixelFormatRGBA8Unorm, 32, 16, {{kRed, kRed}});
    ASSERT_TRUE(target && source);
    // Both sizes are 2:1, so the fitted rectangle is the whole target and fit makes no difference.
    // The draw replaces every texel, which is why the old contents need not be loaded or cleared.
    for (bool fit : {true, false})
    {
        const std::vector<MTLTraceCommand> trace = Blit(blit, target.get(), source.get(), 0, fit);
        const MTLTraceCommand* pass = Find(trace, "renderCommandEncoderWithDescriptor:");
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(pass->args, (std::vector<int64_t>{0, MTLLoadActionDontCare, MTLStoreActionStore})) << fit;
        // Without the command Metal's default viewport applies, which spans the whole target.
        EXPECT_EQ(Find(trace, "setViewport:"), nullptr) << fit;
        for (NSUInteger x : {0u, 31u, 63u})
            for (NSUInteger y : {0u, 31u})
                EXPECT_EQ(At(target.get(), x, y), kRed) << x << ", " << y;
    }
}

TEST_F(MetalFinalBlitTest, OtherSlicesAreDrawnFromAViewAndA3DSourceNotAtAll)
{
    MTLRef<MTLTexture> array =
        Texture(MTLTextureType2DArray, MTLPixelFormatRGBA8Unorm, 16, 16, {{kRed, kRed}, {kGreen, kGreen}, {kBlue, kBlue}});
    MTLRef<MTLTexture> volume = Texture(MTLTextureType3D, MTLPixelFormatRGBA8Unorm, 16, 16, {{kRed, kRed}, {kRed, kRed}});
    ASSERT_TRUE(array && volume);
    const struct
    {
        const char* name;
        MTLTexture* source;
        int slice;
        bool views;
        // Black stands for a refused draw, since no source slice is black. The array has slices 0
        // to 2, so 3 is the first past its end.
        Pixel expected;
    } cases[] = {
        {"slice 2 through a view", array.get(), 2, true, kBlue},
        {"slice 0 of an array, through a view too", array.get(), 0, true, kRed},
        {"no views on this device", array.get(), 2, false, kBlack},
        {"a 3D source", volume.get(), 0, true, kBlack},
        {"a slice past the end", array.get(), 3, true, kBlack},
    };
    for (const auto& c : cases)
    {
        GetGraphicsCaps().metal.hasTextureViewSlices = c.views;
        MetalFinalBlit blit;
        // A new black target for each case keeps an earlier case's colour from passing as this
        // one's result.
        MTLRef<MTLTexture> target = Texture(MTLTextureType2D, MTLPixelFormatRGBA8Unorm, 16, 16, {{kBlack, kBlack}});
        const std::vector<MTLTraceCommand> trace = Blit(blit, target.get(), c.source, c.slice, false);
        const bool drawn = c.expected != kBlack;
        // The trace is needed as well as the texel: a pass that merely cleared to black would
        // leave the same colour.
        EXPECT_EQ(Find(trace, "renderCommandEncoderWithDescriptor:") != nullptr, drawn) << c.name;
        EXPECT_EQ(At(target.get(), 8, 8), c.expected) << c.name;
    }
    EXPECT_EQ(g_BlitConsole, "");
}

TEST_F(MetalFinalBlitTest, ThePipelineIsBuiltOncePerTargetPixelFormat)
{
    MetalFinalBlit blit;
    MTLRef<MTLTexture> first = Target(8, 8);
    MTLRef<MTLTexture> second = Target(4, 4);
    MTLRef<MTLTexture> other = Texture(MTLTextureType2D, MTLPixelFormatBGRA8Unorm, 8, 8, {{kBlack, kBlack}});
    ASSERT_TRUE(first && second && other);
    ASSERT_TRUE(blit.PrepareForTarget(first.get()));
    MTLRenderPipelineState* built = blit.GetPipelineState();
    ASSERT_NE(built, nullptr);
    // The size differs but the format does not, so the pipeline stays while the target moves on.
    ASSERT_TRUE(blit.PrepareForTarget(second.get()));
    EXPECT_EQ(blit.GetPipelineState(), built);
    EXPECT_EQ(blit.GetTarget(), second.get());
    ASSERT_TRUE(blit.PrepareForTarget(other.get()));
    EXPECT_NE(blit.GetPipelineState(), built);
    EXPECT_NE(blit.GetPipelineState(), nullptr);
    EXPECT_EQ(blit.GetTarget(), other.get());
    EXPECT_EQ(g_BlitConsole, "");
}

TEST_F(MetalFinalBlitTest, ATextureIdDrawsItsResolvedTextureWhenItHasOneAndAnUnknownIdNothing)
{
    MetalFinalBlit blit;
    MTLRef<MTLTexture> target = Target(16, 16);
    MTLRef<MTLTexture> own = Texture(MTLTextureType2D, MTLPixelFormatRGBA8Unorm, 16, 16, {{kRed, kRed}});
    MTLRef<MTLTexture> resolved = Texture(MTLTextureType2D, MTLPixelFormatRGBA8Unorm, 16, 16, {{kBlue, kBlue}});
    ASSERT_TRUE(target && own && resolved);
    const TextureID id{31};
    MetalCommandContext& context = m_Device->GetCommandContext();
    // The same steps as Blit, but the source is looked up by id and no trace is kept.
    const auto draw = [&](TextureID which) {
        EXPECT_TRUE(blit.PrepareForTarget(target.get()));
        context.EnsureCommandBuffer();
        blit.DrawTextureId(*m_Device, which, false);
        context.Commit(MetalCommandContext::kCommitWaitCompleted);
    };
    RegisterTextureMetal(id, own.get());
    draw(id);
    EXPECT_EQ(At(target.get(), 8, 8), kRed);
    SetResolvedTextureMetal(id, resolved.get());
    draw(id);
    EXPECT_EQ(At(target.get(), 8, 8), kBlue) << "the resolved texture";

    // Unknown and out-of-range ids draw nothing; the latter says so.
    RegisterTextureMetal(id, own.get());
    // Registering the id again dropped its resolved texture, so this draws red, which the two
    // refused draws below must leave in place.
    draw(id);
    ASSERT_EQ(At(target.get(), 8, 8), kRed);
    g_BlitConsole.clear();
    LogCapture capture;
    draw(TextureID{4321});
    // 0x100000 is 1048576, one past the largest id. 4321 is in range but unregistered and stays
    // silent, hence the single log entry.
    draw(TextureID{0x100000});
    EXPECT_EQ(At(target.get(), 8, 8), kRed);
    ASSERT_EQ(LogCapture::Entries().size(), 1u);
    EXPECT_EQ(LogCapture::Entries()[0].message, "Resource ID out of range in GetResource: 1048576 (max is 1048575)");
    // The id is taken out of the table before the textures it names are released at the end of the
    // test.
    DeleteTextureMetal(id);
}
