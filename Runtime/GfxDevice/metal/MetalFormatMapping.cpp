/*
 * Translates between the engine's format numbers and Metal's by reading constant tables, so
 * nothing is shared or kept between calls and no call order is needed. Sparse number ranges are
 * scanned row by row and dense ones are indexed directly after a range check. A miss usually comes
 * back as 0, but MetalToDepthFormat falls back to 1 and MetalFormatBlockWidth to a width of 1. The
 * tables carry the rules, so a new format usually means touching several of them: mapping, reverse
 * mapping, byte size and renderable list.
 */
#include "Runtime/GfxDevice/metal/MetalFormatMapping.h"

#include <algorithm>

namespace
{
struct MetalTextureFormatRow
{
    int format;
    // Set where the pixels must be handed over in another engine format: 3, 5 and 8 upload as 4,
    // and 2 uploads as 13.
    int upload;  // -1: the format itself
    uint32_t linear;
    // Repeats the linear number where the table has no separate sRGB form, so asking for sRGB
    // there is harmless.
    uint32_t srgb;
};

// Formats not listed (DXT, BC, crunched among them) have no Metal form.
const MetalTextureFormatRow kMetalTextureFormats[] = {
    {1, -1, 1, 1},      {2, 13, 42, 42},    {13, -1, 42, 42},   {3, 4, 70, 71},     {5, 4, 70, 71},
    {8, 4, 70, 71},     {4, -1, 70, 71},    {6, -1, 125, 125},  {20, -1, 125, 125}, {7, -1, 40, 40},
    {9, -1, 20, 20},    {14, -1, 80, 81},   {15, -1, 25, 25},   {16, -1, 65, 65},   {17, -1, 115, 115},
    {18, -1, 55, 55},   {19, -1, 105, 105}, {21, -1, 240, 240}, {22, -1, 93, 93},   {30, -1, 160, 161},
    {31, -1, 164, 165}, {32, -1, 162, 163}, {33, -1, 166, 167}, {34, -1, 180, 181}, {45, -1, 180, 181},
    {41, -1, 170, 170}, {42, -1, 172, 172}, {43, -1, 174, 174}, {44, -1, 176, 176}, {46, -1, 182, 183},
    {47, -1, 178, 179}, {48, -1, 204, 186}, {54, -1, 204, 186}, {49, -1, 206, 188}, {55, -1, 206, 188},
    {50, -1, 208, 190}, {56, -1, 208, 190}, {51, -1, 212, 194}, {57, -1, 212, 194}, {52, -1, 216, 198},
    {58, -1, 216, 198}, {53, -1, 218, 200}, {59, -1, 218, 200}, {62, -1, 30, 31},   {63, -1, 10, 11},
};

// Render-texture formats 0 to 28, linear and sRGB.
const uint32_t kMetalRenderTextureFormats[29][2] = {
    {80, 81}, {0, 0}, {115, 115}, {0, 0}, {40, 40}, {42, 42}, {41, 41}, {70, 71}, {90, 90}, {92, 92},
    {110, 110}, {125, 125}, {105, 105}, {65, 65}, {55, 55}, {25, 25}, {10, 11}, {123, 123}, {103, 103}, {53, 53},
    {80, 81}, {0, 0}, {92, 92}, {60, 60}, {113, 113}, {30, 31}, {552, 553}, {554, 555}, {20, 20},
};

// Row shared by two tables; in kMetalBytesPerPixel the second field holds a byte count, not an
// engine format.
struct MetalPixelToEngineRow
{
    uint32_t pixel;
    int format;
};
// 80 and 81 have no row because a miss already gives 0, the render-texture format they belong to.
// A caller therefore can't tell format 0 from an unknown pixel format.
const MetalPixelToEngineRow kMetalToRenderTextureFormats[] = {
    {90, 8},   {92, 22},  {103, 18}, {105, 12}, {110, 10}, {113, 24}, {115, 2},  {123, 17}, {125, 11},
    {552, 26}, {553, 26}, {554, 27}, {555, 27}, {10, 16},  {11, 16},  {25, 15},  {30, 25},  {31, 25},
    {40, 4},   {41, 6},   {42, 5},   {53, 19},  {55, 14},  {60, 23},  {65, 13},  {71, 7},
};

// Block-compressed formats have no row, so their size reads as 0; check for that before dividing
// by it.
const MetalPixelToEngineRow kMetalBytesPerPixel[] = {
    {123, 16}, {125, 16}, {103, 8}, {105, 8}, {110, 8}, {113, 8}, {115, 8}, {260, 8}, {552, 8}, {553, 8},
    {53, 4},   {55, 4},   {60, 4},  {65, 4},  {70, 4},  {71, 4},  {80, 4},  {81, 4},  {90, 4},  {92, 4},
    {93, 4},   {252, 4},  {554, 4}, {555, 4}, {20, 2},  {25, 2},  {30, 2},  {31, 2},  {40, 2},  {41, 2},
    {42, 2},   {10, 1},   {11, 1},  {253, 1},
};

const uint32_t kMetalRenderableColorFormats[] = {10, 11, 20, 25, 30, 31, 40, 41, 42, 53, 55, 60, 65, 70, 71,
                                                 80, 81, 90, 92, 93, 103, 105, 110, 115, 123, 125, 552, 553, 554, 555};

template<size_t N>
bool MetalFormatListHas(const uint32_t (&list)[N], uint32_t value)
{
    return std::find(list, list + N, value) != list + N;
}

// The first matching row wins, so a pixel format should stand in a table once.
template<size_t N>
int MetalPixelLookup(const MetalPixelToEngineRow (&rows)[N], uint32_t pixel)
{
    for (const MetalPixelToEngineRow& row : rows)
        if (row.pixel == pixel)
            return row.format;
    return 0;
}

// Vertex formats by channel format (0 to 12) and dimension (1 to 4).
const uint32_t kMetalVertexFormats[13][4] = {
    {28, 29, 30, 31}, {0, 25, 26, 27}, {0, 7, 8, 9},    {0, 7, 8, 9},     {0, 10, 11, 12},
    {0, 19, 20, 21},  {0, 22, 23, 24}, {0, 1, 2, 3},    {0, 4, 5, 6},     {0, 13, 14, 15},
    {0, 16, 17, 18},  {36, 37, 38, 39}, {32, 33, 34, 35},
};

// Per data type 3 to 56: component size, vector length, columns, vertex format.
struct MetalDataTypeRow
{
    uint8_t componentSize, length, columns;
    uint32_t vertexFormat;
};
// Indexed by data type minus 3, so the rows must stay in order without gaps. Matrix and bool rows
// carry vertex format 0.
const MetalDataTypeRow kMetalDataTypes[54] = {
    {4, 1, 1, 28}, {4, 2, 1, 29}, {4, 3, 1, 30}, {4, 4, 1, 31},                                   // 3-6 float
    {4, 2, 2, 0},  {4, 3, 2, 0},  {4, 4, 2, 0},  {4, 2, 3, 0},  {4, 3, 3, 0}, {4, 4, 3, 0},       // 7-12
    {4, 2, 4, 0},  {4, 3, 4, 0},  {4, 4, 4, 0},                                                   // 13-15
    {2, 1, 1, 53}, {2, 2, 1, 25}, {2, 3, 1, 26}, {2, 4, 1, 27},                                   // 16-19 half
    {2, 2, 2, 0},  {2, 3, 2, 0},  {2, 4, 2, 0},  {2, 2, 3, 0},  {2, 3, 3, 0}, {2, 4, 3, 0},       // 20-25
    {2, 2, 4, 0},  {2, 3, 4, 0},  {2, 4, 4, 0},                                                   // 26-28
    {4, 1, 1, 32}, {4, 2, 1, 33}, {4, 3, 1, 34}, {4, 4, 1, 35},                                   // 29-32 int
    {4, 1, 1, 36}, {4, 2, 1, 37}, {4, 3, 1, 38}, {4, 4, 1, 39},                                   // 33-36 uint
    {2, 1, 1, 50}, {2, 2, 1, 16}, {2, 3, 1, 17}, {2, 4, 1, 18},                                   // 37-40 short
    {2, 1, 1, 49}, {2, 2, 1, 13}, {2, 3, 1, 14}, {2, 4, 1, 15},                                   // 41-44 ushort
    {1, 1, 1, 46}, {1, 2, 1, 4},  {1, 3, 1, 5},  {1, 4, 1, 6},                                    // 45-48 char
    {1, 1, 1, 45}, {1, 2, 1, 1},  {1, 3, 1, 2},  {1, 4, 1, 3},                                    // 49-52 uchar
    {1, 1, 1, 0},  {1, 2, 1, 0},  {1, 3, 1, 0},  {1, 4, 1, 0},                                    // 53-56 bool
};
}

