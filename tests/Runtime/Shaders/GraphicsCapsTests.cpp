// The format-usage queries of the capability record: a format's own bit, and
// the walk along the format table's fallback chain in mode 1.
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>

namespace
{
// A format whose fallback is another format, and that fallback's own one.
bool FindChain(int& format, int& fallback)
{
    // Starts at 1 because format 0 stands for no format and has no chain to walk.
    for (int f = 1; f < GraphicsCaps::kGraphicsFormatCount; ++f)
    {
        const int next = static_cast<int>(GetGraphicsFormatDesc(static_cast<GraphicsFormat>(f)).fallbackFormat);
        // Drops formats whose chain ends at once, those that fall back to themselves, and
        // fallbacks beyond the range that the capability record covers.
        if (next > 0 && next != f && next < GraphicsCaps::kGraphicsFormatCount)
        {
            format = f;
            fallback = next;
            return true;
        }
    }
    // The outputs are left untouched, and the caller's ASSERT_TRUE stops the test before they are
    // used.
    return false;
}
}

// Only the fallback's bit is set at first, so a true answer for the format itself can come from
// the chain alone. Modes 0 and 2 and the call without a mode must keep answering false.
TEST(GraphicsCaps, FallbackChainAnswersModeOneOnly)
{
    int format = 0, fallback = 0;
    ASSERT_TRUE(FindChain(format, fallback));
    GraphicsCaps caps;
    // With no bits set the walk runs off the chain and returns 0, the value for nothing found.
    EXPECT_EQ(caps.FindCompatibleFormat(format, kUsageRender), 0);
    EXPECT_FALSE(caps.IsFormatSupported(format, kUsageRender, 1));

    caps.SetFormatSupported(fallback, kUsageRender, true);
    EXPECT_FALSE(caps.IsFormatSupported(format, kUsageRender));
    EXPECT_FALSE(caps.IsFormatSupported(format, kUsageRender, 0));
    EXPECT_TRUE(caps.IsFormatSupported(format, kUsageRender, 1));
    EXPECT_FALSE(caps.IsFormatSupported(format, kUsageRender, 2));
    EXPECT_EQ(caps.FindCompatibleFormat(format, kUsageRender), fallback);
    // Usages are tracked separately: a render bit on the fallback says nothing about sampling.
    EXPECT_EQ(caps.FindCompatibleFormat(format, kUsageSample), 0);

    // The format's own bit wins over the chain.
    caps.SetFormatSupported(format, kUsageRender, true);
    EXPECT_EQ(caps.FindCompatibleFormat(format, kUsageRender), format);
    EXPECT_TRUE(caps.IsFormatSupported(format, kUsageRender, 0));
}

TEST(GraphicsCaps, FormatZeroAndOutOfRangeFormatsFindNothing)
{
    GraphicsCaps caps;
    // With every usage bit set, a result of 0 can only come from the handling of the format
    // number, not from a missing bit.
    for (uint32_t& mask : caps.formatUsage)
        mask = ~0u;
    EXPECT_EQ(caps.FindCompatibleFormat(0, kUsageSample), 0);
    EXPECT_EQ(caps.FindCompatibleFormat(-1, kUsageSample), 0);
    // The count itself is the first number past the valid range, the usual place for an off-by-one
    // mistake.
    EXPECT_EQ(caps.FindCompatibleFormat(GraphicsCaps::kGraphicsFormatCount, kUsageSample), 0);
    EXPECT_FALSE(caps.IsFormatSupported(GraphicsCaps::kGraphicsFormatCount, kUsageSample, 1));
}

namespace
{
// A chain 1 -> 2 -> 3 -> 2 that cycles without coming back to its start.
int CyclingFallback(int format)
{
    // Format 1 is never reached again, so a walk that only watched for its starting format would
    // go round 2 and 3 forever.
    return format == 3 ? 2 : format + 1;
}
// Counts the calls made by one walk; the test resets it first.
int g_ChainSteps = 0;
int CountingFallback(int format)
{
    ++g_ChainSteps;
    return CyclingFallback(format);
}
}  // namespace

