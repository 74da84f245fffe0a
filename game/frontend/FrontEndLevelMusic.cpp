// The music that bridges menus and levels: the level's intro clip fading
// out early in the level, and a campaign run's outro leading into the next.
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/MusicTrackPlayer.h"
#include "game/input/GameInput.h"
#include "game/input/HintTracker.h"
#include "game/menu/LayeredMenuItem.h"
#include "game/services/PlatformServices.h"
#include "game/services/Services.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/frontend/MenuSongSettings.h"
#include "game/services/GameTunables.h"
#include "game/services/GameUtil.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Zero lengths must not divide by zero: the smallest positive float.
constexpr float kEps = std::numeric_limits<float>::denorm_min();
}  // namespace

float FrontEndController::IntroVolume(float sinceStart, float length, float factor, bool fadeIn)
{
    float v = (1.0f - Z::Mathf::Clamp01(sinceStart / std::max(length, kEps))) * factor;
    // A restarted level's intro comes in between 0.5 s and 1.5 s.
    if (fadeIn)
        v *= Z::Mathf::Clamp01(sinceStart - 0.5f);
    return v;
}

float FrontEndController::OutroBlend(float levelTime, float endTime, float lead)
{
    return Z::Mathf::Clamp01((levelTime - (endTime - lead)) / std::max(lead - 0.1f, kEps));
}

Ref<LevelSelectTunables> FrontEndController::SpecialPageMusic()
{
    if (m_ReturnPage != kSpecialPage || Services::m_hTunables == nullptr)
        return nullptr;
    return Services::GetTunables()->GetLevelSelectTunables();
}

void FrontEndController::FollowSpecialCurves(Z::AudioSource* source, Ref<Z::AnimationCurve> pitch, Ref<Z::AnimationCurve> volume, float t)
{
    // A curve the record leaves out keeps the normal pitch and full volume.
    source->set_pitch(pitch != nullptr ? pitch->Evaluate(t) : 1.0f);
    GameUtil::SetAudioVolume(source, Z::Mathf::Clamp01(volume != nullptr ? volume->Evaluate(t) : 1.0f));
}

float FrontEndController::BackdropPulse(float time)
{
    return Z::Mathf::Clamp01(std::fmod(std::fabs(time), kBackdropPulsePeriod) / kBackdropPulsePeriod);
}

void FrontEndController::RestartLevelIntro()
{
    if (m_hMusicSource == nullptr)
        return;
    if (m_hPreviewClip != nullptr)
    {
        m_PreviewFadeIn = true;
        m_PreviewActive = true;
        m_hMusicSource->set_clip(m_hPreviewClip);
        m_hMusicSource->Play();
        GameUtil::SetAudioVolume(m_hMusicSource, 0.0f);
        return;
    }
    if (m_hMusicSource->get_clip() != nullptr)
    {
        m_hMusicSource->Stop();
        m_hMusicSource->set_clip(nullptr);
    }
}

