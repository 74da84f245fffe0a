// The third settings list: eight picture entries, each showing only its
// committed choice.  A step commits at once and writes no single save
// value; back stores the whole save once, at the press, before the close
// plays and the title comes back.
#include <algorithm>
#include <cmath>

#include "game/actors/IntListUtil.h"
#include "game/flow/GameSessionState.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/input/GameInput.h"
#include "game/scene/SceneNode.h"
#include "game/services/SaveData.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
using namespace MenuScreens;
namespace
{
using IntList = System::Collections::Generic::List<int32_t>;
// Sound entries: the settings music, the move, back and choice sounds.
constexpr int32_t kExtraMusicEntry = 2, kExtraMoveSound = 15, kExtraBackSound = 36, kExtraChoiceSound = 38;
// The page's own times: a move after 0.2 s, a step after 0.1 s, the
// selection's look over 0.2 s; the stick at rest under 0.1.
constexpr float kExtraMoveTime = 0.2f, kExtraStepTime = 0.1f, kExtraSelectionTime = 0.2f, kExtraLatchRest = 0.1f;
// The entry the grip query lists.
constexpr int32_t kExtraGripEntry = 25;
}  // namespace

void FrontEndController::OpenExtraSettingsPage()
{
    // 1: only the third list's column shows.
    if (m_hSettingsFrame != nullptr)
        m_hSettingsFrame->m_hGameObject->SetActive(false);
    if (m_hDisplayFrame != nullptr)
        m_hDisplayFrame->m_hGameObject->SetActive(false);
    if (m_hExtraFrame != nullptr)
        m_hExtraFrame->m_hGameObject->SetActive(true);

    // 2: the grip entry is listed only while a grip is offered.
    Ref<IntList> keys = m_ExtraSettingsKeys;
    const bool listed = IntListUtil::ContainsValue(keys, kExtraGripEntry), offered = GameInput::StubQueryC(0);
    if (offered && !listed)
        SetExtraEntryShown(true, kExtraGripEntry);
    else if (!offered && listed)
        HideExtraEntry(kExtraGripEntry);

    // 3, 4: the first entry, its label alone.
    m_SelectedIndex = 0;
    m_Selection = m_PreviousSelection = keys->get_Count() > 0 ? keys->get_Item(0) : 0;
    if (m_hExtraTooltip != nullptr)
        m_hExtraTooltip->m_hGameObject->SetActive(true);
    const Z::Color plain = Ramp(m_hSettingsNotSelectedRamp, 0.0f, kNotSelectedFallback);
    for (int32_t i = 0; i < keys->get_Count(); ++i)
        if (Ref<MenuTextLabel> label = SettingsLookup(m_hEntryLabels, keys->get_Item(i)))
        {
            SettingsSetActive(label.Get(), keys->get_Item(i) == m_Selection);
            // The tooltips wear their own ramp, as on the other lists.
            if (!CurveRGBA::IsNullOrEmpty(m_hTooltipRamp))
                SetLabelColour(label.Get(), m_hTooltipRamp->Evaluate(0.0f));
            label->SetAlpha(1.0f);
        }

    // 5: every entry and choice at rest.
    for (int32_t key : {23, 24, 25, 26, 29, 30, 28, 27})
        if (Ref<MenuQuad> sprite = SpriteOf(this, key))
            sprite->ResetTransform();
    for (int32_t c = 0; c <= 59; ++c)
    {
        if (Ref<MenuQuad> sprite = SettingsLookup(m_hChoiceSprites, c))
            sprite->ResetTransform();
        if (Ref<MenuTextLabel> text = SettingsLookup(m_hChoiceTexts, c))
        {
            SetLabelColour(text.Get(), plain);
            text->SetAlpha(1.0f);
        }
    }

    // 6, 7: the backdrops whole and clear, the column at rest, no close.
    SetBackdrops(PanelOf(this, 7).Get(), 1.0f, &kClear, nullptr);
    if (m_hExtraFrame != nullptr)
    {
        Z::Vector3 p = m_hExtraFrame->m_hTransform->get_localPosition();
        p.y = 0.0f;
        m_hExtraFrame->m_hTransform->set_localPosition(p);
    }
    m_fSettingsColumnY = 0.0f;
    m_fSelectionTime = LevelSelectTransition->TransitionTimeSec;
    m_fCloseTime = 0.0f;
    m_Closing = false;
    m_RestartCloseClock = false;

    // 8.
    StackExtraChoices();
}

