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

namespace
{
// The halo falloff: 1 at the centre, 0 from the edge of the inscribed disc.
void FillHaloTestFalloff(Texture2D*, uint8_t* pixel, int x, int y, int width, int height)
{
    const float u = (float(x) + 0.5f) / float(width) * 2.0f - 1.0f, v = (float(y) + 0.5f) / float(height) * 2.0f - 1.0f;
    const float f = 1.0f - (u * u + v * v < 1.0f ? u * u + v * v : 1.0f);
    pixel[0] = pixel[1] = pixel[2] = 255;
    pixel[3] = uint8_t(f * 255.0f + 0.5f);
}
}  // namespace

Object* MakeHaloTestFalloff(int size)
{
    Texture2D* t = CreateBuiltinTexture2D(nullptr, size, size, kTexFormatRGBA32, &FillHaloTestFalloff, 0, false);
    t->SetWrapMode(1);
    t->ApplySettings();
    return t;
}
