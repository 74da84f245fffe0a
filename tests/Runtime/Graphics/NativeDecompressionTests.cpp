// The CPU decoders behind DecompressNativeTextureFormat: PVRTC by its
// block rules, DXT against libsquish, ASTC against the astcenc tool's own
// decompression of images the tool compressed, and the console warnings.
#include "Runtime/Graphics/ImageDecompression.h"
#include "Runtime/Graphics/PVRTCDecoder.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/gl/FramePNG.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <squish.h>
#include <stb/stb_image.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
// One PVRTC word: modulation bits, then the colour word (mode flag in bit 0).
void PutPvrtcWord(uint8_t* out, uint32_t modulation, uint32_t colours)
{
    // Both halves are written lowest byte first by shifting, so the layout does not depend on the
    // host's byte order. Modulation fills bytes 0 to 3 and the colours bytes 4 to 7.
    for (int i = 0; i < 4; ++i)
    {
        out[i] = uint8_t(modulation >> (8 * i));
        out[4 + i] = uint8_t(colours >> (8 * i));
    }
}

// Opaque colours: A is 5-5-4 in bits 1..15, B 5-5-5 in bits 16..31.
uint32_t OpaqueColours(uint32_t ar, uint32_t ag, uint32_t ab4, uint32_t br, uint32_t bg, uint32_t bb, bool modeFlag)
{
    // Bit 15 of each half marks it as opaque. The fields are not masked, so a value over its
    // range, 31 or 15 for the 4-bit blue, would spill into the next one. Blue of A is shifted up
    // by one to leave bit 0 for the mode flag.
    const uint32_t a = 0x8000u | ar << 10 | ag << 5 | ab4 << 1;
    const uint32_t b = 0x8000u | br << 10 | bg << 5 | bb;
    return b << 16 | a | (modeFlag ? 1u : 0u);
}

// Widens 5 bits to 8 by repeating the top three bits below, so 0 stays 0, 31 becomes 255 and 21
// becomes 168 | 5 = 173.
int Expand5(int v) { return (v << 3) | (v >> 2); }

// A grid of identical words, placed through the twiddle.
std::vector<uint8_t> UniformPvrtc(int width, int height, bool twoBits, uint32_t modulation, uint32_t colours)
{
    std::vector<uint8_t> data(size_t(PVRTCImageBytes(width, height, twoBits)));
    // Words are filled in storage order. As they are all the same, their position in the grid
    // makes no difference.
    for (size_t i = 0; i < data.size(); i += 8)
        PutPvrtcWord(&data[i], modulation, colours);
    return data;
}

// The print callback has no argument for user data, so the count and the last text are kept in
// globals that the warning test reads.
int PrintedCount = 0;
std::string PrintedText;
// Keeps only the latest message, cut to 511 characters. The count tells whether more than one was
// printed.
int CapturePrint(int, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof buffer, format, args);
    PrintedText = buffer;
    ++PrintedCount;
    return 0;
}

