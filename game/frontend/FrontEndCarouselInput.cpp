// The song pages' input: back, start, the neighbouring pages by stick, tap
// or swipe, the drag that follows the finger, the nudge at either end and
// the camera shake of a locked page that refuses to start.
#include <cmath>

#include "game/flow/SoundChannelManager.h"
#include "game/frontend/FrontEndController.h"
#include "game/input/GameInput.h"
#include "game/menu/MenuTile.h"
#include "game/scene/SceneNode.h"
#include "game/services/ObjectFactory.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

const char* const FrontEndController::kLockedReactionNames[2] = {"LockedPulseA", "LockedPulseB"};

namespace
{
// Sound entries of the carousel, all sound ids (entries 8 to 11 are the
// front end's fixed channels: the locked layer, the unlock jingle, the
// unlock sound and the results music); the save values it writes.
constexpr int32_t kSndMoveNext = 12, kSndMovePrev = 13, kSndEdgeBump = 14, kSndStartLevel = 47, kSndPageLocked = 48, kSndUnlockMove = 61;
constexpr int32_t kCarouselCampaignValue = 12, kStartPageValue = 15;
constexpr float kStickThreshold = 0.7f;
constexpr float kNudge = 32.0f, kNudgeHalf = 0.1f, kNudgeEnd = 0.3f;
constexpr float kShakeSize = 4.0f, kShakeTime = 0.2f;

bool CarouselAlive(Z::Object* o) { return !Z::Object::op_Equality(o, nullptr); }

// A tap released inside the widget's rectangle (a quad's or a tile's):
// its centre and its size as the widget's transform scales it.
template<class Widget>
bool TappedIn(GameInput* input, Widget* quad)
{
    if (input == nullptr || !CarouselAlive(quad))
        return false;
    Ref<Z::Transform> t = quad->get_transform();
    const Z::Vector3 at = t->get_position(), scale = t->get_lossyScale();
    const float w = quad->m_size.x * std::fabs(scale.x), h = quad->m_size.y * std::fabs(scale.y);
    return w > 0.0f && h > 0.0f && input->IsTouchReleasedIn(true, at.x - 0.5f * w, at.y - 0.5f * h, w, h);
}

// A move's whoosh, restarted at a pitch that rises with a held direction.
void RestartMoveSound(FrontEndController* fe, int32_t entry, float pitch)
{
    const int32_t id = (*fe->m_Sounds)[entry];
    Ref<SoundChannelManager> channels = Services::m_hObjectFactory != nullptr ? Services::m_hObjectFactory->GetSoundChannels() : nullptr;
    if (channels == nullptr || id <= 0)
        return;
    channels->StopSound(id, nullptr);
    channels->PlaySoundEx(id, false, nullptr, false, 0.0f, 1.0f, pitch, 0.0f, 0.0f, 0.0f, Z::Vector3(0.0f, 0.0f, 0.0f), 0.0f);
}
}  // namespace

void FrontEndController::RestartMoveWhoosh(bool next)
{
    RestartMoveSound(this, next ? kSndMoveNext : kSndMovePrev, 1.0f + GetFastMoveFactor() * LevelSelectTransition->AdditivePitch);
}

