// The settings screens: the settings list (rumble, touch movement, grip,
// the way to the display page, skip, mute, language, close) and the display
// list (resolution, full screen, close).  A page opens with the saved or
// the screen's choices; stepping a choice keeps it in its entry; only a
// closing entry writes the save, once, at the end of its close; back
// leaves the save as it was.
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/actors/IntListUtil.h"
#include "game/flow/GameSessionState.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/input/GameInput.h"
#include "game/menu/LayeredMenuItem.h"
#include "game/scene/SceneNode.h"
#include "game/services/GameTunables.h"
#include "game/services/Localization.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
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
// Save values the lists write.
constexpr int32_t kSettingsLanguageValue = 0, kSettingsRumbleValue = 1, kSettingsTouchValue = 6, kSettingsSkipValue = 7,
                  kSettingsFullScreenValue = 8, kSettingsResolutionValue = 9, kSettingsSkipSeenValue = 10, kSettingsMuteValue = 11;
// Sound entries: the settings music, the move, back, page and choice sounds.
constexpr int32_t kSettingsMusicEntry = 2, kSettingsPauseMusicEntry = 1, kSettingsMoveSound = 15, kSettingsBackSound = 36,
                  kSettingsPageSound = 37, kSettingsChoiceSound = 38;
// The stick beyond which a choice steps, and under which it is at rest.
constexpr float kSettingsChoiceAxis = 0.9f, kSettingsLatchRest = 0.1f;
// Frames between the close's end and the leave when a list is applied.
constexpr int32_t kSettingsApplyFrames = 6;
// The third list's entry that follows the grip query.
constexpr int32_t kGripEntry = 25;

Ref<MenuQuad> SettingsChoiceSprite(FrontEndController* fe, int32_t choice) { return SettingsLookup(fe->m_hChoiceSprites, choice); }
Ref<MenuTextLabel> SettingsChoiceText(FrontEndController* fe, int32_t choice) { return SettingsLookup(fe->m_hChoiceTexts, choice); }
Ref<MenuQuad> SettingsMarkerOf(FrontEndController* fe, int32_t key) { return SettingsLookup(fe->m_hEntryMarkers, key); }
Ref<MenuTextLabel> SettingsLabelOf(FrontEndController* fe, int32_t key) { return SettingsLookup(fe->m_hEntryLabels, key); }


void SettingsInsertKey(IntList* keys, int32_t at, int32_t key)
{
    keys->Add(key);
    for (int32_t i = keys->get_Count() - 1; i > at; --i)
        keys->set_Item(i, keys->get_Item(i - 1));
    keys->set_Item(at, key);
}


// A row's text and its choices' texts at alpha c: the committed choice
// whole, its neighbours at the not-selected share, the rest hidden.
void SettingsRowAlpha(FrontEndController* fe, int32_t key, float c)
{
    if (Ref<MenuTextLabel> text = LabelOf(fe, key))
        text->SetAlpha(c);
    Ref<OptionSelector> entry = SettingsEntryOf(fe, key);
    if (entry == nullptr || entry->Count() == 0)
        return;
    for (int32_t i = 0; i < entry->Count(); ++i)
    {
        const int32_t v = entry->ValueAt(i);
        if (Ref<MenuTextLabel> t = SettingsChoiceText(fe, v))
            t->SetAlpha(v == entry->CommittedValue() ? c : entry->IsNearCommitted(v) ? c * fe->SettingsBasics->NotSelectedOptionAlpha : 0.0f);
    }
}
}  // namespace

Ref<System::String> FrontEndController::ResolutionNameAt(int32_t offset)
{
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    Ref<ScreenResolution> r = metrics != nullptr && metrics->GetResolutionCount() > 0 ? metrics->GetResolution(m_ResolutionIndex + offset) : nullptr;
    return r != nullptr ? r->m_hName : rt::NewString("");
}

void FrontEndController::FillDisplayChoices()
{
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    metrics->BuildResolutionList();
    if (Ref<OptionSelector> full = SettingsEntryOf(this, 21))
        full->SelectValue(Z::Screen::get_fullScreen() ? 38 : 39);
    m_ResolutionIndex = metrics->FindResolution(Z::Screen::get_width(), Z::Screen::get_height());
    Ref<OptionSelector> entry = SettingsEntryOf(this, 20);
    const int32_t l = entry != nullptr ? entry->GetCommittedIndex() : 0;
    const std::pair<int32_t, int32_t> names[] = {{(l + 3) % 5, -2}, {(l + 4) % 5, -1}, {l, 0}, {(l + 1) % 5, 1}, {(l + 2) % 5, 2}};
    for (const auto& n : names)
        if (Ref<MenuTextLabel> t = SettingsChoiceText(this, 33 + n.first))
            t->SetText(ResolutionNameAt(n.second));
}

void FrontEndController::HideSettingsEntry(Ref<IntList> keys, int32_t key)
{
    IntListUtil::RemoveValue(keys, key);
    // A hidden entry's tooltip and marker go with it: the list's own steps
    // only reach the keys it still holds.
    if (Ref<MenuTextLabel> label = SettingsLabelOf(this, key))
        SettingsSetActive(label.Get(), false);
    if (Ref<MenuQuad> marker = SettingsMarkerOf(this, key))
        SettingsSetActive(marker.Get(), false);
    if (Ref<MenuQuad> sprite = SpriteOf(this, key))
    {
        SettingsSetActive(sprite.Get(), false);
        if (Ref<OptionSelector> entry = sprite->GetEntry())
            for (int32_t i = 0; i < entry->Count(); ++i)
                if (Ref<MenuQuad> c = SettingsChoiceSprite(this, entry->ValueAt(i)))
                    SettingsSetActive(c.Get(), false);
    }
}

