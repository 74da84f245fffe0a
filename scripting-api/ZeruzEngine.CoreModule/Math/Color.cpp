#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"

#include "scripting-api/ZeruzEngine.CoreModule/Math/ApiStringFormat.h"

namespace ZeruzEngine
{
namespace
{
uint8_t ToByte(float c)
{
    float v = c < 0.0f ? 0.0f : (1.0f < c ? 1.0f : c);
    v = v * 255.0f;
    // In range by now unless NaN, which converts to 0.
    int32_t i = v != v ? 0 : static_cast<int32_t>(v);
    return static_cast<uint8_t>(i & 0xff);
}
}  // namespace

Color Color::Lerp(Color a, Color b, float t)
{
    t = Mathf::Clamp01(t);
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

Color operator*(Color a, Color b) { return Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }
Color operator*(Color a, float f) { return Color(a.r * f, a.g * f, a.b * f, a.a * f); }
bool operator==(Color a, Color b) { return Color::ToVector4(a) == Color::ToVector4(b); }
bool operator!=(Color a, Color b) { return !(a == b); }

bool Color::Equals(Color o) const
{
    return FloatEqualsExact(r, o.r) && FloatEqualsExact(g, o.g) && FloatEqualsExact(b, o.b) && FloatEqualsExact(a, o.a);
}
bool Color::Equals(const System::Object* o) const
{
    return IsBoxed(o, rt::ClassOf<Color>()) && Equals(rt::Unbox<Color>(const_cast<System::Object*>(o)));
}
int32_t Color::GetHashCode() const { return ToVector4(*this).GetHashCode(); }
rt::Ref<System::String> Color::ToString() const
{
    return ApiStringFormat::Format("Color({0:F3}, {1:F3}, {2:F3}, {3:F3})", {rt::Box(r), rt::Box(g), rt::Box(b), rt::Box(a)});
}

Color32 Color32::FromColor(Color c)
{
    return Color32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
}
Color Color32::ToColor(Color32 c)
{
    return Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}
rt::Ref<System::String> Color32::ToString() const
{
    return ApiStringFormat::Format("Color32({0}, {1}, {2}, {3})", {rt::Box(r), rt::Box(g), rt::Box(b), rt::Box(a)});
}
}  // namespace ZeruzEngine
