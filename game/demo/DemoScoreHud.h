// The song level's score HUD host, standing in for the game flow's part of
// it until the flow exists: it makes the one score system under the HUD
// camera (sized to the screen, the HUD prefab and font loaded by their
// resource names, the counter's style authored on this component), steps
// it every frame with the unscaled frame time, and raises the level's score
// events: a checkpoint when play starts, a perfectly judged action on each
// of the level's beat cues (there is no action judge yet), the level result
// when the timeline ends.  Without a runner it plays a scripted list of
// events instead, for HUD pictures.
#pragma once
#include "game/scoring/ScoreSystem.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
struct LevelRunner;

inline constexpr const char kScoreHudLogPrefix[] = "[DemoScoreHud] ";

struct DemoScoreHud : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kCues = 8;
    static constexpr const char kDigitPrefab[] = "hud/scoredigit";
    static constexpr const char kFont[] = "fonts/dejavusans";
    static constexpr const char kPopupDigits[] = "hud/popupdigits";
    static constexpr const char kPresentationPrefab[] = "Tunables/Presentation";

    Ref<LevelRunner> runner;
    Ref<ZeruzEngine::Camera> m_hHudCamera;
    int32_t m_iDigitWidth, m_iDigitHeight, m_iCounterSpacing, m_iPopupSpacing;
    float m_fOffsetX, m_fOffsetY;
    // The counter's in-game style: its show/hide scale and alpha over the
    // hide progress, the scale of its four states, the digit bounce.
    Ref<ZeruzEngine::AnimationCurve> m_hShowHideScale, m_hShowHideAlpha, m_hStateScale, m_hBounceScale;
    float m_fBounceMaxScale, m_fResultHideTime;
    // Every score popup style: its time, growth and rise; every bonus
    // text style: its letter time, its letters' alpha and scale, the whole
    // word's scale.
    float m_fPopupTime;
    Ref<ZeruzEngine::AnimationCurve> m_hPopupScale, m_hPopupRise;
    float m_fTextTime;
    Ref<ZeruzEngine::AnimationCurve> m_hTextAlpha, m_hTextScale, m_hTextWordScale;
    // The rank text: its letter time, its letters' alpha, scale and slide,
    // and its place below the counter.
    float m_fRankTextTime;
    Ref<ZeruzEngine::AnimationCurve> m_hRankTextAlpha, m_hRankTextScale, m_hRankTextSlide, m_hRankTextWordScale;
    float m_fRankTextOffsetY;
    Ref<ScoreCounterStyle> m_hStyle;
    // Gold, silver, bronze and no rank: the bottom rows of these textures.
    Ref<ZeruzEngine::Texture2D> m_hRampGold, m_hRampSilver, m_hRampBronze, m_hRampNone;
    // The level's beat cues, by id, each a judged action.
    Ref<rt::Array<int32_t>> m_aCueIds;
    int32_t m_iCueGrade;
    // Without a runner: events at these seconds of this component's clock.
    Ref<rt::Array<float>> m_aTimes;
    Ref<rt::Array<int32_t>> m_aKinds;
    Ref<rt::Array<int32_t>> m_aValues;

    Ref<ScoreSystem> m_hScore;
    Ref<rt::Array<int32_t>> m_hCueCounts;
    float m_fClock;
    int32_t m_iNextEvent;
    bool m_bStarted, m_bEnded;
    int32_t m_iLoggedScore;

    void Ctor();
    void Update();
    void OnDestroy();
    Ref<ScoreSystem> GetScoreSystem() { return m_hScore; }
    ZERUZ_CLASS(DemoScoreHud, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoScoreHud");

private:
    void Build();
    void StylePopups();
    void RaiseLevelEvents();
    void RaiseScriptedEvents();
};
}  // namespace Game
