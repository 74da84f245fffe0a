// ETC, ETC2 and EAC decoding: hand-checked blocks, the block walk's
// rectangles, the decoder dispatch, and equality with the GPU driver's own
// decoding on Mesa.
#include "Runtime/Graphics/ETCDecoder.h"
#include "Runtime/Graphics/ImageDecompression.h"
#include "tests/Runtime/Graphics/BlockBuilder.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESFunctions.h"

namespace
{
// With index 0 at every pixel the expected colour is the base plus one known modifier: 2 for table
// 0, 5 for table 1, 9 for table 2.
const uint8_t kZeroIndices[16] = {};

// Words go out in the order given, so callers list the two words of a 16-byte block themselves:
// alpha before colour, red before green.
std::vector<uint8_t> Bytes(const std::vector<uint64_t>& words)
{
    std::vector<uint8_t> out;
    for (uint64_t w : words)
        blocks::AppendWord(out, w);
    return out;
}

// Expected values saturate as the decoder's must: 255 + 8 stays 255 and 17 - 183 becomes 0.
uint8_t Clamp(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }
} // namespace

// A four-bit channel expands by 17, so 15 gives 255 and 8 gives 136. Without the flip bit the left
// two columns use the first colour and table, the right two the second. Pixel (2, 0) has index 2
// in table 7: its blue is 3 * 17 - 47 = 4, while its red, 17 - 47, clamps to 0.
TEST(ETCBlocks, IndividualModeExpandsFourBitColoursAndAppliesTheTable)
{
    const uint8_t c1[3] = {15, 0, 8}, c2[3] = {1, 2, 3};
    uint8_t idx[16];
    for (int i = 0; i < 16; ++i)
        idx[i] = uint8_t(i % 4);  // column x takes index x
    uint8_t px[16][4];
    DecodeETCBlockToRGBA(blocks::Individual(c1, c2, 0, 7, false, idx), false, px);
    // Entries are ordered by pixel index: small plus, large plus, small minus, large minus.
    const int table0[4] = {2, 8, -2, -8}, table7[4] = {47, 183, -47, -183};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint8_t* c = x < 2 ? c1 : c2;
            const int m = x < 2 ? table0[x] : table7[x];
            EXPECT_EQ(px[y * 4 + x][0], Clamp(c[0] * 17 + m)) << x << "," << y;
            EXPECT_EQ(px[y * 4 + x][1], Clamp(c[1] * 17 + m));
            EXPECT_EQ(px[y * 4 + x][2], Clamp(c[2] * 17 + m));
            EXPECT_EQ(px[y * 4 + x][3], 255);
        }
    // The flip bit splits by rows instead.
    DecodeETCBlockToRGBA(blocks::Individual(c1, c2, 0, 0, true, kZeroIndices), false, px);
    // Row 1, column 3 would belong to the second colour in a column split, so 255 here shows that
    // the split is by rows.
    EXPECT_EQ(px[1 * 4 + 3][0], 255);      // row 1: first colour
    EXPECT_EQ(px[2 * 4 + 0][0], 17 + 2);   // row 2: second colour
}

// The second colour is the first plus the delta, added in five bits before expansion: (10, 20, 30)
// + (-4, 3, 1) = (6, 23, 31). Adding after expansion would give other values.
TEST(ETCBlocks, DifferentialModeAddsTheSignedDelta)
{
    const uint8_t c[3] = {10, 20, 30};
    const int8_t d[3] = {-4, 3, 1};
    uint8_t px[16][4];
    DecodeETCBlockToRGBA(blocks::Differential(c, d, 1, 2, false, kZeroIndices), false, px);
    // Five bits become eight by repeating the top three bits at the bottom: 10 gives 80 | 2 = 82,
    // and 31 gives the full 255.
    auto e5 = [](int v) { return (v << 3) | (v >> 2); };
    EXPECT_EQ(px[0][0], Clamp(e5(10) + 5));
    EXPECT_EQ(px[0][2], Clamp(e5(30) + 5));
    // Column 3 lies in the second half, so it takes the summed colour and table 2: red is 49 + 9 =
    // 58, and blue, 255 + 9, clamps to 255.
    EXPECT_EQ(px[3][0], Clamp(e5(6) + 9));
    EXPECT_EQ(px[3][1], Clamp(e5(23) + 9));
    EXPECT_EQ(px[3][2], Clamp(e5(31) + 9));
}

