/*
 * Describes pixel formats through tables built at compile time and answers questions about them.
 * BuildTable fills one row per GraphicsFormat value, BuildNames derives the display names from
 * those rows, and the query functions read rows through Row. kTexFormats and kRTFormats lead from
 * the older texture and render-texture numbers to graphics formats, while the rows hold the way
 * back, so the two directions have to be changed together. The size functions and the image
 * conversion at the end build on these lookups.
 */
#include "Runtime/Graphics/TextureFormat.h"

#include <cstddef>
#include <initializer_list>

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecompression.h"
#include "Runtime/Graphics/ImagePixels.h"

// The project's colour space (1 linear), from the player settings.
int GetActiveColorSpace();

namespace
{
using GF = GraphicsFormat;

// Gives a row its neutral state: a 1x1x1 block, no fallback, no alpha format, no older numbers and
// an empty text. BuildTable then overwrites only what differs.
struct RowBuilder
{
    FormatDesc d{};
    constexpr RowBuilder(uint8_t blockSize, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, uint8_t color, uint8_t alpha, uint32_t flags)
    {
        d.blockSize = blockSize;
        d.blockWidth = d.blockHeight = d.blockDepth = 1;
        d.components[0] = c0;
        d.components[1] = c1;
        d.components[2] = c2;
        d.components[3] = c3;
        d.fallbackFormat = kFormatNone;
        d.alphaFormat = kFormatNone;
        d.textureFormat = kTexFormatNone;
        d.renderTextureFormat = kRTFormatCount;
        d.colorComponents = color;
        d.alphaComponents = alpha;
        d.text = "";
        d.flags = flags;
    }
};

struct Table
{
    // The index is the GraphicsFormat value itself, so rows can't be moved without changing the
    // enum and the number lists in this file.
    FormatDesc rows[kGraphicsFormatCount];
};

// Entries below 4 pick a letter of RGBA when a name is built, so {2, 1, 0, 3} reads BGRA. Entries
// 4 and 5 name no channel and print nothing.
constexpr uint32_t kR[4] = {0, 4, 4, 5};
constexpr uint32_t kRG[4] = {0, 1, 4, 5};
constexpr uint32_t kRGB[4] = {0, 1, 2, 5};
constexpr uint32_t kRGBA[4] = {0, 1, 2, 3};
constexpr uint32_t kBGR[4] = {2, 1, 0, 5};
constexpr uint32_t kBGRA[4] = {2, 1, 0, 3};
constexpr uint32_t kARGB[4] = {3, 0, 1, 2};

// Replaces the whole row, including text, fallback and older numbers. Anything special about a row
// must therefore be assigned after its Set call.
constexpr void Set(FormatDesc& d, uint8_t blockSize, const uint32_t* comps, uint8_t color, uint8_t alpha, uint32_t flags)
{
    d = RowBuilder(blockSize, comps[0], comps[1], comps[2], comps[3], color, alpha, flags).d;
}

// Fills the rows in blocks of neighbouring numbers, with the older texture and render-texture
// numbers assigned last for most rows. Fallbacks form short chains that FindSupportedFormat walks;
// none of them may lead back into itself.
constexpr Table BuildTable()
{
    Table t{};
    FormatDesc* r = t.rows;
    // Row 0: nothing.
    Set(r[0], 0, kR, 0, 0, 0);
    // Row 0 also answers for numbers out of range. Its zero block sizes make the size queries
    // return 0, and the block width of 0 is what GetRowSize tests before dividing.
    r[0].components[0] = 4;
    r[0].blockWidth = r[0].blockHeight = r[0].blockDepth = 0;

    // The grid: four component counts within each group of type and width.
    struct Group { uint32_t first; uint8_t bytes; uint32_t flags; };
    const Group groups[] = {
        {1, 1, 0x1C}, {5, 1, 0x18}, {9, 1, 0x28}, {13, 1, 0x50}, {17, 1, 0x60},
        {21, 2, 0x18}, {25, 2, 0x28}, {29, 2, 0x50}, {33, 2, 0x60},
        {37, 4, 0x50}, {41, 4, 0x60}, {45, 2, 0xA0}, {49, 4, 0xA0},
    };
    const uint32_t* gridComps[4] = {kR, kRG, kRGB, kRGBA};
    const uint8_t gridColor[4] = {1, 2, 3, 3};
    for (const Group& g : groups)
    {
        const GF rgba = GF(g.first + 3);
        // k adds one component at a time. In the group that starts at 5, k = 2 gives row 7 with 3
        // bytes and no alpha, and k = 3 gives row 8 with 4 bytes, three colour components and one
        // alpha.
        for (uint32_t k = 0; k < 4; ++k)
        {
            FormatDesc& d = r[g.first + k];
            Set(d, uint8_t((k + 1) * g.bytes), gridComps[k], gridColor[k], k == 3 ? 1 : 0, g.flags);
            // The narrower rows fall back to the four-component row of their group, so 5, 6 and 7
            // all lead to 8. The four-component row ends the chain.
            d.fallbackFormat = k < 3 ? rgba : kFormatNone;
            // The two groups of 4-byte integers get no fallback at all.
            if (g.first == 37 || g.first == 41)
                d.fallbackFormat = kFormatNone;
            d.alphaFormat = rgba;
        }
    }
    // The loop left this four-component row without a fallback; now it leads to the wider float
    // format. BC6H, which falls back to 48, gains a second step this way.
    r[48].fallbackFormat = kFormatR32G32B32A32_SFloat;
    // Added after the loop because Set would have overwritten the flag.
    for (int i : {4, 8, 48, 52})
        r[i].flags |= FormatFlagUsage7WhenRenderable;

    // Luminance and alpha.
    const uint32_t kLum[4] = {4, 4, 4, 0};
    Set(r[53], 1, kLum, 1, 0, 0x18);
    r[53].fallbackFormat = kFormatR8G8B8A8_UNorm;
    r[53].alphaFormat = kFormatR8G8B8A8_UNorm;
    Set(r[54], 1, kLum, 0, 1, 0x18);
    r[54].fallbackFormat = kFormatR8G8B8A8_UNorm;
    r[54].alphaFormat = kFormatA8_UNorm;
    Set(r[55], 2, kLum, 0, 1, 0x18);
    r[55].fallbackFormat = kFormatA8_UNorm;
    r[55].alphaFormat = kFormatA16_UNorm;

    // BGR and BGRA in the five 8-bit types.
    const uint32_t bgrFlags[5] = {0x1C, 0x18, 0x28, 0x50, 0x60};
    for (uint32_t t5 = 0; t5 < 5; ++t5)
    {
        // Each of the five types owns two rows here and four in the grid. For t5 = 1 these are 58
        // and 59, with the grid group starting at 5, so BGR falls back to row 7 and BGRA to row 8.
        const uint32_t bgr = 56 + 2 * t5, bgra = bgr + 1;
        const uint32_t gridFirst = 1 + 4 * t5;
        Set(r[bgr], 3, kBGR, 3, 0, bgrFlags[t5]);
        Set(r[bgra], 4, kBGRA, 3, 1, bgrFlags[t5]);
        r[bgr].fallbackFormat = GF(gridFirst + 2);
        r[bgra].fallbackFormat = GF(gridFirst + 3);
        r[bgr].alphaFormat = r[bgra].alphaFormat = GF(bgra);
    }
    r[57].flags |= FormatFlagUsage7WhenRenderable;

    // 16-bit packed colour.
    struct Packed { const char* text; const uint32_t* comps; uint8_t alpha; uint32_t fallback; uint32_t alphaFormat; };
    // Fallbacks step towards plainer layouts: row 72 leads to 71, then 70, then 8. The last column
    // is the row that stands in when alpha is needed.
    const Packed packed[7] = {
        {"RGBA4", kRGBA, 1, 8, 66}, {"BGRA4", kBGRA, 1, 66, 67}, {"R5G6B5", kRGB, 0, 7, 66},
        {"B5G6B5", kBGR, 0, 68, 67}, {"RGB5A1", kRGBA, 1, 8, 66}, {"BGR5A1", kBGRA, 1, 70, 67},
        {"A1RGB5", kARGB, 1, 71, 66},
    };
    for (uint32_t i = 0; i < 7; ++i)
    {
        FormatDesc& d = r[66 + i];
        Set(d, 2, packed[i].comps, 3, packed[i].alpha, 0x101A);
        d.text = packed[i].text;
        d.fallbackFormat = GF(packed[i].fallback);
        d.alphaFormat = GF(packed[i].alphaFormat);
    }

    // Shared exponent and 11/11/10 float.
    Set(r[73], 4, kRGB, 3, 0, 0x92);
    r[73].text = "RGB9E5";
    Set(r[74], 4, kRGB, 3, 0, 0x92);
    r[74].text = "RG11B10";
    for (int i : {73, 74})
    {
        r[i].fallbackFormat = kFormatR16G16B16_SFloat;
        r[i].alphaFormat = kFormatR16G16B16A16_SFloat;
    }

    // 10-bit and extended-range formats.
    struct TenBit { const char* text; const uint32_t* comps; uint8_t size; uint8_t alpha; uint32_t flags; };
    // The rows run from 75 to 86 in this order. The assignments after the loop rely on it, for
    // instance when 78 to 80 fall back to 75 to 77.
    const TenBit tenBit[12] = {
        {"RGB10A2", kRGBA, 4, 1, 0x1A}, {"RGB10A2", kRGBA, 4, 1, 0x52}, {"RGB10A2", kRGBA, 4, 1, 0x62},
        {"BGR10A2", kBGRA, 4, 1, 0x1A}, {"BGR10A2", kBGRA, 4, 1, 0x52}, {"BGR10A2", kBGRA, 4, 1, 0x62},
        {"BGR10A2XR", kBGRA, 4, 1, 0x1E}, {"BGR10A2XR", kBGRA, 4, 1, 0x1A},
        {"BGR10XR", kBGR, 4, 0, 0x1E}, {"BGR10XR", kBGR, 4, 0, 0x1A},
        {"BGRA10XR", kBGRA, 8, 1, 0x1E}, {"BGRA10XR", kBGRA, 8, 1, 0x1A},
    };
    for (uint32_t i = 0; i < 12; ++i)
    {
        FormatDesc& d = r[75 + i];
        Set(d, tenBit[i].size, tenBit[i].comps, 3, tenBit[i].alpha, tenBit[i].flags);
        d.text = tenBit[i].text;
        d.alphaFormat = GF(75 + i);
    }
    r[78].fallbackFormat = GF(75);
    r[79].fallbackFormat = GF(76);
    r[80].fallbackFormat = GF(77);
    // The two BGR10XR rows have no alpha, so they point to the BGRA10XR rows with the same flags
    // instead of to themselves.
    r[83].alphaFormat = GF(85);
    r[84].alphaFormat = GF(86);

    // ARGB memory order.
    Set(r[87], 4, kARGB, 3, 1, 0x1C);
    Set(r[88], 4, kARGB, 3, 1, 0x18);
    Set(r[89], 16, kARGB, 3, 1, 0xA0);
    r[87].fallbackFormat = kFormatR8G8B8A8_SRGB;
    r[88].fallbackFormat = kFormatR8G8B8A8_UNorm;
    r[89].fallbackFormat = kFormatR32G32B32A32_SFloat;
    for (int i : {87, 88, 89})
        r[i].alphaFormat = GF(i);
    r[87].textureFormat = r[88].textureFormat = kTexFormatARGB32;
    r[89].textureFormat = kTexFormatARGBFloat;

    // Depth and stencil.
    struct Depth { const char* text; uint8_t size; uint8_t color; uint32_t flags; };
    // Combined depth and stencil rows count two components, the others one. The texts already
    // contain the number type, which is why BuildNames adds no suffix to depth and stencil rows.
    const Depth depth[6] = {
        {"D16 UNorm", 2, 1, 0x10A}, {"D24 UNorm", 3, 1, 0x10A}, {"D24 UNorm S8 UInt", 4, 2, 0x30A},
        {"D32 SFloat", 4, 1, 0x182}, {"D32 SFloat S8 UInt", 8, 2, 0x382}, {"S8 UInt", 1, 1, 0x242},
    };
    for (uint32_t i = 0; i < 6; ++i)
    {
        FormatDesc& d = r[90 + i];
        Set(d, depth[i].size, depth[i].color == 2 ? kRG : kR, depth[i].color, 0, depth[i].flags);
        d.text = depth[i].text;
    }

    // Compressed rows.
    enum Enc : uint32_t { S = 0x1D, U = 0x19, SN = 0x29, UF = 0x91, SF = 0xA1 };
    // size is the bytes of one block and bw x bh its pixels. PVRTC 2BPP has 32 bytes for 16x8
    // pixels, which is 256 bits over 128 pixels, or 2 bits each.
    struct Compressed { const char* text; const uint32_t* comps; uint8_t size; uint8_t bw; uint8_t bh; uint32_t flags; uint32_t fallback; uint32_t alphaFormat; };
    const Compressed comp[45] = {
        {"DXT1", kRGB, 8, 4, 4, S, 4, 100}, {"DXT1", kRGB, 8, 4, 4, U, 8, 101},
        {"DXT3", kRGBA, 16, 4, 4, S, 4, 98}, {"DXT3", kRGBA, 16, 4, 4, U, 8, 99},
        {"DXT5", kRGBA, 16, 4, 4, S, 4, 100}, {"DXT5", kRGBA, 16, 4, 4, U, 8, 101},
        {"BC4", kR, 8, 4, 4, U, 8, 0}, {"BC4", kR, 8, 4, 4, SN, 12, 0},
        {"BC5", kRG, 16, 4, 4, U, 8, 0}, {"BC5", kRG, 16, 4, 4, SN, 12, 0},
        {"BC6H", kRGB, 16, 4, 4, UF, 48, 0}, {"BC6H", kRGB, 16, 4, 4, SF, 48, 0},
        {"BC7", kRGBA, 16, 4, 4, S, 4, 108}, {"BC7", kRGBA, 16, 4, 4, U, 8, 109},
        {"PVRTC 2BPP", kRGB, 32, 16, 8, S | 0x400, 4, 114}, {"PVRTC 2BPP", kRGB, 32, 16, 8, U | 0x400, 8, 115},
        {"PVRTC 4BPP", kRGB, 32, 8, 8, S | 0x400, 4, 116}, {"PVRTC 4BPP", kRGB, 32, 8, 8, U | 0x400, 8, 117},
        {"PVRTC 2BPP", kRGBA, 32, 16, 8, S | 0x400, 4, 114}, {"PVRTC 2BPP", kRGBA, 32, 16, 8, U | 0x400, 8, 115},
        {"PVRTC 4BPP", kRGBA, 32, 8, 8, S | 0x400, 4, 116}, {"PVRTC 4BPP", kRGBA, 32, 8, 8, U | 0x400, 8, 117},
        {"ETC", kRGB, 8, 4, 4, U | 0x400, 8, 124},
        {"ETC2", kRGB, 8, 4, 4, S | 0x400, 4, 123}, {"ETC2", kRGB, 8, 4, 4, U | 0x400, 8, 124},
        {"ETC2 punchthrough", kRGBA, 8, 4, 4, S | 0x400, 4, 123}, {"ETC2 punchthrough", kRGBA, 8, 4, 4, U | 0x400, 8, 124},
        {"ETC2", kRGBA, 16, 4, 4, S | 0x400, 4, 123}, {"ETC2", kRGBA, 16, 4, 4, U | 0x400, 8, 124},
        {"EAC", kR, 8, 4, 4, U | 0x400, 5, 0}, {"EAC", kR, 8, 4, 4, SN | 0x400, 10, 0},
        {"EAC", kRG, 16, 4, 4, U | 0x400, 6, 0}, {"EAC", kRG, 16, 4, 4, SN | 0x400, 10, 0},
        {"ASTC4X4", kRGBA, 16, 4, 4, S, 4, 129}, {"ASTC4X4", kRGBA, 16, 4, 4, U, 8, 130},
        {"ASTC5X5", kRGBA, 16, 5, 5, S, 4, 131}, {"ASTC5X5", kRGBA, 16, 5, 5, U, 8, 132},
        {"ASTC6X6", kRGBA, 16, 6, 6, S, 4, 133}, {"ASTC6X6", kRGBA, 16, 6, 6, U, 8, 134},
        {"ASTC8X8", kRGBA, 16, 8, 8, S, 4, 135}, {"ASTC8X8", kRGBA, 16, 8, 8, U, 8, 136},
        {"ASTC10X10", kRGBA, 16, 10, 10, S, 4, 137}, {"ASTC10X10", kRGBA, 16, 10, 10, U, 8, 138},
        {"ASTC12X12", kRGBA, 16, 12, 12, S, 4, 139}, {"ASTC12X12", kRGBA, 16, 12, 12, U, 8, 140},
    };
    for (uint32_t i = 0; i < 45; ++i)
    {
        const Compressed& c = comp[i];
        FormatDesc& d = r[96 + i];
        // The component count is taken from which array the entry points to, so an entry has to
        // use one of the shared arrays. RGB and RGBA both count three colours; alpha is counted
        // separately.
        const uint8_t color = c.comps == kR ? 1 : c.comps == kRG ? 2 : 3;
        Set(d, c.size, c.comps, color, c.comps == kRGBA ? 1 : 0, c.flags);
        d.blockWidth = c.bw;
        d.blockHeight = c.bh;
        d.text = c.text;
        d.fallbackFormat = GF(c.fallback);
        d.alphaFormat = GF(c.alphaFormat);
    }

    // YUV rows.
    for (int i : {141, 146})
    {
        // Set gives a 1x1x1 block and kR's first channel, so both are corrected afterwards. With
        // no flags these rows belong to no number type.
        Set(r[i], 2, kR, 3, 0, 0);
        r[i].components[0] = 4;
        r[i].blockWidth = r[i].blockHeight = r[i].blockDepth = 2;
    }
    r[141].textureFormat = kTexFormatYUY2;
    r[146].renderTextureFormat = kRTFormatVideo;

    // Placeholder rows of the render-texture formats Default, DefaultHDR,
    // Depth and ShadowMap.
    const uint32_t placeholderFlags[4] = {0x1A, 0x1A, 0x11A, 0x11A};
    const RenderTextureFormat placeholderRT[4] = {kRTFormatDefault, kRTFormatDefaultHDR, kRTFormatDepth, kRTFormatShadowMap};
    for (uint32_t i = 0; i < 4; ++i)
    {
        FormatDesc& d = r[142 + i];
        // These rows borrow the 16-bit RGBA4 layout and differ in flags and render-texture number.
        // The first two are their own alpha format; the depth and shadow map rows have none.
        Set(d, 2, kRGBA, 3, 1, placeholderFlags[i]);
        d.text = "RGBA4";
        d.textureFormat = kTexFormatRGBA4444;
        d.fallbackFormat = kFormatR4G4B4A4_UNormPack16;
        d.renderTextureFormat = placeholderRT[i];
        d.alphaFormat = i < 2 ? GF(142 + i) : kFormatNone;
    }

    // Older numbers.
    struct Pair { uint32_t row; int32_t value; };
    // Several rows may share one older number, mostly an sRGB and a linear row: 4 and 8 both give
    // texture format 4. The colour space is therefore lost on the way to the older number.
    const Pair texFormats[] = {
        {1, 63}, {5, 63}, {2, 62}, {6, 62}, {3, 3}, {7, 3}, {4, 4}, {8, 4}, {21, 9}, {45, 15}, {46, 16},
        {48, 17}, {49, 18}, {50, 19}, {51, 23}, {52, 20}, {54, 1}, {56, 8}, {58, 8}, {57, 14}, {59, 14},
        {66, 13}, {67, 2}, {69, 7}, {73, 22}, {96, 10}, {97, 10}, {98, 11}, {99, 11}, {100, 12}, {101, 12},
        {102, 26}, {104, 27}, {106, 24}, {108, 25}, {109, 25}, {110, 30}, {111, 30}, {112, 32}, {113, 32},
        {114, 31}, {115, 31}, {116, 33}, {117, 33}, {118, 34}, {119, 45}, {120, 45}, {121, 46}, {122, 46},
        {123, 47}, {124, 47}, {125, 41}, {126, 42}, {127, 43}, {128, 44},
    };
    for (const Pair& p : texFormats)
        r[p.row].textureFormat = TextureFormat(p.value);
    for (uint32_t i = 0; i < 12; ++i)
        r[129 + i].textureFormat = TextureFormat(48 + i / 2);
    const Pair rtFormats[] = {
        {1, 16}, {5, 16}, {2, 25}, {6, 25}, {4, 0}, {8, 0}, {21, 28}, {22, 23}, {24, 10}, {32, 24},
        {41, 19}, {42, 18}, {44, 17}, {45, 15}, {46, 13}, {48, 2}, {49, 14}, {50, 12}, {52, 11},
        {57, 20}, {59, 20}, {67, 5}, {69, 4}, {71, 6}, {74, 22}, {75, 8}, {78, 8}, {84, 27}, {86, 26},
    };
    for (const Pair& p : rtFormats)
        r[p.row].renderTextureFormat = RenderTextureFormat(p.value);
    return t;
}

constexpr Table kTable = BuildTable();

// Display names, built from the table at compile time.
constexpr size_t kNameLength = 48;
struct NameTable
{
    char names[kGraphicsFormatCount][kNameLength];
};

constexpr void Append(char* out, size_t& n, const char* s)
{
    // Stops at 47 characters, so the terminating zero fits and a longer name is cut instead of
    // overrunning the array.
    while (*s != 0 && n + 1 < kNameLength)
        out[n++] = *s++;
}

constexpr void AppendNumber(char* out, size_t& n, uint32_t v)
{
    char digits[12] = {};
    int count = 0;
    // Digits come out last first and are copied back in reverse: 128 is gathered as 8, 2, 1. The
    // do loop makes 0 print one digit, and 12 places hold the 10 digits a uint32_t can have.
    do
    {
        digits[count++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (count > 0 && n + 1 < kNameLength)
        out[n++] = digits[--count];
}

constexpr const char* TypeSuffix(uint32_t flags)
{
    // sRGB has to be tested first, since flags such as 0x1C also contain both UNorm bits of 0x18.
    // The tests below compare two bits at a time because each single bit is shared by several
    // types. GetFormatType uses the same order.
    if (flags & FormatFlagSRGB)
        return " sRGB";
    if ((flags & 0x90) == 0x90)
        return " UFloat";
    if ((flags & 0xA0) == 0xA0)
        return " SFloat";
    if ((flags & 0x18) == 0x18)
        return " UNorm";
    if ((flags & 0x28) == 0x28)
        return " SNorm";
    if ((flags & 0x50) == 0x50)
        return " UInt";
    if ((flags & 0x60) == 0x60)
        return " SInt";
    return "";
}

constexpr NameTable BuildNames()
{
    NameTable names{};
    for (uint32_t i = 0; i < kGraphicsFormatCount; ++i)
    {
        char* out = names.names[i];
        size_t n = 0;
        const FormatDesc& d = kTable.rows[i];
        if (i == 0)
            Append(out, n, "None");
        else if (i == 53)
            Append(out, n, "Luminance8 UNorm");
        else if (i == 141 || i == 146)
            Append(out, n, "YUV");
        else
        {
            // Packed rows take their text as the name because their channels differ in width. The
            // others spell out their channels, and an alpha-only row reads Alpha.
            if (d.flags & FormatFlagPacked)
                Append(out, n, d.text);
            else if (d.colorComponents == 0 && d.alphaComponents == 1)
                Append(out, n, "Alpha");
            else
            {
                for (uint32_t c : d.components)
                {
                    const char letters[] = "RGBA";
                    if (c < 4)
                    {
                        const char letter[2] = {letters[c], 0};
                        Append(out, n, letter);
                    }
                }
            }
            if (d.flags & FormatFlagCompressed)
            {
                // Row 97 becomes RGB Compressed DXT1 UNorm: channels first, then the text, then
                // the type.
                Append(out, n, " Compressed ");
                Append(out, n, d.text);
            }
            else if (!(d.flags & FormatFlagPacked))
                AppendNumber(out, n, 8u * d.blockSize / uint32_t(d.colorComponents + d.alphaComponents));
            if (!(d.flags & (FormatFlagDepth | FormatFlagStencil)))
                Append(out, n, TypeSuffix(d.flags));
        }
        out[n] = 0;
    }
    return names;
}

constexpr NameTable kNames = BuildNames();

// Older texture-format numbering: bytes per pixel, linear and sRGB graphics
// formats, block edge, minimum size, alpha, compressed.
struct TexFormatInfo
{
    uint8_t bytes;
    uint8_t linear;
    uint8_t srgb;
    uint8_t block;
    uint8_t minimumSize;
    bool alpha;
    bool compressed;
};

// Indexed directly by the TextureFormat number, so entries keep their place and gaps stay as empty
// rows. Compressed formats have 0 bytes per pixel, and a 0 in the sRGB column means that only the
// linear format exists.
constexpr TexFormatInfo kTexFormats[kTexFormatTotalCount] = {
    {0, 0, 0, 1, 1, false, false},     // 0
    {1, 54, 0, 1, 1, true, false},     // 1
    {2, 67, 0, 1, 1, true, false},     // 2
    {3, 7, 3, 1, 1, false, false},     // 3
    {4, 8, 4, 1, 1, true, false},      // 4
    {4, 88, 87, 1, 1, true, false},    // 5
    {16, 89, 0, 1, 1, true, false},    // 6
    {2, 69, 0, 1, 1, false, false},    // 7
    {3, 58, 56, 1, 1, false, false},   // 8
    {2, 21, 0, 1, 1, false, false},    // 9
    {0, 97, 96, 4, 4, false, true},    // 10
    {0, 99, 98, 4, 4, true, true},     // 11
    {0, 101, 100, 4, 4, true, true},   // 12
    {2, 66, 0, 1, 1, true, false},     // 13
    {4, 59, 57, 1, 1, true, false},    // 14
    {2, 45, 0, 1, 1, false, false},    // 15
    {4, 46, 0, 1, 1, false, false},    // 16
    {8, 48, 0, 1, 1, true, false},     // 17
    {4, 49, 0, 1, 1, false, false},    // 18
    {8, 50, 0, 1, 1, false, false},    // 19
    {16, 52, 0, 1, 1, true, false},    // 20
    {2, 141, 0, 1, 1, false, false},   // 21
    {4, 73, 0, 1, 1, false, false},    // 22
    {12, 51, 0, 1, 1, false, false},   // 23
    {0, 106, 0, 4, 4, false, true},    // 24
    {0, 109, 108, 4, 4, true, true},   // 25
    {0, 102, 0, 4, 4, false, true},    // 26
    {0, 104, 0, 4, 4, false, true},    // 27
    {0, 97, 96, 4, 4, false, true},    // 28
    {0, 101, 100, 4, 4, true, true},   // 29
    {0, 111, 110, 1, 16, false, true}, // 30
    {0, 115, 114, 1, 16, true, true},  // 31
    {0, 113, 112, 1, 8, false, true},  // 32
    {0, 117, 116, 1, 8, true, true},   // 33
    {0, 118, 119, 4, 4, false, true},  // 34
    {0, 0, 0, 1, 1, false, false},     // 35
    {0, 0, 0, 1, 1, false, false},     // 36
    {0, 0, 0, 1, 1, false, false},     // 37
    {0, 0, 0, 1, 1, false, false},     // 38
    {0, 0, 0, 1, 1, false, false},     // 39
    {0, 0, 0, 1, 1, false, false},     // 40
    {0, 125, 0, 4, 4, false, true},    // 41
    {0, 126, 0, 4, 4, false, true},    // 42
    {0, 127, 0, 4, 4, false, true},    // 43
    {0, 128, 0, 4, 4, false, true},    // 44
    {0, 120, 119, 4, 4, false, true},  // 45
    {0, 122, 121, 4, 4, true, true},   // 46
    {0, 124, 123, 4, 4, true, true},   // 47
    {0, 130, 129, 1, 1, false, true},  // 48
    {0, 132, 131, 1, 1, false, true},  // 49
    {0, 134, 133, 1, 1, false, true},  // 50
    {0, 136, 135, 1, 1, false, true},  // 51
    {0, 138, 137, 1, 1, false, true},  // 52
    {0, 140, 139, 1, 1, false, true},  // 53
    {0, 130, 129, 1, 1, true, true},   // 54
    {0, 132, 131, 1, 1, true, true},   // 55
    {0, 134, 133, 1, 1, true, true},   // 56
    {0, 136, 135, 1, 1, true, true},   // 57
    {0, 138, 137, 1, 1, true, true},   // 58
    {0, 140, 139, 1, 1, true, true},   // 59
    // Not valid for textures; the texture code still maps them to the ETC
    // and ETC2 formats.
    {0, 118, 0, 1, 1, false, false},   // 60
    {0, 124, 0, 1, 1, false, false},   // 61
    {2, 6, 0, 1, 1, false, false},     // 62
    {1, 5, 0, 1, 1, false, false},     // 63
    {0, 118, 119, 4, 4, false, true},  // 64
    {0, 124, 123, 4, 4, true, true},   // 65
};

struct RTFormatInfo
{
    uint8_t linear;
    uint8_t srgb;
};
// Indexed by the RenderTextureFormat number. The entries 142 to 146 are the placeholder rows and
// the video row of the graphics table.
constexpr RTFormatInfo kRTFormats[kRTFormatCount] = {
    {8, 4}, {144, 0}, {48, 0}, {145, 0}, {69, 0}, {67, 0}, {71, 0}, {142, 0}, {75, 0}, {143, 0},
    {24, 0}, {52, 0}, {50, 0}, {46, 0}, {49, 0}, {45, 0}, {5, 0}, {44, 0}, {42, 0}, {41, 0},
    {59, 57}, {146, 0}, {74, 0}, {22, 0}, {32, 0}, {6, 0}, {86, 85}, {84, 83}, {21, 0},
};

constexpr bool InTexTable(TextureFormat f) { return f >= 0 && f < kTexFormatTotalCount; }

inline const FormatDesc& Row(GraphicsFormat f)
{
    // An unknown number reads row 0 instead of memory past the table, so the queries below answer
    // it as they answer no format.
    return kTable.rows[f < kGraphicsFormatCount ? uint32_t(f) : 0u];
}

// All the bits asked for must be set, which is how IsDepthStencilFormat accepts only formats with
// both depth and stencil.
inline bool Has(GraphicsFormat f, uint32_t bits) { return (Row(f).flags & bits) == bits; }

constexpr uint32_t CeilDiv(uint32_t v, uint32_t d) { return d == 0 ? 0 : (v + d - 1) / d; }
} // namespace

const FormatDesc& GetGraphicsFormatDesc(GraphicsFormat format) { return Row(format); }
const FormatDesc* GetGraphicsFormatDescTable() { return kTable.rows; }

bool IsCompressedGraphicsFormat(GraphicsFormat format) { return Has(format, FormatFlagCompressed); }
bool IsPackedFormat(GraphicsFormat format) { return Has(format, FormatFlagPacked); }
bool IsSRGBFormat(GraphicsFormat format) { return Has(format, FormatFlagSRGB); }
bool IsNormFormat(GraphicsFormat format) { return Has(format, FormatFlagNormalized); }
// An sRGB row answers false, because GetFormatType reports sRGB before it looks at the UNorm bits.
bool IsUNormFormat(GraphicsFormat format) { return GetFormatType(format) == kFormatTypeUNorm; }
bool IsSNormFormat(GraphicsFormat format) { return GetFormatType(format) == kFormatTypeSNorm; }
bool IsIntegerFormat(GraphicsFormat format) { return Has(format, FormatFlagInteger); }
bool IsUIntFormat(GraphicsFormat format) { return GetFormatType(format) == kFormatTypeUInt; }
bool IsSIntFormat(GraphicsFormat format) { return GetFormatType(format) == kFormatTypeSInt; }
bool IsFloatFormat(GraphicsFormat format) { return Has(format, FormatFlagFloat); }
bool IsDepthFormat(GraphicsFormat format) { return Has(format, FormatFlagDepth); }
bool IsStencilFormat(GraphicsFormat format) { return Has(format, FormatFlagStencil); }
bool IsDepthStencilFormat(GraphicsFormat format) { return Has(format, FormatFlagDepth | FormatFlagStencil); }
bool IsMinimumOneBlockFormat(GraphicsFormat format) { return Has(format, FormatFlagMinimumOneBlock); }
bool HasAlphaChannel(GraphicsFormat format) { return Row(format).alphaComponents > 0; }
// This test and the two after it depend on each family being contiguous in the enum. A format
// added elsewhere would be missed.
bool IsPVRTCFormat(GraphicsFormat format) { return format >= kFormatRGB_PVRTC_2Bpp_SRGB && format <= kFormatRGBA_PVRTC_4Bpp_UNorm; }
bool IsETCFormat(GraphicsFormat format) { return format >= kFormatRGB_ETC_UNorm && format <= kFormatRG_EAC_SNorm; }
bool IsASTCFormat(GraphicsFormat format) { return format >= kFormatRGBA_ASTC4X4_SRGB && format <= kFormatRGBA_ASTC12X12_UNorm; }

static bool IsFloatOfWidth(GraphicsFormat format, uint32_t bytes)
{
    const FormatDesc& d = Row(format);
    const uint32_t count = uint32_t(d.colorComponents) + d.alphaComponents;
    // Divides the block's bytes evenly among the components: row 48 has 8 / 4 = 2 and is half, row
    // 52 has 16 / 4 = 4. Shared-exponent row 73 gives 4 / 3 = 1 and matches neither width. The
    // count test keeps an empty row from dividing by zero.
    return (d.flags & FormatFlagFloat) && count != 0 && d.blockSize / count == bytes;
}
bool IsHalfFormat(GraphicsFormat format) { return IsFloatOfWidth(format, 2); }
bool Is32BitFloatFormat(GraphicsFormat format) { return IsFloatOfWidth(format, 4); }

FormatType GetFormatType(GraphicsFormat format)
{
    const uint32_t flags = Row(format).flags;
    // Keep this chain in step with TypeSuffix, or names and types will disagree. sRGB comes first
    // since its rows also carry the UNorm bits.
    if (flags & FormatFlagSRGB)
        return kFormatTypeSRGB;
    if ((flags & 0x90) == 0x90)
        return kFormatTypeUFloat;
    if ((flags & 0xA0) == 0xA0)
        return kFormatTypeSFloat;
    if ((flags & 0x18) == 0x18)
        return kFormatTypeUNorm;
    if ((flags & 0x28) == 0x28)
        return kFormatTypeSNorm;
    if ((flags & 0x50) == 0x50)
        return kFormatTypeUInt;
    if ((flags & 0x60) == 0x60)
        return kFormatTypeSInt;
    return kFormatTypeNone;
}

uint32_t GetBlockSize(GraphicsFormat format) { return Row(format).blockSize; }
uint32_t GetBlockWidth(GraphicsFormat format) { return Row(format).blockWidth; }
uint32_t GetBlockHeight(GraphicsFormat format) { return Row(format).blockHeight; }
uint32_t GetComponentCount(GraphicsFormat format) { return uint32_t(Row(format).colorComponents) + Row(format).alphaComponents; }
uint32_t GetColorComponentCount(GraphicsFormat format) { return Row(format).colorComponents; }
uint32_t GetAlphaComponentCount(GraphicsFormat format) { return Row(format).alphaComponents; }

uint32_t GetMinimumLevelSize(GraphicsFormat format)
{
    const FormatDesc& d = Row(format);
    // Only flagged formats have a smallest level; the rest may go down to 1. The longest block
    // edge counts, so a flagged 16x8 block gives 16.
    if (!(d.flags & FormatFlagMinimumOneBlock))
        return 1;
    uint32_t m = d.blockWidth;
    if (d.blockHeight > m)
        m = d.blockHeight;
    if (d.blockDepth > m)
        m = d.blockDepth;
    return m;
}

// Works in 64 bits on one slice. Uncompressed levels are width times height times pixel bytes;
// block formats are rounded up to whole blocks, so a 10x10 DXT1 level has 3 x 3 blocks of 8 bytes,
// or 72 bytes.
uint64_t ComputeMipLevelSize(uint32_t width, uint32_t height, GraphicsFormat format)
{
    const FormatDesc& d = Row(format);
    const uint32_t minimum = GetMinimumLevelSize(format);
    const uint64_t w = width < minimum ? minimum : width;
    const uint64_t h = height < minimum ? minimum : height;
    if (!(d.flags & FormatFlagCompressed))
        return w * h * d.blockSize;
    if (d.blockWidth == 0 || d.blockHeight == 0)
        return 0;
    // The rows from PVRTC to EAC are sized by bits per pixel, with each side raised to at least
    // one block. A 4x4 level of PVRTC 4BPP counts as 8x8 and takes 4 * 64 / 8 = 32 bytes. ASTC
    // can't use this, as a 5x5 block has no whole number of bits per pixel.
    if (format >= kFormatRGB_PVRTC_2Bpp_SRGB && format <= kFormatRG_EAC_SNorm)
    {
        const uint64_t bpp = uint64_t(d.blockSize) * 8 / d.blockWidth / d.blockHeight;
        const uint64_t bw = w < d.blockWidth ? d.blockWidth : w;
        const uint64_t bh = h < d.blockHeight ? d.blockHeight : h;
        return (bpp * bw * bh + 7) / 8;
    }
    return uint64_t(d.blockSize) * ((h + d.blockHeight - 1) / d.blockHeight) * ((w + d.blockWidth - 1) / d.blockWidth);
}

uint64_t ComputeMipLevelSize(uint32_t width, uint32_t height, uint32_t depth, GraphicsFormat format)
{
    // A depth of 0 counts as one slice here, while ComputeTextureSize returns 0 for it.
    return ComputeMipLevelSize(width, height, format) * (depth == 0 ? 1 : depth);
}

uint32_t GetRowSize(uint32_t width, GraphicsFormat format)
{
    const FormatDesc& d = Row(format);
    // The product is formed in 64 bits before the division. For a block format this is a row of
    // blocks: a DXT1 image 16 pixels wide gives 16 * 8 / 4 = 32 bytes.
    return d.blockWidth == 0 ? 0 : uint32_t(uint64_t(width) * d.blockSize / d.blockWidth);
}

GraphicsFormat GetFallbackFormat(GraphicsFormat format) { return Row(format).fallbackFormat; }
GraphicsFormat GetAlphaGraphicsFormat(GraphicsFormat format) { return Row(format).alphaFormat; }

const char* GetFormatString(GraphicsFormat format)
{
    return kNames.names[format < kGraphicsFormatCount ? uint32_t(format) : 0u];
}

// Tries the format itself first and then follows its fallbacks until the callback accepts one.
// Starting at row 72 it asks about 72, 71, 70 and 8, and returns no format if all four are
// refused. userData is passed to the callback unchanged.
GraphicsFormat FindSupportedFormat(GraphicsFormat format, uint32_t usage, FormatUsageQuery isSupported, void* userData)
{
    if (isSupported == nullptr || format >= kGraphicsFormatCount)
        return kFormatNone;
    GraphicsFormat current = format;
    // The chains are short; the count only guards against a cycle that
    // does not pass through the start.
    for (uint32_t steps = 0; steps < kGraphicsFormatCount; ++steps)
    {
        if (isSupported(current, usage, userData))
            return current;
        const GraphicsFormat next = Row(current).fallbackFormat;
        if (next == kFormatNone || next == format || next == current)
            return kFormatNone;
        current = next;
    }
    return kFormatNone;
}

// The sRGB format is chosen only when it is asked for, the active colour space is 1 and the entry
// has one. Format 4 then gives row 4, otherwise row 8; format 17 has no sRGB entry and gives 48 in
// either case.
GraphicsFormat GetGraphicsFormatForColorSpace(TextureFormat format, TextureColorSpace colorSpace, int activeColorSpace)
{
    if (!InTexTable(format))
        return kFormatNone;
    const TexFormatInfo& info = kTexFormats[format];
    if (colorSpace == kTexColorSpaceSRGB && activeColorSpace == 1 && info.srgb != 0)
        return GraphicsFormat(info.srgb);
    return GraphicsFormat(info.linear);
}

GraphicsFormat GetGraphicsFormatForColorSpace(RenderTextureFormat format, TextureColorSpace colorSpace, int activeColorSpace)
{
    if (format < 0 || format >= kRTFormatCount)
        return kFormatNone;
    const RTFormatInfo& info = kRTFormats[format];
    if (colorSpace == kTexColorSpaceSRGB && activeColorSpace == 1 && info.srgb != 0)
        return GraphicsFormat(info.srgb);
    return GraphicsFormat(info.linear);
}

GraphicsFormat GetGraphicsFormat(TextureFormat format, TextureColorSpace colorSpace)
{
    // The project setting is read only for an sRGB request. A linear request passes 0, which can't
    // change the result.
    return GetGraphicsFormatForColorSpace(format, colorSpace, colorSpace == kTexColorSpaceSRGB ? GetActiveColorSpace() : 0);
}

GraphicsFormat GetGraphicsFormat(RenderTextureFormat format, TextureColorSpace colorSpace)
{
    return GetGraphicsFormatForColorSpace(format, colorSpace, colorSpace == kTexColorSpaceSRGB ? GetActiveColorSpace() : 0);
}

TextureFormat GetTextureFormatFromGraphicsFormat(GraphicsFormat format) { return Row(format).textureFormat; }
RenderTextureFormat GetRenderTextureFormatFromGraphicsFormat(GraphicsFormat format) { return Row(format).renderTextureFormat; }

int GetBytesFromTextureFormat(TextureFormat format)
{
    // Compressed formats give 0, so callers that multiply by this value have to treat them
    // separately. The switch is reached only by numbers outside the table.
    if (InTexTable(format))
        return kTexFormats[format].bytes;
    switch (format)
    {
        case kTexFormatRGBA32Native: return 4;
        case kTexFormatLuminance8: return 1;
        case kTexFormatARGB1555: return 2;
        default: return 0;
    }
}

int GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    return int(uint32_t(width) * uint32_t(GetBytesFromTextureFormat(format)));
}

bool IsValidTextureFormat(TextureFormat format)
{
    // The gaps are the empty entries 35 to 40 and the entries 60 and 61, which still map to
    // graphics formats but are refused for textures. Compressed formats count as valid, so
    // Texture3D tests for them separately.
    return (format >= 1 && format <= 34) || (format >= 41 && format <= 59) || (format >= 62 && format <= 65);
}

int GetTextureFormatBlockSize(TextureFormat format) { return InTexTable(format) ? kTexFormats[format].block : 1; }
int GetMinimumTextureSize(TextureFormat format) { return InTexTable(format) ? kTexFormats[format].minimumSize : 1; }
bool HasAlphaTextureFormat(TextureFormat format) { return InTexTable(format) && kTexFormats[format].alpha; }
bool IsCompressedTextureFormat(TextureFormat format) { return InTexTable(format) && kTexFormats[format].compressed; }

bool IsHDRTextureFormat(TextureFormat format)
{
    // 21 is left out of the range because it maps to the YUV row. 22 and 24 are the
    // shared-exponent and BC6H entries, which neither the half nor the float test below accepts.
    return format == 6 || (format >= 15 && format <= 20) || (format >= 22 && format <= 24);
}
bool IsHalfTextureFormat(TextureFormat format) { return format >= 15 && format <= 17; }
bool IsFloatTextureFormat(TextureFormat format) { return format == 6 || (format >= 18 && format <= 20) || format == 23; }

bool IsCrunchedTextureFormat(TextureFormat format)
{
    return format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched || format == kTexFormatETC_RGB4Crunched ||
           format == kTexFormatETC2_RGBA8Crunched;
}

TextureFormat GetUncrunchedTextureFormat(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatDXT1Crunched: return kTexFormatDXT1;
        case kTexFormatDXT5Crunched: return kTexFormatDXT5;
        case kTexFormatETC_RGB4Crunched: return kTexFormatETC_RGB4;
        case kTexFormatETC2_RGBA8Crunched: return kTexFormatETC2_RGBA8;
        default: return format;
    }
}

