// CRC-32 (reflected, polynomial 0x04C11DB7, start 0xFFFFFFFF, result
// complemented: the checksum of zlib and PNG) and fixed-size bit arrays.
#pragma once
#include <cstddef>
#include <cstdint>

inline uint32_t Crc32Begin() { return 0xFFFFFFFFu; }
inline uint32_t Crc32End(uint32_t state) { return ~state; }
// Feeds bytes through the constant table.
uint32_t Crc32Feed(uint32_t state, const void* bytes, size_t length);
// Updates the state over [first, last) through the table built at static
// initialisation; nothing when first is not before last.
void Crc32Update(uint32_t* state, const uint8_t* first, const uint8_t* last);
// The same over the low byte of each UTF-16 unit.
void Crc32UpdateUtf16(uint32_t* state, const char16_t* first, const char16_t* last);
// Whether the computed table has been built.
bool Crc32ComputedTableReady();

// CRC-32 of a managed string given as UTF-16 units: 0 for null; over the
// low bytes when every unit is ASCII, else over the UTF-8 form.
uint32_t StringCrc32(const char16_t* units, size_t length);

// Bit arrays: n bits in (n + 31) / 32 words, bit i is bit i % 32 of word i / 32.
inline size_t BitArrayWords(size_t bitCount) { return bitCount / 32 + (bitCount % 32 != 0 ? 1 : 0); }
void BitArrayClear(uint32_t* words, size_t bitCount);
void BitArrayCopy(const uint32_t* source, size_t bitCount, uint32_t* destination);
void BitArrayAndNot(const uint32_t* mask, size_t bitCount, uint32_t* destination);
inline bool BitArrayTest(const uint32_t* words, size_t bit) { return (words[bit / 32] >> (bit % 32)) & 1u; }
inline void BitArraySet(uint32_t* words, size_t bit) { words[bit / 32] |= 1u << (bit % 32); }
