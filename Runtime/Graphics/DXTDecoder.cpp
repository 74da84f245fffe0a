/*
 * Turns each 64-bit half of a DXT block into pixels with a small kernel, while
 * DecodeCompressedBlocks32 supplies the walk over the image and the clipping at its edges. A DXT1
 * block is a single colour word; DXT3 and DXT5 blocks hold alpha in their first eight bytes and
 * colour in the next eight. The colour kernel runs first and writes whole pixels, then the alpha
 * kernel replaces byte 3 alone, so swapping the two would lose the decoded alpha.
 */
#include "Runtime/Graphics/DXTDecoder.h"

#include "Runtime/Graphics/CompressedBlocks.h"

#include <cstring>

namespace
{
// DXT blocks are little-endian, unlike the ETC words the walk was made for.
uint64_t DxtReadLE64(const uint8_t* p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
#else
    uint64_t w = 0;
    for (int i = 7; i >= 0; --i)
        w = (w << 8) | p[i];
    return w;
#endif
}
uint64_t DxtFirstHalf(const uint8_t* block) { return DxtReadLE64(block); }
uint64_t DxtSecondHalf(const uint8_t* block) { return DxtReadLE64(block + 8); }

void DxtUnpack565(uint32_t v, uint8_t out[4])
{
    const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    // Repeating the top bits in the low ones stretches the field to the full byte range: 31
    // becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
    out[0] = uint8_t((r << 3) | (r >> 2));
    out[1] = uint8_t((g << 2) | (g >> 4));
    out[2] = uint8_t((b << 3) | (b >> 2));
    out[3] = 255;
}

// Colour half: two 565 end points and 2-bit indices.  Only DXT1 has the
// three-colour form with transparent black (first end point not greater).
template<bool kThreeColourForm>
void DxtColourKernel(uint64_t word, uint8_t* dst, int pitch, int columns, int rows)
{
    const uint32_t c0 = uint32_t(word & 0xFFFF), c1 = uint32_t((word >> 16) & 0xFFFF);
    uint8_t palette[4][4];
    DxtUnpack565(c0, palette[0]);
    DxtUnpack565(c1, palette[1]);
    // The order of the raw 565 values is the mode switch, so they are compared before any
    // expansion; equal end points also select the three-colour form.
    const bool three = kThreeColourForm && c0 <= c1;
    for (int c = 0; c < 3; ++c)
    {
        const int a = palette[0][c], b = palette[1][c];
        if (three)
        {
            palette[2][c] = uint8_t((a + b) / 2);
            palette[3][c] = 0;
        }
        else
        {
            // End points 255 and 0 give 170 and 85 here; the branch above would give 127 and 0.
            palette[2][c] = uint8_t((2 * a + b) / 3);
            palette[3][c] = uint8_t((a + 2 * b) / 3);
        }
    }
    palette[2][3] = 255;
    palette[3][3] = three ? 0 : 255;
    uint32_t packed[4];
    for (int i = 0; i < 4; ++i)
        std::memcpy(&packed[i], palette[i], 4);
    const uint32_t indices = uint32_t(word >> 32);
    if (columns == 4 && rows == 4)
    {
        for (int y = 0; y < 4; ++y)
        {
            // Each row owns one byte of indices with the leftmost pixel in its lowest two bits, so
            // row 2 starts at bit 16.
            const uint32_t r = indices >> (8 * y);
            const uint32_t px[4] = {packed[r & 3], packed[(r >> 2) & 3], packed[(r >> 4) & 3], packed[(r >> 6) & 3]};
            std::memcpy(dst + y * pitch, px, 16);
        }
        return;
    }
    for (int y = 0; y < rows; ++y)
    {
        uint8_t* row = dst + y * pitch;
        uint32_t rowIndices = indices >> (8 * y);
        for (int x = 0; x < columns; ++x, rowIndices >>= 2)
            std::memcpy(row + 4 * x, &packed[rowIndices & 3], 4);
    }
}

// DXT3 alpha: 4 bits per pixel.
void DxtExplicitAlphaKernel(uint64_t word, uint8_t* dst, int pitch, int columns, int rows)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            // Nibbles run row by row from the low end of the word; doubling the nibble below maps
            // 10 to 170 and 15 to 255.
            const uint32_t a = uint32_t(word >> (4 * (y * 4 + x))) & 15;
            dst[y * pitch + 4 * x + 3] = uint8_t(a | (a << 4));
        }
}

// DXT5 alpha: two end points and 3-bit indices into 8 or 6 + {0, 255}.
void DxtInterpolatedAlphaKernel(uint64_t word, uint8_t* dst, int pitch, int columns, int rows)
{
    const int a0 = int(word & 0xFF), a1 = int((word >> 8) & 0xFF);
    uint8_t values[8];
    values[0] = uint8_t(a0);
    values[1] = uint8_t(a1);
    if (a0 > a1)
    {
        // With a0 = 255 and a1 = 0, i = 1 stores 6 * 255 / 7 = 218 in values[2].
        for (int i = 1; i < 7; ++i)
            values[1 + i] = uint8_t(((7 - i) * a0 + i * a1) / 7);
    }
    else
    {
        for (int i = 1; i < 5; ++i)
            values[1 + i] = uint8_t(((5 - i) * a0 + i * a1) / 5);
        values[6] = 0;
        values[7] = 255;
    }
    uint64_t indices = word >> 16;
    if (columns == 4 && rows == 4)
    {
        for (int y = 0; y < 4; ++y)
        {
            uint8_t* row = dst + y * pitch + 3;
            row[0] = values[indices & 7];
            row[4] = values[(indices >> 3) & 7];
            row[8] = values[(indices >> 6) & 7];
            row[12] = values[(indices >> 9) & 7];
            indices >>= 12;
        }
        return;
    }
    // A clipped block skips pixels, so each index is addressed by position instead of by running
    // shifts: x = 1, y = 2 reads bits 27 to 29.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            dst[y * pitch + 4 * x + 3] = values[(indices >> (3 * (y * 4 + x))) & 7];
}
} // namespace

void DecodeDXT1ToRGBA32(uint32_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    DecodeCompressedBlocks32(DxtFirstHalf, nullptr, DxtColourKernel<true>, nullptr, dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
}

void DecodeDXT3ToRGBA32(uint32_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    DecodeCompressedBlocks32(DxtSecondHalf, DxtFirstHalf, DxtColourKernel<false>, DxtExplicitAlphaKernel, dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
}

void DecodeDXT5ToRGBA32(uint32_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    DecodeCompressedBlocks32(DxtSecondHalf, DxtFirstHalf, DxtColourKernel<false>, DxtInterpolatedAlphaKernel, dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
}