void FrontEndController::HideExtraEntry(int32_t key)
{
    IntListUtil::RemoveValue(m_ExtraSettingsKeys, key);
    // Its tooltip goes with it: the page's steps reach only the labels of
    // the keys it still lists, and one left up would stand over the
    // selection's.
    if (Ref<MenuTextLabel> label = SettingsLookup(m_hEntryLabels, key))
        SettingsSetActive(label.Get(), false);
    if (Ref<OptionSelector> entry = SettingsEntryOf(this, key))
        for (int32_t c = 0; c < entry->Count(); ++c)
            if (Ref<MenuQuad> sprite = SettingsLookup(m_hChoiceSprites, entry->ValueAt(c)))
                SettingsSetActive(sprite.Get(), false);
}

void FrontEndController::StackExtraChoices()
{
    // From the last entry up: every choice's holder in the entry's row.
    float y = 300.0f;
    for (int32_t i = m_ExtraSettingsKeys->get_Count() - 1; i >= 0; --i)
    {
        Ref<OptionSelector> entry = SettingsEntryOf(this, m_ExtraSettingsKeys->get_Item(i));
        for (int32_t c = 0; entry != nullptr && c < entry->Count(); ++c)
        {
            Ref<MenuQuad> sprite = SettingsLookup(m_hChoiceSprites, entry->ValueAt(c));
            if (sprite == nullptr)
                continue;
            if (Ref<Z::Transform> holder = sprite->get_transform()->get_parent(); holder != nullptr)
            {
                holder->set_localPosition(Z::Vector3(0.0f, y, 10.0f));
                holder->get_gameObject()->SetActive(true);
            }
        }
        y += SettingsBasics->ButtonVerticalOffset / 2.0f;
    }
}

void FrontEndController::SetExtraEntryShown(bool shown, int32_t key)
{
    Ref<MenuQuad> sprite = SpriteOf(this, key);
    const int32_t p = sprite != nullptr ? sprite->GetMenuIndex() : m_ExtraSettingsKeys->get_Count();
    const bool listed = IntListUtil::ContainsValue(m_ExtraSettingsKeys, key);
    int32_t step = 0;
    if (shown && !listed)
    {
        const int32_t at = std::min(p, m_ExtraSettingsKeys->get_Count());
        m_ExtraSettingsKeys->Add(key);
        for (int32_t i = m_ExtraSettingsKeys->get_Count() - 1; i > at; --i)
            m_ExtraSettingsKeys->set_Item(i, m_ExtraSettingsKeys->get_Item(i - 1));
        m_ExtraSettingsKeys->set_Item(at, key);
        step = 1;
    }
    else if (!shown && listed)
    {
        HideExtraEntry(key);
        step = -1;
    }
    if (step != 0 && m_SelectedIndex >= p)
        m_SelectedIndex += step;
    StackExtraChoices();
}

void FrontEndController::UpdateExtraSettingsPage(float dt)
{
    MenuReadings in = ReadMenuInput();
    if (Ref<GameInput> input = Services::m_hInput)
    {
        in.swipeLeft = input->IsSwipeLeft();
        in.swipeRight = input->IsSwipeRight();
    }
    StepExtraSettingsPage(dt, in, ReadSettingsBack());
}

