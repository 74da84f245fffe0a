// The shared glyph cache of the game's mesh texts: one builder per (font,
// fallback mode, UI scaling), one quad mesh and glyph record per
// (character, size), every character ever asked for at a size kept in one
// string so that one request per size re-requests them all, and one
// class-wide event telling text objects when their glyphs went stale.
//
// Thread rule: main thread (the engine raises the texture-rebuilt event
// synchronously from inside a character request).
#pragma once
#include <cstdint>

#include "game/services/Localization.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"

namespace Game
{
struct GlyphEntry : System::Object
{
    Ref<ZeruzEngine::Mesh> m_hMesh;
    ZeruzEngine::CharacterInfo m_Info;
    uint16_t m_Character;

    void DestroyMesh();

    ZERUZ_CLASS(GlyphEntry, System::Object, "Game.dll", "Game", "GlyphEntry")
    {
        b.Field("m_hMesh", &GlyphEntry::m_hMesh, rt::kFieldPublic)
            .Field("m_Info", &GlyphEntry::m_Info, rt::kFieldPublic)
            .Field("m_Character", &GlyphEntry::m_Character, rt::kFieldPublic);
    }
};

typedef System::ActionDelegate<int32_t> FontsChangedHandler;

struct GlyphTextBuilder : System::Object
{
    // Reason bits of FontsChanged.
    static constexpr int32_t kGlyphsRefreshed = 1;
    static constexpr int32_t kLayoutRequested = 2;
    static constexpr int32_t kGlyphsDestroyed = 4;
    static constexpr float kFallbackScale = 0.75f;
    static constexpr int32_t kInitialGlyphSlots = 64;

    Ref<ZeruzEngine::Font> m_hFont;
    // The cached glyphs by key: an open-addressed table of a power-of-two
    // size, an empty slot holding no entry.
    Ref<rt::Array<uint32_t>> m_hGlyphKeys;
    Ref<rt::Array<Ref<GlyphEntry>>> m_hGlyphs;
    int32_t m_iGlyphCount;
    int32_t m_iGlyphShift;
    Ref<Dictionary<int32_t, Ref<System::String>>> m_hRequested;
    Ref<GlyphTextBuilder> m_hFallback;
    int32_t m_iFallbackMode;
    float m_fScale;
    int32_t m_iFontSize;
    bool m_bUiScaled;
    bool m_bStatic;

    static inline FontsChangedHandler* s_FontsChanged = nullptr;
    static inline Ref<List<Ref<GlyphTextBuilder>>> s_hRegistry;
    static inline bool s_bSuspended = false;
    static inline int32_t s_iPendingReasons = 0;
    static inline int32_t s_iRebuildDepth = 0;
    static inline Ref<List<Ref<GlyphTextBuilder>>> s_hPendingRefresh;
    static inline Ref<ZeruzEngine::Font::RebuiltHandler> s_hOnTextureRebuilt;
    static inline Ref<LayoutChangedHandler> s_hOnLayoutChanged;
    static inline Ref<LanguageChangedHandler> s_hOnLanguageChanging;
    static inline Ref<LanguageChangedHandler> s_hOnLanguageChanged;

    void Ctor(Ref<ZeruzEngine::Font> font, int32_t fallbackMode, bool uiScaled, bool isFallback);

    static Ref<GlyphTextBuilder> GetShared(Ref<ZeruzEngine::Font> font, int32_t fallbackMode, bool uiScaled);
    static uint32_t MakeKey(int32_t size, uint16_t character) { return (uint32_t(character) << 16) | (uint32_t(size) & 0xFFFFu); }
    static void SplitKey(uint32_t key, int32_t* size, uint16_t* character)
    {
        *size = int32_t(key & 0xFFFFu);
        *character = uint16_t(key >> 16);
    }

    Ref<GlyphEntry> GetGlyph(int32_t size, uint16_t character, bool useFallback)
    {
        GlyphTextBuilder* b = useFallback ? m_hFallback.Get() : this;
        const uint32_t key = MakeKey(size, character);
        if (GlyphEntry* cached = b->FindGlyph(key))
            return cached;
        return b->CreateGlyph(key, size, character);
    }
    int32_t GetGlyphCount() { return m_iGlyphCount; }
    void Prefetch(Ref<System::String> text, int32_t size, bool useFallback);
    float GetScale();
    float GetScaleOf(bool useFallback) { return (useFallback ? m_hFallback.Get() : this)->GetScale(); }
    int32_t ScaledSize(int32_t size, bool useFallback) { return int32_t(GetScaleOf(useFallback) * float(size)); }
    int32_t UiScaledSize(int32_t size, bool useFallback);
    void SetScale(float scale) { m_fScale = scale; }
    void Reset();
    bool EndsChain() { return m_hFallback.Get() == this; }
    Ref<GlyphTextBuilder> GetFallback() { return m_hFallback; }
    Ref<ZeruzEngine::Font> GetFont() { return m_hFont; }
    // The characters asked for at an unscaled size so far; null for none.
    Ref<System::String> GetRequested(int32_t size);

    static void add_FontsChanged(Ref<FontsChangedHandler> handler);
    static void remove_FontsChanged(Ref<FontsChangedHandler> handler);

    // The handlers of the engine's and the localization service's events.
    static void OnFontTextureRebuilt(Ref<ZeruzEngine::Font> font);
    static void OnLayoutChanged(Ref<Localization> source);
    static void OnLanguageChanging(Ref<Localization> source);
    static void OnLanguageChanged(Ref<Localization> source);

    // The whole class-wide state back to its start (tests; the process
    // never drops its builders).
    static void ResetClassState();

private:
    GlyphEntry* FindGlyph(uint32_t key)
    {
        rt::Array<Ref<GlyphEntry>>* entries = m_hGlyphs.Get();
        const uint32_t* keys = m_hGlyphKeys.Get()->data();
        const uint32_t mask = uint32_t(entries->get_Length()) - 1u;
        for (uint32_t i = (key * 2654435761u) >> m_iGlyphShift;; i = (i + 1u) & mask)
        {
            GlyphEntry* e = entries->data()[i].Get();
            if (e == nullptr || keys[i] == key)
                return e;
        }
    }
    void InsertGlyph(uint32_t key, Ref<GlyphEntry> entry);
    void ResetGlyphs(int32_t capacity);
    template<class F>
    void ForEachGlyph(F&& f)
    {
        rt::Array<Ref<GlyphEntry>>* entries = m_hGlyphs.Get();
        for (int32_t i = 0; i < entries->get_Length(); ++i)
            if (GlyphEntry* e = entries->data()[i].Get())
                f(m_hGlyphKeys.Get()->data()[i], e);
    }
    Ref<GlyphEntry> CreateGlyph(uint32_t key, int32_t size, uint16_t character);
    void SetupFallback();
    void Clear();
    bool Matches(Ref<ZeruzEngine::Font> font, int32_t fallbackMode, bool uiScaled);
    bool RequestAll(Ref<ZeruzEngine::Font> font);
    bool RequestAllInFallback(Ref<ZeruzEngine::Font> font) { return !EndsChain() && m_hFallback->RequestAll(font); }
    void RefreshGlyphs(Ref<ZeruzEngine::Font> font);
    static void RemoveChain(Ref<GlyphTextBuilder> first);
    static void EnsureSubscribed();
    static void FirePending();
    static void AddPending(Ref<GlyphTextBuilder> builder);

public:
    ZERUZ_CLASS(GlyphTextBuilder, System::Object, "Game.dll", "Game", "GlyphTextBuilder");
};
}  // namespace Game