void FrontEndController::OpenSettingsPage(int32_t kind)
{
    // 1, 2: the touch look ends; the closing entry says where it leads.
    m_TouchOnItem = false;
    Ref<GameInput> input = Services::GetInput();
    const bool touch = input != nullptr && input->IsTouchControlsActive(false);
    Ref<GameSessionState> session = Session();
    const bool inLevel = session != nullptr && session->IsInLevel();
    if (Ref<MenuTextLabel> close = LabelOf(this, 19))
        close->SetText(rt::NewString(kind == 5 && !inLevel ? "CLOSE" : "RESUME"));

    // 3: the list and its column.
    Ref<IntList> keys = SettingsKeysOf(kind);
    if (m_hExtraFrame != nullptr)
        m_hExtraFrame->m_hGameObject->SetActive(false);
    if (kind == 5)
        LoadSettingsChoices();
    else
        FillDisplayChoices();
    if (m_hSettingsFrame != nullptr)
        m_hSettingsFrame->m_hGameObject->SetActive(kind == 5);
    if (m_hDisplayFrame != nullptr)
        m_hDisplayFrame->m_hGameObject->SetActive(kind != 5);

    // 4: entries that are not available are hidden; the skip entry is
    // listed once the skip dialog was seen (value 1), dropped at 0, and
    // any other value leaves the list as it is.
    Ref<IntList> hidden = rt::New<IntList>();
    if (kind == 5)
    {
        const int32_t seen = Services::GetSaveData()->GetValue(kSettingsSkipSeenValue);
        const bool listed = IntListUtil::ContainsValue(keys, 16);
        if (seen == 1 && !listed)
        {
            Ref<MenuQuad> sprite = SpriteOf(this, 16);
            const int32_t at = std::min(sprite != nullptr ? sprite->GetMenuIndex() : keys->get_Count(), keys->get_Count());
            SettingsInsertKey(keys.Get(), at, 16);
            if (sprite != nullptr)
                SettingsSetActive(sprite.Get(), true);
        }
        else if (seen == 0 && listed)
            hidden->Add(16);
    }
    for (int32_t i = 0; i < hidden->get_Count(); ++i)
        HideSettingsEntry(keys, hidden->get_Item(i));

    // 5: the first entry, or the display page's way in when coming back.
    m_SelectedIndex = 0;
    m_Selection = keys->get_Count() > 0 ? keys->get_Item(0) : 0;
    if (m_State == 8)
        if (const int32_t at = IntListUtil::IndexOfValue(keys, 15); at >= 0)
            m_SelectedIndex = at, m_Selection = 15;
    m_PreviousSelection = m_Selection;

    // 6 to 8: the tooltips shown as the scene tunes it; labels, markers
    // and rows at rest, choice slots laid out.
    if (Ref<SceneNode> tooltip = kind == 5 ? m_hSettingsTooltip : m_hDisplayTooltip; tooltip != nullptr)
        tooltip->m_hGameObject->SetActive(SettingsTooltip->ShowTooltip);
    const Z::Color plain = Ramp(m_hSettingsNotSelectedRamp, 0.0f, kNotSelectedFallback);
    for (int32_t i = 0; i < keys->get_Count(); ++i)
    {
        const int32_t key = keys->get_Item(i);
        if (Ref<MenuTextLabel> label = SettingsLabelOf(this, key))
        {
            SettingsSetActive(label.Get(), key == m_Selection);
            if (!CurveRGBA::IsNullOrEmpty(m_hTooltipRamp))
                SetLabelColour(label.Get(), m_hTooltipRamp->Evaluate(0.0f));
            label->SetAlpha(1.0f);
        }
        if (Ref<MenuQuad> marker = SettingsMarkerOf(this, key))
        {
            SettingsSetActive(marker.Get(), true);
            marker->ResetTransform();
            marker->SetColor(149.0f / 255.0f, 0.0f, 0.8f, 1.0f);
            marker->SetAlphaA(0.0f);
        }
        Ref<MenuQuad> sprite = SpriteOf(this, key);
        if (sprite == nullptr)
            continue;
        SettingsSetActive(sprite.Get(), true);
        sprite->ResetTransform();
        if (Ref<MenuTextLabel> text = LabelOf(this, key))
        {
            SetLabelColour(text.Get(), plain);
            text->SetAlpha(1.0f);
        }
        if (Ref<OptionSelector> entry = sprite->GetEntry())
            for (int32_t c = 0; c < entry->Count(); ++c)
            {
                if (Ref<MenuQuad> cs = SettingsChoiceSprite(this, entry->ValueAt(c)))
                    cs->ResetTransform();
                if (Ref<MenuTextLabel> ct = SettingsChoiceText(this, entry->ValueAt(c)))
                {
                    SetLabelColour(ct.Get(), plain);
                    ct->SetAlpha(0.0f);
                }
            }
        LayoutChoiceSlots(key, touch);
    }
    // 9: the page's backdrops clear.
    SetBackdrops(PanelOf(this, kind).Get(), 0.0f, &kClear, nullptr);

    // 10: the column back at its rest height.
    if (Ref<SceneNode> column = kind == 5 ? m_hSettingsFrame : m_hDisplayFrame; column != nullptr)
    {
        Z::Vector3 p = column->m_hTransform->get_localPosition();
        p.y = 0.0f;
        column->m_hTransform->set_localPosition(p);
    }
    m_fSettingsColumnY = 0.0f;
    m_ChoiceLatch = false;
    m_fSelectionTime = LevelSelectTransition->TransitionTimeSec;

    // 11, 12: the page switch that brings this list in; no close runs.
    if (m_OpenWithSwitch)
    {
        m_OpenWithSwitch = false;
        m_SwitchRunning = true;
        m_fSwitchTime = 0.0f;
    }
    else if (m_SwitchRequested)
    {
        m_SwitchRequested = false;
        m_SwitchRunning = true;
    }
    else if (m_Closing && m_State == 8)
        m_SwitchRunning = true;
    m_fCloseTime = 0.0f;
    m_Closing = false;
    m_RestartCloseClock = false;
    m_ApplyCountdown = -1;

    // 13.
    StackSettingsEntries(keys, touch);
    AnimateChoiceCarousels(keys, !touch, 0.0f);
}

