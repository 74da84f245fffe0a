// Strips as triangle lists in both index widths, the CPU-decompression test
// against real graphics capabilities, and the memoryless-depth permission
// through grabs and scene unloads.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/RenderUtilities/MemorylessDepth.h"
#include "Runtime/Camera/RenderUtilities/TextureDecompression.h"
#include "Runtime/Camera/RenderUtilities/TriangleStrips.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace renderutilitiestest
{
TEST(TriangleStrips, DegeneratePositionsAreSkippedAndOddOnesSwapTheirFirstTwo)
{
    struct Case
    {
        std::vector<uint32_t> strip, triangles;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 0, 1, 2}, {1, 0, 2}},
        {{0, 1}, {}},
        {{}, {}},
        // Positions 1 and 2 are degenerate; position 3 is odd.
        {{4, 5, 6, 6, 7, 8}, {4, 5, 6, 7, 6, 8}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> want = c.triangles;
        std::vector<uint32_t> wide = {99};
        AppendStripAsTriangles(c.strip.data(), int(c.strip.size()), wide);
        std::vector<uint16_t> narrow16(c.strip.begin(), c.strip.end());
        std::vector<uint32_t> narrow = {99};
        AppendStripAsTriangles(narrow16.data(), int(narrow16.size()), narrow);
        want.insert(want.begin(), 99u);
        EXPECT_EQ(wide, want);
        EXPECT_EQ(narrow, want);
        EXPECT_EQ(CountStripTriangles(c.strip.data(), int(c.strip.size())) * 3 + 1, int(want.size()));
    }
}

TEST(TextureDecompression, OnlyUnsupportedCompressedFormatsAreDecodedOnTheCPU)
{
    GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps() = GraphicsCaps();
    // Uncompressed formats never; a compressed one whose graphics format the
    // device cannot sample does.
    EXPECT_FALSE(TextureFormatNeedsDecompression(4, false));
    EXPECT_FALSE(TextureFormatNeedsDecompression(4, true));
    const int linear = int(GetGraphicsFormat(TextureFormat(34), kTexColorSpaceLinear));
    EXPECT_TRUE(TextureFormatNeedsDecompression(34, false));
    GetGraphicsCaps().SetFormatSupported(linear, kUsageSample, true);
    EXPECT_FALSE(TextureFormatNeedsDecompression(34, false));
    // sRGB asks for the sRGB entry where the format has one.
    const int srgb = int(GetGraphicsFormat(TextureFormat(34), kTexColorSpaceSRGB));
    EXPECT_EQ(TextureFormatNeedsDecompression(34, true), srgb != linear && srgb != int(kFormatNone));
    GetGraphicsCaps().SetFormatSupported(linear, kUsageSample, false);
    EXPECT_TRUE(TextureFormatNeedsDecompression(34, false));
    GetGraphicsCaps() = saved;
}

TEST(MemorylessDepth, AGrabKeepsDepthUntilTheNextSceneUnloadAndWarnsOnlyWhenAlwaysMemoryless)
{
    ReleaseMemorylessDepthFlag();
    EXPECT_TRUE(IsFramebufferDepthMemoryless(2, true));
    EXPECT_FALSE(IsFramebufferDepthMemoryless(2, false));
    EXPECT_FALSE(IsFramebufferDepthMemoryless(0, true));
    {
        LogCapture log;
        OnGrabFromMemorylessDepth(2);
        EXPECT_TRUE(LogCapture::Entries().empty());
    }
    EXPECT_FALSE(IsFramebufferDepthMemoryless(2, true));
    EXPECT_TRUE(IsFramebufferDepthMemoryless(1, true));
    GetEngineCallbackRegistry().sceneUnloaded.Invoke(1);
    EXPECT_TRUE(MemorylessDepthAllowed());
    {
        LogCapture log;
        OnGrabFromMemorylessDepth(1);
        ASSERT_EQ(LogCapture::Entries().size(), 1u);
        EXPECT_NE(LogCapture::Entries()[0].message.find("memoryless depth"), std::string::npos);
    }
    EXPECT_FALSE(MemorylessDepthAllowed());
    ReleaseMemorylessDepthFlag();
}
}  // namespace renderutilitiestest
