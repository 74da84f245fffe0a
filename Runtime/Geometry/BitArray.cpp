/*
 * Rounds the bit count up to whole words, 33 bits taking two, and hands out cleared memory.
 */
#include "Runtime/Geometry/BitArray.h"

#include <cstring>

#include "Runtime/Memory/MemoryMacros.h"

uint32_t* CreateBitArray(uint32_t bitCount, MemLabelId label)
{
    const uint32_t words = GetBitArrayWordCount(bitCount);
    // No words means no allocation, and DestroyBitArray accepts that null.
    if (words == 0)
        return nullptr;
    uint32_t* p = static_cast<uint32_t*>(ZERUZ_MALLOC(label, sizeof(uint32_t) * words));
    std::memset(p, 0, sizeof(uint32_t) * words);
    return p;
}

void DestroyBitArray(uint32_t* words, MemLabelId label)
{
    if (words != nullptr)
        FreeWithLabel(words, label);
}