void FrontEndController::StackSettingsEntries(Ref<IntList> keys, bool touch)
{
    const float step = touch ? SettingsBasics->TouchButtonVerticalOffset : SettingsBasics->ButtonVerticalOffset;
    float y = 0.0f;
    for (int32_t i = keys->get_Count() - 1; i >= 0; --i)
    {
        Ref<MenuQuad> sprite = SpriteOf(this, keys->get_Item(i));
        if (sprite == nullptr)
            continue;
        if (Ref<Z::Transform> row = sprite->get_transform()->get_parent(); row != nullptr)
            row->set_localPosition(Z::Vector3(0.0f, y, 10.0f));
        y += step;
        if (Ref<OptionSelector> entry = sprite->GetEntry())
            for (int32_t c = 0; c < entry->Count(); ++c)
                if (Ref<MenuQuad> cs = SettingsChoiceSprite(this, entry->ValueAt(c)))
                    SettingsSetActive(cs.Get(), true);
    }
}

void FrontEndController::LayoutChoiceSlots(int32_t key, bool touch)
{
    Ref<MenuQuad> sprite = SpriteOf(this, key);
    Ref<OptionSelector> entry = sprite != nullptr ? sprite->GetEntry() : nullptr;
    if (entry == nullptr || entry->Count() < 2)
        return;
    const float h = touch ? SettingsBasics->TouchButtonOptionHorizontalOffset : SettingsBasics->ButtonOptionHorizontalOffset;
    // A text without glyphs (its width the lowest float) takes no room.
    const float s = std::isfinite(sprite->GetLocalScale().x) ? sprite->GetLocalScale().x : 1.0f;
    auto width = [&](int32_t v) {
        Ref<MenuTextLabel> t = SettingsChoiceText(this, v);
        const float w = t != nullptr ? t->GetMaxLineWidth() : 0.0f;
        return std::isfinite(w) && w > 0.0f ? w : 0.0f;
    };
    auto textScale = [&](int32_t v) {
        Ref<MenuTextLabel> t = SettingsChoiceText(this, v);
        return t != nullptr ? t->get_transform()->get_localScale().x : 1.0f;
    };
    const int32_t c = entry->CommittedValue(), p = entry->ValueBeforeCommitted(), n = entry->ValueAfterCommitted();
    const float wc = width(c) * textScale(c) * s;
    const float a1 = -(wc / 2.0f + h + width(p) * textScale(p) * s / 2.0f), a3 = wc / 2.0f + h + width(n) * textScale(n) * s / 2.0f;
    entry->SetSlotAX(1, a1);
    entry->SetSlotAX(0, 2.0f * a1);
    entry->SetSlotAX(3, a3);
    entry->SetSlotAX(4, 2.0f * a3);
    const int32_t cc = entry->PendingValue(), pp = entry->ValueBeforePending(), nn = entry->ValueAfterPending();
    const float wcc = width(cc) * m_SettingsSlotScales[2].x * s;
    const float b1 = -(wcc / 2.0f + h + width(pp) * m_SettingsSlotScales[1].x * s / 2.0f);
    const float b3 = h + wcc / 2.0f + width(nn) * m_SettingsSlotScales[3].x * s / 2.0f;
    entry->SetSlotBX(1, b1);
    entry->SetSlotBX(0, 2.0f * b1);
    entry->SetSlotBX(3, b3);
    entry->SetSlotBX(4, 2.0f * b3);
}

void FrontEndController::AnimateChoiceCarousels(Ref<IntList> keys, bool highlight, float rampTime)
{
    for (int32_t i = keys->get_Count() - 1; i >= 0; --i)
    {
        const int32_t key = keys->get_Item(i);
        Ref<OptionSelector> entry = SettingsEntryOf(this, key);
        if (entry == nullptr || entry->Count() < 2)
            continue;
        AnimateChoiceCarousel(key, highlight, rampTime, entry->Count() == 2);
    }
}

void FrontEndController::AnimateChoiceCarousel(int32_t key, bool highlight, float rampTime, bool twoChoices)
{
    Ref<OptionSelector> entry = SettingsEntryOf(this, key);
    const float t = Curve(TitlescreenMenu->OptionChangeTransition, entry->GetTime() / SettingsBasics->ChangeOptionDuration,
                          Z::Mathf::Clamp01(entry->GetTime() / SettingsBasics->ChangeOptionDuration));
    const int32_t d = entry->GetCommittedIndex(), c = entry->GetPendingIndex(), n = entry->Count();
    const bool changed = entry->IsBrowsing();
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t from = 0, to = 0;
        if (twoChoices)
        {
            const int32_t o = i - d;
            from = std::clamp(o + 2, 1, 3);
            to = std::clamp(c < d ? o + 3 : c == d ? o + 2 : o + 1, 1, 3);
        }
        else
        {
            const int32_t m = std::max(n, 5);
            int32_t o = i - d;
            o = o >= n - 2 ? o - n : o <= 2 - n ? o + n : o;
            from = std::clamp(o + 2, 0, 4);
            int32_t raw = o + 2;
            if (c == n - 1 && d == 0)
                raw = o + 3;
            else if (c > d || (c == 0 && d == n - 1))
                raw = o + 1;
            else if (c < d)
                raw = o + 3;
            to = std::clamp((raw + m) % m, 0, 4);
        }
        PlaceCarouselChoice(entry.Get(), entry->ValueAt(i), from, to, i == d, key == m_Selection, t, rampTime, highlight, changed);
    }
    if (t <= 0.999f)
        return;
    // The resolution carousel names its two hidden slots once it settles.
    if (!twoChoices && key == 20 && changed)
    {
        if (Ref<MenuTextLabel> a = SettingsChoiceText(this, 33 + (c + 3) % 5))
            a->SetText(ResolutionNameAt(-2));
        if (Ref<MenuTextLabel> b = SettingsChoiceText(this, 33 + (c + 2) % 5))
            b->SetText(ResolutionNameAt(2));
    }
    entry->Commit();
}

