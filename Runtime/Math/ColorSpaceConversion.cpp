/*
 * Computes a light colour from a temperature with fitted polynomial ratios, and reads rich-text
 * colour values into bytes. The two entry points share no state. Text without a leading '#' is
 * looked up in the name table, and everything else goes through HexDigit and is then shaped by its
 * length.
 */
#include "Runtime/Math/ColorSpaceConversion.h"

#include <cstring>

#include "Runtime/Strings/StringUtility.h"

namespace
{
// NaN fails both comparisons and becomes 0.
float Clamp01(float v)
{
    return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
}

struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

const NamedColor kNamedColors[] = {
    {"red", {255, 0, 0, 255}},        {"cyan", {0, 255, 255, 255}},     {"blue", {0, 0, 255, 255}},
    {"darkblue", {0, 0, 160, 255}},   {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
    {"yellow", {255, 255, 0, 255}},   {"lime", {0, 255, 0, 255}},       {"fuchsia", {255, 0, 255, 255}},
    {"white", {255, 255, 255, 255}},  {"silver", {192, 192, 192, 255}}, {"grey", {128, 128, 128, 255}},
    {"black", {0, 0, 0, 255}},        {"orange", {255, 165, 0, 255}},   {"brown", {165, 42, 42, 255}},
    {"maroon", {128, 0, 0, 255}},     {"green", {0, 128, 0, 255}},      {"olive", {128, 128, 0, 255}},
    {"navy", {0, 0, 128, 255}},       {"teal", {0, 128, 128, 255}},     {"aqua", {0, 255, 255, 255}},
    {"magenta", {255, 0, 255, 255}},  {"transparent", {0, 0, 0, 0}},
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

ColorRGBAf CorrelatedColorTemperatureToRGB(float kelvin)
{
    // The fits work in thousands of kelvin: 500 gives t = 1 and 6500 gives 6.5. NaN fails both
    // comparisons and ends at 40.
    const float t = kelvin < 1000.0f ? 1.0f : (kelvin < 40000.0f ? kelvin : 40000.0f) / 1000.0f;
    const float u = t * t;
    float r, g, b;
    // The divisors in the else branch cross zero at lower t, red's near 3.53 and green's near
    // 2.72, so those fits must stay above the split.
    if (t < 6.57f)
    {
        r = 1.0f;
        g = Clamp01((414.271f * t - 399.809f + 111.543f * u) / (164.143f * t + 2779.24f + 84.7356f * u));
    }
    else
    {
        r = Clamp01((0.216422f * t + 1.35651f + 0.000633715f * u) / (0.918711f * t - 3.24223f));
        g = Clamp01((734.616f * t + 1370.38f + 0.689955f * u) / (1699.87f * t - 4625.69f));
    }
    if (t > 6.57f)
        b = 1.0f;
    else
        b = Clamp01((348.963f - 523.53f * t + 183.62f * u) / (2848.82f - 214.52f * t + 78.8614f * u));
    return ColorRGBAf(r, g, b, 1.0f);
}

bool ParseHtmlColor(const char* text, ColorRGBA32& out)
{
    out = ColorRGBA32(255, 255, 255, 255);
    if (text == nullptr)
        return false;
    if (text[0] != '#')
    {
        for (const NamedColor& n : kNamedColors)
            if (StrICmp(text, n.name) == 0)
            {
                out = n.color;
                return true;
            }
        return false;
    }
    const size_t length = std::strlen(text);
    // Nine characters are '#' plus eight digits, so this check also keeps the loop below inside
    // digits.
    if (length > 9)
        return false;
    int digits[8];
    for (size_t i = 1; i < length; ++i)
        if ((digits[i - 1] = HexDigit(text[i])) < 0)
            return false;
    uint8_t channels[4] = {255, 255, 255, 255};
    if (length == 4 || length == 5)
    {
        // Multiplying by 17 repeats the digit: 'f' gives 255 and '8' gives 136 (0x88). With three
        // digits the fourth channel stays at 255.
        for (size_t i = 0; i + 1 < length; ++i)
            channels[i] = static_cast<uint8_t>(digits[i] * 17);
    }
    else if (length == 7 || length == 9)
    {
        // Each pair is high digit first, so "80" gives 8 * 16 + 0 = 128. Length 7 stops after i =
        // 2 and leaves alpha opaque.
        for (size_t i = 0; 2 * i + 1 < length; ++i)
            channels[i] = static_cast<uint8_t>(digits[2 * i] * 16 + digits[2 * i + 1]);
    }
    else
        return false;
    out = ColorRGBA32(channels[0], channels[1], channels[2], channels[3]);
    return true;
}
