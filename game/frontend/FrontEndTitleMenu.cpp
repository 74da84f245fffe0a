// The title page's option wheel: the stick moves the target option one
// slot at a time (once a fifth of a second while held, at once after a new
// push), the options slide between the wheel's five slots, and confirming
// starts one of the two song sets or opens a submenu.
#include <cmath>

#include "game/frontend/FrontEndController.h"
#include "game/input/GameInput.h"
#include "game/scene/SceneNode.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Sound entries (sound ids, not channels): an option move, the start of play.
constexpr int32_t kSndTitleOption = 29, kSndTitleStart = 41;
constexpr int32_t kSignWheelValue = 17;
constexpr int32_t kSlots = 5;
const Z::Vector3 kSlotPositions[kSlots] = {{0.0f, -210.0f, 0.0f}, {0.0f, -260.0f, 0.0f}, {0.0f, -318.0f, 0.0f}, {0.0f, -376.0f, 0.0f}, {0.0f, -426.0f, 0.0f}};
const Z::Vector3 kSlotScales[kSlots] = {{0.3f, 0.3f, 1.0f}, {0.6f, 0.6f, 1.0f}, {1.0f, 1.0f, 1.0f}, {0.6f, 0.6f, 1.0f}, {0.3f, 0.3f, 1.0f}};
// The outer slots show their option faintly, the middle one fully.
const float kSlotAlphas[kSlots] = {0.25f, 0.6f, 1.0f, 0.6f, 0.25f};


int32_t Wrap(int32_t v, int32_t count)
{
    return count > 0 ? ((v % count) + count) % count : 0;
}
}  // namespace

void FrontEndController::PlaceTitleOption(MenuTextLabel* text, Z::Transform* node, int32_t sa, int32_t sb, float t, float x, float alpha)
{
    if (sa < 0 || sb < 0 || sa >= kSlots || sb >= kSlots)
        return;
    Z::Vector3 a = kSlotPositions[sa], b = kSlotPositions[sb];
    a.x = b.x = x;
    if (IsMenuObjectAlive(node))
    {
        node->set_localPosition(Z::Vector3::Lerp(a, b, t));
        node->set_localScale(Z::Vector3::Lerp(kSlotScales[sa], kSlotScales[sb], t));
    }
    if (IsMenuObjectAlive(text))
        text->SetAlpha(Z::Mathf::Lerp(kSlotAlphas[sa], kSlotAlphas[sb], t) * alpha);
}

void FrontEndController::AnimateTitleMenuPage(int32_t page, float alpha, float offset)
{
    MenuSlot* slot = (*m_hTitleMenuPages)[page].Get();
    if (slot == nullptr || slot->m_hOptionTexts == nullptr)
        return;
    const int32_t count = slot->m_hOptionTexts->get_Count();
    const int32_t c = m_TitleMenuCursor[0], g = m_TitleMenuCursor[1];
    const float R = TitlescreenMenu.OptionChangeTime;
    const float raw = R > 0.0f ? m_fSelectionTime / R : 1.0f;
    const float p = TitlescreenMenu.OptionChangeTransition != nullptr ? TitlescreenMenu.OptionChangeTransition->Evaluate(raw) : Z::Mathf::Clamp01(raw);
    const int32_t s = g > c ? 1 : g < c ? -1 : 0;
    const bool leaving = m_TransitionKind == 1 || m_TransitionKind == 3 || page == m_TitleMenuPreviousPage;
    const float clock = m_UnlockQueuePending ? m_fUnlockQueueTimer : m_fTransitionTime;
    const float k = Z::Mathf::Clamp01(clock / 0.3f);
    for (int32_t i = 0; i < count; ++i)
    {
        MenuTextLabel* text = slot->m_hOptionTexts->get_Item(i).Get();
        SceneNode* node = i < slot->m_hOptionNodes->get_Count() ? slot->m_hOptionNodes->get_Item(i).Get() : nullptr;
        int32_t d = i - c;
        if (d >= count - 1)
            d -= count;
        if (d <= 1 - count)
            d += count;
        PlaceTitleOption(text, node != nullptr ? node->m_hTransform.Get() : nullptr, d + 2, (d + 2 - s + kSlots) % kSlots, p, offset, alpha);
        if (!IsMenuObjectAlive(text))
            continue;
        if (leaving)
            text->SetAlpha((i == Wrap(g, count) ? 1.0f : 1.0f - k) * text->GetAlpha() * alpha);
        else if (std::abs(d) >= 2)
            text->SetAlpha(0.0f);
        else
            text->SetAlpha(text->GetAlpha() * alpha);
    }
    MenuTextLabel* spare = slot->m_hSpareText.Get();
    if (!IsMenuObjectAlive(spare))
        return;
    if (leaving)
        spare->SetAlpha((1.0f - k) * spare->GetAlpha() * alpha);
    else if (g == c)
        spare->SetAlpha(0.0f);
    else
        PlaceTitleOption(spare, slot->m_hSpareNode != nullptr ? slot->m_hSpareNode->m_hTransform.Get() : nullptr, g < c ? 0 : kSlots - 1,
                         g >= c ? kSlots - 2 : 1, p, offset, alpha);
}

