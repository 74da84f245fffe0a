// The format descriptor table, the older numberings and the size queries.
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/ImageDecompression.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
// The display names as the system lists them, one per row.
const char* const kExpectedNames[kGraphicsFormatCount] = {
    "None", "R8 sRGB", "RG8 sRGB", "RGB8 sRGB", "RGBA8 sRGB", "R8 UNorm", "RG8 UNorm", "RGB8 UNorm", "RGBA8 UNorm",
    "R8 SNorm", "RG8 SNorm", "RGB8 SNorm", "RGBA8 SNorm", "R8 UInt", "RG8 UInt", "RGB8 UInt", "RGBA8 UInt",
    "R8 SInt", "RG8 SInt", "RGB8 SInt", "RGBA8 SInt", "R16 UNorm", "RG16 UNorm", "RGB16 UNorm", "RGBA16 UNorm",
    "R16 SNorm", "RG16 SNorm", "RGB16 SNorm", "RGBA16 SNorm", "R16 UInt", "RG16 UInt", "RGB16 UInt", "RGBA16 UInt",
    "R16 SInt", "RG16 SInt", "RGB16 SInt", "RGBA16 SInt", "R32 UInt", "RG32 UInt", "RGB32 UInt", "RGBA32 UInt",
    "R32 SInt", "RG32 SInt", "RGB32 SInt", "RGBA32 SInt", "R16 SFloat", "RG16 SFloat", "RGB16 SFloat",
    "RGBA16 SFloat", "R32 SFloat", "RG32 SFloat", "RGB32 SFloat", "RGBA32 SFloat", "Luminance8 UNorm",
    "Alpha8 UNorm", "Alpha16 UNorm", "BGR8 sRGB", "BGRA8 sRGB", "BGR8 UNorm", "BGRA8 UNorm", "BGR8 SNorm",
    "BGRA8 SNorm", "BGR8 UInt", "BGRA8 UInt", "BGR8 SInt", "BGRA8 SInt", "RGBA4 UNorm", "BGRA4 UNorm",
    "R5G6B5 UNorm", "B5G6B5 UNorm", "RGB5A1 UNorm", "BGR5A1 UNorm", "A1RGB5 UNorm", "RGB9E5 UFloat",
    "RG11B10 UFloat", "RGB10A2 UNorm", "RGB10A2 UInt", "RGB10A2 SInt", "BGR10A2 UNorm", "BGR10A2 UInt",
    "BGR10A2 SInt", "BGR10A2XR sRGB", "BGR10A2XR UNorm", "BGR10XR sRGB", "BGR10XR UNorm", "BGRA10XR sRGB",
    "BGRA10XR UNorm", "ARGB8 sRGB", "ARGB8 UNorm", "ARGB32 SFloat", "D16 UNorm", "D24 UNorm",
    "D24 UNorm S8 UInt", "D32 SFloat", "D32 SFloat S8 UInt", "S8 UInt", "RGB Compressed DXT1 sRGB",
    "RGB Compressed DXT1 UNorm", "RGBA Compressed DXT3 sRGB", "RGBA Compressed DXT3 UNorm",
    "RGBA Compressed DXT5 sRGB", "RGBA Compressed DXT5 UNorm", "R Compressed BC4 UNorm", "R Compressed BC4 SNorm",
    "RG Compressed BC5 UNorm", "RG Compressed BC5 SNorm", "RGB Compressed BC6H UFloat",
    "RGB Compressed BC6H SFloat", "RGBA Compressed BC7 sRGB", "RGBA Compressed BC7 UNorm",
    "RGB Compressed PVRTC 2BPP sRGB", "RGB Compressed PVRTC 2BPP UNorm", "RGB Compressed PVRTC 4BPP sRGB",
    "RGB Compressed PVRTC 4BPP UNorm", "RGBA Compressed PVRTC 2BPP sRGB", "RGBA Compressed PVRTC 2BPP UNorm",
    "RGBA Compressed PVRTC 4BPP sRGB", "RGBA Compressed PVRTC 4BPP UNorm", "RGB Compressed ETC UNorm",
    "RGB Compressed ETC2 sRGB", "RGB Compressed ETC2 UNorm", "RGBA Compressed ETC2 punchthrough sRGB",
    "RGBA Compressed ETC2 punchthrough UNorm", "RGBA Compressed ETC2 sRGB", "RGBA Compressed ETC2 UNorm",
    "R Compressed EAC UNorm", "R Compressed EAC SNorm", "RG Compressed EAC UNorm", "RG Compressed EAC SNorm",
    "RGBA Compressed ASTC4X4 sRGB", "RGBA Compressed ASTC4X4 UNorm", "RGBA Compressed ASTC5X5 sRGB",
    "RGBA Compressed ASTC5X5 UNorm", "RGBA Compressed ASTC6X6 sRGB", "RGBA Compressed ASTC6X6 UNorm",
    "RGBA Compressed ASTC8X8 sRGB", "RGBA Compressed ASTC8X8 UNorm", "RGBA Compressed ASTC10X10 sRGB",
    "RGBA Compressed ASTC10X10 UNorm", "RGBA Compressed ASTC12X12 sRGB", "RGBA Compressed ASTC12X12 UNorm",
    "YUV", "RGBA4 UNorm", "RGBA4 UNorm", "RGBA4", "RGBA4", "YUV",
};

// Turns a plain row or format number into the enum without a range check, so the tables below can
// list formats as numbers. A caller that indexes the descriptor table with the result has to keep
// i below kGraphicsFormatCount.
GraphicsFormat GF(int i) { return GraphicsFormat(i); }
TextureFormat TF(int i) { return TextureFormat(i); }
} // namespace

