// Fonts for the UI tests: a dynamic face read from the system's sans-serif
// file, or a fixed-size font without a face, each over its own glyph
// texture.  The caller destroys the objects it is handed back.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/Graphics/Texture2D.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"

namespace uitest
{
inline Ref<ZeruzEngine::Font> MakeTestFont(bool dynamic, int size, std::vector<::Object*>& owned)
{
    auto* font = static_cast<TextRendering::Font*>(
        Object::Produce(TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetName(dynamic ? "Dynamic" : "Fixed");
    TextRendering::FontImpl& f = font->GetImpl();
    if (dynamic)
    {
        std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::ios::binary);
        const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(data.empty());
        f.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
        f.m_FontData.assign(data.begin(), data.end());
        f.m_FontNames = {core::string("Liberation Sans")};
    }
    font->m_FontSize = size;
    Texture2D* glyphs = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    glyphs->InitTexture(256, 256, kTexFormatAlpha8, 0, 1, 1);
    owned.push_back(glyphs);
    font->SetTexture(glyphs->GetInstanceID());
    font->AwakeFromLoad(0);
    owned.push_back(font);
    return Wrap<ZeruzEngine::Font>(font);
}
}  // namespace uitest
