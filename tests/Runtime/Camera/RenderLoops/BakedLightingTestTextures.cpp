// A solid lightmap texture for the baked lighting test, kept apart from the
// shader headers (their texture kinds clash with the texture classes).
#include <cstdint>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
uint8_t g_BakedLightmapFill[4] = {};
void FillBakedLightmapTexel(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    for (int i = 0; i < 4; ++i)
        pixel[i] = g_BakedLightmapFill[i];
}
}  // namespace

Object* MakeBakedLightmapTexture(const uint8_t rgba[4])
{
    for (int i = 0; i < 4; ++i)
        g_BakedLightmapFill[i] = rgba[i];
    return CreateBuiltinTexture2D(nullptr, 4, 4, kTexFormatRGBA32, &FillBakedLightmapTexel, 0, false);
}

void SetBakedLightmapEncoding(Object* texture, int usageMode)
{
    static_cast<Texture2D*>(texture)->SetUsageMode(usageMode);
}

void RegisterBakedLightingTextureClasses()
{
    RegisterTexture2DClass();
}
