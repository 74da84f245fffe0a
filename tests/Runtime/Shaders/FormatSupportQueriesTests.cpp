// The format support questions scripts ask, against a capability record
// whose usage table the tests fill.
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/FormatSupportQueries.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>

namespace
{
// Sets every bit of every usage mask, so a false answer obtained with this record has to come from
// the query's own checks and not from an empty table.
GraphicsCaps AllSupported()
{
    GraphicsCaps caps;
    for (uint32_t& mask : caps.formatUsage)
        mask = ~0u;
    return caps;
}

// A texture format whose linear graphics format falls back to another one;
// compressed or not as asked, never floating point.
bool FindTextureFormatWithFallback(bool compressed, int& textureFormat, int& graphicsFormat, int& fallback)
{
    // The first match wins. When nothing matches, the three outputs keep the caller's values, so
    // callers assert on the result before using them.
    for (int t = 1; t < 200; ++t)
    {
        // The conversion can give a value outside the table, so the range is checked before the
        // description is fetched.
        const GraphicsFormat g = GetGraphicsFormatForColorSpace(static_cast<TextureFormat>(t), kTexColorSpaceLinear, 0);
        if (g <= 0 || g >= GraphicsCaps::kGraphicsFormatCount)
            continue;
        const FormatDesc& desc = GetGraphicsFormatDesc(g);
        const int next = static_cast<int>(desc.fallbackFormat);
        // The fallback must be a different, real format inside the table, because callers pass it
        // to SetFormatSupported and expect it to change the answer for another format.
        if (IsCompressedGraphicsFormat(g) != compressed || (desc.flags & FormatFlagFloat) != 0 || next <= 0 || next == static_cast<int>(g) ||
            next >= GraphicsCaps::kGraphicsFormatCount)
            continue;
        textureFormat = t;
        graphicsFormat = g;
        fallback = next;
        return true;
    }
    return false;
}
}  // namespace

TEST(FormatSupportQueries, FormatZeroIsNeverSupported)
{
    // With a full table, the refusals below show that format 0 and out-of-range arguments are
    // rejected before the masks can matter.
    const GraphicsCaps caps = AllSupported();
    for (int usage = 0; usage < 16; ++usage)
        EXPECT_FALSE(IsFormatSupportedForUsage(caps, 0, usage)) << usage;
    EXPECT_FALSE(IsFormatSupportedForUsage(caps, -1, 0));
    // One past the last valid format, the first index the table does not hold.
    EXPECT_FALSE(IsFormatSupportedForUsage(caps, GraphicsCaps::kGraphicsFormatCount, 0));
    EXPECT_FALSE(IsFormatSupportedForUsage(caps, 8, -1));
}

