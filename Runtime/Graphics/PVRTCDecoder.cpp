/*
 * Turns PVRTC words into RGBA bytes. DecodePVRTC checks its arguments, then walks the word grid
 * one region at a time, a region being the texels between the centres of four neighbouring words.
 * For a region it finds the words by their twiddled index, unpacks their colours and modulation,
 * upscales colour A and colour B separately, and blends the two by the texel's weight. Neighbours
 * wrap round the grid, so the last column and row of regions also fill the image's first texels.
 * No state is kept between calls.
 */
#include "Runtime/Graphics/PVRTCDecoder.h"

namespace
{
// Smallest d with 2^d >= v: 4 gives 2, 5 gives 3, and both 0 and 1 give 0. The bound of 31 keeps
// the shift defined for 32 bits.
uint32_t PvrtcLog2Ceil(uint32_t v)
{
    uint32_t d = 0;
    while (d < 31 && (1u << d) < v)
        ++d;
    return d;
}

// Built byte by byte, so the result depends on neither the host's byte order nor the alignment of
// p.
uint32_t PvrtcReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// 8-bit channel after the shifts of the interpolation: the top bits repeat
// into the bits the shift left empty.
template<int kScale, int kColourShift, int kAlphaShift>
void PvrtcInterpolate(const int32_t p[4], const int32_t qMinusP[4], const int32_t r[4], const int32_t sMinusR[4], int x, int y, int32_t result[4])
{
    for (int c = 0; c < 4; ++c)
    {
        const int32_t top = x * qMinusP[c] + kScale * p[c];
        const int32_t bottom = kScale * r[c] + x * sMinusR[c];
        // The vertical factor is 4 in both modes because words are 4 texels high. In 4-bit mode a
        // full colour of 31 becomes 496 here, 248 after the shift, and 255 once 248 >> 5 = 7 is
        // added; a full alpha of 15 becomes 240, then 255.
        int32_t v = (bottom - top) * y + 4 * top;
        if (c < 3)
        {
            v >>= kColourShift;
            v += v >> 5;
        }
        else
        {
            v >>= kAlphaShift;
            v += v >> 4;
        }
        result[c] = v;
    }
}

// Modulation of the 2 x 2 words around one upscaling region: the weight
// (out of 8) of every texel, and which texels lose their alpha.
struct PvrtcModulation
{
    // Indexed [y][x] from the top left corner of word P. Four 4-bit words fill the first 8
    // columns, four 2-bit words all 16.
    int8_t weight[8][16];
    uint8_t punch[8][16];
    uint8_t mode[8][16];  // 2 bits: 0 stored, 1 both axes, 2 horizontal, 3 vertical
};

const int8_t kPvrtcWeights[4] = {0, 3, 5, 8};
const int8_t kPvrtcPunchWeights[4] = {0, 4, 4, 8};

// Writes one word's texels at (ox, oy) of m, taking the bits from the lowest up, row by row. The
// mode flag is the low bit of the colour half, which is why PVRTCUnpackColours masks it out of
// colour A.
void PvrtcUnpackModulation(const uint8_t* word, bool twoBits, int ox, int oy, PvrtcModulation& m)
{
    uint32_t bits = PvrtcReadLE32(word);
    const bool modeFlag = (PvrtcReadLE32(word + 4) & 1) != 0;
    if (!twoBits)
    {
        const int8_t* table = modeFlag ? kPvrtcPunchWeights : kPvrtcWeights;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x, bits >>= 2)
            {
                m.weight[oy + y][ox + x] = table[bits & 3];
                m.punch[oy + y][ox + x] = modeFlag && (bits & 3) == 2;
                m.mode[oy + y][ox + x] = 0;
            }
        return;
    }
    if (!modeFlag)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x, bits >>= 1)
            {
                m.weight[oy + y][ox + x] = (bits & 1) ? 8 : 0;
                m.punch[oy + y][ox + x] = 0;
                m.mode[oy + y][ox + x] = 0;
            }
        return;
    }
    // Interpolated: half the texels store two bits (a checkerboard); the
    // first texel's low bit picks the averaging of the others, and for
    // one-axis averaging the centre texel's low bit picks the axis.
    uint8_t fillMode = 1;
    // Has to be tested before bit 0 is overwritten below.
    if (bits & 1)
    {
        fillMode = (bits & (1u << 20)) ? 3 : 2;
        // The centre texel (4, 2) is the eleventh stored one and owns bits 20 and 21. With bit 20
        // spent on the axis, bit 21 is copied down, which leaves index 0 or 3 and so weight 0 or
        // 8.
        bits = (bits & ~(1u << 20)) | ((bits >> 1) & (1u << 20));
    }
    // Texel (0, 0) gave up its low bit in the same way and is limited to weights 0 and 8 too.
    bits = (bits & ~1u) | ((bits >> 1) & 1u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            m.punch[oy + y][ox + x] = 0;
            if (((x ^ y) & 1) == 0)
            {
                m.weight[oy + y][ox + x] = kPvrtcWeights[bits & 3];
                m.mode[oy + y][ox + x] = 0;
                bits >>= 2;
            }
            else
            {
                // A placeholder: PvrtcWeightAt averages later, when all four words are unpacked,
                // because a neighbour can lie in another word.
                m.weight[oy + y][ox + x] = 0;
                m.mode[oy + y][ox + x] = fillMode;
            }
        }
}

