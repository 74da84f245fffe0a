// The dynamic font of the UI API's GLES test: Liberation Sans through
// FreeType with an Alpha8 glyph texture from the start, kept apart from the
// shader headers (their texture kinds clash with the texture classes).
#include <fstream>
#include <iterator>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/Graphics/Texture2D.h"

void RegisterUIGlesFontClasses()
{
    RegisterTexture2DClass();
    TextRendering::RegisterFontClass();
}

Object* MakeUIGlesFont(int size)
{
    std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.empty())
        return nullptr;
    Texture2D* texture = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    if (!texture->InitTexture(256, 256, kTexFormatAlpha8, 0, 1, 1))
        return nullptr;
    auto* font = static_cast<TextRendering::Font*>(
        Object::Produce(TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    TextRendering::FontImpl& f = font->GetImpl();
    f.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    f.m_FontData.assign(data.begin(), data.end());
    f.m_FontNames = {core::string("Liberation Sans")};
    font->m_FontSize = size;
    font->SetTexture(texture->GetInstanceID());
    font->AwakeFromLoad(0);
    return font;
}

Object* UIGlesFontTexture(Object* font) { return static_cast<TextRendering::Font*>(font)->GetFontTexturePtr(); }

void DestroyUIGlesFont(Object* font)
{
    Object* texture = UIGlesFontTexture(font);
    DestroySingleObject(font);
    if (texture != nullptr)
        DestroySingleObject(texture);
}