void FrontEndController::PlaceCarouselChoice(OptionSelector* entry, int32_t choice, int32_t fromSlot, int32_t toSlot, bool isCommitted,
                                             bool isSelected, float t, float rampTime, bool highlight, bool changed)
{
    const Z::Vector3 pos = Z::Vector3::Lerp(entry->GetSlotA(fromSlot), entry->GetSlotB(toSlot), t);
    if (Ref<MenuQuad> sprite = SettingsChoiceSprite(this, choice))
        sprite->SetBasePosition(pos.x, pos.y);
    const float alpha = m_SettingsSlotAlphas[fromSlot] + (m_SettingsSlotAlphas[toSlot] - m_SettingsSlotAlphas[fromSlot]) * t;
    const Z::Vector3 scale = Z::Vector3::Lerp(m_SettingsSlotScales[fromSlot], m_SettingsSlotScales[toSlot], t);
    Ref<MenuTextLabel> text = SettingsChoiceText(this, choice);
    if (text == nullptr)
        return;
    if (Ref<Z::Transform> parent = text->get_transform()->get_parent(); parent != nullptr)
        parent->set_localScale(scale);
    const bool lit = isCommitted && !changed && isSelected && highlight;
    SetLabelColour(text.Get(), lit ? Ramp(m_hSettingsSelectedRamp, rampTime, kSelectedFallback) : Ramp(m_hSettingsNotSelectedRamp, rampTime, kNotSelectedFallback));
    // The page switch's entry animation owns the alpha while it runs.
    if (!m_SwitchRunning)
        text->SetAlpha(isCommitted && !changed ? alpha : alpha * SettingsBasics->NotSelectedOptionAlpha);
}

bool FrontEndController::ReadSettingsBack()
{
    Ref<GameInput> input = Services::m_hInput;
    return input != nullptr && input->IsMenuBackDown();
}

void FrontEndController::SelectHeldSettingsEntry(IntList* keys, const MenuReadings& in, bool* highlight)
{
    for (int32_t i = 0; in.heldIn && i < keys->get_Count(); ++i)
    {
        const int32_t key = keys->get_Item(i);
        Ref<MenuTextLabel> text = LabelOf(this, key);
        Z::Rect rect;
        if (text == nullptr || !text->GetScreenRect(&rect, 2, 0.0f, 0.25f) || !in.heldIn(rect))
            continue;
        if (key != m_Selection || !m_TouchOnItem)
        {
            m_fSelectionTime = 0.0f;
            m_SelectedIndex = i;
            m_PreviousSelection = m_Selection;
            m_Selection = key;
            m_fTouchAnchorX = in.touchX;
            RestartSoundId(kSettingsMoveSound);
        }
        m_TouchOnItem = true;
        *highlight = true;
        return;
    }
    // The finger left the list: the tooltip fades in again.
    if (m_TouchOnItem)
        m_fSelectionTime = 0.0f;
    m_TouchOnItem = false;
}

float FrontEndController::SettingsDragStep()
{
    // The touch record's default distance until the services hold the tunables.
    Ref<GameTunables> tunables = Services::m_hTunables;
    const float swipe = tunables != nullptr && tunables->m_hTouchTunables != nullptr ? tunables->m_hTouchTunables->m_fSwipeDistance : 150.0f;
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    return swipe / 1920.0f * static_cast<float>(metrics != nullptr && metrics->GetViewWidth() > 0 ? metrics->GetViewWidth() : 1920);
}

