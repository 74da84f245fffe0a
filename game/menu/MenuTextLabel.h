// One localised front-end text drawn as a quad per glyph, so that every
// glyph moves, colours and fades on its own: font, size and anchor from
// the object's text mesh (or preset values), lines laid out with the
// label's alignment rules, a letter-by-letter reveal, an idle wave with an
// optional looping colour ramp, and a per-frame draw of the shown glyphs.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/services/Pools.h"
#include "game/text/GlyphDrawItem.h"
#include "game/text/GlyphTextBuilder.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
struct MenuTextLabel : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kColorEntry = 20;
    static constexpr int32_t kAlphaEntry = 11;
    static constexpr int32_t kFixedKeyCount = 20;
    // The glyphs-destroyed bit of the glyph cache's change event.
    static constexpr int32_t kGlyphsClearedBit = 4;
    // A glyph not yet due waits this far left of its place.
    static constexpr float kRevealSlide = 6.0f;

    Ref<System::String> m_hSourceText;
    bool m_dashes;
    float m_fLineSpacing;
    ZeruzEngine::Vector2 m_size;
    ZeruzEngine::Color m_baseColor;
    bool m_overrideColor;
    ZeruzEngine::Color m_fixedColor;
    bool m_wave;
    Ref<ZeruzEngine::Texture2D> m_hRampTexture;
    float m_fWaveStep;
    ZeruzEngine::Vector2 m_waveFrequency;
    ZeruzEngine::Vector2 m_waveAmplitude;
    Ref<System::String> m_hText;
    float m_fAlpha;
    ZeruzEngine::Color m_color;
    bool m_tintOn;
    ZeruzEngine::Color m_tint;
    bool m_rampMode;
    float m_fWaveTime;
    Ref<CurveRGBA> m_hRamp;
    bool m_revealOn;
    float m_fRevealTime;
    Ref<CurveRGBA> m_hRevealRamp;
    float m_fInTime;
    float m_fInDuration;
    float m_fInDelay;
    float m_fOutTime;
    float m_fOutDuration;
    float m_fOutDelay;
    int32_t m_fontSize;
    Ref<ZeruzEngine::Font> m_hFont;
    float m_fMaxLineWidth;
    int32_t m_anchor;
    Ref<SceneNode> m_hNode;
    Ref<GlyphTextBuilder> m_hBuilder;
    Ref<GlyphMaterialPool> m_hPool;
    Ref<List<Ref<GlyphDrawItem>>> m_hGlyphs;
    Ref<ZeruzEngine::Font> m_hPresetFont;
    int32_t m_presetSize;
    int32_t m_presetAnchor;
    Ref<ZeruzEngine::Material> m_hPresetMaterial;
    bool m_useLanguageFont;
    // Whether the last layout's text began with the marker character
    // (such texts keep their order when revealing right to left).
    bool m_markedText;
    Ref<FontsChangedHandler> m_hOnFontsChanged;
    // The size the glyphs were last asked for at, and the glyph scale it
    // was for: they are rasterised at the size they show, so a thin
    // stroke is never filtered away.
    int32_t m_iPixelSize;
    float m_fGlyphScale;
    // The screen pixels a label unit covers that the glyphs' items are
    // scaled for.
    float m_fPixelsPerUnit;

    static inline Ref<rt::Array<Ref<System::String>>> s_hFixedKeys;

    void Ctor();
    void Init();
    void SetText(Ref<System::String> key);
    Ref<System::String> GetText() { return m_hText; }
    Ref<SceneNode> GetNode() { return m_hNode; }
    float GetMaxLineWidth() { return m_fMaxLineWidth; }
    ZeruzEngine::Color GetColor() { return m_color; }
    float GetAlpha() { return m_fAlpha; }
    void SetWaveRamp(Ref<CurveRGBA> ramp) { m_hRamp = ramp; }
    void SetColor(float r, float g, float b, float a);
    void SetTint(float r, float g, float b, float a);
    void SetAlpha(float a);
    void SetBasePosition(float x, float y);
    void SetOffset(float x, float y);
    bool GetScreenRect(ZeruzEngine::Rect* rect, int32_t level, float ax, float ay);
    void ReleaseGlyphs();
    void Rebuild();
    void OnFontsChanged(int32_t reasons);
    void OnDestroy();

    void StartReveal(bool on, Ref<CurveRGBA> ramp, float inDuration, float inDelay, float outDuration, float outDelay);
    bool IsRevealInDone(float extra);
    float RevealInOvershoot(float extra);
    void Animate(bool revealIn, bool revealOut, float dt, float glyphScale);
    void Draw();
    int32_t GlyphCount() { return m_hGlyphs->get_Count(); }
    Ref<GlyphDrawItem> GetGlyph(int32_t i) { return m_hGlyphs->get_Item(i); }

    static bool IsFixedKey(Ref<System::String> key);

    ZERUZ_CLASS(MenuTextLabel, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MenuTextLabel");

private:
    float PixelsPerUnit(float glyphScale);
    int32_t PixelSize(float pixelsPerUnit);
    void FitGlyphs(float pixelsPerUnit);
    void WriteGlyphColor(GlyphDrawItem* g, ZeruzEngine::Color c);
    void WriteGlyphAlpha(GlyphDrawItem* g, float a);
};

// The name the front end uses for the same class.
using MenuText = MenuTextLabel;
}  // namespace Game