TEST(GraphicsCaps, CyclingChainEndsWithNothing)
{
    GraphicsCaps caps;
    g_ChainSteps = 0;
    EXPECT_EQ(FindCompatibleFormatInChain(caps, 1, kUsageSample, &CountingFallback), 0);
    // A walk that visits each format at most once cannot need more steps than there are formats,
    // so this bounds it without fixing how the cycle is noticed.
    EXPECT_LE(g_ChainSteps, GraphicsCaps::kGraphicsFormatCount);
    // From 1 the walk finds no bit on 1 or 2 and stops at 3, before the cycle matters.
    caps.SetFormatSupported(3, kUsageSample, true);
    EXPECT_EQ(FindCompatibleFormatInChain(caps, 1, kUsageSample, &CyclingFallback), 3);
}

TEST(GraphicsCaps, UnsupportedGpuMessages)
{
    struct Case
    {
        int renderer, level, major, minor;
        bool srgb;
        int colorSpace;
        const char* message;
    };
    // Rows go in pairs around a threshold. Renderer 11 at level 3 with version 3.0 is told that
    // 3.1 is required, while level 4 with 3.1 passes. A major version of 0 at level 2 gives the
    // message without version numbers. Level 5 passes on renderer 11 even with 1.0, but on
    // renderer 17 it needs 3.2.
    const Case cases[] = {
        // Linear rendering without sRGB wins over the version checks, never on the no-device renderer.
        {11, 2, 2, 0, false, 1, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {16, 0, 0, 0, false, 1, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {4, 2, 0, 0, false, 1, ""},
        {11, 2, 2, 0, false, 0, "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {11, 2, 0, 0, true, 1, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {11, 2, 3, 0, true, 1, ""},
        {8, 1, 1, 9, true, 0, "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.9"},
        {8, 1, 2, 0, true, 0, ""},
        {11, 3, 3, 0, true, 0, "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {11, 4, 3, 1, true, 0, ""},
        {11, 5, 1, 0, true, 0, ""},
        {17, 5, 3, 1, true, 0, "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.1"},
        {17, 5, 3, 2, true, 0, ""},
        {16, 0, 0, 0, true, 1, ""},
    };
    for (const Case& c : cases)
    {
        // A fresh record for each row keeps one row's fields from leaking into the next.
        GraphicsCaps caps;
        caps.rendererString = "Test GPU";
        caps.hasSRGB = c.srgb;
        caps.gles.level = c.level;
        caps.gles.glMajor = c.major;
        caps.gles.glMinor = c.minor;
        EXPECT_EQ(caps.GetUnsupportedGpuMessage(c.renderer, c.colorSpace), c.message)
            << "renderer " << c.renderer << " level " << c.level << " version " << c.major << "." << c.minor;
    }
}

namespace
{
int g_ReadyCalls = 0;
// Sampled inside the callback, so it shows whether the support flags were already set when the
// callbacks ran, which a check after the update could not tell.
bool g_ReadySawDeferred = false;
void OnCapsReady()
{
    ++g_ReadyCalls;
    g_ReadySawDeferred = GetGraphicsCaps().supportsDeferred;
}
}  // namespace

TEST(GraphicsCaps, DeferredSupportFollowsMemoryTargetsAndFormat)
{
    struct Case
    {
        int renderer;
        uint32_t shaderCaps;
        bool format144Renders;
        uint64_t memoryMB;
        int maxMRTs;
        bool metalFeatureSet1;
        bool legacy, deferred;
    };
    // Legacy support needs bit 0x80, a renderable format 144 and at least 450 MB, where a size of
    // 0 passes as well. Full support also needs 4 targets and, on renderer 16, the Metal feature
    // set. With 3 targets, for example, legacy stays true and deferred turns false.
    const Case cases[] = {
        {11, 0x80, true, 0, 4, false, true, true},
        {11, 0x80, true, 449, 4, false, false, false},
        {11, 0x80, true, 450, 4, false, true, true},
        {11, 0x80, true, 450, 3, false, true, false},
        {11, 0x7F, true, 450, 4, false, false, false},
        {11, 0x80, false, 450, 4, false, false, false},
        {16, 0x80, true, 450, 4, false, true, false},
        {16, 0x80, true, 450, 4, true, true, true},
    };
    // The callback list is global, so the matching Unregister below is needed to keep later
    // updates from calling into this test.
    GetGraphicsCapsReadyCallbacks().Register(&OnCapsReady);
    for (const Case& c : cases)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        // The callback reads the global record, so the rows reset and fill that one in place
        // instead of a local copy.
        caps = GraphicsCaps();
        caps.shaderCapsFlags = c.shaderCaps;
        caps.SetFormatSupported(144, kUsageRender, c.format144Renders);
        caps.maxMRTs = c.maxMRTs;
        caps.hasMetalFeatureSet1 = c.metalFeatureSet1;
        g_ReadyCalls = 0;
        caps.UpdateDeferredSupport(c.renderer, c.memoryMB);
        EXPECT_EQ(caps.supportsLegacyDeferred, c.legacy) << c.memoryMB << " MB, " << c.maxMRTs << " targets";
        EXPECT_EQ(caps.supportsDeferred, c.deferred) << c.memoryMB << " MB, " << c.maxMRTs << " targets";
        // Each update notifies once, including the rows where support comes out false.
        EXPECT_EQ(g_ReadyCalls, 1);
        EXPECT_EQ(g_ReadySawDeferred, c.deferred);
    }
    GetGraphicsCapsReadyCallbacks().Unregister(&OnCapsReady);
    // Leaves a default record behind, so the last row's capabilities do not reach other tests.
    GetGraphicsCaps() = GraphicsCaps();
}

TEST(GraphicsCaps, RecordLivesInItsNamedHolder)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Repeated calls have to return the same object, as callers change the record through the
    // reference.
    EXPECT_EQ(&caps, &GetGraphicsCaps());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&caps) % 16, 0u);
}

