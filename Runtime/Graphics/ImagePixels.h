// Per-format pixel codecs, rectangle and single-pixel access, bilinear
// sampling and the decode constants of HDR texture encodings.  Pixel and
// format conversions never throw: they log one message and return a neutral
// value or leave the destination unchanged.
#pragma once
#include <cstdint>

#include "Runtime/Graphics/ColorRGBA32.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"

class ImageReference;

// ---- Per-format codecs ------------------------------------------------------
// Formats without a codec log an error and write or return nothing (the
// readers then return a zero colour).
void PackPixelFromRGBA32(uint8_t* destination, const ColorRGBA32& color, TextureFormat format);
void PackPixelFromColorF(uint8_t* destination, const ColorRGBAf& color, TextureFormat format);
ColorRGBA32 UnpackPixelToRGBA32(const uint8_t* source, TextureFormat format);
ColorRGBAf UnpackPixelToColorF(const uint8_t* source, TextureFormat format);
// Whether the codecs handle the format in that direction (no message).
bool CanUnpackPixelFormat(TextureFormat format);
bool CanPackPixelFromRGBA32(TextureFormat format);
bool CanPackPixelFromColorF(TextureFormat format);

// ---- Image access ------------------------------------------------------------
// Images are pixels, width, height and format with rows of
// GetRowBytesFromWidthAndFormat bytes; compressed images hold their blocks.
// `dataSize` bounds what the readers may touch of the pixels; the
// compressed readers refuse an image shorter than its size needs.
struct ImageAccess
{
    const uint8_t* pixels;
    int width;
    int height;
    TextureFormat format;
    int64_t dataSize;  // -1: the size the format and dimensions need
};

// Coordinate addressing of single pixels: clamp or repeat.
int AddressPixelCoordinate(int c, int size, bool clamp);

void SetImagePixel(ImageReference& image, int x, int y, bool clampX, bool clampY, const ColorRGBAf& color);
ColorRGBAf GetImagePixel(const ImageAccess& image, int x, int y, bool clampX, bool clampY);
ColorRGBAf GetImagePixelBilinear(const ImageAccess& image, float u, float v, bool clampX, bool clampY);
int GetImagePixels(const ImageAccess& image, int x, int y, int blockWidth, int blockHeight, ColorRGBAf* out);
int GetImagePixels32(const ImageAccess& image, int x, int y, int blockWidth, int blockHeight, ColorRGBA32* out);
int SetImagePixels(uint8_t* pixels, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors);

// A temporary RGBA image of a compressed rectangle grown to whole blocks:
// 8-bit RGBA, or 32-bit float RGBA for BC6H.  `pixels` is null on failure.
struct DecompressedRegion
{
    uint8_t* pixels = nullptr;
    int width = 0;     // of the grown rectangle
    int height = 0;
    int blockEdge = 1;
    int offsetX = 0;   // of the requested rectangle inside it
    int offsetY = 0;
    bool isFloat = false;
    DecompressedRegion() = default;
    DecompressedRegion(const DecompressedRegion&) = delete;
    DecompressedRegion& operator=(const DecompressedRegion&) = delete;
    ~DecompressedRegion();
};
bool DecompressImageRegion(const ImageAccess& image, int x, int y, int width, int height, DecompressedRegion& out);
// Compressed formats whose pixels can be read by decoding only some blocks.
bool IsDecodableInPartTextureFormat(TextureFormat format);

// Four shader constants that decode a texture's HDR encoding.
struct DecodeValues
{
    float v[4];
};

// `linear`: the project works in linear colour space (for a texture: and
// the texture is sRGB).
DecodeValues GetTextureDecodeValues(int encoding, bool linear);
DecodeValues GetTextureDecodeValuesForIntensity(int encoding, bool linear, int intensityColorSpace, float intensity);
