// The carousel's music and the beat it gives the pages: the title page's
// music and idle fade, each song page's music with the locked layer and the
// low-pass filter of a locked page, their crossfade during a move, and the
// page visuals driven by the beat.
#include <algorithm>
#include <cmath>

#include "game/flow/SoundChannelManager.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/MenuBeatClock.h"
#include "game/menu/LayeredMenuItem.h"
#include "game/menu/MenuDigitCounter.h"
#include "game/scene/SceneNode.h"
#include "game/services/ObjectFactory.h"
#include "game/services/PlatformServices.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
bool Alive(Z::Object* o) { return !Z::Object::op_Equality(o, nullptr); }

Ref<SoundChannelManager> MusicChannels()
{
    return Services::m_hObjectFactory != nullptr ? Services::m_hObjectFactory->GetSoundChannels() : nullptr;
}

MenuPage* PageOf(FrontEndController* fe, int32_t i)
{
    return i >= 0 && i < fe->GetPageCount() ? fe->m_hPages->get_Item(i).Get() : nullptr;
}

Z::AudioSource* MusicOf(MenuPage* page)
{
    return page != nullptr && Alive(page->m_hPreviewSource.Get()) ? page->m_hPreviewSource.Get() : nullptr;
}

float TempoOf(MenuPage* page)
{
    const int32_t tempo = page != nullptr && Alive(page->m_hSettings.Get()) ? page->m_hSettings->m_tempo : 0;
    return tempo > 0 ? static_cast<float>(tempo) : MenuBeatClock::kFallbackTempo;
}

void StartIfSilent(Z::AudioSource* music)
{
    if (music != nullptr && !music->get_isPlaying())
        music->Play();
}
}  // namespace

void FrontEndController::InitCarouselMusicDefaults()
{
    TitleTempo = 168;
    LockedCutoff = 500;
    m_ChTitleMusic = -1;
    m_ChLockedLayer = -1;
    m_fBeatValue = 1.0f;
    m_fBeatScale = 1.0f;
    m_fLift = 0.0f;
    m_Beat = MenuBeat();
}

float FrontEndController::MoveCurve(Z::AnimationCurve* curve, float p, float plain)
{
    return curve != nullptr && curve->get_length() > 0 ? curve->Evaluate(p) : plain;
}

void FrontEndController::PreparePageMusic()
{
    if (m_PageMusicReady)
        return;
    m_PageMusicReady = true;
    m_ChTitleMusic = (*m_Sounds)[kTitleMusicChannel];
    // The locked layer loops on its fixed channel beside the pages' music;
    // a bundle without its sound has no layer (-1).
    m_ChLockedLayer = (*m_Sounds)[kLockedLayerChannel];
    for (int32_t i = 1; i < GetPageCount(); ++i)
    {
        MenuPage* page = PageOf(this, i);
        if (page == nullptr || page->m_hNode == nullptr || !Alive(page->m_hNode->m_hGameObject.Get()))
            continue;
        // The filter sits on the page object beside its music source.
        page->m_hLowPass = page->m_hNode->m_hGameObject->GetComponent<Z::AudioLowPassFilter>();
        SetPageLowPass(i, false);
    }
}

void FrontEndController::SetPageLowPass(int32_t page, bool locked)
{
    MenuPage* p = PageOf(this, page);
    if (p == nullptr || !Alive(p->m_hLowPass.Get()))
        return;
    p->m_hLowPass->set_enabled(locked);
    p->m_hLowPass->set_cutoffFrequency(locked ? static_cast<float>(LockedCutoff) : kOpenCutoff);
}

void FrontEndController::SyncLockedLayer(Ref<Z::AudioSource> music)
{
    Ref<SoundChannelManager> channels = MusicChannels();
    if (channels == nullptr || m_ChLockedLayer < 0 || !Alive(music.Get()))
        return;
    if (!channels->IsChannelPlaying(m_ChLockedLayer))
        channels->PlayChannel(m_ChLockedLayer, true, false);
    channels->SetChannelTime(m_ChLockedLayer, LockedLayerTime(music->get_time(), channels->GetChannelLength(m_ChLockedLayer)));
}

void FrontEndController::SetLockedLayerVolume(float volume)
{
    if (Ref<SoundChannelManager> channels = MusicChannels(); channels != nullptr && m_ChLockedLayer >= 0)
        channels->SetChannelVolume(m_ChLockedLayer, volume);
}

