/*
 * Hosts a score system outside the front end. The first Update with a camera builds the HUD; each
 * one then advances a private clock, raises the scripted events that are due, re-lays the HUD
 * after a screen change and steps the score system. Three parallel arrays hold the script, and one
 * index walks them.
 */
#include "game/demo/DemoScoreHud.h"

#include "game/demo/DemoLog.h"
#include "game/frontend/TitleDriver.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"

namespace Z = ZeruzEngine;

namespace Game
{
// Empty arrays let the event loop read lengths when no script is set, and -1 differs from a
// starting score of 0, so that first total is logged too.
void DemoScoreHud::Ctor()
{
    m_aTimes = rt::NewArray<float>(0);
    m_aKinds = rt::NewArray<int32_t>(0);
    m_aValues = rt::NewArray<int32_t>(0);
    m_iLoggedScore = -1;
}

void DemoScoreHud::Build()
{
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    // Records the current change count before laying out, so the Update that follows does not take
    // the same change for a new one.
    screen->TakeChange(m_iMetricsSeen);
    // The HUD is laid out in screen pixels about the camera's centre.
    m_hHudCamera->set_orthographicSize(float(screen->GetScreenHeight()) * 0.5f);
    Ref<ScoreHudSetup> setup = TitleDriver::LoadHudSetup();
    m_hScore = rt::New<ScoreSystem>();
    m_hScore->Init(m_hHudCamera->get_gameObject(), nullptr, setup);
    m_hScore->SelectSoundSet();
    DemoLogF(kScoreHudLogPrefix, "hud built screen=%dx%d ui=%.9g prefab=%d font=%d", static_cast<int>(screen->GetScreenWidth()),
             static_cast<int>(screen->GetScreenHeight()), DemoLogNumber(screen->GetUiScale()), setup->m_hDigitPrefab ? 1 : 0,
             setup->m_hFont ? 1 : 0);
}

void DemoScoreHud::RaiseScriptedEvents()
{
    const int32_t n = m_aTimes->get_Length();
    while (m_iNextEvent < n && m_iNextEvent < m_aKinds->get_Length() && (*m_aTimes)[m_iNextEvent] <= m_fClock)
    {
        const int32_t value = m_iNextEvent < m_aValues->get_Length() ? (*m_aValues)[m_iNextEvent] : -1;
        m_hScore->OnEvent((*m_aKinds)[m_iNextEvent], value);
        ++m_iNextEvent;
    }
}

void DemoScoreHud::Update()
{
    // Without a camera the clock stands still too, so no scripted event is lost.
    if (m_hHudCamera == nullptr)
        return;
    if (m_hScore == nullptr)
        Build();
    const float dt = Z::Time::get_unscaledDeltaTime();
    m_fClock += dt;
    RaiseScriptedEvents();
    if (Services::GetScreenMetrics()->TakeChange(m_iMetricsSeen))
    {
        // Half the height gives one unit a pixel: 1080 pixels make a size of 540.
        m_hHudCamera->set_orthographicSize(float(Services::GetScreenMetrics()->GetScreenHeight()) * 0.5f);
        m_hScore->UpdateLayout();
    }
    // Stepped after the events, so those raised in this frame are already in when it runs.
    m_hScore->Update(false, dt);
    // Each new total once, for a run's log.
    if (m_hScore->GetScore() != m_iLoggedScore)
    {
        m_iLoggedScore = m_hScore->GetScore();
        DemoLogF(kScoreHudLogPrefix, "score=%d at %.9g", static_cast<int>(m_iLoggedScore), DemoLogNumber(m_fClock));
    }
}
}  // namespace Game

void Game::DemoScoreHud::rt_Describe(rt::ClassBuilder<DemoScoreHud>& b)
{
    constexpr auto kRuntime = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&DemoScoreHud::Ctor>()
        .Field("m_hHudCamera", &DemoScoreHud::m_hHudCamera)
        .Field("m_aTimes", &DemoScoreHud::m_aTimes)
        .Field("m_aKinds", &DemoScoreHud::m_aKinds)
        .Field("m_aValues", &DemoScoreHud::m_aValues)
        .Field("m_hScore", &DemoScoreHud::m_hScore, kRuntime)
        .Field("m_fClock", &DemoScoreHud::m_fClock, kRuntime)
        .Field("m_iNextEvent", &DemoScoreHud::m_iNextEvent, kRuntime)
        .Field("m_iLoggedScore", &DemoScoreHud::m_iLoggedScore, kRuntime)
        .Method<&DemoScoreHud::Update>("Update");
}

ZERUZ_REGISTER(Game::DemoScoreHud)
