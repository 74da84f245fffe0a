// Software decoding of PVRTC (first version) images, 2 and 4 bits per
// pixel, and the block routines under it.  A block ("word") is 8 bytes:
// 32 bits of modulation data, then 32 bits of colour data, little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

// Morton position of the word at (x, y) in a grid of widthWords x
// heightWords: x's low bits go to the even bits, y's to the odd ones, and
// the larger side's remaining bits above them.  The index is the OR of both.
uint32_t PVRTCTwiddleX(uint32_t widthWords, uint32_t heightWords, uint32_t x);
uint32_t PVRTCTwiddleY(uint32_t widthWords, uint32_t heightWords, uint32_t y);

// The two colours of a word as red, green, blue (5 bits) and alpha (4 bits).
void PVRTCUnpackColours(const uint8_t* word, int32_t colours[2][4]);

// Bilinear upscaling between the four words around a texel: P (top left),
// Q (top right), R (bottom left), S (bottom right), given as P, Q - P, R,
// S - R; (x, y) the texel's offset from P's centre.  Results are 8 bits.
void PVRTCInterpolate4bpp(const int32_t p[4], const int32_t qMinusP[4], const int32_t r[4], const int32_t sMinusR[4], int x, int y, int32_t result[4]);
void PVRTCInterpolate2bpp(const int32_t p[4], const int32_t qMinusP[4], const int32_t r[4], const int32_t sMinusR[4], int x, int y, int32_t result[4]);

// Word grid of an image: at least 2 x 2 words of 8 x 4 (2 bits) or 4 x 4
// (4 bits) texels.
void PVRTCWordGrid(int width, int height, bool twoBits, int& wordsX, int& wordsY);
// Bytes the decoder reads for an image; 0 for a non-positive size.
uint64_t PVRTCImageBytes(int width, int height, bool twoBits);

// Decodes a width x height image into RGBA bytes, rows dstWidth x 4 bytes
// apart; texels outside dstWidth x dstHeight are not written.  False when
// `sourceSize` is short of PVRTCImageBytes, a size is not positive or the
// word grid is not a power of two each way.
bool DecodePVRTC(const uint8_t* source, size_t sourceSize, int width, int height, bool twoBits, uint8_t* destination, int dstWidth, int dstHeight);
