/*
 * Packs float, integer and quaternion arrays into bit streams and unpacks them again. Writer and
 * reader each keep a running bit position and store no item borders, so both sides must agree on
 * item order and widths. The pack methods settle the item count and width first, size the byte
 * array from them, then append the items. The unpack methods take count and width from the stored
 * members and write into a caller's buffer whose size is not passed, so the caller must make it
 * large enough.
 */
#include "Runtime/Graphics/Mesh/PackedBitVector.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Appends items to a zeroed byte array.
struct PackedBitWriter
{
    uint8_t* bytes;
    uint64_t bit = 0;

    // Splits a value at byte borders, low bits first: 10 bits written at bit 6 put 2 bits in the
    // top of one byte and 8 in the next. Bits are ORed in, so leftover ones in the array would
    // corrupt items. Width 32 skips the mask because shifting a 32-bit 1 by 32 is undefined.
    void Put(uint32_t value, uint32_t width)
    {
        uint64_t v = width >= 32 ? value : (value & ((1u << width) - 1u));
        uint64_t p = bit;
        bit += width;
        while (width > 0)
        {
            const uint32_t shift = static_cast<uint32_t>(p & 7u);
            const uint32_t take = std::min(width, 8u - shift);
            bytes[p >> 3] = static_cast<uint8_t>(bytes[p >> 3] | ((v & ((1u << take) - 1u)) << shift));
            v >>= take;
            p += take;
            width -= take;
        }
    }
};

// Reads items; bits past the end of the bytes read as 0.
struct PackedBitReader
{
    const uint8_t* bytes;
    size_t size;
    uint64_t bit = 0;

    // Loads up to 8 bytes from the byte the item starts in, then shifts and masks. A 32-bit item
    // starting at bit 7 reaches over 39 bits, which the 64-bit window holds. The position also
    // advances past the end, so later items there read as 0 too.
    uint32_t Get(uint32_t width)
    {
        if (width == 0)
            return 0;
        width = std::min(width, kPackedBitVectorMaxBits);
        const uint64_t byte = bit >> 3;
        const uint32_t shift = static_cast<uint32_t>(bit & 7u);
        bit += width;
        uint64_t window = 0;
        if (byte + 8 <= size)
            std::memcpy(&window, bytes + byte, 8);
        else
        {
            for (uint64_t i = 0; i < 8 && byte + i < size; ++i)
                window |= uint64_t(bytes[byte + i]) << (8 * i);
        }
        window >>= shift;
        return static_cast<uint32_t>(width == 32 ? window : (window & ((uint64_t(1) << width) - 1)));
    }
};

size_t PackedByteCount(uint64_t items, uint32_t bits)
{
    // Rounds up to whole bytes: 3 items of 10 bits are 30 bits, so 4 bytes. The 64-bit product
    // cannot wrap for 32-bit counts.
    return static_cast<size_t>((items * bits + 7) / 8);
}

uint32_t SignificantBits(uint32_t value)
{
    uint32_t bits = 0;
    while (value != 0)
    {
        ++bits;
        value >>= 1;
    }
    return bits;
}

template<class T>
void PackIntValues(PackedIntVector& v, const T* data, uint32_t count)
{
    // {1, 5, 3} gets width 3, so 9 bits in 2 bytes. If all values are 0 the width is 0 and no
    // bytes are stored; unpacking still yields count zeros because Get(0) returns 0.
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, data[i]);
    v.m_NumItems = count;
    v.m_BitSize = static_cast<uint8_t>(SignificantBits(largest));
    v.m_Data.clear();
    v.m_Data.resize_initialized(PackedByteCount(count, v.m_BitSize), 0);
    PackedBitWriter w{v.m_Data.data()};
    if (v.m_BitSize == 0)
        return;
    for (uint32_t i = 0; i < count; ++i)
        w.Put(data[i], v.m_BitSize);
}

