// The front end's numbered states: what leaving and entering each does,
// and the frame step that advances the clocks, runs the state's step and
// carries out a wanted return to the title.
#include <cmath>
#include <functional>
#include <limits>

#include "game/flow/GameSessionState.h"
#include "game/flow/SoundChannelManager.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/input/GameInput.h"
#include "game/input/HintTracker.h"
#include "game/scene/Curves.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/PlatformServices.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Save values the states read and write.
constexpr int32_t kSkipSeenValue = 10, kMenuMutedValue = 11, kCampaignLevelValue = 12, kCampaignScoreValue = 13, kCampaignItemsValue = 14,
                  kSignWheelValue = 17;
// Sound entries.  Fixed channels: the skip dialog's music, the pause
// music, the submenu music, the opening music and the title music.  Sound
// ids: the opening's ready sound, the pause sounds, the skip dialog's
// openings and the result's sound.
constexpr int32_t kSkipMusic = 0, kPauseMusic = 1, kSubmenuMusic = 2;
constexpr int32_t kPauseOpen = 16, kPauseSoundB = 18, kPauseSoundC = 20, kSkipFirst = 22, kSkipAgain = 23, kResultSound = 45;
// The pause menu's keys (options 7 to 11) and the skip dialog's (4 to 6).
constexpr int32_t kPauseKeys[] = {8, 11, 9, 10, 7};
constexpr int32_t kSkipKeys[] = {4, 5, 6};
constexpr int32_t kPollFrames = 60;
// The touch buttons' press sound (a sound id entry).
constexpr int32_t kSndButtonPress = 15;

template<class V>
Ref<V> Lookup(Ref<System::Collections::Generic::Dictionary<int32_t, Ref<V>>> map, int32_t key)
{
    Ref<V> v;
    if (map == nullptr || !map->TryGetValue(key, &v) || Z::Object::op_Equality(v.Get(), nullptr))
        return nullptr;
    return v;
}

void SetObjectActive(Ref<Z::Component> c, bool active)
{
    if (!Z::Object::op_Equality(c.Get(), nullptr))
        c->get_gameObject()->SetActive(active);
}

bool IsObjectActive(Ref<Z::Component> c)
{
    return !Z::Object::op_Equality(c.Get(), nullptr) && c->get_gameObject()->get_activeSelf();
}

Ref<SoundChannelManager> Channels()
{
    return Services::m_hObjectFactory != nullptr ? Services::m_hObjectFactory->GetSoundChannels() : nullptr;
}

// Stops every voice of the sound id at ENTRY of the sound table.
void StopSoundId(const Ref<rt::Array<int32_t>>& sounds, int32_t entry)
{
    const int32_t id = (*sounds)[entry];
    if (Ref<SoundChannelManager> channels = Channels(); channels != nullptr && id > 0)
        channels->StopSound(id, nullptr);
}
}  // namespace

Ref<GameSessionState> FrontEndController::Session()
{
    if (m_hSession == nullptr && Services::HasSession())
        m_hSession = Services::GetSession(false);
    return m_hSession;
}

void FrontEndController::ShowScreen(int32_t key, bool shown)
{
    if (Ref<Z::GameObject> screen = Lookup(m_hScreens, key); screen != nullptr)
        screen->SetActive(shown);
}

bool FrontEndController::IsScreenShown(int32_t key)
{
    Ref<Z::GameObject> screen = Lookup(m_hScreens, key);
    return screen != nullptr && screen->get_activeSelf();
}

// Entries without a channel (-1) or a manager make no sound.
void FrontEndController::StopSound(int32_t entry)
{
    if (Ref<SoundChannelManager> channels = Channels(); channels != nullptr && (*m_Sounds)[entry] >= 0)
        channels->StopChannel((*m_Sounds)[entry]);
}

void FrontEndController::PlaySound(int32_t entry)
{
    if (Ref<SoundChannelManager> channels = Channels(); channels != nullptr && (*m_Sounds)[entry] >= 0)
        channels->PlayChannel((*m_Sounds)[entry], false, false);
}

void FrontEndController::SetChannelVolume(int32_t entry, float volume)
{
    if (Ref<SoundChannelManager> channels = Channels(); channels != nullptr && (*m_Sounds)[entry] >= 0)
        channels->SetChannelVolume((*m_Sounds)[entry], volume);
}

void FrontEndController::ArmUnlockQueue()
{
    m_UnlockQueuePending = true;
    m_fUnlockQueueTimer = -1.0f;
    m_fUnlockQueueLimit = std::numeric_limits<float>::max();
    ShowScreen(19, true);
    ShowUnlockDialog();
}

