// The song unlock sequence on the page a finished level opened: phase 1
// opens the emblem, phase 2 reveals the page and schedules the song's
// preview on the audio clock, the unlock channel and the page music follow
// their curves, and the camera zooms while it runs.
#include <algorithm>

#include "game/flow/GameSessionState.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/frontend/MenuSongSettings.h"
#include "game/menu/MenuDigitCounter.h"
#include "game/menu/MenuTile.h"
#include "game/scene/SceneNode.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;
using namespace MenuScreens;

namespace
{
// The unlock group, the unlock channel's entry, the two phase sounds.
constexpr int32_t kSongUnlockChannel = 10, kSongUnlockOpenSound = 59, kSongUnlockRevealSound = 60;

void SongUnlockTint(MenuTile* tile, Z::Color c)
{
    if (IsMenuObjectAlive(tile))
        tile->SetTint(c.r, c.g, c.b, c.a);
}

void SongUnlockBackdrops(List<Ref<LayeredMenuItem>>* list, Z::Color c)
{
    if (list == nullptr)
        return;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (LayeredMenuItem* b = list->get_Item(i).Get(); IsMenuObjectAlive(b))
            b->SetTint(c.r, c.g, c.b, c.a);
}
// Once the sequence ends the page's music is no longer kept silent, while
// the unlock source still plays the revealed song: the page's source takes
// its place in the song and it stops, so the song is not heard twice.
void HandRevealedSongToPage(Z::AudioSource* unlock, MenuPage* page)
{
    if (page == nullptr || !IsMenuObjectAlive(unlock) || !unlock->get_isPlaying())
        return;
    Z::AudioSource* music = page->m_hPreviewSource.Get();
    if (IsMenuObjectAlive(music) && Z::Object::op_Equality(music->get_clip().Get(), unlock->get_clip().Get()))
    {
        if (!music->get_isPlaying())
            music->Play();
        music->set_timeSamples(unlock->get_timeSamples());
        music->set_volume(unlock->get_volume());
    }
    unlock->Stop();
}
}  // namespace

const char* const FrontEndController::kUnlockReactionNames[2] = {"UnlockOpen", "UnlockReveal"};

void FrontEndController::PlaySessionReaction(const char* name)
{
    if (Ref<GameSessionState> session = Session())
        session->PlayReaction(rt::NewString(name), Z::Vector2(0.0f, m_fLift), 1.0f);
}

void FrontEndController::PlaySessionReactionById(int32_t number)
{
    if (Ref<GameSessionState> session = Session())
        session->PlayReactionById(number, Z::Vector2(0.0f, m_fLift), 1.0f);
}

void FrontEndController::SetSessionFade(float level)
{
    if (Ref<GameSessionState> session = Session())
        session->SetFadeLevel(level);
}

void FrontEndController::StepSongUnlockStart()
{
    // Before the sequence's reveal, the title start or the return brings
    // page 1's backdrops and the unlock channel up over the unlock's start.
    const UnlockTuningRecord& u = UnlockTuning;
    const float x = Z::Mathf::Clamp01(u.StartTime > 0.0f ? m_fTransitionTime / u.StartTime : 1.0f);
    if (MenuPage* page = GetPageCount() > 1 ? m_hPages->get_Item(1).Get() : nullptr; page != nullptr && page->m_hLayeredItems != nullptr &&
                                                                                    u.StartBackdropFade != nullptr && u.StartBackdropFade->get_length() > 0)
        for (int32_t i = 0; i < page->m_hLayeredItems->get_Count(); ++i)
            if (LayeredMenuItem* b = page->m_hLayeredItems->get_Item(i).Get(); IsMenuObjectAlive(b))
                if (Ref<Z::Material> m = b->GetMaterial())
                    m->SetFloat(ShaderPropertyIds::Get(kFadeEntry), u.StartBackdropFade->Evaluate(x));
    // Without a curve of its own the channel waits for the sequence, which
    // starts it with its reveal.
    Ref<SoundChannelManager> channels = Channels();
    const int32_t channel = (*m_Sounds)[kSongUnlockChannel];
    if (channels == nullptr || channel < 0 || u.StartChannelVolume == nullptr || u.StartChannelVolume->get_length() == 0)
        return;
    if (!channels->IsChannelPlaying(channel))
        channels->PlayChannel(channel, true, false);
    channels->SetChannelVolume(channel, u.StartChannelVolume->Evaluate(x));
}

