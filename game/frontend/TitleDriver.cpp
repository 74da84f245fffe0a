#include "game/frontend/TitleDriver.h"

#include "game/demo/DemoLog.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/MusicTrackPlayer.h"
#include "game/frontend/FrontEndController.h"
#include "game/scoring/ScoreSystem.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Localization.h"
#include "game/services/PlatformServices.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Input.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The touch phase of a finger that went down this frame.
constexpr int32_t kTouchBegan = 0;

Ref<GameFlowController> MainSession()
{
    Services::GetSession(false);
    return Services::m_hSession;
}
}  // namespace

void TitleLevelLink::Ctor()
{
    m_hSceneName = rt::NewString("");
}

void TitleDriver::Ctor()
{
    m_iSectionId = 1;
    m_hSceneName = rt::NewString("Assets/Scenes/Level.zeruz");
    m_fMusicFadeIn = -1.0f;
    m_fMusicFadeOut = -1.0f;
    m_iPhase = kTitle;
    m_iLoadResult = -1;
    m_iScoreLogged = -1;
    m_iLeaveFrame = -1;
    m_iLaunchedSong = kBestScoreSong;
}

Ref<ScoreHudSetup> TitleDriver::LoadHudSetup()
{
    Ref<ScoreHudSetup> setup = rt::New<ScoreHudSetup>();
    setup->m_hDigitPrefab = ScoreSystem::GetHudPrefab();
    setup->m_hFont = Z::Resources::Load<Z::Font>(rt::NewString(kHudFont));
    setup->m_hTextMaterial = setup->m_hFont != nullptr ? setup->m_hFont->get_material() : nullptr;
    if (Ref<Z::GameObject> prefab = Z::Resources::Load<Z::GameObject>(rt::NewString(kPresentationPrefab)); prefab != nullptr)
    {
        Ref<PresentationTunables> presentation = Services::m_hTunables != nullptr ? Services::GetTunables()->GetPresentationTunables()
                                                                                : prefab->GetComponent<PresentationTunables>();
        if (presentation != nullptr)
            setup->ReadPresentation(presentation.Get());
    }
    return setup;
}

void TitleDriver::Start()
{
    // The boot flow's frame rate, then the save as it loads it: a first run (no record yet) keeps the
    // device's language and saves at once.
    if (m_iTargetFrameRate > 0)
        Z::Application::set_targetFrameRate(m_iTargetFrameRate);
    // The platform services sign the player in, so the save is the
    // player's own; their answer comes a frame later, and the front end
    // then loads that account's record.
    PlatformServices::GetInstance().Start();
    Ref<SaveData> save = Services::GetSaveData();
    m_iLoadResult = save->Load();
    if (m_iLoadResult != 0)
    {
        save->SetValue(0, Localization::GetSystemLanguage());
        save->SaveAndSync();
    }
    // The front end's start: it attaches to the main session, which sets up
    // its screen (overlay, HUD with its edge bars, letterbox) and the score
    // system the level's HUD shows.  A session set up already (the title
    // shown again in one process) is kept; a bundle without the flow's
    // screen content (its overlay quad) plays its title without it.
    Ref<GameFlowController> session = MainSession();
    if (!session->IsFlowSetUp() &&
        Services::GetObjectFactory()->GetSceneUtil()->LoadPrefab(rt::NewString(GameFlowController::kOverlayQuadPrefab)) != nullptr)
    {
        session->m_hScoreHudSetup = LoadHudSetup();
        // The session's set-up looks its sound ids and its judge's loop
        // sounds up in the sound table, so the game's audio starts first:
        // the front end's build, which would start it, comes after the
        // attach, and an unread table answers every name with 0, which
        // leaves the prompts and the flow's own sounds silent (the build's
        // second start does nothing).
        Services::GetAudio()->Init();
        // The scene's own front end carries its authored tuning (the wipes);
        // a scene without one gets a default one.
        m_hFrontEnd = Z::Object::FindObjectOfType<FrontEndController>();
        if (m_hFrontEnd == nullptr)
            m_hFrontEnd = get_gameObject()->AddComponent<FrontEndController>();
        session->AttachFrontEnd(m_hFrontEnd);
        // A scene that carries the front end's objects has it build itself
        // (it ends in state 1 on page 1, or unusable after an error line);
        // without them it stands in state 1 as if built.
        if (Z::GameObject::Find(rt::NewString(FrontEndController::kMenuRootName)) != nullptr)
        {
            m_hFrontEnd->Build();
            // The built front end plays the menu's music (the title's
            // channel, each page's song); the title's own song, started on
            // awake, would sound under it, its clicks on the page song's.
            if (m_hFrontEnd->m_Built && m_hTitleMusic != nullptr)
            {
                m_hTitleMusic->Stop();
                m_hTitleMusic = nullptr;
            }
        }
        else
        {
            m_hFrontEnd->m_State = 1;
            m_hFrontEnd->m_CurrentPage = m_hFrontEnd->m_TargetPage = 1;
        }
        // The sign-in's answer comes in a frame or two: the front end hears
        // of the player from it on and loads that player's record.
        m_hFrontEnd->SubscribeUserChanges();
    }
    DemoLogF(kTitleDriverLogPrefix, "save load=%d language=%d best=%d", static_cast<int>(m_iLoadResult), static_cast<int>(save->GetValue(0)),
             static_cast<int>(save->GetBestScore(kBestScoreSong)));
}