template<class T>
void UnpackIntValues(const PackedIntVector& v, T* data)
{
    PackedBitReader r{v.m_Data.data(), v.m_Data.size()};
    // Unpacking items wider than 16 bits into uint16_t keeps their low 16 bits.
    for (uint32_t i = 0; i < v.m_NumItems; ++i)
        data[i] = static_cast<T>(r.Get(v.m_BitSize));
}
} // namespace

bool PackedBitsFit(uint32_t itemCount, uint32_t bitSize, size_t byteCount)
{
    // Five 7-bit items need 35 bits, so 5 bytes pass and 4 fail.
    return itemCount <= kPackedBitVectorMaxItems && PackedByteCount(itemCount, bitSize) <= byteCount;
}

void PackedFloatVector::Clear()
{
    m_NumItems = 0;
    m_Range = 0.0f;
    m_Start = 0.0f;
    m_BitSize = 0;
    m_Data.clear();
}

// Scans for the lowest and highest value, then stores each item as a rounded step between them.
// Values 0 to 10 with bitSize 8 and adjustBitSize give 8 + ceil(3.32) = 12 bits, so 4095 steps;
// 2.5 is stored as 1024 and unpacks to about 2.5006.
void PackedFloatVector::PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize, bool adjustBitSize)
{
    const uint32_t n = static_cast<uint32_t>(std::max(itemsPerChunk, 0));
    const uint32_t chunks = static_cast<uint32_t>(std::max(chunkCount, 0));
    auto chunkAt = [&](uint32_t k) {
        return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(data) + size_t(k) * size_t(chunkStride));
    };
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    for (uint32_t k = 0; k < chunks; ++k)
    {
        const float* c = chunkAt(k);
        for (uint32_t i = 0; i < n; ++i)
        {
            // With the running bound as first argument, a NaN fails the comparison and leaves the
            // bound unchanged.
            lo = std::min(lo, c[i]);
            hi = std::max(hi, c[i]);
        }
    }
    m_Range = hi - lo;
    int bits = std::max(bitSize, 0);
    // An infinite range must not get to the cast below, as converting an infinite logarithm to int
    // is undefined.
    if (adjustBitSize && m_Range > 0.0f && std::isfinite(m_Range))
    {
        const int extra = static_cast<int>(std::ceil(std::log2(m_Range)));
        if (extra > 0)
            bits += extra;
    }
    m_NumItems = n * chunks;
    m_Start = lo;
    // A constant array gets width 0 and no bytes; each item then unpacks to m_Start.
    m_BitSize = static_cast<uint8_t>(lo == hi ? 0 : std::min(bits, 24));
    m_Data.clear();
    m_Data.resize_initialized(PackedByteCount(m_NumItems, m_BitSize), 0);
    if (bits == 0 || lo == hi)
        return;

    const float scale = 1.0f / m_Range;
    const float top = static_cast<float>((1u << m_BitSize) - 1u);
    PackedBitWriter w{m_Data.data()};
    for (uint32_t k = 0; k < chunks; ++k)
    {
        const float* c = chunkAt(k);
        for (uint32_t i = 0; i < n; ++i)
        {
            float t = (c[i] - m_Start) * scale;
            // A NaN position (stored data can hold one) packs as the start.
            t = !(t >= 0.0f) ? 0.0f : (t > 1.0f ? 1.0f : t);
            // At 24 bits, 16777215 + 0.5 rounds to 16777216 in float; without the min, Put would
            // mask that to 0 and turn the highest value into the lowest.
            const float q = std::min(std::trunc(top * t + 0.5f), top);
            w.Put(static_cast<uint32_t>(q), m_BitSize);
        }
    }
}