void FrontEndController::StepSettingsPage(int32_t kind, float dt, const MenuReadings& in, bool back)
{
    Ref<GameSessionState> session = Session();
    const bool inLevel = session != nullptr && session->IsInLevel();
    const bool touch = in.touch;

    // 2: the music's beat (the settings music loops unless a level runs).
    float pulse4 = 0.0f, pulse8 = 0.0f;
    StepMenuMusic(inLevel ? kSettingsPauseMusicEntry : kSettingsMusicEntry, inLevel ? PauseTempo : SettingsTempo, PanelOf(this, kind).Get(), dt,
                  &pulse4, &pulse8);

    // 3.
    Ref<IntList> keys = SettingsKeysOf(kind);
    Ref<SceneNode> column = kind == 5 ? m_hSettingsFrame : m_hDisplayFrame;

    // 4: the page switch's entry animation, then its state.
    if (m_SwitchRunning)
    {
        m_fSwitchTime += dt;
        const int32_t target = m_State == 8 || m_State == 2 ? 5 : 6;
        if (m_fSwitchTime / TitleScreenToSubmenu->Duration <= 1.0f)
            AnimateSubmenuIn(target, m_fSwitchTime);
        else
        {
            m_SwitchRunning = false;
            m_fSwitchTime = 0.0f;
            SetState(target == 5 ? 7 : 8);
        }
    }

    // 5: a running close takes the whole frame.
    if (m_Closing || m_SwitchRequested)
        return UpdateSettingsClose(kind, dt);

    // 6: the axes (a pad beside touch controls is read too).
    float h = 0.0f, v = 0.0f;
    if (!touch || (m_PadWithTouch && !m_TouchOnItem))
        h = in.h, v = in.v;
    if (std::fabs(h) < kSettingsLatchRest)
        m_ChoiceLatch = false;
    if (std::fabs(v) < kRestAxis && std::fabs(h) < kRestAxis)
        m_fRepeatTime = 0.0f;

    // 7: the selection moves with a cooldown; a new push after a release
    // moves once 0.04 s of hold have passed.
    const bool blocked = m_TransitionKind != 0 || IsGripChangeRunning();
    const float cooldown = SettingsBasics->SelectionChangeCooldown;
    const int32_t count = keys->get_Count();
    if (!blocked && !m_ChoiceLatch && (m_fSelectionTime > cooldown || (m_fRepeatTime > kRepushTime && m_fRepeatTime < cooldown)) &&
        !(m_SelectedIndex == -1 && in.confirm))
    {
        int32_t to = -1;
        if (v > kMoveAxis && m_SelectedIndex >= 1)
            to = m_SelectedIndex - 1, m_fSelectionDirection = -1.0f;
        else if (v < -kMoveAxis && m_SelectedIndex < count - 1)
            to = m_SelectedIndex + 1, m_fSelectionDirection = 1.0f;
        if (to >= 0)
        {
            m_SelectedIndex = to;
            m_fSelectionTime = 0.0f;
            m_fRepeatTime = cooldown;
            m_PreviousSelection = m_Selection;
            m_Selection = keys->get_Item(to);
            RestartSoundId(kSettingsMoveSound);
        }
    }

    // 8: where the column rests and whether the selection is lit.
    const float off = touch ? SettingsBasics->TouchButtonVerticalOffset : SettingsBasics->ButtonVerticalOffset;
    const float baseY = 0.75f * off - 0.5f * float(count) * off;
    Ref<OptionSelector> selected = m_Selection != 0 ? SettingsEntryOf(this, m_Selection) : nullptr;
    bool highlight = !touch || (selected != nullptr && selected->GetTime() <= SettingsBasics->ChangeOptionDuration);

    // 9: the selected entry's input once its carousel is at rest.
    if (!blocked && selected != nullptr && selected->GetTime() > SettingsBasics->ChangeOptionDuration)
    {
        // 9.1: a finger held on an entry's text selects that entry.
        if (touch)
            SelectHeldSettingsEntry(keys.Get(), in, &highlight);
        const int32_t key = m_Selection;
        selected = SettingsEntryOf(this, key);
        // 9.2: a drag steps once per step distance, re-anchored at each step.
        const float dragStep = touch ? SettingsDragStep() : 0.0f;
        const float drag = touch && highlight ? in.touchX - m_fTouchAnchorX : 0.0f;
        if (drag < -dragStep || drag > dragStep)
            m_fTouchAnchorX = in.touchX;
        Ref<MenuTextLabel> text = LabelOf(this, key);
        Z::Rect rect;
        const bool hasRect = text != nullptr && text->GetScreenRect(&rect, 1, 0.0f, 0.25f);
        bool activate = false, step = false;
        if ((!touch || m_PadWithTouch) && in.confirm)
            (selected->Count() == 1 ? activate : step) = true;
        else if (selected->Count() == 1)
            activate = touch && hasRect && in.releasedIn && in.releasedIn(rect);
        else
            step = true;
        if (activate)
        {
            m_fSettingsColumnY = baseY;
            selected->Next(false);
            if (key == 15)
                RestartSoundId(kSettingsPageSound);
            else if (key != 19 && key != 22)
                RestartSoundId(kSettingsMoveSound);
            LayoutChoiceSlots(key, touch);
            ActivateSettingsEntry(key);
        }
        else if (step && selected->Count() >= 2 && !m_ChoiceLatch &&
                 (h > kSettingsChoiceAxis || drag < -dragStep || h < -kSettingsChoiceAxis || drag > dragStep))
        {
            // A drag to the left steps forward, as the stick to the right.
            const bool forward = h > kSettingsChoiceAxis || drag < -dragStep;
            m_fSettingsColumnY = baseY;
            const bool moved = forward ? selected->StepForward(false) : selected->StepBack(false);
            if (moved)
            {
                RestartSoundId(kSettingsChoiceSound);
                if (key == 20)
                    m_ResolutionIndex += forward ? 1 : -1;
                LayoutChoiceSlots(key, touch);
            }
            ActivateSettingsEntry(key);
            m_ChoiceLatch = true;
        }
    }

    // 10: every row toward its lit or plain look; the scale comes in with
    // the wipe into the submenu.
    const float fr = SettingsFraction(m_fStateTime);
    const Z::Color lit = Ramp(m_hSettingsSelectedRamp, fr, kSelectedFallback), plain = Ramp(m_hSettingsNotSelectedRamp, fr, kNotSelectedFallback);
    const float inScale = m_TransitionKind == 3 ? Curve(SettingsBasics->ButtonTransitionInScale, Z::Mathf::Clamp01(m_fTransitionTime / TitleScreenToSubmenu->Duration), 1.0f) : 1.0f;
    const float idleLift = Curve(SettingsBasics->ButtonIdleTranslate, pulse8, 0.0f), litLift = Curve(SettingsBasics->SelectedButtonIdleTranslate, pulse8, 0.0f);
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t key = keys->get_Item(i);
        Ref<MenuQuad> sprite = SpriteOf(this, key);
        Ref<OptionSelector> entry = sprite != nullptr ? sprite->GetEntry() : nullptr;
        if (entry == nullptr)
            continue;
        entry->AddTime(dt);
        const bool rowLit = key == m_Selection && (highlight || m_PadWithTouch);
        SetLabelColour(LabelOf(this, key).Get(), rowLit ? lit : plain);
        // 10.4, 10.5: after a move the marker of the row moved to (up) or
        // of the row above it (down) sweeps through the selected ramp for
        // a quarter second; every marker bobs on the beat.
        if (Ref<MenuQuad> marker = SettingsMarkerOf(this, key))
        {
            if (!touch)
            {
                const bool sweep = m_fSelectionTime < 0.25f &&
                                   ((rowLit && m_fSelectionDirection < 0.0f) || (i == m_SelectedIndex - 1 && m_fSelectionDirection > 0.0f));
                const Z::Color c = sweep ? Ramp(m_hSettingsSelectedRamp, m_fSelectionTime, kSelectedFallback) : plain;
                marker->SetColor(c.r, c.g, c.b, c.a);
            }
            marker->SetOffset(0.0f, idleLift);
        }
        const float timer = std::clamp(sprite->GetProgress() + (rowLit ? dt : -dt) / SettingsBasics->SelectionChangeDuration, 0.0f, 1.0f);
        sprite->m_fProgress = timer;
        const float scale =
            inScale * Curve(SettingsBasics->ButtonSelectionScale, timer, 1.0f + 0.1f * timer) * Curve(SettingsBasics->ButtonIdleScale, pulse4, 1.0f);
        const float lift = rowLit ? litLift : idleLift;
        sprite->SetScale(scale);
        sprite->SetOffset(0.0f, lift);
        for (int32_t c = 0; c < entry->Count(); ++c)
        {
            const int32_t value = entry->ValueAt(c);
            // 10.7: a committed choice the entry has moved off shows whole
            // (a one-choice entry's once activated); the carousels of the
            // other entries give their texts their own look in step 11.
            const bool changed = value == entry->CommittedValue() && entry->IsBrowsing();
            if (Ref<MenuTextLabel> text = SettingsChoiceText(this, value); text != nullptr && !m_SwitchRunning)
            {
                SetLabelColour(text.Get(), changed && rowLit && highlight ? lit : plain);
                text->SetAlpha(changed && highlight ? 1.0f : SettingsBasics->NotSelectedOptionAlpha);
            }
            if (Ref<MenuQuad> cs = SettingsChoiceSprite(this, value))
            {
                cs->SetScale(scale);
                cs->SetOffset(0.0f, lift);
            }
        }
    }

    // 11: the carousels.
    AnimateChoiceCarousels(keys, highlight, fr);

    // 12: the entry labels fade on the selection's clock; the previous
    // selection's label stays up over the first half of the fade, the new
    // one's from the second half.
    const float tipTime = SettingsTooltip->TooltipFadeTime;
    const float tipAlpha = Curve(SettingsTooltip->TooltipFade, Z::Mathf::Clamp01(m_fSelectionTime / tipTime), 1.0f);
    const bool tipRamp = !CurveRGBA::IsNullOrEmpty(m_hTooltipRamp);
    const Z::Color tipColour = tipRamp ? m_hTooltipRamp->Evaluate(fr) : Z::Color();
    for (int32_t i = 0; i < count; ++i)
        if (Ref<MenuTextLabel> label = SettingsLabelOf(this, keys->get_Item(i)))
        {
            if (tipRamp)
                SetLabelColour(label.Get(), tipColour);
            label->SetAlpha(tipAlpha);
        }
    if (m_fSelectionTime < tipTime)
    {
        const int32_t shownKey = m_fSelectionTime > tipTime * 0.5f ? m_Selection : m_PreviousSelection;
        Ref<MenuTextLabel> shown = shownKey != 0 ? SettingsLabelOf(this, shownKey) : nullptr;
        if (shown == nullptr || !shown->get_gameObject()->get_activeSelf())
            for (int32_t i = 0; i < count; ++i)
                if (Ref<MenuTextLabel> label = SettingsLabelOf(this, keys->get_Item(i)))
                    SettingsSetActive(label.Get(), label == shown);
    }

    // 13: the camera leans in on a selection change.
    // From the screen's own size: a base taken on the carousel goes stale
    // when the screen changes size.
    if (m_hCamera != nullptr)
        m_hCamera->set_orthographicSize(
            OrthoSizeForScreen() + Curve(SettingsBasics->ButtonSelectionCamOrtho, Z::Mathf::Clamp01(m_fSelectionTime / SettingsBasics->SelectionChangeDuration), 0.0f));

    // 14: the column follows the selection.
    m_fSettingsColumnY += (baseY - m_fSettingsColumnY) * std::min(dt * kColumnFollow, 1.0f);
    if (column != nullptr)
    {
        Z::Vector3 p = column->m_hTransform->get_localPosition();
        p.y = m_fSettingsColumnY;
        column->m_hTransform->set_localPosition(p);
    }
    const float backdropY = m_fSettingsColumnY * 0.5f;
    SetBackdrops(PanelOf(this, kind).Get(), 1.0f, nullptr, &backdropY);

    // 15.
    if (kind == 5)
        UpdateGripChange(dt);

    // 16, 17: back starts the close (touch controls alone leave by the
    // closing entries); during a page switch it ends the switch first.
    if (touch && !m_PadWithTouch)
        return;
    if (back && (!blocked || m_SubmenuSkipped))
    {
        if (m_SwitchRunning)
            m_fSwitchTime = std::numeric_limits<float>::max();
        StartSettingsClose();
        m_SubmenuSkipped = false;
    }
}

