// The title opening: it waits for the session to settle, then reveals the
// logo in time with the opening music (or, without it, on frame time) and
// fades the title page in before the page answers input.
#include <limits>

#include "game/flow/GameSessionState.h"
#include "game/flow/MusicTrackPlayer.h"
#include "game/flow/SoundChannelManager.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/input/HintTracker.h"
#include "game/menu/LayeredMenuItem.h"
#include "game/menu/MenuQuad.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/PlatformServices.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Sound entries: the opening music's channel, the sound of a settled
// session.
constexpr int32_t kChOpeningMusic = 6, kSndOpeningReady = 5, kSndPrologStart = 64;
// The sign-in's head start over the prolog's music, and the least time
// the prolog plays before it may end.
constexpr float kPrologSignInWait = 3.0f, kPrologLeastTime = 7.8f;


// Every sprite and text of the page at alpha a.
void SetPageAlpha(MenuPage* page, float a)
{
    if (page == nullptr)
        return;
    if (page->m_hQuads != nullptr)
        for (int32_t i = 0; i < page->m_hQuads->get_Count(); ++i)
            if (MenuQuad* q = page->m_hQuads->get_Item(i).Get(); IsMenuObjectAlive(q))
                q->SetAlphaA(a);
    if (page->m_hLabels != nullptr)
        for (int32_t i = 0; i < page->m_hLabels->get_Count(); ++i)
            if (MenuTextLabel* t = page->m_hLabels->get_Item(i).Get(); IsMenuObjectAlive(t))
                t->SetAlpha(a);
}
}  // namespace