// The campaign's running values start over with the first song's level.
void FrontEndController::EndCampaign()
{
    m_CampaignMode = false;
    Ref<SaveData> save = Services::GetSaveData();
    save->SetValue(kCampaignScoreValue, 0);
    save->SetValue(kCampaignItemsValue, 0);
    save->SetValue(kCampaignLevelValue, LevelNumberOf(1));
    save->SaveAndSync();
}


void FrontEndController::SetState(int32_t next)
{
    const int32_t old = m_State;
    int32_t transition = -1;
    // Leaving.
    switch (old)
    {
    case 1:
        SetCurrentPageShown(false);
        break;
    case 2:
        if (next == 7)
            break;
        // The pause panel belongs to this state.
        ShowScreen(1, false);
        if (next == 1)
        {
            if (m_CampaignMode && m_ReturnPage == -1)
                RunTransition(9);
            else if (m_CampaignMode)
            {
                m_CampaignMode = false;
                m_TargetPage = m_CurrentPage = m_ReturnPage;
            }
            if (m_UnlockQueue->get_Count() > 0)
            {
                ArmUnlockQueue();
                RunTransition(8);
            }
        }
        StopSound(kPauseMusic);
        break;
    case 3:
    case 4:
        if (next != 1)
            break;
        m_UnlockQueuePending = false;
        m_fUnlockQueueTimer = m_fUnlockQueueLimit = 0.0f;
        if (!m_CampaignMode)
        {
            if (m_UnlockNext)
            {
                m_ShowUnlock = m_ShowChapterUnlock = m_UnlockRevealPending = true;
                m_fUnlockRevealTime = m_fUnlockCameraTime = 0.0f;
                m_TargetPage = m_CurrentPage + 1;
                // The unlock emblem starts whole and plain.
                if (MenuTile* tile = m_hUnlockTile.Get(); IsMenuObjectAlive(tile))
                {
                    tile->SetGlow(1.0f);
                    tile->SetValue(0.0f);
                    tile->SetSwitch(false);
                    tile->SetTint(0.0f, 0.0f, 0.0f, 0.0f);
                    tile->SetScale(1.0f);
                    tile->SetOffset(0.0f, 0.0f);
                }
                // The unlock group waits beside the screen where the next
                // page comes in from; the move carries it on with the page.
                Ref<MenuGroup> group;
                if (m_hPanels != nullptr && m_hPanels->TryGetValue(kSongUnlockGroup, &group) && group != nullptr && group->m_hNode != nullptr &&
                    IsMenuObjectAlive(group->m_hNode->m_hTransform.Get()))
                {
                    group->m_hNode->m_localPosition.x = kSongUnlockRestX;
                    group->m_hNode->m_hTransform->set_localPosition(group->m_hNode->m_localPosition);
                }
                ShowScreen(kSongUnlockGroup, true);
            }
            else if (m_UnlockQueue->get_Count() > 0)
                ArmUnlockQueue();
            transition = 8;
        }
        else if (m_ReturnPage != kSpecialPage)
        {
            if (m_UnlockNext)
            {
                m_TargetPage = m_CurrentPage = m_CurrentPage + 1;
                // The campaign's next page waits hidden at its rest place.
                if (m_CurrentPage < GetPageCount())
                    if (SceneNode* node = m_hPages->get_Item(m_CurrentPage)->m_hNode.Get();
                        node != nullptr && IsMenuObjectAlive(node->m_hGameObject.Get()))
                    {
                        node->m_hGameObject->SetActive(false);
                        node->m_localPosition.x = 0.0f;
                        node->m_hTransform->set_localPosition(node->m_localPosition);
                    }
                transition = 8;
            }
            else
            {
                if (m_ReturnPage == -1)
                    transition = 9;
                else
                {
                    m_TargetPage = m_CurrentPage = m_ReturnPage;
                    if (m_UnlockQueue->get_Count() > 0)
                        ArmUnlockQueue();
                    transition = 8;
                }
                EndCampaign();
            }
        }
        else if (old == 4)
        {
            m_TargetPage = m_CurrentPage = kSpecialPage;
            if (m_UnlockQueue->get_Count() > 0)
                ArmUnlockQueue();
            transition = 8;
            EndCampaign();
        }
        m_UnlockNext = false;
        RefreshPageLocks();
        if (transition >= 0)
            RunTransition(transition);
        break;
    case 6:
        StopSound(kSkipMusic);
        break;
    case 7:
    case 8:
    case 9:
        if (next == 1)
        {
            RunTransition(4);
            StopSound(kSubmenuMusic);
        }
        break;
    case 10:
        if (next == 1)
            RunTransition(4);
        break;
    default:
        break;
    }

    // Entering.
    Ref<SaveData> save = Services::GetSaveData();
    const bool wipeOff = next >= 2 && next != 3 && next != 4;
    if (wipeOff && m_hWipeRenderer != nullptr)
        m_hWipeRenderer->set_enabled(false);
    switch (next)
    {
    case 0:
        DrawOverLevel(false);
        if (m_hRenderCamera != nullptr)
            m_hRenderCamera->set_enabled(false);
        if (m_hWipeRenderer != nullptr)
            m_hWipeRenderer->set_enabled(false);
        m_SkipChoice = m_PauseChoice = 0;
        if (m_TransitionKind == 7)
        {
            m_LevelStartFlag = false;
            if (!m_CampaignMode && m_ReturnPage != -1)
            {
                m_CampaignMode = true;
                save->SetValue(kCampaignScoreValue, 0);
                save->SetValue(kCampaignItemsValue, 0);
                save->SetValue(kCampaignLevelValue, LevelNumberOf(m_CurrentPage));
                save->SaveAndSync();
                if (m_ReturnPage == kSpecialPage)
                    SetObjectActive(m_hOverlayText, true);
            }
            RunTransition(0);
        }
        for (int32_t key = 0; key < m_hScreens->get_Count(); ++key)
            ShowScreen(key, false);
        break;
    case 1:
        DrawOverLevel(false);
        if (m_hRenderCamera != nullptr)
            m_hRenderCamera->set_enabled(true);
        // The screen quad carries the title's picture only: the carousel's
        // pages are drawn by the display camera itself, so the quad comes
        // back (the states over a level switched it off) on the title page
        // or while a wipe to or from it runs.
        SetWipeShown(m_CurrentPage == 0 || (m_TransitionKind >= 1 && m_TransitionKind <= 4));
        // Back in the carousel its page shows again, except in a campaign,
        // which goes on to its next level, and while the return to the
        // title's opening (transition 9) or the opening itself has it.
        if (!m_OpeningPending && m_TransitionKind != 9)
            SetCurrentPageShown(!m_CampaignMode);
        if (m_OpeningPending && m_PrologMusic)
            PrepareOpeningAfterProlog();
        break;
    case 2:
    {
        ShowScreen(1, true);
        DrawOverLevel(true);
        RefreshPadWithTouch();
        m_PauseOpenFrame = Z::Time::get_frameCount();
        for (int32_t key : kPauseKeys)
            if (Ref<MenuQuad> sprite = Lookup(m_hSpriteItems, key); sprite != nullptr)
                sprite->ResetTransform();
        Ref<GameSessionState> session = Session();
        const bool option8 = session != nullptr && session->HasPauseOption8();
        SetObjectActive(Lookup(m_hTextItems, 8), option8);
        SetObjectActive(Lookup(m_hSpriteItems, 8), option8);
        m_PauseChoice = m_PauseClosingChoice = m_PreviousSelection = 0;
        m_fPauseCloseClock = 1.0f;
        m_fPauseCloseTimer = m_fPauseCloseTime = 0.0f;
        m_PauseClosing = m_PauseCloseRestart = m_TouchOnItem = m_SwitchRunning = false;
        m_fSelectionDirection = 1.0f;
        for (int32_t key = 7; key <= 11; ++key)
            if (Ref<MenuTextLabel> label = Lookup(m_hTextItems, key); label != nullptr)
            {
                const Z::Color c = CurveRGBA::IsNullOrEmpty(m_hNotSelectedRamp) ? Z::Color(0.55f, 0.55f, 0.6f, 1.0f) : m_hNotSelectedRamp->Evaluate(0.0f);
                label->SetColor(c.r, c.g, c.b, c.a);
            }
        if (old == 7)
        {
            m_Selection = 10;
            const bool touch = Services::m_hInput != nullptr && Services::m_hInput->IsTouchControlsActive(false);
            if (touch)
                m_fPausePanelOffset = IsObjectActive(Lookup(m_hSpriteItems, 8)) ? 0.0f : PauseBasics->ButtonDeltaYTouch * 0.5f;
            else
                m_fPausePanelOffset = PauseBasics->ButtonDeltaY;
        }
        else
        {
            m_Selection = 9;
            m_fPausePanelOffset = 0.0f;
            StopSoundId(m_Sounds, kPauseSoundB);
            StopSoundId(m_Sounds, kPauseSoundC);
            RestartSoundId(kPauseOpen);
        }
        break;
    }
    case 3:
        // Back from a level the view takes the background of the level it
        // returns to: the next one when it unlocked it, the campaign's own
        // page in a campaign.
        if (m_ReturnPage != kSpecialPage)
        {
            const int32_t page = m_UnlockNext ? m_CurrentPage + 1 : m_CampaignMode && m_ReturnPage != -1 ? m_ReturnPage : m_CurrentPage;
            MenuPage* shown = page >= 0 && page < GetPageCount() ? m_hPages->get_Item(page).Get() : nullptr;
            if (shown != nullptr && shown->m_hSettings != nullptr)
                SetBackgroundColour(!m_CampaignMode && !m_UseSecondColours ? shown->m_hSettings->m_backgroundColor
                                                                            : shown->m_hSettings->m_backgroundColorB);
        }
        break;
    case 4:
    {
        ShowScreen(2, true);
        if (EnterResults())
            PlaySoundId(kResultSound);
        save->SaveAndSync();
        break;
    }
    case 5:
    {
        Ref<GameSessionState> session = Session();
        m_LoadingScreen = session != nullptr && session->UseAlternateLoading() ? 11 : 3;
        ShowScreen(m_LoadingScreen, true);
        break;
    }
    case 6:
    {
        ShowScreen(4, true);
        DrawOverLevel(true);
        RefreshPadWithTouch();
        for (int32_t key : kSkipKeys)
            if (Ref<MenuQuad> sprite = Lookup(m_hSpriteItems, key); sprite != nullptr)
                sprite->ResetTransform();
        m_SkipChoice = m_PreviousSelection = 0;
        m_Selection = 5;
        m_SkipSeenBefore = save->GetValue(kSkipSeenValue) > 0;
        m_SkipClosing = m_SkipCloseRestart = m_TouchOnItem = false;
        m_fSkipChoiceTime = m_fSkipTextTime = m_fSkipBoxY = m_fSkipOptionsFade = 0.0f;
        m_SkipTextSoundPending = !m_SkipSeenBefore;
        m_SkipPromptSoundPending = true;
        m_fSkipChoiceClock = 0.0f;
        m_SkipDialogShown = m_SkipTextsShown = false;
        // The card comes in from its animation's start, or most of the way
        // in for a dialog seen before; its pose shows in this frame.
        if (IsMenuObjectAlive(m_hSkipCardAnimator.Get()) && SkipIntro->CardAnim != nullptr)
        {
            m_hSkipCardAnimator->Play(SkipIntro->CardAnim.Get(), 0, m_SkipSeenBefore ? 0.4f : 0.0f);
            m_hSkipCardAnimator->Update(0.0f);
        }
        const float inTime = m_SkipSeenBefore ? kQuickRevealTime : SkipIntro->DialogTextFadeInTime;
        const float inDelay = m_SkipSeenBefore ? kQuickRevealDelay : SkipIntro->DialogTextFadeInDelayBetween;
        for (int32_t key : {2, 3})
            if (Ref<MenuTextLabel> text = Lookup(m_hTextItems, key); text != nullptr)
                text->StartReveal(true, text->m_hRevealRamp, inTime, inDelay, SkipOutro->DialogTextFadeOutTime, SkipOutro->DialogTextFadeOutDelayBetween);
        const float alpha = m_SkipSeenBefore ? 1.0f : 0.0f;
        for (int32_t key : kSkipKeys)
        {
            if (Ref<MenuTextLabel> text = Lookup(m_hTextItems, key); text != nullptr)
                text->SetAlpha(alpha);
            if (Ref<MenuQuad> sprite = Lookup(m_hSpriteItems, key); sprite != nullptr)
                sprite->SetAlphaB(alpha);
        }
        if (m_SkipSeenBefore)
        {
            RestartSoundId(kSkipAgain);
        }
        else
        {
            m_SkipDialogShown = m_SkipTextsShown = true;
            RestartSoundId(kSkipFirst);
            save->SetValue(kSkipSeenValue, 1);
        }
        break;
    }
    case 7:
    case 8:
    case 9:
        ShowScreen(next - 2, true);
        SetChannelVolume(kSubmenuMusic, 1.0f);
        break;
    case 10:
        ShowScreen(save->GetValue(kSignWheelValue) > 0 ? 13 : 18, true);
        if (Services::m_hHints != nullptr)
            Services::m_hHints->ClearScrollTotal();
        break;
    default:
        break;
    }

    m_PreviousState = old;
    m_State = next;
    m_fStateTime = m_fRepeatTime = m_fSelectionTime = 0.0f;
}

