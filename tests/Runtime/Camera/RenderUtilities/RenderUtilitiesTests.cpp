// Strips as triangle lists in both index widths, the CPU-decompression test
// against real graphics capabilities, and the memoryless-depth permission
// through grabs and scene unloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "Runtime/Camera/RenderUtilities/BlockWalkers.h"
#include "Runtime/Camera/RenderUtilities/CustomRenderTextureZones.h"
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
    // Position i takes indices i, i + 1 and i + 2. In the first strip position 1 is odd, so 1, 2,
    // 3 becomes 2, 1, 3, which keeps the winding. Skipped positions still count for the parity: in
    // 0, 0, 1, 2 the only triangle sits at position 1 and is swapped to 1, 0, 2.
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
        // The 99 is already in the output, to show that triangles are appended and earlier
        // contents stay.
        std::vector<uint32_t> wide = {99};
        AppendStripAsTriangles(c.strip.data(), int(c.strip.size()), wide);
        // The same strip in 16-bit indices must give the same 32-bit output. The values in the
        // cases are small enough to survive the narrowing.
        std::vector<uint16_t> narrow16(c.strip.begin(), c.strip.end());
        std::vector<uint32_t> narrow = {99};
        AppendStripAsTriangles(narrow16.data(), int(narrow16.size()), narrow);
        want.insert(want.begin(), 99u);
        EXPECT_EQ(wide, want);
        EXPECT_EQ(narrow, want);
        // The count must agree with what was appended. The first strip has 2 triangles, so 2 * 3 +
        // 1 = 7 entries including the leading 99.
        EXPECT_EQ(CountStripTriangles(c.strip.data(), int(c.strip.size())) * 3 + 1, int(want.size()));
    }
}

TEST(TextureDecompression, OnlyUnsupportedCompressedFormatsAreDecodedOnTheCPU)
{
    // The capabilities are global and the test edits them in place, so a copy is kept and put back
    // at the end. Other tests would otherwise see the changed format support.
    GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps() = GraphicsCaps();
    // Uncompressed formats never; a compressed one whose graphics format the
    // device cannot sample does.
    EXPECT_FALSE(TextureFormatNeedsDecompression(4, false));
    EXPECT_FALSE(TextureFormatNeedsDecompression(4, true));
    // Support is recorded per graphics format, not per texture format, so the texture format has
    // to be translated for a colour space first.
    const int linear = int(GetGraphicsFormat(TextureFormat(34), kTexColorSpaceLinear));
    EXPECT_TRUE(TextureFormatNeedsDecompression(34, false));
    GetGraphicsCaps().SetFormatSupported(linear, kUsageSample, true);
    EXPECT_FALSE(TextureFormatNeedsDecompression(34, false));
    // sRGB asks for the sRGB entry where the format has one.
    const int srgb = int(GetGraphicsFormat(TextureFormat(34), kTexColorSpaceSRGB));
    // At this point only the linear entry is marked as supported. A separate sRGB entry is
    // therefore still unsupported and needs decoding; where there is none, the linear entry
    // decides and no decoding is needed.
    EXPECT_EQ(TextureFormatNeedsDecompression(34, true), srgb != linear && srgb != int(kFormatNone));
    GetGraphicsCaps().SetFormatSupported(linear, kUsageSample, false);
    EXPECT_TRUE(TextureFormatNeedsDecompression(34, false));
    GetGraphicsCaps() = saved;
}

TEST(MemorylessDepth, AGrabKeepsDepthUntilTheNextSceneUnloadAndWarnsOnlyWhenAlwaysMemoryless)
{
    // The permission is global state. Resetting it here makes the result independent of earlier
    // tests, and the reset at the end does the same for later ones.
    ReleaseMemorylessDepthFlag();
    // Mode 0 is never memoryless. Mode 2 is memoryless only while the permission holds and the
    // second argument is true.
    EXPECT_TRUE(IsFramebufferDepthMemoryless(2, true));
    EXPECT_FALSE(IsFramebufferDepthMemoryless(2, false));
    EXPECT_FALSE(IsFramebufferDepthMemoryless(0, true));
    {
        LogCapture log;
        // In mode 2 the depth can simply be kept from now on, so the grab withdraws the permission
        // without a message.
        OnGrabFromMemorylessDepth(2);
        EXPECT_TRUE(LogCapture::Entries().empty());
    }
    EXPECT_FALSE(IsFramebufferDepthMemoryless(2, true));
    // Mode 1 does not look at the permission and stays memoryless after the grab, which is why a
    // grab in that mode warns.
    EXPECT_TRUE(IsFramebufferDepthMemoryless(1, true));
    GetEngineCallbackRegistry().sceneUnloaded.Invoke(1);
    EXPECT_TRUE(MemorylessDepthAllowed());
    {
        LogCapture log;
        OnGrabFromMemorylessDepth(1);
        // An ASSERT, because the next line reads entry 0.
        ASSERT_EQ(LogCapture::Entries().size(), 1u);
        EXPECT_NE(LogCapture::Entries()[0].message.find("memoryless depth"), std::string::npos);
    }
    // The grab in mode 1 withdraws the permission too, even though that mode ignores it.
    EXPECT_FALSE(MemorylessDepthAllowed());
    ReleaseMemorylessDepthFlag();
}