// Returns the tool's exit code, or -1 when it did not exit normally, for example when killed by a
// signal. A command that the shell cannot find also gives a nonzero code, and the ASTC test uses
// that to detect a missing tool.
int RunTool(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    // A file that cannot be opened yields an empty vector, not an error, so callers must check the
    // size.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

TEST(PVRTCBlocks, TwiddlingPutsXOnEvenBitsAndTheLongerSidesBitsAbove)
{
    // The shorter side, 2, has one bit to interleave. x = 5 is binary 101: its lowest bit goes to
    // bit 0 and the remaining 10 goes above the interleaved pair as 2 << 2 = 8, giving 9.
    EXPECT_EQ(PVRTCTwiddleX(8, 2, 5) | PVRTCTwiddleY(8, 2, 0), 9u);
    // y = 1 takes bit 1, the odd place, which adds 2 to the 9 above.
    EXPECT_EQ(PVRTCTwiddleX(8, 2, 5) | PVRTCTwiddleY(8, 2, 1), 11u);
    // Taller than wide: y's high bits go above.
    EXPECT_EQ(PVRTCTwiddleX(2, 8, 1) | PVRTCTwiddleY(2, 8, 5), 1u | 2u | (2u << 2));
    // Square grids interleave every bit.
    EXPECT_EQ(PVRTCTwiddleX(4, 4, 3) | PVRTCTwiddleY(4, 4, 2), 1u | 4u | 8u);
}

TEST(PVRTCBlocks, ColourUnpackingOfBothForms)
{
    uint8_t word[8];
    int32_t c[2][4];
    PutPvrtcWord(word, 0, OpaqueColours(31, 1, 9, 3, 30, 17, true));
    // The 4-bit blue of A, 9, widens to 9 << 1 | 9 >> 3 = 19. The mode flag is set in the bit just
    // below that blue and must not leak into it. Opaque colours report alpha as 15, the top of a
    // 4-bit range.
    PVRTCUnpackColours(word, c);
    EXPECT_EQ((std::vector<int32_t>{c[0][0], c[0][1], c[0][2], c[0][3]}), (std::vector<int32_t>{31, 1, 18 | 1, 15}));
    EXPECT_EQ((std::vector<int32_t>{c[1][0], c[1][1], c[1][2], c[1][3]}), (std::vector<int32_t>{3, 30, 17, 15}));
    // Translucent: alpha 3 bits, red and green 4, blue 3 (A) and 4 (B).
    const uint32_t a = 5u << 12 | 9u << 8 | 2u << 4 | 6u << 1;
    // With bit 15 clear in both halves the translucent form applies. In A, red 9 becomes 19, and
    // the 3-bit blue 6 becomes 6 << 2 | 6 >> 1 = 27. Alpha is only shifted, 5 to 10 and 7 to 14,
    // so a translucent colour never reaches 15.
    const uint32_t b = 7u << 12 | 15u << 8 | 1u << 4 | 8u;
    PutPvrtcWord(word, 0, b << 16 | a);
    PVRTCUnpackColours(word, c);
    EXPECT_EQ((std::vector<int32_t>{c[0][0], c[0][1], c[0][2], c[0][3]}), (std::vector<int32_t>{19, 4, 27, 10}));
    EXPECT_EQ((std::vector<int32_t>{c[1][0], c[1][1], c[1][2], c[1][3]}), (std::vector<int32_t>{31, 2, 17, 14}));
}

TEST(PVRTCDecoding, GridsAreAtLeastTwoWordsEachWay)
{
    struct Case { int w, h; bool twoBits; int wx, wy; };
    // A word covers 8 x 4 texels with two bits per texel and 4 x 4 with four. 8 x 8 at two bits
    // would be 1 x 2 words by division and is raised to 2 x 2, and so is 4 x 4 at four bits.
    const Case cases[] = {{16, 8, true, 2, 2}, {8, 8, true, 2, 2}, {32, 16, true, 4, 4}, {8, 8, false, 2, 2}, {4, 4, false, 2, 2}, {16, 8, false, 4, 2}};
    for (const Case& c : cases)
    {
        int wx = 0, wy = 0;
        PVRTCWordGrid(c.w, c.h, c.twoBits, wx, wy);
        EXPECT_EQ(wx, c.wx) << c.w << "x" << c.h;
        EXPECT_EQ(wy, c.wy) << c.w << "x" << c.h;
    }
    // The source must hold the whole grid.
    std::vector<uint8_t> data(32, 0), out(16 * 8 * 4, 0xAB);
    // 16 x 8 at two bits is 2 x 2 words of 8 bytes, 32 in all. One byte less must be refused
    // before anything is written, which the untouched first byte shows.
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB2, kTexFormatRGBA32, 16, 8, data.data(), 31, 16, 8, out.data()));
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB2, kTexFormatRGBA32, 16, 8, data.data(), 32, 16, 8, out.data()));
    // Half the width needs the same 32 bytes, because the grid does not go below two words.
    EXPECT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB2, kTexFormatRGBA32, 8, 8, data.data(), 32, 8, 8, out.data()));
    // A grid of 3 x 2 words is not one the Morton order covers.
    std::vector<uint8_t> big(1024, 0);
    // The source is far larger than needed, so the refusal comes from the grid's shape and not
    // from the size check.
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, kTexFormatRGBA32, 12, 8, big.data(), big.size(), 12, 8, out.data()));
}