uint32_t TextureFormatToMetal(int textureFormat, bool sRGB, int* uploadFormat)
{
    // Written before the search, so an unknown format returns 0 and leaves its own number here.
    if (uploadFormat != nullptr)
        *uploadFormat = textureFormat;
    for (const MetalTextureFormatRow& row : kMetalTextureFormats)
    {
        if (row.format != textureFormat)
            continue;
        if (uploadFormat != nullptr && row.upload >= 0)
            *uploadFormat = row.upload;
        // Format 5 with sRGB returns 71 and sets the upload format to 4; format 4 returns the same
        // 71 and stays 4.
        return sRGB ? row.srgb : row.linear;
    }
    return 0;
}

uint32_t RenderTextureFormatToMetal(int renderTextureFormat, bool sRGB)
{
    // Keeps the index inside the 29 rows. Formats 1, 3 and 21 pass this check but still give 0, as
    // their rows are empty.
    if (renderTextureFormat < 0 || renderTextureFormat > 28)
        return 0;
    return kMetalRenderTextureFormats[renderTextureFormat][sRGB ? 1 : 0];
}

uint32_t DepthFormatToMetal(int depthFormat)
{
    // Depth and stencil are separate pixel formats here: depth format 2 gives 252 from this
    // function and 253 from StencilFormatToMetal, while 1 gives 252 and 0.
    return depthFormat != 0 ? 252u : 0u;
}

