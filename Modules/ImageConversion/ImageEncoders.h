// The file writers behind EncodeTo: each appends one whole file to `output`
// and answers whether it wrote one.  Rows are given bottom row first, as
// textures store them; files start with the top row (TGA keeps the bottom
// origin).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Appends n bytes, growing the capacity to the larger of the need and one
// and a half times the old capacity.
void AppendImageBytes(std::vector<uint8_t>& output, const void* bytes, size_t count);

// 8-bit RGB (3 channels) or RGBA (4).
bool WritePngImage(const uint8_t* pixels, int width, int height, int rowBytes, int channels, std::vector<uint8_t>& output);
bool WriteTgaImage(const uint8_t* pixels, int width, int height, int rowBytes, int channels, std::vector<uint8_t>& output);
// 8-bit RGB only.
bool WriteJpegImage(const uint8_t* pixels, int width, int height, int rowBytes, int quality, std::vector<uint8_t>& output);
// 32-bit float RGB (3 channels) or RGBA (4), flags as ImageConversionEXRFlags.
bool WriteExrImage(const float* pixels, int width, int height, int rowFloats, int channels, int flags, std::vector<uint8_t>& output);
