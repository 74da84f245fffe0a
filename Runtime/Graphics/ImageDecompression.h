// CPU decoding of compressed texture images into uncompressed ones.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/TextureFormat.h"

// Decodes one image of compressed blocks (width x height pixels of
// `sourceFormat`, `sourceSize` bytes) into `destination`, an image of
// destinationWidth x destinationHeight pixels of `destinationFormat`.
// False, after a message, when the pair is not decodable or the source is
// shorter than its size needs.
bool DecompressTextureData(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height,
                           const uint8_t* source, size_t sourceSize, int destinationWidth, int destinationHeight,
                           uint8_t* destination);
// Whether DecompressTextureData decodes the format into the destination.
bool CanDecompressTextureFormat(TextureFormat sourceFormat, TextureFormat destinationFormat);