void FrontEndController::SetCurrentPageShown(bool shown)
{
    if (m_CurrentPage >= 0 && m_CurrentPage < GetPageCount())
        if (MenuPage* page = m_hPages->get_Item(m_CurrentPage).Get(); page != nullptr && page->m_hNode != nullptr)
            if (IsMenuObjectAlive(page->m_hNode->m_hGameObject.Get()))
                page->m_hNode->m_hGameObject->SetActive(shown);
}

bool FrontEndController::IsResetBlocked()
{
    return IsTransitionRunning() || m_OpeningPending || m_IdleHold || m_TargetPage != m_CurrentPage || m_EdgeNudge || m_PageMoveSnap ||
           m_RefusalShake || m_ShowUnlock;
}

void FrontEndController::ResetToTitle()
{
    SetState(0);
    SetState(1);
    Ref<GameAudioManager> audio = Services::m_hAudio;
    if (audio != nullptr)
        audio->SetGroupScale0(false, 0.0f);
    if (Ref<SoundChannelManager> channels = Channels(); channels != nullptr)
        channels->StopAll();
    // The menus' own sources fall silent too: every page's music and the
    // six menu sources that hold a clip.
    for (int32_t i = 0; i < GetPageCount(); ++i)
        if (MenuPage* page = m_hPages->get_Item(i).Get(); page != nullptr && IsMenuObjectAlive(page->m_hPreviewSource.Get()))
            page->m_hPreviewSource->Stop();
    for (Z::AudioSource* source : {m_hMusicSource.Get(), m_hPageCueSourceA.Get(), m_hPageCueSourceB.Get(), m_hAuxSource1.Get(), m_hLevelSource.Get(),
                                   m_hUnlockSource.Get()})
        if (IsMenuObjectAlive(source) && source->get_clip() != nullptr)
            source->Stop();
    if (audio != nullptr)
        audio->SetGroupScale0(false, 1.0f);
    EnableCompanion();
    Ref<GameSessionState> session = Session();
    m_AwaitSession = session != nullptr && session->HasPendingWork();
    StartTitleIntro(true, false);
    RefreshSongProgress();
    ResetTitleMenu();
    m_ResetRequested = false;
}

