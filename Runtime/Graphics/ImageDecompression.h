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

// Decodes one width x height image of a compressed texture format on the
// CPU: PVRTC, DXT1/3/5 and ASTC into RGBA bytes; ETC and ETC2 into RGB565
// (dstFormat 7) or RGBA4444 (13, the formats with alpha) or RGBA bytes (4);
// EAC R into R8 (63), EAC RG into RG16 (62), else RGBA bytes.  dstWidth is
// the destination row length in pixels and dstHeight its row count; nothing
// is written outside them.  False, destination untouched, for a format or
// pair it does not decode (BC4 to BC7, crunched data, signed EAC) and for a
// source shorter than the image needs.  No messages; any thread.
bool DecompressNativeTextureFormat(TextureFormat srcFormat, TextureFormat dstFormat, int width, int height, const uint8_t* src,
                                   size_t srcSize, int dstWidth, int dstHeight, uint8_t* dst);
// The same; the mip level is not needed.
bool DecompressNativeTextureFormat(TextureFormat srcFormat, TextureFormat dstFormat, int width, int height, int mip, const uint8_t* src,
                                   size_t srcSize, int dstWidth, int dstHeight, uint8_t* dst);
// Bytes DecompressNativeTextureFormat reads for an image; 0 for a format
// it does not decode or a non-positive size.
uint64_t GetNativeDecompressionSourceSize(TextureFormat format, int width, int height);

// Makes the ASTC decoder's process-wide set-up once; later calls only read
// a flag.
void EnsureAstcDecoderReady();
bool IsAstcDecoderReady();
// Lets the next decode make the set-up again, for a check of the first use
// within a process that already decoded; no decode may run meanwhile.
void ForgetAstcDecoderSetUp();

// Console lines (not log entries) for a device that lacks a format.
void PrintUnsupportedCompressedFormatWarning(TextureFormat format);
void PrintUnsupportedGraphicsFormatWarning(GraphicsFormat format);