void FrontEndController::StartSettingsClose()
{
    RestartSoundId(kSettingsBackSound);
    m_fCloseTime = 0.0f;
    m_Closing = true;
    m_RestartCloseClock = true;
}

void FrontEndController::ActivateSettingsEntry(int32_t key)
{
    switch (key)
    {
    case 12:
        if (Ref<OptionSelector> entry = SettingsEntryOf(this, 12); entry != nullptr)
            if (Ref<GameInput> input = Services::GetInput(); input != nullptr)
            {
                // Choices 0 to 4 preview levels 0, 1, 2, 0, 1; the others
                // level 2, no rumble.
                const int32_t c = entry->PendingValue();
                input->PreviewVibration(c >= 0 && c <= 4 ? c % 3 : 2);
            }
        break;
    case 14:
        m_fGripDelay = SettingsBasics->ChangeGripDelay;
        m_fGripFadeClock = SettingsBasics->ChangeGripFadeTime;
        break;
    case 15: m_SwitchRequested = true; break;
    case 19:
        m_ApplySettingsPending = true;
        StartSettingsClose();
        break;
    case 22:
        m_ApplyDisplayPending = true;
        StartSettingsClose();
        break;
    default: break;
    }
}

void FrontEndController::UpdateGripChange(float dt)
{
    const float fade = SettingsBasics->ChangeGripFadeTime;
    if (m_fGripShowTime >= 0.001f)
    {
        if (m_GripSwapPending)
        {
            m_GripSwapPending = false;
            // The third list's selection moves with its entries; this
            // list's, which shares the index, stays on its row.
            const int32_t selected = m_SelectedIndex;
            SetExtraEntryShown(GameInput::StubQueryC(0), kGripEntry);
            m_SelectedIndex = selected;
            // The carousels gave the choices their look this frame: the
            // list stays out for the swap rather than flashing in.
            SetSettingsListAlpha(1.0f - Z::Mathf::Clamp01(m_fGripFadeClock / fade));
            return;
        }
        m_fGripShowTime -= dt;
        m_fGripFadeClock -= dt;
        SetSettingsListAlpha(1.0f - Z::Mathf::Clamp01(m_fGripFadeClock / fade));
    }
    else if (m_fGripDelay >= 0.001f)
    {
        m_fGripDelay -= dt;
        m_fGripFadeClock -= dt;
        SetSettingsListAlpha(Z::Mathf::Clamp01(m_fGripFadeClock / fade));
        if (m_fGripDelay < 0.001f)
        {
            m_fGripShowTime = SettingsBasics->ChangeGripDelay;
            m_fGripFadeClock = fade;
            m_GripSwapPending = true;
        }
    }
}