// The zero delta gives both halves the same colour, so differences between columns come from the
// pixel index alone. Red expands to 82, and table 3 moves it to 124 or 40, neither of which
// clamps.
TEST(ETCBlocks, PunchthroughWithOpaqueFlagClear)
{
    const uint8_t c[3] = {10, 20, 30};
    const int8_t d[3] = {0, 0, 0};
    uint8_t idx[16];
    for (int i = 0; i < 16; ++i)
        idx[i] = uint8_t(i % 4);
    uint8_t px[16][4];
    DecodeETCBlockToRGBA(blocks::Differential(c, d, 3, 3, false, idx, 0), true, px);
    auto e5 = [](int v) { return (v << 3) | (v >> 2); };
    for (int y = 0; y < 4; ++y)
    {
        // Index 0: modifier 0, the base colour; index 2: transparent black.
        EXPECT_EQ(px[y * 4 + 0][0], e5(10));
        EXPECT_EQ(px[y * 4 + 0][3], 255);
        EXPECT_EQ(px[y * 4 + 2][0], 0);
        EXPECT_EQ(px[y * 4 + 2][1], 0);
        EXPECT_EQ(px[y * 4 + 2][3], 0);
        // Indices 1 and 3 keep the large modifiers of table 3 even with the flag clear; just
        // indices 0 and 2 change meaning.
        EXPECT_EQ(px[y * 4 + 1][0], e5(10) + 42);
        EXPECT_EQ(px[y * 4 + 3][0], e5(10) - 42);
    }
    // Opaque: index 2 is an ordinary colour.
    DecodeETCBlockToRGBA(blocks::Differential(c, d, 3, 3, false, idx, 1), true, px);
    EXPECT_EQ(px[2][3], 255);
    // The same block with the flag set applies the small negative modifier instead of
    // transparency: 82 - 13 = 69.
    EXPECT_EQ(px[2][0], e5(10) - 13);
}

// A pixel is the base plus the table entry times the multiplier, so with multiplier 0 neither the
// table nor the random indices may matter. The second block reuses those indices with multiplier 3
// near the top of the range, where 250 + 14 * 3 = 292 must clamp to 255 and 250 - 15 * 3 = 205
// must not.
TEST(ETCBlocks, EACMultiplierZeroGivesTheBase)
{
    blocks::Rng rng(7);
    uint8_t idx[16];
    for (uint8_t& i : idx)
        i = uint8_t(rng.Below(8));
    uint8_t v[16];
    DecodeEACBlock(blocks::EAC(77, 0, 5, idx), v);
    for (uint8_t x : v)
        EXPECT_EQ(x, 77);
    DecodeEACBlock(blocks::EAC(250, 3, 0, idx), v);
    // Table 0 in index order: the four negative steps first, then the four positive ones.
    const int row0[8] = {-3, -6, -9, -15, 2, 5, 8, 14};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(v[i], Clamp(250 + row0[idx[i]] * 3)) << i;
}

