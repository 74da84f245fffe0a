// The HUD's texts as rows of glyph quads, one small game object per
// visible character, built once and lent out: a pool of ready items per
// (alignment, text), the character quads all items share, and the rebuild
// of everything when the glyph cache reports that the fonts changed.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "game/scene/SceneNode.h"
#include "game/services/Pools.h"
#include "game/text/GlyphTextBuilder.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace Game
{
struct TextMeshPool;

struct TextMeshItem : System::Object
{
    static constexpr int32_t kGlyphSize = 56;
    static constexpr int32_t kUiLayer = 5;

    Ref<TextMeshPool> m_hPool;
    Ref<GlyphTextBuilder> m_hGlyphs;
    Ref<ZeruzEngine::GameObject> m_hObject;
    Ref<ZeruzEngine::Transform> m_hTransform;
    Ref<List<Ref<SceneNode>>> m_hNodes;
    Ref<System::String> m_text;
    int32_t m_alignment;
    bool m_visible;
    // Set at build: the row's width and its tallest glyph's measure.
    float m_fWidth;
    // The material of an item without a pool.
    Ref<ZeruzEngine::Material> m_hOwnMaterial;

    void Ctor(int32_t alignment, Ref<System::String> text, Ref<TextMeshPool> pool, Ref<GlyphTextBuilder> glyphs);
    void Build(bool inPlace);
    void SetVisible(bool visible);
    void DestroyGlyphs();
    void Destroy();
    int32_t GetAlignment() { return m_alignment; }
    Ref<System::String> GetText() { return m_text; }
    Ref<List<Ref<SceneNode>>> GetNodes() { return m_hNodes; }
    float GetWidth() { return m_fWidth; }

    ZERUZ_CLASS(TextMeshItem, System::Object, "Game.dll", "Game", "TextMeshItem");
};

struct TextMeshPool : System::Object
{
    static constexpr const char kHolderName[] = "TextMeshPool";
    static constexpr int32_t kCharMeshCapacity = 128;
    static constexpr int32_t kItemCapacity = 64;
    // The engine's flag that keeps an object out of saved scenes.
    static constexpr int32_t kDontSaveFlag = 4;

    typedef Dictionary<Ref<System::String>, Ref<List<Ref<TextMeshItem>>>> FreeMap;
    typedef Dictionary<uint16_t, Ref<ZeruzEngine::Mesh>> CharMeshMap;

    Ref<rt::Array<Ref<FreeMap>>> m_hFree;
    Ref<ZeruzEngine::GameObject> m_hHolder;
    Ref<ZeruzEngine::Transform> m_hHolderTransform;
    Ref<ZeruzEngine::Font> m_hFont;
    Ref<ZeruzEngine::Font> m_hLanguageFont;
    Ref<ZeruzEngine::Material> m_hMaterial;
    Ref<ZeruzEngine::Material> m_hLanguageMaterial;
    Ref<GlyphTextBuilder> m_hGlyphs;
    Ref<CharMeshMap> m_hCharMeshes;
    Ref<System::String> m_cachedChars;
    Ref<CharMeshMap> m_hLanguageCharMeshes;
    Ref<System::String> m_cachedLanguageChars;
    Ref<List<Ref<TextMeshItem>>> m_hAllItems;
    Ref<FontsChangedHandler> m_hOnFontsChanged;

    // The font and shared material of the HUD's text-mesh component.
    void Ctor(Ref<ZeruzEngine::Font> font, Ref<ZeruzEngine::Material> material);
    void CreateHolder();
    void Prewarm(int32_t alignment, int32_t count, Ref<System::String> text);
    Ref<TextMeshItem> Acquire(int32_t alignment, Ref<System::String> text);
    void Release(Ref<TextMeshItem> item);
    Ref<ZeruzEngine::Mesh> GetCharMesh(uint16_t character, bool language);
    Ref<ZeruzEngine::Mesh> CreateCharMesh(uint16_t character, bool language);
    Ref<ZeruzEngine::Material> GetMaterial(bool language) { return language ? m_hLanguageMaterial : m_hMaterial; }
    void ClearCharMeshes();
    void OnFontsChanged(int32_t reasons);
    Ref<GlyphTextBuilder> GetGlyphs() { return m_hGlyphs; }
    Ref<List<Ref<TextMeshItem>>> GetAllItems() { return m_hAllItems; }
    // Free items of the text at the alignment; -1 when it has no list.
    int32_t FreeCount(int32_t alignment, Ref<System::String> text);

    ZERUZ_CLASS(TextMeshPool, System::Object, "Game.dll", "Game", "TextMeshPool");

private:
    Ref<TextMeshItem> MakeItem(int32_t alignment, Ref<System::String> text);
    void RefillCharMeshes(Ref<CharMeshMap> map, Ref<System::String> chars, bool language);
    void UpdateLanguageMaterial();
    // The font whose glyphs the language texts show.
    Ref<ZeruzEngine::Font> LanguageFont();
};
}  // namespace Game
