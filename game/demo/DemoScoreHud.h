// The score HUD pictures' host: one score system under the host's HUD
// camera (sized to the screen, built as the front end builds it), stepped
// here with the unscaled frame time, raising a scripted list of events at
// their seconds of this component's clock.
#pragma once
#include "game/scoring/ScoreSystem.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace Game
{
inline constexpr const char kScoreHudLogPrefix[] = "[DemoScoreHud] ";

struct DemoScoreHud : ZeruzEngine::MonoBehaviour
{
    Ref<ZeruzEngine::Camera> m_hHudCamera;
    // The events, at these seconds of this component's clock.
    Ref<rt::Array<float>> m_aTimes;
    Ref<rt::Array<int32_t>> m_aKinds;
    Ref<rt::Array<int32_t>> m_aValues;

    Ref<ScoreSystem> m_hScore;
    float m_fClock;
    int32_t m_iNextEvent;
    // The screen metrics' change count the HUD was last laid out for.
    int32_t m_iMetricsSeen;
    int32_t m_iLoggedScore;

    void Ctor();
    void Update();
    Ref<ScoreSystem> GetScoreSystem() { return m_hScore; }
    ZERUZ_CLASS(DemoScoreHud, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoScoreHud");

private:
    void Build();
    void RaiseScriptedEvents();
};
}  // namespace Game
