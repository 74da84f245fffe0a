/*
 * Decodes image files held as text assets into textures, one for each source, and hands them out
 * by index. Load creates the missing textures and fills them, GetTexture reads the list, and
 * Unload destroys the textures but keeps the list with empty slots, so a later Load can fill it
 * again. The two lists run in parallel: slot i belongs to source i.
 */
#include "game/actors/TextureSheetLoader.h"

#include <cstdio>
#include <string>

#include "scripting-api/ZeruzEngine.ImageConversionModule/ImageConversion.h"

namespace Game
{
namespace Z = ZeruzEngine;

// Numbers start at 1 and have at least two digits: index 0 gives 01, index 9 gives 10.
Ref<System::String> TextureSheetLoader::SheetName(int32_t i)
{
    char number[16];
    std::snprintf(number, sizeof number, "%02d", int(i + 1));
    return rt::NewString((std::string(kNamePrefix) + number + kNameSuffix).c_str());
}

void TextureSheetLoader::Load()
{
    const int32_t n = m_hSources != nullptr ? m_hSources->get_Count() : 0;
    if (m_hTextures == nullptr)
    {
        // Empty slots are added up front because the loop below reads and sets by index. This
        // happens once, so the number of sources must not grow afterwards.
        m_hTextures = rt::New<List<Ref<Z::Texture2D>>>(3);
        for (int32_t i = 0; i < n; ++i)
            m_hTextures->Add(nullptr);
    }
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<Z::Texture2D> t = m_hTextures->get_Item(i);
        // A texture destroyed elsewhere compares equal to null: made again.
        if (Z::Object::op_Equality(t.Get(), nullptr))
        {
            t = rt::New<Z::Texture2D>(2, 2, kARGB32, false);
            t->set_name(SheetName(i));
            m_hTextures->set_Item(i, t);
        }
        Ref<Z::TextAsset> source = m_hSources->get_Item(i);
        if (Z::Object::op_Equality(source.Get(), nullptr))
            continue;
        // Bytes that do not decode would turn the sheet into the decoder's
        // placeholder: they are tried on a scratch texture first, so a bad
        // sheet keeps its 2 x 2 start (or the picture it had).
        Ref<rt::Array<uint8_t>> bytes = source->get_bytes();
        Ref<Z::Texture2D> trial = rt::New<Z::Texture2D>(2, 2, kARGB32, false);
        const bool decodes = Z::ImageConversion::LoadImage(trial, bytes, true);
        Z::Object::DestroyImmediate(trial.Get());
        // Decoding goes into the existing texture object, so references already handed out show
        // the new picture.
        if (decodes)
            Z::ImageConversion::LoadImage(t, bytes, true);
    }
}

void TextureSheetLoader::Unload()
{
    if (m_hTextures == nullptr || m_hSources == nullptr)
        return;
    // Stops at the shorter list, so a change in the number of sources cannot lead past the end.
    for (int32_t i = 0; i < m_hSources->get_Count() && i < m_hTextures->get_Count(); ++i)
    {
        Ref<Z::Texture2D> t = m_hTextures->get_Item(i);
        if (!Z::Object::op_Equality(t.Get(), nullptr))
            Z::Object::Destroy(t.Get());
        // The emptied slot makes the next Load create a new texture.
        m_hTextures->set_Item(i, nullptr);
    }
}

// Null for an index out of range, before the first Load and after Unload.
Ref<Z::Texture2D> TextureSheetLoader::GetTexture(int32_t i)
{
    if (m_hTextures == nullptr || i < 0 || i >= m_hTextures->get_Count())
        return nullptr;
    return m_hTextures->get_Item(i);
}
}  // namespace Game

void Game::TextureSheetLoader::rt_Describe(rt::ClassBuilder<TextureSheetLoader>& b)
{
    b.Field("m_hTextures", &TextureSheetLoader::m_hTextures, rt::kFieldPrivate)
        .Field("m_hSources", &TextureSheetLoader::m_hSources)
        .Method<&TextureSheetLoader::Load>("Load")
        .Method<&TextureSheetLoader::Unload>("Unload");
}

ZERUZ_REGISTER(Game::TextureSheetLoader)