void FrontEndController::UpdateTouchButtons(float deltaTime, const std::function<bool(const Z::Rect&)>& heldIn)
{
    const bool frozen = m_IsMoving || IsTransitionRunning();
    const float fr = m_fStateTime - std::floor(m_fStateTime);
    for (int32_t i = 0; m_hTouchButtons != nullptr && i < m_hTouchButtons->get_Count(); ++i)
    {
        MenuHitRect* button = m_hTouchButtons->get_Item(i).Get();
        if (button == nullptr || !IsMenuObjectAlive(button->m_hSprite.Get()))
            continue;
        MenuTextLabel* text = IsMenuObjectAlive(button->m_hText.Get()) ? button->m_hText.Get() : nullptr;
        if (!button->m_hSprite->get_gameObject()->get_activeInHierarchy())
        {
            // A hidden button lets go at once.
            if (button->m_Pressed && text != nullptr)
                text->SetTint(0.0f, 0.0f, 0.0f, 0.0f);
            button->m_Pressed = false;
            button->m_fFade = 0.0f;
            continue;
        }
        button->m_hSprite->GetScreenRect(&button->m_Rect);
        const bool held = !frozen && heldIn && heldIn(button->m_Rect);
        if (held && !button->m_Pressed)
            RestartSoundId(kSndButtonPress);
        button->m_Pressed = held;
        button->m_fFade = Z::Mathf::Clamp01(button->m_fFade + (held ? 10.0f : -10.0f) * deltaTime);
        if (text == nullptr)
            continue;
        text->SetOffset((button->m_Direction ? 6.0f : -6.0f) * button->m_fFade, 0.0f);
        const Z::Color tint = held ? MenuScreens::Ramp(m_hSelectedRamp, fr, MenuScreens::kSelectedFallback) : Z::Color(0.0f, 0.0f, 0.0f, 0.0f);
        text->SetTint(tint.r, tint.g, tint.b, tint.a);
    }
}

