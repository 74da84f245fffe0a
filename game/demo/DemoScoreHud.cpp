#include "game/demo/DemoScoreHud.h"

#include "game/demo/DemoLog.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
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
    m_iDigitWidth = 64, m_iDigitHeight = 96, m_iCounterSpacing = 52, m_iPopupSpacing = 40;
    m_fOffsetX = m_fOffsetY = 0.0f;
    m_fBounceMaxScale = 1.0f, m_fResultHideTime = 4.0f;
    m_fPopupTime = m_fTextTime = m_fRankTextTime = 1.0f;
    m_iCueGrade = 3;
    m_aCueIds = rt::NewArray<int32_t>(0);
    m_aTimes = rt::NewArray<float>(0);
    m_aKinds = rt::NewArray<int32_t>(0);
    m_aValues = rt::NewArray<int32_t>(0);
    m_iLoggedScore = -1;
}

void DemoScoreHud::Build()
{
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    screen->Refresh();
    // The HUD is laid out in screen pixels about the camera's centre.
    m_hHudCamera->set_orthographicSize(float(screen->GetScreenHeight()) * 0.5f);
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    Ref<ScoreHudSetup> setup = rt::New<ScoreHudSetup>();
    setup->m_hDigitPrefab = factory->GetSceneUtil()->LoadPrefab(rt::NewString(kDigitPrefab));
    setup->m_hFont = Z::Resources::Load<Z::Font>(rt::NewString(kFont));
    setup->m_hTextMaterial = setup->m_hFont != nullptr ? setup->m_hFont->get_material() : nullptr;
    setup->m_digitWidth = m_iDigitWidth, setup->m_digitHeight = m_iDigitHeight;
    setup->m_counterSpacing = m_iCounterSpacing, setup->m_popupSpacing = m_iPopupSpacing;
    setup->m_counterOffsetX = setup->m_counterOffsetXTouch = m_fOffsetX;
    setup->m_counterOffsetY = setup->m_counterOffsetYTouch = m_fOffsetY;
    m_hStyle = rt::New<ScoreCounterStyle>();
    const auto curve = [](Ref<Z::AnimationCurve> c) { return c != nullptr ? c : rt::New<Z::AnimationCurve>(); };
    m_hStyle->m_hShowHideScale = curve(m_hShowHideScale);
    m_hStyle->m_hShowHideAlpha = curve(m_hShowHideAlpha);
    for (int32_t i = 0; i < 4; ++i)
        (*m_hStyle->m_hStates)[i]->m_hScale = curve(m_hStateScale);
    m_hStyle->m_hBounceScale = curve(m_hBounceScale);
    m_hStyle->m_fBounceMaxScale = m_fBounceMaxScale;
    m_hStyle->m_fResultHideTime = m_fResultHideTime;
    Ref<Z::Texture2D> ramps[4] = {m_hRampGold, m_hRampSilver, m_hRampBronze, m_hRampNone};
    for (int32_t i = 0; i < 4; ++i)
        (*m_hStyle->m_hRankRamps)[i] = factory->GetRampCurve(ramps[i], 0, 0);
    setup->m_hInGameStyle = m_hStyle;
    Ref<HudTextStyle> rank = rt::New<HudTextStyle>();
    rank->m_fLetterTime = m_fRankTextTime;
    rank->m_hAlpha = curve(m_hRankTextAlpha);
    rank->m_hScale = curve(m_hRankTextScale);
    rank->m_hTranslate = curve(m_hRankTextSlide);
    rank->m_hParentScale = curve(m_hRankTextWordScale);
    setup->m_hResultTextStyle = rank;
    setup->m_resultTextOffsetY = setup->m_resultTextOffsetYTouch = m_fRankTextOffsetY;
    // The game's presentation record, when it has one, holds the HUD's
    // layout, values and texts under their labels; a bundle without the
    // game's tunables (a HUD picture) keeps what is authored here and
    // starts no tunables service.
    if (Z::Resources::Load<Z::GameObject>(rt::NewString(kPresentationPrefab)) != nullptr)
        if (Ref<PresentationTunables> presentation = Services::GetTunables()->GetPresentationTunables(); presentation != nullptr)
        {
            setup->ReadPresentation(presentation.Get());
            DemoLogF(kScoreHudLogPrefix, "presentation tunables read");
        }
    m_hScore = rt::New<ScoreSystem>();
    m_hScore->Init(m_hHudCamera->get_gameObject(), nullptr, setup);
    m_hScore->SelectSoundSet();
    // The level's HUD is the main session's: what it shows is what the
    // session's score system reports at the level's end.
    AsMainSession()->m_hScoreSystem = m_hScore;
    StylePopups();
    m_hCueCounts = rt::NewArray<int32_t>(m_aCueIds->get_Length());
    for (int32_t i = 0; i < m_hCueCounts->get_Length(); ++i)
        (*m_hCueCounts)[i] = 0;
    DemoLogF(kScoreHudLogPrefix, "hud built screen=%dx%d ui=%.9g prefab=%d font=%d", static_cast<int>(screen->GetScreenWidth()),
             static_cast<int>(screen->GetScreenHeight()), DemoLogNumber(screen->GetUiScale()), setup->m_hDigitPrefab ? 1 : 0,
             setup->m_hFont ? 1 : 0);
}

