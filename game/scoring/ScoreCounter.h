// The in-level score: up to eight digits from the number atlas that count
// to each new total, bounce digit by digit, pulse while idle, swell while
// the total moves, hide while the score is zero, and at the level's end
// take the rank's colour with the rank text beside them.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scoring/HudTexts.h"
#include "game/services/Pools.h"

namespace Game
{
struct ScoreCounterState : System::Object
{
    Ref<ZeruzEngine::AnimationCurve> m_hScale;
    Ref<ZeruzEngine::AnimationCurve> m_hTranslate;
    Ref<CurveRGBA> m_hRamp;
    void Ctor();
    ZERUZ_CLASS(ScoreCounterState, System::Object, "Game.dll", "Game", "ScoreCounterState");
};

struct ScoreCounterStyle : System::Object
{
    static constexpr int32_t kIdle = 0, kPlus = 1, kMinus = 2, kResult = 3;

    Ref<rt::Array<Ref<ScoreCounterState>>> m_hStates;
    Ref<ZeruzEngine::AnimationCurve> m_hShowHideScale;
    Ref<ZeruzEngine::AnimationCurve> m_hShowHideTranslate;
    Ref<ZeruzEngine::AnimationCurve> m_hShowHideAlpha;
    float m_fBounceMaxScale;
    float m_fBounceMaxTranslate;
    Ref<ZeruzEngine::AnimationCurve> m_hBounceScale;
    Ref<ZeruzEngine::AnimationCurve> m_hBounceTranslate;
    Ref<CurveRGBA> m_hBounceRamp;
    float m_fResultHideTime;
    Ref<rt::Array<Ref<CurveRGBA>>> m_hRankRamps;
    Ref<ZeruzEngine::Texture> m_hNumberTexture;

    // Empty curves and no ramps until the tunables fill them.
    void Ctor();
    ZERUZ_CLASS(ScoreCounterStyle, System::Object, "Game.dll", "Game", "ScoreCounterStyle");
};

struct ScoreCounterAddition : System::Object
{
    static constexpr int32_t kDigits = 8;
    bool m_bWaiting;
    int32_t m_iTarget;
    float m_fDelay;
    float m_fElapsed;
    float m_fDuration;
    Ref<rt::Array<float>> m_hDigitTimers;

    void Ctor();
    static void Reset(Ref<ScoreCounterAddition> a);
    ZERUZ_CLASS(ScoreCounterAddition, System::Object, "Game.dll", "Game", "ScoreCounterAddition");
};

struct ScoreCounter : System::Object
{
    static constexpr int32_t kDigits = 8;
    static constexpr int32_t kMaxValue = 99999999;
    static constexpr int32_t kPendingCapacity = 96;
    static constexpr const char kRootName[] = "ScoreCounter";
    static constexpr const char kHolderName[] = "Digits";
    static constexpr const char kResultTextName[] = "ScoreResultText";
    static constexpr int32_t kDigitColorEntry = 16;

    float m_fHideProgress;
    bool m_showRequested;
    int32_t m_displayed;
    int32_t m_from;
    int32_t m_target;
    float m_fSinceChange;
    Ref<PooledList<ScoreCounterAddition>> m_hPending;
    bool m_resultShown;
    float m_fResultTime;
    float m_fMomentum;
    float m_fPhase;
    Ref<ZeruzEngine::GameObject> m_hRoot;
    Ref<ZeruzEngine::GameObject> m_hHolder;
    ZeruzEngine::Vector3 m_rootBase;
    ZeruzEngine::Vector3 m_holderBase;
    bool m_inGameStyle;
    float m_fSpacing;
    Ref<rt::Array<Ref<SceneNode>>> m_hDigits;
    Ref<ScoreCounterStyle> m_hStyle;
    Ref<rt::Array<Ref<ScoreCounterStyle>>> m_hStyles;
    Ref<ScoreResultText> m_hResultText;
    // The rank text's offsets of the "Score Result Text" group.
    float m_fTextOffsetY;
    float m_fTextOffsetYTouch;
    Ref<rt::Array<Ref<CurveRGBA>>> m_hResultTextRamps;
    // Each digit's own material, its atlas column offset and how many
    // digits are shown, so that a frame writes them without asking the
    // renderers.
    Ref<rt::Array<Ref<ZeruzEngine::Material>>> m_hMaterials;
    Ref<rt::Array<float>> m_hDigitU;
    int32_t m_iShown;

    static inline Ref<List<Ref<ScoreCounterAddition>>> s_hRunning;
    static inline Ref<rt::Array<int32_t>> s_hDigitBuffer;

    // The in-game and level select styles, the digit prefab, quad size and
    // spacing, and the owner's text pool for the rank text.
    void Ctor(Ref<ZeruzEngine::GameObject> hudRoot, Ref<TextMeshPool> pool, Ref<ZeruzEngine::GameObject> digitPrefab, int32_t digitWidth,
              int32_t digitHeight, int32_t spacing, Ref<ScoreCounterStyle> inGame, Ref<ScoreCounterStyle> levelSelect);
    void SetValue(int32_t value, bool immediate);
    void Show(bool immediate, float hideProgress);
    void Hide(bool immediate);
    void ShowResult(Ref<System::String> text, int32_t score, int32_t rank);
    void UseStyle(bool levelSelect);
    // The rank text's style and its offsets below the counter (with and
    // without touch controls), in units of a 1080-high screen.
    // The rank word's style, offsets and own rank ramps (null, or a null
    // entry: the counter's ramp for that rank).
    void SetResultTextStyle(Ref<HudTextStyle> style, float offsetY, float offsetYTouch, Ref<rt::Array<Ref<CurveRGBA>>> wordRamps = nullptr);
    void SetDigits(int32_t value);
    void Update(float dt, float alpha);
    float GetHideProgress() { return m_fHideProgress; }
    bool IsShowRequested() { return m_showRequested; }
    bool IsResultShown() { return m_resultShown; }
    // The shown value still climbing (or falling) to its total.
    bool IsBusy() { return m_displayed != m_target || m_hPending->m_hItems->get_Count() != 0; }
    int32_t GetDisplayed() { return m_displayed; }

    ZERUZ_CLASS(ScoreCounter, System::Object, "Game.dll", "Game", "ScoreCounter");

private:
    void ApplyShowHide();
    void SetNumberTexture(Ref<ZeruzEngine::Texture> texture, float rows);
};
}  // namespace Game
