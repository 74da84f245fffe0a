// Colour value types of the scripting API: Color holds four floats r, g, b,
// a (never clamped), Color32 four bytes r, g, b, a, read as one
// little-endian word r | g << 8 | b << 16 | a << 24.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct Color
{
    float r, g, b, a;

    Color() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    Color(float ar, float ag, float ab, float aa) : r(ar), g(ag), b(ab), a(aa) {}
    Color(float ar, float ag, float ab) : r(ar), g(ag), b(ab), a(1.0f) {}

    static Color get_red() { return Color(1.0f, 0.0f, 0.0f, 1.0f); }
    static Color get_green() { return Color(0.0f, 1.0f, 0.0f, 1.0f); }
    static Color get_blue() { return Color(0.0f, 0.0f, 1.0f, 1.0f); }
    static Color get_white() { return Color(1.0f, 1.0f, 1.0f, 1.0f); }
    static Color get_black() { return Color(0.0f, 0.0f, 0.0f, 1.0f); }
    static Color get_yellow() { return Color(1.0f, 0.921568632f, 0.0156862754f, 1.0f); }
    static Color get_magenta() { return Color(1.0f, 0.0f, 1.0f, 1.0f); }
    static Color get_gray() { return Color(0.5f, 0.5f, 0.5f, 1.0f); }
    static Color get_grey() { return Color(0.5f, 0.5f, 0.5f, 1.0f); }
    static Color get_clear() { return Color(0.0f, 0.0f, 0.0f, 0.0f); }

    static Color Lerp(Color a, Color b, float t);

    bool Equals(Color other) const;
    bool Equals(const System::Object* other) const;
    int32_t GetHashCode() const;
    rt::Ref<System::String> ToString() const;

    static Vector4 ToVector4(Color c) { return Vector4(c.r, c.g, c.b, c.a); }
    static Color FromVector4(Vector4 v) { return Color(v.x, v.y, v.z, v.w); }

    ZERUZ_STRUCT(Color, ZERUZ_CORE_MODULE, "ZeruzEngine", "Color", false)
    {
        b.Field("r", &Color::r).Field("g", &Color::g).Field("b", &Color::b).Field("a", &Color::a).Flags(rt::kClassSerializable);
    }
};
static_assert(sizeof(Color) == 16, "four packed floats");

Color operator*(Color a, Color b);
Color operator*(Color a, float f);
bool operator==(Color a, Color b);
bool operator!=(Color a, Color b);

struct Color32
{
    uint8_t r, g, b, a;

    Color32() : r(0), g(0), b(0), a(0) {}
    Color32(uint8_t ar, uint8_t ag, uint8_t ab, uint8_t aa) : r(ar), g(ag), b(ab), a(aa) {}

    // Each component clamped to [0, 1], times 255, truncated toward zero
    // (NaN gives 0).
    static Color32 FromColor(Color c);
    static Color ToColor(Color32 c);
    uint32_t Packed() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }
    rt::Ref<System::String> ToString() const;

    ZERUZ_STRUCT(Color32, ZERUZ_CORE_MODULE, "ZeruzEngine", "Color32", false)
    {
        b.Field("r", &Color32::r).Field("g", &Color32::g).Field("b", &Color32::b).Field("a", &Color32::a).Flags(rt::kClassSerializable);
    }
};
static_assert(sizeof(Color32) == 4, "four packed bytes");
}  // namespace ZeruzEngine
