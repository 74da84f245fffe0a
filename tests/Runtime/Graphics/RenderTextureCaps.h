// Capabilities under which the null device makes render-texture surfaces of
// any format and size up to 2048.
#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GraphicsCaps.h"

inline void AllowRenderTextureSurfaces(GraphicsCaps& caps)
{
    caps.npotSupport = 2;
    caps.maxRenderTextureSize = 2048;
    caps.hasDepthTexture = true;
    caps.defaultColorFormat = 8;
    for (uint32_t& usage : caps.formatUsage)
        usage = 0xFFFFFFFFu;
}