void PackedFloatVector::UnpackFloats(float* data, int itemsPerChunk, int chunkStride, int firstItem, int chunkCount) const
{
    if (itemsPerChunk <= 0)
        return;
    const uint32_t chunks = chunkCount < 0 ? m_NumItems / static_cast<uint32_t>(itemsPerChunk) : static_cast<uint32_t>(chunkCount);
    const uint32_t bits = std::min<uint32_t>(m_BitSize, kPackedBitVectorMaxBits);
    // Width 0 would make the divisor 0, so the range is used as it is; the items read as 0 and the
    // scale has no effect.
    const double scale = bits == 0 ? double(m_Range) : double(m_Range) / double((uint64_t(1) << bits) - 1);
    PackedBitReader r{m_Data.data(), m_Data.size(), uint64_t(std::max(firstItem, 0)) * bits};
    uint8_t* base = reinterpret_cast<uint8_t*>(data);
    for (uint32_t k = 0; k < chunks; ++k)
    {
        float* c = reinterpret_cast<float*>(base + size_t(k) * size_t(chunkStride));
        for (int i = 0; i < itemsPerChunk; ++i)
            c[i] = static_cast<float>(scale * double(r.Get(bits)) + double(m_Start));
    }
}

void PackedIntVector::Clear()
{
    m_NumItems = 0;
    m_BitSize = 0;
    m_Data.clear();
}

void PackedIntVector::PackInts(const uint32_t* data, uint32_t count)
{
    PackIntValues(*this, data, count);
}

void PackedIntVector::PackInts(const uint16_t* data, uint32_t count)
{
    PackIntValues(*this, data, count);
}

void PackedIntVector::UnpackInts(uint32_t* data) const
{
    UnpackIntValues(*this, data);
}

void PackedIntVector::UnpackInts(uint16_t* data) const
{
    UnpackIntValues(*this, data);
}

void PackedQuatVector::PackQuats(const float* data, uint32_t count)
{
    m_NumItems = count;
    m_Data.clear();
    m_Data.resize_initialized(size_t(count) * 4, 0);
    PackedBitWriter w{m_Data.data()};
    for (uint32_t q = 0; q < count; ++q)
    {
        const float* c = data + size_t(q) * 4;
        const float ax = std::fabs(c[0]), ay = std::fabs(c[1]), az = std::fabs(c[2]), aw = std::fabs(c[3]);
        uint32_t largest;
        // Ties go to the lower index: four components of 0.5 pick index 0.
        if (aw > ax && aw > ay && aw > az)
            largest = 3;
        else if (az > std::max(ax, ay))
            largest = 2;
        else
            largest = ax >= ay ? 0 : 1;
        w.Put(largest | (c[largest] < 0.0f ? 4u : 0u), 3);
        for (uint32_t i = 0; i < 4; ++i)
        {
            if (i == largest)
                continue;
            // The component after the largest, wrapping from w to x, gets 9 bits, so 3 + 9 + 10 +
            // 10 fills 32. UnpackQuats repeats this formula, and the two must stay the same.
            const uint32_t width = i == ((largest + 1) & 3u) ? 9u : 10u;
            const float top = static_cast<float>((1u << width) - 1u);
            float t = (c[i] + 1.0f) * 0.5f;
            // A NaN component (stored data can hold one) packs as 0.
            t = !(t >= 0.0f) ? 0.0f : (t > 1.0f ? 1.0f : t);
            w.Put(static_cast<uint32_t>(top * t), width);
        }
    }
}

void PackedQuatVector::UnpackQuats(float* data) const
{
    PackedBitReader r{m_Data.data(), m_Data.size()};
    for (uint32_t q = 0; q < m_NumItems; ++q)
    {
        float* c = data + size_t(q) * 4;
        const uint32_t selector = r.Get(3);
        const uint32_t largest = selector & 3u;
        float sum = 0.0f;
        for (uint32_t i = 0; i < 4; ++i)
        {
            if (i == largest)
                continue;
            const uint32_t width = i == ((largest + 1) & 3u) ? 9u : 10u;
            const double top = double((1u << width) - 1u);
            c[i] = static_cast<float>(double(r.Get(width)) / (top * 0.5) - 1.0);
            sum += c[i] * c[i];
        }
        // Quantisation can push the other three just past unit length; the
        // largest component is then 0 rather than the root of a negative.
        const float rest = 1.0f - sum;
        // Unit length gives back the magnitude that was not stored; the sign comes from selector
        // bit 2.
        c[largest] = rest > 0.0f ? std::sqrt(rest) : 0.0f;
        if (selector & 4u)
            c[largest] = -c[largest];
    }
}
