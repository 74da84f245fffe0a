// Textures and the font for the GUI style tests, kept apart from the shader
// headers: the background's texels name their column and row; the font is
// a dynamic one over the installed face, filling its own 8-bit alpha glyph
// texture.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"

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

TextRendering::Font* MakeIMGUITestFont(int fontSize, int glyphTextureSize, std::vector<Object*>& owned)
{
    std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.empty())
        return nullptr;
    Texture2D* glyphs = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    glyphs->InitTexture(glyphTextureSize, glyphTextureSize, kTexFormatAlpha8, 0, 1, 1);
    owned.push_back(glyphs);
    TextRendering::Font* font = static_cast<TextRendering::Font*>(
        Object::Produce(TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    TextRendering::FontImpl& f = font->GetImpl();
    f.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    f.m_FontData.assign(data.begin(), data.end());
    f.m_FontNames = {core::string("Liberation Sans")};
    font->m_FontSize = fontSize;
    font->SetTexture(glyphs->GetInstanceID());
    font->AwakeFromLoad(0);
    owned.push_back(font);
    return font;
}
