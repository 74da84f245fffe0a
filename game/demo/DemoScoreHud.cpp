#include "game/demo/DemoScoreHud.h"

#include "game/demo/DemoLog.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/frontend/TitleDriver.h"
#include "game/levelobjects/LevelTrack.h"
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
namespace
{
Ref<GameFlowController> AsMainSession()
{
    Services::GetSession(false);
    return Services::m_hSession;
}

// The score event kinds the level raises.
constexpr int32_t kJudgedAction = 0, kCheckpoint = 22, kLevelResult = 27;
}  // namespace

void DemoScoreHud::Ctor()
{
    m_iCueGrade = 3;
    m_aCueIds = rt::NewArray<int32_t>(0);
    m_aTimes = rt::NewArray<float>(0);
    m_aKinds = rt::NewArray<int32_t>(0);
    m_aValues = rt::NewArray<int32_t>(0);
    m_iLoggedScore = -1;
}

void DemoScoreHud::Build()
{
    Ref<GameFlowController> session = AsMainSession();
    m_hCueCounts = rt::NewArray<int32_t>(m_aCueIds->get_Length());
    for (int32_t i = 0; i < m_hCueCounts->get_Length(); ++i)
        (*m_hCueCounts)[i] = 0;
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    if (session->IsFlowSetUp())
    {
        // The flow's HUD camera draws the HUD; this one would draw nothing.
        m_hScore = session->m_hScoreSystem;
        m_bOwnsScore = false;
        m_hHudCamera->set_enabled(false);
        DemoLogF(kScoreHudLogPrefix, "hud of the flow screen=%dx%d", static_cast<int>(screen->GetScreenWidth()),
                 static_cast<int>(screen->GetScreenHeight()));
        return;
    }
    screen->TakeChange(m_iMetricsSeen);
    // The HUD is laid out in screen pixels about the camera's centre.
    m_hHudCamera->set_orthographicSize(float(screen->GetScreenHeight()) * 0.5f);
    Ref<ScoreHudSetup> setup = TitleDriver::LoadHudSetup();
    m_hScore = rt::New<ScoreSystem>();
    m_bOwnsScore = true;
    m_hScore->Init(m_hHudCamera->get_gameObject(), nullptr, setup);
    m_hScore->SelectSoundSet();
    // The level's HUD is the main session's: what it shows is what the
    // session's score system reports at the level's end.
    session->m_hScoreSystem = m_hScore;
    DemoLogF(kScoreHudLogPrefix, "hud built screen=%dx%d ui=%.9g prefab=%d font=%d", static_cast<int>(screen->GetScreenWidth()),
             static_cast<int>(screen->GetScreenHeight()), DemoLogNumber(screen->GetUiScale()), setup->m_hDigitPrefab ? 1 : 0,
             setup->m_hFont ? 1 : 0);
}

void DemoScoreHud::RaiseLevelEvents()
{
    LevelRunner* r = runner.Get();
    if (r->GetMainTrack() == nullptr)
        return;
    const bool running = r->IsTimelineRunning();
    if (running && !m_bStarted)
    {
        m_bStarted = true;
        if (m_bOwnsScore)
            m_hScore->OnEvent(kCheckpoint, -1);
    }
    if (!m_bStarted || m_bEnded)
        return;
    // Each cue is one judged action, paid at its first firing.
    for (int32_t i = 0; i < m_aCueIds->get_Length(); ++i)
        if ((*m_hCueCounts)[i] == 0 && r->GetCueCount((*m_aCueIds)[i]) > 0)
        {
            (*m_hCueCounts)[i] = 1;
            // At the screen's centre, where the popup shows the points.
            m_hScore->OnEventAt(kJudgedAction, m_iCueGrade, 0.0f, 0.0f, 0.0f);
        }
    // The level ends when its playing timeline reaches its length, as the
    // flow tells a level's end.  A timeline stopped before that (a failure)
    // is no end and shows no result; a stopped runner's time is its resume
    // time, so only a playing one's counts.
    if (r->IsLevelPlaying() && r->GetLevelTime(false) >= r->m_fTimelineLength)
    {
        m_bEnded = true;
        m_hScore->OnEvent(kLevelResult, -1);
        DemoLogF(kScoreHudLogPrefix, "level result score=%d", static_cast<int>(m_hScore->GetScore()));
    }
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

void DemoScoreHud::OnDestroy()
{
    // The HUD goes with its level; the session keeps no score system of it.
    Ref<GameFlowController> session = AsMainSession();
    if (m_bOwnsScore && session->m_hScoreSystem == m_hScore)
        session->m_hScoreSystem = nullptr;
}

void DemoScoreHud::Update()
{
    if (m_hHudCamera == nullptr)
        return;
    if (m_hScore == nullptr)
        Build();
    const float dt = Z::Time::get_unscaledDeltaTime();
    m_fClock += dt;
    if (runner != nullptr)
        RaiseLevelEvents();
    else
        RaiseScriptedEvents();
    // The flow lays out and steps its own.
    if (m_bOwnsScore)
    {
        if (Services::GetScreenMetrics()->TakeChange(m_iMetricsSeen))
        {
            m_hHudCamera->set_orthographicSize(float(Services::GetScreenMetrics()->GetScreenHeight()) * 0.5f);
            m_hScore->UpdateLayout();
        }
        m_hScore->Update(false, dt);
    }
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
        .Field("runner", &DemoScoreHud::runner)
        .Field("m_hHudCamera", &DemoScoreHud::m_hHudCamera)
        .Field("m_aCueIds", &DemoScoreHud::m_aCueIds)
        .Field("m_iCueGrade", &DemoScoreHud::m_iCueGrade)
        .Field("m_aTimes", &DemoScoreHud::m_aTimes)
        .Field("m_aKinds", &DemoScoreHud::m_aKinds)
        .Field("m_aValues", &DemoScoreHud::m_aValues)
        .Field("m_hScore", &DemoScoreHud::m_hScore, kRuntime)
        .Field("m_hCueCounts", &DemoScoreHud::m_hCueCounts, kRuntime)
        .Field("m_fClock", &DemoScoreHud::m_fClock, kRuntime)
        .Field("m_iNextEvent", &DemoScoreHud::m_iNextEvent, kRuntime)
        .Field("m_bStarted", &DemoScoreHud::m_bStarted, kRuntime)
        .Field("m_bEnded", &DemoScoreHud::m_bEnded, kRuntime)
        .Field("m_bOwnsScore", &DemoScoreHud::m_bOwnsScore, kRuntime)
        .Field("m_iLoggedScore", &DemoScoreHud::m_iLoggedScore, kRuntime)
        .Method<&DemoScoreHud::Update>("Update")
        .Method<&DemoScoreHud::OnDestroy>("OnDestroy");
}

ZERUZ_REGISTER(Game::DemoScoreHud)