bool TitleDriver::TappedThisFrame()
{
    for (int32_t i = 0; i < Z::Input::get_touchCount(); ++i)
        if (Z::Input::GetTouch(i).m_Phase == kTouchBegan)
            return true;
    return false;
}

Ref<TitleLevelLink> TitleDriver::LinkOfPage(int32_t page)
{
    if (m_hLevelLinks == nullptr || m_hFrontEnd == nullptr || !m_hFrontEnd->m_Built)
        return nullptr;
    const int32_t level = m_hFrontEnd->LevelNumberOf(page);
    for (int32_t i = 0; i < m_hLevelLinks->get_Length(); ++i)
        if (Ref<TitleLevelLink> link = m_hLevelLinks->data()[i];
            link != nullptr && level != 0 && link->m_iLevelNumber == level && link->m_hSceneName != nullptr)
            return link;
    return nullptr;
}

void TitleDriver::Launch()
{
    // The confirmed page's level, by its song record's level number.
    const bool built = m_hFrontEnd != nullptr && m_hFrontEnd->m_Built;
    const int32_t page = built ? m_hFrontEnd->LevelTransitionPage() : 0;
    m_iLaunchedSong = built && page > 0 ? page - 1 : kBestScoreSong;
    Ref<TitleLevelLink> link = LinkOfPage(page);
    Ref<System::String> scene = link != nullptr ? link->m_hSceneName : m_hSceneName;
    const int32_t sectionId = link != nullptr ? link->m_iSectionId : m_iSectionId;
    Ref<Z::AudioClip> song = link != nullptr && link->m_hSongClip != nullptr ? link->m_hSongClip : m_hSongClip;
    // A level start that drew its own music (the special last page's
    // track) hands its player over; any other plays the song.
    m_hPlayer = m_hFrontEnd != nullptr ? m_hFrontEnd->TakeLevelMusicPlayer() : nullptr;
    if (m_hPlayer == nullptr)
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("MusicTrackPlayer"));
        m_hPlayer = go->AddComponent<MusicTrackPlayer>();
        m_hPlayer->m_hMusicClip = song;
    }
    m_hPlayer->m_fLevelParamA = m_fMusicFadeIn;
    m_hPlayer->m_fLevelParamB = m_fMusicFadeOut;
    Ref<LevelSectionEntry> section = rt::New<LevelSectionEntry>();
    section->m_iId = sectionId;
    section->m_hSceneName = scene;
    section->m_iStartFrame = 0;
    Ref<List<Ref<LevelSectionEntry>>> sections = rt::New<List<Ref<LevelSectionEntry>>>();
    sections->Add(section);
    // A link's second section plays in its own scene; otherwise the
    // driver's plays on in the level's scene.
    const bool linkedSecond = link != nullptr && link->m_iSecondSectionFrame > 0 && link->m_hSecondSceneName != nullptr;
    const int32_t secondFrame = linkedSecond ? link->m_iSecondSectionFrame : m_iSecondSectionFrame;
    if (secondFrame > 0)
    {
        Ref<LevelSectionEntry> second = rt::New<LevelSectionEntry>();
        second->m_iId = linkedSecond ? link->m_iSecondSectionId : sectionId;
        second->m_hSceneName = linkedSecond ? link->m_hSecondSceneName : scene;
        second->m_iStartFrame = secondFrame;
        sections->Add(second);
    }
    m_hPlayer->Prepare(&sections);
    m_iPhase = kLaunching;
    m_bLevelEnding = false;
    m_iLeaveFrame = -1;
    m_fLeaveDuration = 0.0f;
    m_iScoreLogged = -1;
    DemoLogF(kTitleDriverLogPrefix, "launch at %.9g scene=%s page=%d", DemoLogNumber(Z::Time::get_time()), rt::ToUtf8(scene.Get()).c_str(),
             static_cast<int>(page));
}