// An averaged texel has odd x + y and its neighbours even. Words are 8 x 4, so the checkerboard
// runs on across word borders and the averages meet stored weights, not placeholders. Callers must
// stay off the array's edge; in 2-bit mode DecodePVRTC asks for x 4 to 11 and y 2 to 5. Weights 8,
// 8, 3 and 5 give (24 + 2) / 4 = 6.
int PvrtcWeightAt(const PvrtcModulation& m, int x, int y)
{
    switch (m.mode[y][x])
    {
        case 1:
            return (m.weight[y - 1][x] + m.weight[y + 1][x] + m.weight[y][x - 1] + m.weight[y][x + 1] + 2) / 4;
        case 2:
            return (m.weight[y][x - 1] + m.weight[y][x + 1] + 1) / 2;
        case 3:
            return (m.weight[y - 1][x] + m.weight[y + 1][x] + 1) / 2;
        default:
            return m.weight[y][x];
    }
}
} // namespace

// In a grid of 8 x 4 words d is 2. x = 5 keeps its low bit at bit 0 and moves its remaining 1 to
// bit 4, giving 17; y = 3 gives 10; the word is number 17 | 10 = 27.
uint32_t PVRTCTwiddleX(uint32_t widthWords, uint32_t heightWords, uint32_t x)
{
    const uint32_t d = PvrtcLog2Ceil(widthWords < heightWords ? widthWords : heightWords);
    uint32_t out = 0;
    for (uint32_t k = 0; k < d; ++k)
        out |= ((x >> k) & 1u) << (2 * k);
    // d < 16 keeps the shift by 2 * d below the 32 bits of the type.
    if (widthWords >= heightWords && d < 16)
        out |= (x >> d) << (2 * d);
    return out;
}

uint32_t PVRTCTwiddleY(uint32_t widthWords, uint32_t heightWords, uint32_t y)
{
    const uint32_t d = PvrtcLog2Ceil(widthWords < heightWords ? widthWords : heightWords);
    uint32_t out = 0;
    for (uint32_t k = 0; k < d; ++k)
        out |= ((y >> k) & 1u) << (2 * k + 1);
    // Strict, where PVRTCTwiddleX has >=, so that for one grid only one of the two functions adds
    // the upper bits.
    if (heightWords > widthWords && d < 16)
        out |= (y >> d) << (2 * d);
    return out;
}