// Builds a square zone in x and y. The third components and whatever else the zone holds keep the
// defaults of the type.
CustomRenderTextureUpdateZone Zone(float x, float y, float size, int pass = -1, bool swap = false)
{
    CustomRenderTextureUpdateZone z;
    z.center[0] = x;
    z.center[1] = y;
    z.size[0] = z.size[1] = size;
    z.passIndex = pass;
    z.needSwap = swap;
    return z;
}

TEST(CustomRenderTextureZones, ZonesOfOnePassBatchBySixteenAndASwapOpensABatch)
{
    std::vector<CustomRenderTextureUpdateZone> zones(20, Zone(0.5f, 0.5f, 0.1f, -1));
    zones[3].passIndex = 2;  // the shader pass: same batch as -1
    CustomRenderTextureZoneArrays out;
    // The last number passed is the shader pass that a zone with pass -1 falls back to. It is 2
    // here, so zone 3 does not break the run, and the 20 zones split only at the limit of 16.
    BuildCustomRenderTextureZones(zones, false, 0, 64, 64, 1, 2, out);
    ASSERT_EQ(out.batches.size(), 2u);
    EXPECT_EQ(out.batches[0].zoneCount, 16);
    EXPECT_EQ(out.batches[1].zoneCount, 4);
    EXPECT_EQ(out.primitiveIDs.size(), 20u);
    // IDs run on across batches: the last zone has 19, not 3.
    EXPECT_EQ(out.primitiveIDs[19], 19.0f);

    zones.assign(4, Zone(0.5f, 0.5f, 0.1f, 0));
    zones[1].needSwap = true;
    zones[3].passIndex = 1;
    // The same output object is used again, and its earlier batches are replaced. Zone 1 opens a
    // batch because of its swap, zone 2 joins it, and zone 3 opens another because its pass
    // differs, giving counts of 1, 2 and 1.
    BuildCustomRenderTextureZones(zones, false, 0, 64, 64, 1, 0, out);
    ASSERT_EQ(out.batches.size(), 3u);
    EXPECT_EQ(out.batches[0].zoneCount, 1);
    EXPECT_EQ(out.batches[1].zoneCount, 2);
    EXPECT_TRUE(out.batches[1].swapBuffersFirst);
    EXPECT_EQ(out.batches[2].pass, 1);
}

TEST(CustomRenderTextureZones, WrappedZonesRepeatOnTheOppositeSideAndNoZonesCoverTheTexture)
{
    CustomRenderTextureZoneArrays out;
    // The zone spans 0.85 to 1.05 and so crosses the right edge. Its copy is shifted by one whole
    // width, to 0.95 - 1 = -0.05.
    BuildCustomRenderTextureZones({Zone(0.95f, 0.5f, 0.2f)}, true, 0, 64, 64, 1, 0, out);
    ASSERT_EQ(out.centers.size(), 2u);
    EXPECT_NEAR(out.centers[1].x, -0.05f, 1e-6f);
    EXPECT_EQ(out.centers[1].y, 0.5f);
    // A copy carries the ID of the zone it came from, not one of its own.
    EXPECT_EQ(out.primitiveIDs[1], 0.0f);
    // A corner zone gets its two edge copies and the diagonal one.
    BuildCustomRenderTextureZones({Zone(0.02f, 0.98f, 0.1f)}, true, 0, 64, 64, 1, 0, out);
    // The zone spans -0.03 to 0.07 in x and 0.93 to 1.03 in y, so it crosses the left edge and the
    // upper limit of y. The shifts are +1 in x, -1 in y, and both together.
    ASSERT_EQ(out.centers.size(), 4u);
    EXPECT_NEAR(out.centers[1].x, 1.02f, 1e-6f);
    EXPECT_NEAR(out.centers[2].y, -0.02f, 1e-6f);
    EXPECT_NEAR(out.centers[3].x, 1.02f, 1e-6f);
    EXPECT_NEAR(out.centers[3].y, -0.02f, 1e-6f);
    // Without wrapping nothing is copied.
    BuildCustomRenderTextureZones({Zone(0.95f, 0.5f, 0.2f)}, false, 0, 64, 64, 1, 0, out);
    EXPECT_EQ(out.centers.size(), 1u);

    // An empty list gives one zone over the whole texture. With 1 as the third argument it is in
    // texels: the size is 256 x 128 x 4 and the centre is half of that.
    BuildCustomRenderTextureZones({}, true, 1, 256, 128, 4, 0, out);
    ASSERT_EQ(out.centers.size(), 1u);
    EXPECT_EQ((std::vector<float>{out.centers[0].x, out.centers[0].y, out.centers[0].z}), (std::vector<float>{128, 64, 2}));
    EXPECT_EQ((std::vector<float>{out.sizesAndRotations[0].x, out.sizesAndRotations[0].y, out.sizesAndRotations[0].z}),
              (std::vector<float>{256, 128, 4}));
    // The covering zone keeps pass -1; it is not replaced by the shader pass 0 given in the call.
    EXPECT_EQ(out.batches[0].pass, -1);
}