FrontEndController::BeatSource FrontEndController::PageBeatSource(int32_t page)
{
    BeatSource b;
    b.clockTime = m_fStateTime;
    MenuPage* p = PageOf(this, page);
    Z::AudioSource* music = MusicOf(p);
    if (music == nullptr)
        return b;
    // Music that exists but is silent keeps its song's tempo on the state
    // clock.
    b.tempo = TempoOf(p);
    if (music->get_isPlaying())
        b.musicTime = b.clockTime = music->get_time();
    return b;
}

FrontEndController::BeatSource FrontEndController::StepTitleMusic()
{
    BeatSource b;
    b.clockTime = m_fStateTime;
    Ref<SoundChannelManager> channels = MusicChannels();
    const bool channel = channels != nullptr && m_ChTitleMusic >= 0;
    auto playing = [&] { return channel && channels->IsChannelPlaying(m_ChTitleMusic) && channels->GetChannelTime(m_ChTitleMusic) >= 0.0f; };
    if (channel && PlatformServices::GetInstance().IsPresentingPlatformUI())
    {
        // The platform's own screen covers the title: its music stops and
        // starts over once the screen has gone.
        if (playing())
        {
            m_fTitleMusicTime = 0.0f;
            m_TitleMusicHeld = true;
            channels->StopChannel(m_ChTitleMusic);
        }
    }
    else if (channel)
    {
        if (m_TitleMusicHeld && !playing())
        {
            m_TitleMusicHeld = false;
            m_fTitleMusicTime = 0.0f;
            channels->PlayChannel(m_ChTitleMusic, false, false);
        }
        // A title music cut off early comes back where it stood.
        if (!m_IsIdleFading && m_fTitleMusicTime > 0.01f && m_fTitleMusicTime < IdleFadeStart && !playing())
        {
            channels->PlayChannel(m_ChTitleMusic, false, false);
            channels->SetChannelTime(m_ChTitleMusic, m_fTitleMusicTime);
        }
        channels->SetChannelVolume(m_ChTitleMusic, m_fTitleMusicVolume);
    }
    m_fTitleMusicTime = playing() ? channels->GetChannelTime(m_ChTitleMusic) : 0.0f;
    UpdateIdleFade(m_fTitleMusicTime);
    b.tempo = static_cast<float>(TitleTempo);
    if (m_fTitleMusicTime > 0.0f)
        b.musicTime = b.clockTime = m_fTitleMusicTime;
    if (m_TransitionKind == 1)
    {
        // The title start brings in the start page's music under the
        // fading title music.
        MenuPage* start = PageOf(this, m_StartPage);
        if (Z::AudioSource* music = MusicOf(start))
        {
            StartIfSilent(music);
            music->set_volume(m_CampaignMode ? 0.0f : 1.0f - m_fTitleMusicVolume);
            b = PageBeatSource(m_StartPage);
        }
    }
    else if (m_TransitionKind == 2)
    {
        if (Z::AudioSource* music = MusicOf(PageOf(this, m_CurrentPage)))
        {
            StartIfSilent(music);
            music->set_volume(1.0f - m_fTitleMusicVolume);
            if (channels != nullptr && m_ChLockedLayer >= 0 && channels->IsChannelPlaying(m_ChLockedLayer))
                SetLockedLayerVolume(music->get_volume());
        }
    }
    return b;
}

