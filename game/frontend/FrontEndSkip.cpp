// The skip dialog (state 6) before a level's intro: its music on its beat,
// the two lines revealed and then options 4 to 6, the selection by stick,
// pad, swipes and touches, and the close that leaves to state 0.
#include <algorithm>
#include <cmath>

#include "game/flow/GameSessionState.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/frontend/MenuBeatClock.h"
#include "game/scene/SceneNode.h"
#include "game/services/SaveData.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;
using namespace MenuScreens;

namespace
{
// Sound entries: the dialog music's channel, the move sound, the confirm
// sounds (skip; the other two) and the two cues of the first showing.
constexpr int32_t kSkipMusicEntry = 0, kSkipMoveSoundEntry = 15, kSkipConfirmEntry = 24, kContinueConfirmEntry = 25, kTextCueEntry = 26,
                  kPromptCueEntry = 27;
// Option ids serve as label ids and as sprite ids alike, next to labels 2 and 3 for the two lines.
// The screen number is also 4 but picks the panel, so it must not be swapped with the first
// option.
constexpr int32_t kFirstOption = 4, kLastOption = 6, kSkipDialogScreen = 4;
// Save value 7, which option 6 sets: while it is 1 no run counts as a
// struggle, so the dialog is not offered again.
constexpr int32_t kNeverAskValue = 7;
// The first showing's prompt waits 2.5 s after the text cue.
constexpr float kPromptDelay = 2.5f;
// Share of the remaining distance the box covers per second of dt. At dt = 1/60 it closes 24/60 =
// 0.4 of the gap, and from dt = 1/24 upwards the share is capped at 1 and the box lands on its
// target.
constexpr float kBoxStep = 24.0f;
}  // namespace

// True from entering state 6 until a choice has been made and its transition delay has run out.
// Option 4 has its own delay and options 5 and 6 share the other. The comparison includes
// equality, so even a delay of 0 stays busy while the choice time is still 0.
bool FrontEndController::IsSkipDialogBusy()
{
    if (m_State != 6)
        return false;
    if (m_SkipChoice == 0)
        return true;
    return m_fSkipChoiceTime <= (m_SkipChoice == kFirstOption ? SkipOutro->GameTransitionDelaySkip : SkipOutro->GameTransitionDelayContinue);
}