void FrontEndController::Update(float deltaTime)
{
    m_fStateTime += deltaTime;
    m_fRepeatTime += deltaTime;
    m_fSelectionTime += deltaTime;
    Ref<GameSessionState> session = Session();
    const bool inLevel = session != nullptr && session->IsInLevel();
    const bool playing = inLevel && !session->IsLevelPaused();

    // The input layout is polled on the engine's frame count, not a timer.
    if (Z::Time::get_frameCount() % kPollFrames == 0)
    {
        const float delay = m_SkipChoice == 4 ? SkipOutro->GameTransitionDelaySkip : SkipOutro->GameTransitionDelayContinue;
        const bool skipDecided = m_SkipChoice != 0 && m_fSkipChoiceTime > delay;
        if (!(playing && (m_State != 6 || skipDecided)) && Services::m_hInput != nullptr)
            m_PadWithTouch = Services::m_hInput->IsTouchControlsActive(false) && Services::m_hInput->IsPadConnected();
    }

    if (m_hTouchButtons != nullptr && m_hTouchButtons->get_Count() > 0 && Services::m_hInput != nullptr)
    {
        Ref<GameInput> input = Services::m_hInput;
        UpdateTouchButtons(deltaTime, [input](const Z::Rect& r) { return input->IsTouchHeldInRect(r.m_XMin, r.m_YMin, r.m_Width, r.m_Height); });
    }

    // The special last page's words stay up and idle over its level.
    if (m_ReturnPage == kSpecialPage && IsObjectActive(m_hOverlayText))
    {
        if (!(session != nullptr && session->IsLoading()))
            m_hOverlayText->SetAlpha(1.0f);
        m_hOverlayText->Animate(false, false, deltaTime, 1.0f);
    }

    switch (m_State)
    {
    case 1:
        StepCarousel(deltaTime);
        if (m_TitleIntroRestart)
            StartTitleIntro(false, true);
        break;
    case 2:
        UpdatePauseMenu(deltaTime);
        break;
    case 6:
        UpdateSkipDialog(deltaTime);
        break;
    case 3:
        // The level's driver leaves the level once the flow's leave has
        // started: back to the carousel when it is gone and unloaded, not
        // over the level still playing out.
        if (!(session != nullptr && (session->IsLoading() || session->IsInLevel())))
            SetState(1);
        break;
    case 5:
        // The loading screen chosen on entry keeps its widgets moving.
        if (Ref<MenuGroup> loading = MenuScreens::PanelOf(this, m_LoadingScreen); loading != nullptr)
            loading->Animate(deltaTime, 0.0f, 0.0f, 1.0f);
        break;
    case 4:
        if (m_CampaignMode && m_CurrentPage == kLastFirstSetPage && !(session != nullptr && (session->IsResultsHeld() || session->IsExitHeld())) &&
            StepResults(deltaTime))
        {
            Services::GetSaveData()->SaveAndSync();
            SetState(1);
        }
        break;
    case 7:
        StepOptions(7, deltaTime);
        break;
    case 8:
        StepOptions(8, deltaTime);
        break;
    case 9:
        UpdateExtraSettingsPage(deltaTime);
        break;
    case 10:
        UpdateSignWheel(deltaTime);
        break;
    default:
        break;
    }
    // The carousel state runs its transitions' steps; in the states whose
    // screens come later a transition ends with the frame it started in.
    if (m_State != 1 && IsTransitionRunning())
        RunTransition(0);

    // A wanted return to the title waits for every motion to end and
    // never cuts a level short: the session is asked to leave it first.
    if (m_ResetRequested)
    {
        if (!inLevel)
        {
            if ((m_State == 1 || m_State == 7 || m_State == 8 || m_State == 10) && !IsResetBlocked())
                ResetToTitle();
        }
        else if (!m_PrologMusic && !session->IsLoading())
            session->RequestExit();
    }

    if (!m_AccessPointOverride)
    {
        PlatformServices& platform = PlatformServices::GetInstance();
        if (platform.IsStarted())
        {
            const bool wanted = WantsAccessPoint();
            if (wanted != platform.IsAccessPointActive())
                platform.SetAccessPointActive(wanted);
        }
    }

    if (!(playing && m_State != 6) && Services::m_hAudio != nullptr)
    {
        Services::m_hAudio->SetGroupScale0(false, Services::GetSaveData()->GetValue(kMenuMutedValue) == 1 ? 0.0f : 1.0f);
        Services::m_hAudio->ApplyGroupVolumes(false);
    }
}
}  // namespace Game
