// The unlock presentations that play over a return to the carousel: the
// dialog once per queued unlock, or the chapter, tunnel or level screen;
// the running transition is held at its start until the presentation's
// limit has passed, then the returning page animates.
#include <algorithm>
#include <cmath>

#include "game/flow/GameSessionState.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/input/GameInput.h"
#include "game/menu/MenuDigitCounter.h"
#include "game/menu/MenuTile.h"
#include "game/scene/SceneNode.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;
using namespace MenuScreens;

namespace
{
constexpr int32_t kUnlockShowDialog = 19, kUnlockShowChapter = 8, kUnlockShowTunnel = 9, kUnlockShowLevel = 10;
// Sound entries: the jingle's channel; the returning page's cues, the
// skip; the reveal sounds of kinds 1, 0, 3, 4 and 2 in build order.
constexpr int32_t kUnlockShowJingle = 9;
constexpr int32_t kUnlockShowReturnCue = 49, kUnlockShowUnlockReturnCue = 50, kUnlockShowSkipCue = 53;
constexpr int32_t kUnlockShowRevealEntries[FrontEndController::kUnlockKinds] = {55, 54, 58, 56, 57};
// The idle phase can no longer be skipped this close to the hide.
constexpr float kUnlockShowSkipMargin = 0.5f;
// A heart goes dark this long before its own span ends.
constexpr float kUnlockShowHeartLead = 0.04f;

float UnlockShowClamp(float v) { return Z::Mathf::Clamp01(v); }

float UnlockShowFadeInOut(float t, float inDelay, float inTime, float outDelay, float outTime)
{
    if (t < outDelay)
        return UnlockShowClamp(inTime > 0.0f ? (t - inDelay) / inTime : (t >= inDelay ? 1.0f : 0.0f));
    return 1.0f - UnlockShowClamp(outTime > 0.0f ? (t - outDelay) / outTime : 1.0f);
}

void UnlockShowScaleXY(SceneNode* node, float k)
{
    if (node == nullptr || !IsMenuObjectAlive(node->m_hTransform.Get()))
        return;
    Z::Vector3 s = node->m_hTransform->get_localScale();
    s.x = s.y = k;
    node->m_hTransform->set_localScale(s);
}

void UnlockShowBackdrops(MenuGroup* panel, float dt, float t, float fade)
{
    if (panel == nullptr)
        return;
    for (int32_t i = 0; i < panel->m_hLayeredItems->get_Count(); ++i)
        if (LayeredMenuItem* b = panel->m_hLayeredItems->get_Item(i).Get(); IsMenuObjectAlive(b))
            b->Animate(false, dt, 1.0f, t);
    SetBackdrops(panel, fade, nullptr, nullptr);
}

Z::Color UnlockShowLerp(Z::Color base, Z::Color beat)
{
    return Z::Color::Lerp(base, beat, beat.a);
}
}  // namespace

bool FrontEndController::UnlockActionPressed()
{
    Ref<GameInput> input = Services::m_hInput;
    return input != nullptr && input->IsActionPressed(false, 0.0f);
}

void FrontEndController::StepUnlockPresentation(float dt, float barPhase, float beatValue, Z::Color beatColour, bool actionPressed)
{
    // 1: the clock, the level's preview fading with the return, the camera at rest.
    m_fUnlockQueueTimer += dt;
    if (m_hMusicSource != nullptr && m_hMusicSource->get_isPlaying())
    {
        const float d = ReturnToMenu.Duration;
        m_hMusicSource->set_volume((1.0f - UnlockShowClamp(d > 0.0f ? m_fTransitionTime / d : 1.0f)) * m_fPreviewVolume);
    }
    if (m_hCamera != nullptr)
        m_hCamera->set_orthographicSize(OrthoSizeForScreen());

    // 2: the first shown presentation.
    float m = 0.0f;
    if (IsScreenShown(kUnlockShowDialog))
        m = StepUnlockDialog(dt, actionPressed);
    else if (IsScreenShown(kUnlockShowChapter))
        m = StepChapterScreen(dt, barPhase, beatValue, beatColour);
    else if (IsScreenShown(kUnlockShowTunnel))
        m = StepTunnelScreen(dt, barPhase, beatValue, beatColour);
    else if (IsScreenShown(kUnlockShowLevel))
        m = StepLevelScreen(dt, barPhase, beatValue, beatColour);
    m_fUnlockMusicLevel = m;
    // The dialog may have ended the return itself (the title opening).
    if (!m_UnlockQueuePending && m_TransitionKind != 1 && m_TransitionKind != 8)
        return;

    // 3: held at the transition's start until the limit has passed.
    if (!(m_fUnlockQueueTimer > m_fUnlockQueueLimit))
    {
        m_fTransitionTime = 0.0f;
        if (Ref<GameAudioManager> audio = Services::m_hAudio)
            audio->SetGroupScale0(false, m);
        return;
    }
    // 4: the returning page.
    StepReturningPage(m);
}