FrontEndController::BeatSource FrontEndController::StepSongPageMusic()
{
    BeatSource fallback;
    fallback.clockTime = m_fStateTime;
    const int32_t page = m_CurrentPage, target = m_TargetPage;
    MenuPage* cur = PageOf(this, page);
    const bool unlocking = m_ShowUnlock;
    const bool layered = !m_CampaignMode && !unlocking;
    Ref<SoundChannelManager> channels = MusicChannels();
    if (!m_IsMoving)
    {
        if (cur == nullptr || cur->m_hNode == nullptr || !Alive(cur->m_hNode->m_hGameObject.Get()) ||
            !cur->m_hNode->m_hGameObject->get_activeInHierarchy())
            return fallback;
        Z::AudioSource* music = MusicOf(cur);
        if (music == nullptr)
            return fallback;
        StartIfSilent(music);
        music->set_volume(layered ? m_fMusicVolume : 0.0f);
        // A page reached while the music still waited had no move to close
        // its filter: a locked page's music is muffled however it came.
        SetPageLowPass(page, layered && IsPageLocked(page));
        if (layered && IsPageLocked(page))
        {
            if (channels != nullptr && m_ChLockedLayer >= 0 && !channels->IsChannelPlaying(m_ChLockedLayer))
                SyncLockedLayer(music);
            SetLockedLayerVolume(music->get_volume());
        }
        return PageBeatSource(page);
    }
    const float p = m_fMoveProgress;
    MenuPage* tgt = PageOf(this, target);
    Z::AudioSource* curMusic = MusicOf(cur);
    Z::AudioSource* tgtMusic = MusicOf(tgt);
    if (curMusic != nullptr)
        curMusic->set_volume(unlocking ? 0.0f : (1.0f - p) * m_fMusicVolume);
    if (tgtMusic != nullptr)
    {
        StartIfSilent(tgtMusic);
        tgtMusic->set_volume(unlocking ? 0.0f : p * m_fMusicVolume);
    }
    if (layered)
    {
        const bool targetLocked = IsPageLocked(target);
        if (p > 0.5f)
        {
            if (targetLocked)
            {
                // The layer joins the target's music once, where that
                // music stands, as the second half begins.
                if (m_LockedSyncPending && tgtMusic != nullptr)
                {
                    m_LockedSyncPending = false;
                    SyncLockedLayer(tgtMusic);
                }
                float v = 0.0f;
                LockedLayerMoveVolume(p, true, &v);
                SetLockedLayerVolume(v);
            }
            else if (channels != nullptr && m_ChLockedLayer >= 0)
                channels->StopChannel(m_ChLockedLayer);
        }
        else
        {
            m_LockedSyncPending = true;
            if (IsPageLocked(page) && curMusic != nullptr && channels != nullptr && m_ChLockedLayer >= 0 && !channels->IsChannelPlaying(m_ChLockedLayer))
                SyncLockedLayer(curMusic);
            float v = 0.0f;
            LockedLayerMoveVolume(p, targetLocked, &v);
            SetLockedLayerVolume(v);
        }
    }
    SetPageLowPass(target, !unlocking && IsPageLocked(target));
    // The beat follows the target's music; its first half keeps the
    // current page's time so the beat does not jump before the crossing.
    BeatSource b = PageBeatSource(target);
    if (p < 0.5f)
    {
        const BeatSource here = PageBeatSource(page);
        b.clockTime = here.clockTime;
        b.musicTime = here.musicTime;
    }
    return b;
}

FrontEndController::BeatSource FrontEndController::StepPageMusic()
{
    PreparePageMusic();
    if (m_CurrentPage == 0 || m_TransitionKind == 2 || m_TransitionKind == 4)
        return StepTitleMusic();
    return StepSongPageMusic();
}

void FrontEndController::StepMenuBeat(const BeatSource& source)
{
    m_Beat = MenuBeatClock::Compute(source.tempo, source.musicTime, source.clockTime);
    if (m_IsIdleFading)
        MenuBeatClock::PhasesAt(m_Beat, IdleFadeStart);
    m_fBeatValue = MoveCurve(BeatCurve.Get(), m_Beat.phase4, 1.0f);
    m_fBeatScale = 1.0f;
    m_fLift = 0.0f;
    if (m_TransitionKind == 7 && m_CampaignMode)
    {
        m_fBeatScale = m_fBeatValue = 1.0f;
        m_Beat.phase4 = m_Beat.phase8 = 1.0f;
        return;
    }
    // The level transitions shape the beat over their progress: a title
    // start and a return by their return record (the unlock's once its
    // queue has waited), a level start by its own, the last two lifting
    // the emblems too.
    const LevelTransitionTuning* record = nullptr;
    if (m_TransitionKind == 1 || (m_TransitionKind == 8 && !m_ShowUnlock))
    {
        if (!m_UnlockQueuePending)
            record = &ReturnToMenu;
        else if (m_fUnlockQueueTimer >= m_fUnlockQueueLimit)
            record = &ReturnWithUnlock;
    }
    else if (m_TransitionKind == 7)
        record = &LevelStart;
    if (record != nullptr)
    {
        const float x = record->Duration > 0.0f ? m_fTransitionTime / record->Duration : 1.0f;
        const auto authored = [](const Ref<Z::AnimationCurve>& c) { return c != nullptr && c->get_length() > 0; };
        if (authored(record->BeatScaleMultiplied))
            m_fBeatScale = record->BeatScaleMultiplied->Evaluate(x);
        m_fBeatValue = Z::Mathf::Lerp(1.0f, m_fBeatValue, m_fBeatScale);
        if (m_TransitionKind != 1 && authored(record->EmblemOffsetY))
            m_fLift = record->EmblemOffsetY->Evaluate(x);
    }
    // A song unlock on the page it shows brings the beat in as its emblem
    // is revealed.
    if (m_ShowUnlock && m_CurrentPage == m_TargetPage)
    {
        m_fBeatScale = 1.0f;
        m_fLift = 0.0f;
        const float reveal = UnlockTuning.RevealTime > 0.0f ? m_fUnlockRevealTime / UnlockTuning.RevealTime : 1.0f;
        m_fBeatValue = Z::Mathf::Lerp(1.0f, m_fBeatValue, Z::Mathf::Clamp01(reveal));
    }
}