uint32_t StencilFormatToMetal(int depthFormat)
{
    return depthFormat == 2 ? 253u : 0u;
}

int MetalToDepthFormat(uint32_t pixelFormat)
{
    // Has no invalid answer: anything but 260, even 0, counts as depth format 1.
    return pixelFormat == 260 ? 2 : 1;
}

int MetalToRenderTextureFormat(uint32_t pixelFormat)
{
    return MetalPixelLookup(kMetalToRenderTextureFormats, pixelFormat);
}

int MetalBytesPerPixel(uint32_t pixelFormat)
{
    return MetalPixelLookup(kMetalBytesPerPixel, pixelFormat);
}

int MetalFormatBlockWidth(uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
        case 160: case 161: case 164: case 165: return 16;
        case 162: case 163: case 166: case 167: return 8;
        case 204: case 186: return 4;
        case 206: case 188: return 5;
        case 208: case 190: return 6;
        case 212: case 194: return 8;
        case 216: case 198: return 10;
        case 218: case 200: return 12;
        default: break;
    }
    // Reached only by numbers the switch didn't settle; 180 gives 4, while the uncompressed 80
    // gives 1.
    return pixelFormat >= 170 && pixelFormat <= 183 ? 4 : 1;
}

bool IsRenderableColorFormat(uint32_t pixelFormat)
{
    return MetalFormatListHas(kMetalRenderableColorFormats, pixelFormat);
}

// The four excluded numbers are also in the renderable list, so without the early return they
// would pass as blendable.
bool IsBlendableColorFormat(uint32_t pixelFormat)
{
    // Integer and 32-bit float formats do not blend.
    if (pixelFormat == 53 || pixelFormat == 103 || pixelFormat == 123 || pixelFormat == 125)
        return false;
    return IsRenderableColorFormat(pixelFormat);
}

uint32_t VertexFormatToMetal(int channelFormat, int dimension)
{
    if (channelFormat < 0 || channelFormat > 12 || dimension < 1 || dimension > 4)
        return 0;
    // Channel format 0 with dimension 3 gives 30. With dimension 1, channel formats 1 to 10 give
    // 0, so callers must handle 0 for valid arguments too.
    return kMetalVertexFormats[channelFormat][dimension - 1];
}

uint32_t DataTypeToVertexFormat(uint32_t dataType)
{
    // Stricter than DataTypeSizeAndFormat, which returns the table's number for any listed type:
    // 16 gives 0 here but 53 there.
    if ((dataType >= 3 && dataType <= 6) || (dataType >= 17 && dataType <= 19) || (dataType >= 29 && dataType <= 36) ||
        (dataType >= 42 && dataType <= 44) || (dataType >= 50 && dataType <= 52))
        return kMetalDataTypes[dataType - 3].vertexFormat;
    return 0;
}

int DataTypeSizeAndFormat(uint32_t dataType, uint32_t* vertexFormat)
{
    // Cleared first so that an out-of-range type leaves 0 rather than the caller's old value.
    if (vertexFormat != nullptr)
        *vertexFormat = 0;
    if (dataType < 3 || dataType > 56)
        return 0;
    const MetalDataTypeRow& row = kMetalDataTypes[dataType - 3];
    const int bytes = row.componentSize * row.length * row.columns;
    int size = 1;
    // The total is rounded, not each column: type 5 has 4 * 3 * 1 = 12 bytes and gives 16, type 11
    // has 4 * 3 * 3 = 36 and gives 64.
    while (size < bytes)
        size *= 2;
    if (vertexFormat != nullptr)
        *vertexFormat = row.vertexFormat;
    return size;
}