TEST(GraphicsCaps, FormatUsagesFromTextureAndRenderTextureTables)
{
    uint8_t textureUsages[GraphicsCaps::kTextureFormatTableSize] = {};
    uint8_t renderTextureFlags[GraphicsCaps::kRenderTextureFormatTableSize] = {};
    // Both tables are indexed by format number and hold one byte for each. A texture format's byte
    // is merged into the masks of the graphics formats it maps to.
    textureUsages[4] = 0x01;   // RGBA32: graphics formats 8 and 4
    textureUsages[1] = 0x20;   // Alpha8: 54 only
    textureUsages[63] = 0x08;  // the last rows are read too: 5
    renderTextureFlags[0] = 1;   // 8 and 4
    renderTextureFlags[1] = 1;   // 144 only
    renderTextureFlags[27] = 1;  // 84 and 83
    GraphicsCaps caps;
    caps.InitFormatUsages(0x4000, textureUsages, renderTextureFlags);

    // 0x4112 is the 0x4000 passed in plus 0x112, which formats without any table entry get too.
    EXPECT_EQ(caps.formatUsage[0], 0x4112u);
    EXPECT_EQ(caps.formatUsage[146], 0x4112u);
    // Format 8 collects from both tables: 0x01 through texture format 4 and 0x08 through render
    // texture format 0.
    EXPECT_EQ(caps.formatUsage[8], 0x4112u | 0x01u | 0x08u);
    EXPECT_EQ(caps.formatUsage[4], 0x4112u | 0x01u | 0x08u);
    EXPECT_EQ(caps.formatUsage[54], 0x4112u | 0x20u);
    // Here 0x08 comes from the texture table's byte, not from a render texture flag.
    EXPECT_EQ(caps.formatUsage[5], 0x4112u | 0x08u);
    EXPECT_EQ(caps.formatUsage[144], 0x4112u | 0x08u);
    EXPECT_EQ(caps.formatUsage[84], 0x4112u | 0x08u);
    EXPECT_EQ(caps.formatUsage[83], 0x4112u | 0x08u);
    // Texture format 0 maps to graphics format 0, whose mask takes its byte.
    textureUsages[0] = 0x01;
    caps.InitFormatUsages(0, textureUsages, renderTextureFlags);
    // 0x113 is 0x112 plus the new 0x01. The 0x4000 of the first call is gone, so a second
    // initialisation replaces the masks instead of adding to them.
    EXPECT_EQ(caps.formatUsage[0], 0x113u);
    EXPECT_EQ(caps.formatUsage[145], 0x112u);
}
