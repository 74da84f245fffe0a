// Builds ETC, ETC2 and EAC blocks bit by bit from their layouts, for the
// decoder tests, the comparison with the GPU driver and the fuzz seeds.
// Pixel indices are given per pixel in row-major order (index [y * 4 + x]).
#pragma once
#include <cstdint>
#include <vector>

namespace blocks
{
inline uint64_t Put(uint64_t w, int high, int low, uint32_t value)
{
    const uint64_t mask = ((uint64_t(1) << (high - low + 1)) - 1) << low;
    return (w & ~mask) | ((uint64_t(value) << low) & mask);
}

// The two-bit pixel indices: msb at bit 4x + y + 16, lsb at bit 4x + y.
inline uint64_t PutIndices(uint64_t w, const uint8_t indices[16])
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int bit = 4 * x + y;
            w = Put(w, bit + 16, bit + 16, (indices[y * 4 + x] >> 1) & 1);
            w = Put(w, bit, bit, indices[y * 4 + x] & 1);
        }
    return w;
}

// Individual mode: two 4-bit colours.
inline uint64_t Individual(const uint8_t c1[3], const uint8_t c2[3], int cw1, int cw2, bool flip, const uint8_t indices[16])
{
    uint64_t w = 0;
    w = Put(w, 63, 60, c1[0]);
    w = Put(w, 59, 56, c2[0]);
    w = Put(w, 55, 52, c1[1]);
    w = Put(w, 51, 48, c2[1]);
    w = Put(w, 47, 44, c1[2]);
    w = Put(w, 43, 40, c2[2]);
    w = Put(w, 39, 37, uint32_t(cw1));
    w = Put(w, 36, 34, uint32_t(cw2));
    w = Put(w, 33, 33, 0);
    w = Put(w, 32, 32, flip ? 1 : 0);
    return PutIndices(w, indices);
}

// Differential mode: a 5-bit colour and 3-bit signed deltas, which must
// keep every channel inside 0..31.  `bit33` is 1 (the differential flag,
// or for punch-through blocks the opaque flag).
inline uint64_t Differential(const uint8_t c[3], const int8_t d[3], int cw1, int cw2, bool flip, const uint8_t indices[16], int bit33 = 1)
{
    uint64_t w = 0;
    w = Put(w, 63, 59, c[0]);
    w = Put(w, 58, 56, uint32_t(d[0]) & 7);
    w = Put(w, 55, 51, c[1]);
    w = Put(w, 50, 48, uint32_t(d[1]) & 7);
    w = Put(w, 47, 43, c[2]);
    w = Put(w, 42, 40, uint32_t(d[2]) & 7);
    w = Put(w, 39, 37, uint32_t(cw1));
    w = Put(w, 36, 34, uint32_t(cw2));
    w = Put(w, 33, 33, uint32_t(bit33));
    w = Put(w, 32, 32, flip ? 1 : 0);
    return PutIndices(w, indices);
}

// Sets the free bits of a 5-bit field (two high-order bits given by the
// mode, `lowBits` the value of the field's low two bits and `deltaLow` of
// the delta's low two) so that field + delta leaves 0..31.
inline uint64_t ForceOverflow(uint64_t w, int fieldHigh, int deltaHigh, uint32_t lowBits, uint32_t deltaLow)
{
    if (lowBits + deltaLow >= 4)
    {
        w = Put(w, fieldHigh, fieldHigh - 2, 7);  // 28 + low, delta 0..3: above 31
        w = Put(w, deltaHigh, deltaHigh, 0);
    }
    else
    {
        w = Put(w, fieldHigh, fieldHigh - 2, 0);  // low, delta -4..-1: below 0
        w = Put(w, deltaHigh, deltaHigh, 1);
    }
    return w;
}

// Keeps field + delta inside 0..31 through the field's free top bit.
inline uint64_t AvoidOverflow(uint64_t w, int fieldHigh, int deltaHigh)
{
    const bool negative = (w >> deltaHigh) & 1;
    return Put(w, fieldHigh, fieldHigh, negative ? 1 : 0);
}