void FrontEndController::SetSettingsListAlpha(float a)
{
    for (int32_t i = 0; i < m_SettingsKeys->get_Count(); ++i)
    {
        const int32_t key = m_SettingsKeys->get_Item(i);
        SettingsRowAlpha(this, key, a);
        if (Ref<MenuTextLabel> label = SettingsLabelOf(this, key))
            label->SetAlpha(a);
        if (Ref<MenuQuad> marker = SettingsMarkerOf(this, key))
            marker->SetAlphaA(a);
    }
    SetBackdrops(PanelOf(this, 5).Get(), a, nullptr, nullptr);
}

void FrontEndController::UpdateSettingsClose(int32_t kind, float dt)
{
    // 1, 2.
    Ref<IntList> keys = SettingsKeysOf(kind);
    const float d = SettingsClose->Duration, fr = SettingsFraction(m_fStateTime);
    const float before = m_fCloseTime;
    const bool end = m_ApplyCountdown >= 1 || (before <= d && before + dt > d);

    // 3.
    m_fCloseTime += dt;
    if (m_RestartCloseClock)
    {
        m_fCloseTime = 0.0f;
        m_RestartCloseClock = false;
    }

    // 4: the music fades in a tenth when the page is left, not on a switch.
    if (!m_SwitchRequested && m_State != 8)
        SetChannelVolume(kSettingsMusicEntry, 1.0f - Z::Mathf::Clamp01(m_fCloseTime / 0.1f));

    // 5: the rows fade out one after the other from the first.
    const float labelShare = SettingsClose->NotSelectedFadePercent;
    const float labelAlpha = labelShare > 0.0f ? 1.0f - Z::Mathf::Clamp01((m_fCloseTime - (d - d * labelShare)) / (d * labelShare)) : 0.0f;
    const int32_t n = keys->get_Count();
    const float f = 1.0f / float(n + 1);
    const Z::Color lit = Ramp(m_hSettingsSelectedRamp, fr, kSelectedFallback), plain = Ramp(m_hSettingsNotSelectedRamp, fr, kNotSelectedFallback);
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t key = keys->get_Item(i);
        const bool sel = key == m_Selection;
        const float p = sel ? SettingsClose->SelectedFadePercent : SettingsClose->NotSelectedFadePercent;
        const float q = p > 0.0f ? Z::Mathf::Clamp01((m_fCloseTime - (d - p * d)) / (p * d)) : 1.0f;
        const float a0 = 0.6f * f * float(n - 1 - i), w = 1.0f - q;
        const float a = end ? 0.0f : w < a0 ? 0.0f : Z::Mathf::Clamp01((w - a0) / f * 0.6f);
        // 5.2: the rows shrink or swell on the close's own curves.
        const float scale = Curve(sel ? SettingsClose->SelectedScale : SettingsClose->NotSelectedScale, m_fCloseTime / d, 1.0f);
        if (Ref<MenuTextLabel> text = LabelOf(this, key))
        {
            SetLabelColour(text.Get(), sel ? lit : plain);
            text->SetAlpha(a);
        }
        if (Ref<MenuQuad> sprite = SpriteOf(this, key))
            sprite->SetScale(scale);
        if (Ref<OptionSelector> entry = SettingsEntryOf(this, key))
            for (int32_t c = 0; c < entry->Count(); ++c)
            {
                const int32_t value = entry->ValueAt(c);
                if (Ref<MenuQuad> cs = SettingsChoiceSprite(this, value))
                    cs->SetScale(scale);
                Ref<MenuTextLabel> t = SettingsChoiceText(this, value);
                if (t == nullptr)
                    continue;
                const bool committed = value == entry->CommittedValue();
                SetLabelColour(t.Get(), committed && sel ? lit : plain);
                t->SetAlpha(committed ? a : entry->IsNearCommitted(value) ? a * SettingsBasics->NotSelectedOptionAlpha : 0.0f);
            }
        if (Ref<MenuQuad> marker = SettingsMarkerOf(this, key))
            marker->SetAlphaA(a);
        // 5.5: every tooltip fades over the last share of the close.
        if (Ref<MenuTextLabel> label = SettingsLabelOf(this, key))
            label->SetAlpha(labelAlpha);
    }
    // 6: the page's backdrops fade out toward the close's overlay colour.
    const Z::Color overlay = Ramp(m_hCloseOverlayRamp, m_fCloseTime / d, kClear);
    SetBackdrops(PanelOf(this, kind).Get(), 1.0f - Z::Mathf::Clamp01(m_fCloseTime / d), CurveRGBA::IsNullOrEmpty(m_hCloseOverlayRamp) ? nullptr : &overlay,
                 nullptr);

    // 7 to 9: the end of the close; a switch opens the display page.
    if (!end || (m_State != 7 && m_State != 8))
        return;
    if ((m_ApplySettingsPending || m_ApplyDisplayPending) && m_ApplyCountdown < 1)
        m_ApplyCountdown = kSettingsApplyFrames;
    if (!m_Closing)
        return OpenSettingsPage(6);

    // 10: the apply in the first frame after the end, the leave when the
    // countdown (or, without an apply, the end itself) is through.
    const int32_t c = m_ApplyCountdown;
    m_ApplyCountdown = c - 1;
    Ref<GameSessionState> session = Session();
    if (c == kSettingsApplyFrames - 1)
    {
        Ref<SaveData> save = Services::GetSaveData();
        if (m_ApplySettingsPending)
        {
            ApplySettingsList(m_SettingsKeys);
            if (session != nullptr)
                session->OnSettingsApplied();
            save->SaveAndSync();
            m_ApplySettingsPending = false;
            ++m_SettingsApplies;
        }
        if (m_ApplyDisplayPending)
        {
            ApplySettingsList(m_DisplayKeys);
            if (session != nullptr)
                session->OnDisplaySettingsApplied();
            save->SaveAndSync();
            m_ApplyDisplayPending = false;
            ++m_DisplayApplies;
        }
    }
    else if (c <= 1)
    {
        m_ApplyCountdown = -1;
        if (m_State == 8)
            OpenSettingsPage(5);
        else
            SetState(session != nullptr && session->IsInLevel() ? 2 : 1);
    }
}

