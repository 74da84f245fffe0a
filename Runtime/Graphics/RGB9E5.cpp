/*
 * Packs three channels under one exponent taken from the largest of them, and unpacks the word
 * again; smaller channels share that scale and so lose low bits.
 */
#include "Runtime/Graphics/RGB9E5.h"

#include <cmath>

namespace
{
const int kMantissaBits = 9;
const int kExponentBias = 15;
const float kMaxValue = 65408.0f;  // (511 / 512) x 2^16

float ClampChannel(float v)
{
    // NaN compares false and lands on 0.
    return v > kMaxValue ? kMaxValue : (v > 0.0f ? v : 0.0f);
}
} // namespace

uint32_t PackRGB9e5(float r, float g, float b)
{
    r = ClampChannel(r);
    g = ClampChannel(g);
    b = ClampChannel(b);
    float maxc = r > g ? r : g;
    maxc = maxc > b ? maxc : b;
    int exponent = -kExponentBias - 1;
    if (maxc > 0.0f)
    {
        // frexp is exact: maxc = m x 2^k with m in [0.5, 1).
        int k = 0;
        std::frexp(maxc, &k);
        const int e = k - 1;
        exponent = e > exponent ? e : exponent;
    }
    // For a maximum of 1.0, k is 1 and e is 0, so 16 is stored, the scale is 2^-8 and the mantissa
    // is 256.
    exponent += 1 + kExponentBias;
    float scale = std::ldexp(1.0f, exponent - kExponentBias - kMantissaBits);
    // Rounding can carry into a tenth bit: 0.9999 / 2^-9 rounds to 512, so the scale doubles and
    // the mantissa becomes 256.
    if (int(std::floor(maxc / scale + 0.5f)) == (1 << kMantissaBits))
    {
        ++exponent;
        scale *= 2.0f;
    }
    const uint32_t mr = uint32_t(std::floor(r / scale + 0.5f));
    const uint32_t mg = uint32_t(std::floor(g / scale + 0.5f));
    const uint32_t mb = uint32_t(std::floor(b / scale + 0.5f));
    return (mr & 0x1FF) | ((mg & 0x1FF) << 9) | ((mb & 0x1FF) << 18) | (uint32_t(exponent) << 27);
}

ColorRGBAf UnpackRGB9e5(uint32_t word)
{
    const int exponent = int(word >> 27);
    const float scale = std::ldexp(1.0f, exponent - kExponentBias - kMantissaBits);
    return ColorRGBAf(float(word & 0x1FF) * scale, float((word >> 9) & 0x1FF) * scale, float((word >> 18) & 0x1FF) * scale, 1.0f);
}