// T mode: two 4-bit colours, a 3-bit distance index.
inline uint64_t TMode(const uint8_t c1[3], const uint8_t c2[3], int distance, const uint8_t indices[16], int bit33 = 1)
{
    uint64_t w = 0;
    w = Put(w, 60, 59, c1[0] >> 2);
    w = Put(w, 57, 56, c1[0] & 3);
    w = Put(w, 55, 52, c1[1]);
    w = Put(w, 51, 48, c1[2]);
    w = Put(w, 47, 44, c2[0]);
    w = Put(w, 43, 40, c2[1]);
    w = Put(w, 39, 36, c2[2]);
    w = Put(w, 35, 34, uint32_t(distance) >> 1);
    w = Put(w, 33, 33, uint32_t(bit33));
    w = Put(w, 32, 32, uint32_t(distance) & 1);
    w = ForceOverflow(w, 63, 58, c1[0] >> 2, c1[0] & 3);
    return PutIndices(w, indices);
}

// H mode: two 4-bit colours and two distance bits (the third comes from
// the order of the colours).
inline uint64_t HMode(const uint8_t c1[3], const uint8_t c2[3], int distanceHigh2, const uint8_t indices[16], int bit33 = 1)
{
    uint64_t w = 0;
    w = Put(w, 62, 59, c1[0]);
    w = Put(w, 58, 56, c1[1] >> 1);
    w = Put(w, 52, 52, c1[1] & 1);
    w = Put(w, 51, 51, c1[2] >> 3);
    w = Put(w, 49, 47, c1[2] & 7);
    w = Put(w, 46, 43, c2[0]);
    w = Put(w, 42, 39, c2[1]);
    w = Put(w, 38, 35, c2[2]);
    w = Put(w, 34, 34, uint32_t(distanceHigh2) >> 1);
    w = Put(w, 33, 33, uint32_t(bit33));
    w = Put(w, 32, 32, uint32_t(distanceHigh2) & 1);
    w = AvoidOverflow(w, 63, 58);
    // G field 55..51 ends in (G1 low bit, B1 high bit); its delta's low two
    // bits are 49..48.
    w = ForceOverflow(w, 55, 50, uint32_t((w >> 51) & 3), uint32_t((w >> 48) & 3));
    return PutIndices(w, indices);
}

// Planar mode: origin, horizontal and vertical colours of 6, 7, 6 bits.
inline uint64_t Planar(const uint8_t o[3], const uint8_t h[3], const uint8_t v[3], int bit33 = 1)
{
    uint64_t w = 0;
    w = Put(w, 62, 57, o[0]);
    w = Put(w, 56, 56, o[1] >> 6);
    w = Put(w, 54, 49, o[1] & 63);
    w = Put(w, 48, 48, o[2] >> 5);
    w = Put(w, 44, 43, (o[2] >> 3) & 3);
    w = Put(w, 41, 39, o[2] & 7);
    w = Put(w, 38, 34, h[0] >> 1);
    w = Put(w, 33, 33, uint32_t(bit33));
    w = Put(w, 32, 32, h[0] & 1);
    w = Put(w, 31, 25, h[1]);
    w = Put(w, 24, 19, h[2]);
    w = Put(w, 18, 13, v[0]);
    w = Put(w, 12, 6, v[1]);
    w = Put(w, 5, 0, v[2]);
    w = AvoidOverflow(w, 63, 58);
    w = AvoidOverflow(w, 55, 50);
    w = ForceOverflow(w, 47, 42, uint32_t((w >> 43) & 3), uint32_t((w >> 40) & 3));
    return w;
}

