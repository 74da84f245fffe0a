/*
 * Walks compressed images block by block and decodes ETC, ETC2 and EAC blocks on the CPU. An image
 * entry picks one or two word readers and kernels; the walk reads each 8-byte word, hands it to
 * its kernel with the clipped pixel area, and the kernel decodes into a 4 x 4 scratch before
 * packing into the destination. For two-word formats the second kernel runs over the same pixels
 * after the first, so each pair of kernels must agree on who writes which bytes. The walk is
 * format-neutral and is also reached through DecodeCompressedBlocks16 and
 * DecodeCompressedBlocks32.
 */
#include "Runtime/Graphics/ETCDecoder.h"

#include <cstring>

#include "Runtime/Graphics/CompressedBlocks.h"

// ---- The block walk ------------------------------------------------------------

uint64_t ReadBlockWord0(const uint8_t* block)
{
    // Big-endian assembly puts the first byte in bits 63 to 56; the bit positions used by the
    // decoders below count on this order whatever the host's own byte order.
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i)
        w = (w << 8) | block[i];
    return w;
}

uint64_t ReadBlockWord1(const uint8_t* block)
{
    return ReadBlockWord0(block + 8);
}

namespace
{
// Shared image walk. Null pointers and sizes that are not positive make it return without writing;
// the length of the source cannot be checked here.
void WalkBlocks(BlockWordReader firstReader, BlockWordReader secondReader, BlockKernel firstKernel, BlockKernel secondKernel,
                uint8_t* destination, int pixelBytes, const uint8_t* source, int sourceWidth, int sourceHeight,
                int destinationWidth, int destinationHeight)
{
    if (destination == nullptr || source == nullptr || sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return;
    // Partial blocks count as whole ones: a width of 10 gives (10 + 3) / 4 = 3 blocks.
    const int blocksX = (sourceWidth + 3) / 4, blocksY = (sourceHeight + 3) / 4;
    // One smaller dimension is enough to switch both axes to 2 output pixels per block.
    const bool half = destinationWidth < sourceWidth || destinationHeight < sourceHeight;
    const int step = half ? 2 : 4;
    // The presence of a second reader, not of a second kernel, sets the block size, so the stride
    // stays right even if the second kernel is null.
    const int blockBytes = secondReader != nullptr ? 16 : 8;
    const int pitch = destinationWidth * pixelBytes;
    for (int by = 0; by < blocksY; ++by)
    {
        const int y0 = by * step;
        if (y0 >= destinationHeight)
            break;
        const int rows = destinationHeight - y0 < step ? destinationHeight - y0 : step;
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const int x0 = bx * step;
            if (x0 >= destinationWidth)
                break;
            // The last block may stick out of the destination: at width 10 and step 4 the third
            // block starts at 8 and gets 2 columns. Kernels rely on this count to stay inside the
            // row.
            const int columns = destinationWidth - x0 < step ? destinationWidth - x0 : step;
            // The row stride comes from the source's block count, so leaving the inner loop early
            // for a narrow destination does not shift later rows. Widening to size_t first keeps
            // large offsets from overflowing int.
            const uint8_t* block = source + (size_t(by) * blocksX + bx) * blockBytes;
            uint8_t* out = destination + size_t(y0) * pitch + size_t(x0) * pixelBytes;
            firstKernel(firstReader(block), out, pitch, columns, rows);
            if (secondReader != nullptr && secondKernel != nullptr)
                secondKernel(secondReader(block), out, pitch, columns, rows);
        }
    }
}
} // namespace

void DecodeCompressedBlocks16(BlockWordReader firstReader, BlockWordReader secondReader, BlockKernel firstKernel, BlockKernel secondKernel,
                              uint16_t* destination, const uint8_t* source, int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight)
{
    WalkBlocks(firstReader, secondReader, firstKernel, secondKernel, reinterpret_cast<uint8_t*>(destination), 2, source,
               sourceWidth, sourceHeight, destinationWidth, destinationHeight);
}

void DecodeCompressedBlocks32(BlockWordReader firstReader, BlockWordReader secondReader, BlockKernel firstKernel, BlockKernel secondKernel,
                              uint32_t* destination, const uint8_t* source, int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight)
{
    WalkBlocks(firstReader, secondReader, firstKernel, secondKernel, reinterpret_cast<uint8_t*>(destination), 4, source,
               sourceWidth, sourceHeight, destinationWidth, destinationHeight);
}