bool IsReadPixelsTextureFormat(TextureFormat format, int renderer)
{
    switch (format)
    {
        case 3: case 4: case 5: case 6: case 9: case 17: case 20: case 62:
            return true;
        // The only format whose answer depends on the renderer number.
        case 7:
            return renderer == 8 || renderer == 11 || renderer == 16;
        default:
            return false;
    }
}

// Counterpart of ComputeMipLevelSize for the older numbers, with block sizes written out per case.
// The compressed numbers without a case, 28, 29, 64 and 65, reach the last line and give 0,
// because their bytes entry is 0.
int64_t ComputeTextureSize(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const int64_t w = width, h = height;
    const int64_t bx = (w + 3) / 4, by = (h + 3) / 4;
    switch (format)
    {
        case 10: case 26: case 34: case 41: case 42: case 45: case 46:
            return bx * by * 8;
        case 11: case 12: case 24: case 25: case 27: case 43: case 44: case 47:
            return bx * by * 16;
        case 30: case 31:
        {
            // The smallest image is one 16x8 block: 2 rows of 4 lines times 16 gives 32 bytes, the
            // block size in the graphics table.
            const int64_t hh = h < 8 ? 8 : h;
            const int64_t ww = w < 16 ? 16 : w;
            return ((hh + 3) / 4) * ((ww + 7) / 8 * 8);
        }
        case 32: case 33:
        {
            // The smallest image is one 8x8 block: 2 * 2 * 8 = 32 bytes.
            const int64_t hh = h < 8 ? 8 : h;
            const int64_t ww = w < 8 ? 8 : w;
            return ((ww + 3) / 4) * ((hh + 3) / 4) * 8;
        }
        case 21:
            return w * h * 2;
        default:
            break;
    }
    if (format >= 48 && format <= 59)
    {
        static const int kEdges[6] = {4, 5, 6, 8, 10, 12};
        // 48 to 53 and 54 to 59 run through the same six block edges. Format 50 has edge 6, so a
        // 100x100 image has 17 x 17 blocks of 16 bytes, or 4624 bytes.
        const int64_t n = kEdges[(format - 48) % 6];
        return ((w + n - 1) / n) * ((h + n - 1) / n) * 16;
    }
    return h * w * GetBytesFromTextureFormat(format);
}

