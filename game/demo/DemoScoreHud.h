// The song level's score HUD host, standing in for the game flow's part of
// it until the flow exists: it makes the one score system under the HUD
// camera (sized to the screen, the font loaded by its resource name, the
// layout, styles and texts from the game's presentation record), steps
// it every frame with the unscaled frame time, and raises the level's score
// events: a checkpoint when play starts, a perfectly judged action on each
// of the level's beat cues (there is no action judge yet), the level result
// when the timeline ends.  Without a runner it plays a scripted list of
// events instead, for HUD pictures.
#pragma once
#include "game/scoring/ScoreSystem.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace Game
{
struct LevelRunner;

inline constexpr const char kScoreHudLogPrefix[] = "[DemoScoreHud] ";

struct DemoScoreHud : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kCues = 8;
    static constexpr const char kFont[] = "fonts/dejavusans";
    static constexpr const char kPresentationPrefab[] = "Tunables/Presentation";

    Ref<LevelRunner> runner;
    Ref<ZeruzEngine::Camera> m_hHudCamera;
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
    void RaiseLevelEvents();
    void RaiseScriptedEvents();
};
}  // namespace Game
