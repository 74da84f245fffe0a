// The four-byte colour lives with the float colour in the math library.
#pragma once
#include "Runtime/Math/ColorRGBA32.h"
