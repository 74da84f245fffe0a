// The Metal format tables: texture, render-texture and depth formats, the
// reverse map, per-format sizes and the vertex and data-type formats.
#include "Runtime/GfxDevice/metal/MetalFormatMapping.h"
#include "platform/metal/Metal.h"

#include <gtest/gtest.h>

namespace
{
// Checks the Metal format lookups against tables of expected values, with no device or fixture.
// The functions take and return plain integers, so a case is a row of numbers and 0 mostly means
// that there is no matching format. Lookups with an output parameter are handed a value that no
// case expects, which makes an unwritten output fail. The reverse map is tested by a round trip
// that skips the formats it cannot tell apart.
struct MetalTextureFormatCase
{
    int format;
    bool sRGB;
    // 0 where the format has no Metal form.
    uint32_t pixel;
    // Often format itself, but some formats are uploaded as another: 2 gives 13, and 3, 5 and 8
    // give 4.
    int upload;
};
}

TEST(MetalFormatMapping, TextureFormatsGiveTheirPixelAndUploadFormats)
{
    // The sRGB flag changes the result only where there is an sRGB counterpart: 4 gives 70 or 71,
    // while 9 gives 20 either way. Values outside the table, such as -1 and 200, give pixel format
    // 0 and come back unchanged as the upload format.
    const MetalTextureFormatCase cases[] = {
        {2, false, 42, 13},  {13, false, 42, 13}, {4, false, 70, 4},   {4, true, 71, 4},    {3, true, 71, 4},
        {5, false, 70, 4},   {8, false, 70, 4},   {9, false, 20, 9},   {9, true, 20, 9},    {14, true, 81, 14},
        {1, false, 1, 1},    {7, false, 40, 7},   {17, false, 115, 17}, {22, false, 93, 22}, {21, false, 240, 21},
        {30, true, 161, 30}, {47, true, 179, 47}, {48, false, 204, 48}, {54, true, 186, 54}, {59, false, 218, 59},
        {63, true, 11, 63},  {62, false, 30, 62},
        // DXT, BC and crunched formats have no Metal form: decoded on the CPU.
        {10, false, 0, 10},  {12, true, 0, 12},   {24, false, 0, 24},  {25, false, 0, 25},  {26, false, 0, 26},
        {28, false, 0, 28},  {29, false, 0, 29},  {64, false, 0, 64},  {-1, false, 0, -1},  {200, false, 0, 200},
    };
    for (const MetalTextureFormatCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "texture format " << c.format << (c.sRGB ? " sRGB" : ""));
        // No case expects -7, so a call that leaves the output unwritten fails.
        int upload = -7;
        EXPECT_EQ(TextureFormatToMetal(c.format, c.sRGB, &upload), c.pixel);
        EXPECT_EQ(upload, c.upload);
    }
}

TEST(MetalFormatMapping, RenderTextureFormatsMapToPixelFormatsAndBack)
{
    EXPECT_EQ(RenderTextureFormatToMetal(0, false), 80u);
    EXPECT_EQ(RenderTextureFormatToMetal(20, false), 80u) << "0 and 20 share BGRA8";
    EXPECT_EQ(RenderTextureFormatToMetal(0, true), 81u);
    EXPECT_EQ(MetalToRenderTextureFormat(80), 0);
    EXPECT_EQ(RenderTextureFormatToMetal(1, false), 0u);
    EXPECT_EQ(RenderTextureFormatToMetal(29, false), 0u);
    EXPECT_EQ(RenderTextureFormatToMetal(-1, false), 0u);
    // Every render-texture format that has a pixel format comes back as
    // itself, except where two share one (0 and 20, 9 and 22, 7 and 0) and
    // 28, whose 16-bit R format maps back to nothing.
    for (int rt = 0; rt <= 28; ++rt)
    {
        const uint32_t pixel = RenderTextureFormatToMetal(rt, false);
        // The reverse map can answer with one format of a sharing pair only, so the other is
        // skipped: 22 is checked for 9 and 22, and 0 for the other two pairs.
        if (pixel == 0 || rt == 20 || rt == 9 || rt == 7 || rt == 28)
            continue;
        EXPECT_EQ(MetalToRenderTextureFormat(pixel), rt) << "render-texture format " << rt;
    }
    // 70 and 71 differ in sRGB alone, yet they map back to different formats.
    EXPECT_EQ(MetalToRenderTextureFormat(71), 7);
    EXPECT_EQ(MetalToRenderTextureFormat(70), 0);
    EXPECT_EQ(MetalToRenderTextureFormat(553), 26);
    // An unknown pixel format falls back to 0, which is also the proper answer for 80, so 0 does
    // not signal a failure.
    EXPECT_EQ(MetalToRenderTextureFormat(12345), 0);
}