// Runs one step of the open dialog. Music and lines come first because they go on during the
// close, which then branches off to StepSkipClosing. The later blocks share this step's values:
// the fade r gates input, input settles m_Selection, and the looks and the box read it.
void FrontEndController::StepSkipDialog(float dt, const MenuReadings& in)
{
    MenuGroup* panel = PanelOf(this, kSkipDialogScreen).Get();
    const float dIn = SkipIntro->Duration;

    // 1: the music on its beat.
    float pulse4 = 0.0f, pulse8 = 0.0f;
    StepMenuMusic(kSkipMusicEntry, SkipTempo, panel, dt, &pulse4, &pulse8);

    // 2: the lines.  Seen before, the dialog opens 1.5 s before its intro
    // ends and the lines follow almost at once.
    Ref<MenuTextLabel> line2 = LabelOf(this, 2), line3 = LabelOf(this, 3);
    bool reveal2, reveal3;
    if (m_SkipSeenBefore)
    {
        m_fStateTime = std::max(m_fStateTime, dIn - 1.5f);
        if (m_fStateTime > dIn - 0.5f && m_SkipPromptSoundPending)
        {
            m_SkipPromptSoundPending = false;
            RestartSoundId(kPromptCueEntry);
        }
        reveal2 = m_fStateTime > dIn - 0.75f;
        reveal3 = line2 == nullptr || line2->IsRevealInDone(0.0f);
    }
    else
    {
        if (m_fStateTime > SkipIntro->TextDelay)
        {
            if (m_SkipTextSoundPending)
            {
                // The flag is cleared along with the cue because this branch is entered on every
                // later step as well.
                m_SkipTextSoundPending = false;
                RestartSoundId(kTextCueEntry);
            }
            // This clock runs only once TextDelay has passed, so the prompt delay counts from the
            // text cue and not from the start of the state.
            m_fSkipTextTime += dt;
            if (m_fSkipTextTime > kPromptDelay && m_SkipPromptSoundPending)
            {
                m_SkipPromptSoundPending = false;
                RestartSoundId(kPromptCueEntry);
            }
        }
        reveal2 = m_fStateTime > SkipIntro->TextDelay;
        reveal3 = (line2 == nullptr || line2->IsRevealInDone(0.0f)) && m_fSkipTextTime > kPromptDelay;
    }
    if (line2 != nullptr)
        line2->Animate(reveal2, m_SkipClosing, dt, 1.0f);
    if (line3 != nullptr)
        line3->Animate(reveal3 && reveal2, m_SkipClosing, dt, 1.0f);

    const float t = m_fStateTime;
    // Fraction of the current second, used to loop the colour ramps: t = 3.25 gives 0.25. The
    // close receives it too, so the chosen option's colour cycle does not jump.
    const float w = t - std::floor(t);
    // 3: the close.
    if (m_SkipClosing)
        return StepSkipClosing(dt, w);

    // 4: backdrop and music come in.
    auto setMusic = [&](float v) {
        m_fSkipMusicVolume = v;
        SetChannelVolume(kSkipMusicEntry, v);
    };
    if (m_SkipSeenBefore)
    {
        // Spans the 1.5 s left after the jump: for an intro of 4 s, t = 2.5 gives 0, 3.25 gives
        // 0.5 and 4 gives 1. The music below uses twice the slope and is full after 0.5 s.
        const float u = Z::Mathf::Clamp01((t - dIn + 1.5f) / 1.5f);
        const Z::Color c = Ramp(m_hSkipIntroOverlayRamp, u, kClear);
        SetBackdrops(panel, Curve(SkipIntro->BGAlpha, u, u), &c, nullptr);
        setMusic(Z::Mathf::Clamp01((t - dIn + 1.5f) * 2.0f));
    }
    else
    {
        const float u = t / std::max(dIn, 1e-6f);
        const Z::Color c = Ramp(m_hSkipIntroOverlayRamp, u, kClear);
        SetBackdrops(panel, Curve(SkipIntro->BGAlpha, u, Z::Mathf::Clamp01(u)), &c, nullptr);
        setMusic(Curve(SkipIntro->MusicVolumeFadeIn, u, Z::Mathf::Clamp01(u)));
    }

    // 5: the options fade in from half a second before line 3 is shown.
    const float over = line3 != nullptr ? line3->RevealInOvershoot(-0.5f) : 1.0f;
    const float r = Z::Mathf::Clamp01(over / std::max(SkipIntro->MenuOptionsFadeTime, 1e-6f));
    m_fSkipOptionsFade = r;
    for (int32_t id = kFirstOption; id <= kLastOption; ++id)
        if (Ref<MenuTextLabel> label = LabelOf(this, id))
            label->SetAlpha(r);
    if (m_hSkipExtras != nullptr)
        for (int32_t i = 0; i < m_hSkipExtras->get_Count(); ++i)
            if (MenuQuad* q = m_hSkipExtras->get_Item(i).Get(); IsMenuObjectAlive(q))
                q->SetAlphaA(r);

    // 6: the stick.
    const bool touch = in.touch;
    // While touch is in use, stick and confirm count only if m_PadWithTouch is set. Otherwise the
    // axes read as 0, which also clears the repeat time below.
    const bool padReads = !touch || m_PadWithTouch;
    const float h = padReads ? in.h : 0.0f, v = padReads ? in.v : 0.0f;
    // Both axes must be at rest before the wait set by the last move is dropped.
    if (std::fabs(v) < kRestAxis && std::fabs(h) < kRestAxis)
        m_fRepeatTime = 0.0f;

    // 7: moves once the options are in; no wrap.
    const bool blocked = r < 1.0f || m_SkipChoice != 0;
    if (!blocked && MenuMoveAllowed(SkipShared->SelectionChangeCooldown))
    {
        int32_t next = m_Selection;
        if ((v > kMoveAxis || in.swipeUp) && m_Selection != kFirstOption)
            next = m_Selection - 1;
        else if ((v < -kMoveAxis || in.swipeDown) && m_Selection != kLastOption)
            next = m_Selection + 1;
        // At either end next stays equal to the selection, so a push against the edge plays no
        // sound and starts no cooldown.
        if (next != m_Selection)
        {
            m_PreviousSelection = m_Selection;
            m_Selection = next;
            m_fSelectionTime = 0.0f;
            m_fRepeatTime = SkipShared->SelectionChangeCooldown;
            RestartSoundId(kSkipMoveSoundEntry);
        }
    }

    // 8: touches select the label held.
    auto labelRect = [&](int32_t id, Z::Rect* rect) {
        Ref<MenuTextLabel> label = LabelOf(this, id);
        return label != nullptr && label->GetScreenRect(rect, 2, 0.0f, 0.0f);
    };
    // Comes after the moves and before the choice, so a release below is tested against the label
    // selected by now.
    if (touch && !blocked)
        SelectHeldLabel(kFirstOption, kLastOption, in, false);

    // 9: the box's target.
    const float target = touch ? 0.0f : 24.0f * static_cast<float>(m_Selection - 5);

    // 10: the choice.
    if (!blocked)
    {
        Z::Rect rect;
        bool chosen = padReads && in.confirm;
        // The release handler may be unset, so it is tested before the call. Only a release inside
        // the selected label's rectangle chooses.
        if (!chosen && touch && in.releasedIn && labelRect(m_Selection, &rect))
            chosen = in.releasedIn(rect);
        if (chosen)
        {
            m_SkipChoice = m_Selection;
            m_fSelectionTime = SkipShared->SelectionChangeDuration;
            // Puts the box on its target at once, since the close no longer moves it: -24 for
            // option 4, 0 for 5, 24 for 6, and 0 with touch.
            m_fSkipBoxY = target;
            for (int32_t entry : {kSkipConfirmEntry, kContinueConfirmEntry})
                if (Ref<SoundChannelManager> ch = Channels(); ch != nullptr && (*m_Sounds)[entry] > 0)
                    ch->StopSound((*m_Sounds)[entry], nullptr);
            RestartSoundId(m_SkipChoice == kFirstOption ? kSkipConfirmEntry : kContinueConfirmEntry);
        }
    }

    // 11, 12: the options' look.
    const bool lit = !touch || m_TouchOnItem || m_PadWithTouch;
    const Z::Color selected = Ramp(m_hSkipSelectedRamp, w, kSelectedFallback), notSelected = Ramp(m_hSkipNotSelectedRamp, w, kNotSelectedFallback);
    // The scale curve's first key is the resting size, from which the growth is measured for
    // touch.
    const float growthBase = PauseBasics->ButtonSelectionScaleShared != nullptr && PauseBasics->ButtonSelectionScaleShared->get_length() > 0
                                 ? PauseBasics->ButtonSelectionScaleShared->GetKey(0).m_Value
                                 : 1.0f;
    const float step = dt / std::max(SkipShared->SelectionChangeDuration, 1e-6f);
    for (int32_t id = kFirstOption; id <= kLastOption; ++id)
    {
        SetLabelColour(LabelOf(this, id).Get(), id == m_Selection && lit ? selected : notSelected);
        Ref<MenuQuad> q = SpriteOf(this, id);
        if (q == nullptr)
            continue;
        const bool grows = id == m_Selection && (!touch || m_TouchOnItem);
        // The selected sprite's progress runs up and the others run back down at the same rate, so
        // a deselected option shrinks along the same curve. A dt of 0.02 with a duration of 0.2
        // moves it by 0.1.
        const float timer = q->AdvanceProgress(grows ? step : -step);
        float s = Curve(PauseBasics->ButtonSelectionScaleShared, timer, 1.0f);
        // Touch halves the growth only, not the whole scale: base 1.0 and s = 1.2 give 1.1.
        if (touch)
            s = growthBase + (s - growthBase) * 0.5f;
        q->SetScale(Curve(SettingsBasics->ButtonIdleScale, pulse4, 1.0f) * s);
        q->SetOffset(0.0f, Curve(PauseBasics->ButtonIdleTranslateShared, id == m_Selection && !touch ? pulse4 : pulse8, 0.0f));
    }
    if (m_hSkipExtras != nullptr)
        for (int32_t i = 0; i < m_hSkipExtras->get_Count(); ++i)
            if (MenuQuad* q = m_hSkipExtras->get_Item(i).Get(); IsMenuObjectAlive(q))
            {
                q->SetColor(notSelected.r, notSelected.g, notSelected.b, notSelected.a);
                q->SetOffset(0.0f, Curve(PauseBasics->ButtonIdleTranslateShared, pulse8, 0.0f));
            }

    // 13: the camera stands still.
    if (m_hCamera != nullptr)
        m_hCamera->set_orthographicSize(OrthoSizeForScreen());
    if (m_hCameraNode != nullptr)
        m_hCameraNode->m_hTransform->set_localRotation(Z::Quaternion::get_identity());

    // 14: the box follows its target.
    m_fSkipBoxY = Z::Mathf::Lerp(m_fSkipBoxY, target, std::min(dt * kBoxStep, 1.0f));
    if (m_hSkipBox != nullptr)
    {
        Z::Vector3 at = m_hSkipBox->m_hTransform->get_localPosition();
        at.y = m_fSkipBoxY;
        m_hSkipBox->m_hTransform->set_localPosition(at);
    }

    // 15: the choice starts the close; options 5 and 6 act now.
    if (m_SkipChoice != 0)
    {
        m_fSkipChoiceTime = 0.0f;
        // The next step goes to StepSkipClosing before it gets here, so the save and the session
        // call below happen once per choice. Option 4 needs no action of its own here.
        m_SkipClosing = m_SkipCloseRestart = true;
        if (m_SkipChoice == kLastOption)
        {
            Ref<SaveData> save = Services::GetSaveData();
            save->SetValue(kNeverAskValue, 1);
            save->SaveAndSync();
        }
        else if (m_SkipChoice == 5)
        {
            ++m_SkipOption5Calls;
            if (Ref<GameSessionState> session = Session())
                session->OnSkipOption5();
        }
    }
}

