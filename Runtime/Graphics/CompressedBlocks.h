// The block walk under the software block decoders: visits the 4x4 blocks
// of a compressed image in row-major order and lets one or two kernels
// write each block's pixels into the destination.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads one 64-bit block word (big-endian) from its block.
typedef uint64_t (*BlockWordReader)(const uint8_t* block);
// Decodes one block word and writes the top-left `columns` x `rows` of its
// 4x4 pixels at `destination`, rows `pitch` bytes apart.
typedef void (*BlockKernel)(uint64_t word, uint8_t* destination, int pitch, int columns, int rows);

uint64_t ReadBlockWord0(const uint8_t* block);  // the first 8 bytes
uint64_t ReadBlockWord1(const uint8_t* block);  // the next 8 bytes

// Destination pixels of 2 and 4 bytes.  `secondReader` null: one 8-byte
// word per block, else two (16-byte blocks).  A destination smaller than
// the source in either dimension is half size: each block writes 2x2
// pixels.  Pixels outside the destination are never written.  The caller
// has checked that `source` holds every block.
void DecodeCompressedBlocks16(BlockWordReader firstReader, BlockWordReader secondReader, BlockKernel firstKernel, BlockKernel secondKernel,
                              uint16_t* destination, const uint8_t* source, int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);
void DecodeCompressedBlocks32(BlockWordReader firstReader, BlockWordReader secondReader, BlockKernel firstKernel, BlockKernel secondKernel,
                              uint32_t* destination, const uint8_t* source, int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);
