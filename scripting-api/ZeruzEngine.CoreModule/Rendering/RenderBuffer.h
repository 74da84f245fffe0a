// Render buffers (declared with render textures) and cube map faces, as
// render targets take them.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderTexture.h"

namespace ZeruzEngine
{
// A cube map face; -1 stands for none in particular.
enum class CubemapFace : int32_t
{
    Unknown = -1,
    PositiveX = 0,
    NegativeX = 1,
    PositiveY = 2,
    NegativeY = 3,
    PositiveZ = 4,
    NegativeZ = 5,
};
}  // namespace ZeruzEngine
