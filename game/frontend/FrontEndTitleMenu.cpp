// The title page's option wheel: the stick moves the target option one
// slot at a time (once a fifth of a second while held, at once after a new
// push), the options slide between the wheel's five slots, and confirming
// starts one of the two song sets or opens a submenu.
#include <cmath>

#include "game/frontend/FrontEndController.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/menu/LayeredMenuItem.h"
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
// Sound entries (sound ids, not channels): an option move, a button
// selection move, the start of play.
constexpr int32_t kSndTitleOption = 29, kSndMenuMove = 15, kSndTitleStart = 41;
// Save value that ChooseHomeOption reads for option 3: above zero it opens submenu 13, otherwise
// submenu 18.
constexpr int32_t kSignWheelValue = 17;
constexpr int32_t kSlots = 5;
// Slot 2 is the centre, where the committed option rests, and a higher slot sits lower on the
// page. The x of zero is a placeholder, since PlaceTitleOption overwrites it with the caller's
// offset.
const Z::Vector3 kSlotPositions[kSlots] = {{0.0f, -210.0f, 0.0f}, {0.0f, -260.0f, 0.0f}, {0.0f, -318.0f, 0.0f}, {0.0f, -376.0f, 0.0f}, {0.0f, -426.0f, 0.0f}};
const Z::Vector3 kSlotScales[kSlots] = {{0.3f, 0.3f, 1.0f}, {0.6f, 0.6f, 1.0f}, {1.0f, 1.0f, 1.0f}, {0.6f, 0.6f, 1.0f}, {0.3f, 0.3f, 1.0f}};
// The outer slots show their option faintly, the middle one fully.
const float kSlotAlphas[kSlots] = {0.25f, 0.6f, 1.0f, 0.6f, 0.25f};


// The remainder of a negative number is negative in C++, so count is added and the remainder taken
// again. With a count of 5, -1 gives 4 and 5 gives 0. An empty list gives 0 instead of dividing by
// zero.
int32_t Wrap(int32_t v, int32_t count)
{
    return count > 0 ? ((v % count) + count) % count : 0;
}
}  // namespace

