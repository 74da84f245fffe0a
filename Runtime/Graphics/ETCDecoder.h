// Software decoding of ETC, ETC2 and EAC blocks.  Each entry decodes a
// whole image: (destination, source, source width and height, destination
// width and height); the source must hold all ceil(w/4) x ceil(h/4) blocks.
#pragma once
#include <cstdint>

void DecodeETCToRGB565(uint16_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight);
// `halfSize`: average each 2x2 quad of a block into one destination pixel.
void DecodeETCToRGBA32(uint32_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight, bool halfSize = false);
void DecodeETC2PunchthroughToRGBA4444(uint16_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight);
void DecodeETC2PunchthroughToRGBA32(uint32_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight, bool halfSize = false);
void DecodeETC2RGBAToRGBA4444(uint16_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight);
void DecodeETC2RGBAToRGBA32(uint32_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight, bool halfSize = false);
void DecodeEACRToR8(uint8_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight);
void DecodeEACRToRGBA32(uint32_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight);
void DecodeEACRGToRG16(uint16_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight);
void DecodeEACRGToRGBA32(uint32_t* dst, const uint8_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight);

// One block into a 4x4 scratch of RGBA bytes (row-major), for tests and
// the kernels.  `punchthrough` reads bit 33 as the opaque flag.
void DecodeETCBlockToRGBA(uint64_t word, bool punchthrough, uint8_t out[16][4]);
void DecodeEACBlock(uint64_t word, uint8_t out[16]);
