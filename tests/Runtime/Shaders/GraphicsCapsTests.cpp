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
    for (int f = 1; f < GraphicsCaps::kGraphicsFormatCount; ++f)
    {
        const int next = static_cast<int>(GetGraphicsFormatDesc(static_cast<GraphicsFormat>(f)).fallbackFormat);
        if (next > 0 && next != f && next < GraphicsCaps::kGraphicsFormatCount)
        {
            format = f;
            fallback = next;
            return true;
        }
    }
    return false;
}
}

TEST(GraphicsCaps, FallbackChainAnswersModeOneOnly)
{
    int format = 0, fallback = 0;
    ASSERT_TRUE(FindChain(format, fallback));
    GraphicsCaps caps;
    EXPECT_EQ(caps.FindCompatibleFormat(format, kUsageRender), 0);
    EXPECT_FALSE(caps.IsFormatSupported(format, kUsageRender, 1));

    caps.SetFormatSupported(fallback, kUsageRender, true);
    EXPECT_FALSE(caps.IsFormatSupported(format, kUsageRender));
    EXPECT_FALSE(caps.IsFormatSupported(format, kUsageRender, 0));
    EXPECT_TRUE(caps.IsFormatSupported(format, kUsageRender, 1));
    EXPECT_FALSE(caps.IsFormatSupported(format, kUsageRender, 2));
    EXPECT_EQ(caps.FindCompatibleFormat(format, kUsageRender), fallback);
    EXPECT_EQ(caps.FindCompatibleFormat(format, kUsageSample), 0);

    // The format's own bit wins over the chain.
    caps.SetFormatSupported(format, kUsageRender, true);
    EXPECT_EQ(caps.FindCompatibleFormat(format, kUsageRender), format);
    EXPECT_TRUE(caps.IsFormatSupported(format, kUsageRender, 0));
}

TEST(GraphicsCaps, FormatZeroAndOutOfRangeFormatsFindNothing)
{
    GraphicsCaps caps;
    for (uint32_t& mask : caps.formatUsage)
        mask = ~0u;
    EXPECT_EQ(caps.FindCompatibleFormat(0, kUsageSample), 0);
    EXPECT_EQ(caps.FindCompatibleFormat(-1, kUsageSample), 0);
    EXPECT_EQ(caps.FindCompatibleFormat(GraphicsCaps::kGraphicsFormatCount, kUsageSample), 0);
    EXPECT_FALSE(caps.IsFormatSupported(GraphicsCaps::kGraphicsFormatCount, kUsageSample, 1));
}