// Blends position, scale and alpha from slot sa to slot sb at t. Halfway from slot 3 to slot 2
// this gives y -347, scale 0.8 and alpha 0.8, before the page's alpha is multiplied in. Node and
// text are tested separately, so either may be missing.
void FrontEndController::PlaceTitleOption(MenuTextLabel* text, Z::Transform* node, int32_t sa, int32_t sb, float t, float x, float alpha)
{
    // The caller passes slots outside the wheel for options too far from the cursor. Nothing is
    // written for them here, so the caller has to hide their text itself.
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

// Lays out one menu page from the two cursors: c is the committed option, g the target, and they
// differ only while a move is under way. Positions are rebuilt from the timers on each call, so
// calling it again with unchanged timers and cursors gives the same layout.
void FrontEndController::AnimateTitleMenuPage(int32_t page, float alpha, float offset)
{
    MenuSlot* slot = (*m_hTitleMenuPages)[page].Get();
    if (slot == nullptr || slot->m_hOptionTexts == nullptr)
        return;
    const int32_t count = slot->m_hOptionTexts->get_Count();
    const int32_t c = m_TitleMenuCursor[0], g = m_TitleMenuCursor[1];
    const float R = TitlescreenMenu->OptionChangeTime;
    // A change time of zero counts as a finished move, which also avoids the division.
    const float raw = R > 0.0f ? m_fSelectionTime / R : 1.0f;
    const float p = MenuScreens::Curve(TitlescreenMenu->OptionChangeTransition, raw, Z::Mathf::Clamp01(raw));
    // The sign gives the slide's direction. It relies on g being left unwrapped during a move:
    // from option 0 upwards g is -1, so s is -1. A g already wrapped to 4 would slide the wheel
    // the other way.
    const int32_t s = g > c ? 1 : g < c ? -1 : 0;
    const bool leaving = m_TransitionKind == 1 || m_TransitionKind == 3 || page == m_TitleMenuPreviousPage;
    // On a first start the unlock queue's timer drives the wipe as well, so the texts fade in step
    // with it.
    const float clock = m_UnlockQueuePending ? m_fUnlockQueueTimer : m_fTransitionTime;
    // Options that were not chosen are gone after 0.3 of the clock; at 0.15 they stand at half
    // their alpha.
    const float k = Z::Mathf::Clamp01(clock / 0.3f);
    // The chosen option's colour in a wipe into a submenu runs on the wipe's
    // own clock, even while the unlock queue holds the other texts' clock.
    const float kTarget = Z::Mathf::Clamp01(m_fTransitionTime / 0.3f);
    // The fraction of the state time runs through the highlight ramp once per unit and then starts
    // over: 2.75 reads the ramp at 0.75.
    const float fr = m_fStateTime - std::floor(m_fStateTime);
    for (int32_t i = 0; i < count; ++i)
    {
        MenuTextLabel* text = slot->m_hOptionTexts->get_Item(i).Get();
        SceneNode* node = i < slot->m_hOptionNodes->get_Count() ? slot->m_hOptionNodes->get_Item(i).Get() : nullptr;
        // Distance from the committed option, zero being the centre slot.
        int32_t d = i - c;
        // The last option is the upper neighbour of the first. With five options and c at 0,
        // option 4 has d = 4, which becomes -1 and lands in slot 1.
        if (d >= count - 1)
            d -= count;
        // The same fold at the other end: with c at 4, option 0 has d = -4, which becomes 1 and
        // lands in slot 3.
        if (d <= 1 - count)
            d += count;
        // The target slot is one lower in number when moving to a later option and one higher when
        // moving to an earlier one. The modulo can send an outer option across the wheel, but
        // options two or more away get alpha zero below unless the page is leaving.
        PlaceTitleOption(text, node != nullptr ? node->m_hTransform.Get() : nullptr, d + 2, (d + 2 - s + kSlots) % kSlots, p, offset, alpha);
        if (!IsMenuObjectAlive(text))
            continue;
        if (leaving)
        {
            // The target counts as chosen, not the committed option, because a confirm may arrive
            // in the middle of a move.
            if (i == Wrap(g, count))
            {
                // The chosen option stays while the others fade; its
                // highlight eases back to its own colour as a wipe into play
                // or a submenu runs.
                if (m_hTitleOptionRamp != nullptr)
                {
                    Z::Color colour = m_hTitleOptionRamp->Evaluate(fr);
                    if (m_TransitionKind == 3 || m_TransitionKind == 1)
                        colour = Z::Color::Lerp(colour, text->m_baseColor, m_TransitionKind == 3 ? kTarget : k);
                    text->SetColor(colour.r, colour.g, colour.b, colour.a);
                }
                text->SetAlpha(text->GetAlpha() * alpha);
            }
            else
                text->SetAlpha((1.0f - k) * text->GetAlpha() * alpha);
        }
        else if (d == 0 && m_hTitleOptionRamp != nullptr)
        {
            // The highlight leaves the committed option over a move.
            Z::Color colour = m_hTitleOptionRamp->Evaluate(fr);
            // The colour follows the slide's own progress p, so the highlight is gone when the
            // option reaches its neighbouring slot.
            if (g != c)
                colour = Z::Color::Lerp(colour, text->m_baseColor, p);
            text->SetColor(colour.r, colour.g, colour.b, colour.a);
            text->SetAlpha(text->GetAlpha() * alpha);
        }
        else if (std::abs(d) >= 2)
            text->SetAlpha(0.0f);
        else
            text->SetAlpha(text->GetAlpha() * alpha);
    }
    // The spare text stands in for the option entering the wheel, since the real one is two away
    // and hidden. It slides from slot 4 to 3 on a move to a later option and from slot 0 to 1 on a
    // move to an earlier one, and is hidden at rest.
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

// Starts whatever the target cursor points at. A missing or empty page has a count of zero and
// nothing happens.
void FrontEndController::ChooseTitleOption()
{
    MenuSlot* slot = m_hTitleMenuPages != nullptr ? (*m_hTitleMenuPages)[m_TitleMenuPage].Get() : nullptr;
    const int32_t count = slot != nullptr && slot->m_hOptionTexts != nullptr ? slot->m_hOptionTexts->get_Count() : 0;
    if (count > 0)
        ChooseHomeOption(Wrap(m_TitleMenuCursor[1], count));
}

// Shared by the wheel and the touch buttons, so both lead to the same places. The mode fields must
// be set before RunTransition, which reads them at once to pick the submenu's panel or the start
// page.
void FrontEndController::ChooseHomeOption(int32_t option)
{
    switch (option)
    {
    case 0:
        m_Submenu = 5;
        RunTransition(3);
        break;
    case 1:
    case 2:
        // Options 1 and 2 differ only in this flag; the start page of the transition depends on
        // it.
        m_SecondSet = option == 2;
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

// Puts the wheel at rest on option 1 and hides the menu pages until the next step gives the
// current one its alpha.
void FrontEndController::ResetTitleMenu()
{
    m_TitleMenuCursor[0] = m_TitleMenuCursor[1] = 1;
    // Starting the clock past the out duration keeps StepTitleWheel from treating the menu as busy
    // after a reset.
    m_fTitleMenuTime = TitlescreenMenu->CarouselTransitionOutDuration + TitlescreenMenu->CarouselTransitionInDuration;
    if (m_hTitleMenuPages == nullptr)
        return;
    for (int32_t i = 0; i < m_hTitleMenuPages->get_Length(); ++i)
    {
        AnimateTitleMenuPage(i, 0.0f, 0.0f);
        if (MenuSlot* slot = (*m_hTitleMenuPages)[i].Get(); slot != nullptr && IsMenuObjectAlive(slot->m_hSpareText.Get()))
            slot->m_hSpareText->SetText(rt::NewString(""));
    }
}

void FrontEndController::UpdateTitleMenu(float dt)
{
    StepTitleMenu(dt, ReadMenuInput());
}

// Takes the readings as a parameter, so the step itself does not poll input. The clock advances
// even when there are no pages.
void FrontEndController::StepTitleMenu(float dt, const MenuReadings& in)
{
    m_fTitleMenuTime += dt;
    if (m_hTitleMenuPages == nullptr)
        return;
    if (in.touch)
        StepTitleButtons(dt, in);
    else
        StepTitleWheel(dt, in);
}

// One frame of the wheel: commit or start a move, lay out the pages, then handle a confirm. A move
// can start while transitions 2, 4 and 9 bring the title in, but a confirm needs transition 0.
void FrontEndController::StepTitleWheel(float dt, const MenuReadings& in)
{
    (void)dt;
    MenuSlot* slot = (*m_hTitleMenuPages)[m_TitleMenuPage].Get();
    const int32_t count = slot != nullptr && slot->m_hOptionTexts != nullptr ? slot->m_hOptionTexts->get_Count() : 0;
    int32_t& c = m_TitleMenuCursor[0];
    int32_t& g = m_TitleMenuCursor[1];
    const float R = TitlescreenMenu->OptionChangeTime;
    // Centring the stick re-arms the quick first move. The push threshold is 0.4, so a stick
    // resting between 0.3 and 0.4 neither re-arms nor moves.
    if (std::fabs(in.h) < 0.3f && std::fabs(in.v) < 0.3f)
        m_fRepeatTime = 0.0f;
    bool busy = m_IsIdleFading;
    if (!busy)
        busy = (m_TransitionKind != 0 && m_TransitionKind != 2 && m_TransitionKind != 4 && m_TransitionKind != 9) ||
               m_fTitleMenuTime < TitlescreenMenu->CarouselTransitionOutDuration;
    // A held stick moves once per option time; a new push moves as soon as
    // it has been held a moment.
    if (!busy && !m_TitleMenuConfirmLatch && count > 0 && (m_fSelectionTime > R || (m_fRepeatTime > 0.04f && m_fRepeatTime < R)))
    {
        // The previous move is committed only here, when the next one may begin. With five
        // options, c = 4 and g = 5 both become 0. The layout does not jump after a finished slide,
        // because the old target slots are the new rest slots.
        if (c != g)
            c = g = Wrap(g, count);
        const int32_t direction = in.v > 0.4f ? -1 : in.v < -0.4f ? 1 : 0;
        if (direction != 0)
        {
            // Restarts the slide, whose progress is this time divided by the option time.
            m_fSelectionTime = 0.0f;
            // Setting the repeat time to R closes the quick path, so a stick that stays held waits
            // for the full option time.
            m_fRepeatTime = R;
            // Left unwrapped on purpose: AnimateTitleMenuPage takes the direction from comparing g
            // with c.
            g = c + direction;
            // The entering option is two steps from c in the direction of the move. With five
            // options, c = 1 and direction 1, the sum is 8 and wraps to 3.
            if (IsMenuObjectAlive(slot->m_hSpareText.Get()))
                if (MenuTextLabel* from = slot->m_hOptionTexts->get_Item(Wrap(count + 2 * direction + c, count)).Get(); IsMenuObjectAlive(from))
                    slot->m_hSpareText->SetText(from->m_hSourceText);
            RestartSoundId(kSndTitleOption);
        }
    }
    float a = 1.0f;
    const float x = m_fTransitionDuration > 0.0f ? m_fTransitionTime / m_fTransitionDuration : 1.0f;
    if (m_IsIdleFading)
    {
        // The page fades first; the menu follows the page's own alpha.
        ApplyTitleIdleFade();
        a = IdleTitleAlpha != nullptr ? IdleTitleAlpha->Evaluate(m_fIdleFade) : 1.0f;
    }
    else if (m_TransitionKind == 4 && TitleScreenFromSubmenu->TextAlpha != nullptr)
        a = TitleScreenFromSubmenu->TextAlpha->Evaluate(x);
    else if (m_TransitionKind == 2 && ReturnToTitleScreen->TextAlpha != nullptr)
        a = ReturnToTitleScreen->TextAlpha->Evaluate(x);
    // Other pages are still laid out, but at alpha zero.
    for (int32_t i = 0; i < m_hTitleMenuPages->get_Length(); ++i)
        AnimateTitleMenuPage(i, i == m_TitleMenuPage ? a : 0.0f, 0.0f);
    // A latched confirm is dropped during a transition, so it cannot fire once the title is back.
    // While the menu is merely busy the latch survives and acts on the first free frame.
    if (m_TransitionKind != 0)
    {
        m_TitleMenuConfirmLatch = false;
        return;
    }
    if (!busy && (in.confirm || m_TitleMenuConfirmLatch))
    {
        m_TitleMenuConfirmLatch = false;
        g = Wrap(g, count);
        ChooseTitleOption();
    }
}

namespace
{
// The home option each pad selection stands for, and the pad's walk over
// the two-by-two grid (bottom row 1 0, top row 2 3) beyond 0.7 of a stick.
constexpr int32_t kSelectionOption[4] = {1, 3, 0, 2};
constexpr float kWalkThreshold = 0.7f, kWalkDelay = 0.2f;

// Returns the neighbour in the pushed direction, or the same selection at an edge or below the
// threshold. The horizontal test comes first: from 0, a push left and up goes to 1, not 3.
int32_t WalkSelection(int32_t from, float h, float v)
{
    switch (from)
    {
    case 0:
        return h < -kWalkThreshold ? 1 : v > kWalkThreshold ? 3 : 0;
    case 1:
        return h > kWalkThreshold ? 0 : v > kWalkThreshold ? 2 : 1;
    case 2:
        return h > kWalkThreshold ? 3 : v < -kWalkThreshold ? 1 : 2;
    case 3:
        return h < -kWalkThreshold ? 2 : v < -kWalkThreshold ? 0 : 3;
    default:
        return from;
    }
}
}  // namespace

// One frame of the touch layout, where a pad may also walk the buttons. Three numberings meet
// here: button, pad selection and home option.
void FrontEndController::StepTitleButtons(float dt, const MenuReadings& in)
{
    // The buttons' areas and entries, by button number.
    Z::Rect rects[4];
    MenuHitRect* entries[4] = {};
    for (int32_t b = 0; b < 4; ++b)
    {
        if (m_hTitleButtons != nullptr)
            if (MenuQuad* sprite = (*m_hTitleButtons)[b].Get(); IsMenuObjectAlive(sprite))
                sprite->GetScreenRect(&rects[b]);
        const int32_t index = m_TitleButtonIndex != nullptr ? (*m_TitleButtonIndex)[b] : -1;
        if (index >= 0 && m_hTouchButtons != nullptr && index < m_hTouchButtons->get_Count())
            entries[b] = m_hTouchButtons->get_Item(index).Get();
    }
    // Selection s stands on button kSelectionButton[s].
    static constexpr int32_t kSelectionButton[4] = {3, 0, 2, 1};
    // Stays false while a button is held down, so a finger on one button and a pad confirm on
    // another cannot both count.
    bool padConfirm = false;
    if (m_PadWithTouch)
    {
        // A pressed button takes over the pad's selection, so walking continues from where the
        // finger was.
        int32_t pressed = -1;
        for (int32_t sel = 0; sel < 4 && pressed < 0; ++sel)
            if (MenuHitRect* e = entries[kSelectionButton[sel]]; e != nullptr && e->m_Pressed)
                pressed = sel;
        if (pressed >= 0)
            m_TitleButtonSelection = pressed;
        else
        {
            m_fTitleButtonTime += dt;
            // The timer restarts only on a real change, so a held stick steps once per delay while
            // a push after a pause moves at once. Transitions 1 and 3 freeze the selection.
            if (m_fTitleButtonTime > kWalkDelay && m_TransitionKind != 1 && m_TransitionKind != 3)
            {
                const int32_t next = WalkSelection(m_TitleButtonSelection, in.h, in.v);
                if (next != m_TitleButtonSelection)
                {
                    m_TitleButtonSelection = next;
                    m_fTitleButtonTime = 0.0f;
                    RestartSoundId(kSndMenuMove);
                }
            }
            if (MenuHitRect* e = entries[kSelectionButton[m_TitleButtonSelection]]; e != nullptr && IsMenuObjectAlive(e->m_hText.Get()))
            {
                const Z::Color tint = MenuScreens::Ramp(m_hSelectedRamp, m_fStateTime - std::floor(m_fStateTime), MenuScreens::kSelectedFallback);
                e->m_hText->SetTint(tint.r, tint.g, tint.b, tint.a);
            }
            padConfirm = in.confirm;
        }
    }
    // No button can be chosen during a transition, but the idle fade still has to be applied.
    if (m_TransitionKind != 0)
    {
        if (m_IsIdleFading)
            ApplyTitleIdleFade();
        return;
    }
    // An area without size, such as that of a missing sprite, cannot be tapped.
    const auto tapped = [&](int32_t b) { return in.releasedIn && rects[b].m_Width > 0.0f && rects[b].m_Height > 0.0f && in.releasedIn(rects[b]); };
    const auto chosen = [&](int32_t button, int32_t selection) { return tapped(button) || (padConfirm && m_TitleButtonSelection == selection); };
    // First match wins, button by button in the order 0, 2, 3, 1.
    for (int32_t b : {0, 2, 3, 1})
    {
        int32_t sel = 0;
        // Inverts kSelectionButton. The search ends because the table holds each of 0 to 3 once:
        // button 0 is found at selection 1, which stands for home option 3.
        while (kSelectionButton[sel] != b)
            ++sel;
        if (chosen(b, sel))
        {
            ChooseHomeOption(kSelectionOption[sel]);
            break;
        }
    }
    if (m_IsIdleFading)
        ApplyTitleIdleFade();
}

// Writes the idle fade's looks to the splash and to page 0. The wheel evaluates the same title
// alpha curve for its own texts, which keeps the two in step.
void FrontEndController::ApplyTitleIdleFade()
{
    const float f = m_fIdleFade;
    // A missing curve leaves its part at full strength.
    const auto eval = [f](const Ref<Z::AnimationCurve>& curve) { return curve != nullptr ? curve->Evaluate(f) : 1.0f; };
    const float splashFade = eval(IdleSplashFade), backdropFade = eval(IdleBackdropFade), titleAlpha = eval(IdleTitleAlpha);
    if (m_hSplashRenderers != nullptr)
    {
        const Ref<System::String> fade = rt::NewString(kSplashAlpha), colour = rt::NewString(kSplashColour);
        const Z::Color c = MenuScreens::Ramp(m_hIdleSplashRamp, f, Z::Color(1.0f, 1.0f, 1.0f, 1.0f));
        for (int32_t i = 0; i < m_hSplashRenderers->get_Count(); ++i)
            if (Z::Renderer* r = m_hSplashRenderers->get_Item(i).Get(); IsMenuObjectAlive(r))
                if (Ref<Z::Material> m = r->get_sharedMaterial(); m != nullptr)
                    m->SetFloat(fade, splashFade), m->SetColor(colour, c);
    }
    // The title is the first entry of the page list; without it only the splash is changed.
    MenuPage* title = m_hPages != nullptr && m_hPages->get_Count() > 0 ? m_hPages->get_Item(0).Get() : nullptr;
    if (title == nullptr)
        return;
    for (int32_t i = 0; title->m_hLayeredItems != nullptr && i < title->m_hLayeredItems->get_Count(); ++i)
        if (LayeredMenuItem* b = title->m_hLayeredItems->get_Item(i).Get(); IsMenuObjectAlive(b))
            b->SetGlow(backdropFade);
    for (int32_t i = 0; title->m_hLabels != nullptr && i < title->m_hLabels->get_Count(); ++i)
        if (MenuTextLabel* t = title->m_hLabels->get_Item(i).Get(); IsMenuObjectAlive(t))
            t->SetAlpha(titleAlpha);
    for (int32_t i = 0; title->m_hQuads != nullptr && i < title->m_hQuads->get_Count(); ++i)
        if (MenuQuad* q = title->m_hQuads->get_Item(i).Get(); IsMenuObjectAlive(q))
            q->SetAlphaA(titleAlpha);
}
}  // namespace Game