Z::Color FrontEndController::BeatColour()
{
    return CurveRGBA::IsNullOrEmpty(m_hBeatRamp) ? Z::Color(0.0f, 0.0f, 0.0f, 0.0f) : m_hBeatRamp->Evaluate(m_Beat.phase4);
}

namespace
{
// A colour taken towards the beat's by the beat colour's own alpha.
Z::Color OnTheBeat(Z::Color own, Z::Color beat) { return Z::Color::Lerp(own, beat, beat.a); }

void ColourQuad(MenuQuad* q, Z::Color c) { q->SetColor(c.r, c.g, c.b, c.a); }

// A text that keeps its own colour goes towards the beat from that one.
void ColourLabel(MenuTextLabel* t, Z::Color c, Z::Color beat)
{
    const Z::Color k = t->m_overrideColor ? OnTheBeat(t->m_fixedColor, beat) : c;
    t->SetColor(k.r, k.g, k.b, k.a);
}
}  // namespace

void FrontEndController::AnimatePage(int32_t i, float dt, bool still)
{
    MenuPage* page = PageOf(this, i);
    if (page == nullptr)
        return;
    const float beat = m_fBeatValue;
    const Z::Color beatColour = BeatColour();
    // A page without a base colour keeps the colours it was authored in.
    Z::Color colour;
    const bool coloured = GetPageColour(i, &colour);
    if (page->m_hLayeredItems != nullptr)
        for (int32_t k = 0; k < page->m_hLayeredItems->get_Count(); ++k)
            if (LayeredMenuItem* b = page->m_hLayeredItems->get_Item(k).Get(); Alive(b))
                b->Animate(still, dt, m_fBeatScale, m_Beat.phase4);
    if (page->m_hQuads != nullptr)
        for (int32_t k = 0; k < page->m_hQuads->get_Count(); ++k)
            if (MenuQuad* q = page->m_hQuads->get_Item(k).Get(); Alive(q) && q->m_hNode != nullptr)
            {
                if (coloured)
                    ColourQuad(q, colour);
                MenuGroup::ScaleQuad(q, beat);
            }
    if (page->m_hLabels != nullptr)
        for (int32_t k = 0; k < page->m_hLabels->get_Count(); ++k)
            if (MenuTextLabel* t = page->m_hLabels->get_Item(k).Get(); Alive(t))
            {
                if (coloured)
                    ColourLabel(t, colour, beatColour);
                MenuGroup::AnimateLabel(t, dt, beat);
            }
    if (page->m_hTiles != nullptr)
        for (int32_t k = 0; k < page->m_hTiles->get_Count(); ++k)
            if (MenuTile* t = page->m_hTiles->get_Item(k).Get(); Alive(t))
                t->Animate(still, dt, m_fLift, m_fBeatScale, m_Beat.phase4, m_Beat.phase8);
    const auto digits = [&](MenuDigitCounter* d) {
        if (coloured)
            d->SetColor(colour.r, colour.g, colour.b, colour.a);
        d->SetScale(beat);
    };
    for (MenuDigitCounter* d : {page->m_hBestDisplay.Get(), page->m_hClearDisplay.Get()})
        if (d != nullptr)
            digits(d);
    if (page->m_hThresholdDisplays != nullptr)
        for (int32_t k = 0; k < page->m_hThresholdDisplays->get_Length(); ++k)
            if (MenuDigitCounter* d = (*page->m_hThresholdDisplays)[k].Get())
                digits(d);
    // A locked page is drawn under its overlay, which beats with it in the
    // overlay's own colour (the unlock sequence has the page to itself).
    if (!m_ShowUnlock)
        if (Ref<MenuGroup> overlay = LockedOverlayGroup(i))
            AnimateLockedOverlay(overlay.Get(), dt, beatColour);
}