// The walk: a 2x2 image, a partial last column, a half-size destination;
// nothing is written outside the destination.
TEST(ETCBlockWalk, RectanglesStayInsideTheDestination)
{
    blocks::Rng rng(11);
    const std::vector<uint64_t> words = blocks::ColorBlocksOfEveryMode(rng, 4, false);
    const std::vector<uint8_t> src = Bytes(words);  // 2x2 blocks: an 8x8 image
    std::vector<uint32_t> full(8 * 8);
    // The full 8x8 decode is the reference for the smaller rectangles below, which index it with a
    // row length of 8.
    DecodeETCToRGBA32(full.data(), src.data(), 8, 8, 8, 8);

    {
        // Four extra words past the image act as a guard: a write beyond the last pixel changes
        // the marker value.
        std::vector<uint32_t> dst(2 * 2 + 4, 0xDEADBEEF);
        DecodeETCToRGBA32(dst.data(), src.data(), 2, 2, 2, 2);
        EXPECT_EQ(dst[0], full[0]);
        EXPECT_EQ(dst[1], full[1]);
        // The destination row is 2 pixels long and the reference row 8, so the second row starts
        // at dst[2] and full[8].
        EXPECT_EQ(dst[2], full[8]);
        EXPECT_EQ(dst[3], full[9]);
        for (int i = 4; i < 8; ++i)
            EXPECT_EQ(dst[i], 0xDEADBEEF);
    }
    {
        // 6x8: the second block column writes two columns only.
        std::vector<uint32_t> dst(6 * 8 + 4, 0xDEADBEEF);
        // Six pixels still span (6 + 3) / 4 = 2 block columns, so the second row of blocks starts
        // at the third block, as it does for 8x8.
        DecodeETCToRGBA32(dst.data(), src.data(), 6, 8, 6, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(dst[y * 6 + x], full[y * 8 + x]) << x << "," << y;
        for (int i = 48; i < 52; ++i)
            EXPECT_EQ(dst[i], 0xDEADBEEF);
    }
    {
        // Half size: each block's top-left quadrant.
        std::vector<uint32_t> dst(4 * 4 + 4, 0xDEADBEEF);
        // Each 4x4 block fills 2x2 destination pixels with its own first two rows and columns,
        // which is not the same as taking every second pixel. For bx = 1, by = 1, x = 0, y = 1 the
        // check compares dst[14] with full[44].
        DecodeETCToRGBA32(dst.data(), src.data(), 8, 8, 4, 4);
        for (int by = 0; by < 2; ++by)
            for (int bx = 0; bx < 2; ++bx)
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < 2; ++x)
                        EXPECT_EQ(dst[(2 * by + y) * 4 + 2 * bx + x], full[(4 * by + y) * 8 + 4 * bx + x]);
        for (int i = 16; i < 20; ++i)
            EXPECT_EQ(dst[i], 0xDEADBEEF);
        // The averaging variant: each pixel the truncated mean of a quad.
        DecodeETCToRGBA32(dst.data(), src.data(), 8, 8, 4, 4, true);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                for (int k = 0; k < 4; ++k)
                {
                    // Channels are taken out of the packed pixel before summing, so that no carry
                    // runs from one channel into the next.
                    auto ch = [&](int px, int py) { return int((full[py * 8 + px] >> (8 * k)) & 255); };
                    // Integer division drops the remainder: 10, 11, 11 and 11 sum to 43 and give
                    // 10, not 11.
                    const int mean = (ch(2 * x, 2 * y) + ch(2 * x + 1, 2 * y) + ch(2 * x, 2 * y + 1) + ch(2 * x + 1, 2 * y + 1)) / 4;
                    EXPECT_EQ(int((dst[y * 4 + x] >> (8 * k)) & 255), mean);
                }
    }
}

// One block is decoded into several destination formats, and the 32-bit result, or the plain EAC
// block decoder, supplies the expected values for the packed ones. A fault shared by both paths
// would not show here; the hand-worked blocks above cover the arithmetic itself.
TEST(ETCDecoding, PackedDestinationsAndChannelLayouts)
{
    blocks::Rng rng(5);
    const std::vector<uint64_t> colour = blocks::ColorBlocksOfEveryMode(rng, 5, false);
    const std::vector<uint8_t> src = Bytes({colour[1]});
    uint32_t rgba[16];
    uint16_t rgb565[16];
    DecodeETCToRGBA32(rgba, src.data(), 4, 4, 4, 4);
    DecodeETCToRGB565(rgb565, src.data(), 4, 4, 4, 4);
    for (int i = 0; i < 16; ++i)
    {
        const uint32_t r = rgba[i] & 255, g = (rgba[i] >> 8) & 255, b = (rgba[i] >> 16) & 255;
        // Narrowing truncates and puts red in the top bits: (255, 128, 0) gives 31 << 11 | 32 << 5
        // | 0 = 0xFC00.
        EXPECT_EQ(rgb565[i], uint16_t((r / 8) << 11 | (g / 4) << 5 | (b / 8)));
        EXPECT_EQ(rgba[i] >> 24, 255u);
    }
    // ETC2 RGBA into 4444: alpha nibble from EAC, colour from the block.
    const uint64_t alpha = blocks::RandomEAC(rng, true);
    // The alpha word comes first in the 16-byte block; swapped words would be decoded as each
    // other's kind.
    const std::vector<uint8_t> rgbaSrc = Bytes({alpha, colour[1]});
    uint16_t p4444[16];
    uint32_t p32[16];
    DecodeETC2RGBAToRGBA4444(p4444, rgbaSrc.data(), 4, 4, 4, 4);
    DecodeETC2RGBAToRGBA32(p32, rgbaSrc.data(), 4, 4, 4, 4);
    uint8_t a[16];
    DecodeEACBlock(alpha, a);
    for (int i = 0; i < 16; ++i)
    {
        // Colour must equal that of the same block decoded without alpha, so alpha is not
        // multiplied into it.
        EXPECT_EQ(p32[i] & 0xFFFFFF, rgba[i] & 0xFFFFFF);
        EXPECT_EQ(p32[i] >> 24, a[i]);
        const uint32_t r = rgba[i] & 255, g = (rgba[i] >> 8) & 255, b = (rgba[i] >> 16) & 255;
        // Red takes the highest nibble and alpha the lowest: (255, 128, 64, 16) gives 0xF841.
        EXPECT_EQ(p4444[i], uint16_t((r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | (a[i] >> 4)));
    }
    // EAC R into anything but R8 gives (R, 0, 0, 255); RG into RG16.
    const uint64_t red = blocks::RandomEAC(rng, false), green = blocks::RandomEAC(rng, false);
    uint8_t rv[16], gv[16];
    DecodeEACBlock(red, rv);
    DecodeEACBlock(green, gv);
    const std::vector<uint8_t> rSrc = Bytes({red}), rgSrc = Bytes({red, green});
    uint8_t r8[16];
    uint32_t r32[16], rg32[16];
    uint16_t rg16[16];
    DecodeEACRToR8(r8, rSrc.data(), 4, 4, 4, 4);
    DecodeEACRToRGBA32(r32, rSrc.data(), 4, 4, 4, 4);
    DecodeEACRGToRG16(rg16, rgSrc.data(), 4, 4, 4, 4);
    DecodeEACRGToRGBA32(rg32, rgSrc.data(), 4, 4, 4, 4);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(r8[i], rv[i]);
        EXPECT_EQ(r32[i], 0xFF000000u | rv[i]);
        // Red is the low byte and green the high one, matching the first two bytes of the 32-bit
        // layout.
        EXPECT_EQ(rg16[i], uint16_t(gv[i] << 8 | rv[i]));
        EXPECT_EQ(rg32[i], 0xFF000000u | uint32_t(gv[i]) << 8 | rv[i]);
    }
}

