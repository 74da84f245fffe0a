// The image conversion module: PNG and JPEG bytes into a 2D texture, and a
// 2D texture's pixels out as PNG, JPEG, EXR or TGA bytes.
//
// Thread rule: main thread (decoders and encoders keep no shared state).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class Texture2D;

enum TextureEncodeFormat : int32_t
{
    kTextureEncodePNG = 0,
    kTextureEncodeJPG = 1,
    kTextureEncodeEXR = 2,
    kTextureEncodeTGA = 3,
};

enum ImageConversionEXRFlags : int32_t
{
    kEXRFlagFloat32 = 1,
    kEXRFlagZIP = 2,
    kEXRFlagRLE = 4,
    kEXRFlagPIZ = 8,
};

// The name messages use for an encode format.
const char* GetTextureEncodeFormatName(int format);

// Decodes PNG (first byte 0x89) or JPEG (first byte 0xFF) bytes into the
// texture, which takes the image's size and ARGB32 or RGB24; anything else,
// or a damaged image, leaves the 8 x 8 RGB24 placeholder.  Uploads with the
// mips rebuilt.  True only when the bytes decoded: false for the
// placeholder, when even it could not be made, or when the texture ends in a
// block format.
bool LoadImage(Texture2D& texture, const uint8_t* bytes, size_t length, bool compressRequest, bool markNonReadable);

// Appends the encoded file to `output`.  `argument` is the JPEG quality for
// JPG and the EXR flags for EXR.
bool EncodeTo(Texture2D& texture, std::vector<uint8_t>& output, int format, int argument);

// The 192 bytes of the placeholder, rows from the bottom up.
const uint8_t* GetImageConversionPlaceholder();