TEST(GraphicsFormatTable, DisplayNamesMatchTheGoldenList)
{
    // The name array is sized by the format count, so a format added without a name leaves a null
    // pointer at the end, which EXPECT_STREQ reports as a mismatch. One name too many does not
    // compile.
    for (int i = 0; i < int(kGraphicsFormatCount); ++i)
        EXPECT_STREQ(GetFormatString(GF(i)), kExpectedNames[i]) << "row " << i;
}

TEST(GraphicsFormatTable, RowZeroIsEmpty)
{
    // The block width and height are zero here, so rounding a size up to whole blocks would divide
    // by zero on this row. Size queries have to answer before they divide, as the zero expected
    // for a 16 x 16 image at the end of this test shows.
    const FormatDesc& d = GetGraphicsFormatDesc(kFormatNone);
    EXPECT_EQ(d.blockSize, 0);
    EXPECT_EQ(d.blockWidth, 0);
    EXPECT_EQ(d.blockHeight, 0);
    EXPECT_EQ(d.blockDepth, 0);
    EXPECT_EQ(d.components[0], 4u);
    EXPECT_EQ(d.components[1], 4u);
    EXPECT_EQ(d.components[2], 4u);
    EXPECT_EQ(d.components[3], 5u);
    EXPECT_EQ(d.flags, 0u);
    // The render-texture formats in the pair table further down run from 0 to 28, so 29 is one
    // past the last and means that the row has none.
    EXPECT_EQ(d.renderTextureFormat, 29);
    EXPECT_EQ(ComputeTextureSize(16, 16, kTexFormatNone), 0);
}

// Every row's own facts hang together: its older numbers map back to it,
// its fallback and alpha formats are rows of the table, and sizes are
// positive where a format has pixels.
TEST(GraphicsFormatTable, RowsAreConsistentWithTheConversionTables)
{
    // Starts at 1 because row zero has a block size of 0 and would fail the size check.
    for (int i = 1; i < int(kGraphicsFormatCount); ++i)
    {
        const FormatDesc& d = GetGraphicsFormatDesc(GF(i));
        EXPECT_LT(d.fallbackFormat, kGraphicsFormatCount) << i;
        EXPECT_LT(d.alphaFormat, kGraphicsFormatCount) << i;
        // A row that named itself as fallback would keep a walk along the fallbacks on the same
        // row for good.
        EXPECT_NE(d.fallbackFormat, GF(i)) << i;
        EXPECT_GT(d.blockSize, 0) << i;
        if (d.alphaFormat != kFormatNone)
        {
            // The alpha format stands in for a row when alpha is needed, so it must have an alpha
            // component itself. Row 3, RGB8 sRGB, names row 4, RGBA8 sRGB.
            EXPECT_EQ(GetGraphicsFormatDesc(d.alphaFormat).alphaComponents, 1) << i;
        }
        if (d.renderTextureFormat != kRTFormatCount)
        {
            // The older number alone does not settle the row, the colour space is needed too.
            // Render-texture format 0 gives row 8 for linear and row 4 for sRGB, so an sRGB row
            // can be reached back through the sRGB column and no other way. The project argument
            // is 1 because a project of 0 would shut that column off.
            const GraphicsFormat back = IsSRGBFormat(GF(i))
                ? GetGraphicsFormatForColorSpace(d.renderTextureFormat, kTexColorSpaceSRGB, 1)
                : GetGraphicsFormatForColorSpace(d.renderTextureFormat, kTexColorSpaceLinear, 1);
            // A number and a colour space together give one row, so two rows with the same number
            // cannot both come back. Number 16, for example, gives row 5 in either space because
            // its pair has no sRGB entry, and an sRGB row with that number would return as row 5.
            if (i != 1 && i != 2 && i != 5 && i != 6 && i != 78)  // rows that share a number with another
            {
                EXPECT_EQ(back, GF(i)) << i;
            }
        }
    }
}