FrontEndController::CarouselReadings FrontEndController::ReadCarouselInput()
{
    CarouselReadings in;
    GameInput* input = Services::m_hInput.Get();
    if (input == nullptr)
        return in;
    in.axis = input->GetHorizontal(false);
    const bool touch = input->IsTouchControlsActive(false);
    in.cancel = (!touch || m_PadWithTouch) && input->IsMenuBackDown();
    in.confirm = input->IsMenuAcceptDown();
    in.altConfirm = input->IsFixedActionDown();
    Z::Vector2 drag;
    in.swiping = input->GetTouchDragVector(drag);
    in.dragX = in.swiping ? drag.x : 0.0f;
    in.swipeLeft = input->IsSwipeLeft();
    in.swipeRight = input->IsSwipeRight();
    // The touch areas count only on a song page outside a campaign.
    if (!m_CampaignMode && m_CurrentPage > 0 && m_CurrentPage < GetPageCount())
    {
        MenuPage* page = m_hPages->get_Item(m_CurrentPage).Get();
        if (page != nullptr)
        {
            in.tapPrev = TappedIn(input, page->m_hSpriteA.Get());
            in.tapNext = TappedIn(input, page->m_hSpriteB.Get());
            in.tapBack = TappedIn(input, page->m_hButtonSpriteA.Get());
            // The start button, or the page's first tile.
            in.tapStart = TappedIn(input, page->m_hButtonSpriteB.Get()) ||
                          (page->m_hTiles != nullptr && page->m_hTiles->get_Count() > 0 && TappedIn(input, page->m_hTiles->get_Item(0).Get()));
        }
    }
    return in;
}

void FrontEndController::StepCarouselInput(float dt, const CarouselReadings& in, int32_t beatPair)
{
    m_fInputIdleTime += dt;
    const int32_t first = GetFirstSongPage(), last = GetLastSongPage();
    const bool unlocking = m_ShowUnlock;
    m_fDragAmount = in.dragX;
    MenuPage* page = m_CurrentPage > 0 && m_CurrentPage < GetPageCount() ? m_hPages->get_Item(m_CurrentPage).Get() : nullptr;
    const bool hasSong = page != nullptr && CarouselAlive(page->m_hSettings.Get());
    if (!m_CampaignMode && m_CurrentPage != 0 && !unlocking)
    {
        // A title start cut short goes back; the return's finish clears
        // the flag its fade still reads.
        if (in.cancel || in.tapBack || m_TitleSkipped)
            RunTransition(2);
        else if (hasSong && IsPageLocked(m_CurrentPage) && beatPair != m_LastBeatPair)
        {
            // The locked page pulses once per beat pair, its two reactions
            // taking turns; the first one after arriving is silent.
            if (!m_BeatEffectMuted)
            {
                m_LockedReaction = beatPair % 2 != 0 ? 1 : 2;
                ++m_LockedReactionCount;
                PlaySessionReaction(kLockedReactionNames[m_LockedReaction - 1]);
            }
            m_BeatEffectMuted = false;
            m_LastBeatPair = beatPair;
        }
        else if (hasSong && (in.confirm || in.altConfirm || in.tapStart))
        {
            if (IsPageLocked(m_CurrentPage))
            {
                // A shake already running keeps the base size it took.
                if (!m_RefusalShake && CarouselAlive(m_hCamera.Get()))
                    m_fBaseOrthoSize = m_hCamera->get_orthographicSize();
                m_RefusalShake = true;
                m_fDeniedTime = 0.0f;
                RestartSoundId(kSndPageLocked);
            }
            else
            {
                RunTransition(7);
                if (Ref<SaveData> save = Services::GetSaveData(); save != nullptr)
                    save->SetValue(m_ReturnPage == -1 ? kStartPageValue : kCarouselCampaignValue, LevelNumberOf(m_CurrentPage));
                ShowScreen(0, true);
                PlaySoundId(kSndStartLevel);
                PlaySessionReactionById(m_ReturnPage == -1 ? kLevelStartReaction : kReturnLevelStartReaction);
            }
        }
        else if (in.axis < -kStickThreshold || in.tapPrev || in.swipeRight)
        {
            if (m_CurrentPage > first)
            {
                RunTransition(5);
                m_TargetPage = m_CurrentPage - 1;
                RestartMoveSound(this, kSndMovePrev, 1.0f + GetFastMoveFactor() * LevelSelectTransition->AdditivePitch);
            }
            else if (in.axis < -kStickThreshold)
            {
                m_EdgeNudge = true;
                m_fBumpTime = 0.0f;
                RestartSoundId(kSndEdgeBump);
            }
        }
        else if (in.axis > kStickThreshold || in.tapNext || in.swipeLeft)
        {
            if (m_CurrentPage < last)
            {
                RunTransition(6);
                m_TargetPage = m_CurrentPage + 1;
                RestartMoveSound(this, kSndMoveNext, 1.0f + GetFastMoveFactor() * LevelSelectTransition->AdditivePitch);
            }
            else if (in.axis > kStickThreshold)
            {
                m_EdgeNudge = true;
                m_fBumpTime = 0.0f;
                RestartSoundId(kSndEdgeBump);
            }
        }
        else if (in.swiping && !m_IsDragging)
        {
            if (m_fDragAmount < 0.0f && m_CurrentPage < last)
            {
                m_TargetPage = m_CurrentPage + 1;
                m_IsDragging = true;
                m_DragDirection = -1;
            }
            else if (m_fDragAmount > 0.0f && m_CurrentPage > first)
            {
                m_TargetPage = m_CurrentPage - 1;
                m_IsDragging = true;
                m_DragDirection = 1;
            }
        }
    }
    else if (!m_CampaignMode)
    {
        m_BeatEffectMuted = true;
        m_LastBeatPair = -1;
    }
    else if (!m_ResetRequested && m_CurrentPage != 0)
    {
        // A campaign starts the page's level without waiting for input.
        if (Ref<SaveData> save = Services::GetSaveData(); save != nullptr)
            save->SetValue(kCarouselCampaignValue, LevelNumberOf(m_CurrentPage));
        RunTransition(7);
    }
    if (m_TargetPage != m_CurrentPage && !m_IsMoving)
    {
        BeginPageMove();
        if (unlocking)
        {
            RestartSoundId(kSndUnlockMove);
        }
    }
}