void FrontEndController::ChooseTitleOption()
{
    MenuSlot* slot = m_hTitleMenuPages != nullptr ? (*m_hTitleMenuPages)[m_TitleMenuPage].Get() : nullptr;
    const int32_t count = slot != nullptr && slot->m_hOptionTexts != nullptr ? slot->m_hOptionTexts->get_Count() : 0;
    if (count == 0)
        return;
    switch (Wrap(m_TitleMenuCursor[1], count))
    {
    case 0:
        m_Submenu = 5;
        RunTransition(3);
        break;
    case 1:
    case 2:
        m_SecondSet = Wrap(m_TitleMenuCursor[1], count) == 2;
        m_CampaignMode = false;
        RestartSoundId(kSndTitleStart);
        RunTransition(1);
        break;
    case 3:
    {
        Ref<SaveData> save = Services::GetSaveData();
        m_Submenu = save != nullptr && save->GetValue(kSignWheelValue) > 0 ? 13 : 18;
        RunTransition(3);
        break;
    }
    case 4:
        m_Submenu = 7;
        RunTransition(3);
        break;
    default:
        break;
    }
}

void FrontEndController::ResetTitleMenu()
{
    m_TitleMenuCursor[0] = m_TitleMenuCursor[1] = 1;
    m_fTitleMenuTime = TitlescreenMenu.CarouselTransitionOutDuration + TitlescreenMenu.CarouselTransitionInDuration;
    if (m_hTitleMenuPages == nullptr)
        return;
    for (int32_t i = 0; i < m_hTitleMenuPages->get_Length(); ++i)
    {
        AnimateTitleMenuPage(i, 0.0f, 0.0f);
        if (MenuSlot* slot = (*m_hTitleMenuPages)[i].Get(); slot != nullptr && IsMenuObjectAlive(slot->m_hSpareText.Get()))
            slot->m_hSpareText->SetText(rt::NewString(""));
    }
}

void FrontEndController::UpdateTitleMenu(float dt, float vertical, bool confirm)
{
    m_fTitleMenuTime += dt;
    if (m_hTitleMenuPages == nullptr)
        return;
    MenuSlot* slot = (*m_hTitleMenuPages)[m_TitleMenuPage].Get();
    const int32_t count = slot != nullptr && slot->m_hOptionTexts != nullptr ? slot->m_hOptionTexts->get_Count() : 0;
    int32_t& c = m_TitleMenuCursor[0];
    int32_t& g = m_TitleMenuCursor[1];
    const float R = TitlescreenMenu.OptionChangeTime;
    if (std::fabs(vertical) < 0.3f)
        m_fRepeatTime = 0.0f;
    bool busy = m_IsIdleFading;
    if (!busy)
        busy = (m_TransitionKind != 0 && m_TransitionKind != 2 && m_TransitionKind != 4 && m_TransitionKind != 9) ||
               m_fTitleMenuTime < TitlescreenMenu.CarouselTransitionOutDuration;
    // A held stick moves once per option time; a new push moves as soon as
    // it has been held a moment.
    if (!busy && !m_TitleMenuConfirmLatch && count > 0 && (m_fSelectionTime > R || (m_fRepeatTime > 0.04f && m_fRepeatTime < R)))
    {
        if (c != g)
            c = g = Wrap(g, count);
        const int32_t direction = vertical > 0.4f ? -1 : vertical < -0.4f ? 1 : 0;
        if (direction != 0)
        {
            m_fSelectionTime = 0.0f;
            m_fRepeatTime = R;
            g = c + direction;
            if (IsMenuObjectAlive(slot->m_hSpareText.Get()))
                if (MenuTextLabel* from = slot->m_hOptionTexts->get_Item(Wrap(count + 2 * direction + c, count)).Get(); IsMenuObjectAlive(from))
                    slot->m_hSpareText->SetText(from->m_hSourceText);
            RestartSoundId(kSndTitleOption);
        }
    }
    float a = 1.0f;
    const float x = m_fTransitionDuration > 0.0f ? m_fTransitionTime / m_fTransitionDuration : 1.0f;
    if (m_TransitionKind == 4 && TitleScreenFromSubmenu->TextAlpha != nullptr)
        a = TitleScreenFromSubmenu->TextAlpha->Evaluate(x);
    else if (m_TransitionKind == 2 && ReturnToTitleScreen->TextAlpha != nullptr)
        a = ReturnToTitleScreen->TextAlpha->Evaluate(x);
    for (int32_t i = 0; i < m_hTitleMenuPages->get_Length(); ++i)
        AnimateTitleMenuPage(i, i == m_TitleMenuPage ? a : 0.0f, 0.0f);
    if (m_TransitionKind != 0)
    {
        m_TitleMenuConfirmLatch = false;
        return;
    }
    if (!busy && (confirm || m_TitleMenuConfirmLatch))
    {
        m_TitleMenuConfirmLatch = false;
        g = Wrap(g, count);
        ChooseTitleOption();
    }
}
}  // namespace Game