// The opening from its start, from the logo, or held for the prolog: the
// carousel back on the title page with every page hidden and restored.
void FrontEndController::StartTitleIntro(bool atLogo, bool prolog)
{
    m_TitleIntroRestart = false;
    for (int32_t p = 0; p < GetPageCount(); ++p)
    {
        if (MenuPage* page = m_hPages->get_Item(p).Get(); page != nullptr && page->m_hNode != nullptr && IsMenuObjectAlive(page->m_hNode->m_hGameObject.Get()))
            page->m_hNode->m_hGameObject->SetActive(false);
        RestorePageWidgets(p);
    }
    RestartOpeningClocks();
    m_ShortOpening = false;
    m_PrologPending = false;
    m_PrologMusic = prolog;
    m_IdleFadeDone = m_IsIdleFading = false;
    SetSessionFade(1.0f);
    if (Services::m_hAudio != nullptr)
        Services::m_hAudio->SetGroupScale0(false, 1.0f);
    Z::Renderer* quad = m_hBackdropQuad != nullptr && IsMenuObjectAlive(m_hBackdropQuad->m_hRenderer.Get()) ? m_hBackdropQuad->m_hRenderer.Get() : nullptr;
    if (prolog)
    {
        // The prolog plays on a dark screen: no title picture, no splash,
        // and the flow's display colours black.
        m_PrologPending = true;
        m_fMusicDelay = std::numeric_limits<float>::max();
        SetWipeShown(false);
        if (m_hBackdropNode != nullptr && IsMenuObjectAlive(m_hBackdropNode->m_hGameObject.Get()))
            m_hBackdropNode->m_hGameObject->SetActive(false);
        m_colourA = m_colourB = Z::Color(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    if (atLogo)
    {
        m_fMusicDelay = OpeningLeadTime;
        m_fOpeningTime = m_fTransitionTime = OpeningLogoTime - OpeningLeadTime;
        // The splash quad covers the screen in the menu scene's colour and
        // dissolves over the lead, the title coming through.
        CoverWithSplashQuad(quad);
        if (!m_AwaitSession)
            PlaySoundId(kSndOpeningReady);
    }
    else
    {
        // From its start the splash alone stands before the title.
        if (quad != nullptr)
            quad->set_enabled(false);
        StopSound(FrontEndController::kTitleMusicChannel);
        StopSound(kChOpeningMusic);
        PlaySound(kChOpeningMusic);
    }
    m_fOpeningAnimation = Z::Mathf::Clamp01(m_fOpeningTime / kOpeningClipLength);
    PlayOpeningAnimation();
}

void FrontEndController::RestartOpeningClocks()
{
    m_TargetPage = m_CurrentPage = 0;
    m_fOpeningTime = 0.0f;
    m_OpeningPending = true;
    m_fTitleMusicTime = 0.0f;
    m_TitleMusicHeld = true;
    m_fMusicDelay = OpeningLogoTime;
    m_fTitleMusicVolume = 1.0f;
    // The screen quad shows the whole title picture over a black menu
    // scene, the display camera at rest.
    ShowWholeWipe();
    if (IsMenuObjectAlive(m_hRenderCamera.Get()))
        m_hRenderCamera->set_backgroundColor(Z::Color(0.0f, 0.0f, 0.0f, 1.0f));
    ResetDisplayCamera(false);
}

void FrontEndController::PrepareOpeningAfterProlog()
{
    // The opening starts over from the logo, the menu music's group silent
    // until the frame's volume.
    RestartOpeningClocks();
    m_PrologMusic = false;
    m_TitleIntroRestart = m_IdleHold = false;
    if (Services::m_hAudio != nullptr)
        Services::m_hAudio->SetGroupScale0(false, 0.0f);
    Z::Renderer* quad = m_hBackdropQuad != nullptr && IsMenuObjectAlive(m_hBackdropQuad->m_hRenderer.Get()) ? m_hBackdropQuad->m_hRenderer.Get() : nullptr;
    if (!m_ShortOpening)
    {
        if (quad != nullptr)
            quad->set_enabled(false);
        StopSound(FrontEndController::kTitleMusicChannel);
        PlaySound(kChOpeningMusic);
    }
    else
    {
        m_fMusicDelay = OpeningLeadTime;
        m_fOpeningTime = m_fTransitionTime = OpeningLogoTime - OpeningLeadTime;
        CoverWithSplashQuad(quad);
        PlaySoundId(kSndOpeningReady);
    }
    m_fOpeningAnimation = Z::Mathf::Clamp01(m_fOpeningTime / kOpeningClipLength);
    PlayOpeningAnimation();
}

void FrontEndController::CoverWithSplashQuad(Z::Renderer* quad)
{
    if (quad != nullptr)
    {
        quad->set_enabled(true);
        if (Ref<Z::Material> m = quad->get_sharedMaterial(); m != nullptr)
        {
            m->SetColor(rt::NewString(kSplashColour),
                        IsMenuObjectAlive(m_hRenderCamera.Get()) ? m_hRenderCamera->get_backgroundColor() : Z::Color(0.0f, 0.0f, 0.0f, 1.0f));
            m->SetFloat(rt::NewString(kSplashAlpha), 1.0f);
        }
    }
    FitSplashQuad();
}

void FrontEndController::FitSplashQuad()
{
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    if (m_hBackdropQuad == nullptr || !IsMenuObjectAlive(m_hBackdropQuad->m_hTransform.Get()) || metrics == nullptr)
        return;
    m_hBackdropQuad->m_localScale.x = 2.0f * static_cast<float>(metrics->GetRefHalfWidth());
    m_hBackdropQuad->m_localScale.y = 2.0f * static_cast<float>(metrics->GetRefHalfHeightInt());
    m_hBackdropQuad->m_hTransform->set_localScale(m_hBackdropQuad->m_localScale);
}

void FrontEndController::FindOpeningSplash()
{
    m_hSplashRenderers = rt::New<System::Collections::Generic::List<Ref<Z::Renderer>>>();
    Ref<Z::GameObject> holder = Z::GameObject::Find(rt::NewString(kSplashName));
    if (holder == nullptr)
        return;
    Ref<SceneUtil> util = Services::GetObjectFactory()->GetSceneUtil();
    m_hBackdropNode = util->WrapGameObject(holder);
    m_hBackdropQuad = util->FindNode(holder, rt::NewString(kSplashQuadName), true);
    // The quad stands ready for a start at the logo, hidden until then.
    if (m_hBackdropQuad != nullptr && IsMenuObjectAlive(m_hBackdropQuad->m_hRenderer.Get()))
        m_hBackdropQuad->m_hRenderer->set_enabled(false);
    m_hOpeningAnimator = holder->GetComponent<Z::Animator>();
    // Every other renderer under the holder fades with the reveal.
    Ref<rt::Array<Ref<Z::Renderer>>> renderers = holder->GetComponentsInChildren<Z::Renderer>(true);
    for (int32_t i = 0; renderers != nullptr && i < renderers->get_Length(); ++i)
        if (Ref<Z::Renderer> r = (*renderers)[i]; r != nullptr && (m_hBackdropQuad == nullptr || r != m_hBackdropQuad->m_hRenderer))
            m_hSplashRenderers->Add(r);
}

void FrontEndController::PlayOpeningAnimation()
{
    if (m_hBackdropNode == nullptr || !IsMenuObjectAlive(m_hBackdropNode->m_hGameObject.Get()))
        return;
    // The splash quad keeps the state its caller gave it: only a start at
    // the logo shows it.
    m_hBackdropNode->m_hGameObject->SetActive(true);
    ApplyOpeningSplash(m_fOpeningTime);
    if (!IsMenuObjectAlive(m_hOpeningAnimator.Get()))
        return;
    // The pose of the opening's time shows in this very frame.
    m_hOpeningAnimator->Play(rt::NewString(kOpeningState), 0, m_fOpeningAnimation);
    m_hOpeningAnimator->Update(std::numeric_limits<float>::denorm_min());
}

void FrontEndController::DriveOpeningClip(float t)
{
    // The clip follows the opening's clock (the music's time when it
    // plays), its pose shown in the same frame.
    if (!IsMenuObjectAlive(m_hOpeningAnimator.Get()) || m_hBackdropNode == nullptr || !IsMenuObjectAlive(m_hBackdropNode->m_hGameObject.Get()) ||
        !m_hBackdropNode->m_hGameObject->get_activeSelf())
        return;
    m_fOpeningAnimation = Z::Mathf::Clamp01(t / kOpeningClipLength);
    m_hOpeningAnimator->Play(rt::NewString(kOpeningState), 0, m_fOpeningAnimation);
    m_hOpeningAnimator->Update(std::numeric_limits<float>::denorm_min());
}

void FrontEndController::ApplyOpeningSplash(float t)
{
    // Before the lead the splash stands whole; over it the quad dissolves
    // and the rest fades to clear, the title page showing through.
    const float L = OpeningLogoTime;
    const float x = t < L - OpeningLeadTime ? 0.0f : OpeningLeadTime > 0.0f ? Z::Mathf::Clamp01((t - L + OpeningLeadTime) / OpeningLeadTime) : 1.0f;
    m_fSplashDissolve = t >= L ? 0.0f : 1.0f - x;
    if (m_hBackdropNode == nullptr || !IsMenuObjectAlive(m_hBackdropNode->m_hGameObject.Get()))
        return;
    const Ref<System::String> alpha = rt::NewString(kSplashAlpha), colour = rt::NewString(kSplashColour);
    Z::Renderer* quad = m_hBackdropQuad != nullptr && IsMenuObjectAlive(m_hBackdropQuad->m_hRenderer.Get()) ? m_hBackdropQuad->m_hRenderer.Get() : nullptr;
    const auto splash = [&](float fade, Z::Color c) {
        for (int32_t i = 0; i < m_hSplashRenderers->get_Count(); ++i)
            if (Z::Renderer* r = m_hSplashRenderers->get_Item(i).Get(); IsMenuObjectAlive(r))
                if (Ref<Z::Material> m = r->get_sharedMaterial(); m != nullptr)
                    m->SetFloat(alpha, fade), m->SetColor(colour, c);
    };
    if (t >= L)
    {
        splash(1.0f, Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
        if (quad != nullptr)
            quad->set_enabled(false);
        m_hBackdropNode->m_hGameObject->SetActive(false);
        return;
    }
    splash(1.0f, Z::Color(1.0f, 1.0f, 1.0f, 1.0f - x));
    DriveOpeningClip(t);
    if (quad != nullptr)
        if (Ref<Z::Material> m = quad->get_sharedMaterial(); m != nullptr)
            m->SetFloat(alpha, m_fSplashDissolve);
    if (x > 0.0f)
        FitSplashQuad();
}

void FrontEndController::AnimateShownTexts(float dt)
{
    for (int32_t p = 0; p < GetPageCount(); ++p)
    {
        MenuPage* page = m_hPages->get_Item(p).Get();
        // The pages the beat drove have had their texts' frame.
        if (page == nullptr || page->m_hLabels == nullptr || page->m_hNode == nullptr || !IsMenuObjectAlive(page->m_hNode->m_hGameObject.Get()) ||
            !page->m_hNode->m_hGameObject->get_activeInHierarchy() || IsPageDriven(p))
            continue;
        for (int32_t i = 0; i < page->m_hLabels->get_Count(); ++i)
            if (MenuTextLabel* t = page->m_hLabels->get_Item(i).Get(); IsMenuObjectAlive(t))
                t->Animate(false, false, dt, 1.0f);
    }
}

void FrontEndController::StepOpening(float dt)
{
    Ref<GameSessionState> session = Session();
    if (m_AwaitSession)
    {
        // The opening's music runs from the build on: the splash's clip
        // keeps time with it while the session settles.
        if (Ref<SoundChannelManager> channels = Services::m_hObjectFactory != nullptr ? Services::m_hObjectFactory->GetSoundChannels() : nullptr;
            channels != nullptr && (*m_Sounds)[kChOpeningMusic] >= 0 && channels->IsChannelPlaying((*m_Sounds)[kChOpeningMusic]))
            DriveOpeningClip(channels->GetChannelTime((*m_Sounds)[kChOpeningMusic]));
        // The wait ends on the fifth frame in which the session is free;
        // work it still had to do starts the count over.
        if (session != nullptr && session->HasPendingWork())
            m_SessionIdleFrames = 0;
        if (!IsSessionBusy())
        {
            ++m_SessionIdleFrames;
            // The page images come back on the second free frame (a
            // campaign's return brings them itself).
            if (m_SessionIdleFrames == 2 && !m_CampaignMode)
                LoadPageImages();
            if (m_SessionIdleFrames > 4)
            {
                m_AwaitSession = false;
                PlaySoundId(kSndOpeningReady);
                // The load that brought the front end is over once the
                // session has settled: the boot's overlay gives way to
                // the opening.
                HideLoadingOverlay(true);
            }
        }
        return;
    }
    if (m_PrologMusic)
    {
        StepProlog(dt);
        return;
    }
    if (Services::m_hAudio != nullptr)
        Services::m_hAudio->SetGroupScale0(false, 1.0f);
    Ref<SoundChannelManager> channels = Services::m_hObjectFactory != nullptr ? Services::m_hObjectFactory->GetSoundChannels() : nullptr;
    const int32_t channel = (*m_Sounds)[kChOpeningMusic];
    if (channels != nullptr && channel >= 0 && channels->IsChannelPlaying(channel) && channels->GetChannelTime(channel) >= 0.0f)
    {
        m_fOpeningTime = channels->GetChannelTime(channel);
        m_fMusicDelay = OpeningLogoTime - m_fOpeningTime;
    }
    else
        m_fOpeningTime += dt;
    const float t = m_fOpeningTime, L = OpeningLogoTime;
    ApplyOpeningSplash(t);
    MenuPage* title = GetPageCount() > 0 ? m_hPages->get_Item(0).Get() : nullptr;
    const auto showTitle = [&] {
        if (title != nullptr && title->m_hNode != nullptr && IsMenuObjectAlive(title->m_hNode->m_hGameObject.Get()))
            title->m_hNode->m_hGameObject->SetActive(true);
    };
    if (t >= L)
    {
        m_fSplashDissolve = 0.0f;
        showTitle();
        // The title's backdrops come in on the opening's ramp.
        if (title != nullptr && title->m_hLayeredItems != nullptr && m_hOpeningRamp != nullptr)
        {
            const Z::Color c = m_hOpeningRamp->Evaluate(Z::Mathf::Clamp01(OpeningFadeTime > 0.0f ? (t - L) / OpeningFadeTime : 1.0f));
            for (int32_t i = 0; i < title->m_hLayeredItems->get_Count(); ++i)
                if (LayeredMenuItem* b = title->m_hLayeredItems->get_Item(i).Get(); IsMenuObjectAlive(b))
                    if (Ref<Z::Material> m = b->GetMaterial())
                    {
                        m->SetFloat(ShaderPropertyIds::Get(MenuScreens::kFadeEntry), 1.0f);
                        m->SetColor(ShaderPropertyIds::Get(MenuScreens::kTintEntry), c);
                    }
        }
    }
    else if (t >= L - OpeningLeadTime)
        showTitle();
    if (t > L + OpeningFadeTime)
    {
        m_OpeningPending = false;
        SetPageAlpha(title, 1.0f);
        // The title page's music takes over from the opening's once the page
        // stands: the title music step only resumes a channel that has
        // played, so it is started here from its beginning.
        if (const int32_t titleMusic = (*m_Sounds)[kTitleMusicChannel]; channels != nullptr && titleMusic >= 0)
            channels->PlayChannel(titleMusic, false, false);
    }
    else
        SetPageAlpha(title, Z::Mathf::Clamp01((t - L - OpeningFadeTime + 0.2f) / 0.2f));
}

void FrontEndController::StepProlog(float dt)
{
    if (m_PrologPending)
    {
        // The prolog's music waits for the sign-in it starts.
        PlatformServices& platform = PlatformServices::GetInstance();
        if (!platform.IsStarted())
        {
            m_fPrologWait = kPrologSignInWait;
            platform.Start();
        }
        m_fPrologWait -= dt;
        if (m_fPrologWait >= 0.0f || IsSessionBusy())
            return;
        m_PrologPending = false;
        if (PrologCueText == nullptr || PrologCueText->get_Length() == 0)
        {
            // A bundle without a prolog scene has nothing the session could
            // play: the title opens again as it does after a start, so an
            // idle title never stays dark.
            StartTitleIntro(false, false);
            return;
        }
        Ref<LevelSectionEntry> cue = rt::New<LevelSectionEntry>();
        cue->m_iId = PrologCueValue;
        cue->m_hSceneName = PrologCueText;
        Ref<List<Ref<LevelSectionEntry>>> cues = rt::New<List<Ref<LevelSectionEntry>>>();
        cues->Add(cue);
        m_hPrologObject = rt::New<Z::GameObject>(rt::NewString("PrologMusic"));
        m_hPrologPlayer = m_hPrologObject->AddComponent<MusicTrackPlayer>();
        m_hPrologPlayer->m_hMusicClip = PrologMusicClip;
        m_hPrologPlayer->Prepare(&cues);
        // The player itself is the behaviour that is on while the prolog plays.
        m_hPrologBehaviour = m_hPrologPlayer;
        m_PrologCuePending = true;
        if (Ref<HintTracker> hints = Services::GetHints(); hints != nullptr)
            hints->OnStateChanged(-1, false);
        return;
    }
    if (m_hPrologPlayer == nullptr)
        return;
    if (m_PrologCuePending)
    {
        m_PrologCuePending = false;
        m_fPrologMinTime = kPrologLeastTime;
        PlaySoundId(kSndPrologStart);
    }
    m_fPrologMinTime -= dt;
    m_hPrologPlayer->UpdateLaunch(true, m_fPrologMinTime < 0.0f, dt);
    const bool finished = m_hPrologPlayer->IsLaunchFinished();
    if (IsMenuObjectAlive(m_hPrologBehaviour.Get()))
        m_hPrologBehaviour->set_enabled(!finished);
    if (finished)
    {
        SetSessionFade(0.0f);
        HideLoadingOverlay(true);
    }
}
}  // namespace Game
