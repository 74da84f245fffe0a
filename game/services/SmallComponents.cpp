/*
 * Decodes text-asset bytes into textures once at start-up, and registers this header's component
 * and data types with the runtime.
 */
#include "game/services/SmallComponents.h"

#include "scripting-api/ZeruzEngine.CoreModule/Application/TextAsset.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.ImageConversionModule/ImageConversion.h"

namespace Game
{
namespace Z = ZeruzEngine;

void TextureBytesLoader::Load()
{
    for (int32_t i = 0; i < m_hEntries->get_Count(); ++i)
    {
        Ref<TextureBytesEntry> e = m_hEntries->get_Item(i);
        // An entry that is null or lacks one half is passed over, so it does not stop the ones
        // after it.
        if (e == nullptr || e->m_hTexture == nullptr || e->m_hBytes == nullptr)
            continue;
        Z::ImageConversion::LoadImage(e->m_hTexture, e->m_hBytes->get_bytes(), true);
    }
    // The component removes itself, not its game object; its work is done after one pass.
    Z::Object::Destroy(this);
}
}  // namespace Game

void Game::TextureBytesEntry::rt_Describe(rt::ClassBuilder<TextureBytesEntry>& b)
{
    // Scenes give the loader its entries, so they are read from scene data.
    b.Flags(rt::kClassSerializable).Field("m_hTexture", &TextureBytesEntry::m_hTexture).Field("m_hBytes", &TextureBytesEntry::m_hBytes);
}

// Load is registered under the name "Awake", and that string is what ties it to start-up. Renaming
// the C++ method changes nothing, but another string would leave the textures unfilled.
void Game::TextureBytesLoader::rt_Describe(rt::ClassBuilder<TextureBytesLoader>& b)
{
    // The engine's start-up call.
    b.Ctor<&TextureBytesLoader::Ctor>().Field("m_hEntries", &TextureBytesLoader::m_hEntries).Method<&TextureBytesLoader::Load>("Awake");
}

ZERUZ_REGISTER(Game::PlaybackComponent)
ZERUZ_REGISTER(Game::TextureBytesEntry)
ZERUZ_REGISTER(Game::TextureBytesLoader)
ZERUZ_REGISTER(Game::SpawnState)
ZERUZ_REGISTER(Game::SpawnStateDictionary)
ZERUZ_REGISTER(Game::SpawnStateTable)