// ---- Block decoding ------------------------------------------------------------

namespace
{
// Rows are chosen by a sub-block's 3-bit codeword, columns by the 2-bit pixel index. The index's
// low bit picks the larger step and its high bit the sign: codeword 3 with index 2 gives -13.
const int kIntensityTable[8][4] = {
    {2, 8, -2, -8}, {5, 17, -5, -17}, {9, 29, -9, -29}, {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};
// Offsets added to and subtracted from the base colours in the T and H modes.
const int kDistanceTable[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// Rows are chosen by a block's 4-bit table field, columns by the 3-bit pixel index; the columns
// from 4 on are the ones that are not negative.
const int kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9}, {-2, -4, -8, -10, 1, 3, 7, 9}, {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9}, {-1, -2, -3, -10, 0, 1, 2, 9}, {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// Both ends are inclusive, so Bits(w, 63, 60) is the top nibble. The width must stay below 64, or
// the mask's shift would be undefined.
inline uint32_t Bits(uint64_t w, int high, int low)
{
    return uint32_t((w >> low) & ((uint64_t(1) << (high - low + 1)) - 1));
}
inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// The expanders replicate high bits into the low ones so that the largest field value becomes 255:
// Expand4(10) is 170, Expand5(16) is 132 and Expand7(127) is 255.
inline int Expand4(uint32_t v) { return int(v * 17); }
inline int Expand5(uint32_t v) { return int((v << 3) | (v >> 2)); }
inline int Expand6(uint32_t v) { return int((v << 2) | (v >> 4)); }
inline int Expand7(uint32_t v) { return int((v << 1) | (v >> 6)); }
// Three-bit two's complement: 3 stays 3, while 5 becomes -3.
inline int SignExtend3(uint32_t v) { return (v & 4) ? int(v) - 8 : int(v); }

inline void SetPixel(uint8_t out[16][4], int x, int y, int r, int g, int b, int a)
{
    uint8_t* p = out[y * 4 + x];
    p[0] = uint8_t(r);
    p[1] = uint8_t(g);
    p[2] = uint8_t(b);
    p[3] = uint8_t(a);
}

inline int PixelIndex(uint64_t w, int x, int y)
{
    // Pixels are numbered down the columns, and the two index bits lie in separate 16-bit planes.
    // Pixel x = 1, y = 2 takes its low bit from bit 6 and its high bit from bit 22.
    const int bit = 4 * x + y;
    return int(((w >> (bit + 16)) & 1) << 1 | ((w >> bit) & 1));
}

// Decodes the two modes that replace the sub-blocks with four paint colours for the whole block.
// The caller gets here through an overflowing red (T) or green (H) sum, and the bits that force
// that overflow are skipped when the fields are gathered.
void DecodeTOrH(uint64_t w, bool hMode, bool transparentIndex2, uint8_t out[16][4])
{
    int c[2][3];
    int distanceIndex;
    if (!hMode)
    {
        // Red is split around bit 58, which is the sign bit of the red difference and not part of
        // the colour.
        c[0][0] = Expand4(Bits(w, 60, 59) << 2 | Bits(w, 57, 56));
        c[0][1] = Expand4(Bits(w, 55, 52));
        c[0][2] = Expand4(Bits(w, 51, 48));
        c[1][0] = Expand4(Bits(w, 47, 44));
        c[1][1] = Expand4(Bits(w, 43, 40));
        c[1][2] = Expand4(Bits(w, 39, 36));
        distanceIndex = int(Bits(w, 35, 34) << 1 | Bits(w, 32, 32));
    }
    else
    {
        c[0][0] = Expand4(Bits(w, 62, 59));
        c[0][1] = Expand4(Bits(w, 58, 56) << 1 | Bits(w, 52, 52));
        c[0][2] = Expand4(Bits(w, 51, 51) << 3 | Bits(w, 49, 47));
        c[1][0] = Expand4(Bits(w, 46, 43));
        c[1][1] = Expand4(Bits(w, 42, 39));
        c[1][2] = Expand4(Bits(w, 38, 35));
        const int v0 = c[0][0] << 16 | c[0][1] << 8 | c[0][2];
        const int v1 = c[1][0] << 16 | c[1][1] << 8 | c[1][2];
        // H mode stores only two distance bits; the third is carried by the order of the two
        // colours. With bits 34 and 32 set and v0 >= v1 the index is 4 + 2 + 1 = 7, a distance of
        // 64.
        distanceIndex = int(Bits(w, 34, 34) << 2 | Bits(w, 32, 32) << 1) | (v0 >= v1 ? 1 : 0);
    }
    const int d = kDistanceTable[distanceIndex];
    int paint[4][3];
    for (int k = 0; k < 3; ++k)
    {
        if (!hMode)
        {
            // T mode keeps the first colour as it is and spreads the second into three; H mode
            // below spreads both colours into pairs.
            paint[0][k] = c[0][k];
            paint[1][k] = Clamp255(c[1][k] + d);
            paint[2][k] = c[1][k];
            paint[3][k] = Clamp255(c[1][k] - d);
        }
        else
        {
            paint[0][k] = Clamp255(c[0][k] + d);
            paint[1][k] = Clamp255(c[0][k] - d);
            paint[2][k] = Clamp255(c[1][k] + d);
            paint[3][k] = Clamp255(c[1][k] - d);
        }
    }
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const int i = PixelIndex(w, x, y);
            if (transparentIndex2 && i == 2)
                SetPixel(out, x, y, 0, 0, 0, 0);
            else
                SetPixel(out, x, y, paint[i][0], paint[i][1], paint[i][2], 255);
        }
    }
}

// Fits a colour plane through three colours: one at the block's origin, one four pixels to the
// right and one four pixels down. There are no pixel indices, and each pixel is opaque, in
// punchthrough blocks too.
void DecodePlanar(uint64_t w, uint8_t out[16][4])
{
    const int ro = Expand6(Bits(w, 62, 57));
    const int go = Expand7(Bits(w, 56, 56) << 6 | Bits(w, 54, 49));
    const int bo = Expand6(Bits(w, 48, 48) << 5 | Bits(w, 44, 43) << 3 | Bits(w, 41, 39));
    const int rh = Expand6(Bits(w, 38, 34) << 1 | Bits(w, 32, 32));
    const int gh = Expand7(Bits(w, 31, 25));
    const int bh = Expand6(Bits(w, 24, 19));
    const int rv = Expand6(Bits(w, 18, 13));
    const int gv = Expand7(Bits(w, 12, 6));
    const int bv = Expand6(Bits(w, 5, 0));
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            // The + 2 rounds before the division by 4. With ro = 0 and rh = 255, x = 3, y = 0
            // gives 767 >> 2 = 191. Clamping is needed because the far corner can leave the range:
            // ro = 255 with rh = rv = 0 gives -127 at x = y = 3.
            const int r = Clamp255((x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2);
            const int g = Clamp255((x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2);
            const int b = Clamp255((x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2);
            SetPixel(out, x, y, r, g, b, 255);
        }
    }
}
} // namespace

// Decodes one colour word into 16 RGBA pixels, always writing the whole scratch. Sums that leave
// the 5-bit range select the extra modes, so the order of the tests for red, green and blue is
// part of the format.
void DecodeETCBlockToRGBA(uint64_t w, bool punchthrough, uint8_t out[16][4])
{
    // Bit 33 has two meanings: without punchthrough it chooses differential over individual
    // colours; with it the block is differential in any case and a clear bit enables transparent
    // pixels.
    const bool bit33 = (w >> 33) & 1;
    const bool differential = punchthrough || bit33;
    const bool transparent = punchthrough && !bit33;
    int base[2][3];
    if (!differential)
    {
        base[0][0] = Expand4(Bits(w, 63, 60));
        base[1][0] = Expand4(Bits(w, 59, 56));
        base[0][1] = Expand4(Bits(w, 55, 52));
        base[1][1] = Expand4(Bits(w, 51, 48));
        base[0][2] = Expand4(Bits(w, 47, 44));
        base[1][2] = Expand4(Bits(w, 43, 40));
    }
    else
    {
        const int r = int(Bits(w, 63, 59)), g = int(Bits(w, 55, 51)), b = int(Bits(w, 47, 43));
        // The second colour is the first plus a signed difference of -4 to 3. Red 1 with
        // difference bits 5 gives 1 - 3 = -2, which is no valid colour and so marks T mode.
        const int r2 = r + SignExtend3(Bits(w, 58, 56));
        const int g2 = g + SignExtend3(Bits(w, 50, 48));
        const int b2 = b + SignExtend3(Bits(w, 42, 40));
        if (r2 < 0 || r2 > 31)
        {
            DecodeTOrH(w, false, transparent, out);
            return;
        }
        if (g2 < 0 || g2 > 31)
        {
            DecodeTOrH(w, true, transparent, out);
            return;
        }
        if (b2 < 0 || b2 > 31)
        {
            DecodePlanar(w, out);
            return;
        }
        // Expansion has to wait until after the range tests, since those work on the 5-bit sums.
        base[0][0] = Expand5(uint32_t(r));
        base[0][1] = Expand5(uint32_t(g));
        base[0][2] = Expand5(uint32_t(b));
        base[1][0] = Expand5(uint32_t(r2));
        base[1][1] = Expand5(uint32_t(g2));
        base[1][2] = Expand5(uint32_t(b2));
    }
    const int codeword[2] = {int(Bits(w, 39, 37)), int(Bits(w, 36, 34))};
    const bool flip = (w >> 32) & 1;
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            // With flip set the sub-blocks are the top and bottom halves, otherwise the left and
            // right halves.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int i = PixelIndex(w, x, y);
            if (transparent && i == 2)
            {
                SetPixel(out, x, y, 0, 0, 0, 0);
                continue;
            }
            // In a transparent block index 2 has already been handled, so the even index left is
            // 0, which takes the base colour unchanged. Indices 1 and 3 keep their table values.
            const int modifier = (transparent && (i & 1) == 0) ? 0 : kIntensityTable[codeword[sub]][i];
            SetPixel(out, x, y, Clamp255(base[sub][0] + modifier), Clamp255(base[sub][1] + modifier), Clamp255(base[sub][2] + modifier), 255);
        }
    }
}