void FrontEndController::UpdateLevelMusic(bool firstPart, bool lastPart, float levelTime, float sinceStart, float endTime)
{
    Ref<Z::AudioSource> source = m_hMusicSource;
    if (source == nullptr)
        return;
    if (m_PreviewActive)
    {
        if (!firstPart || sinceStart > m_fPreviewLength)
        {
            source->Stop();
            m_PreviewActive = false;
            m_PreviewFadeIn = false;
        }
        else if (Ref<LevelSelectTunables> special = SpecialPageMusic(); special != nullptr)
            FollowSpecialCurves(source.Get(), special->m_hIntroPitch, special->m_hIntroVolume, sinceStart / std::max(m_fPreviewLength, kEps));
        else
            GameUtil::SetAudioVolume(source, IntroVolume(sinceStart, m_fPreviewLength, m_fPreviewVolume, m_PreviewFadeIn));
    }
    if (lastPart && levelTime >= endTime - m_fOutroLead)
    {
        const float h = OutroBlend(levelTime, endTime, m_fOutroLead);
        if (m_hOutroClip != nullptr)
        {
            // Setting the clip again would restart it: only a new one is set.
            if (source->get_clip() != m_hOutroClip)
                source->set_clip(m_hOutroClip);
            if (!source->get_isPlaying())
                source->Play();
            if (Ref<LevelSelectTunables> special = SpecialPageMusic(); special != nullptr)
                FollowSpecialCurves(source.Get(), special->m_hOutroPitch, special->m_hOutroVolume, h);
            else
            {
                m_fPreviewVolume = m_fOutroVolume;
                GameUtil::SetAudioVolume(source, h * m_fPreviewVolume);
            }
        }
        else if (source->get_clip() != nullptr)
        {
            source->Stop();
            source->set_clip(nullptr);
        }
    }
    if (Ref<GameSessionState> session = Session(); session != nullptr && session->IsLevelPaused() && source->get_clip() != nullptr)
        GameUtil::SetAudioVolume(source, 0.0f);
}
bool FrontEndController::WantsLevelMusic()
{
    return m_PreviewActive || m_hOutroClip != nullptr || m_bLevelFlag;
}

bool FrontEndController::HasSongSelection()
{
    if (!m_Built || m_CurrentPage < 1 || m_CurrentPage >= GetPageCount())
        return false;
    MenuPage* page = m_hPages->get_Item(m_CurrentPage).Get();
    return page != nullptr && IsMenuObjectAlive(page->m_hSettings.Get());
}

void FrontEndController::PrepareLevelStartMusic()
{
    if (!IsMenuObjectAlive(m_hMusicSource.Get()))
        return;
    if (Ref<LevelSelectTunables> special = SpecialPageMusic(); special != nullptr)
    {
        m_PreviewActive = true;
        m_hPreviewClip = special->m_hRandomTrackClip;
        m_fPreviewLength = special->m_fRandomTrackLength;
        m_fPreviewVolume = 1.0f;
        m_hOutroClip = special->m_hNextClip;
        m_fOutroVolume = special->m_fNextVolume;
        const int32_t colours = special->m_hMenuColours != nullptr ? special->m_hMenuColours->get_Length() : 0;
        if (m_CampaignMode)
        {
            // Each level of the run: faster every few levels, and the menu's
            // colour of the last level becomes this level's, the next one in
            // the list the menu's.  The outro already playing runs on.
            ++m_CampaignLevelCount;
            if (special->m_iSpeedUpInterval > 0 && m_CampaignLevelCount % special->m_iSpeedUpInterval == 0)
                m_fTimeScaleFactor = std::min(m_fTimeScaleFactor + special->m_fSpeedUpStep, special->m_fMaxTimeScale);
            m_colourA = m_colourB;
            if (colours > 0)
                m_colourB = (*special->m_hMenuColours)[m_CampaignLevelCount % colours];
            return;
        }
        // A first level on the page starts under the random track, silent;
        // the level start brings it up on the record's curves.
        m_CampaignLevelCount = 0;
        m_fTimeScaleFactor = 1.0f;
        m_colourA = special->m_levelColor;
        if (colours > 0)
            m_colourB = (*special->m_hMenuColours)[0];
        m_hMusicSource->set_clip(m_hPreviewClip);
        m_hMusicSource->Play();
        GameUtil::SetAudioVolume(m_hMusicSource, 0.0f);
        return;
    }
    if (!HasSongSelection())
        return;
    MenuSongSettings* song = m_hPages->get_Item(m_CurrentPage)->m_hSettings.Get();
    Ref<Z::AudioSource> source = m_hMusicSource;
    auto silence = [&] {
        m_PreviewActive = false;
        source->Stop();
        source->set_clip(nullptr);
    };
    if (m_CampaignMode || m_ReturnPage != -1)
    {
        // A run through the songs: the intro already playing runs on, and
        // the next song's preview becomes this level's outro.
        m_colourA = song->m_backgroundColorB;
        m_PreviewActive = source->get_isPlaying();
        if (m_PreviewActive)
            m_hPreviewClip = song->m_hPreviewClip;
        m_fPreviewLength = song->m_fPreviewLength;
        MenuPage* next = m_CurrentPage < kLastFirstSetPage && m_CurrentPage + 1 < GetPageCount() ? m_hPages->get_Item(m_CurrentPage + 1).Get() : nullptr;
        if (next != nullptr && IsMenuObjectAlive(next->m_hSettings.Get()))
        {
            m_colourB = next->m_hSettings->m_backgroundColorB;
            m_hOutroClip = next->m_hSettings->m_hPreviewClip;
            m_fOutroVolume = next->m_hSettings->m_fPreviewVolume;
        }
        else
        {
            m_colourB = song->m_backgroundColorB;
            m_hOutroClip = nullptr;
        }
        return;
    }
    m_hOutroClip = nullptr;
    if (!m_UseSecondColours)
    {
        m_colourA = m_colourB = song->m_backgroundColor;
        silence();
        return;
    }
    m_colourA = m_colourB = song->m_backgroundColorB;
    if (song->m_hPreviewClip == nullptr)
    {
        silence();
        return;
    }
    // The page's preview starts again on the music source, silent; the
    // level start brings it up and the level fades it out.
    StartSilentPreview(*song, source);
}