TEST(PVRTCDecoding, EqualColoursGiveThatColourEverywhere)
{
    std::mt19937 rng(7);
    for (bool twoBits : {true, false})
        for (bool modeFlag : {false, true})
        {
            const int w = 32, h = 16;
            // Blue 4 bits in A is the 5-bit blue of B with its low bit
            // repeated from the top.
            const uint32_t colours = OpaqueColours(21, 6, 12, 21, 6, 25, modeFlag);
            std::vector<uint8_t> data = UniformPvrtc(w, h, twoBits, 0, colours);
            // Replaces the zero modulation with random bits while the colours stay equal. Any
            // weight between two equal colours, and any blend with identical neighbour words, must
            // give that same colour, so the result cannot depend on the bits.
            for (size_t i = 0; i < data.size(); i += 8)
                PutPvrtcWord(&data[i], uint32_t(rng()), colours);
            std::vector<uint8_t> out(size_t(w) * h * 4, 0);
            ASSERT_TRUE(DecompressNativeTextureFormat(twoBits ? kTexFormatPVRTC_RGBA2 : kTexFormatPVRTC_RGB4, kTexFormatRGBA32, w, h,
                                                      data.data(), data.size(), w, h, out.data()));
            for (int p = 0; p < w * h; ++p)
            {
                // Punch-through texels lose their alpha and only that.
                ASSERT_EQ(out[4 * p + 0], Expand5(21)) << p;
                ASSERT_EQ(out[4 * p + 1], Expand5(6)) << p;
                ASSERT_EQ(out[4 * p + 2], Expand5(25)) << p;
                // Alpha is checked except for four-bit words with the mode flag set. There a
                // random texel may be punch-through and have alpha 0.
                if (!(modeFlag && !twoBits))
                {
                    ASSERT_EQ(out[4 * p + 3], 255) << p;
                }
            }
        }
}

TEST(PVRTCDecoding, WordCentresCarryTheirOwnColours)
{
    for (bool twoBits : {true, false})
    {
        // Width of one word in texels. The height is 4 in both forms.
        const int w = 32, h = 16, ww = twoBits ? 8 : 4;
        int wx = 0, wy = 0;
        PVRTCWordGrid(w, h, twoBits, wx, wy);
        std::vector<uint8_t> data(size_t(PVRTCImageBytes(w, h, twoBits)));
        std::vector<int> red(size_t(wx * wy)), blue(size_t(wx * wy));
        for (int y = 0; y < wy; ++y)
            for (int x = 0; x < wx; ++x)
            {
                // The factors make neighbouring words differ along both axes, so a word fetched
                // from the wrong place changes the red that is read. The remainder keeps both
                // values within 5 bits.
                const uint32_t r = uint32_t(3 * x + 5 * y) % 32, b = uint32_t(7 * x + 2 * y + 1) % 32;
                red[size_t(y * wx + x)] = int(r);
                blue[size_t(y * wx + x)] = int(b);
                // The two twiddled parts use separate bits, so OR joins them into the word's index
                // in storage, which is then multiplied by the 8 bytes of a word.
                const size_t index = PVRTCTwiddleX(uint32_t(wx), uint32_t(wy), uint32_t(x)) | PVRTCTwiddleY(uint32_t(wx), uint32_t(wy), uint32_t(y));
                // Modulation 0 everywhere: colour A; B differs so a swap shows.
                PutPvrtcWord(&data[index * 8], 0, OpaqueColours(r, 0, 0, 31 - r, 31, b, false));
            }
        std::vector<uint8_t> out(size_t(w) * h * 4, 0);
        ASSERT_TRUE(DecompressNativeTextureFormat(twoBits ? kTexFormatPVRTC_RGB2 : kTexFormatPVRTC_RGB4, kTexFormatRGBA32, w, h, data.data(),
                                                  data.size(), w, h, out.data()));
        for (int y = 0; y < wy; ++y)
            for (int x = 0; x < wx; ++x)
            {
                // At texel (ww / 2, 2) of a word the interpolation gives its own colour full
                // weight and the neighbours none, so the stored colour comes out exactly. Word (1,
                // 1) at two bits is read at column 12, row 6. Green would be 255 if colour B were
                // used.
                const uint8_t* p = &out[(size_t(y * 4 + 2) * w + size_t(x * ww + ww / 2)) * 4];
                EXPECT_EQ(p[0], Expand5(red[size_t(y * wx + x)])) << x << "," << y;
                EXPECT_EQ(p[1], 0) << x << "," << y;
                EXPECT_EQ(p[2], 0) << x << "," << y;
            }
    }
}