void DemoScoreHud::StylePopups()
{
    const auto curve = [](Ref<Z::AnimationCurve> c) { return c != nullptr ? c : rt::New<Z::AnimationCurve>(); };
    // The popups' digits come from a one-row atlas.
    Ref<Z::Texture2D> digits = Z::Resources::Load<Z::Texture2D>(rt::NewString(kPopupDigits));
    Ref<List<Ref<ScorePopupStyle>>> popups = ScorePopup::Styles();
    for (int32_t i = 0; i < popups->get_Count(); ++i)
    {
        Ref<ScorePopupStyle> p = popups->get_Item(i);
        p->m_fDuration = m_fPopupTime;
        p->m_hNumberTexture = digits;
        p->m_hScale = curve(m_hPopupScale);
        p->m_hTranslateY = curve(m_hPopupRise);
    }
    Ref<HudTextStyle> text = rt::New<HudTextStyle>();
    text->m_fLetterTime = m_fTextTime;
    text->m_hAlpha = curve(m_hTextAlpha);
    text->m_hScale = curve(m_hTextScale);
    text->m_hParentScale = curve(m_hTextWordScale);
    for (int32_t kind : {0, TextPopup::kComboKind, TextPopup::kRainbowKind})
        TextPopup::SetStyle(kind, text);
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
    // The level ends with its timeline: 60 frames a second.
    if (!running || r->GetLevelTime(false) >= float(r->m_iTimelineFrames) / 60.0f)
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
    if (m_hScore != nullptr && session->m_hScoreSystem == m_hScore)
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
    if (Services::GetScreenMetrics()->Refresh())
    {
        m_hHudCamera->set_orthographicSize(float(Services::GetScreenMetrics()->GetScreenHeight()) * 0.5f);
        m_hScore->UpdateLayout();
    }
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
        .Field("runner", &DemoScoreHud::runner)
        .Field("m_hHudCamera", &DemoScoreHud::m_hHudCamera)
        .Field("m_iDigitWidth", &DemoScoreHud::m_iDigitWidth)
        .Field("m_iDigitHeight", &DemoScoreHud::m_iDigitHeight)
        .Field("m_iCounterSpacing", &DemoScoreHud::m_iCounterSpacing)
        .Field("m_iPopupSpacing", &DemoScoreHud::m_iPopupSpacing)
        .Field("m_fOffsetX", &DemoScoreHud::m_fOffsetX)
        .Field("m_fOffsetY", &DemoScoreHud::m_fOffsetY)
        .Field("m_hShowHideScale", &DemoScoreHud::m_hShowHideScale)
        .Field("m_hShowHideAlpha", &DemoScoreHud::m_hShowHideAlpha)
        .Field("m_hStateScale", &DemoScoreHud::m_hStateScale)
        .Field("m_hBounceScale", &DemoScoreHud::m_hBounceScale)
        .Field("m_fBounceMaxScale", &DemoScoreHud::m_fBounceMaxScale)
        .Field("m_fResultHideTime", &DemoScoreHud::m_fResultHideTime)
        .Field("m_fPopupTime", &DemoScoreHud::m_fPopupTime)
        .Field("m_hPopupScale", &DemoScoreHud::m_hPopupScale)
        .Field("m_hPopupRise", &DemoScoreHud::m_hPopupRise)
        .Field("m_fTextTime", &DemoScoreHud::m_fTextTime)
        .Field("m_hTextAlpha", &DemoScoreHud::m_hTextAlpha)
        .Field("m_hTextScale", &DemoScoreHud::m_hTextScale)
        .Field("m_hTextWordScale", &DemoScoreHud::m_hTextWordScale)
        .Field("m_fRankTextTime", &DemoScoreHud::m_fRankTextTime)
        .Field("m_hRankTextAlpha", &DemoScoreHud::m_hRankTextAlpha)
        .Field("m_hRankTextScale", &DemoScoreHud::m_hRankTextScale)
        .Field("m_hRankTextSlide", &DemoScoreHud::m_hRankTextSlide)
        .Field("m_hRankTextWordScale", &DemoScoreHud::m_hRankTextWordScale)
        .Field("m_fRankTextOffsetY", &DemoScoreHud::m_fRankTextOffsetY)
        .Field("m_hStyle", &DemoScoreHud::m_hStyle, kRuntime)
        .Field("m_hRampGold", &DemoScoreHud::m_hRampGold)
        .Field("m_hRampSilver", &DemoScoreHud::m_hRampSilver)
        .Field("m_hRampBronze", &DemoScoreHud::m_hRampBronze)
        .Field("m_hRampNone", &DemoScoreHud::m_hRampNone)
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
        .Field("m_iLoggedScore", &DemoScoreHud::m_iLoggedScore, kRuntime)
        .Method<&DemoScoreHud::Update>("Update")
        .Method<&DemoScoreHud::OnDestroy>("OnDestroy");
}

ZERUZ_REGISTER(Game::DemoScoreHud)
