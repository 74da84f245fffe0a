// The tint a material gives the shape's particles of its submesh.
#pragma once
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"

// Its "_Color", else its "_TintColor", else white (also for no material).
ColorRGBA32 ShapeMaterialColor(int32_t materialID);