void FrontEndController::StepExtraSettingsPage(float dt, const MenuReadings& in, bool back)
{
    // 1: the settings music's beat drives the screen.
    float pulse4 = 0.0f, pulse8 = 0.0f;
    StepMenuMusic(kExtraMusicEntry, SettingsTempo, PanelOf(this, 7).Get(), dt, &pulse4, &pulse8);

    // 2: a running close takes the whole frame.
    if (m_Closing)
        return UpdateExtraSettingsClose(dt);

    // 3.
    if (std::fabs(in.h) < kExtraLatchRest)
        m_ChoiceLatch = false;

    // 4: a move needs 0.2 s since the last one; holding gives no faster
    // repeat.
    Ref<IntList> keys = m_ExtraSettingsKeys;
    const int32_t count = keys->get_Count();
    if (m_State == 9 && m_fSelectionTime > kExtraMoveTime)
    {
        int32_t to = -1;
        if (in.v > kMoveAxis || in.swipeUp)
        {
            if (m_SelectedIndex > 0)
                to = m_SelectedIndex - 1, m_fSelectionDirection = -1.0f;
        }
        else if ((in.v < -kMoveAxis || in.swipeDown) && m_SelectedIndex < count - 1)
            to = m_SelectedIndex + 1, m_fSelectionDirection = 1.0f;
        if (to >= 0)
        {
            m_SelectedIndex = to;
            m_fSelectionTime = 0.0f;
            m_PreviousSelection = m_Selection;
            m_Selection = keys->get_Item(to);
            RestartSoundId(kExtraMoveSound);
        }
    }

    // 5: the column's rest (the page keeps the pad's spacing on touch too).
    const float off = SettingsBasics->ButtonVerticalOffset;
    const float baseY = 0.75f * off - 0.5f * float(count) * off;

    // 6: a step commits at once; left steps forward on this page.  The
    // choice sound plays even when a two-choice entry is at its end.
    Ref<OptionSelector> selected = m_Selection != 0 ? SettingsEntryOf(this, m_Selection) : nullptr;
    if (m_State == 9 && m_fSelectionTime > kExtraStepTime && selected != nullptr && selected->Count() >= 2 && !m_ChoiceLatch)
    {
        const bool forward = in.h < -kMoveAxis || in.swipeRight;
        const bool backward = !forward && (in.h > kMoveAxis || in.swipeLeft);
        if (forward || backward)
        {
            m_fSettingsColumnY = baseY;
            if (forward)
                selected->StepForward(true);
            else
                selected->StepBack(true);
            RestartSoundId(kExtraChoiceSound);
            m_ChoiceLatch = true;
        }
    }

    // 7: the rows grow toward the selection and bob on the beat; only
    // each entry's committed choice shows.
    const float s = Z::Mathf::Clamp01(m_fSelectionTime / kExtraSelectionTime), fr = SettingsFraction(m_fStateTime);
    const Z::Color lit = Ramp(m_hSettingsSelectedRamp, fr, kSelectedFallback), plain = Ramp(m_hSettingsNotSelectedRamp, fr, kNotSelectedFallback);
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t key = keys->get_Item(i);
        const bool sel = key == m_Selection;
        const float grow = sel ? s : key == m_PreviousSelection ? 1.0f - s : 0.0f;
        const float scale =
            Curve(SettingsBasics->ButtonSelectionScale, grow, 1.0f + 0.1f * grow) * Curve(SettingsBasics->ButtonIdleScale, sel ? pulse4 : pulse8, 1.0f);
        const float lift = sel ? Curve(SettingsBasics->SelectedButtonIdleTranslate, pulse8, 0.0f) : Curve(SettingsBasics->ButtonIdleTranslate, pulse8, 0.0f);
        Ref<MenuQuad> sprite = SpriteOf(this, key);
        if (sprite != nullptr)
        {
            sprite->SetScale(scale);
            sprite->SetOffset(0.0f, lift);
        }
        Ref<OptionSelector> entry = sprite != nullptr ? sprite->GetEntry() : nullptr;
        for (int32_t c = 0; entry != nullptr && c < entry->Count(); ++c)
        {
            const int32_t value = entry->ValueAt(c);
            if (Ref<MenuTextLabel> text = SettingsLookup(m_hChoiceTexts, value))
                SetLabelColour(text.Get(), sel ? lit : plain);
            if (Ref<MenuQuad> cs = SettingsLookup(m_hChoiceSprites, value))
            {
                cs->SetScale(scale);
                cs->SetOffset(0.0f, lift);
                SettingsSetActive(cs.Get(), value == entry->CommittedValue());
            }
        }
    }

    // 8: the label of the selection shows past half the tooltip's fade,
    // the previous one's before it.
    const float fade = SettingsTooltip->TooltipFadeTime;
    if (m_fSelectionTime < fade)
    {
        const int32_t shownKey = m_fSelectionTime > fade / 2.0f ? m_Selection : m_PreviousSelection;
        Ref<MenuTextLabel> shown = shownKey != 0 ? SettingsLookup(m_hEntryLabels, shownKey) : nullptr;
        if (shown == nullptr || !shown->get_gameObject()->get_activeSelf())
            for (int32_t i = 0; i < count; ++i)
                if (Ref<MenuTextLabel> label = SettingsLookup(m_hEntryLabels, keys->get_Item(i)))
                    SettingsSetActive(label.Get(), label == shown);
    }
    for (int32_t i = 0; i < count; ++i)
    {
        if (Ref<MenuTextLabel> label = SettingsLookup(m_hEntryLabels, keys->get_Item(i)))
        {
            if (!CurveRGBA::IsNullOrEmpty(m_hTooltipRamp))
                SetLabelColour(label.Get(), m_hTooltipRamp->Evaluate(fr));
            label->SetAlpha(1.0f);
        }
        if (Ref<OptionSelector> entry = SettingsEntryOf(this, keys->get_Item(i)))
            for (int32_t c = 0; c < entry->Count(); ++c)
                if (Ref<MenuTextLabel> text = SettingsLookup(m_hChoiceTexts, entry->ValueAt(c)))
                    text->SetAlpha(1.0f);
    }

    // 9 to 11: backdrops whole, the camera's lean, the column follows.
    if (m_hCamera != nullptr)
        m_hCamera->set_orthographicSize(OrthoSizeForScreen() + Curve(SettingsBasics->ButtonSelectionCamOrtho, s, 0.0f));
    m_fSettingsColumnY += (baseY - m_fSettingsColumnY) * std::min(dt * kColumnFollow, 1.0f);
    if (m_hExtraFrame != nullptr)
    {
        Z::Vector3 p = m_hExtraFrame->m_hTransform->get_localPosition();
        p.y = m_fSettingsColumnY;
        m_hExtraFrame->m_hTransform->set_localPosition(p);
    }
    const float backdropY = m_fSettingsColumnY * 0.5f;
    SetBackdrops(PanelOf(this, 7).Get(), 1.0f, nullptr, &backdropY);

    // 12: back stores the save at once, then the close plays.
    if (back && (m_State == 9 || m_SubmenuSkipped))
    {
        RestartSoundId(kExtraBackSound);
        m_fCloseTime = 0.0f;
        m_Closing = true;
        m_RestartCloseClock = true;
        m_SubmenuSkipped = false;
        Services::GetSaveData()->SaveAndSync();
    }
}

