// Textures for the GUI style tests, kept apart from the shader headers:
// the background's texels name their column and row; the glyph texture is
// the 8-bit alpha texture a dynamic font fills.
#include <cstdint>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
void FillBackgroundTexel(Texture2D*, uint8_t* pixel, int x, int y, int, int)
{
    pixel[0] = uint8_t(4 + 8 * x);
    pixel[1] = uint8_t(4 + 8 * y);
    pixel[2] = 0;
    pixel[3] = 255;
}
}  // namespace

Object* MakeIMGUIBackground(int size)
{
    Texture2D* t = CreateBuiltinTexture2D(nullptr, size, size, kTexFormatRGBA32, &FillBackgroundTexel, 0, false);
    t->SetFilterMode(0);
    t->SetWrapMode(1);
    t->ApplySettings();
    return t;
}

Object* MakeIMGUIGlyphTexture(int size)
{
    Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    t->InitTexture(size, size, kTexFormatAlpha8, 0, 1, 1);
    return t;
}