TEST(CustomRenderTextureZones, TransitiveDependenciesEndOnCyclesAndLeaveTheTextureOut)
{
    // Two cycles are built in, 1 with 2 and 3 with 4, so the walk must remember what it has
    // visited in order to end.
    std::map<int32_t, std::set<int32_t>> reads = {{1, {2}}, {2, {1, 3}}, {3, {4}}, {4, {3}}, {5, {}}};
    auto lookup = [&](int32_t id) -> const std::set<int32_t>* {
        // Returns a null pointer for an unknown ID. The walk has to treat that like an empty set,
        // as the check with 9 shows.
        auto it = reads.find(id);
        return it != reads.end() ? &it->second : nullptr;
    };
    EXPECT_EQ(CollectCustomRenderTextureDependencies(1, lookup), (std::set<int32_t>{2, 3, 4}));
    // 3 is reached again through 4 but left out of its own result.
    EXPECT_EQ(CollectCustomRenderTextureDependencies(3, lookup), (std::set<int32_t>{4}));
    EXPECT_TRUE(CollectCustomRenderTextureDependencies(5, lookup).empty());
    EXPECT_TRUE(CollectCustomRenderTextureDependencies(9, lookup).empty());
}

// Each block decodes to pixels naming the block's colour word and the
// pixel's place in the block.
void DecodeNamingBlock32(uint64_t colour, uint64_t, uint32_t out[16])
{
    // Pixels are numbered row by row, so i = 4 * y + x inside the block. Colour word 2 at pixel 4
    // gives 204.
    for (int i = 0; i < 16; ++i)
        out[i] = uint32_t(colour) * 100u + uint32_t(i);
}
// Adds the alpha word in thousands, so a mix-up of the two words shows in the value.
void DecodeNamingBlock16(uint64_t colour, uint64_t alpha, uint16_t out[16])
{
    for (int i = 0; i < 16; ++i)
        out[i] = uint16_t(colour * 100u + alpha * 1000u + uint64_t(i));
}

TEST(BlockWalkers, AFiveByFiveImageDecodesTwoBlocksARowClippedAtTheEdges)
{
    // Four 8-byte blocks, big-endian words 1, 2, 3, 4.
    std::vector<uint8_t> blocks(32, 0);
    // The words are big-endian, so the last of the eight bytes holds the small block number.
    for (int b = 0; b < 4; ++b)
        blocks[size_t(b) * 8 + 7] = uint8_t(b + 1);
    // The fill is a value no block decodes to, so the count at the end proves that every pixel was
    // written.
    std::vector<uint32_t> out(25, 0xFFFFFFFFu);
    WalkBlocks32(blocks.data(), 5, 5, &FetchBlock8, &DecodeNamingBlock32, out.data(), 5, 5);
    EXPECT_EQ(out[0], 100u);                  // block 0, pixel 0
    EXPECT_EQ(out[3 * 5 + 3], 115u);          // block 0, pixel 15
    EXPECT_EQ(out[4], 200u);                  // block 1 keeps only its first column
    EXPECT_EQ(out[1 * 5 + 4], 204u);
    EXPECT_EQ(out[4 * 5 + 0], 300u);          // block 2 keeps only its first row
    EXPECT_EQ(out[4 * 5 + 4], 400u);          // block 3 one pixel
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xFFFFFFFFu), 0);

    // Half size: 2 x 2 pixels a block, every other one.
    std::vector<uint32_t> half(9, 0);
    // Output pixel (x, y) takes source pixel (2x, 2y). Pixel (1, 0) is place 2 of block 0, or 102,
    // and (0, 1) is place 8, or 108. The third column falls on source column 4, in block 1.
    WalkBlocks32(blocks.data(), 5, 5, &FetchBlock8, &DecodeNamingBlock32, half.data(), 3, 3);
    EXPECT_EQ(half[0], 100u);
    EXPECT_EQ(half[1], 102u);
    EXPECT_EQ(half[3], 108u);
    EXPECT_EQ(half[2], 200u);
    EXPECT_EQ(half[8], 400u);

    // 16-byte blocks: alpha first, colour second.
    std::vector<uint8_t> wide(16, 0);
    // Byte 7 ends the first word, the alpha, and byte 15 ends the second, the colour. The first
    // pixel is 1 * 100 + 2 * 1000 = 2100; with the words swapped it would be 1200.
    wide[7] = 2;
    wide[15] = 1;
    std::vector<uint16_t> out16(16, 0);
    WalkBlocks16(wide.data(), 4, 4, &FetchBlock16ColourSecond, &DecodeNamingBlock16, out16.data(), 4, 4);
    EXPECT_EQ(out16[0], 2100u);
    EXPECT_EQ(out16[15], 2115u);
}
}  // namespace renderutilitiestest