// Decodes one 8-bit channel as base + modifier * multiplier. A multiplier of 0 leaves the whole
// block at the base value.
void DecodeEACBlock(uint64_t w, uint8_t out[16])
{
    const int base = int(Bits(w, 63, 56));
    const int multiplier = int(Bits(w, 55, 52));
    const int* modifiers = kEACModifiers[Bits(w, 51, 48)];
    // Indices run down the columns from the high end: pixel (0, 0) uses bits 47 to 45 and pixel
    // (3, 3) bits 2 to 0. Base 200, multiplier 4 and modifier 14 make 256, clamped to 255.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            out[y * 4 + x] = uint8_t(Clamp255(base + modifiers[(w >> (45 - 3 * y - 12 * x)) & 7] * multiplier));
}

// ---- Kernels -------------------------------------------------------------------

namespace
{
// Going through memcpy avoids alignment and aliasing trouble on the byte pointer; the 16-bit value
// lands in the host's byte order.
inline void EtcStore16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline uint16_t EtcLoad16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Averages each 2x2 quad of the scratch into its top-left 2x2.
void HalveScratch(uint8_t px[16][4])
{
    // The four channels are averaged separately and truncated, so 255, 255, 255 and 0 give 191.
    // Transparent pixels enter as black and darken the result. Scratch pixels outside the top-left
    // 2 x 2 are left stale.
    uint8_t half[4][4];
    for (int qy = 0; qy < 2; ++qy)
        for (int qx = 0; qx < 2; ++qx)
            for (int k = 0; k < 4; ++k)
                half[qy * 2 + qx][k] = uint8_t((px[(2 * qy) * 4 + 2 * qx][k] + px[(2 * qy) * 4 + 2 * qx + 1][k] +
                                                px[(2 * qy + 1) * 4 + 2 * qx][k] + px[(2 * qy + 1) * 4 + 2 * qx + 1][k]) / 4);
    for (int qy = 0; qy < 2; ++qy)
        for (int qx = 0; qx < 2; ++qx)
            std::memcpy(px[qy * 4 + qx], half[qy * 2 + qx], 4);
}

// The two KeepAlpha packings leave alpha bits already in the destination alone, so an alpha kernel
// has to supply them.
enum ColorPacking { kPackRGB565, kPackRGBA4444, kPackRGBA4444KeepAlpha, kPackRGBA32, kPackRGB32KeepAlpha };

// Decodes a colour word, optionally halves it, and packs the visible pixels. With Half off and a
// step of 2, the block's top-left 2 x 2 pixels are taken unfiltered.
template<bool Punchthrough, ColorPacking Packing, bool Half>
void ColorKernel(uint64_t word, uint8_t* dst, int pitch, int columns, int rows)
{
    uint8_t px[16][4];
    DecodeETCBlockToRGBA(word, Punchthrough, px);
    if constexpr (Half)
        HalveScratch(px);
    for (int y = 0; y < rows; ++y)
    {
        uint8_t* row = dst + size_t(y) * pitch;
        for (int x = 0; x < columns; ++x)
        {
            const uint8_t* c = px[y * 4 + x];
            // Red goes to the top bits and each channel is truncated: (255, 128, 0) becomes 31 <<
            // 11 | 32 << 5 = 0xFC00.
            if constexpr (Packing == kPackRGB565)
                EtcStore16(row + 2 * x, uint16_t((c[0] / 8) << 11 | (c[1] / 4) << 5 | (c[2] / 8)));
            else if constexpr (Packing == kPackRGBA4444)
                EtcStore16(row + 2 * x, uint16_t((c[0] >> 4) << 12 | (c[1] >> 4) << 8 | (c[2] >> 4) << 4 | (c[3] >> 4)));
            else if constexpr (Packing == kPackRGBA4444KeepAlpha)
                EtcStore16(row + 2 * x, uint16_t((c[0] >> 4) << 12 | (c[1] >> 4) << 8 | (c[2] >> 4) << 4 | (EtcLoad16(row + 2 * x) & 0xF)));
            else if constexpr (Packing == kPackRGBA32)
                std::memcpy(row + 4 * x, c, 4);
            else
                std::memcpy(row + 4 * x, c, 3);
        }
    }
}

// EAC channel kernels: `Step` bytes between pixels, channel at `Offset`;
// `Prefill` writes 0, 0, 0, 255 to the RGBA pixel first; `Alpha4444`
// writes the 16-bit word as alpha / 16.
template<int Step, int Offset, bool Prefill, bool Alpha4444, bool Half>
void ChannelKernel(uint64_t word, uint8_t* dst, int pitch, int columns, int rows)
{
    uint8_t v[16];
    DecodeEACBlock(word, v);
    if constexpr (Half)
    {
        // Only entries 0, 1, 4 and 5 are filled. That suffices because the Half kernels are chosen
        // only when the walk limits a block to two rows and two columns.
        uint8_t h[16];
        for (int qy = 0; qy < 2; ++qy)
            for (int qx = 0; qx < 2; ++qx)
                h[qy * 4 + qx] = uint8_t((v[2 * qy * 4 + 2 * qx] + v[2 * qy * 4 + 2 * qx + 1] + v[(2 * qy + 1) * 4 + 2 * qx] + v[(2 * qy + 1) * 4 + 2 * qx + 1]) / 4);
        std::memcpy(v, h, 16);
    }
    for (int y = 0; y < rows; ++y)
    {
        uint8_t* row = dst + size_t(y) * pitch;
        for (int x = 0; x < columns; ++x)
        {
            uint8_t* p = row + x * Step;
            // This store replaces the whole word and zeroes its colour bits, so it must come
            // before the colour kernel that merges into it.
            if constexpr (Alpha4444)
                EtcStore16(p, uint16_t(v[y * 4 + x] / 16));
            else
            {
                // Prefill belongs in the first kernel of a pair only; in the second it would erase
                // the channel just written.
                if constexpr (Prefill)
                {
                    p[0] = p[1] = p[2] = 0;
                    p[3] = 255;
                }
                p[Offset] = v[y * 4 + x];
            }
        }
    }
}

// Must stay the same test as the one in WalkBlocks: a halved scratch is valid only when blocks
// advance by 2 pixels.
bool IsHalf(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    return dstWidth < srcWidth || dstHeight < srcHeight;
}
} // namespace