void FrontEndController::StartSilentPreview(const MenuSongSettings& song, const Ref<Z::AudioSource>& source)
{
    m_PreviewActive = true;
    m_hPreviewClip = song.m_hPreviewClip;
    m_fPreviewLength = song.m_fPreviewLength;
    m_fPreviewVolume = song.m_fPreviewVolume;
    source->set_clip(m_hPreviewClip);
    source->Play();
    GameUtil::SetAudioVolume(source, 0.0f);
}

int32_t FrontEndController::PickRandomTrack(int32_t count)
{
    if (count <= 0)
        return -1;
    if (m_hRandomTrackHistory->get_Count() >= count)
        m_hRandomTrackHistory->Clear();
    const auto played = [this](int32_t t) {
        for (int32_t i = 0; i < m_hRandomTrackHistory->get_Count(); ++i)
            if (m_hRandomTrackHistory->get_Item(i) == t)
                return true;
        return false;
    };
    // A single track is always the last one played: it is played again.
    int32_t track;
    do
        track = Z::Random::Range(0, count);
    while (count > 1 && (track == m_RandomTrack || played(track)));
    m_RandomTrack = track;
    m_hRandomTrackHistory->Add(track);
    return track;
}

void FrontEndController::HandOverSpecialPageMusic()
{
    Ref<LevelSelectTunables> special = SpecialPageMusic();
    if (special == nullptr || special->m_hRandomTracks == nullptr)
        return;
    const int32_t track = PickRandomTrack(special->m_hRandomTracks->get_Length());
    if (track < 0 || (*special->m_hRandomTracks)[track] == nullptr)
        return;
    // The level plays the drawn track; the launch takes this player.
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("MusicTrackPlayer"));
    m_hLevelMusicPlayer = go->AddComponent<MusicTrackPlayer>();
    m_hLevelMusicPlayer->m_hMusicClip = (*special->m_hRandomTracks)[track];
    if (Ref<HintTracker> hints = Services::GetHints(); hints != nullptr)
        hints->OnStateChanged(-1, false);
}

Ref<MusicTrackPlayer> FrontEndController::TakeLevelMusicPlayer()
{
    Ref<MusicTrackPlayer> player = m_hLevelMusicPlayer;
    m_hLevelMusicPlayer = nullptr;
    return player;
}