float FrontEndController::StepUnlockDialog(float dt, bool actionPressed)
{
    if (m_UnlockQueue->get_Count() == 0)
        return 0.0f;
    const UnlockPhasesTuning& u = UnlockPhases;
    const float S = u.ShowTime, I = u.IdleTime, H = u.HideTime;
    float& T = m_fUnlockQueueTimer;
    // 1: the level's preview gives way to the dialog.
    if (m_hMusicSource != nullptr && m_hMusicSource->get_isPlaying())
        m_hMusicSource->set_volume((1.0f - UnlockShowClamp(S > 0.0f ? T / S : 1.0f)) * m_fPreviewVolume);
    const int32_t kind = m_UnlockQueue->get_Item(0);
    // 2: the reveal sound once the clock has passed 0.
    if (m_UnlockDialogShown && T > 0.0f)
    {
        m_UnlockDialogShown = false;
        if (kind >= 0 && kind < kUnlockKinds)
        {
            ++m_UnlockRevealCounts[kind];
            RestartSoundId(kUnlockShowRevealEntries[kind]);
        }
    }
    // 3: the skip, only inside the idle phase and not in its last half second.
    if (S < T && T < S + I - kUnlockShowSkipMargin && actionPressed)
    {
        T = S + I;
        ++m_UnlockSkips;
        RestartSoundId(kUnlockShowSkipCue);
    }
    // 4: the phases.
    const float s = T <= S ? (S > 0.0f ? T / S : 1.0f) : 1.0f;
    const float h = T < S + I ? 0.0f : UnlockShowClamp(H > 0.0f ? (T - S - I) / H : 1.0f);
    // 5: the dialog's backdrops, sprites and texts.
    Ref<MenuGroup> dialog = PanelOf(this, kUnlockShowDialog);
    if (dialog != nullptr)
    {
        UnlockShowBackdrops(dialog.Get(), dt, 0.0f, Curve(u.ShowBGAlpha, s, s) * Curve(u.HideBGAlpha, h, 1.0f - h));
        const float iconAlpha = Curve(u.ShowIconAlpha, s, s) * Curve(u.HideIconAlpha, h, 1.0f - h);
        for (int32_t i = 0; i < dialog->m_hQuads->get_Count(); ++i)
            if (Ref<MenuQuad> q = dialog->m_hQuads->get_Item(i); IsMenuObjectAlive(q.Get()))
            {
                MenuGroup::ScaleQuad(q, 1.0f);
                q->SetAlphaA(iconAlpha);
            }
        const float textAlpha = Curve(u.ShowTextAlpha, s, s) * Curve(u.HideTextAlpha, h, 1.0f - h);
        for (int32_t i = 0; i < dialog->m_hLabels->get_Count(); ++i)
            if (Ref<MenuTextLabel> t = dialog->m_hLabels->get_Item(i); IsMenuObjectAlive(t.Get()))
            {
                MenuGroup::AnimateLabel(t, dt, 1.0f);
                t->SetAlpha(textAlpha);
            }
    }
    // 6: the icon's ramp cycles once a second.
    if (Ref<MenuQuad> icon = SpriteOf(this, m_UnlockIcon))
    {
        const Z::Color c = Ramp(m_hUnlockIconRamp, T - std::floor(T), Z::Color(1.0f, 1.0f, 1.0f, 1.0f));
        icon->SetColor(c.r, c.g, c.b, c.a);
    }
    // 7: the jingle.
    Ref<SoundChannelManager> channels = Channels();
    const int32_t jingle = (*m_Sounds)[kUnlockShowJingle];
    if (channels != nullptr && jingle >= 0)
    {
        if (!channels->IsChannelPlaying(jingle))
            channels->PlayChannel(jingle, true, false);
        channels->SetChannelVolume(jingle, Curve(u.ShowMusicVolume, s, 1.0f) * Curve(u.HideMusicVolume, h, 1.0f - h));
    }
    // 8: the head's dialog is over: the next one, the title opening after
    // the final page, or the returning page from now on.
    if (T > S + I + H)
    {
        m_UnlockQueue->RemoveAt(0);
        if (m_hMusicSource != nullptr)
            m_hMusicSource->Stop();
        if (channels != nullptr && jingle >= 0)
            channels->StopChannel(jingle);
        // The final page's mark lasts until its queue has run empty: a
        // second queued kind must still end in the title opening.
        if (m_UnlockQueue->get_Count() > 0)
        {
            T = 0.0f;
            ShowUnlockDialog();
        }
        else if (m_FinalPageFinished)
        {
            m_FinalPageFinished = false;
            RunTransition(0);
            StartTitleIntro(false, false);
        }
        else
        {
            m_UnlockPageRelease = true;
            m_fUnlockQueueLimit = T;
        }
        return 0.0f;
    }
    // 9: the final page's last dialog turns both cameras black once shown.
    if (m_FinalPageFinished && m_UnlockQueue->get_Count() == 1 && T > S)
        for (Z::Camera* cam : {m_hRenderCamera.Get(), m_hCamera.Get()})
            if (cam != nullptr)
                cam->set_backgroundColor(Z::Color(0.0f, 0.0f, 0.0f, 1.0f));
    if (m_hCamera != nullptr)
        m_hCamera->set_orthographicSize(m_hCamera->get_orthographicSize() + Curve(u.ShowCamOrtho, s, 0.0f) + Curve(u.HideCamOrtho, h, 0.0f));
    return 0.0f;
}

