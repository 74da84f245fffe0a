// A colour of four bytes R, G, B, A.
#pragma once
#include <cstdint>

#include "Runtime/Math/Color.h"

struct ColorRGBA32
{
    uint8_t r, g, b, a;

    constexpr ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    constexpr ColorRGBA32(uint8_t ar, uint8_t ag, uint8_t ab, uint8_t aa) : r(ar), g(ag), b(ab), a(aa) {}

    constexpr bool operator==(const ColorRGBA32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const ColorRGBA32& o) const { return !(*this == o); }

    // Each channel clamped to 0..1, times 255, plus 0.5, truncated.
    static inline ColorRGBA32 FromColorRGBAf(const ColorRGBAf& c);
    ColorRGBAf ToColorRGBAf() const { return ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }
};
static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 is four bytes");

inline uint8_t NormalizedToByte(float v)
{
    // NaN compares false both ways and lands on 0.
    const float c = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
    return uint8_t(c * 255.0f + 0.5f);
}

inline ColorRGBA32 ColorRGBA32::FromColorRGBAf(const ColorRGBAf& c)
{
    return ColorRGBA32(NormalizedToByte(c.r), NormalizedToByte(c.g), NormalizedToByte(c.b), NormalizedToByte(c.a));
}