namespace
{
// A page's cue on its one-shot source: the old one stopped, the new one
// played when the level has it.
void PlayLevelCue(Z::AudioSource* source, Ref<Z::AudioClip> clip)
{
    if (source == nullptr)
        return;
    if (source->get_clip() != nullptr)
        source->Stop();
    source->set_clip(clip);
    if (clip != nullptr)
        source->Play();
}
}  // namespace

void FrontEndController::PlayPageCueA()
{
    if (HasSongSelection() && IsMenuObjectAlive(m_hPageCueSourceA.Get()))
        PlayLevelCue(m_hPageCueSourceA.Get(), m_hPages->get_Item(m_CurrentPage)->m_hSettings->m_hCueClipA);
}

void FrontEndController::PlayPageCueB()
{
    if (HasSongSelection() && IsMenuObjectAlive(m_hPageCueSourceB.Get()))
        PlayLevelCue(m_hPageCueSourceB.Get(), m_hPages->get_Item(m_CurrentPage)->m_hSettings->m_hCueClipB);
}

void FrontEndController::EnableCompanion()
{
    if (IsMenuObjectAlive(m_hCompanion.Get()))
        m_hCompanion->set_enabled(true);
}

void FrontEndController::OnLevelReset()
{
    EnableCompanion();
    if (m_ReturnPage == kSpecialPage)
    {
        // The special last page shows its level's own background without
        // the overlay text.
        if (IsMenuObjectAlive(m_hOverlayText.Get()))
            m_hOverlayText->get_gameObject()->SetActive(false);
        if (m_ReturnPage < GetPageCount())
            if (MenuPage* page = m_hPages->get_Item(m_ReturnPage).Get(); page != nullptr && IsMenuObjectAlive(page->m_hSettings.Get()))
                SetBackgroundColour(page->m_hSettings->m_backgroundColorB);
    }
    RefreshPageLocks();
}

void FrontEndController::UpdateStateBackdrop(Ref<LayeredMenuItem> backdrop, Ref<Z::AnimationCurve> fadeCurve, bool finished, float dt, float time)
{
    Ref<Z::GameObject> screen;
    const bool hasScreen = m_hScreens->TryGetValue(kBackdropScreen, &screen) && screen != nullptr;
    const bool hasBackdrop = IsMenuObjectAlive(backdrop.Get());
    if (hasBackdrop)
        backdrop->get_gameObject()->SetActive(!finished);
    if (hasScreen)
        screen->SetActive(!finished);
    // The backdrop is the menu's: while it shows, the display camera draws
    // over the level being entered.
    if (hasBackdrop)
        DrawOverLevel(!finished);
    if (finished || !hasBackdrop)
        return;
    backdrop->Animate(false, dt, 1.0f, BackdropPulse(time));
    if (fadeCurve != nullptr)
        if (Ref<Z::Material> m = backdrop->GetMaterial(); m != nullptr)
            m->SetFloat(ShaderPropertyIds::Get(MenuScreens::kFadeEntry), fadeCurve->Evaluate(time));
}

void FrontEndController::EngineUpdate()
{
    if (!Z::Application::get_isPlaying())
        return;
    // The platform's answers (sign-in, player changes) come in here, on the
    // main thread, once a frame.
    PlatformServices& platform = PlatformServices::GetInstance();
    platform.Update();
    // While the platform's own screen holds the player's input the game
    // takes none.
    if (Ref<GameInput> input = Services::m_hInput; input != nullptr)
        input->SetInputEnabled(!platform.IsOverlayActive());
    // With no level runner active the session's frame comes from here: no
    // level, or a level whose runner a crash stopped until the flow starts
    // it again; an active runner drives it itself.
    Ref<GameFlowController> flow = Services::HasSession() ? Services::m_hSession : nullptr;
    if (flow == nullptr || flow->IsLevelRunnerActive())
        return;
    const float dt = Z::Time::get_deltaTime();
    flow->TickFrame(dt);
    flow->TickPresentation(dt);
}

void FrontEndController::EngineLateUpdate()
{
    DrawTexts();
}
}  // namespace Game