float FrontEndController::StepChapterScreen(float dt, float barPhase, float beatValue, Z::Color beatColour)
{
    const ChapterUnlockTuning& c = *ChapterUnlock;
    const float T = m_fUnlockQueueTimer;
    const float x = UnlockShowClamp(c.Duration > 0.0f ? T / c.Duration : 1.0f);
    // 1: camera and backdrops.
    if (m_hCamera != nullptr)
        m_hCamera->set_orthographicSize(m_hCamera->get_orthographicSize() + Curve(c.CamOrthoCurve, x, 0.0f));
    UnlockShowBackdrops(PanelOf(this, kUnlockShowChapter).Get(), dt, barPhase, Curve(c.BGAlpha, x, 1.0f));
    // 2: the ring of hearts, each a tenth of the period after the one before.
    const float overall = Curve(c.HeartOverallAlpha, x, 1.0f);
    if (m_hChapterHearts != nullptr)
        for (int32_t i = 0; i < m_hChapterHearts->get_Count(); ++i)
        {
            SceneNode* heart = m_hChapterHearts->get_Item(i).Get();
            if (heart == nullptr || !IsMenuObjectAlive(heart->m_hRenderer.Get()))
                continue;
            const float start = 0.1f * kHeartPeriod * static_cast<float>(i);
            const float t = std::max(T - start, 0.0f);
            const float phase = std::fmod(t, kHeartPeriod) / kHeartPeriod;
            heart->m_hRenderer->set_enabled(T < start + c.Duration - kUnlockShowHeartLead);
            if (Ref<Z::Material> mat = heart->m_hRenderer->get_sharedMaterial())
                mat->SetFloat(ShaderPropertyIds::Get(kFadeEntry), overall * Curve(c.PerHeartAlphaBeat, phase, 1.0f));
            UnlockShowScaleXY(heart, Curve(c.PerHeartScaleBeat, phase, 1.0f));
        }
    // 3: the subtitle's scale.
    UnlockShowScaleXY(m_hChapterSubtitle.Get(), Curve(c.TextScaleTime, T, 1.0f));
    // 4, 5: title and subtitle on the beat, fading in and out.
    const Z::Color colour = UnlockShowLerp(c.TextColor, beatColour);
    const bool out = T > std::min(c.TitleFadeOutDelay, c.SubtitleFadeOutDelay);
    auto line = [&](int32_t key, const Ref<Z::AnimationCurve>& offsetY, float inDelay, float inTime, float outDelay, float outTime) {
        Ref<MenuTextLabel> text = LabelOf(this, key);
        if (text == nullptr)
            return;
        SetLabelColour(text.Get(), colour);
        text->SetOffset(0.0f, Curve(offsetY, T, 0.0f));
        MenuGroup::AnimateLabel(text, dt, beatValue);
        text->SetAlpha(out ? 1.0f - UnlockShowClamp((T - outDelay) / outTime) : UnlockShowClamp((T - inDelay) / inTime));
    };
    line(31, c.TitleOffsetYTime, c.TitleFadeInDelay, c.TitleFadeInTime, c.TitleFadeOutDelay, c.TitleFadeOutTime);
    line(32, c.SubtitleOffsetYTime, c.SubtitleFadeInDelay, c.SubtitleFadeInTime, c.SubtitleFadeOutDelay, c.SubtitleFadeOutTime);
    return 0.0f;
}

