// Menu pictures kept as compressed image bytes and decoded into textures
// only while the menu needs them, then released again.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TextAsset.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
struct TextureSheetLoader : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kARGB32 = 5;
    static constexpr const char kNamePrefix[] = "MenuSheet";
    static constexpr const char kNameSuffix[] = "";

    // One entry per source, null while not loaded; made by the first Load.
    Ref<List<Ref<ZeruzEngine::Texture2D>>> m_hTextures;
    Ref<List<Ref<ZeruzEngine::TextAsset>>> m_hSources;

    // Decodes every source into its texture (made when missing or destroyed).
    void Load();
    // Destroys every loaded texture; the list keeps its length.
    void Unload();
    // The texture of sheet i after Load, null when absent.
    Ref<ZeruzEngine::Texture2D> GetTexture(int32_t i);
    // Sheet i's texture name: the prefix, i + 1 in two digits, the suffix.
    static Ref<System::String> SheetName(int32_t i);
    ZERUZ_CLASS(TextureSheetLoader, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TextureSheetLoader");
};
}  // namespace Game