TEST(FormatSupportQueries, SamplingAndRenderingUsagesNeedLegacyFormats)
{
    const GraphicsCaps caps = AllSupported();
    // Zero can mean "not found" here because the scan starts at format 1.
    int noTexture = 0, noRenderTexture = 0, both = 0;
    for (int f = 1; f < GraphicsCaps::kGraphicsFormatCount; ++f)
    {
        const GraphicsFormat g = static_cast<GraphicsFormat>(f);
        const bool hasTexture = GetTextureFormatFromGraphicsFormat(g) != kTexFormatNone;
        const bool hasRenderTexture = GetGraphicsFormatDesc(g).renderTextureFormat != kRTFormatCount;
        if (!hasTexture && noTexture == 0)
            noTexture = f;
        if (!hasRenderTexture && noRenderTexture == 0)
            noRenderTexture = f;
        if (hasTexture && hasRenderTexture && both == 0)
            both = f;
    }
    // A zero left over would make the refusals below pass for the wrong reason, since format 0 is
    // refused for every usage anyway.
    ASSERT_NE(noTexture, 0);
    ASSERT_NE(noRenderTexture, 0);
    ASSERT_NE(both, 0);
    // Usages 0 and 1 need a matching texture format even with their bits set; usage 2 does not.
    EXPECT_FALSE(IsFormatSupportedForUsage(caps, noTexture, 0));
    EXPECT_FALSE(IsFormatSupportedForUsage(caps, noTexture, 1));
    EXPECT_TRUE(IsFormatSupportedForUsage(caps, noTexture, 2));
    // These usages need a render-texture format, while usage 5 passes without one.
    for (int usage : {3, 4, 7, 8, 9, 10, 11, 12})
        EXPECT_FALSE(IsFormatSupportedForUsage(caps, noRenderTexture, usage)) << usage;
    EXPECT_TRUE(IsFormatSupportedForUsage(caps, noRenderTexture, 5));
    for (int usage = 0; usage < 14; ++usage)
        EXPECT_TRUE(IsFormatSupportedForUsage(caps, both, usage)) << usage;

    // Filtering also needs sampling; blending also needs rendering.
    GraphicsCaps partial;
    // Only the dependent bits are set at first: 1 relies on 0, and 4 relies on 3. Both queries
    // stay false until the base bits are added below.
    partial.SetFormatSupported(both, 1, true);
    partial.SetFormatSupported(both, 4, true);
    EXPECT_FALSE(IsFormatSupportedForUsage(partial, both, 1));
    EXPECT_FALSE(IsFormatSupportedForUsage(partial, both, 4));
    partial.SetFormatSupported(both, 0, true);
    partial.SetFormatSupported(both, 3, true);
    EXPECT_TRUE(IsFormatSupportedForUsage(partial, both, 1));
    EXPECT_TRUE(IsFormatSupportedForUsage(partial, both, 4));
}

TEST(FormatSupportQueries, TextureFormatTakesFallbackOnlyWhenUncompressed)
{
    int texture = 0, format = 0, fallback = 0;
    ASSERT_TRUE(FindTextureFormatWithFallback(false, texture, format, fallback));
    GraphicsCaps caps;
    // Nothing is set in a fresh record, so the later true can come only from the fallback's sample
    // bit.
    EXPECT_FALSE(SupportsTextureFormatNative(caps, texture));
    caps.SetFormatSupported(fallback, kUsageSample, true);
    EXPECT_TRUE(SupportsTextureFormatNative(caps, texture));

    int compressedTexture = 0, compressedFormat = 0, compressedFallback = 0;
    ASSERT_TRUE(FindTextureFormatWithFallback(true, compressedTexture, compressedFormat, compressedFallback));
    GraphicsCaps compressedCaps;
    // For a compressed format the fallback's bit changes nothing; the format's own sample bit must
    // be set.
    compressedCaps.SetFormatSupported(compressedFallback, kUsageSample, true);
    EXPECT_FALSE(SupportsTextureFormatNative(compressedCaps, compressedTexture));
    compressedCaps.SetFormatSupported(compressedFormat, kUsageSample, true);
    EXPECT_TRUE(SupportsTextureFormatNative(compressedCaps, compressedTexture));
    // A negative texture format is refused even when the whole table is set.
    EXPECT_FALSE(SupportsTextureFormatNative(AllSupported(), -1));
}

TEST(FormatSupportQueries, RenderTextureAndImageEffects)
{
    GraphicsCaps caps;
    // Render-texture format 1 renders into graphics format 144; no fallback taken.
    EXPECT_FALSE(HasRenderTextureNative(caps, 1));
    caps.SetFormatSupported(144, kUsageRender, true);
    EXPECT_TRUE(HasRenderTextureNative(caps, 1));
    // Formats 29 and -1 are refused whatever the table says.
    EXPECT_FALSE(HasRenderTextureNative(AllSupported(), 29));
    EXPECT_FALSE(HasRenderTextureNative(AllSupported(), -1));

    // A renderable format in the table is not enough for image effects; the answer turns true once
    // renderTextureSupport is set.
    EXPECT_FALSE(SupportsImageEffects(caps));
    caps.renderTextureSupport = 1;
    EXPECT_TRUE(SupportsImageEffects(caps));
}
