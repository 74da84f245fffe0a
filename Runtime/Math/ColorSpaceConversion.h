// Colour helpers: the colour of a black body, rich-text colour values.
#pragma once
#include "Runtime/Graphics/ColorRGBA32.h"
#include "Runtime/Math/Color.h"

// (r, g, b, 1) of a black body at the temperature; below 1000 K counts as
// 1000 K and above 40000 K as 40000 K.
ColorRGBAf CorrelatedColorTemperatureToRGB(float kelvin);

// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" or one of the named colours (any
// ASCII case).  out is white first and holds the colour when true.
bool ParseHtmlColor(const char* text, ColorRGBA32& out);