TEST(MetalFormatMapping, DepthFormatsSizesAndClasses)
{
    EXPECT_EQ(DepthFormatToMetal(0), 0u);
    // Depth formats 1 and 2 share one depth pixel format; what sets 2 apart is its separate
    // stencil format, 253.
    EXPECT_EQ(DepthFormatToMetal(1), 252u);
    EXPECT_EQ(DepthFormatToMetal(2), 252u);
    EXPECT_EQ(StencilFormatToMetal(2), 253u);
    EXPECT_EQ(StencilFormatToMetal(1), 0u);
    EXPECT_EQ(MetalToDepthFormat(252), 1);
    EXPECT_EQ(MetalToDepthFormat(260), 2);

    // Pairs of pixel format and bytes. 204 has a block width of 4 in the next table, so it has no
    // size per texel and gives 0.
    const uint32_t sizes[][2] = {{125, 16}, {260, 8}, {115, 8}, {80, 4}, {252, 4}, {554, 4}, {42, 2}, {253, 1}, {10, 1},
                                 {180, 0}, {204, 0}, {0, 0}};
    for (const auto& s : sizes)
    {
        EXPECT_EQ(MetalBytesPerPixel(s[0]), static_cast<int>(s[1])) << "pixel format " << s[0];
    }
    // Pairs of pixel format and block width in texels. The uncompressed 80 gives 1, so callers can
    // divide by the width without a special case.
    const uint32_t blocks[][2] = {{160, 16}, {165, 16}, {162, 8}, {167, 8}, {170, 4}, {183, 4}, {204, 4},
                                  {186, 4}, {188, 5}, {208, 6}, {194, 8}, {216, 10}, {200, 12}, {80, 1}};
    for (const auto& b : blocks)
    {
        EXPECT_EQ(MetalFormatBlockWidth(b[0]), static_cast<int>(b[1])) << "pixel format " << b[0];
    }
    EXPECT_TRUE(IsRenderableColorFormat(123));
    EXPECT_FALSE(IsBlendableColorFormat(123)) << "integer formats do not blend";
    EXPECT_TRUE(IsBlendableColorFormat(80));
    EXPECT_TRUE(IsBlendableColorFormat(555));
    EXPECT_FALSE(IsRenderableColorFormat(180));
    EXPECT_FALSE(IsRenderableColorFormat(252));
}

TEST(MetalFormatMapping, VertexChannelsAndDataTypesGiveVertexFormats)
{
    // The arguments are the channel type and the component count. An unknown type (13) or a count
    // above four gives 0.
    EXPECT_EQ(VertexFormatToMetal(0, 3), static_cast<uint32_t>(MTLVertexFormatFloat3));
    EXPECT_EQ(VertexFormatToMetal(1, 1), 0u) << "no one-component half format";
    EXPECT_EQ(VertexFormatToMetal(1, 2), static_cast<uint32_t>(MTLVertexFormatHalf2));
    EXPECT_EQ(VertexFormatToMetal(2, 4), static_cast<uint32_t>(MTLVertexFormatUChar4Normalized));
    EXPECT_EQ(VertexFormatToMetal(3, 4), static_cast<uint32_t>(MTLVertexFormatUChar4Normalized));
    EXPECT_EQ(VertexFormatToMetal(6, 2), static_cast<uint32_t>(MTLVertexFormatShort2Normalized));
    EXPECT_EQ(VertexFormatToMetal(11, 1), static_cast<uint32_t>(MTLVertexFormatUInt));
    EXPECT_EQ(VertexFormatToMetal(12, 4), static_cast<uint32_t>(MTLVertexFormatInt4));
    EXPECT_EQ(VertexFormatToMetal(13, 1), 0u);
    EXPECT_EQ(VertexFormatToMetal(0, 5), 0u);

    EXPECT_EQ(DataTypeToVertexFormat(MTLDataTypeFloat2), static_cast<uint32_t>(MTLVertexFormatFloat2));
    EXPECT_EQ(DataTypeToVertexFormat(MTLDataTypeHalf4), static_cast<uint32_t>(MTLVertexFormatHalf4));
    EXPECT_EQ(DataTypeToVertexFormat(MTLDataTypeUShort3), static_cast<uint32_t>(MTLVertexFormatUShort3));
    EXPECT_EQ(DataTypeToVertexFormat(MTLDataTypeUChar2), static_cast<uint32_t>(MTLVertexFormatUChar2));
    // The two lookups differ here: this one has no format for a single half, while
    // DataTypeSizeAndFormat below gives MTLVertexFormatHalf.
    EXPECT_EQ(DataTypeToVertexFormat(MTLDataTypeHalf), 0u);
    EXPECT_EQ(DataTypeToVertexFormat(MTLDataTypeFloat4x4), 0u);

    struct SizeCase
    {
        uint32_t type;
        int size;
        uint32_t format;
    };
    // Vectors of three take the room of four: Float3 is 16 bytes, Half3 is 8 and UChar3 is 4.
    // Matrices and Bool3 have a size but no vertex format.
    const SizeCase sizes[] = {
        {MTLDataTypeFloat3, 16, MTLVertexFormatFloat3}, {MTLDataTypeFloat3x3, 64, 0},
        {MTLDataTypeHalf3, 8, MTLVertexFormatHalf3},    {MTLDataTypeBool3, 4, 0},
        {MTLDataTypeFloat, 4, MTLVertexFormatFloat},    {MTLDataTypeFloat4x4, 64, 0},
        {MTLDataTypeHalf, 2, MTLVertexFormatHalf},      {MTLDataTypeShort, 2, MTLVertexFormatShort},
        {MTLDataTypeUChar3, 4, MTLVertexFormatUChar3},  {MTLDataTypeChar, 1, MTLVertexFormatChar},
        {MTLDataTypeInt4, 16, MTLVertexFormatInt4},     {MTLDataTypeFloat2x3, 32, 0},
        {2, 0, 0},                                      {57, 0, 0},
    };
    for (const SizeCase& c : sizes)
    {
        // No case expects 99, so this also proves that 0 is written for types without a format.
        uint32_t format = 99;
        EXPECT_EQ(DataTypeSizeAndFormat(c.type, &format), c.size) << "data type " << c.type;
        EXPECT_EQ(format, c.format) << "data type " << c.type;
    }
}