// Both kinds of refusal must return false with their own message, and the short source must also
// leave the destination untouched.
TEST(DecompressTextureData, RefusesShortSourcesAndUndecodablePairs)
{
    LogCapture log;
    blocks::Rng rng(3);
    const std::vector<uint8_t> src = Bytes(blocks::ColorBlocksOfEveryMode(rng, 3, false));  // 24 bytes
    // The fill value makes any write by the refused call visible in the loop that follows.
    std::vector<uint8_t> dst(8 * 8 * 4 + 16, 0xAB);
    // 8x8 needs four blocks; only three are there.
    EXPECT_FALSE(DecompressTextureData(kTexFormatETC2_RGB, kTexFormatRGBA32, 8, 8, src.data(), src.size(), 8, 8, dst.data()));
    // 8x8 is 2 * 2 blocks of 8 bytes, hence 32 needed.
    ASSERT_EQ(LogLast(), "DecompressTextureData: source data is too small (24 bytes, 32 needed)");
    for (uint8_t b : dst)
        ASSERT_EQ(b, 0xAB);
    // The same 24 bytes serve an 8x4 image, which needs just 16: surplus source bytes are
    // accepted.
    EXPECT_TRUE(DecompressTextureData(kTexFormatETC2_RGB, kTexFormatRGBA32, 8, 4, src.data(), src.size(), 8, 4, dst.data()));

    struct Pair { TextureFormat src, dst; };
    // The list mixes sources refused here for common destinations with sources that decode
    // elsewhere in these tests but not into the destination named, such as ETC into RGB24.
    const Pair refused[] = {
        {kTexFormatDXT1, kTexFormatRGBA32}, {kTexFormatBC7, kTexFormatRGBA32}, {kTexFormatPVRTC_RGB4, kTexFormatRGBA32},
        {kTexFormatEAC_R_SIGNED, kTexFormatRGBA32}, {kTexFormatEAC_RG_SIGNED, kTexFormatRG16},
        {kTexFormatETC_RGB4, kTexFormatRGB24}, {kTexFormatETC2_RGBA8, kTexFormatRGB565}, {kTexFormatEAC_R, kTexFormatRGB24},
    };
    for (const Pair& p : refused)
    {
        EXPECT_FALSE(DecompressTextureData(p.src, p.dst, 4, 4, src.data(), src.size(), 4, 4, dst.data()));
        // The message is compared as well as the result, so a refusal for size cannot pass for a
        // refusal of the pair. Formats appear in it as their numeric values.
        EXPECT_EQ(LogLast(), "DecompressTextureData: texture format " + std::to_string(p.src) + " cannot be decompressed into texture format " + std::to_string(p.dst));
    }
}

