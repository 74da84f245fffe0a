// Texture dimensions, one enum for textures, bindings and properties (the
// two spellings of the cube value are both in use).
#pragma once
#include <cstdint>

enum TextureDimension : int32_t
{
    kTexDimNone = 0,
    kTexDimAny = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDimCube = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
};