// Every texel's 2 bits pick a weight m of 8 between colour A (m = 0) and
// colour B (m = 8): each channel ((B - A) * m + A * 8) >> 3.
TEST(PVRTCDecoding, ModulationWeightsBlendTheTwoColours)
{
    const int w = 8, h = 8;
    // Blue is the same in both colours: A's 4-bit 5 widens to 10, which is B's blue. That channel
    // must stay constant at every weight.
    const int a[3] = {Expand5(2), Expand5(29), Expand5(10)};
    const int b[3] = {Expand5(30), Expand5(3), Expand5(10)};
    // Texel i of a word gets value i % 4.
    uint32_t modulation = 0;
    // Two bits per texel from the lowest up give each row of four texels the values 0, 1, 2, 3,
    // which makes each byte 0xE4.
    for (int i = 0; i < 16; ++i)
        modulation |= uint32_t(i % 4) << (2 * i);
    for (bool punch : {false, true})
    {
        const std::vector<uint8_t> data = UniformPvrtc(w, h, false, modulation, OpaqueColours(2, 29, 5, 30, 3, 10, punch));
        std::vector<uint8_t> out(size_t(w) * h * 4, 0);
        ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, kTexFormatRGBA32, w, h, data.data(), data.size(), w, h, out.data()));
        // The second row is for words with the mode flag: values 1 and 2 both blend half and half,
        // and 2 also clears alpha.
        const int weights[2][4] = {{0, 3, 5, 8}, {0, 4, 4, 8}};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // The row part is a multiple of 4 and drops out, so the value is simply x % 4.
                const int value = ((y % 4) * 4 + x % 4) % 4;
                const int m = weights[punch][value];
                const uint8_t* p = &out[(size_t(y) * w + x) * 4];
                // Red runs from 16 to 247, so m = 3 gives (231 * 3 + 16 * 8) >> 3 = 821 >> 3 =
                // 102. The shift drops the fraction, and a decoder that rounded would give 103.
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(p[c], ((b[c] - a[c]) * m + a[c] * 8) >> 3) << x << "," << y << " channel " << c;
                EXPECT_EQ(p[3], punch && value == 2 ? 0 : 255) << x << "," << y;
            }
    }
}

TEST(PVRTCDecoding, TwoBitDirectModeTakesOneBitPerTexel)
{
    const int w = 16, h = 8;
    const uint32_t modulation = 0xF0F0A5C3u;
    // With the mode flag clear each bit picks one of the two colours, black for 0 and white for 1,
    // with no blending.
    const std::vector<uint8_t> data = UniformPvrtc(w, h, true, modulation, OpaqueColours(0, 0, 0, 31, 31, 31, false));
    std::vector<uint8_t> out(size_t(w) * h * 4, 0);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB2, kTexFormatRGBA32, w, h, data.data(), data.size(), w, h, out.data()));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Each byte of the modulation is one row of 8 texels with the lowest bit leftmost. Row
            // 0 is 0xC3, so texels 0, 1, 6 and 7 are white. The pattern repeats in every word.
            const bool set = (modulation >> ((y % 4) * 8 + x % 8)) & 1;
            EXPECT_EQ(out[(size_t(y) * w + x) * 4], set ? 255 : 0) << x << "," << y;
        }
}

// Interpolated 2-bit words: texels without stored bits average their
// neighbours (all four, the horizontal pair or the vertical pair), across
// word edges too.  Stored values here are 0 but for texel (2, 0), which
// holds 3 (weight 8); colour A black, B white.
TEST(PVRTCDecoding, TwoBitInterpolatedModesAverageTheNeighbours)
{
    struct Case { const char* name; uint32_t modulation; int x, y, red; };
    // The one stored weight of 8 among four neighbours averages to 2, and 255 * 2 >> 3 = 63. In a
    // pair it averages to 4 and gives 127. In the masks, bit 0 is set for the two single-axis
    // modes, and bit 20 separates vertical from horizontal. Texel (2, 3) averages with the row
    // below it, which belongs to the next word.
    const Case cases[] = {
        {"both", 0x0000000Cu, 2, 0, 255}, {"both", 0x0000000Cu, 1, 0, 63}, {"both", 0x0000000Cu, 3, 0, 63}, {"both", 0x0000000Cu, 2, 1, 63},
        {"both", 0x0000000Cu, 5, 2, 0},
        {"horizontal", 0x0000000Du, 1, 0, 127}, {"horizontal", 0x0000000Du, 3, 0, 127}, {"horizontal", 0x0000000Du, 2, 1, 0},
        {"vertical", 0x0010000Du, 1, 0, 0}, {"vertical", 0x0010000Du, 2, 1, 127}, {"vertical", 0x0010000Du, 2, 3, 127},
    };
    const int w = 16, h = 8;
    for (const Case& c : cases)
    {
        // The mode flag is on here, which selects the interpolated form in place of one bit per
        // texel.
        const std::vector<uint8_t> data = UniformPvrtc(w, h, true, c.modulation, OpaqueColours(0, 0, 0, 31, 31, 31, true));
        std::vector<uint8_t> out(size_t(w) * h * 4, 0);
        ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB2, kTexFormatRGBA32, w, h, data.data(), data.size(), w, h, out.data()));
        // The same texel of the other word column.
        for (int x : {c.x, c.x + 8})
            EXPECT_EQ(out[(size_t(c.y) * w + x) * 4], c.red) << c.name << " " << x << "," << c.y;
    }
}

