// The pixel-format numberings of the engine and the one table that answers
// every question about a format.  `GraphicsFormat` is the numbering of the
// device and the table; `TextureFormat` (stored in texture assets) and
// `RenderTextureFormat` (render targets) are the older numberings that
// assets and scripts still use.  The table and both conversion tables are
// constant after static initialisation and are read without locks.
#pragma once
#include <cstddef>
#include <cstdint>

enum GraphicsFormat : uint32_t
{
    kFormatNone = 0,
    kFormatR8_SRGB = 1,
    kFormatR8G8_SRGB = 2,
    kFormatR8G8B8_SRGB = 3,
    kFormatR8G8B8A8_SRGB = 4,
    kFormatR8_UNorm = 5,
    kFormatR8G8_UNorm = 6,
    kFormatR8G8B8_UNorm = 7,
    kFormatR8G8B8A8_UNorm = 8,
    kFormatR8_SNorm = 9,
    kFormatR8G8_SNorm = 10,
    kFormatR8G8B8_SNorm = 11,
    kFormatR8G8B8A8_SNorm = 12,
    kFormatR8_UInt = 13,
    kFormatR8G8_UInt = 14,
    kFormatR8G8B8_UInt = 15,
    kFormatR8G8B8A8_UInt = 16,
    kFormatR8_SInt = 17,
    kFormatR8G8_SInt = 18,
    kFormatR8G8B8_SInt = 19,
    kFormatR8G8B8A8_SInt = 20,
    kFormatR16_UNorm = 21,
    kFormatR16G16_UNorm = 22,
    kFormatR16G16B16_UNorm = 23,
    kFormatR16G16B16A16_UNorm = 24,
    kFormatR16_SNorm = 25,
    kFormatR16G16_SNorm = 26,
    kFormatR16G16B16_SNorm = 27,
    kFormatR16G16B16A16_SNorm = 28,
    kFormatR16_UInt = 29,
    kFormatR16G16_UInt = 30,
    kFormatR16G16B16_UInt = 31,
    kFormatR16G16B16A16_UInt = 32,
    kFormatR16_SInt = 33,
    kFormatR16G16_SInt = 34,
    kFormatR16G16B16_SInt = 35,
    kFormatR16G16B16A16_SInt = 36,
    kFormatR32_UInt = 37,
    kFormatR32G32_UInt = 38,
    kFormatR32G32B32_UInt = 39,
    kFormatR32G32B32A32_UInt = 40,
    kFormatR32_SInt = 41,
    kFormatR32G32_SInt = 42,
    kFormatR32G32B32_SInt = 43,
    kFormatR32G32B32A32_SInt = 44,
    kFormatR16_SFloat = 45,
    kFormatR16G16_SFloat = 46,
    kFormatR16G16B16_SFloat = 47,
    kFormatR16G16B16A16_SFloat = 48,
    kFormatR32_SFloat = 49,
    kFormatR32G32_SFloat = 50,
    kFormatR32G32B32_SFloat = 51,
    kFormatR32G32B32A32_SFloat = 52,
    kFormatL8_UNorm = 53,
    kFormatA8_UNorm = 54,
    kFormatA16_UNorm = 55,
    kFormatB8G8R8_SRGB = 56,
    kFormatB8G8R8A8_SRGB = 57,
    kFormatB8G8R8_UNorm = 58,
    kFormatB8G8R8A8_UNorm = 59,
    kFormatB8G8R8_SNorm = 60,
    kFormatB8G8R8A8_SNorm = 61,
    kFormatB8G8R8_UInt = 62,
    kFormatB8G8R8A8_UInt = 63,
    kFormatB8G8R8_SInt = 64,
    kFormatB8G8R8A8_SInt = 65,
    kFormatR4G4B4A4_UNormPack16 = 66,
    kFormatB4G4R4A4_UNormPack16 = 67,
    kFormatR5G6B5_UNormPack16 = 68,
    kFormatB5G6R5_UNormPack16 = 69,
    kFormatR5G5B5A1_UNormPack16 = 70,
    kFormatB5G5R5A1_UNormPack16 = 71,
    kFormatA1R5G5B5_UNormPack16 = 72,
    kFormatE5B9G9R9_UFloatPack32 = 73,
    kFormatB10G11R11_UFloatPack32 = 74,
    kFormatA2B10G10R10_UNormPack32 = 75,
    kFormatA2B10G10R10_UIntPack32 = 76,
    kFormatA2B10G10R10_SIntPack32 = 77,
    kFormatA2R10G10B10_UNormPack32 = 78,
    kFormatA2R10G10B10_UIntPack32 = 79,
    kFormatA2R10G10B10_SIntPack32 = 80,
    kFormatA2R10G10B10_XRSRGBPack32 = 81,
    kFormatA2R10G10B10_XRUNormPack32 = 82,
    kFormatR10G10B10_XRSRGBPack32 = 83,
    kFormatR10G10B10_XRUNormPack32 = 84,
    kFormatA10R10G10B10_XRSRGBPack32 = 85,
    kFormatA10R10G10B10_XRUNormPack32 = 86,
    kFormatA8R8G8B8_SRGB = 87,
    kFormatA8R8G8B8_UNorm = 88,
    kFormatA32R32G32B32_SFloat = 89,
    kFormatD16_UNorm = 90,
    kFormatD24_UNorm = 91,
    kFormatD24_UNorm_S8_UInt = 92,
    kFormatD32_SFloat = 93,
    kFormatD32_SFloat_S8_UInt = 94,
    kFormatS8_UInt = 95,
    kFormatRGBA_DXT1_SRGB = 96,
    kFormatRGB_DXT1_SRGB = 96,
    kFormatRGBA_DXT1_UNorm = 97,
    kFormatRGB_DXT1_UNorm = 97,
    kFormatRGBA_DXT3_SRGB = 98,
    kFormatRGBA_DXT3_UNorm = 99,
    kFormatRGBA_DXT5_SRGB = 100,
    kFormatRGBA_DXT5_UNorm = 101,
    kFormatR_BC4_UNorm = 102,
    kFormatR_BC4_SNorm = 103,
    kFormatRG_BC5_UNorm = 104,
    kFormatRG_BC5_SNorm = 105,
    kFormatRGB_BC6H_UFloat = 106,
    kFormatRGB_BC6H_SFloat = 107,
    kFormatRGBA_BC7_SRGB = 108,
    kFormatRGBA_BC7_UNorm = 109,
    kFormatRGB_PVRTC_2Bpp_SRGB = 110,
    kFormatRGB_PVRTC_2Bpp_UNorm = 111,
    kFormatRGB_PVRTC_4Bpp_SRGB = 112,
    kFormatRGB_PVRTC_4Bpp_UNorm = 113,
    kFormatRGBA_PVRTC_2Bpp_SRGB = 114,
    kFormatRGBA_PVRTC_2Bpp_UNorm = 115,
    kFormatRGBA_PVRTC_4Bpp_SRGB = 116,
    kFormatRGBA_PVRTC_4Bpp_UNorm = 117,
    kFormatRGB_ETC_UNorm = 118,
    kFormatRGB_ETC2_SRGB = 119,
    kFormatRGB_ETC2_UNorm = 120,
    kFormatRGB_A1_ETC2_SRGB = 121,
    kFormatRGB_A1_ETC2_UNorm = 122,
    kFormatRGBA_ETC2_SRGB = 123,
    kFormatRGBA_ETC2_UNorm = 124,
    kFormatR_EAC_UNorm = 125,
    kFormatR_EAC_SNorm = 126,
    kFormatRG_EAC_UNorm = 127,
    kFormatRG_EAC_SNorm = 128,
    kFormatRGBA_ASTC4X4_SRGB = 129,
    kFormatRGBA_ASTC4X4_UNorm = 130,
    kFormatRGBA_ASTC5X5_SRGB = 131,
    kFormatRGBA_ASTC5X5_UNorm = 132,
    kFormatRGBA_ASTC6X6_SRGB = 133,
    kFormatRGBA_ASTC6X6_UNorm = 134,
    kFormatRGBA_ASTC8X8_SRGB = 135,
    kFormatRGBA_ASTC8X8_UNorm = 136,
    kFormatRGBA_ASTC10X10_SRGB = 137,
    kFormatRGBA_ASTC10X10_UNorm = 138,
    kFormatRGBA_ASTC12X12_SRGB = 139,
    kFormatRGBA_ASTC12X12_UNorm = 140,
    kFormatYUV2 = 141,
    // Placeholders that give the render-texture formats Default, DefaultHDR,
    // Depth and ShadowMap a graphics format (RGBA4 layout).
    kFormatDefaultAuto = 142,
    kFormatDefaultHDRAuto = 143,
    kFormatDepthAuto = 144,
    kFormatShadowAuto = 145,
    kFormatVideoAuto = 146,
    kGraphicsFormatCount = 147,
};

enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatR16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUY2 = 21,
    kTexFormatRGB9e5Float = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatRG16 = 62,
    kTexFormatR8 = 63,
    kTexFormatETC_RGB4Crunched = 64,
    kTexFormatETC2_RGBA8Crunched = 65,
    kTexFormatTotalCount = 66,
    // Row-size-only formats: never stored in assets.
    kTexFormatRGBA32Native = 1000,  // bytes A, B, G, R
    kTexFormatLuminance8 = 1001,
    kTexFormatARGB1555 = 1002,
};

enum RenderTextureFormat : int32_t
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatDefault = 7,
    kRTFormatA2R10G10B10 = 8,
    kRTFormatDefaultHDR = 9,
    kRTFormatARGB64 = 10,
    kRTFormatARGBFloat = 11,
    kRTFormatRGFloat = 12,
    kRTFormatRGHalf = 13,
    kRTFormatRFloat = 14,
    kRTFormatRHalf = 15,
    kRTFormatR8 = 16,
    kRTFormatARGBInt = 17,
    kRTFormatRGInt = 18,
    kRTFormatRInt = 19,
    kRTFormatBGRA32 = 20,
    kRTFormatVideo = 21,
    kRTFormatR11G11B10Float = 22,
    kRTFormatRG32 = 23,
    kRTFormatRGBAUShort = 24,
    kRTFormatRG16 = 25,
    kRTFormatBGRA10101010_XR = 26,
    kRTFormatBGR101010_XR = 27,
    kRTFormatR16 = 28,
    kRTFormatCount = 29,  // also "none" in the descriptor table
};

