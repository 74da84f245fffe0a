/*
 * Computes a 128-bit hash of a byte range, seeded by the values that hash1 and hash2 hold on
 * entry. Inputs below 192 bytes go through SpookyShort, which folds 32 bytes at a time into four
 * words. Longer ones run through a twelve-word state in 96-byte blocks, then a padded last block
 * and three SpookyEndPartial passes. Words are read in the machine's byte order, so stored hashes
 * carry over only between machines of the same endianness.
 */
#include "Runtime/Utilities/SpookyHashV2.h"

#include <cstring>

namespace
{
constexpr uint64_t kSpookyConst = 0xdeadbeefdeadbeefULL;
constexpr size_t kSpookyVars = 12;
constexpr size_t kSpookyBlock = kSpookyVars * 8;  // 96
constexpr size_t kSpookyBuffer = 2 * kSpookyBlock;  // 192

// k must lie in 1 to 63: with 0 the right shift would be by 64, which is undefined.
inline uint64_t SpookyRot(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Copying with memcpy lets the message start at any address, where a direct uint64_t read would
// need alignment.
inline uint64_t SpookyLoad64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline uint64_t SpookyLoad32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void SpookyShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h2 = SpookyRot(h2, 50); h2 += h3; h0 ^= h2;
    h3 = SpookyRot(h3, 52); h3 += h0; h1 ^= h3;
    h0 = SpookyRot(h0, 30); h0 += h1; h2 ^= h0;
    h1 = SpookyRot(h1, 41); h1 += h2; h3 ^= h1;
    h2 = SpookyRot(h2, 54); h2 += h3; h0 ^= h2;
    h3 = SpookyRot(h3, 48); h3 += h0; h1 ^= h3;
    h0 = SpookyRot(h0, 38); h0 += h1; h2 ^= h0;
    h1 = SpookyRot(h1, 37); h1 += h2; h3 ^= h1;
    h2 = SpookyRot(h2, 62); h2 += h3; h0 ^= h2;
    h3 = SpookyRot(h3, 34); h3 += h0; h1 ^= h3;
    h0 = SpookyRot(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = SpookyRot(h1, 36); h1 += h2; h3 ^= h1;
}

// Final mix of the short form, run once after the tail is added, so that the last bytes and the
// length reach both returned words.
inline void SpookyShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2; h2 = SpookyRot(h2, 15); h3 += h2;
    h0 ^= h3; h3 = SpookyRot(h3, 52); h0 += h3;
    h1 ^= h0; h0 = SpookyRot(h0, 26); h1 += h0;
    h2 ^= h1; h1 = SpookyRot(h1, 51); h2 += h1;
    h3 ^= h2; h2 = SpookyRot(h2, 28); h3 += h2;
    h0 ^= h3; h3 = SpookyRot(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = SpookyRot(h0, 47); h1 += h0;
    h2 ^= h1; h1 = SpookyRot(h1, 54); h2 += h1;
    h3 ^= h2; h2 = SpookyRot(h2, 32); h3 += h2;
    h0 ^= h3; h3 = SpookyRot(h3, 25); h0 += h3;
    h1 ^= h0; h0 = SpookyRot(h0, 63); h1 += h0;
}

void SpookyShort(const uint8_t* p, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    size_t remainder = length % 32;
    uint64_t a = *hash1, b = *hash2, c = kSpookyConst, d = kSpookyConst;
    if (length > 15)
    {
        // Length 50 gives one pass over 32 bytes and a remainder of 18; the block below the loop
        // takes 16 of those and leaves 2 for the switch.
        const uint8_t* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += SpookyLoad64(p);
            d += SpookyLoad64(p + 8);
            SpookyShortMix(a, b, c, d);
            a += SpookyLoad64(p + 16);
            b += SpookyLoad64(p + 24);
        }
        if (remainder >= 16)
        {
            c += SpookyLoad64(p);
            d += SpookyLoad64(p + 8);
            SpookyShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }
    // The last 0 to 15 bytes and the length.
    d += uint64_t(length) << 56;
    // The length is below 192 here, so it fits the top byte of d. The cases fall through to gather
    // the tail: bytes 0 to 7 go into c and bytes 8 to 14 into d, where the highest, p[14], lands
    // in bits 48 to 55, just below the length.
    switch (remainder)
    {
        case 15: d += uint64_t(p[14]) << 48; [[fallthrough]];
        case 14: d += uint64_t(p[13]) << 40; [[fallthrough]];
        case 13: d += uint64_t(p[12]) << 32; [[fallthrough]];
        case 12:
            d += SpookyLoad32(p + 8);
            c += SpookyLoad64(p);
            break;
        case 11: d += uint64_t(p[10]) << 16; [[fallthrough]];
        case 10: d += uint64_t(p[9]) << 8; [[fallthrough]];
        case 9: d += uint64_t(p[8]); [[fallthrough]];
        case 8: c += SpookyLoad64(p); break;
        case 7: c += uint64_t(p[6]) << 48; [[fallthrough]];
        case 6: c += uint64_t(p[5]) << 40; [[fallthrough]];
        case 5: c += uint64_t(p[4]) << 32; [[fallthrough]];
        case 4: c += SpookyLoad32(p); break;
        case 3: c += uint64_t(p[2]) << 16; [[fallthrough]];
        case 2: c += uint64_t(p[1]) << 8; [[fallthrough]];
        case 1: c += uint64_t(p[0]); break;
        // No tail is left, as for length 0, 16 or 32, and p is not read.
        case 0:
            c += kSpookyConst;
            d += kSpookyConst;
            break;
        default: break;
    }
    SpookyShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

// Each step works on three words of the ring: i = 0 adds h[1] to h[11], xors h[11] into h[2] and
// rotates h[1] by 44.
inline void SpookyEndPartial(uint64_t* h)
{
    static constexpr int kRot[12] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};
    // Unrolled, every index is a constant.
#pragma GCC unroll 12
    for (size_t i = 0; i < kSpookyVars; ++i)
    {
        h[(i + 11) % 12] += h[(i + 1) % 12];
        h[(i + 2) % 12] ^= h[(i + 11) % 12];
        h[(i + 1) % 12] = SpookyRot(h[(i + 1) % 12], kRot[i]);
    }
}
}

void SpookyHash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    const uint8_t* p = static_cast<const uint8_t*>(message);
    if (length < kSpookyBuffer)
    {
        SpookyShort(p, length, hash1, hash2);
        return;
    }
    uint64_t h[kSpookyVars];
    for (size_t i = 0; i < kSpookyVars; i += 3)
    {
        h[i] = *hash1;
        h[i + 1] = *hash2;
        h[i + 2] = kSpookyConst;
    }
    uint64_t block[kSpookyVars];
    // For length 200 this is 192, which leaves a remainder of 8; for length 192 the remainder is 0
    // and the last block is still mixed in.
    const size_t whole = length / kSpookyBlock * kSpookyBlock;
    // The state in twelve locals across the blocks: the compiler keeps
    // them in registers, which it does not for the array.
    uint64_t s0 = h[0], s1 = h[1], s2 = h[2], s3 = h[3], s4 = h[4], s5 = h[5];
    uint64_t s6 = h[6], s7 = h[7], s8 = h[8], s9 = h[9], s10 = h[10], s11 = h[11];
    for (size_t off = 0; off < whole; off += kSpookyBlock)
    {
        const uint8_t* d = p + off;
        // Each row adds one message word and then updates other state words from values the
        // earlier rows left, so reordering the rows changes the hash.
        s0 += SpookyLoad64(d + 0);   s2 ^= s10;  s11 ^= s0;  s0 = SpookyRot(s0, 11);   s11 += s1;
        s1 += SpookyLoad64(d + 8);   s3 ^= s11;  s0 ^= s1;   s1 = SpookyRot(s1, 32);   s0 += s2;
        s2 += SpookyLoad64(d + 16);  s4 ^= s0;   s1 ^= s2;   s2 = SpookyRot(s2, 43);   s1 += s3;
        s3 += SpookyLoad64(d + 24);  s5 ^= s1;   s2 ^= s3;   s3 = SpookyRot(s3, 31);   s2 += s4;
        s4 += SpookyLoad64(d + 32);  s6 ^= s2;   s3 ^= s4;   s4 = SpookyRot(s4, 17);   s3 += s5;
        s5 += SpookyLoad64(d + 40);  s7 ^= s3;   s4 ^= s5;   s5 = SpookyRot(s5, 28);   s4 += s6;
        s6 += SpookyLoad64(d + 48);  s8 ^= s4;   s5 ^= s6;   s6 = SpookyRot(s6, 39);   s5 += s7;
        s7 += SpookyLoad64(d + 56);  s9 ^= s5;   s6 ^= s7;   s7 = SpookyRot(s7, 57);   s6 += s8;
        s8 += SpookyLoad64(d + 64);  s10 ^= s6;  s7 ^= s8;   s8 = SpookyRot(s8, 55);   s7 += s9;
        s9 += SpookyLoad64(d + 72);  s11 ^= s7;  s8 ^= s9;   s9 = SpookyRot(s9, 54);   s8 += s10;
        s10 += SpookyLoad64(d + 80); s0 ^= s8;   s9 ^= s10;  s10 = SpookyRot(s10, 22); s9 += s11;
        s11 += SpookyLoad64(d + 88); s1 ^= s9;   s10 ^= s11; s11 = SpookyRot(s11, 46); s10 += s0;
    }
    h[0] = s0, h[1] = s1, h[2] = s2, h[3] = s3, h[4] = s4, h[5] = s5;
    h[6] = s6, h[7] = s7, h[8] = s8, h[9] = s9, h[10] = s10, h[11] = s11;
    // The last partial block, zero-filled, its length in its last byte.
    const size_t remainder = length - whole;
    uint8_t last[kSpookyBlock] = {};
    std::memcpy(last, p + whole, remainder);
    // The remainder is at most 95, so this byte never holds message data; it sets apart tails that
    // differ only in trailing zero bytes.
    last[kSpookyBlock - 1] = uint8_t(remainder);
    std::memcpy(block, last, kSpookyBlock);
    for (size_t i = 0; i < kSpookyVars; ++i)
        h[i] += block[i];
    SpookyEndPartial(h);
    SpookyEndPartial(h);
    SpookyEndPartial(h);
    *hash1 = h[0];
    *hash2 = h[1];
}