TEST(DecompressTextureData, ASTCThroughTheReferenceDecoder)
{
    // A void-extent block: one constant colour (16-bit channels) for the
    // whole block.
    auto constantBlock = [](uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
        std::vector<uint8_t> block = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        for (uint16_t c : {r, g, b, a})
        {
            // The 16-bit channels are stored low byte first, in the order red, green, blue, alpha.
            block.push_back(uint8_t(c & 255));
            block.push_back(uint8_t(c >> 8));
        }
        return block;
    };
    // Most channels repeat one byte, and 0x8080 is 0x80 * 257, so the eight-bit result is exact
    // whether the decoder rounds or truncates.
    std::vector<uint8_t> src = constantBlock(0xFFFF, 0x8080, 0x0000, 0x4040);
    const std::vector<uint8_t> second = constantBlock(0x1010, 0x2020, 0x3030, 0xFFFF);
    src.insert(src.end(), second.begin(), second.end());
    // 10x5 is two 5x5 blocks side by side, 32 source bytes.
    std::vector<uint8_t> dst(10 * 5 * 4, 0);
    ASSERT_TRUE(DecompressTextureData(kTexFormatASTC_RGBA_5x5, kTexFormatRGBA32, 10, 5, src.data(), src.size(), 10, 5, dst.data()));
    EXPECT_EQ(dst[0], 255);
    EXPECT_EQ(dst[1], 0x80);
    EXPECT_EQ(dst[2], 0);
    EXPECT_EQ(dst[3], 0x40);
    // Row 4, column 9 is the last of the 50 pixels and lies in the second block, so this checks
    // both the block step and the far corner.
    const uint8_t* right = &dst[(4 * 10 + 9) * 4];
    EXPECT_EQ(right[0], 0x10);
    EXPECT_EQ(right[1], 0x20);
    EXPECT_EQ(right[2], 0x30);
    EXPECT_EQ(right[3], 255);
    LogCapture log;
    // 15x5 needs a third block, 48 bytes against the 32 present. The destination holds just 10x5
    // pixels, so the refusal must come before any output is written.
    EXPECT_FALSE(DecompressTextureData(kTexFormatASTC_RGB_5x5, kTexFormatRGBA32, 15, 5, src.data(), src.size(), 15, 5, dst.data()));
}

// ---- The same blocks decoded by the GPU driver ---------------------------------

namespace
{
// Holds the GL entry points the driver comparison calls directly. A member must be named like its
// GL function without the gl prefix, because Load builds the symbol name from the member name.
struct GLExtra
{
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLUNIFORM2FPROC Uniform2f;
    PFNGLDRAWARRAYSPROC DrawArrays;
    PFNGLCOMPRESSEDTEXIMAGE2DPROC CompressedTexImage2D;
    PFNGLGENVERTEXARRAYSPROC GenVertexArrays;
    PFNGLBINDVERTEXARRAYPROC BindVertexArray;
    PFNGLDELETEPROGRAMPROC DeleteProgram;
    PFNGLDELETESHADERPROC DeleteShader;