enum FormatPropertyFlags : uint32_t
{
    kFormatPropertyNone = 0,
    FormatFlagCompressed = 0x1,
    FormatFlagPacked = 0x2,
    FormatFlagSRGB = 0x4,
    FormatFlagNormalized = 0x8,
    FormatFlagUnsigned = 0x10,
    FormatFlagSigned = 0x20,
    FormatFlagInteger = 0x40,
    FormatFlagFloat = 0x80,
    FormatFlagDepth = 0x100,
    FormatFlagStencil = 0x200,
    FormatFlagMinimumOneBlock = 0x400,
    FormatFlagUsage7WhenRenderable = 0x1000,
};

// What each memory component of a format holds.
enum FormatComponent : uint32_t
{
    kFormatComponentRed = 0,
    kFormatComponentGreen = 1,
    kFormatComponentBlue = 2,
    kFormatComponentAlpha = 3,
    kFormatComponentNoColor = 4,
    kFormatComponentNoAlpha = 5,
};

struct FormatDesc
{
    uint8_t blockSize;  // bytes of one block (one pixel when uncompressed)
    uint8_t blockWidth;
    uint8_t blockHeight;
    uint8_t blockDepth;
    uint32_t components[4];  // FormatComponent per memory component
    GraphicsFormat fallbackFormat;
    GraphicsFormat alphaFormat;
    TextureFormat textureFormat;
    RenderTextureFormat renderTextureFormat;
    uint8_t colorComponents;
    uint8_t alphaComponents;
    const char* text;
    uint32_t flags;  // FormatPropertyFlags
};
static_assert(sizeof(FormatDesc) == 56, "one descriptor row is 56 bytes");

// Colour space of a request: sRGB asks for the sRGB column when the project
// works in linear space.
enum TextureColorSpace : int32_t
{
    kTexColorSpaceLinear = 0,
    kTexColorSpaceSRGB = 1,
};

