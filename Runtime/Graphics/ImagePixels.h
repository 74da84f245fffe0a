// Per-format pixel codecs, rectangle and single-pixel access, bilinear
// sampling and the decode constants of HDR texture encodings.  Pixel and
// format conversions never throw: they log one message and return a neutral
// value or leave the destination unchanged.
#pragma once
#include <cstdint>

#include "Runtime/Graphics/TextureFormat.h"

// Four shader constants that decode a texture's HDR encoding.
struct DecodeValues
{
    float v[4];
};

// `linear`: the project works in linear colour space (for a texture: and
// the texture is sRGB).
DecodeValues GetTextureDecodeValues(int encoding, bool linear);
DecodeValues GetTextureDecodeValuesForIntensity(int encoding, bool linear, int intensityColorSpace, float intensity);