void FrontEndController::UpdateExtraSettingsClose(float dt)
{
    // 1, 2.
    const float d = SettingsClose->Duration, fr = SettingsFraction(m_fStateTime);
    const float before = m_fCloseTime;
    m_fCloseTime += dt;
    if (m_RestartCloseClock)
    {
        m_fCloseTime = 0.0f;
        m_RestartCloseClock = false;
    }
    SetChannelVolume(kExtraMusicEntry, 1.0f - Z::Mathf::Clamp01(m_fCloseTime / 0.1f));

    // 3: the choices fade over the last share of the close; the entries
    // keep their size.
    const Z::Color lit = Ramp(m_hSettingsSelectedRamp, fr, kSelectedFallback), plain = Ramp(m_hSettingsNotSelectedRamp, fr, kNotSelectedFallback);
    const float n = SettingsClose->NotSelectedFadePercent;
    const float labelAlpha = n > 0.0f ? 1.0f - Z::Mathf::Clamp01((m_fCloseTime - (d - n * d)) / (n * d)) : 0.0f;
    for (int32_t i = 0; i < m_ExtraSettingsKeys->get_Count(); ++i)
    {
        const int32_t key = m_ExtraSettingsKeys->get_Item(i);
        const bool sel = key == m_Selection;
        const float p = sel ? SettingsClose->SelectedFadePercent : SettingsClose->NotSelectedFadePercent;
        const float alpha = p > 0.0f ? 1.0f - Z::Mathf::Clamp01((m_fCloseTime - (d - p * d)) / (p * d)) : 0.0f;
        const float scale = Curve(sel ? SettingsClose->SelectedScale : SettingsClose->NotSelectedScale, m_fCloseTime / d, 1.0f);
        if (Ref<OptionSelector> entry = SettingsEntryOf(this, key))
            for (int32_t c = 0; c < entry->Count(); ++c)
            {
                if (Ref<MenuTextLabel> text = SettingsLookup(m_hChoiceTexts, entry->ValueAt(c)))
                {
                    SetLabelColour(text.Get(), sel ? lit : plain);
                    text->SetAlpha(alpha);
                }
                if (Ref<MenuQuad> cs = SettingsLookup(m_hChoiceSprites, entry->ValueAt(c)))
                    cs->SetScale(scale);
            }
        if (Ref<MenuTextLabel> label = SettingsLookup(m_hEntryLabels, key))
            label->SetAlpha(labelAlpha);
    }

    // 4.
    const Z::Color overlay = Ramp(m_hCloseOverlayRamp, m_fCloseTime / d, kClear);
    SetBackdrops(PanelOf(this, 7).Get(), 1.0f - Z::Mathf::Clamp01(m_fCloseTime / d), CurveRGBA::IsNullOrEmpty(m_hCloseOverlayRamp) ? nullptr : &overlay,
                 nullptr);

    // 5: at the close's end the session hears of it when it asks to, and
    // the title comes back.
    if (before <= d && before + dt > d)
    {
        Ref<GameSessionState> session = Session();
        if (session != nullptr && session->QueryExtraClose() && session->IsRunnerFlagSet())
            session->OnExtraSettingsClosed();
        SetState(1);
    }
}
}  // namespace Game