// Data type of a format, read from its flags.
enum FormatType : int32_t
{
    kFormatTypeNone = 0,
    kFormatTypeSRGB,
    kFormatTypeUFloat,
    kFormatTypeSFloat,
    kFormatTypeUNorm,
    kFormatTypeSNorm,
    kFormatTypeUInt,
    kFormatTypeSInt,
};

// ---- Descriptor queries (formats 0 to 146) --------------------------------
const FormatDesc& GetGraphicsFormatDesc(GraphicsFormat format);
// The whole table, kGraphicsFormatCount rows.
const FormatDesc* GetGraphicsFormatDescTable();

bool IsCompressedGraphicsFormat(GraphicsFormat format);
bool IsPackedFormat(GraphicsFormat format);
bool IsSRGBFormat(GraphicsFormat format);
bool IsNormFormat(GraphicsFormat format);
bool IsUNormFormat(GraphicsFormat format);
bool IsSNormFormat(GraphicsFormat format);
bool IsIntegerFormat(GraphicsFormat format);
bool IsUIntFormat(GraphicsFormat format);
bool IsSIntFormat(GraphicsFormat format);
bool IsFloatFormat(GraphicsFormat format);
bool IsHalfFormat(GraphicsFormat format);
bool Is32BitFloatFormat(GraphicsFormat format);
bool IsDepthFormat(GraphicsFormat format);
bool IsStencilFormat(GraphicsFormat format);
bool IsDepthStencilFormat(GraphicsFormat format);
bool IsMinimumOneBlockFormat(GraphicsFormat format);
bool HasAlphaChannel(GraphicsFormat format);
bool IsPVRTCFormat(GraphicsFormat format);
bool IsETCFormat(GraphicsFormat format);   // ETC, ETC2 and EAC rows
bool IsASTCFormat(GraphicsFormat format);
FormatType GetFormatType(GraphicsFormat format);

uint32_t GetBlockSize(GraphicsFormat format);
uint32_t GetBlockWidth(GraphicsFormat format);
uint32_t GetBlockHeight(GraphicsFormat format);
uint32_t GetComponentCount(GraphicsFormat format);
uint32_t GetColorComponentCount(GraphicsFormat format);
uint32_t GetAlphaComponentCount(GraphicsFormat format);
// Pixels of the smallest level edge: the largest block edge for formats
// whose levels never shrink below one block, else 1.
uint32_t GetMinimumLevelSize(GraphicsFormat format);
// Bytes of one level of a 2D image (the descriptor's own rule), in 64 bits.
uint64_t ComputeMipLevelSize(uint32_t width, uint32_t height, GraphicsFormat format);
uint64_t ComputeMipLevelSize(uint32_t width, uint32_t height, uint32_t depth, GraphicsFormat format);
// Bytes of one row of pixels (width x blockSize / blockWidth).
uint32_t GetRowSize(uint32_t width, GraphicsFormat format);

GraphicsFormat GetFallbackFormat(GraphicsFormat format);
GraphicsFormat GetAlphaGraphicsFormat(GraphicsFormat format);

// "RGBA8 UNorm", "RGB Compressed ETC2 sRGB", ...; constant strings.
const char* GetFormatString(GraphicsFormat format);

// Walks the fallback chain from the requested format until `isSupported`
// answers true for a format (`usage` passed through); kFormatNone when the
// chain ends, returns to its start or to itself.
typedef bool (*FormatUsageQuery)(GraphicsFormat format, uint32_t usage, void* userData);
GraphicsFormat FindSupportedFormat(GraphicsFormat format, uint32_t usage, FormatUsageQuery isSupported, void* userData);

// ---- Older numberings and their conversions --------------------------------
GraphicsFormat GetGraphicsFormat(TextureFormat format, TextureColorSpace colorSpace);
GraphicsFormat GetGraphicsFormat(RenderTextureFormat format, TextureColorSpace colorSpace);
// The same with the project's colour space given rather than read
// (1 = linear); used by the queries above through GetActiveColorSpace.
GraphicsFormat GetGraphicsFormatForColorSpace(TextureFormat format, TextureColorSpace colorSpace, int activeColorSpace);
GraphicsFormat GetGraphicsFormatForColorSpace(RenderTextureFormat format, TextureColorSpace colorSpace, int activeColorSpace);
TextureFormat GetTextureFormatFromGraphicsFormat(GraphicsFormat format);
RenderTextureFormat GetRenderTextureFormatFromGraphicsFormat(GraphicsFormat format);