    // Core entry points from the GL library itself: EGL hands out a
    // pointer for any name.
    bool Load()
    {
        // The handle is not closed, since the loaded pointers refer to code inside the library.
        void* library = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return false;
// Looks up one symbol, so Uniform1i becomes glUniform1i, and returns false from Load at the first
// one missing. Members after it keep their previous value.
#define ZERUZ_LOAD(name) name = reinterpret_cast<decltype(name)>(dlsym(library, "gl" #name)); if (name == nullptr) return false;
        ZERUZ_LOAD(CreateShader) ZERUZ_LOAD(ShaderSource) ZERUZ_LOAD(CompileShader) ZERUZ_LOAD(GetShaderiv)
        ZERUZ_LOAD(CreateProgram) ZERUZ_LOAD(AttachShader) ZERUZ_LOAD(LinkProgram) ZERUZ_LOAD(GetProgramiv)
        ZERUZ_LOAD(UseProgram) ZERUZ_LOAD(GetUniformLocation) ZERUZ_LOAD(Uniform1i) ZERUZ_LOAD(Uniform2f)
        ZERUZ_LOAD(DrawArrays) ZERUZ_LOAD(CompressedTexImage2D) ZERUZ_LOAD(GenVertexArrays) ZERUZ_LOAD(BindVertexArray)
        ZERUZ_LOAD(DeleteProgram) ZERUZ_LOAD(DeleteShader)
#undef ZERUZ_LOAD
        return true;
    }
};

// Draws one triangle with corners (-1, -1), (3, -1) and (-1, 3), which covers the whole viewport.
// Positions come from gl_VertexID, so no vertex buffer is needed.
const char* const kVertexShader =
    "#version 300 es\n"
    "void main() {\n"
    "  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";
// Fragment coordinates lie at pixel centres, so dividing by the image size hits texel centres:
// pixel 0 of 64 samples at 0.5 / 64. The size uniform must therefore match both the texture and
// the viewport.
const char* const kFragmentShader =
    "#version 300 es\n"
    "precision highp float;\n"
    "uniform highp sampler2D tex;\n"
    "uniform vec2 size;\n"
    "out vec4 colour;\n"
    "void main() { colour = texture(tex, gl_FragCoord.xy / size); }\n";

// Gives each driver test a current GLES 3 context and a linked program that copies a texture to
// the target. A failed assertion in SetUp keeps the test body from running, but TearDown still
// runs and has to cope with a half-built fixture.
class MesaETCTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Context = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        ASSERT_NE(m_Context, nullptr) << "a GLES 3 context on Mesa is needed";
        // The context must be current before the program is built, because GL calls act on the
        // calling thread's current context.
        ASSERT_TRUE(SetCurrentEAGLContext(m_Context));
        ASSERT_TRUE(m_GL.Load());
        m_Program = Link();
        ASSERT_NE(m_Program, 0u);
    }
    void TearDown() override
    {
        // A nonzero program implies that loading succeeded, so the function pointer is valid here.
        // The deletion has to precede the release of the context below.
        if (m_Program != 0)
            m_GL.DeleteProgram(m_Program);
        SetCurrentEAGLContext(nullptr);
    }

    // Returns 0 on a compile error, which GL never uses as a shader name, so callers can test the
    // result directly.
    GLuint Compile(GLenum type, const char* source)
    {
        const GLuint s = m_GL.CreateShader(type);
        m_GL.ShaderSource(s, 1, &source, nullptr);
        m_GL.CompileShader(s);
        GLint ok = 0;
        m_GL.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        return ok ? s : 0;
    }
    GLuint Link()
    {
        const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader), fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
        if (vs == 0 || fs == 0)
            return 0;
        const GLuint p = m_GL.CreateProgram();
        m_GL.AttachShader(p, vs);
        m_GL.AttachShader(p, fs);
        m_GL.LinkProgram(p);
        // Deleting an attached shader just marks it; GL frees it once the program that holds it is
        // deleted.
        m_GL.DeleteShader(vs);
        m_GL.DeleteShader(fs);
        GLint ok = 0;
        m_GL.GetProgramiv(p, GL_LINK_STATUS, &ok);
        return ok ? p : 0;
    }

    // Uploads the blocks as one compressed image, draws it texel for pixel
    // into an RGBA8 target with nearest sampling and reads it back.
    std::vector<uint8_t> DriverDecode(GLenum internalFormat, const std::vector<uint8_t>& data, int width, int height)
    {
        // Needs the context and program made by SetUp. GL errors are reported with EXPECT, so the
        // function still returns a buffer of the full size and the caller's comparison can run.
        const GLESFunctions& gl = *m_Context->GL();
        GLuint tex = 0, rb = 0, fb = 0, vao = 0;
        gl.glGenTextures(1, &tex);
        gl.glBindTexture(GL_TEXTURE_2D, tex);
        // GL rejects the upload unless the byte count matches the format and size exactly, so the
        // error check below also verifies how many blocks the test built.
        m_GL.CompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GLsizei(data.size()), data.data());
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        // The default minifying filter expects mipmaps. With just level 0 uploaded the texture
        // would be incomplete and would not return its texels; nearest sampling also prevents
        // blending between neighbours.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl.glGenRenderbuffers(1, &rb);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, rb);
        // Eight bits per channel, the same layout as our RGBA32 output, so the two buffers can be
        // compared byte by byte.
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        gl.glGenFramebuffers(1, &fb);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, fb);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl.glViewport(0, 0, width, height);
        // Blending would mix texels that have partial alpha with the target's contents and spoil
        // the comparison.
        gl.glDisable(GL_BLEND);
        m_GL.GenVertexArrays(1, &vao);
        m_GL.BindVertexArray(vao);
        m_GL.UseProgram(m_Program);
        // Sampler value 0 means texture unit 0, the unit active by default and so the one the
        // texture was bound to above.
        m_GL.Uniform1i(m_GL.GetUniformLocation(m_Program, "tex"), 0);
        m_GL.Uniform2f(m_GL.GetUniformLocation(m_Program, "size"), float(width), float(height));
        m_GL.DrawArrays(GL_TRIANGLES, 0, 3);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Rows come back in upload order without a flip: the lowest target row samples the start
        // of the texture, which holds the first row of blocks.
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &fb);
        gl.glDeleteRenderbuffers(1, &rb);
        gl.glDeleteTextures(1, &tex);
        return pixels;
    }

    std::shared_ptr<EAGLContext> m_Context;
    GLExtra m_GL{};
    // Stays 0 until linking succeeds, which TearDown relies on.
    GLuint m_Program = 0;
};