void FrontEndController::AnimateLockedOverlay(MenuGroup* overlay, float dt, Z::Color beatColour)
{
    const bool coloured = Alive(overlay->m_hColorSource.Get());
    const Z::Color colour = coloured ? OnTheBeat(overlay->m_hColorSource->m_tintColor, beatColour) : Z::Color();
    if (coloured)
    {
        for (List<Ref<MenuQuad>>* list : {overlay->m_hQuads.Get(), overlay->m_hExtraQuads.Get()})
            if (list != nullptr)
                for (int32_t k = 0; k < list->get_Count(); ++k)
                    if (MenuQuad* q = list->get_Item(k).Get(); Alive(q))
                        ColourQuad(q, colour);
        if (overlay->m_hLabels != nullptr)
            for (int32_t k = 0; k < overlay->m_hLabels->get_Count(); ++k)
                if (MenuTextLabel* t = overlay->m_hLabels->get_Item(k).Get(); Alive(t))
                    ColourLabel(t, colour, beatColour);
        if (overlay->m_hTiles != nullptr)
            for (int32_t k = 0; k < overlay->m_hTiles->get_Count(); ++k)
                if (MenuTile* t = overlay->m_hTiles->get_Item(k).Get(); Alive(t))
                    t->SetTint(colour.r, colour.g, colour.b, colour.a);
    }
    overlay->Animate(dt, m_Beat.phase4, m_Beat.phase8, m_fBeatValue);
}

float FrontEndController::LogoScaleForFrame()
{
    const auto at = [](const Ref<Z::AnimationCurve>& c, float x) { return c != nullptr && c->get_length() > 0 ? c->Evaluate(x) : 1.0f; };
    if (m_IsIdleFading)
        return at(IdleLogoScale, m_fIdleFade);
    const float x = m_fTransitionDuration > 0.0f ? m_fTransitionTime / m_fTransitionDuration : 1.0f;
    if (m_TransitionKind == 4 && TitleScreenFromSubmenu != nullptr)
        return at(TitleScreenFromSubmenu->LogoScale, x);
    if (m_TransitionKind == 2 && ReturnToTitleScreen != nullptr)
        return at(ReturnToTitleScreen->LogoScale, x);
    if (m_TransitionKind == 1 && m_FirstStart && TitleScreenToProlog != nullptr)
        return at(TitleScreenToProlog->LogoScale, TitleScreenToProlog->Duration > 0.0f ? m_fUnlockQueueTimer / TitleScreenToProlog->Duration : 1.0f);
    return 1.0f;
}

void FrontEndController::AnimateLogo()
{
    if (m_hLogoParts == nullptr || !(m_CurrentPage == 0 || m_TargetPage == 0 || m_TransitionKind == 2 || m_TransitionKind == 4))
        return;
    // The first part carries the logo's scale, the others beat at their own.
    const float scale = LogoScaleForFrame();
    for (int32_t k = 0; k < m_hLogoParts->get_Count(); ++k)
        if (MenuEmblem* part = m_hLogoParts->get_Item(k).Get(); Alive(part) && part->GetNode() != nullptr)
            part->Animate(k == 0 ? scale : 1.0f, m_Beat.phase4, m_Beat.phase8, m_Beat.bar);
}

void FrontEndController::AnimatePages(float dt)
{
    // The pages on screen: the current one, a move's target, the title
    // start's page and the title page a return brings back.
    for (int32_t& d : m_DrivenPages)
        d = -1;
    const bool stillHere = m_ShowUnlock && m_TargetPage != m_CurrentPage;
    const auto drive = [&](int32_t page, bool still) {
        // A page on screen twice over (a start page that is current) is
        // driven once.
        for (int32_t& d : m_DrivenPages)
        {
            if (d == page)
                return;
            if (d < 0)
            {
                d = page;
                break;
            }
        }
        AnimatePage(page, dt, still);
    };
    AnimateLogo();
    drive(m_CurrentPage, stillHere);
    if (m_IsMoving && m_TargetPage != m_CurrentPage)
        drive(m_TargetPage, false);
    if (m_TransitionKind == 1 && m_StartPage != m_CurrentPage)
        drive(m_StartPage, false);
    if (m_TransitionKind == 2 && m_CurrentPage != 0)
        drive(0, false);
}

bool FrontEndController::IsPageDriven(int32_t page)
{
    for (int32_t d : m_DrivenPages)
        if (d == page && d >= 0)
            return true;
    return false;
}
}  // namespace Game