void FrontEndController::StepSongUnlock(float dt)
{
    if (!m_ShowUnlock)
        return;
    const UnlockTuningRecord& u = UnlockTuning;
    Ref<MenuGroup> group = PanelOf(this, FrontEndController::kSongUnlockGroup);
    const int32_t pageIndex = m_TransitionKind == 1 && m_StartPage == 1 ? 1 : m_CurrentPage;
    MenuPage* page = pageIndex >= 0 && pageIndex < GetPageCount() ? m_hPages->get_Item(pageIndex).Get() : nullptr;
    MenuTile* pageTile = page != nullptr && page->m_hTiles != nullptr && page->m_hTiles->get_Count() > 0 ? page->m_hTiles->get_Item(0).Get() : nullptr;
    Ref<SoundChannelManager> channels = Channels();
    const int32_t channel = (*m_Sounds)[kSongUnlockChannel];

    if (m_CurrentPage == m_TargetPage && !m_IsMoving)
    {
        // Phase 1: the emblem opens.
        m_fUnlockTime += dt;
        if (m_ShowChapterUnlock)
        {
            m_ShowChapterUnlock = false;
            m_fUnlockTime = 0.0f;
            RestartSoundId(kSongUnlockOpenSound);
            PlaySessionReaction(kUnlockReactionNames[0]);
        }
        if (m_fUnlockTime <= u.OpenTime)
        {
            const float x = Z::Mathf::Clamp01(u.OpenTime > 0.0f ? m_fUnlockTime / u.OpenTime : 1.0f);
            if (IsMenuObjectAlive(m_hUnlockTile.Get()))
            {
                m_hUnlockTile->Animate(true, dt, 0.0f, 1.0f, m_Beat.phase4, m_Beat.phase8);
                m_hUnlockTile->SetScale(Curve(u.EmblemScale, x, 1.0f));
                m_hUnlockTile->SetOffset(Curve(u.EmblemOffsetX, x, 0.0f), Curve(u.EmblemOffsetY, x, 0.0f));
                SongUnlockTint(m_hUnlockTile.Get(), Ramp(u.RampB, x, Z::Color(1.0f, 1.0f, 1.0f, 1.0f)));
            }
            if (group != nullptr)
            {
                for (int32_t i = 0; i < group->m_hLayeredItems->get_Count(); ++i)
                    if (LayeredMenuItem* b = group->m_hLayeredItems->get_Item(i).Get(); IsMenuObjectAlive(b))
                        b->Animate(false, dt, m_fBeatValue, m_Beat.phase4);
                SongUnlockBackdrops(group->m_hLayeredItems.Get(), Ramp(u.RampA, x, Z::Color(1.0f, 1.0f, 1.0f, 1.0f)));
            }
        }

        // Phase 2: the reveal, with the song's preview on the audio clock.
        m_fUnlockRevealTime += dt;
        if (m_UnlockRevealPending)
        {
            m_UnlockRevealPending = false;
            m_fUnlockRevealTime = 0.0f;
            if (group != nullptr)
            {
                SetBackdrops(group.Get(), 0.0f, &kClear, nullptr);
                SongUnlockBackdrops(group->m_hLayeredItems.Get(), kClear);
            }
            SongUnlockTint(m_hUnlockTile.Get(), kClear);
            RestartSoundId(kSongUnlockRevealSound);
            PlaySessionReaction(kUnlockReactionNames[1]);
            Ref<Z::AudioClip> clip = page != nullptr && page->m_hSettings != nullptr ? page->m_hSettings->m_hPreviewClip : nullptr;
            if (clip != nullptr && m_hUnlockSource != nullptr)
            {
                // Read once: the start is a fixed distance from this value,
                // whatever the frame times.
                m_UnlockClockRead = Z::AudioSettings::get_dspTime();
                m_UnlockPreviewStart = m_UnlockClockRead + kUnlockPreviewLead;
                m_hUnlockSource->set_clip(clip);
                m_hUnlockSource->PlayScheduled(m_UnlockPreviewStart);
                ++m_UnlockPreviewsScheduled;
            }
        }
        const float y = Z::Mathf::Clamp01(u.RevealTime > 0.0f ? m_fUnlockRevealTime / u.RevealTime : 1.0f);
        if (IsMenuObjectAlive(m_hUnlockTile.Get()))
        {
            m_hUnlockTile->Animate(true, dt, 0.0f, 1.0f, m_Beat.phase4, m_Beat.phase8);
            m_hUnlockTile->SetValue(Curve(u.EmblemShade, y, 0.0f));
            m_hUnlockTile->SetScale(Curve(u.EmblemRevealScale, y, 1.0f));
            m_hUnlockTile->SetOffset(Curve(u.EmblemRevealOffsetX, y, 0.0f), Curve(u.EmblemRevealOffsetY, y, 0.0f));
        }
        if (IsMenuObjectAlive(pageTile))
        {
            pageTile->SetValue(Curve(u.TileShade, y, 0.0f));
            pageTile->SetScale(Curve(u.TileScaleReveal, y, 1.0f));
            pageTile->SetOffset(Curve(u.TileOffsetX, y, 0.0f), Curve(u.TileOffsetY, y, 0.0f));
            SongUnlockTint(pageTile, Ramp(u.RampD, y, kClear));
        }
        if (page != nullptr)
        {
            SongUnlockBackdrops(page->m_hLayeredItems.Get(), Ramp(u.RampC, y, kClear));
            SetPageWidgetAlpha(pageIndex, Curve(u.PageFade, y, y));
            if (page->m_hLayeredItems != nullptr)
                for (int32_t i = 0; i < page->m_hLayeredItems->get_Count(); ++i)
                    if (LayeredMenuItem* b = page->m_hLayeredItems->get_Item(i).Get(); IsMenuObjectAlive(b))
                        if (Ref<Z::Material> m = b->GetMaterial())
                            m->SetFloat(ShaderPropertyIds::Get(kFadeEntry), Curve(u.PageFade, y, y));
        }
        if (m_hTitleText != nullptr && IsMenuObjectAlive(m_hTitleText.Get()))
            m_hTitleText->SetAlpha(Curve(u.TitleAlpha, y, 1.0f));

        // The unlock channel and the page music over phase 1's clock.
        const float o = u.OpenTime > 0.0f ? m_fUnlockTime / u.OpenTime : 1.0f;
        if (channels != nullptr && channel >= 0)
        {
            if (!channels->IsChannelPlaying(channel))
                channels->PlayChannel(channel, true, false);
            channels->SetChannelVolume(channel, Curve(u.ChannelVolume, o, 1.0f));
        }
        if (page != nullptr && page->m_hPreviewSource != nullptr)
        {
            page->m_hPreviewSource->set_pitch(Curve(u.MusicPitch, o, 1.0f));
            page->m_hPreviewSource->set_volume(Curve(u.MusicVolume, o, 0.0f));
        }

        // The end: the group goes, the page's colours clear, the channel stops.
        if (m_fUnlockRevealTime > u.RevealTime)
        {
            m_ShowUnlock = false;
            ShowScreen(FrontEndController::kSongUnlockGroup, false);
            SongUnlockTint(pageTile, kClear);
            if (page != nullptr)
                SongUnlockBackdrops(page->m_hLayeredItems.Get(), kClear);
            if (channels != nullptr && channel >= 0)
                channels->StopChannel(channel);
            HandRevealedSongToPage(m_hUnlockSource.Get(), page);
        }
    }

    // The camera's zoom, and the arriving page's tile during a move.
    m_fUnlockCameraTime += dt;
    if (m_hCamera != nullptr)
        m_hCamera->set_orthographicSize(OrthoSizeForScreen() + Curve(u.CameraOrthoOffset, u.CameraTime > 0.0f ? m_fUnlockCameraTime / u.CameraTime : 1.0f, 0.0f));
    if (m_IsMoving && IsMenuObjectAlive(pageTile))
        pageTile->SetScale(Curve(u.TileScale, u.TileScaleTime > 0.0f ? m_fUnlockCameraTime / u.TileScaleTime : 1.0f, 1.0f));
}
}  // namespace Game