void FrontEndController::AnimateSubmenuIn(int32_t screen, float t)
{
    const float bg = Curve(SettingsBasics->GoToSubmenuBGAlpha, t, Z::Mathf::Clamp01(t));
    const Z::Color overlay = Ramp(m_hSubmenuOverlayRamp, t, kClear);
    SetBackdrops(PanelOf(this, screen).Get(), bg, &overlay, nullptr);
    const float a = Curve(SettingsBasics->GoToSubmenuTextAlpha, t, Z::Mathf::Clamp01(t));
    if (m_Submenu == 7)
    {
        // The third page comes in whole: its sprites and texts on the text
        // curve, the selected entry swelling in on the transition's scale,
        // the others at rest on the selection curve's start.
        if (MenuGroup* panel = PanelOf(this, 7).Get())
        {
            for (int32_t i = 0; panel->m_hQuads != nullptr && i < panel->m_hQuads->get_Count(); ++i)
                if (MenuQuad* q = panel->m_hQuads->get_Item(i).Get(); IsMenuObjectAlive(q))
                    q->SetAlphaA(a);
            for (int32_t i = 0; panel->m_hLabels != nullptr && i < panel->m_hLabels->get_Count(); ++i)
                if (MenuTextLabel* l = panel->m_hLabels->get_Item(i).Get(); IsMenuObjectAlive(l))
                    l->SetAlpha(a);
        }
        for (int32_t i = 0; i < m_ExtraSettingsKeys->get_Count(); ++i)
        {
            const int32_t key = m_ExtraSettingsKeys->get_Item(i);
            const float scale = key == m_Selection ? Curve(SettingsBasics->ButtonTransitionInScale, t, 1.0f) : Curve(SettingsBasics->ButtonSelectionScale, 0.0f, 1.0f);
            if (Ref<MenuQuad> sprite = SpriteOf(this, key))
                sprite->SetScale(scale);
            if (Ref<OptionSelector> entry = SettingsEntryOf(this, key))
                for (int32_t c = 0; c < entry->Count(); ++c)
                    if (Ref<MenuQuad> cs = SettingsChoiceSprite(this, entry->ValueAt(c)))
                        cs->SetScale(scale);
        }
        return;
    }
    if (m_Submenu != 5)
        return;
    // Rows appear one after the other from the first.
    Ref<IntList> keys = screen == 5 ? m_SettingsKeys : m_DisplayKeys;
    const int32_t n = keys->get_Count();
    const float f = 1.0f / float(n + 1);
    for (int32_t i = 0; i < n; ++i)
    {
        const float o = 0.6f * f * float(i);
        const float c = a < o ? 0.0f : Z::Mathf::Clamp01((a - o) / f * 0.6f);
        SettingsRowAlpha(this, keys->get_Item(i), c);
        if (Ref<MenuQuad> marker = SettingsMarkerOf(this, keys->get_Item(i)))
            marker->SetAlphaA(c);
    }
}

void FrontEndController::ApplySettingsList(Ref<IntList> keys)
{
    for (int32_t i = 0; i < keys->get_Count(); ++i)
        ApplySettingsEntry(keys->get_Item(i));
}

void FrontEndController::ApplySettingsEntry(int32_t key)
{
    Ref<SaveData> save = Services::GetSaveData();
    if (key == 20)
    {
        save->SetValue(kSettingsResolutionValue, m_ResolutionIndex);
        return;
    }
    Ref<OptionSelector> entry = SettingsEntryOf(this, key);
    if (entry == nullptr || entry->Count() == 0)
        return;
    const int32_t c = entry->CommittedValue();
    switch (key)
    {
    case 12:
        if (c >= 0 && c <= 5)
            save->SetValue(kSettingsRumbleValue, c % 3);
        break;
    case 13:
        if (c == 6 || c == 7)
            save->SetValue(kSettingsTouchValue, c == 6 ? 2 : 3);
        break;
    case 16: save->SetValue(kSettingsSkipValue, c == 10 ? 0 : 1); break;
    case 17: save->SetValue(kSettingsMuteValue, c == 12 ? 0 : 1); break;
    case 18:
        if (c >= 14 && c <= 31)
        {
            const int32_t language = c == 14 ? 0 : c - 12;
            save->SetValue(kSettingsLanguageValue, language);
            if (Ref<Localization> l = Services::GetLocalization(); l != nullptr)
                l->SetLanguage(language, false);
        }
        break;
    case 21: save->SetValue(kSettingsFullScreenValue, c == 38 ? 1 : 0); break;
    default: break;
    }
}
}  // namespace Game
