// Floating-point RGBA colour.
#pragma once

// Stores four contiguous floats in r, g, b, a order, which lets operator[] step from r by an
// unchecked index of 0 to 3; equality is exact, so a NaN channel never matches.
struct ColorRGBAf
{
    float r, g, b, a;

    constexpr ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBAf(float ar, float ag, float ab, float aa) : r(ar), g(ag), b(ab), a(aa) {}

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }
    constexpr bool operator==(const ColorRGBAf& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const ColorRGBAf& o) const { return !(*this == o); }
};

static_assert(sizeof(ColorRGBAf) == 16, "ColorRGBAf is four packed floats");
