// The capability record lives with the shader code, which reads it as much
// as the device does.
#pragma once
#include "Runtime/Shaders/GraphicsCaps.h"
