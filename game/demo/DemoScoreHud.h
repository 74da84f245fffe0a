// The song level's score HUD host.  Once the main session's flow is set up
// (the level reached from the title) the HUD is the flow's: its score
// system under the flow's HUD camera, stepped by the flow's presentation
// tick; this host only raises the level's events on it.  A level played
// without the flow (the level bundle, HUD pictures) gets its own: one score
// system under the host's HUD camera (sized to the screen, built as the
// front end builds it), stepped here with the unscaled frame time.  The
// events: a checkpoint when play starts (the flow raises its own at the
// section's start), a perfectly judged action on each of the level's beat
// cues (a level played without the flow has no action judge), the level result when the timeline
// plays to its end (a failure's stop is no end).  Without a runner it plays a scripted list of events instead, for
// HUD pictures.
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
    // The score system is this host's own, not the flow's.
    bool m_bOwnsScore;
    // The screen metrics' change count the HUD was last laid out for.
    int32_t m_iMetricsSeen;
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