// EAC: base, multiplier, table and a 3-bit index per pixel.
inline uint64_t EAC(int base, int multiplier, int table, const uint8_t indices[16])
{
    uint64_t w = 0;
    w = Put(w, 63, 56, uint32_t(base));
    w = Put(w, 55, 52, uint32_t(multiplier));
    w = Put(w, 51, 48, uint32_t(table));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int low = 45 - 3 * y - 12 * x;
            w = Put(w, low + 2, low, indices[y * 4 + x] & 7);
        }
    return w;
}

inline void AppendWord(std::vector<uint8_t>& out, uint64_t w)
{
    for (int i = 7; i >= 0; --i)
        out.push_back(uint8_t(w >> (8 * i)));
}

// A small deterministic generator for index patterns and colours.
struct Rng
{
    uint32_t state;
    explicit Rng(uint32_t seed) : state(seed ? seed : 1) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

// Blocks of every colour mode in turn, varied by the generator:
// individual (differential for punch-through, which has no individual
// layout), differential, T, H, planar.  Punch-through blocks carry `opaque`
// in bit 33; the others set it as the differential flag.
inline std::vector<uint64_t> ColorBlocksOfEveryMode(Rng& rng, int count, bool punchthrough, int opaque = 1)
{
    std::vector<uint64_t> out;
    const int bit33 = punchthrough ? opaque : 1;
    for (int n = 0; n < count; ++n)
    {
        uint8_t idx[16];
        for (uint8_t& i : idx)
            i = uint8_t(rng.Below(4));
        uint8_t a[3], b[3], c[3];
        for (int k = 0; k < 3; ++k)
        {
            a[k] = uint8_t(rng.Below(16));
            b[k] = uint8_t(rng.Below(16));
        }
        const int mode = n % 5;
        if (mode == 0 && !punchthrough)
            out.push_back(Individual(a, b, int(rng.Below(8)), int(rng.Below(8)), rng.Below(2), idx));
        else if (mode <= 1)
        {
            uint8_t base[3];
            int8_t delta[3];
            for (int k = 0; k < 3; ++k)
            {
                base[k] = uint8_t(4 + rng.Below(24));
                delta[k] = int8_t(int(rng.Below(8)) - 4);
            }
            out.push_back(Differential(base, delta, int(rng.Below(8)), int(rng.Below(8)), rng.Below(2), idx, bit33));
        }
        else if (mode == 2)
            out.push_back(TMode(a, b, int(rng.Below(8)), idx, bit33));
        else if (mode == 3)
            out.push_back(HMode(a, b, int(rng.Below(4)), idx, bit33));
        else
        {
            for (int k = 0; k < 3; ++k)
            {
                const uint32_t bits = k == 1 ? 128 : 64;
                a[k] = uint8_t(rng.Below(bits));
                b[k] = uint8_t(rng.Below(bits));
                c[k] = uint8_t(rng.Below(bits));
            }
            out.push_back(Planar(a, b, c, bit33));
        }
    }
    return out;
}

// The mode a colour block decodes in: 0 individual, 1 differential, 2 T,
// 3 H, 4 planar.
inline int ModeOf(uint64_t w, bool punchthrough)
{
    if (!punchthrough && ((w >> 33) & 1) == 0)
        return 0;
    auto field = [w](int high) { return int((w >> (high - 4)) & 31); };
    auto delta = [w](int high) { const int d = int((w >> (high - 2)) & 7); return d >= 4 ? d - 8 : d; };
    const int r = field(63) + delta(58), g = field(55) + delta(50), b = field(47) + delta(42);
    if (r < 0 || r > 31)
        return 2;
    if (g < 0 || g > 31)
        return 3;
    if (b < 0 || b > 31)
        return 4;
    return 1;
}

inline uint64_t RandomEAC(Rng& rng, bool allowZeroMultiplier)
{
    uint8_t idx[16];
    for (uint8_t& i : idx)
        i = uint8_t(rng.Below(8));
    const int multiplier = allowZeroMultiplier ? int(rng.Below(16)) : 1 + int(rng.Below(15));
    return EAC(int(rng.Below(256)), multiplier, int(rng.Below(16)), idx);
}
} // namespace blocks