bool IsDepthRenderTextureFormat(RenderTextureFormat format) { return format == kRTFormatDepth || format == kRTFormatShadowMap; }
bool IsHDRRenderTextureFormat(RenderTextureFormat format)
{
    switch (format)
    {
        // Through kRTFormats these numbers lead to floating-point rows such as 48, 52 and 74. The
        // DefaultHDR placeholder is not among them.
        case 2: case 11: case 12: case 13: case 14: case 15: case 22:
            return true;
        default:
            return false;
    }
}

// ---- Graphics-format utilities ---------------------------------------------

bool IsFloat32Format(GraphicsFormat format) { return IsFloatOfWidth(format, 4); }

bool IsPacked16BitColorFormat(GraphicsFormat format)
{
    // The upper bound shuts out the YUV and placeholder rows after the ASTC block, which also have
    // three colours and a size of 2.
    return GetColorComponentCount(format) >= 3 && GetBlockSize(format) == 2 && format <= kFormatRGBA_ASTC12X12_UNorm;
}

uint32_t GetRowBytesFromWidth(uint32_t width, GraphicsFormat format) { return GetRowSize(width, format); }

uint32_t GetMinimumSize(GraphicsFormat format) { return GetMinimumLevelSize(format); }

uint64_t ComputeMipSize(int width, int height, GraphicsFormat format)
{
    // Tested before the casts, which would turn a negative size into a huge unsigned one.
    if (width <= 0 || height <= 0)
        return 0;
    return ComputeMipLevelSize(uint32_t(width), uint32_t(height), format);
}

