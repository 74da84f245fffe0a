// The 32-bit shared-exponent colour encoding: 9-bit mantissas R (bits 0-8),
// G (9-17), B (18-26) and a 5-bit exponent (27-31, bias 15).
#pragma once
#include <cstdint>

#include "Runtime/Math/Color.h"

// Channels clamped to [0, 65408] (NaN and negatives give 0).
uint32_t PackRGB9e5(float r, float g, float b);
// R, G, B and alpha 1.
ColorRGBAf UnpackRGB9e5(uint32_t word);