float FrontEndController::EdgeNudgeOffset(float t, float a)
{
    if (t <= kNudgeHalf)
        return a * ObjectFactory::SineEase(t / kNudgeHalf);
    if (t <= 2.0f * kNudgeHalf)
        return a - a * ObjectFactory::SineEase((t - kNudgeHalf) / kNudgeHalf);
    return 0.0f;
}

void FrontEndController::StepEdgeNudge(float dt, float axis)
{
    m_fInputIdleTime += dt;
    m_fBumpTime += dt;
    const float x = EdgeNudgeOffset(m_fBumpTime, m_CurrentPage > 0 ? -kNudge : kNudge);
    MenuPage* page = m_CurrentPage >= 0 && m_CurrentPage < GetPageCount() ? m_hPages->get_Item(m_CurrentPage).Get() : nullptr;
    if (page != nullptr && page->m_hNode != nullptr && CarouselAlive(page->m_hNode->m_hTransform.Get()))
    {
        // The node's rest position stays; the nudge is an offset from it.
        Z::Vector3 at = page->m_hNode->m_localPosition;
        at.x += x;
        page->m_hNode->m_hTransform->set_localPosition(at);
        if (IsPageLocked(m_CurrentPage))
        {
            Ref<Z::GameObject> overlay;
            if (m_hScreens->TryGetValue(LockedOverlayOf(m_CurrentPage), &overlay) && CarouselAlive(overlay.Get()))
            {
                Ref<Z::Transform> t = overlay->get_transform();
                Z::Vector3 o = t->get_localPosition();
                o.x = at.x;
                t->set_localPosition(o);
            }
        }
    }
    if (m_fBumpTime > kNudgeEnd && std::fabs(axis) < 0.01f)
        m_EdgeNudge = false;
}

void FrontEndController::StepRefusalShake()
{
    if (!m_RefusalShake)
        return;
    if (CarouselAlive(m_hCamera.Get()))
        m_hCamera->set_orthographicSize(m_fBaseOrthoSize - kShakeSize * (1.0f - Z::Mathf::Clamp01(m_fDeniedTime / kShakeTime)));
    if (m_fDeniedTime > kShakeTime)
        m_RefusalShake = false;
}
}  // namespace Game