void PVRTCUnpackColours(const uint8_t* word, int32_t colours[2][4])
{
    const uint32_t colourData = PvrtcReadLE32(word + 4);
    const uint32_t a = colourData & 0xFFFEu, b = colourData >> 16;
    if (a & 0x8000u)
    {
        colours[0][0] = int32_t((a >> 10) & 31);
        colours[0][1] = int32_t((a >> 5) & 31);
        // Colour A has four blue bits, one fewer than B. The top one repeats into bit 0, so 0x1E
        // widens to 31 and 0x10 to 17.
        colours[0][2] = int32_t((a & 0x1E) | ((a & 0x1E) >> 4));
        colours[0][3] = 15;
    }
    else
    {
        const uint32_t r = (a >> 8) & 15, g = (a >> 4) & 15, bl = (a >> 1) & 7;
        colours[0][0] = int32_t((r << 1) | (r >> 3));
        colours[0][1] = int32_t((g << 1) | (g >> 3));
        colours[0][2] = int32_t((bl << 2) | (bl >> 1));
        // Three alpha bits are doubled, so the highest value is 14 and stays below the 15 of an
        // opaque colour.
        colours[0][3] = int32_t(((a >> 12) & 7) << 1);
    }
    if (b & 0x8000u)
    {
        colours[1][0] = int32_t((b >> 10) & 31);
        colours[1][1] = int32_t((b >> 5) & 31);
        colours[1][2] = int32_t(b & 31);
        colours[1][3] = 15;
    }
    else
    {
        const uint32_t r = (b >> 8) & 15, g = (b >> 4) & 15, bl = b & 15;
        colours[1][0] = int32_t((r << 1) | (r >> 3));
        colours[1][1] = int32_t((g << 1) | (g >> 3));
        colours[1][2] = int32_t((bl << 1) | (bl >> 3));
        colours[1][3] = int32_t(((b >> 12) & 7) << 1);
    }
}

void PVRTCInterpolate4bpp(const int32_t p[4], const int32_t qMinusP[4], const int32_t r[4], const int32_t sMinusR[4], int x, int y, int32_t result[4])
{
    PvrtcInterpolate<4, 1, 0>(p, qMinusP, r, sMinusR, x, y, result);
}

void PVRTCInterpolate2bpp(const int32_t p[4], const int32_t qMinusP[4], const int32_t r[4], const int32_t sMinusR[4], int x, int y, int32_t result[4])
{
    PvrtcInterpolate<8, 2, 1>(p, qMinusP, r, sMinusR, x, y, result);
}

void PVRTCWordGrid(int width, int height, bool twoBits, int& wordsX, int& wordsY)
{
    wordsX = (twoBits ? width / 8 : width / 4);
    wordsY = height / 4;
    // A 4 x 4 image in 4-bit mode divides to one word but counts as 2 x 2, so PVRTCImageBytes asks
    // for 32 bytes.
    if (wordsX < 2)
        wordsX = 2;
    if (wordsY < 2)
        wordsY = 2;
}

uint64_t PVRTCImageBytes(int width, int height, bool twoBits)
{
    if (width <= 0 || height <= 0)
        return 0;
    int wx = 0, wy = 0;
    PVRTCWordGrid(width, height, twoBits, wx, wy);
    return uint64_t(wx) * uint64_t(wy) * 8;
}