// ---- Texture-format queries -------------------------------------------------
int GetBytesFromTextureFormat(TextureFormat format);
int GetRowBytesFromWidthAndFormat(int width, TextureFormat format);
inline constexpr int GetImageDataPadding() { return 16; }
bool IsValidTextureFormat(TextureFormat format);
int GetTextureFormatBlockSize(TextureFormat format);
int GetMinimumTextureSize(TextureFormat format);
bool HasAlphaTextureFormat(TextureFormat format);
bool IsHDRTextureFormat(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);
bool IsFloatTextureFormat(TextureFormat format);
bool IsCompressedTextureFormat(TextureFormat format);
// 28, 29, 64 and 65.
bool IsCrunchedTextureFormat(TextureFormat format);
TextureFormat GetUncrunchedTextureFormat(TextureFormat format);
// `renderer`: the device renderer number (8, 11, 16 accept RGB565).
bool IsReadPixelsTextureFormat(TextureFormat format, int renderer);
// Bytes of one 2D image; 0 for a non-positive size.  64-bit: sizes read
// from asset files must not wrap.
int64_t ComputeTextureSize(int width, int height, TextureFormat format);

// ---- Render-texture-format queries -----------------------------------------
bool IsDepthRenderTextureFormat(RenderTextureFormat format);
bool IsHDRRenderTextureFormat(RenderTextureFormat format);

// ---- Graphics-format utilities of the texture code ---------------------------
bool IsFloat32Format(GraphicsFormat format);
// At least three colour components in 2-byte blocks (the 16-bit packed
// colour rows and their placeholders).
bool IsPacked16BitColorFormat(GraphicsFormat format);
uint32_t GetRowBytesFromWidth(uint32_t width, GraphicsFormat format);
uint32_t GetMinimumSize(GraphicsFormat format);
// 0 for a non-positive size; sizes are raised to the minimum level size.
uint64_t ComputeMipSize(int width, int height, GraphicsFormat format);
uint64_t ComputeTextureSize(int width, int height, int depth, GraphicsFormat format);
// "None", "Alpha8 UNorm", "RGBA8 sRGB", "RGBA Compressed DXT5 UNorm", ...
const char* GetGraphicsFormatName(GraphicsFormat format);

// Multisampled render targets: the usage code the capability query takes
// for a sample-count row (1, 2, 4, 8 samples), and the row of a count
// (0 when none matches).
uint32_t GetMSAAUsageForSampleCountIndex(int index);
int GetSampleCountIndex(int sampleCount);

// Converts `sliceCount` images of width x height from one graphics format
// into another: a compressed source through the CPU decoders (destination
// rows packed), else a format-converting blit into rows dstRowBytes apart.
// Slices advance by the formats' image sizes.  False when `srcSize` is short
// of the slices, a format has no texture format or the decoder refuses.
bool ConvertImageGraphicsFormat(GraphicsFormat srcFormat, const void* src, size_t srcSize, GraphicsFormat dstFormat, void* dst,
                                uint32_t dstRowBytes, int width, int height, int sliceCount);
bool ConvertImageGraphicsFormatPacked(GraphicsFormat srcFormat, const void* src, size_t srcSize, GraphicsFormat dstFormat, void* dst,
                                      int width, int height, int sliceCount);

// ---- Textures ----------------------------------------------------------------
class Texture;
TextureFormat GetTextureFormatOfTexture(const Texture& texture);

// The record the render loops pass for a bound texture.
struct TextureBindingInfo
{
    uint32_t textureID;
    int32_t dimension;
    int32_t property0;
    int32_t property1;
    float texelSizeX;
    float texelSizeY;
    int32_t width;
    int32_t height;
    float decodeValues[4];
};
void FillTextureBindingInfo(TextureBindingInfo& out, const Texture* texture, bool useStoredID);
