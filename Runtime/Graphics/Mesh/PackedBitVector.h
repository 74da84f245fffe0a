#pragma once
// Bit-packed arrays: items of a fixed bit width in one little-endian bit
// stream (item k at stream bits k*B .. k*B+B-1, bit p in bit p%8 of byte p/8).

#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

// Largest bit width a stored vector may carry; wider ones are corrupt.
constexpr uint32_t kPackedBitVectorMaxBits = 32;

// Most items a stored vector may carry: zero-width items take no bytes, so
// without a ceiling a few stored bytes could ask for gigabytes when unpacked.
constexpr uint32_t kPackedBitVectorMaxItems = 1u << 26;

// Whether a vector of that many items and width fits in its stored bytes
// (and under the item ceiling).
bool PackedBitsFit(uint32_t itemCount, uint32_t bitSize, size_t byteCount);

// Floats quantised over [start, start + range].
class PackedFloatVector
{
public:
    // Packs chunkCount chunks of itemsPerChunk floats (chunk k starts
    // k * chunkStride bytes after data). With adjustBitSize the width grows
    // by ceil(log2(range)) when positive; widths are capped at 24.
    void PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize, bool adjustBitSize);
    // Unpacks chunkCount chunks (-1: item count / itemsPerChunk) starting at
    // item firstItem. Items past the stored bytes decode to start.
    void UnpackFloats(float* data, int itemsPerChunk, int chunkStride, int firstItem = 0, int chunkCount = -1) const;
    bool IsSound() const { return m_BitSize <= kPackedBitVectorMaxBits && PackedBitsFit(m_NumItems, m_BitSize, m_Data.size()); }
    void Clear();

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data;
};

// Unsigned integers at the width of the largest one.
class PackedIntVector
{
public:
    void PackInts(const uint32_t* data, uint32_t count);
    void PackInts(const uint16_t* data, uint32_t count);
    // Writes m_NumItems values.
    void UnpackInts(uint32_t* data) const;
    void UnpackInts(uint16_t* data) const;
    bool IsSound() const { return m_BitSize <= kPackedBitVectorMaxBits && PackedBitsFit(m_NumItems, m_BitSize, m_Data.size()); }
    void Clear();

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data;
};

// Unit quaternions in 32 bits each: the largest component's index and sign,
// then the other three at 9 or 10 bits.
class PackedQuatVector
{
public:
    // data holds x, y, z, w per quaternion.
    void PackQuats(const float* data, uint32_t count);
    void UnpackQuats(float* data) const;
    bool IsSound() const { return PackedBitsFit(m_NumItems, 32, m_Data.size()); }

    static const char* GetTypeString() { return "PackedQuatVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }

    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;
};
