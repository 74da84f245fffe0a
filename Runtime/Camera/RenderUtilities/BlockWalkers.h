// Walks the 4x4 blocks of a block-compressed image for the CPU decoders:
// each block's colour and alpha words are fetched and decoded into the
// destination, 4x4 pixels clipped at the right and bottom edges, or 2x2
// pixels when the destination is smaller than the source (half size).
#pragma once
#include <cstdint>

// The colour block, and the alpha block (0 for formats without one), of a
// block index.
typedef void (*BlockFetchFunc)(const uint8_t* source, int blockIndex, uint64_t& colour, uint64_t& alpha);
// Writes the block's 16 pixels, row by row, 4 a row.
typedef void (*BlockDecode16Func)(uint64_t colour, uint64_t alpha, uint16_t out[16]);
typedef void (*BlockDecode32Func)(uint64_t colour, uint64_t alpha, uint32_t out[16]);

void WalkBlocks16(const uint8_t* source, int width, int height, BlockFetchFunc fetch, BlockDecode16Func decode, uint16_t* destination,
                  int destinationWidth, int destinationHeight);
void WalkBlocks32(const uint8_t* source, int width, int height, BlockFetchFunc fetch, BlockDecode32Func decode, uint32_t* destination,
                  int destinationWidth, int destinationHeight);

// Block fetchers: an 8-byte block read big-endian, and the first or second
// 8 bytes of a 16-byte block.
void FetchBlock8(const uint8_t* source, int blockIndex, uint64_t& colour, uint64_t& alpha);
void FetchBlock16ColourSecond(const uint8_t* source, int blockIndex, uint64_t& colour, uint64_t& alpha);
