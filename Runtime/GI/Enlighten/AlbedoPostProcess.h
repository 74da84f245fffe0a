// Post-processing of the albedo and emission images read back from the meta
// passes: dilation fills texels no triangle covered from their covered
// neighbours (so bilinear reads at chart edges do not pull in black), and a
// 2 x 2 box filter brings the supersampled image down to the system's size.
#pragma once
#include <cstddef>
#include <cstdint>

// One dilation pass over width x height texels of 4 bytes (R, G, B, A); alpha 0
// marks an uncovered texel. With a chart index map (one value a texel) only
// neighbours of the texel's own chart count. An uncovered texel without
// covered neighbours is left as the destination held it.
void DilatePassRGBA8(const uint8_t* source, uint8_t* destination, int width, int height, const int32_t* chartIndexMap);
// The same on texels of four half floats.
void DilatePassRGBAHalf(const uint16_t* source, uint16_t* destination, int width, int height, const int32_t* chartIndexMap);

// 2 x 2 box filter in place: the output rows are packed at width / 2 texels.
void DownsampleRGBA8(uint8_t* image, int width, int height);
void DownsampleRGBAHalf(uint16_t* image, int width, int height);

// dilationPasses passes, then downsampleCount halvings, then the
// (width >> count) x (height >> count) result copied to destination.
void DilateAndDownsampleRGBA8(const uint8_t* image, int width, int height, int downsampleCount, int dilationPasses,
    uint8_t* destination, const int32_t* chartIndexMap);
void DilateAndDownsampleRGBAHalf(const uint16_t* image, int width, int height, int downsampleCount, int dilationPasses,
    uint16_t* destination, const int32_t* chartIndexMap);
