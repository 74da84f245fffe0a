// Words written on the HUD letter by letter from pooled glyph rows: the
// bonus text popups, which also award their points where they show, and
// the rank text beside the score counter.  Each letter runs its curves a
// small delay after the one before it; parent curves move the whole word.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>
#include <limits>

#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scoring/TextMeshPool.h"

namespace Game
{
// A HUD number's row of digit quads under its holder, the lowest digit at
// the origin and each higher one spacing further left; every quad hidden,
// named "Digit" and holding its own material instance.
Ref<rt::Array<Ref<SceneNode>>> MakeDigitRow(Ref<ZeruzEngine::GameObject> digitPrefab, Ref<ZeruzEngine::GameObject> holder, int32_t count,
                                            float spacing, int32_t digitWidth, int32_t digitHeight);

// One group of the presentation tunables that animates a word.
struct HudTextStyle : System::Object
{
    float m_fLetterTime;
    float m_fLetterDelay;
    Ref<CurveRGBA> m_hRamp;
    Ref<ZeruzEngine::AnimationCurve> m_hAlpha;
    Ref<ZeruzEngine::AnimationCurve> m_hScale;
    Ref<ZeruzEngine::AnimationCurve> m_hTranslate;
    Ref<ZeruzEngine::AnimationCurve> m_hParentScale;
    Ref<ZeruzEngine::AnimationCurve> m_hParentTranslate;

    // Letter time 1, delay 0.02, new empty curves and no ramp.
    void Ctor();
    ZERUZ_CLASS(HudTextStyle, System::Object, "Game.dll", "Game", "HudTextStyle");
};

// The fields and the per-frame step the two widgets share.
struct AnimatedHudText : System::Object
{
    static constexpr float kNodeZ = 8.0f;
    static constexpr int32_t kUiLayer = 5;
    static constexpr int32_t kLayer2D = 19;

    bool m_bActive;
    float m_fElapsed;
    Ref<SceneNode> m_hNode;
    Ref<TextMeshItem> m_hTextItem;
    Ref<System::String> m_text;
    float m_fLetterTime;
    float m_fLetterDelay;
    Ref<ZeruzEngine::AnimationCurve> m_hAlpha;
    Ref<ZeruzEngine::AnimationCurve> m_hScale;
    Ref<ZeruzEngine::AnimationCurve> m_hTranslate;
    Ref<ZeruzEngine::AnimationCurve> m_hParentScale;
    Ref<ZeruzEngine::AnimationCurve> m_hParentTranslate;
    Ref<CurveRGBA> m_hRamp;
    bool m_bTextVisible;
    Ref<TextMeshPool> m_hPool;

    float GetElapsed() { return m_fElapsed; }
    bool IsActive() { return m_bActive; }
    Ref<TextMeshItem> GetTextItem() { return m_hTextItem; }
    Ref<SceneNode> GetNode() { return m_hNode; }
    // The time after which the word ends.
    float GetEndTime();

    ZERUZ_CLASS(AnimatedHudText, System::Object, "Game.dll", "Game", "AnimatedHudText");

protected:
    void Init(Ref<ZeruzEngine::GameObject> hudRoot, Ref<System::String> name, Ref<TextMeshPool> pool);
    void TakeStyle(Ref<HudTextStyle> style);
    // A changed text gives its row back and takes one of the new text.
    void RetakeText(Ref<System::String> text, int32_t alignment);
    void SetGlyphColors(ZeruzEngine::Color color);
    void PlaceNode(float x, float y);
    // (x, y) moved the least way so that the word, however far its curves
    // move and scale it, stays on the screen (the whole screen is the
    // game's safe area: no script query gives another).
    void KeepOnScreen(float& x, float& y, bool alongX);
    void Activate();
    void Deactivate();
    // Steps 3 to 7 of the frame; false when the word ended.
    bool Animate(float alpha, bool alongX, bool setVisibleAfterColour);
};

struct TextPopup : AnimatedHudText
{
    // The tunables groups by kind.
    static constexpr int32_t kComboKind = 16;
    static constexpr int32_t kRainbowKind = 10;
    static constexpr int32_t kBonusEvent = 15;
    static constexpr int32_t kComboEvent = 16;
    static constexpr int32_t kRainbowEvent = 17;

    bool m_bPendingEvent;
    int32_t m_iPoints;
    int32_t m_iKind;
    int32_t m_iSoundId;

    // The bonus, combo and rainbow styles, filled by the score system from
    // the tunables; defaults until then.
    static inline Ref<rt::Array<Ref<HudTextStyle>>> s_hStyles;
    static Ref<HudTextStyle> GetStyle(int32_t kind);
    static void SetStyle(int32_t kind, Ref<HudTextStyle> style);
    static int32_t EventCode(int32_t kind);

    void Ctor(Ref<ZeruzEngine::GameObject> hudRoot, Ref<System::String> name, Ref<TextMeshPool> pool);
    void Show(int32_t kind, Ref<System::String> text, int32_t points, int32_t soundId, float x, float y, float delay);
    void Update(float dt, float alpha);
    void Hide();
    int32_t GetKind() { return m_iKind; }

    ZERUZ_CLASS(TextPopup, AnimatedHudText, "Game.dll", "Game", "TextPopup");
};

struct ScoreResultText : AnimatedHudText
{
    static constexpr int32_t kRanks = 4;
    // Gold, silver, bronze and no rank.
    Ref<rt::Array<Ref<CurveRGBA>>> m_hRankRamps;

    void Ctor(Ref<ZeruzEngine::GameObject> hudRoot, Ref<System::String> name, Ref<TextMeshPool> pool, Ref<HudTextStyle> style,
              Ref<rt::Array<Ref<CurveRGBA>>> rankRamps);
    void Show(Ref<System::String> text, int32_t rank, float x, float y);
    void Update(float dt, float alpha);
    void Reset();
    // The "Score Result Text" group's times and curves; the ramps stay the
    // ranks'.
    void UseStyle(Ref<HudTextStyle> style) { TakeStyle(style); }

    ZERUZ_CLASS(ScoreResultText, AnimatedHudText, "Game.dll", "Game", "ScoreResultText");
};
}  // namespace Game