void TitleDriver::ShowMenuCameras(bool shown)
{
    if (m_hMenuCameras == nullptr)
        return;
    // Cameras the scene keeps off (a front end drawing the title through
    // its own) stay off when the title comes back.
    for (int32_t i = 0; i < m_hMenuCameras->get_Length() && i < 32; ++i)
        if (Ref<Z::Camera> camera = m_hMenuCameras->data()[i]; camera != nullptr)
        {
            const uint32_t bit = 1u << i;
            if (!shown)
                m_CamerasOn = camera->get_enabled() ? m_CamerasOn | bit : m_CamerasOn & ~bit;
            camera->set_enabled(shown && (m_CamerasOn & bit) != 0);
        }
}

void TitleDriver::Leave(bool completed)
{
    Ref<GameFlowController> session = MainSession();
    if (completed)
    {
        Ref<SaveData> save = Services::GetSaveData();
        // The flow has taken the result at the level's end (and a built
        // front end has recorded it), or its leave at the song's end has,
        // and sent the front end on its way back.
        Ref<ScoreResult> taken = session->GetLevelResult();
        const int32_t score = taken != nullptr ? taken->m_score : session->m_hScoreSystem != nullptr ? session->m_hScoreSystem->GetScore() : 0;
        // A built front end keeps the progress (best score, unlocks) and
        // saves; otherwise only the song's best score is kept.
        const bool built = m_hFrontEnd != nullptr && m_hFrontEnd->m_Built;
        if (!built)
            save->RaiseBestScore(kBestScoreSong, score);
        else
        {
            if (taken == nullptr)
                m_hFrontEnd->RecordLevelResult(score, 0);
            // The front end waits for the unloading and then returns to the
            // carousel through its way back from a level (the next page's
            // unlock, the queued unlocks), as the flow's leave does.
            const int32_t state = m_hFrontEnd->GetState();
            if (state != 3 && state != 4)
                m_hFrontEnd->SetState(m_hFrontEnd->IsSpecialSelection() ? 4 : 3);
        }
        const bool saved = save->SaveAndSync();
        DemoLogF(kTitleDriverLogPrefix, "level complete at %.9g score=%d best=%d saved=%d leave-frame=%d leave=%.9g", DemoLogNumber(Z::Time::get_time()),
                 static_cast<int>(score), static_cast<int>(save->GetBestScore(m_iLaunchedSong)), saved ? 1 : 0, static_cast<int>(m_iLeaveFrame),
                 DemoLogNumber(m_fLeaveDuration));
    }
    session->EndLevel(true, false, -1);
    session->UnloadLevel();
    m_hPlayer = nullptr;
    m_iPhase = kLeaving;
}

void TitleDriver::LogSkipDialog()
{
    if (m_hFrontEnd == nullptr)
        return;
    const bool shown = m_hFrontEnd->GetState() == 6;
    const int frame = static_cast<int>(Z::Time::get_frameCount());
    if (shown && !m_bSkipShown)
        DemoLogF(kTitleDriverLogPrefix, "skip dialog at frame %d", frame);
    else if (!shown && m_bSkipShown)
        DemoLogF(kTitleDriverLogPrefix, "skip dialog closed at frame %d", frame);
    const int32_t choice = shown ? m_hFrontEnd->m_SkipChoice : 0;
    if (choice != 0 && m_iSkipChoiceLogged == 0)
        DemoLogF(kTitleDriverLogPrefix, "skip dialog choice %d at frame %d", static_cast<int>(choice), frame);
    m_iSkipChoiceLogged = choice;
    m_bSkipShown = shown;
}

void TitleDriver::LogPauseMenu()
{
    if (m_hFrontEnd == nullptr)
        return;
    const bool shown = m_hFrontEnd->GetState() == 2;
    if (shown && !m_bPauseShown)
    {
        m_iPauseChoiceLogged = 0;
        DemoLogF(kTitleDriverLogPrefix, "pause menu at frame %d", static_cast<int>(Z::Time::get_frameCount()));
    }
    else if (!shown && m_bPauseShown)
        DemoLogF(kTitleDriverLogPrefix, "pause menu closed to state %d at frame %d", static_cast<int>(m_hFrontEnd->GetState()),
                 static_cast<int>(Z::Time::get_frameCount()));
    m_bPauseShown = shown;
    if (shown && m_hFrontEnd->m_PauseClosing && m_iPauseChoiceLogged != m_hFrontEnd->m_PauseClosingChoice)
    {
        m_iPauseChoiceLogged = m_hFrontEnd->m_PauseClosingChoice;
        DemoLogF(kTitleDriverLogPrefix, "pause choice %d at frame %d", static_cast<int>(m_iPauseChoiceLogged), static_cast<int>(Z::Time::get_frameCount()));
    }
}

