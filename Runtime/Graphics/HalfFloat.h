// IEEE half-precision conversions.  Float to half goes through one shared
// table indexed by the float's biased exponent and rounds to nearest with
// ties away from zero; half to float is exact (denormals normalised,
// infinities and NaN kept).
#pragma once
#include <array>
#include <cstdint>
#include <cstring>

// Entry bits 0-15: the half's bits shifted left by one for the exponent with a
// zero mantissa; bits 16-23: the right shift of the float's 23-bit mantissa.
constexpr std::array<uint32_t, 256> BuildHalfTable()
{
    std::array<uint32_t, 256> table{};
    for (int biased = 0; biased < 256; ++biased)
    {
        const int e = biased - 127;
        uint32_t base = 0, shift = 24;
        if (e < -25)
        {
            base = 0;
            shift = 24;
        }
        else if (e <= -15)
        {
            base = 1u << (e + 25);  // the denormal's leading bit
            shift = uint32_t(-e - 2);
        }
        else if (e <= 15)
        {
            base = uint32_t(e + 15) << 11;
            shift = 12;
        }
        else if (e <= 127)
        {
            base = 0xF800;
            shift = 24;
        }
        else
        {
            base = 0xF800;
            shift = 12;
        }
        table[size_t(biased)] = base | (shift << 16);
    }
    return table;
}

inline constexpr std::array<uint32_t, 256> kHalfTable = BuildHalfTable();

inline uint16_t FloatToHalf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint32_t sign = (bits >> 16) & 0x8000;
    const uint32_t biased = (bits >> 23) & 0xFF;
    const uint32_t mantissa = bits & 0x7FFFFF;
    const uint32_t entry = kHalfTable[biased];
    const uint32_t twice = (entry & 0xFFFF) | (mantissa >> (entry >> 16));
    if (biased == 255 && mantissa != 0)
        return uint16_t(sign | ((twice >> 1) & 0x7FFF) | 0x100);
    return uint16_t(sign | ((twice + 1) >> 1));
}

inline float HalfToFloat(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000) << 16;
    uint32_t exponent = (h >> 10) & 0x1F;
    uint32_t mantissa = h & 0x3FF;
    uint32_t bits;
    if (exponent == 0x1F)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        exponent = 113;
        while ((mantissa & 0x400) == 0)
        {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3FF) << 13);
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