TEST(PVRTCDecoding, WritesStayInsideTheDestination)
{
    const int w = 16, h = 16;
    std::mt19937 rng(3);
    std::vector<uint8_t> data(size_t(PVRTCImageBytes(w, h, false)));
    for (uint8_t& v : data)
        v = uint8_t(rng());
    // An 8 x 6 destination inside a guarded buffer.
    std::vector<uint8_t> out(8 * 6 * 4 + 64, 0xCD);
    // The destination is smaller than the image, and its 6 rows end in the middle of a word, so
    // the decoder has to cut a word short and not write it whole.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, kTexFormatRGBA32, w, h, data.data(), data.size(), 8, 6, out.data()));
    std::vector<uint8_t> full(size_t(w) * h * 4, 0);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, kTexFormatRGBA32, w, h, data.data(), data.size(), w, h, full.data()));
    // Destination rows are 8 * 4 = 32 bytes apart while the full image's are w * 4, so each row
    // must equal the start of the matching full row.
    for (int y = 0; y < 6; ++y)
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ(out[size_t(y) * 32 + i], full[size_t(y) * w * 4 + i]) << y;
    for (size_t i = 8 * 6 * 4; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0xCD) << i;
}

TEST(DXTDecoding, MatchesLibsquish)
{
    struct Case { TextureFormat format; int flags; int blockBytes; };
    const Case cases[] = {{kTexFormatDXT1, squish::kDxt1, 8}, {kTexFormatDXT3, squish::kDxt3, 16}, {kTexFormatDXT5, squish::kDxt5, 16}};
    std::mt19937 rng(11);
    // 16 is a whole number of blocks. 6 needs 2 x 2 blocks with only part of the last ones inside
    // the image.
    for (const Case& c : cases)
        for (int size : {16, 6})
        {
            SCOPED_TRACE(testing::Message() << "format " << c.format << " size " << size);
            const int blocks = (size + 3) / 4;
            std::vector<uint8_t> data(size_t(blocks * blocks * c.blockBytes));
            for (uint8_t& v : data)
                v = uint8_t(rng());
            // Both orders of the colour end points (DXT1's two forms).
            data[c.blockBytes - 8] = 0x00, data[c.blockBytes - 7] = 0x10, data[c.blockBytes - 6] = 0xFF, data[c.blockBytes - 5] = 0xFF;
            // The first block's colour end points are now 0x1000 and 0xFFFF, the smaller first,
            // while the other blocks keep their random order. Going back 8 bytes from the block's
            // end finds the colour part in all three formats, since DXT3 and DXT5 put alpha before
            // it.
            std::vector<uint8_t> ours(size_t(size) * size * 4, 0), theirs(ours.size(), 0);
            ASSERT_TRUE(DecompressNativeTextureFormat(c.format, kTexFormatRGBA32, size, size, data.data(), data.size(), size, size, ours.data()));
            squish::DecompressImage(theirs.data(), size, size, data.data(), c.flags);
            ASSERT_EQ(ours, theirs);
            // One byte short of the full block count must be refused.
            EXPECT_FALSE(DecompressNativeTextureFormat(c.format, kTexFormatRGBA32, size, size, data.data(), data.size() - 1, size, size, ours.data()));
        }
}