uint64_t ComputeTextureSize(int width, int height, int depth, GraphicsFormat format)
{
    return depth <= 0 ? 0 : ComputeMipSize(width, height, format) * uint64_t(depth);
}

const char* GetGraphicsFormatName(GraphicsFormat format) { return GetFormatString(format); }

namespace
{
struct SampleCountRow
{
    uint32_t usage;
    int sampleCount;
};
// Pairs a usage value with its sample count, in rising order. A count of 4 has index 2 and so
// usage 10.
constexpr SampleCountRow kSampleCountRows[4] = {{3, 1}, {9, 2}, {10, 4}, {11, 8}};
} // namespace

uint32_t GetMSAAUsageForSampleCountIndex(int index)
{
    return index >= 0 && index < 4 ? kSampleCountRows[index].usage : kSampleCountRows[0].usage;
}

int GetSampleCountIndex(int sampleCount)
{
    for (int i = 0; i < 4; ++i)
        if (kSampleCountRows[i].sampleCount == sampleCount)
            return i;
    // A count that is not listed, such as 16, is treated as a single sample.
    return 0;
}

// Converts slice by slice from tightly packed source slices to rows of dstRowBytes. The source
// size is checked, but the room in dst is up to the caller: dstRowBytes * height * sliceCount
// bytes. A failure in a later slice returns false with the earlier slices already written.
bool ConvertImageGraphicsFormat(GraphicsFormat srcFormat, const void* src, size_t srcSize, GraphicsFormat dstFormat, void* dst,
                                uint32_t dstRowBytes, int width, int height, int sliceCount)
{
    if (src == nullptr || dst == nullptr || width <= 0 || height <= 0 || sliceCount <= 0)
        return false;
    const uint64_t srcSlice = ComputeMipSize(width, height, srcFormat);
    // A compressed destination gets slice size 0, which the next test turns into a failure; only
    // decoding is supported.
    const uint64_t dstSlice = IsCompressedGraphicsFormat(dstFormat) ? 0 : uint64_t(dstRowBytes) * uint64_t(height);
    // Two 4x4 slices at 4 bytes a pixel take 64 bytes each, so srcSize has to be at least 128.
    if (srcSlice == 0 || dstSlice == 0 || srcSlice * uint64_t(sliceCount) > srcSize)
        return false;
    const uint8_t* in = static_cast<const uint8_t*>(src);
    uint8_t* out = static_cast<uint8_t*>(dst);
    const TextureFormat srcTex = GetTextureFormatFromGraphicsFormat(srcFormat);
    const TextureFormat dstTex = GetTextureFormatFromGraphicsFormat(dstFormat);
    for (int slice = 0; slice < sliceCount; ++slice)
    {
        const uint8_t* sliceIn = in + srcSlice * uint64_t(slice);
        uint8_t* sliceOut = out + dstSlice * uint64_t(slice);
        if (IsCompressedGraphicsFormat(srcFormat))
        {
            // The decoders write rows of width pixels.
            if (uint64_t(GetRowSize(uint32_t(width), dstFormat)) != dstRowBytes)
                return false;
            if (!DecompressNativeTextureFormat(srcTex, dstTex, width, height, sliceIn, size_t(srcSlice), width, height, sliceOut))
                return false;
        }
        else
        {
            // The blit works with the older texture formats, so a graphics format without such a
            // number can't be converted.
            if (srcTex == kTexFormatNone || dstTex == kTexFormatNone)
                return false;
            // ImageReference takes a writable pointer, hence the const_cast; this image serves
            // only as the source.
            ImageReference from(width, height, int(GetRowSize(uint32_t(width), srcFormat)), srcTex, const_cast<uint8_t*>(sliceIn));
            ImageReference to(width, height, int(dstRowBytes), dstTex, sliceOut);
            to.BlitImage(from);
        }
    }
    return true;
}

bool ConvertImageGraphicsFormatPacked(GraphicsFormat srcFormat, const void* src, size_t srcSize, GraphicsFormat dstFormat, void* dst,
                                      int width, int height, int sliceCount)
{
    if (width <= 0)
        return false;
    // Passing the exact row size meets the condition that compressed sources place on dstRowBytes.
    // Width is tested above because it is cast to unsigned here.
    return ConvertImageGraphicsFormat(srcFormat, src, srcSize, dstFormat, dst, GetRowBytesFromWidth(uint32_t(width), dstFormat), width, height, sliceCount);
}
