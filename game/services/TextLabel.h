// A level's timed captions: a style per text event, a caption per style
// laid out glyph by glyph from a dynamic font, revealed with a slide and
// fade, wobbling while it stays, cycling its colour along a ramp and
// leaving glyph by glyph so the last is gone at its end frame.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/services/Localization.h"
#include "game/services/Pools.h"
#include "game/text/GlyphDrawItem.h"
#include "game/text/GlyphTextBuilder.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
struct LevelEvent;

struct TextLabelStyle : System::Object
{
    Ref<System::String> m_text;
    Ref<ZeruzEngine::Texture2D> m_hRampTexture;
    float m_fAlphaScale;
    bool m_bScaleXByAspect;
    float m_fX;
    float m_fY;
    float m_fDriftX;
    float m_fDriftY;
    int32_t m_iStartFrame;
    int32_t m_iEndFrame;
    ZeruzEngine::Vector2 m_vWaveFrequency;
    ZeruzEngine::Vector2 m_vWaveAmplitude;
    Ref<ZeruzEngine::GameObject> m_hParent;
    int32_t m_iFontSize;
    float m_fLineSpacing;
    float m_fCharDelay;
    float m_fLineDelay;
    float m_fFadeIn;
    float m_fFadeOut;
    float m_fSlideX;
    float m_fSlideY;
    int32_t m_iHorizontalAlign;
    int32_t m_iVerticalAlign;

    void Ctor();

    ZERUZ_CLASS(TextLabelStyle, System::Object, "Game.dll", "Game", "TextLabelStyle");
};

struct TextLabel : System::Object
{
    static constexpr int32_t kLayer = 5;
    static constexpr float kBaseZ = 5.0f;
    // The language whose texts reveal each line from its end.
    static constexpr int32_t kReversedLanguage = 18;
    static constexpr const char kCaptionPrefab[] = "Prefabs/LevelCaption";

    int32_t m_iFontSize;
    float m_fLineSpacing;
    float m_fCharDelay;
    float m_fLineDelay;
    float m_fFadeIn;
    float m_fFadeOut;
    float m_fSlideX;
    float m_fSlideY;
    float m_fX;
    float m_fY;
    float m_fDriftX;
    float m_fDriftY;
    ZeruzEngine::Vector2 m_vWaveFrequency;
    ZeruzEngine::Vector2 m_vWaveAmplitude;
    int32_t m_iHorizontalAlign;
    int32_t m_iVerticalAlign;
    float m_fAlphaScale;
    Ref<System::String> m_text;
    int32_t m_iLineCount;
    float m_fStartTime;
    float m_fFadeOutStart;
    float m_fDuration;
    float m_fVisibility;
    Ref<CurveRGBA> m_hColourCurve;
    Ref<SceneNode> m_hNode;
    Ref<GlyphTextBuilder> m_hBuilder;
    Ref<List<Ref<GlyphQuad>>> m_hGlyphs;
    Ref<GlyphQuadPool> m_hPool;
    Ref<TextLabelStyle> m_hStyle;
    bool m_bOutsideWindow;
    // Whether the last layout used the builder's and pool's alternates.
    bool m_bAlternate;
    // Glyphs drawn by the last update.
    int32_t m_iDrawn;

    // The caption prefab's font and glyph material, read once.
    static inline Ref<ZeruzEngine::Font> s_hFont;
    static inline Ref<ZeruzEngine::Material> s_hMaterial;

    void Ctor(Ref<CurveRGBA> colourCurve, Ref<TextLabelStyle> style, Ref<System::String> name);
    void SetText(Ref<System::String> text, int32_t startFrame, int32_t endFrame);
    void ApplyPosition();
    void Rebuild();
    void ReleaseGlyphs();
    void Reposition()
    {
        ApplyPosition();
        Rebuild();
    }
    void Update(float dt, float levelTime);
    void Show(float visibility);
    void Hide();
    bool IsHidden();
    static int32_t CountLineGlyphs(Ref<List<Ref<GlyphQuad>>> glyphs, int32_t from, int32_t line);
    Ref<List<Ref<GlyphQuad>>> GetGlyphs() { return m_hGlyphs; }
    // Raises a null reference when the prefab, its text mesh or its
    // renderer is missing.
    static void LoadCaptionSource();

    ZERUZ_CLASS(TextLabel, System::Object, "Game.dll", "Game", "TextLabel");
};

struct TextLabelSet : System::Object
{
    static constexpr const char kNamePrefix[] = "LevelCaption";

    Ref<List<Ref<TextLabelStyle>>> m_hStyles;
    Ref<List<Ref<TextLabel>>> m_hLabels;
    Ref<List<Ref<TextLabelStyle>>> m_hSpareStyles;
    Ref<List<Ref<TextLabel>>> m_hSpareLabels;
    Ref<LanguageChangedHandler> m_hOnLanguageChanged;

    void Ctor();
    void AddStyle(Ref<LevelEvent> event, Ref<ZeruzEngine::GameObject> parent);
    void CreateAll();
    void CreateLabel(Ref<TextLabelStyle> style);
    void UpdateAll(float dt, float levelTime);
    void SetHidden(bool hidden);
    void ShowAll();
    void HideAll();
    void RebuildAll();
    void RepositionAll();
    void Dispose();
    void OnLanguageChanged(Ref<Localization>) { RebuildAll(); }
    Ref<List<Ref<TextLabel>>> GetLabels() { return m_hLabels; }
    Ref<List<Ref<TextLabelStyle>>> GetStyles() { return m_hStyles; }

    ZERUZ_CLASS(TextLabelSet, System::Object, "Game.dll", "Game", "TextLabelSet");
};
}  // namespace Game