TEST(NativeDecompression, UndecodedFormatsReportFalseAndLeaveTheDestination)
{
    // 256 bytes are enough for 8 x 8 texels even uncompressed, so the calls below fail because of
    // the format and not the size.
    std::vector<uint8_t> data(256, 0x5A), out(16 * 16 * 4, 0xEE);
    for (TextureFormat f : {kTexFormatBC7, kTexFormatBC6H, kTexFormatBC4, kTexFormatBC5, kTexFormatEAC_R_SIGNED, kTexFormatEAC_RG_SIGNED,
                            kTexFormatDXT1Crunched, kTexFormatETC2_RGBA8Crunched, kTexFormatRGBA32})
    {
        EXPECT_FALSE(DecompressNativeTextureFormat(f, kTexFormatRGBA32, 8, 8, data.data(), data.size(), 8, 8, out.data())) << f;
        // The overload with an extra argument before the data must refuse the same formats.
        EXPECT_FALSE(DecompressNativeTextureFormat(f, kTexFormatRGBA32, 8, 8, 2, data.data(), data.size(), 8, 8, out.data())) << f;
    }
    // ETC into a format that is neither of its outputs.
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, kTexFormatR8, 8, 8, data.data(), data.size(), 8, 8, out.data()));
    for (uint8_t v : out)
        ASSERT_EQ(v, 0xEE);
    // EAC R: one byte per texel into R8, four into anything else.
    std::vector<uint8_t> r8(64 + 8, 0xEE), rgba(8 * 8 * 4, 0xEE);
    // 8 x 8 texels are four EAC R blocks of 8 bytes, so 32 bytes are exactly enough. The output
    // has 8 guard bytes after its 64 texels.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatEAC_R, kTexFormatR8, 8, 8, data.data(), 32, 8, 8, r8.data()));
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatEAC_R, kTexFormatARGB32, 8, 8, data.data(), 32, 8, 8, rgba.data()));
    for (int p = 0; p < 64; ++p)
        EXPECT_EQ(r8[size_t(p)], rgba[size_t(p) * 4]) << p;
    EXPECT_EQ(r8[64], 0xEE);
}

TEST(NativeDecompression, ASTCMatchesTheToolForEveryBlockSize)
{
    const char* tool = "astcenc";
    // Any exit code but 0 skips the test, so a machine without the tool does not report a failure.
    if (RunTool(std::string(tool) + " -help") != 0)
        GTEST_SKIP() << "the astcenc tool (Debian package astcenc) is not installed";
    zeruz_test::TempDir dir;
    struct Case { int edge; TextureFormat format; int w, h; };
    // No width or height is a multiple of its block edge, so each image ends in partly used blocks
    // on both sides: 13 x 9 with 4 x 4 blocks needs 4 x 3 of them.
    const Case cases[] = {{4, kTexFormatASTC_RGBA_4x4, 13, 9}, {5, kTexFormatASTC_RGB_5x5, 12, 7}, {6, kTexFormatASTC_RGBA_6x6, 10, 10},
                          {8, kTexFormatASTC_RGB_8x8, 17, 11}, {10, kTexFormatASTC_RGBA_10x10, 21, 12}, {12, kTexFormatASTC_RGB_12x12, 25, 13}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.edge << "x" << c.edge);
        EAGLFrame frame;
        frame.width = c.w;
        frame.height = c.h;
        frame.pixels.resize(size_t(c.w) * c.h * 4);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
            {
                uint8_t* p = &frame.pixels[(size_t(y) * c.w + x) * 4];
                // Red, green and alpha are smooth ramps while blue wraps around quickly, so blocks
                // differ in how hard they are to encode. Alpha falls to 255 - 24 * 9 = 39 in the
                // widest image and does not wrap.
                p[0] = uint8_t(x * 255 / c.w);
                p[1] = uint8_t(y * 255 / c.h);
                p[2] = uint8_t((x * y * 37) & 255);
                p[3] = uint8_t(255 - x * 9);
            }
        const std::string png = dir.Path() + "/in.png", astc = dir.Path() + "/out.astc", back = dir.Path() + "/back.png";
        std::string error;
        ASSERT_TRUE(WriteFramePNG(frame, png, error)) << error;
        const std::string blocks = std::to_string(c.edge) + "x" + std::to_string(c.edge);
        ASSERT_EQ(RunTool(std::string(tool) + " -cl " + png + " " + astc + " " + blocks + " -fast"), 0);
        // The reference is the tool's own decoding of the compressed file, not the source picture,
        // so compression loss does not affect the comparison.
        ASSERT_EQ(RunTool(std::string(tool) + " -dl " + astc + " " + back), 0);
        const std::vector<uint8_t> file = ReadWholeFile(astc);
        // An .astc file starts with a 16-byte header that the decoder must not be given. The check
        // also catches a file that could not be read, before the header size is subtracted.
        ASSERT_GT(file.size(), 16u);
        int bw = 0, bh = 0, channels = 0;
        // Asks for four channels whatever the PNG stores, so the buffer always has the same layout
        // as the decoder's RGBA32 output.
        stbi_uc* reference = stbi_load(back.c_str(), &bw, &bh, &channels, 4);
        ASSERT_NE(reference, nullptr);
        ASSERT_EQ(bw, c.w);
        ASSERT_EQ(bh, c.h);
        // Copies the pixels so that the library's buffer can be freed at once, before the later
        // checks that can leave the test early.
        const std::vector<uint8_t> theirs(reference, reference + size_t(c.w) * c.h * 4);
        stbi_image_free(reference);

        const uint8_t* data = file.data() + 16;
        const size_t size = file.size() - 16;
        std::vector<uint8_t> ours(size_t(c.w) * c.h * 4, 0);
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, kTexFormatRGBA32, c.w, c.h, data, size, c.w, c.h, ours.data()));
        EXPECT_EQ(ours, theirs);
        EXPECT_FALSE(DecompressNativeTextureFormat(c.format, kTexFormatRGBA32, c.w, c.h, data, size - 1, c.w, c.h, ours.data()));

        // Into a wider, taller destination: c.h rows of c.w texels are
        // copied and nothing else changes.
        const int dw = c.w + 2, dh = c.h + 2;
        std::vector<uint8_t> wide(size_t(dw) * dh * 4, 0x77);
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, kTexFormatRGBA32, c.w, c.h, data, size, dw, dh, wide.data()));
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x)
                for (int ch = 0; ch < 4; ++ch)
                {
                    // Destination rows are dw texels apart and the reference's c.w, so the two
                    // indices differ. The two extra columns and rows must still hold the 0x77
                    // fill.
                    const uint8_t expected = (x < c.w && y < c.h) ? theirs[(size_t(y) * c.w + x) * 4 + ch] : 0x77;
                    ASSERT_EQ(wide[(size_t(y) * dw + x) * 4 + ch], expected) << x << "," << y;
                }
    }
    // Checked after the loop, when the decoder has already been used.
    EXPECT_TRUE(IsAstcDecoderReady());
}