void TitleDriver::LogSongUnlockPreview()
{
    if (m_hFrontEnd == nullptr || m_hFrontEnd->m_UnlockPreviewsScheduled == m_iPreviewsLogged)
        return;
    m_iPreviewsLogged = m_hFrontEnd->m_UnlockPreviewsScheduled;
    DemoLogF(kSongUnlockLogPrefix, "preview scheduled at frame %d dsp=%.17g start=%.17g", static_cast<int>(Z::Time::get_frameCount()),
             m_hFrontEnd->m_UnlockClockRead, m_hFrontEnd->m_UnlockPreviewStart);
}

void TitleDriver::LogTransition()
{
    if (m_hFrontEnd == nullptr || m_hFrontEnd->m_TransitionKind == m_iTransitionLogged)
        return;
    m_iTransitionLogged = m_hFrontEnd->m_TransitionKind;
    if (m_iTransitionLogged != 0)
        DemoLogF(kTransitionLogPrefix, "%d at frame %d", static_cast<int>(m_iTransitionLogged), static_cast<int>(Z::Time::get_frameCount()));
}

void TitleDriver::LogScore()
{
    Ref<GameFlowController> session = MainSession();
    if (session->m_hScoreSystem == nullptr || session->m_hScoreSystem->GetScore() == m_iScoreLogged)
        return;
    m_iScoreLogged = session->m_hScoreSystem->GetScore();
    DemoLogF(kLevelScoreLogPrefix, "score=%d at frame %d", static_cast<int>(m_iScoreLogged), static_cast<int>(Z::Time::get_frameCount()));
}

void TitleDriver::Update()
{
    Ref<GameFlowController> session = MainSession();
    const float dt = Z::Time::get_deltaTime();
    // Without a running level the front end drives the session's frame;
    // a title without one drives it here.
    if (m_hFrontEnd == nullptr && session->m_hRunner == nullptr)
    {
        session->TickFrame(dt);
        session->TickPresentation(dt);
    }
    LogTransition();
    switch (m_iPhase)
    {
    case kTitle:
        LogSongUnlockPreview();
        // A level confirmed on the carousel starts once its level start
        // hands over; a title without menus (no front end, or one standing
        // unbuilt in state 1) launches the song level on a tap; with menus
        // a tap belongs to the title's buttons.
        if ((m_hFrontEnd != nullptr && m_hFrontEnd->ConsumeLevelStart()) ||
            (TappedThisFrame() && (m_hFrontEnd == nullptr || (!m_hFrontEnd->m_Built && m_hFrontEnd->GetState() == 1))))
            Launch();
        break;
    case kLaunching:
        if (session->HasLevelLoadFailed())
        {
            Leave(false);
            break;
        }
        m_hPlayer->UpdateLaunch(true, true, dt);
        if (m_hPlayer->IsLaunchFinished())
        {
            m_iPhase = kPlaying;
            ShowMenuCameras(false);
            if (m_hTitleMusic != nullptr)
                m_hTitleMusic->Stop();
            // The DSP clock the start read: the song sounds from it plus the lead.
            DemoLogF(kTitleDriverLogPrefix, "level started at %.9g dsp=%.17g", DemoLogNumber(Z::Time::get_time()), Z::AudioSettings::get_dspTime());
        }
        break;
    case kPlaying:
        // The flow's leave at the song's end, told with the level's end.
        if (session->GetState() == kFlowLeaveLevel && m_iLeaveFrame < 0)
        {
            m_iLeaveFrame = static_cast<int32_t>(Z::Time::get_frameCount());
            m_fLeaveDuration = session->m_hTransition->m_fDuration;
        }
        LogPauseMenu();
        LogSkipDialog();
        // The leave's end sets the score back while the counter keeps the
        // result it hid: no count the HUD shows.
        if (!m_bLevelEnding || session->GetState() == kFlowLeaveLevel)
            LogScore();
        // The flow's own end of the song (its leave, the page's cue, the
        // result taken) comes first when the song plays out with the level.
        // The flow completes the level in its late step; a level left in
        // the frame its end came, before that step, is completed here first.
        // The flow's leave at the song's end plays out before the level
        // goes: its last second hides the result the counter shows, which
        // would otherwise stay over the returning menus.
        if (m_bLevelEnding || (session->IsLevelEndReached() && !session->IsSongEndPending()))
        {
            if (!m_bLevelEnding)
                session->OnLevelComplete();
            m_bLevelEnding = session->GetState() == kFlowLeaveLevel;
            if (!m_bLevelEnding)
                Leave(true);
        }
        else if (session->ConsumeExitRequest())
            Leave(false);
        // The flow quit to the menus itself (a sequence's skip): with no
        // built front end to bring them back, the title does; a built one
        // the quit has sent back to its carousel already.  Either way the
        // level is left here, so that its scenes go and the next level
        // start is taken.
        else if (session->m_hRunner == nullptr && (m_hFrontEnd == nullptr || !m_hFrontEnd->m_Built || m_hFrontEnd->GetState() == 1))
        {
            DemoLogF(kTitleDriverLogPrefix, "quit to the title at frame %d", static_cast<int>(Z::Time::get_frameCount()));
            Leave(false);
        }
        else if (m_hFrontEnd != nullptr && m_hFrontEnd->TakePauseChoice(3, true))
        {
            // Quit from the pause menu, once its close has played: the
            // pause ends before the level is left.
            if (session->m_bInputLocked)
                session->TogglePause();
            DemoLogF(kTitleDriverLogPrefix, "quit from the pause menu at frame %d", static_cast<int>(Z::Time::get_frameCount()));
            Leave(false);
        }
        break;
    case kLeaving:
        if (!session->UpdateUnloading())
        {
            m_iPhase = kTitle;
            ShowMenuCameras(true);
            // Back from the level the front end shows the carousel again,
            // unless it still waits for the unloading to end (state 3).
            if (m_hFrontEnd != nullptr && m_hFrontEnd->GetState() != 1 && m_hFrontEnd->GetState() != 3)
                m_hFrontEnd->SetState(1);
            if (m_hTitleMusic != nullptr)
                m_hTitleMusic->Play();
            DemoLogF(kTitleDriverLogPrefix, "back on the title at %.9g", DemoLogNumber(Z::Time::get_time()));
        }
        break;
    default:
        break;
    }
}
}  // namespace Game