// Pairs one of our formats with the GL format that reads the same blocks. The tolerance is the
// largest accepted difference per channel, in steps of 0 to 255.
struct DriverCase
{
    const char* name;
    TextureFormat format;
    GLenum glFormat;
    int tolerance;
};
} // namespace

// 16x8 blocks of every mode per format (the colour modes cycle), decoded
// both ways: equal bytes for colour and alpha, within 1 for EAC R and RG,
// which the driver decodes at 11 bits.
TEST_F(MesaETCTest, BlocksOfEveryModeDecodeLikeTheDriver)
{
    // For the EAC formats the driver fills absent channels with 0 and alpha with 1, which agrees
    // with our (R, 0, 0, 255).
    const DriverCase cases[] = {
        {"ETC", kTexFormatETC_RGB4, 0x9274, 0},           // ETC blocks are ETC2 RGB blocks
        {"ETC2 RGB", kTexFormatETC2_RGB, 0x9274, 0},      // GL_COMPRESSED_RGB8_ETC2
        {"ETC2 punchthrough", kTexFormatETC2_RGBA1, 0x9276, 0},
        {"ETC2 RGBA", kTexFormatETC2_RGBA8, 0x9278, 0},
        {"EAC R", kTexFormatEAC_R, 0x9270, 1},
        {"EAC RG", kTexFormatEAC_RG, 0x9272, 1},
    };
    // 128 blocks, a 64x32 image.
    const int blocksX = 16, blocksY = 8, width = blocksX * 4, height = blocksY * 4;
    for (const DriverCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Seeding from the format makes a case's blocks independent of the cases before it, so a
        // failure can be repeated alone.
        blocks::Rng rng(1234 + uint32_t(c.format));
        std::vector<uint64_t> words;
        const int count = blocksX * blocksY;
        if (c.format == kTexFormatETC_RGB4 || c.format == kTexFormatETC2_RGB)
        {
            // ETC itself has no T, H or planar blocks: it takes the
            // individual and differential ones.
            words = blocks::ColorBlocksOfEveryMode(rng, count, false);
            if (c.format == kTexFormatETC_RGB4)
                for (int i = 0; i < count; ++i)
                    if (i % 5 >= 2)
                        words[i] = words[i - i % 5 + i % 2];
        }
        else if (c.format == kTexFormatETC2_RGBA1)
        {
            // Half the blocks with the opaque flag clear.
            std::vector<uint64_t> opaque = blocks::ColorBlocksOfEveryMode(rng, count / 2, true, 1);
            // Subtracting rather than halving again keeps the total equal to count even if count
            // were odd.
            std::vector<uint64_t> clear = blocks::ColorBlocksOfEveryMode(rng, count - count / 2, true, 0);
            words = opaque;
            words.insert(words.end(), clear.begin(), clear.end());
        }
        else if (c.format == kTexFormatETC2_RGBA8)
        {
            const std::vector<uint64_t> colour = blocks::ColorBlocksOfEveryMode(rng, count, false);
            for (int i = 0; i < count; ++i)
            {
                words.push_back(blocks::RandomEAC(rng, true));
                words.push_back(colour[i]);
            }
        }
        else
        {
            // RG has two words per block, so 256 words are made for the same 128 blocks.
            const int perBlock = c.format == kTexFormatEAC_RG ? 2 : 1;
            for (int i = 0; i < count * perBlock; ++i)
                words.push_back(blocks::RandomEAC(rng, false));
        }
        if (c.format == kTexFormatETC2_RGB || c.format == kTexFormatETC2_RGBA1)
        {
            // Counts the modes really generated, so the comparison cannot pass while leaving one
            // almost untested. With 128 blocks over five modes about 25 of each are expected.
            int seen[5] = {};
            for (uint64_t w : words)
                ++seen[blocks::ModeOf(w, c.format == kTexFormatETC2_RGBA1)];
            // Punch-through starts at mode 1, because those blocks use the bit that would select
            // individual mode as their opaque flag.
            for (int mode = c.format == kTexFormatETC2_RGBA1 ? 1 : 0; mode < 5; ++mode)
                EXPECT_GT(seen[mode], 10) << "mode " << mode;
        }
        const std::vector<uint8_t> data = Bytes(words);
        std::vector<uint8_t> ours(size_t(width) * height * 4, 0);
        // Stops the test on refusal, as later checks would compare a buffer of zeros.
        ASSERT_TRUE(DecompressTextureData(c.format, kTexFormatRGBA32, width, height, data.data(), data.size(), width, height, ours.data()));
        const std::vector<uint8_t> theirs = DriverDecode(c.glFormat, data, width, height);
        // The native entry decodes the same, and its narrow outputs are
        // that result narrowed.
        std::vector<uint8_t> native(ours.size(), 0);
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, kTexFormatRGBA32, width, height, data.data(), data.size(), width, height, native.data()));
        EXPECT_EQ(native, ours);
        // Picks a narrow format that keeps the channels the source carries: one or two channels
        // for EAC, alpha for the two RGBA formats, colour alone for the rest.
        const TextureFormat narrow = c.format == kTexFormatEAC_R ? kTexFormatR8 : c.format == kTexFormatEAC_RG ? kTexFormatRG16
                                   : (c.format == kTexFormatETC2_RGBA1 || c.format == kTexFormatETC2_RGBA8) ? kTexFormatRGBA4444 : kTexFormatRGB565;
        const int narrowBytes = narrow == kTexFormatR8 ? 1 : 2;
        std::vector<uint8_t> packed(size_t(width) * height * size_t(narrowBytes), 0);
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, narrow, width, height, data.data(), data.size(), width, height, packed.data()));
        for (int p = 0; p < width * height; ++p)
        {
            const uint8_t* px = &ours[size_t(p) * 4];
            uint32_t expected = 0, got = packed[size_t(p) * narrowBytes];
            // Two-byte pixels are put together low byte first, so the value can be compared with
            // one built by shifts.
            if (narrowBytes == 2)
                got |= uint32_t(packed[size_t(p) * 2 + 1]) << 8;
            // Channels are truncated, not rounded. In 565, (200, 100, 50) becomes 25 << 11 | 25 <<
            // 5 | 6 = 52006.
            if (narrow == kTexFormatR8)
                expected = px[0];
            else if (narrow == kTexFormatRG16)
                expected = uint32_t(px[0]) | uint32_t(px[1]) << 8;
            else if (narrow == kTexFormatRGBA4444)
                expected = uint32_t(px[0] >> 4) << 12 | uint32_t(px[1] >> 4) << 8 | uint32_t(px[2] >> 4) << 4 | uint32_t(px[3] >> 4);
            else
                expected = uint32_t(px[0] >> 3) << 11 | uint32_t(px[1] >> 2) << 5 | uint32_t(px[2] >> 3);
            ASSERT_EQ(got, expected) << "pixel " << p;
        }
        int mismatches = 0;
        // Stops after eight differing channels per format, so that one wrong mode does not flood
        // the log.
        for (size_t i = 0; i < ours.size() && mismatches < 8; ++i)
        {
            // The bytes are widened to int so that a negative difference does not wrap.
            const int diff = int(ours[i]) - int(theirs[i]);
            if (diff > c.tolerance || diff < -c.tolerance)
            {
                // Turns the byte offset into a position: byte 1030 is channel 2 of pixel 257, at
                // (1, 4), in block 1 * 16 + 0 = 16, the first of the second block row. For formats
                // with two words per block, that block's words start at twice the number.
                const size_t pixel = i / 4;
                ADD_FAILURE() << "pixel (" << pixel % width << ", " << pixel / width << ") channel " << i % 4 << ": ours "
                              << int(ours[i]) << ", driver " << int(theirs[i]) << ", block "
                              << ((pixel / width) / 4) * blocksX + (pixel % width) / 4;
                ++mismatches;
            }
        }
    }
}