TEST(NativeDecompression, WarningsNameTheFormatFamily)
{
    struct Case { int format; const char* line; };
    // The raw numbers are cast to the enum for the call. The last case, 4, belongs to none of the
    // families and gets the general line with its number in it.
    const Case cases[] = {
        {11, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {31, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {64, "WARNING: ETC texture format is not supported, decompressing texture\n"},
        {44, "WARNING: EAC texture format is not supported, decompressing texture\n"},
        {65, "WARNING: ETC2 texture format is not supported, decompressing texture\n"},
        {53, "WARNING: ASTC texture format is not supported, decompressing texture\n"},
        {24, "WARNING: BC6H/BC7 texture format is not supported, decompressing texture\n"},
        {27, "WARNING: BC4/BC5 texture format is not supported, decompressing texture\n"},
        {29, "WARNING: Crunch texture format is not supported, decompressing texture\n"},
        {4, "WARNING: Compressed texture format (4) is not supported, decompressing texture\n"},
    };
    SetPrintConsoleCallback(&CapturePrint);
    for (const Case& c : cases)
    {
        // Cleared before each call so that the check below means one message per warning and not a
        // running total.
        PrintedCount = 0;
        PrintUnsupportedCompressedFormatWarning(TextureFormat(c.format));
        EXPECT_EQ(PrintedCount, 1);
        EXPECT_EQ(PrintedText, c.line);
    }
    // The graphics format version names the format itself, sRGB included, where the texture format
    // version names only a family.
    PrintUnsupportedGraphicsFormatWarning(kFormatRGBA_ETC2_SRGB);
    EXPECT_EQ(PrintedText, "WARNING: RGBA Compressed ETC2 sRGB format is not supported, decompressing texture\n");
    // Removes the callback so that later tests do not print into these globals. The checks above
    // are EXPECT and not ASSERT, so a failed one still reaches this line.
    SetPrintConsoleCallback(nullptr);
}
