// Zeroed arrays of 32-bit words holding one bit per item, for per-frame
// visibility and membership sets.
#pragma once
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"

inline uint32_t GetBitArrayWordCount(uint32_t bitCount) { return (bitCount + 31u) / 32u; }
// (bitCount + 31) / 32 zeroed words under the label; none for no bits.
uint32_t* CreateBitArray(uint32_t bitCount, MemLabelId label);
void DestroyBitArray(uint32_t* words, MemLabelId label);
inline bool IsBitSet(const uint32_t* words, uint32_t bit) { return (words[bit >> 5] >> (bit & 31u)) & 1u; }
inline void SetBit(uint32_t* words, uint32_t bit) { words[bit >> 5] |= 1u << (bit & 31u); }