void Game::TitleDriver::rt_Describe(rt::ClassBuilder<TitleDriver>& b)
{
    b.Ctor<&TitleDriver::Ctor>()
        .Field("m_hSongClip", &TitleDriver::m_hSongClip)
        .Field("m_iSectionId", &TitleDriver::m_iSectionId)
        .Field("m_hSceneName", &TitleDriver::m_hSceneName)
        .Field("m_fMusicFadeIn", &TitleDriver::m_fMusicFadeIn)
        .Field("m_fMusicFadeOut", &TitleDriver::m_fMusicFadeOut)
        .Field("m_hLevelLinks", &TitleDriver::m_hLevelLinks)
        .Field("m_iTargetFrameRate", &TitleDriver::m_iTargetFrameRate)
        .Field("m_hMenuCameras", &TitleDriver::m_hMenuCameras)
        .Field("m_hTitleMusic", &TitleDriver::m_hTitleMusic)
        .Field("m_iSecondSectionFrame", &TitleDriver::m_iSecondSectionFrame)
        .Field("m_iPhase", &TitleDriver::m_iPhase, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hPlayer", &TitleDriver::m_hPlayer, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iLoadResult", &TitleDriver::m_iLoadResult, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hFrontEnd", &TitleDriver::m_hFrontEnd, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_CamerasOn", &TitleDriver::m_CamerasOn, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bLevelEnding", &TitleDriver::m_bLevelEnding, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iLeaveFrame", &TitleDriver::m_iLeaveFrame, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fLeaveDuration", &TitleDriver::m_fLeaveDuration, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Method<&TitleDriver::Start>("Start")
        .Method<&TitleDriver::Update>("Update");
}

void Game::TitleLevelLink::rt_Describe(rt::ClassBuilder<TitleLevelLink>& b)
{
    b.Ctor<&TitleLevelLink::Ctor>()
        .Field("m_iLevelNumber", &TitleLevelLink::m_iLevelNumber)
        .Field("m_hSceneName", &TitleLevelLink::m_hSceneName)
        .Field("m_iSectionId", &TitleLevelLink::m_iSectionId)
        .Field("m_hSongClip", &TitleLevelLink::m_hSongClip)
        .Field("m_hSecondSceneName", &TitleLevelLink::m_hSecondSceneName)
        .Field("m_iSecondSectionId", &TitleLevelLink::m_iSecondSectionId)
        .Field("m_iSecondSectionFrame", &TitleLevelLink::m_iSecondSectionFrame);
}

ZERUZ_REGISTER(Game::TitleDriver)
ZERUZ_REGISTER(Game::TitleLevelLink)
