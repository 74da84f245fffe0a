// The title opening: it waits for the session to settle, then reveals the
// logo in time with the opening music (or, without it, on frame time) and
// fades the title page in before the page answers input.
#include <limits>

#include "game/flow/GameSessionState.h"
#include "game/flow/SoundChannelManager.h"
#include "game/frontend/FrontEndController.h"
#include "game/menu/MenuQuad.h"
#include "game/scene/SceneNode.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Sound entries: the opening music's channel, the sound of a settled
// session.
constexpr int32_t kChOpeningMusic = 6, kSndOpeningReady = 5;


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
        SetPageWidgetAlpha(p, 1.0f);
    }
    m_TargetPage = m_CurrentPage = 0;
    m_fOpeningTime = 0.0f;
    m_OpeningPending = true;
    m_ShortOpening = false;
    m_PrologPending = false;
    m_PrologMusic = prolog;
    m_fTitleMusicTime = 0.0f;
    m_TitleMusicHeld = true;
    m_IdleFadeDone = m_IsIdleFading = false;
    m_fMusicDelay = OpeningLogoTime;
    m_fTitleMusicVolume = 1.0f;
    SetWipeShown(true);
    ResetDisplayCamera(false);
    if (Services::m_hAudio != nullptr)
        Services::m_hAudio->SetGroupScale0(false, 1.0f);
    if (prolog)
    {
        m_PrologPending = true;
        m_fMusicDelay = std::numeric_limits<float>::max();
        SetWipeShown(false);
        return;
    }
    if (atLogo)
    {
        m_fMusicDelay = OpeningLeadTime;
        m_fOpeningTime = m_fTransitionTime = OpeningLogoTime - OpeningLeadTime;
        if (!m_AwaitSession)
            PlaySound(kSndOpeningReady);
    }
    else
    {
        StopSound(FrontEndController::kTitleMusicChannel);
        StopSound(kChOpeningMusic);
        PlaySound(kChOpeningMusic);
    }
    m_fOpeningAnimation = Z::Mathf::Clamp01(m_fOpeningTime / kOpeningClipLength);
}

void FrontEndController::AnimateShownTexts(float dt)
{
    for (int32_t p = 0; p < GetPageCount(); ++p)
    {
        MenuPage* page = m_hPages->get_Item(p).Get();
        if (page == nullptr || page->m_hLabels == nullptr || page->m_hNode == nullptr || !IsMenuObjectAlive(page->m_hNode->m_hGameObject.Get()) ||
            !page->m_hNode->m_hGameObject->get_activeInHierarchy())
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
        // The wait ends on the fifth frame in which the session is free;
        // work it still had to do starts the count over.
        if (session != nullptr && session->HasPendingWork())
            m_SessionIdleFrames = 0;
        if (!IsSessionBusy())
        {
            ++m_SessionIdleFrames;
            if (m_SessionIdleFrames > 4)
            {
                m_AwaitSession = false;
                PlaySound(kSndOpeningReady);
            }
        }
        return;
    }
    if (m_PrologMusic)
        return;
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
    MenuPage* title = GetPageCount() > 0 ? m_hPages->get_Item(0).Get() : nullptr;
    const auto showTitle = [&] {
        if (title != nullptr && title->m_hNode != nullptr && IsMenuObjectAlive(title->m_hNode->m_hGameObject.Get()))
            title->m_hNode->m_hGameObject->SetActive(true);
    };
    if (t >= L)
    {
        m_fSplashDissolve = 0.0f;
        showTitle();
    }
    else if (t >= L - OpeningLeadTime)
    {
        showTitle();
        const float x = OpeningLeadTime > 0.0f ? Z::Mathf::Clamp01((t - L + OpeningLeadTime) / OpeningLeadTime) : 1.0f;
        m_fSplashDissolve = 1.0f - x;
    }
    else
        m_fSplashDissolve = 1.0f;
    if (t > L + OpeningFadeTime)
    {
        m_OpeningPending = false;
        SetPageAlpha(title, 1.0f);
    }
    else
        SetPageAlpha(title, Z::Mathf::Clamp01((t - L - OpeningFadeTime + 0.2f) / 0.2f));
}
}  // namespace Game