TEST(GraphicsFormatTable, GridAndPackedRowsFollowTheirRules)
{
    // Rows are given by number, and a fallback or alpha of 0 is kFormatNone, meaning there is
    // none. The flags are compared as one whole mask, so an extra bit fails just as a missing one
    // does.
    struct Case { int row; int blockSize; int fallback; int alpha; uint32_t flags; };
    // Read row 23 as follows: RGB16 UNorm takes 3 components of 2 bytes, hence 6, and both its
    // fallback and its alpha format are row 24, RGBA16 UNorm. Row 40, RGBA32 UInt, takes 4 times 4
    // bytes, has no fallback and is its own alpha format.
    const Case cases[] = {
        {1, 1, 4, 4, 0x1C}, {3, 3, 4, 4, 0x1C}, {4, 4, 0, 4, 0x101C}, {8, 4, 0, 8, 0x1018}, {9, 1, 12, 12, 0x28},
        {23, 6, 24, 24, 0x18}, {37, 4, 0, 40, 0x50}, {40, 16, 0, 40, 0x50}, {44, 16, 0, 44, 0x60},
        {45, 2, 48, 48, 0xA0}, {48, 8, 52, 48, 0x10A0}, {51, 12, 52, 52, 0xA0}, {52, 16, 0, 52, 0x10A0},
        {53, 1, 8, 8, 0x18}, {54, 1, 8, 54, 0x18}, {55, 2, 54, 55, 0x18},
        {56, 3, 3, 57, 0x1C}, {57, 4, 4, 57, 0x101C}, {59, 4, 8, 59, 0x18}, {64, 3, 19, 65, 0x60},
        {66, 2, 8, 66, 0x101A}, {69, 2, 68, 67, 0x101A}, {72, 2, 71, 66, 0x101A},
        {73, 4, 47, 48, 0x92}, {78, 4, 75, 78, 0x1A}, {81, 4, 0, 81, 0x1E}, {83, 4, 0, 85, 0x1E}, {86, 8, 0, 86, 0x1A},
        {89, 16, 52, 89, 0xA0}, {92, 4, 0, 0, 0x30A}, {95, 1, 0, 0, 0x242},
        {96, 8, 4, 100, 0x1D}, {103, 8, 12, 0, 0x29}, {106, 16, 48, 0, 0x91}, {110, 32, 4, 114, 0x41D},
        {118, 8, 8, 124, 0x419}, {121, 8, 4, 123, 0x41D}, {125, 8, 5, 0, 0x419}, {126, 8, 10, 0, 0x429},
        {127, 16, 6, 0, 0x419}, {128, 16, 10, 0, 0x429}, {139, 16, 4, 139, 0x1D}, {144, 2, 66, 0, 0x11A},
        {141, 2, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const FormatDesc& d = GetGraphicsFormatDesc(GF(c.row));
        EXPECT_EQ(d.blockSize, c.blockSize) << c.row;
        EXPECT_EQ(d.fallbackFormat, GF(c.fallback)) << c.row;
        EXPECT_EQ(d.alphaFormat, GF(c.alpha)) << c.row;
        EXPECT_EQ(d.flags, c.flags) << c.row;
    }
    // A block of 16 x 8 pixels at 2 bits each holds 256 bits, which are the 32 bytes listed above
    // for row 110, the sRGB twin of this format. Width and height differ here, so code that swaps
    // them shows up.
    EXPECT_EQ(GetGraphicsFormatDesc(kFormatRGB_PVRTC_2Bpp_UNorm).blockWidth, 16);
    EXPECT_EQ(GetGraphicsFormatDesc(kFormatRGB_PVRTC_2Bpp_UNorm).blockHeight, 8);
    EXPECT_EQ(GetGraphicsFormatDesc(kFormatRGBA_ASTC10X10_UNorm).blockWidth, 10);
    EXPECT_EQ(GetGraphicsFormatDesc(kFormatYUV2).blockDepth, 2);
}

// The one-channel signed row goes to the two-channel RG8 SNorm, not to R8 SNorm. Its unsigned
// counterparts differ: row 125 falls back to the one-channel row 5 and row 127 to the two-channel
// row 6.
TEST(GraphicsFormatTable, SignedEACRowsFallBackToRG8SNorm)
{
    EXPECT_EQ(GetFallbackFormat(kFormatR_EAC_SNorm), kFormatR8G8_SNorm);
    EXPECT_EQ(GetFallbackFormat(kFormatRG_EAC_SNorm), kFormatR8G8_SNorm);
}

TEST(GraphicsFormatTable, PredicatesReadTheFlags)
{
    // The half and 32-bit float predicates exclude each other, so a caller that accepts any float
    // format has to ask both.
    EXPECT_TRUE(IsHalfFormat(kFormatR16G16B16A16_SFloat));
    EXPECT_FALSE(Is32BitFloatFormat(kFormatR16G16B16A16_SFloat));
    EXPECT_TRUE(Is32BitFloatFormat(kFormatR32_SFloat));
    // Depth formats are not left out of the float test: D32 is a depth format and a 32-bit float
    // format at once.
    EXPECT_TRUE(Is32BitFloatFormat(kFormatD32_SFloat));
    EXPECT_FALSE(IsHalfFormat(kFormatR16_UNorm));
    // A combined depth and stencil format counts as depth, while a pure stencil format does not.
    // Code that wants either kind therefore has to ask both predicates.
    EXPECT_TRUE(IsDepthFormat(kFormatD24_UNorm_S8_UInt));
    EXPECT_TRUE(IsStencilFormat(kFormatS8_UInt));
    EXPECT_FALSE(IsDepthFormat(kFormatS8_UInt));
    EXPECT_TRUE(IsSRGBFormat(kFormatA10R10G10B10_XRSRGBPack32));
    EXPECT_EQ(GetFormatType(kFormatE5B9G9R9_UFloatPack32), kFormatTypeUFloat);
    EXPECT_EQ(GetFormatType(kFormatRGB_BC6H_SFloat), kFormatTypeSFloat);
    EXPECT_EQ(GetFormatType(kFormatA2B10G10R10_SIntPack32), kFormatTypeSInt);
    // The smallest level size is not simply the block width: ETC2 and DXT5 both use 4 x 4 blocks,
    // yet the answers are 4 and 1.
    EXPECT_EQ(GetMinimumLevelSize(kFormatRGB_PVRTC_2Bpp_UNorm), 16u);
    EXPECT_EQ(GetMinimumLevelSize(kFormatRGB_ETC2_UNorm), 4u);
    EXPECT_EQ(GetMinimumLevelSize(kFormatRGBA_DXT5_UNorm), 1u);
}

TEST(GraphicsFormatTable, LevelAndRowSizesOfGraphicsFormats)
{
    EXPECT_EQ(ComputeMipLevelSize(1, 1, kFormatRGB_ETC2_UNorm), 8u);        // raised to one block
    EXPECT_EQ(ComputeMipLevelSize(1, 1, kFormatRGB_PVRTC_4Bpp_UNorm), 32u);  // raised to 8x8 at 4 bits
    // Five pixels need two blocks of four in each direction, so 2 x 2 blocks of 8 bytes make 32.
    EXPECT_EQ(ComputeMipLevelSize(5, 5, kFormatRGBA_DXT1_UNorm), 32u);
    // Thirteen pixels need three blocks of six, which gives 3 x 3 blocks of 16 bytes.
    EXPECT_EQ(ComputeMipLevelSize(13, 13, kFormatRGBA_ASTC6X6_UNorm), 16u * 9);
    EXPECT_EQ(ComputeMipLevelSize(3, 2, kFormatR8G8B8A8_UNorm), 24u);
    // The product is 2 to the power 36 and does not fit in 32 bits. The cast on the first factor
    // keeps the expected value itself from overflowing as an int.
    EXPECT_EQ(ComputeMipLevelSize(65536, 65536, kFormatR32G32B32A32_SFloat), uint64_t(65536) * 65536 * 16);
    EXPECT_EQ(GetRowSize(10, kFormatR8G8B8_UNorm), 30u);
    // For a block format a row is a row of blocks, not of pixels: 16 pixels are 4 blocks of 16
    // bytes.
    EXPECT_EQ(GetRowSize(16, kFormatRGBA_DXT5_UNorm), 64u);
}

// Fallback walk: a chain to a supported format, a chain that ends, and a
// device that supports nothing.
TEST(GraphicsFormatTable, FallbackWalkFollowsTheChain)
{
    // Reports a single format as supported, namely the one the user pointer leads to. Changing
    // `wanted` between the calls therefore changes the device while the callback stays the same.
    auto only = [](GraphicsFormat f, uint32_t, void* user) { return f == *static_cast<GraphicsFormat*>(user); };
    GraphicsFormat wanted = kFormatR8G8B8A8_UNorm;
    EXPECT_EQ(FindSupportedFormat(kFormatB5G5R5A1_UNormPack16, 8, only, &wanted), kFormatR8G8B8A8_UNorm);  // 71, 70, 8
    wanted = kFormatR16G16B16A16_SFloat;
    EXPECT_EQ(FindSupportedFormat(kFormatB10G11R11_UFloatPack32, 8, only, &wanted), kFormatR16G16B16A16_SFloat);  // 74, 47, 48
    // Row 8 has no fallback, so the walk ends with None even though the device supports R8. The
    // walk follows the table and does not search for some other format that would do.
    wanted = kFormatR8_UNorm;
    EXPECT_EQ(FindSupportedFormat(kFormatR8G8B8A8_UNorm, 8, only, &wanted), kFormatNone);
    // A null callback is allowed and counts as a device without any supported format.
    EXPECT_EQ(FindSupportedFormat(kFormatR8G8B8A8_UNorm, 8, nullptr, nullptr), kFormatNone);
    // The usage number reaches the callback unchanged, and the starting format is asked about
    // first: it comes back itself when it is supported.
    auto usage = [](GraphicsFormat, uint32_t u, void*) { return u == 7; };
    EXPECT_EQ(FindSupportedFormat(kFormatRGBA_ETC2_UNorm, 7, usage, nullptr), kFormatRGBA_ETC2_UNorm);
}

TEST(TextureFormatConversion, SRGBColumnNeedsLinearProjectAndAnSRGBEntry)
{
    // ETC has no sRGB row of its own, so its sRGB entry is the ETC2 row. It is taken when both the
    // colour space is sRGB and the project argument is 1; with either one missing, as in the next
    // two lines, the answer is the plain ETC row.
    EXPECT_EQ(GetGraphicsFormatForColorSpace(kTexFormatETC_RGB4, kTexColorSpaceSRGB, 1), kFormatRGB_ETC2_SRGB);
    EXPECT_EQ(GetGraphicsFormatForColorSpace(kTexFormatETC_RGB4, kTexColorSpaceSRGB, 0), kFormatRGB_ETC_UNorm);
    EXPECT_EQ(GetGraphicsFormatForColorSpace(kTexFormatETC_RGB4, kTexColorSpaceLinear, 1), kFormatRGB_ETC_UNorm);
    // An sRGB request for a format without an sRGB entry gives the linear row and not None, so a
    // caller cannot conclude from a valid answer that sampling will decode sRGB.
    EXPECT_EQ(GetGraphicsFormatForColorSpace(kTexFormatRGBA4444, kTexColorSpaceSRGB, 1), kFormatR4G4B4A4_UNormPack16);
    EXPECT_EQ(GetGraphicsFormatForColorSpace(kTexFormatRGBA32, kTexColorSpaceSRGB, 1), kFormatR8G8B8A8_SRGB);
    // Texture formats and render-texture formats share one function name, and the enum type of the
    // argument picks the table. The numbers overlap: 4 is row 8 or 4 as a texture format but row
    // 69 as a render-texture format, so a cast to the wrong enum gives a wrong row without any
    // error.
    EXPECT_EQ(GetGraphicsFormatForColorSpace(kRTFormatARGB32, kTexColorSpaceSRGB, 1), kFormatR8G8B8A8_SRGB);
    EXPECT_EQ(GetGraphicsFormatForColorSpace(kRTFormatBGRA10101010_XR, kTexColorSpaceSRGB, 1), kFormatA10R10G10B10_XRSRGBPack32);
    EXPECT_EQ(GetGraphicsFormatForColorSpace(kRTFormatARGBHalf, kTexColorSpaceSRGB, 1), kFormatR16G16B16A16_SFloat);
    // Without player settings the project is not in linear space.
    EXPECT_EQ(GetGraphicsFormat(kTexFormatETC_RGB4, kTexColorSpaceSRGB), kFormatRGB_ETC_UNorm);
    EXPECT_EQ(GetGraphicsFormat(kTexFormatDXT5, kTexColorSpaceLinear), kFormatRGBA_DXT5_UNorm);
}

TEST(TextureFormatConversion, ASTCAlikeButForAlpha)
{
    // Formats 48 to 53 and 54 to 59 run through the same six block sizes in the same order, hence
    // the constant distance of 6. Both sets land on the same graphics rows, so whether the image
    // has alpha is known from the texture format alone and is lost once it is converted.
    for (int i = 0; i < 6; ++i)
    {
        for (int space = 0; space < 2; ++space)
            EXPECT_EQ(GetGraphicsFormatForColorSpace(TF(48 + i), TextureColorSpace(space), 1),
                      GetGraphicsFormatForColorSpace(TF(54 + i), TextureColorSpace(space), 1)) << i;
        EXPECT_FALSE(HasAlphaTextureFormat(TF(48 + i)));
        EXPECT_TRUE(HasAlphaTextureFormat(TF(54 + i)));
        EXPECT_EQ(GetTextureFormatBlockSize(TF(48 + i)), GetTextureFormatBlockSize(TF(54 + i)));
        // Neither 33 nor 17 is a multiple of any of the six block sizes, so both directions have
        // to round up. With 8 x 8 blocks that is 5 x 3 blocks of 16 bytes, or 240.
        EXPECT_EQ(ComputeTextureSize(33, 17, TF(48 + i)), ComputeTextureSize(33, 17, TF(54 + i)));
    }
}

TEST(TextureFormatConversion, DepthRenderTextureFormatsGivePlaceholderRows)
{
    // These rows lie outside the D16 to S8 rows of the table. Row 144 is 2 bytes in size and falls
    // back to row 66, a colour format.
    EXPECT_EQ(GetGraphicsFormat(kRTFormatDepth, kTexColorSpaceLinear), GF(144));
    EXPECT_EQ(GetGraphicsFormat(kRTFormatShadowMap, kTexColorSpaceLinear), GF(145));
    for (int row : {144, 145})
    {
        // The display text says nothing about depth here, so the depth test has to go by the
        // flags. Code must not tell formats apart by their text, which several rows share.
        EXPECT_STREQ(GetGraphicsFormatDesc(GF(row)).text, "RGBA4");
        EXPECT_TRUE(IsDepthFormat(GF(row)));
    }
    EXPECT_TRUE(IsDepthRenderTextureFormat(kRTFormatDepth));
    EXPECT_TRUE(IsDepthRenderTextureFormat(kRTFormatShadowMap));
    EXPECT_FALSE(IsDepthRenderTextureFormat(kRTFormatDefault));
    EXPECT_TRUE(IsHDRRenderTextureFormat(kRTFormatR11G11B10Float));
    EXPECT_FALSE(IsHDRRenderTextureFormat(kRTFormatARGB64));
}

TEST(TextureFormatConversion, InvalidAndCrunchedFormats)
{
    // These numbers form a gap between the formats in use. They have to convert to None and not to
    // a neighbouring row.
    for (int f : {35, 36, 37, 38, 39, 40})
    {
        EXPECT_FALSE(IsValidTextureFormat(TF(f))) << f;
        EXPECT_EQ(GetGraphicsFormatForColorSpace(TF(f), kTexColorSpaceSRGB, 1), kFormatNone) << f;
    }
    // Numbers 60 and 61 are invalid although the conversion gives them rows 118 and 124, as the
    // pair table below shows. A conversion that yields a row is therefore no proof of a valid
    // texture format.
    EXPECT_FALSE(IsValidTextureFormat(TF(60)));
    EXPECT_FALSE(IsValidTextureFormat(TF(61)));
    EXPECT_FALSE(IsValidTextureFormat(kTexFormatNone));
    EXPECT_FALSE(IsValidTextureFormat(kTexFormatLuminance8));
    EXPECT_TRUE(IsValidTextureFormat(kTexFormatETC2_RGBA8Crunched));
    // Crunched format first, then the format it unpacks to.
    const int crunched[4][2] = {{28, 10}, {29, 12}, {64, 34}, {65, 47}};
    for (const auto& c : crunched)
    {
        EXPECT_EQ(GetUncrunchedTextureFormat(TF(c[0])), TF(c[1]));
        // A crunched format takes the graphics rows of its unpacked form, as that is what the
        // device gets. Formats 64 and 34 both give 118 for linear and 119 for sRGB.
        EXPECT_EQ(GetGraphicsFormatForColorSpace(TF(c[0]), kTexColorSpaceSRGB, 1), GetGraphicsFormatForColorSpace(TF(c[1]), kTexColorSpaceSRGB, 1));
        // Crunched data is packed to a length that depends on its content, so width and height do
        // not determine a size and the answer is 0. Callers must not take this 0 for an empty
        // image.
        EXPECT_EQ(ComputeTextureSize(64, 64, TF(c[0])), 0);
    }
    // A format that is not crunched comes back unchanged, so callers need not check first.
    EXPECT_EQ(GetUncrunchedTextureFormat(kTexFormatRGBA32), kTexFormatRGBA32);
    // Row 139 can be reached from format 53 and from format 59, and the way back picks the one
    // without alpha. Likewise R8 sRGB returns as R8, whose forward conversion gives the UNorm row.
    // A round trip through these functions may change the format.
    EXPECT_EQ(GetTextureFormatFromGraphicsFormat(kFormatRGBA_ASTC12X12_SRGB), TF(53));
    EXPECT_EQ(GetTextureFormatFromGraphicsFormat(kFormatR8_SRGB), kTexFormatR8);
    EXPECT_EQ(GetRenderTextureFormatFromGraphicsFormat(kFormatVideoAuto), kRTFormatVideo);
}

TEST(TextureFormatSizes, BytesAndRowBytes)
{
    EXPECT_EQ(GetBytesFromTextureFormat(kTexFormatRGBA32Native), 4);
    EXPECT_EQ(GetBytesFromTextureFormat(kTexFormatLuminance8), 1);
    EXPECT_EQ(GetBytesFromTextureFormat(kTexFormatARGB1555), 2);
    EXPECT_EQ(GetBytesFromTextureFormat(kTexFormatRGBFloat), 12);
    // Block formats have no whole number of bytes per pixel, so the answer is 0, the same as for
    // the number 999 below, which is no format at all. Multiplying by it without a check would
    // give empty buffers.
    EXPECT_EQ(GetBytesFromTextureFormat(kTexFormatDXT1), 0);
    EXPECT_EQ(GetBytesFromTextureFormat(TF(999)), 0);
    for (int w : {1, 7, 640})
        EXPECT_EQ(GetRowBytesFromWidthAndFormat(w, kTexFormatLuminance8), w);
    EXPECT_EQ(GetRowBytesFromWidthAndFormat(5, kTexFormatRGBAHalf), 40);
    EXPECT_EQ(GetImageDataPadding(), 16);
}

TEST(TextureFormatSizes, ComputeTextureSizeByFamily)
{
    // The format is kept as its plain number, and the byte count is 64 bits wide to match sizes
    // beyond 4 GB.
    struct Case { int w, h, format; int64_t bytes; };
    // In the PVRTC cases, format 30 at 1 x 1 is first raised to 16 x 8, which gives 32 bytes. At
    // 20 x 8 the 48 bytes are 3 x 2 cells of 8 x 4 pixels with 8 bytes each; whole 16 x 8 blocks
    // would give 64. Uncompressed rows carry no padding: 7 x 3 in format 3 is 7 * 3 * 3 = 63. A
    // zero or negative side gives 0.
    const Case cases[] = {
        {1, 1, 30, 32}, {1, 1, 31, 32}, {1, 1, 32, 32}, {1, 1, 33, 32}, {1, 1, 10, 8},
        {32, 8, 30, 64}, {20, 8, 30, 48}, {16, 16, 32, 128},
        {5, 5, 10, 32}, {5, 5, 12, 64}, {4, 4, 24, 16}, {4, 4, 26, 8}, {8, 4, 27, 32},
        {6, 6, 34, 32}, {4, 4, 41, 8}, {4, 4, 42, 8}, {4, 4, 43, 16}, {4, 4, 45, 8}, {4, 4, 46, 8}, {4, 4, 47, 16},
        {3, 5, 21, 30}, {13, 13, 48, 256}, {13, 13, 49, 144}, {13, 13, 59, 64}, {7, 3, 4, 84}, {7, 3, 3, 63},
        {0, 4, 4, 0}, {4, -1, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeTextureSize(c.w, c.h, TF(c.format)), c.bytes) << c.w << "x" << c.h << " format " << c.format;
    // Sizes read from asset files must not wrap in 32 bits.
    EXPECT_EQ(ComputeTextureSize(65536, 65536, kTexFormatRGBAFloat), int64_t(65536) * 65536 * 16);
}

TEST(TextureFormatSizes, PropertyLists)
{
    EXPECT_TRUE(IsHDRTextureFormat(kTexFormatARGBFloat));
    EXPECT_TRUE(IsHDRTextureFormat(kTexFormatBC6H));
    EXPECT_FALSE(IsHDRTextureFormat(kTexFormatYUY2));
    EXPECT_TRUE(IsHalfTextureFormat(kTexFormatRGBAHalf));
    EXPECT_FALSE(IsHalfTextureFormat(kTexFormatRFloat));
    EXPECT_TRUE(IsFloatTextureFormat(kTexFormatRGBFloat));
    // The shared-exponent format is not in the float list despite its name, so code that reads
    // plain floats is not sent to it.
    EXPECT_FALSE(IsFloatTextureFormat(kTexFormatRGB9e5Float));
    EXPECT_EQ(GetMinimumTextureSize(kTexFormatPVRTC_RGBA2), 16);
    EXPECT_EQ(GetMinimumTextureSize(kTexFormatPVRTC_RGB4), 8);
    EXPECT_EQ(GetMinimumTextureSize(kTexFormatETC2_RGBA8Crunched), 4);
    // The block size of 1 sits beside a minimum texture size of 8 for the same format, so this
    // query cannot be used to size PVRTC data.
    EXPECT_EQ(GetTextureFormatBlockSize(kTexFormatPVRTC_RGB4), 1);
    EXPECT_TRUE(IsReadPixelsTextureFormat(kTexFormatRG16, 0));
    // The second argument decides about RGB565: it is refused with 0 and accepted with 16. It does
    // not open the list in general, as R8 is still refused with 16.
    EXPECT_FALSE(IsReadPixelsTextureFormat(kTexFormatRGB565, 0));
    EXPECT_TRUE(IsReadPixelsTextureFormat(kTexFormatRGB565, 16));
    EXPECT_FALSE(IsReadPixelsTextureFormat(kTexFormatR8, 16));
}

// The texture code's pairs (linear, sRGB) for texture formats 0 to 65.  The
// device layer's table is the same but for 60 and 61, which it leaves
// empty; the texture code maps them to the ETC and ETC2 formats.
TEST(TextureFormatPairs, EveryEntryAgreesWithTheTextureCodesTable)
{
    // The index is the texture format number, so an entry left out would shift all that follow. A
    // 0 in the second column means there is no sRGB variant, which is free to use because row 0 is
    // the empty format.
    const int pairs[66][2] = {
        {0, 0}, {54, 0}, {67, 0}, {7, 3}, {8, 4}, {88, 87}, {89, 0}, {69, 0}, {58, 56}, {21, 0}, {97, 96}, {99, 98}, {101, 100},
        {66, 0}, {59, 57}, {45, 0}, {46, 0}, {48, 0}, {49, 0}, {50, 0}, {52, 0}, {141, 0}, {73, 0}, {51, 0},
        {106, 0}, {109, 108}, {102, 0}, {104, 0}, {97, 96}, {101, 100}, {111, 110}, {115, 114}, {113, 112}, {117, 116}, {118, 119},
        {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
        {125, 0}, {126, 0}, {127, 0}, {128, 0}, {120, 119}, {122, 121}, {124, 123}, {130, 129}, {132, 131}, {134, 133}, {136, 135},
        {138, 137}, {140, 139}, {130, 129}, {132, 131}, {134, 133}, {136, 135}, {138, 137}, {140, 139},
        {118, 0}, {124, 0}, {6, 0}, {5, 0}, {118, 119}, {124, 123},
    };
    for (int f = 0; f < 66; ++f)
    {
        EXPECT_EQ(GetGraphicsFormatForColorSpace(TF(f), kTexColorSpaceLinear, 1), GF(pairs[f][0])) << f;
        // With no sRGB entry the linear one is expected. Format 9 is {21, 0} and gives 21 both
        // times, while format 4 is {8, 4} and gives 4 here.
        EXPECT_EQ(GetGraphicsFormatForColorSpace(TF(f), kTexColorSpaceSRGB, 1), GF(pairs[f][1] != 0 ? pairs[f][1] : pairs[f][0])) << f;
        // A gamma project never takes the sRGB column.
        EXPECT_EQ(GetGraphicsFormatForColorSpace(TF(f), kTexColorSpaceSRGB, 0), GF(pairs[f][0])) << f;
    }
    EXPECT_EQ(GetGraphicsFormatForColorSpace(kTexFormatRGBA32, kTexColorSpaceSRGB, 1), kFormatR8G8B8A8_SRGB);
    EXPECT_EQ(GetGraphicsFormatForColorSpace(kTexFormatR16, kTexColorSpaceSRGB, 1), kFormatR16_UNorm);
    // Render-texture formats 0 to 28, the table kept just before.
    const int rtPairs[29][2] = {
        {8, 4}, {144, 0}, {48, 0}, {145, 0}, {69, 0}, {67, 0}, {71, 0}, {142, 0}, {75, 0}, {143, 0}, {24, 0}, {52, 0}, {50, 0}, {46, 0}, {49, 0},
        {45, 0}, {5, 0}, {44, 0}, {42, 0}, {41, 0}, {59, 57}, {146, 0}, {74, 0}, {22, 0}, {32, 0}, {6, 0}, {86, 85}, {84, 83}, {21, 0},
    };
    for (int f = 0; f < 29; ++f)
    {
        const RenderTextureFormat rt = RenderTextureFormat(f);
        EXPECT_EQ(GetGraphicsFormatForColorSpace(rt, kTexColorSpaceLinear, 1), GF(rtPairs[f][0])) << f;
        EXPECT_EQ(GetGraphicsFormatForColorSpace(rt, kTexColorSpaceSRGB, 1), GF(rtPairs[f][1] != 0 ? rtPairs[f][1] : rtPairs[f][0])) << f;
    }
    // The compressed and crunched sets.
    for (int f = 0; f < 66; ++f)
    {
        // Written out as number ranges so that the check does not lean on the table it tests.
        // Formats 60 and 61 are left out although their rows, 118 and 124, are block compressed.
        const bool compressed = (f >= 10 && f <= 12) || (f >= 24 && f <= 34) || (f >= 41 && f <= 59) || f == 64 || f == 65;
        EXPECT_EQ(IsCompressedTextureFormat(TF(f)), compressed) << f;
        EXPECT_EQ(IsCrunchedTextureFormat(TF(f)), f == 28 || f == 29 || f == 64 || f == 65) << f;
    }
}

TEST(GraphicsFormatUtilities, NamesSizesAndSampleCounts)
{
    EXPECT_STREQ(GetGraphicsFormatName(kFormatNone), "None");
    // Searching backwards from position 0 can match at the very start and nowhere else, which
    // makes this a test for the prefix.
    EXPECT_EQ(std::string(GetGraphicsFormatName(kFormatA8_UNorm)).rfind("Alpha", 0), 0u);
    EXPECT_STREQ(GetGraphicsFormatName(kFormatR8G8B8A8_UNorm), "RGBA8 UNorm");
    EXPECT_STREQ(GetGraphicsFormatName(kFormatR8G8B8A8_SRGB), "RGBA8 sRGB");

    EXPECT_EQ(ComputeMipSize(2, 2, kFormatRGB_ETC_UNorm), 8u);
    EXPECT_EQ(ComputeMipSize(2, 2, kFormatRGBA_DXT5_UNorm), 16u);
    // A zero or negative side has to be caught before the size is raised to whole blocks, or this
    // call would return 16 bytes for one block.
    EXPECT_EQ(ComputeMipSize(0, 4, kFormatRGBA_DXT5_UNorm), 0u);
    EXPECT_EQ(ComputeMipSize(-4, 4, kFormatR8G8B8A8_UNorm), 0u);
    EXPECT_EQ(ComputeMipSize(5, 3, kFormatR8G8B8A8_UNorm), 60u);
    // The third argument multiplies the size of one slice: 8 x 8 in DXT1 is 4 blocks of 8 bytes,
    // so three slices take 96. No slices give 0.
    EXPECT_EQ(ComputeTextureSize(8, 8, 3, kFormatRGBA_DXT1_UNorm), 3u * 32u);
    EXPECT_EQ(ComputeTextureSize(8, 8, 0, kFormatRGBA_DXT1_UNorm), 0u);
    EXPECT_EQ(GetRowBytesFromWidth(8, kFormatRGBA_DXT5_UNorm), 32u);
    EXPECT_EQ(GetRowBytesFromWidth(3, kFormatR16G16B16A16_SFloat), 24u);
    EXPECT_EQ(GetMinimumSize(kFormatRGB_PVRTC_2Bpp_UNorm), 16u);
    EXPECT_EQ(GetMinimumSize(kFormatRGBA_DXT5_UNorm), 1u);

    EXPECT_TRUE(IsFloat32Format(kFormatR32G32_SFloat));
    EXPECT_FALSE(IsFloat32Format(kFormatR16G16_SFloat));
    EXPECT_TRUE(IsPacked16BitColorFormat(kFormatR5G6B5_UNormPack16));
    EXPECT_FALSE(IsPacked16BitColorFormat(kFormatR8G8_UNorm));
    EXPECT_FALSE(IsPacked16BitColorFormat(kFormatDefaultAuto));

    // The index is the power of two of the sample count, from 1 to 8. Three samples are no such
    // power and get index 0, the same as a single sample.
    EXPECT_EQ(GetSampleCountIndex(3), 0);
    EXPECT_EQ(GetSampleCountIndex(1), 0);
    EXPECT_EQ(GetSampleCountIndex(2), 1);
    EXPECT_EQ(GetSampleCountIndex(4), 2);
    EXPECT_EQ(GetSampleCountIndex(8), 3);
    // The usage values do not form one run: the entry for index 0 stands apart from the other
    // three, so they cannot be computed by adding the index to a base.
    const uint32_t usages[4] = {3, 9, 10, 11};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetMSAAUsageForSampleCountIndex(i), usages[i]);

    // Format 4 with colour space 1 in a linear project; format 9 always.
    EXPECT_EQ(GetGraphicsFormatForColorSpace(kTexFormatRGBA32, kTexColorSpaceSRGB, 1), GF(4));
    for (int project : {0, 1})
        for (TextureColorSpace space : {kTexColorSpaceLinear, kTexColorSpaceSRGB})
            EXPECT_EQ(GetGraphicsFormatForColorSpace(kTexFormatR16, space, project), GF(21));
}

TEST(ConvertImageGraphicsFormat, CompressedSourcesDecodeSliceBySlice)
{
    const int w = 8, h = 8, slices = 3;
    // An 8 x 8 image in DXT5 is 4 blocks of 16 bytes, so one slice is 64 bytes and the source 192.
    const size_t slice = size_t(ComputeMipSize(w, h, kFormatRGBA_DXT5_UNorm));
    std::vector<uint8_t> src(slice * slices);
    // The fixed seed repeats the same bytes on each run, and random bytes will do as input because
    // any 16 bytes form a decodable DXT5 block.
    std::mt19937 rng(5);
    for (uint8_t& v : src)
        v = uint8_t(rng());
    std::vector<uint8_t> dst(size_t(w) * h * 4 * slices, 0);
    ASSERT_TRUE(ConvertImageGraphicsFormatPacked(kFormatRGBA_DXT5_UNorm, src.data(), src.size(), kFormatR8G8B8A8_UNorm, dst.data(), w, h, slices));
    for (int s = 0; s < slices; ++s)
    {
        std::vector<uint8_t> one(size_t(w) * h * 4, 0);
        // Decodes the slice alone as the reference. A conversion that stepped by the wrong slice
        // size in the source or the target would still match for slice 0 but not for the later
        // ones, as their random contents differ.
        ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT5, kTexFormatRGBA32, w, h, src.data() + slice * size_t(s), slice, w, h, one.data()));
        EXPECT_TRUE(std::equal(one.begin(), one.end(), dst.begin() + std::ptrdiff_t(one.size()) * s)) << s;
    }
    // With one byte less than the three slices need, the conversion must refuse and not read past
    // the end.
    EXPECT_FALSE(ConvertImageGraphicsFormatPacked(kFormatRGBA_DXT5_UNorm, src.data(), src.size() - 1, kFormatR8G8B8A8_UNorm, dst.data(), w, h, slices));

    // Uncompressed: a converting blit per slice into padded rows.
    const uint8_t rgba[2][4] = {{10, 20, 30, 40}, {50, 60, 70, 80}};
    // Two slices of 2 x 1 pixels. Both pixels of a slice have the same colour, and the slices
    // differ, so a mix-up of slices is visible.
    std::vector<uint8_t> two(2 * 2 * 1 * 4);
    for (int s = 0; s < 2; ++s)
        for (int p = 0; p < 2; ++p)
            std::copy(rgba[s], rgba[s] + 4, two.begin() + (s * 2 + p) * 4);
    // A row is 12 bytes long, 8 for its two pixels and 4 of padding. The filler value shows
    // whether the blit writes into the padding.
    std::vector<uint8_t> bgra(2 * 12, 0xEE);
    ASSERT_TRUE(ConvertImageGraphicsFormat(kFormatR8G8B8A8_UNorm, two.data(), two.size(), kFormatB8G8R8A8_UNorm, bgra.data(), 12, 2, 1, 2));
    for (int s = 0; s < 2; ++s)
    {
        // Red and blue trade places while alpha stays: byte 0 takes the source's third byte, byte
        // 2 its first, and byte 7 is the alpha of the second pixel. Byte 8 is the first padding
        // byte and must keep the filler.
        EXPECT_EQ(bgra[size_t(s) * 12 + 0], rgba[s][2]);
        EXPECT_EQ(bgra[size_t(s) * 12 + 2], rgba[s][0]);
        EXPECT_EQ(bgra[size_t(s) * 12 + 7], rgba[s][3]);
        EXPECT_EQ(bgra[size_t(s) * 12 + 8], 0xEE);
    }
}
