// Textures for the GUI drawing tests, kept apart from the shader headers
// (their texture kinds clash with the texture classes): each texel's colour
// names its column and row.
#include <cstdint>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
void FillGUITestTexel(Texture2D*, uint8_t* pixel, int x, int y, int, int)
{
    pixel[0] = uint8_t(20 + 40 * x);
    pixel[1] = uint8_t(20 + 40 * y);
    pixel[2] = 200;
    pixel[3] = 255;
}
}  // namespace

Object* MakeGUITestTexture(int width, int height)
{
    Texture2D* t = CreateBuiltinTexture2D(nullptr, width, height, kTexFormatRGBA32, &FillGUITestTexel, 0, false);
    t->SetFilterMode(0);
    t->SetWrapMode(1);
    t->ApplySettings();
    return t;
}