// Runs each step of the close, from the choice until Duration has passed, and reads m_SkipChoice
// throughout, so that must stay set until the end.
void FrontEndController::StepSkipClosing(float dt, float w)
{
    const float dOut = std::max(SkipOutro->Duration, 1e-6f);
    m_fSkipChoiceTime += dt;
    if (m_SkipCloseRestart)
    {
        // Drops the dt just added, so the first closing step shows the fades at exactly 0. The
        // flag makes this and the card's cross-fade happen once.
        m_fSkipChoiceTime = 0.0f;
        m_SkipCloseRestart = false;
        // The card leaves the way the choice went.
        Ref<System::String> leave = m_SkipChoice == kFirstOption ? SkipOutro->CardAnimSkip : SkipOutro->CardAnimContinue;
        if (IsMenuObjectAlive(m_hSkipCardAnimator.Get()) && leave != nullptr)
            m_hSkipCardAnimator->CrossFadeInFixedTime(leave.Get(), 0.1f, 0);
    }
    // May end slightly above 1 on the last step, which is why the plain fades clamp it.
    const float c = m_fSkipChoiceTime / dOut;
    m_fSkipMusicVolume = Curve(SkipOutro->MusicVolumeFadeOut, c, 1.0f - Z::Mathf::Clamp01(c));
    SetChannelVolume(0, m_fSkipMusicVolume);
    if (m_hSkipExtras != nullptr)
        for (int32_t i = 0; i < m_hSkipExtras->get_Count(); ++i)
            if (MenuQuad* q = m_hSkipExtras->get_Item(i).Get(); IsMenuObjectAlive(q))
                q->SetAlphaA(0.0f);
    // The chosen label fades over a part of the close: a Duration of 2 s and a percent of 0.25
    // give 0.5 s, so its alpha is 0.5 after 0.25 s. The other options vanish at once.
    const float share = std::max(SkipOutro->SelectedFadePercent, 1e-6f) * dOut;
    for (int32_t id = kFirstOption; id <= kLastOption; ++id)
    {
        Ref<MenuTextLabel> label = LabelOf(this, id);
        if (label == nullptr)
            continue;
        if (id != m_SkipChoice)
        {
            label->SetAlpha(0.0f);
            continue;
        }
        SetLabelColour(label.Get(), Ramp(m_hSkipSelectedRamp, w, kSelectedFallback));
        label->SetAlpha(1.0f - Z::Mathf::Clamp01(m_fSkipChoiceTime / share));
        if (Ref<MenuQuad> q = SpriteOf(this, id))
            q->SetScale(Curve(SkipOutro->SelectedScale, c, 1.0f));
    }
    const Z::Color colour = Ramp(m_hSkipOutroOverlayRamp, c, kClear);
    SetBackdrops(PanelOf(this, kSkipDialogScreen).Get(), Curve(SkipOutro->BGAlpha, c, 1.0f - Z::Mathf::Clamp01(c)), &colour, nullptr);
    // Kept last, so the final fade values are applied before the state changes.
    if (m_fSkipChoiceTime > dOut)
        SetState(0);
}
}  // namespace Game