void DecodeETCToRGB565(uint16_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    DecodeCompressedBlocks16(ReadBlockWord0, nullptr, ColorKernel<false, kPackRGB565, false>, nullptr, dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
}

void DecodeETCToRGBA32(uint32_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight, bool halfSize)
{
    // Asking for halfSize with a destination of full size has no effect, and the plain kernel is
    // used.
    const bool avg = halfSize && IsHalf(srcWidth, srcHeight, dstWidth, dstHeight);
    DecodeCompressedBlocks32(ReadBlockWord0, nullptr, avg ? ColorKernel<false, kPackRGBA32, true> : ColorKernel<false, kPackRGBA32, false>,
                             nullptr, dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
}

void DecodeETC2PunchthroughToRGBA4444(uint16_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    DecodeCompressedBlocks16(ReadBlockWord0, nullptr, ColorKernel<true, kPackRGBA4444, false>, nullptr, dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
}

void DecodeETC2PunchthroughToRGBA32(uint32_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight, bool halfSize)
{
    const bool avg = halfSize && IsHalf(srcWidth, srcHeight, dstWidth, dstHeight);
    DecodeCompressedBlocks32(ReadBlockWord0, nullptr, avg ? ColorKernel<true, kPackRGBA32, true> : ColorKernel<true, kPackRGBA32, false>,
                             nullptr, dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
}

void DecodeETC2RGBAToRGBA4444(uint16_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    // The first word is alpha and the second colour; the colour kernel reads the alpha nibble back
    // from the destination.
    DecodeCompressedBlocks16(ReadBlockWord0, ReadBlockWord1, ChannelKernel<2, 0, false, true, false>, ColorKernel<false, kPackRGBA4444KeepAlpha, false>,
                             dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
}

void DecodeETC2RGBAToRGBA32(uint32_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight, bool halfSize)
{
    const bool avg = halfSize && IsHalf(srcWidth, srcHeight, dstWidth, dstHeight);
    // Both kernels must be halved together, or alpha and colour would be sampled differently. Here
    // they write separate bytes: alpha byte 3, colour bytes 0 to 2.
    DecodeCompressedBlocks32(ReadBlockWord0, ReadBlockWord1,
                             avg ? ChannelKernel<4, 3, false, false, true> : ChannelKernel<4, 3, false, false, false>,
                             avg ? ColorKernel<false, kPackRGB32KeepAlpha, true> : ColorKernel<false, kPackRGB32KeepAlpha, false>,
                             dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
}

void DecodeEACRToR8(uint8_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    if (dst == nullptr || src == nullptr || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    // Repeats the geometry of WalkBlocks for one byte per pixel, where the row pitch is simply
    // dstWidth; a change to the stepping or clipping there has to be made here too.
    const int blocksX = (srcWidth + 3) / 4, blocksY = (srcHeight + 3) / 4;
    const bool half = IsHalf(srcWidth, srcHeight, dstWidth, dstHeight);
    const int step = half ? 2 : 4;
    for (int by = 0; by < blocksY; ++by)
    {
        const int y0 = by * step;
        if (y0 >= dstHeight)
            break;
        const int rows = dstHeight - y0 < step ? dstHeight - y0 : step;
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const int x0 = bx * step;
            if (x0 >= dstWidth)
                break;
            const int columns = dstWidth - x0 < step ? dstWidth - x0 : step;
            ChannelKernel<1, 0, false, false, false>(ReadBlockWord0(src + (size_t(by) * blocksX + bx) * 8), dst + size_t(y0) * dstWidth + x0, dstWidth, columns, rows);
        }
    }
}

void DecodeEACRToRGBA32(uint32_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    DecodeCompressedBlocks32(ReadBlockWord0, nullptr, ChannelKernel<4, 0, true, false, false>, nullptr, dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
}

void DecodeEACRGToRG16(uint16_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    // Red fills byte 0 and green byte 1 of each pixel, independent of the host's byte order.
    DecodeCompressedBlocks16(ReadBlockWord0, ReadBlockWord1, ChannelKernel<2, 0, false, false, false>, ChannelKernel<2, 1, false, false, false>,
                             dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
}

void DecodeEACRGToRGBA32(uint32_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    // The red kernel also sets green and blue to 0 and alpha to 255; the green kernel then
    // overwrites byte 1.
    DecodeCompressedBlocks32(ReadBlockWord0, ReadBlockWord1, ChannelKernel<4, 0, true, false, false>, ChannelKernel<4, 1, false, false, false>,
                             dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
}