float FrontEndController::StepTunnelScreen(float dt, float barPhase, float beatValue, Z::Color beatColour)
{
    const TunnelUnlockTuning& c = *TunnelUnlock;
    const float T = m_fUnlockQueueTimer;
    const float x = UnlockShowClamp(c.Duration > 0.0f ? T / c.Duration : 1.0f);
    UnlockShowBackdrops(PanelOf(this, kUnlockShowTunnel).Get(), dt, barPhase, Curve(c.BGAlpha, x, 1.0f));
    const Z::Color colour = UnlockShowLerp(c.TextColor, beatColour);
    for (int32_t k = 1; k <= 4; ++k)
    {
        if (Ref<MenuQuad> sprite = SpriteOf(this, 32 + k))
            sprite->SetScale(Curve(c.TextScale, UnlockShowClamp(c.Duration > 0.0f ? (T - c.TextFadeInDelayOf(k)) / c.Duration : 1.0f), 1.0f));
        if (Ref<MenuTextLabel> text = LabelOf(this, 32 + k))
        {
            SetLabelColour(text.Get(), colour);
            MenuGroup::AnimateLabel(text, dt, beatValue);
            text->SetAlpha(UnlockShowFadeInOut(T, c.TextFadeInDelayOf(k), c.TextFadeInTime, c.TextFadeOutDelayOf(k), c.TextFadeOutTime));
        }
    }
    return Curve(c.MusicVolumeFadeIn, x, x);
}

float FrontEndController::StepLevelScreen(float dt, float barPhase, float beatValue, Z::Color beatColour)
{
    const LevelUnlockTuning& c = *LevelUnlock;
    const float T = m_fUnlockQueueTimer;
    const float x = UnlockShowClamp(c.Duration > 0.0f ? T / c.Duration : 1.0f);
    UnlockShowBackdrops(PanelOf(this, kUnlockShowLevel).Get(), dt, barPhase, Curve(c.BGAlpha, x, 1.0f));
    UnlockShowScaleXY(m_hPanel10Subtitle.Get(), Curve(c.TextScale, x, 1.0f));
    // The text follows the current page's own colour.
    Z::Color base(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_CurrentPage >= 0 && m_CurrentPage < GetPageCount())
        if (MenuPage* page = m_hPages->get_Item(m_CurrentPage).Get(); page != nullptr && page->m_hSettings != nullptr)
            base = page->m_hSettings->m_backgroundColor;
    if (Ref<MenuTextLabel> text = LabelOf(this, 37))
    {
        SetLabelColour(text.Get(), UnlockShowLerp(base, beatColour));
        MenuGroup::AnimateLabel(text, dt, beatValue);
        text->SetAlpha(UnlockShowFadeInOut(T, c.TextFadeInDelay, c.TextFadeInTime, c.TextFadeOutDelay, c.TextFadeOutTime));
    }
    return Curve(c.MusicVolumeFadeIn, x, x);
}

void FrontEndController::StepReturningPage(float m)
{
    const bool dialog = IsScreenShown(kUnlockShowDialog);
    const LevelTransitionTuning& R = dialog ? ReturnToMenu : ReturnWithUnlock;
    const int32_t page = !dialog && m_TransitionKind == 1 ? 1 : m_CurrentPage;
    if (m_UnlockPageRelease)
    {
        m_UnlockPageRelease = false;
        ++m_UnlockReturnCues;
        RestartSoundId(dialog ? kUnlockShowReturnCue : kUnlockShowUnlockReturnCue);
    }
    const float x = UnlockShowClamp(R.Duration > 0.0f ? m_fTransitionTime / R.Duration : 1.0f);
    if (Ref<GameAudioManager> audio = Services::m_hAudio)
    {
        const float music = Curve(R.MusicVolume, x, x);
        audio->SetGroupScale0(false, dialog ? music : std::max(m, music));
    }
    // The title start keeps the screen covered; a return uncovers it.
    SetSessionFade(!dialog && m_TransitionKind == 1 ? 1.0f : ObjectFactory::SineEase(x));
    ApplyLevelRecordLook(page, R, x, Curve(R.TextAlpha, x, x), true);
}
}  // namespace Game
