// Software decoding of DXT1, DXT3 and DXT5 images into RGBA bytes over the
// 4 x 4 block walk of the other block decoders.  A destination smaller
// than the source in either dimension takes each block's top-left 2 x 2
// pixels; pixels outside the destination are never written.  The caller
// has checked that the source holds every block.
#pragma once
#include <cstdint>

void DecodeDXT1ToRGBA32(uint32_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight);
void DecodeDXT3ToRGBA32(uint32_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight);
void DecodeDXT5ToRGBA32(uint32_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight);
