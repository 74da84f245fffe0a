// Solid-colour textures for the sky tests, kept apart from the shader
// headers (their texture kinds clash with the texture classes).
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/Runtime/Graphics/MadeBuiltinTextures.h"

namespace
{
uint8_t g_SkyTestFill[3] = {};
void FillSkyTestTexel(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    pixel[0] = g_SkyTestFill[0];
    pixel[1] = g_SkyTestFill[1];
    pixel[2] = g_SkyTestFill[2];
    pixel[3] = 255;
}
}  // namespace

Object* MakeSkyTestTexture(const uint8_t rgb[3])
{
    for (int i = 0; i < 3; ++i)
        g_SkyTestFill[i] = rgb[i];
    return CreateBuiltinTexture2D(nullptr, 4, 4, kTexFormatRGBA32, &FillSkyTestTexel, 0, false);
}

// The built-in textures graphics start-up made, destroyed with the test
// program's object model.
void DestroySkyTestBuiltinTextures()
{
    const std::vector<Texture*> made = MadeBuiltinTextures();
    ResetBuiltinTextureGlobals();
    for (Texture* t : made)
        DestroySingleObject(t);
}