bool DecodePVRTC(const uint8_t* source, size_t sourceSize, int width, int height, bool twoBits, uint8_t* destination, int dstWidth, int dstHeight)
{
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return false;
    // Twiddled indices of grids this large no longer fit 32 bits.
    if (width > 65536 || height > 65536 || PVRTCImageBytes(width, height, twoBits) > sourceSize)
        return false;
    int wordsX = 0, wordsY = 0;
    PVRTCWordGrid(width, height, twoBits, wordsX, wordsY);
    // The format is defined for power-of-two grids only; on others the
    // Morton order addresses words past the grid.
    if ((wordsX & (wordsX - 1)) != 0 || (wordsY & (wordsY - 1)) != 0)
        return false;
    const int ww = twoBits ? 8 : 4;
    const int gridW = wordsX * ww, gridH = wordsY * 4;
    const int limitW = width < dstWidth ? width : dstWidth;
    const int limitH = height < dstHeight ? height : dstHeight;
    const size_t pitch = size_t(dstWidth) * 4;
    auto wordAt = [&](int x, int y) {
        return source + size_t(PVRTCTwiddleX(uint32_t(wordsX), uint32_t(wordsY), uint32_t(x)) |
                               PVRTCTwiddleY(uint32_t(wordsX), uint32_t(wordsY), uint32_t(y))) * 8;
    };
    // Reused from region to region: the four unpack calls overwrite the whole part that
    // PvrtcWeightAt reads.
    PvrtcModulation mod;
    for (int by = 0; by < wordsY; ++by)
    {
        for (int bx = 0; bx < wordsX; ++bx)
        {
            // The region between the centres of the four words P Q / R S.
            const int originX = bx * ww + ww / 2, originY = by * 4 + 2;
            // Regions without a wanted texel are skipped before any unpacking. When the limits
            // equal the grid, every region is needed and the search is left out.
            bool anyVisible = limitW == gridW && limitH == gridH;
            for (int j = 0; j < 4 && !anyVisible; ++j)
                for (int i = 0; i < ww && !anyVisible; ++i)
                    anyVisible = (originX + i) % gridW < limitW && (originY + j) % gridH < limitH;
            if (!anyVisible)
                continue;
            const int x1 = (bx + 1) % wordsX, y1 = (by + 1) % wordsY;
            const uint8_t* words[4] = {wordAt(bx, by), wordAt(x1, by), wordAt(bx, y1), wordAt(x1, y1)};
            int32_t colours[4][2][4];
            for (int w = 0; w < 4; ++w)
            {
                PVRTCUnpackColours(words[w], colours[w]);
                PvrtcUnpackModulation(words[w], twoBits, (w & 1) * ww, (w >> 1) * 4, mod);
            }
            int32_t qMinusP[2][4], sMinusR[2][4];
            for (int k = 0; k < 2; ++k)
                for (int c = 0; c < 4; ++c)
                {
                    qMinusP[k][c] = colours[1][k][c] - colours[0][k][c];
                    sMinusR[k][c] = colours[3][k][c] - colours[2][k][c];
                }
            for (int j = 0; j < 4; ++j)
            {
                // One subtraction is enough, as origin plus offset stays below twice the grid
                // size.
                const int ty = originY + j < gridH ? originY + j : originY + j - gridH;
                if (ty >= limitH)
                    continue;
                uint8_t* row = destination + size_t(ty) * pitch;
                for (int i = 0; i < ww; ++i)
                {
                    const int tx = originX + i < gridW ? originX + i : originX + i - gridW;
                    if (tx >= limitW)
                        continue;
                    int32_t a[4], b[4];
                    if (twoBits)
                    {
                        PVRTCInterpolate2bpp(colours[0][0], qMinusP[0], colours[2][0], sMinusR[0], i, j, a);
                        PVRTCInterpolate2bpp(colours[0][1], qMinusP[1], colours[2][1], sMinusR[1], i, j, b);
                    }
                    else
                    {
                        PVRTCInterpolate4bpp(colours[0][0], qMinusP[0], colours[2][0], sMinusR[0], i, j, a);
                        PVRTCInterpolate4bpp(colours[0][1], qMinusP[1], colours[2][1], sMinusR[1], i, j, b);
                    }
                    // mod starts at P's corner but the region at P's centre, hence the half word
                    // added.
                    const int mx = i + ww / 2, my = j + 2;
                    // With a = 0, b = 255 and m = 3 the blend below gives 765 >> 3 = 95.
                    const int m = PvrtcWeightAt(mod, mx, my);
                    uint8_t* out = row + size_t(tx) * 4;
                    // Weight 0 is colour A, 8 colour B.
                    for (int c = 0; c < 4; ++c)
                        out[c] = uint8_t(((b[c] - a[c]) * m + a[c] * 8) >> 3);
                    // Must follow the blend, which has just written a mixed alpha; the colour
                    // keeps its even mix.
                    if (mod.punch[my][mx])
                        out[3] = 0;
                }
            }
        }
    }
    return true;
}
