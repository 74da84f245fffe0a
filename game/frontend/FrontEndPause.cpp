// The pause menu (state 2): a column of five buttons over the frozen
// level, its music on its beat, the selection by stick, pad and touches,
// and the closing animation after which the choice is carried out once.
#include <algorithm>
#include <cmath>

#include "game/flow/GameSessionState.h"
#include "game/flow/SoundChannelManager.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/frontend/MenuBeatClock.h"
#include "game/frontend/MenuSongSettings.h"
#include "game/input/GameInput.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;
using namespace MenuScreens;

namespace
{
// Sound entries: the pause music's channel, the move sound, and the
// confirm sounds of buttons 7 to 11 (sound ids).
constexpr int32_t kPauseMusicEntry = 1, kMoveSoundEntry = 15;
// The index is the button id minus kFirstButton, so the order must follow the ids: button 10 gives
// index 3 and so entry 21. These are entries into m_Sounds, not sound ids.
constexpr int32_t kConfirmEntries[5] = {20, 18, 17, 21, 19};
// Ids 7 to 11 are contiguous, and the loops and the up and down moves rely on that. Button 8 is
// the one the code treats as possibly hidden, so anything stepping through the ids has to allow
// for the gap.
constexpr int32_t kFirstButton = 7, kLastButton = 11, kResume = 9, kSettings = 10, kQuit = 11;
// The display camera's clear flags.
constexpr int32_t kClearSolid = 2, kClearDepthOnly = 3;

// What quitting a campaign fades to: the colour the level's page shows in
// a campaign (its second background colour), black without a page.
Z::Color CampaignQuitColour(FrontEndController* fe)
{
    // The range check comes first because m_ReturnPage can be -1, and other values need not be an
    // index into m_hPages either.
    const int32_t p = fe->m_ReturnPage;
    if (p >= 0 && p < fe->GetPageCount())
        if (MenuPage* page = fe->m_hPages->get_Item(p).Get(); page != nullptr && page->m_hSettings != nullptr)
            return page->m_hSettings->m_backgroundColorB;
    return Z::Color(0.0f, 0.0f, 0.0f, 1.0f);
}
}  // namespace

// With a depth-only clear the picture already drawn stays under the menu; a solid clear wipes it.
// Flags and depth change together, so the camera never keeps half of one mode.
void FrontEndController::DrawOverLevel(bool over)
{
    if (m_hCamera == nullptr)
        return;
    m_hCamera->set_clearFlags(over ? kClearDepthOnly : kClearSolid);
    m_hCamera->set_depth(over ? kOverLevelDepth : kMenuDepth);
}

// The third combination, which DrawOverLevel cannot give: the depth used over the level, but with
// a solid clear, so the level's picture is wiped before the menu is drawn.
void FrontEndController::CoverLevel()
{
    if (m_hCamera == nullptr)
        return;
    m_hCamera->set_clearFlags(kClearSolid);
    m_hCamera->set_depth(kOverLevelDepth);
}

// Without an input service the flag keeps its last value. StepPauseMenu reads it to let the stick
// and confirm work beside touch controls, and to keep the selected label lit.
void FrontEndController::RefreshPadWithTouch()
{
    if (Ref<GameInput> input = Services::m_hInput)
        m_PadWithTouch = input->IsTouchControlsActive(false) && input->IsPadConnected();
}

// The volume is kept in the field as well as sent to the channel, so the last value set can be
// read back without asking the channel.
void FrontEndController::SetPauseMusicVolume(float volume)
{
    m_fPauseMusicVolume = volume;
    SetChannelVolume(kPauseMusicEntry, volume);
}

// Stopping first lets a fast run of moves sound each time instead of piling up copies of the same
// sound. An id of zero or less means the entry is silent.
void FrontEndController::RestartSoundId(int32_t entry)
{
    const int32_t id = (*m_Sounds)[entry];
    Ref<SoundChannelManager> channels = Channels();
    if (channels == nullptr || id <= 0)
        return;
    channels->StopSound(id, nullptr);
    PlaySoundId(entry);
}

void FrontEndController::PlaySoundId(int32_t entry)
{
    const int32_t id = (*m_Sounds)[entry];
    if (Ref<SoundChannelManager> channels = Channels(); channels != nullptr && id > 0)
        channels->PlaySound(id, false, nullptr, false, 0.0f, 0.0f);
}

// There are two ways to be allowed a move: the cooldown has passed since the last change, or the
// stick was let go and pushed again. A move sets m_fRepeatTime to the cooldown, and the strict
// upper bound then shuts the second way until the stick rests and zeroes it; from there a new push
// counts after kRepushTime, well before the cooldown is over.
bool FrontEndController::MenuMoveAllowed(float cooldown)
{
    return m_fSelectionTime > cooldown || (m_fRepeatTime > kRepushTime && m_fRepeatTime < cooldown);
}

// The pulses are derived from the channel's own play time rather than from summed frame times, so
// the animation cannot drift from the music. At a tempo of 120 a beat lasts 0.5 s, which makes the
// two periods 2 s and 4 s.
void FrontEndController::StepMenuMusic(int32_t entry, int32_t tempo, MenuGroup* panel, float dt, float* pulse4, float* pulse8)
{
    Ref<SoundChannelManager> channels = Channels();
    // Here the table's value is a channel number, for which 0 is valid, unlike the sound ids above
    // that must be greater than 0.
    const int32_t channel = (*m_Sounds)[entry];
    float musicTime = 0.0f;
    if (channels != nullptr && channel >= 0)
    {
        if (!channels->IsChannelPlaying(channel))
            channels->PlayChannel(channel, true, false);
        // Asked again after the start, since the channel may still not be playing. The music time
        // then stays 0 and the pulses are taken at their starting point.
        if (channels->IsChannelPlaying(channel))
            musicTime = channels->GetChannelTime(channel);
    }
    // Screens without a tempo of their own keep the menus' 116.
    const float beat = 60.0f / static_cast<float>(tempo > 0 ? tempo : 116);
    *pulse4 = MenuBeatClock::Pulse(musicTime, 4.0f * beat);
    *pulse8 = MenuBeatClock::Pulse(musicTime, 8.0f * beat);
    if (panel != nullptr)
        panel->Animate(dt, *pulse4, *pulse8, 1.0f);
}

// Ids are tried in rising order and the first label under the finger wins, so overlapping
// rectangles cannot select two in one frame. With presentOnly, hidden buttons are passed over.
void FrontEndController::SelectHeldLabel(int32_t first, int32_t last, const MenuReadings& in, bool presentOnly)
{
    // The function is empty when ReadMenuInput found no input service, and calling an empty one
    // would throw.
    if (!in.heldIn)
        return;
    bool held = false;
    for (int32_t id = first; id <= last && !held; ++id)
    {
        Ref<MenuTextLabel> label = LabelOf(this, id);
        Z::Rect r;
        // The order of the tests matters: GetScreenRect fills r, and heldIn may look at it only
        // after that succeeded.
        if ((presentOnly && !IsPauseButtonPresent(id)) || label == nullptr || !label->GetScreenRect(&r, 2, 0.0f, 0.0f) || !in.heldIn(r))
            continue;
        held = true;
        // A finger resting on the selected label changes nothing from frame to frame. Coming back
        // to the same label after leaving it does count as a new selection, with its sound and a
        // fresh timer.
        if (m_Selection != id || !m_TouchOnItem)
        {
            m_PreviousSelection = m_Selection;
            m_Selection = id;
            m_fSelectionTime = 0.0f;
            RestartSoundId(kMoveSoundEntry);
        }
        m_TouchOnItem = true;
    }
    // The selection itself stays when the finger leaves or lifts; only the touch flag drops.
    // StepPauseMenu depends on this, because it tests a tap's end against the label still
    // selected.
    if (!held && m_TouchOnItem)
    {
        m_TouchOnItem = false;
        m_fSelectionTime = 0.0f;
    }
}

// This asks for the object's own active flag, so a hidden parent does not make the button count as
// absent.
bool FrontEndController::IsPauseButtonPresent(int32_t id)
{
    Ref<MenuQuad> s = SpriteOf(this, id);
    return s != nullptr && s->get_gameObject()->get_activeSelf();
}

// The column moves against the selected row to bring it to the middle: with a spacing of 100,
// button 11 gives 200 and button 7 gives -200, or -100 when 8 is hidden and 7 has taken its row.
// Under touch the column ignores the selection and only shifts by half a row to centre the four
// buttons left without 8.
float FrontEndController::PauseColumnTarget(int32_t selection, bool touch)
{
    const bool eight = IsPauseButtonPresent(8);
    if (touch)
        return eight ? 0.0f : PauseBasics->ButtonDeltaYTouch * 0.5f;
    const float d = PauseBasics->ButtonDeltaY;
    switch (selection)
    {
    case 7: return eight ? -2.0f * d : -d;
    case 8: return -d;
    case 10: return d;
    case 11: return 2.0f * d;
    default: return 0.0f;
    }
}

// Callers ask by kind: 0 resume, 1 button 7, 2 settings, 3 quit. Button 8 has no kind, so its
// choice is never reported here. With consume false the call only peeks and can be repeated.
bool FrontEndController::TakePauseChoice(int32_t kind, bool consume)
{
    static constexpr int32_t kOptions[4] = {kResume, 7, kSettings, kQuit};
    if (kind < 0 || kind > 3 || m_PauseChoice != kOptions[kind])
        return false;
    // Quitting waits for the close to have played.
    if (kind == 3 && m_PauseClosing && !(m_fPauseCloseTime > PauseCloseOnSelect->Duration))
        return false;
    // Only m_PauseChoice is cleared. The closing animation works from m_PauseClosingChoice and
    // runs on undisturbed.
    if (consume)
        m_PauseChoice = 0;
    return true;
}

// Gathers one frame's input so that the step functions work on a single set of values. Without an
// input service the default readings come back, with both touch functions empty.
FrontEndController::MenuReadings FrontEndController::ReadMenuInput()
{
    MenuReadings in;
    Ref<GameInput> input = Services::m_hInput;
    if (input == nullptr)
        return in;
    in.touch = input->IsTouchControlsActive(false);
    in.h = input->GetHorizontal(true);
    in.v = input->GetVertical(true);
    in.confirm = input->IsConfirmPressed();
    // The press that opened the menu is still reported in that same frame; without the frame test
    // it would count as a second press and resume at once.
    in.pause = input->IsPausePressed() && Z::Time::get_frameCount() != m_PauseOpenFrame;
    in.swipeUp = input->IsSwipeUp();
    in.swipeDown = input->IsSwipeDown();
    in.touchX = input->GetTouchX();
    // The lambdas hold their own copy of the input handle, so they stay usable after this function
    // has returned.
    in.heldIn = [input](const Z::Rect& r) { return input->IsTouchHeldIn(r.m_XMin, r.m_YMin, r.m_Width, r.m_Height); };
    in.releasedIn = [input](const Z::Rect& r) { return input->IsTouchReleasedIn(false, r.m_XMin, r.m_YMin, r.m_Width, r.m_Height); };
    return in;
}

// The order is fixed: music first, so that it also runs during the close and the slide-in; then
// the early returns; then input, the choice and the drawing, which use the selection just settled.
void FrontEndController::StepPauseMenu(float dt, const MenuReadings& in)
{
    Ref<GameSessionState> session = Session();
    MenuGroup* panel = PanelOf(this, 1).Get();

    // 1: the music on its beat.
    float pulse4 = 0.0f, pulse8 = 0.0f;
    // The two pulses filled here drive the bobbing and scaling of the buttons further down.
    StepMenuMusic(kPauseMusicEntry, PauseTempo, panel, dt, &pulse4, &pulse8);

    // 2: the fade-in when coming back from the settings screen.
    float fade = 1.0f;
    if (m_PreviousState == 7 && m_fStateTime < TitleScreenToSubmenu->Duration)
        fade = Curve(SettingsBasics->GoToSubmenuTextAlpha, m_fStateTime / TitleScreenToSubmenu->Duration, 1.0f);

    // 3: the settings page slides in from here; its step takes over.
    if (m_SwitchRunning)
        return;
    // The fraction of the current second, used as the position on the colour ramps: 2.75 s gives
    // 0.75.
    const float w = m_fStateTime - std::floor(m_fStateTime);
    if (m_PauseClosing)
        return StepPauseClosing(dt, w);

    // 5, 6: music, buttons and backdrop fade in.
    if (m_PreviousState != 7)
        SetPauseMusicVolume(std::min(m_fStateTime / 0.1f, 1.0f));
    // Fade is written every frame, even at 1, which also brings back the pieces that an earlier
    // close left at zero alpha.
    if (m_hPauseButtonBacks != nullptr)
        for (int32_t i = 0; i < m_hPauseButtonBacks->get_Count(); ++i)
            if (MenuQuad* q = m_hPauseButtonBacks->get_Item(i).Get(); IsMenuObjectAlive(q))
                q->SetAlphaA(fade);
    for (int32_t id = kFirstButton; id <= kLastButton; ++id)
        if (Ref<MenuTextLabel> t = LabelOf(this, id))
            t->SetAlpha(fade);
    // The clear tint removes what a close left on the backdrops. Their offset is passed as null
    // here and is set at the end of the step, once the column has moved.
    SetBackdrops(panel, fade, &kClear, nullptr);

    // 7: the stick, read without touch controls or with a pad beside them.
    const bool touch = in.touch;
    // With touch controls and no pad both axes read as zero, so the stick can neither move the
    // selection nor hold the repeat timer.
    const bool padReads = !touch || m_PadWithTouch;
    const float h = padReads ? in.h : 0.0f, v = padReads ? in.v : 0.0f;
    // Rest lies at 0.3 while a move needs more than 0.4, so a stick trembling around one threshold
    // does not count as released and pushed again.
    if (std::fabs(v) < kRestAxis && std::fabs(h) < kRestAxis)
        m_fRepeatTime = 0.0f;

    // 8: moves, unless a choice is made or the flow is in a transition of
    // its own (states 6 and 7).
    const int32_t flowState = session != nullptr ? session->GetFlowState() : 0;
    // This holds back stick, touches, confirm and pause alike, so a choice cannot be replaced once
    // it is made.
    const bool blocked = m_PauseChoice != 0 || flowState == 6 || flowState == 7;
    const bool eight = IsPauseButtonPresent(8);
    // The direction is -1 for a move up and 1 for a move down; the camera roll below takes its
    // sign from it.
    auto select = [&](int32_t next, float direction) {
        m_PreviousSelection = m_Selection;
        m_Selection = next;
        m_fSelectionTime = 0.0f;
        m_fSelectionDirection = direction;
        RestartSoundId(kMoveSoundEntry);
    };
    if (!blocked && MenuMoveAllowed(PauseBasics->SelectionChangeCooldown))
    {
        // A positive axis goes up the column, towards lower ids. The ends do not wrap round.
        if (v > kMoveAxis && m_Selection != kFirstButton)
        {
            // While 8 is hidden the step from 9 goes straight to 7; the move down mirrors it from
            // 7 to 9.
            select(m_Selection == 9 && !eight ? 7 : m_Selection - 1, -1.0f);
            // At exactly the cooldown the re-push test fails, so a stick held over must wait for
            // the selection timer instead.
            m_fRepeatTime = PauseBasics->SelectionChangeCooldown;
        }
        else if (v < -kMoveAxis && m_Selection != kLastButton)
        {
            select(m_Selection == 7 && !eight ? 9 : m_Selection + 1, 1.0f);
            m_fRepeatTime = PauseBasics->SelectionChangeCooldown;
        }
    }

    // 9: touches select the label held; a tap ending on it confirms below.
    auto labelRect = [&](int32_t id, Z::Rect* r) {
        Ref<MenuTextLabel> t = LabelOf(this, id);
        return t != nullptr && t->GetScreenRect(r, 2, 0.0f, 0.0f);
    };
    // Touch selection runs before the choice, so a short tap can select a label and then confirm
    // that same one.
    if (touch && !blocked)
        SelectHeldLabel(kFirstButton, kLastButton, in, true);

    // 10: where the column goes.
    const float target = PauseColumnTarget(m_Selection, touch);

    // 11: the choice.
    if (!blocked)
    {
        Z::Rect r;
        // Confirm counts only where the pad is read, but the pause press below is taken in every
        // input mode.
        bool chosen = padReads && in.confirm;
        if (!chosen && touch && in.releasedIn && labelRect(m_Selection, &r))
            chosen = in.releasedIn(r);
        if (in.pause)
        {
            // Pressing pause again resumes, whatever is selected.
            m_Selection = kResume;
            chosen = true;
        }
        if (chosen)
        {
            // The choice is kept twice: m_PauseChoice may be consumed through TakePauseChoice,
            // while the copy keeps telling the close what to animate and carry out.
            m_PauseChoice = m_PauseClosingChoice = m_Selection;
            // Setting the timer to its full length puts the camera lean at the end of its curve,
            // so the close does not begin in the middle of a lean.
            m_fSelectionTime = PauseBasics->SelectionChangeDuration;
            // The column jumps to its target now, because the closing step no longer moves it.
            m_fPausePanelOffset = target;
            RestartSoundId(kConfirmEntries[m_Selection - kFirstButton]);
        }
    }

    // 12: label colours, cycling once a second.
    const bool lit = !touch || m_TouchOnItem || m_PadWithTouch;
    const Z::Color selected = Ramp(m_hSelectedRamp, w, kSelectedFallback), notSelected = Ramp(m_hNotSelectedRamp, w, kNotSelectedFallback);
    // With touch controls alone and no finger on a label, all five get the unselected colour,
    // although m_Selection still names one.
    for (int32_t id = kFirstButton; id <= kLastButton; ++id)
        SetLabelColour(LabelOf(this, id).Get(), id == m_Selection && lit ? selected : notSelected);
    const float bob8 = Curve(PauseBasics->ButtonIdleTranslateShared, pulse8, 0.0f);
    if (m_hPauseButtonBacks != nullptr)
        for (int32_t i = 0; i < m_hPauseButtonBacks->get_Count(); ++i)
            if (MenuQuad* q = m_hPauseButtonBacks->get_Item(i).Get(); IsMenuObjectAlive(q))
            {
                q->SetColor(notSelected.r, notSelected.g, notSelected.b, notSelected.a);
                q->SetOffset(0.0f, bob8);
            }

    // 13: the buttons grow into and out of their selected look.
    const float spacing = touch ? PauseBasics->ButtonDeltaYTouch : PauseBasics->ButtonDeltaY;
    // The first key of the growth curve is the size of an unselected button. Under touch only half
    // of the growth beyond it is used: a base of 1 and a curve value of 1.2 give 1.1.
    const float growthBase = PauseBasics->ButtonSelectionScaleShared != nullptr && PauseBasics->ButtonSelectionScaleShared->get_length() > 0
                                 ? PauseBasics->ButtonSelectionScaleShared->GetKey(0).m_Value
                                 : 1.0f;
    for (int32_t id = kFirstButton; id <= kLastButton; ++id)
    {
        Ref<MenuQuad> q = SpriteOf(this, id);
        if (q == nullptr)
            continue;
        // Under touch a button grows only while a finger is on it, whereas the stick's selection
        // stays grown.
        const bool grows = id == m_Selection && (!touch || m_TouchOnItem);
        // A whole change takes SelectionChangeDuration: at 0.2 s, a frame of 0.05 s moves the
        // progress by 0.25. The lower bound avoids a division by zero.
        const float step = dt / std::max(PauseBasics->SelectionChangeDuration, 1e-6f);
        // Each button keeps its own progress, so one can still be shrinking while the next already
        // grows.
        const float timer = q->AdvanceProgress(grows ? step : -step);
        float s = Curve(PauseBasics->ButtonSelectionScaleShared, timer, 1.0f);
        if (touch)
            s = growthBase + (s - growthBase) * 0.5f;
        q->SetScale(Curve(PauseBasics->ButtonIdleScale, pulse8, 1.0f) * s);
        // Button 7's holder takes the row of 8 while 8 is hidden; a button
        // hung straight on the panel would carry the whole panel away.
        if (id == kFirstButton)
            if (Ref<Z::Transform> parent = q->get_transform()->get_parent();
                IsMenuObjectAlive(parent.Get()) && (panel == nullptr || parent != panel->m_hNode->m_hTransform))
                parent->set_localPosition(Z::Vector3(0.0f, (eight ? 2.0f : 1.0f) * spacing, 0.0f));
        // The button selected by stick bobs on the four-beat pulse, twice as fast as the rest.
        const bool fast = id == m_Selection && !touch;
        q->SetOffset(0.0f, Curve(PauseBasics->ButtonIdleTranslateShared, fast ? pulse4 : pulse8, 0.0f));
    }

    // 14: the camera leans into a move; touch controls keep it still.
    if (!touch && m_hCamera != nullptr)
    {
        const float p = Z::Mathf::Clamp01(m_fSelectionTime / std::max(PauseBasics->SelectionChangeDuration, 1e-6f));
        // The curve is added to a freshly computed base size, so the lean cannot build up over the
        // frames.
        m_hCamera->set_orthographicSize(OrthoSizeForScreen() + Curve(PauseBasics->ButtonSelectionCamOrtho, p, 0.0f));
        if (m_hCameraNode != nullptr)
            m_hCameraNode->m_hTransform->set_localEulerAngles(
                Z::Vector3(0.0f, 0.0f, Curve(PauseBasics->ButtonSelectionCamRotation, p, 0.0f) * m_fSelectionDirection));
    }

    // 15: the column follows its target.
    m_fPausePanelOffset = Z::Mathf::Lerp(m_fPausePanelOffset, target, std::min(dt * kColumnFollow, 1.0f));
    // The follow step covers dt times 24 of the remaining way, 0.4 of it at 60 frames a second,
    // and is capped at 1 so that a long frame lands on the target instead of passing it.
    if (m_hPauseList != nullptr)
    {
        Z::Vector3 at = m_hPauseList->m_hTransform->get_localPosition();
        at.y = m_fPausePanelOffset;
        m_hPauseList->m_hTransform->set_localPosition(at);
    }
    // The backdrops move half as far as the column, which makes them seem to lie further back. The
    // null colour keeps the tint set earlier in the step.
    const float shift = m_fPausePanelOffset * 0.5f;
    SetBackdrops(panel, fade, nullptr, &shift);

    // 16: a choice starts the close on the next frame.
    if (m_PauseChoice != 0)
    {
        m_fPauseCloseTime = 0.0f;
        m_PauseClosing = m_PauseCloseRestart = true;
    }
}

// Replaces the open menu's step from the frame after the choice. For choices other than settings
// the music reaches silence at nine tenths of the close, a little before the picture is done.
void FrontEndController::StepPauseClosing(float dt, float w)
{
    const float d = std::max(PauseCloseOnSelect->Duration, 1e-6f);
    const float before = m_fPauseCloseTime;
    m_fPauseCloseTime += dt;
    // The first closing frame is shown at time 0 instead of one dt in, so the animation starts
    // from its first position even after a long frame.
    if (m_PauseCloseRestart)
    {
        m_fPauseCloseTime = 0.0f;
        m_PauseCloseRestart = false;
    }
    const float t = m_fPauseCloseTime;
    const int32_t choice = m_PauseClosingChoice;
    // Settings keep the pause music at full volume.
    if (choice != kSettings)
        SetPauseMusicVolume(1.0f - Z::Mathf::Clamp01(t / (d * 0.9f)));
    if (m_hPauseButtonBacks != nullptr)
        for (int32_t i = 0; i < m_hPauseButtonBacks->get_Count(); ++i)
            if (MenuQuad* q = m_hPauseButtonBacks->get_Item(i).Get(); IsMenuObjectAlive(q))
                q->SetAlphaA(0.0f);
    // The chosen label fades only in the last share of the close: with a length of 0.5 s and a
    // fade part of 0.4, it stays full until 0.3 s and is gone at 0.5 s.
    const float share = std::max(PauseCloseOnSelect->SelectedFadePercent, 1e-6f) * d;
    for (int32_t id = kFirstButton; id <= kLastButton; ++id)
    {
        Ref<MenuTextLabel> label = LabelOf(this, id);
        if (id != choice)
        {
            if (label != nullptr)
                label->SetAlpha(0.0f);
            continue;
        }
        // The colour call passes an alpha of its own, so the fade has to be written after it.
        SetLabelColour(label.Get(), Ramp(m_hSelectedRamp, w, kSelectedFallback));
        if (label != nullptr)
            label->SetAlpha(1.0f - Z::Mathf::Clamp01((t - (d - share)) / share));
        if (Ref<MenuQuad> q = SpriteOf(this, id))
            q->SetScale(Curve(PauseCloseOnSelect->SelectedScale, t / d, 1.0f));
    }
    MenuGroup* panel = PanelOf(this, 1).Get();
    // Quitting a campaign keeps the backdrops fully opaque and tints them towards the campaign's
    // colour; the other choices fade them out and let the level show again.
    if (choice == kQuit && m_CampaignMode)
    {
        const Z::Color c = Z::Color::Lerp(kClear, CampaignQuitColour(this), t / d);
        SetBackdrops(panel, 1.0f, &c, nullptr);
    }
    else
    {
        const Z::Color c = Ramp(m_hPauseOverlayRamp, t / d, kClear);
        SetBackdrops(panel, 1.0f - Z::Mathf::Clamp01(t / d), &c, nullptr);
    }
    // The effect, once: in the frame the close first passes its length.
    if (before <= d && d < t)
        CarryOutPauseChoice(choice);
}

// Called once per close, from the frame that passes its length. Resume has no case here: it is
// only counted, and is to be read through TakePauseChoice.
void FrontEndController::CarryOutPauseChoice(int32_t choice)
{
    // The counters are indexed by the button id itself, so the range is checked before the access.
    if (choice >= kFirstButton && choice <= kLastButton)
        ++m_PauseEffects[choice];
    Ref<GameSessionState> session = Session();
    switch (choice)
    {
    case 7:
        if (session != nullptr && session->HasPendingWork())
            session->OnPauseRestart();
        break;
    case 8:
        if (session != nullptr)
            session->RunPauseOption8();
        break;
    case kSettings:
        // Both fields are written before SetState, so the new state finds them already in place.
        m_OpenWithSwitch = true;
        m_Submenu = 5;
        // The settings page's slide-in belongs to the settings screen; it
        // opens here as the submenu state.
        SetState(7);
        break;
    case kQuit:
        if (session != nullptr && session->HasPendingWork())
            session->OnPauseQuit();
        // Dropping the clip as well as stopping leaves the source empty, and this test then skips
        // it the next time.
        if (m_hMusicSource != nullptr && m_hMusicSource->get_clip() != nullptr)
        {
            m_hMusicSource->Stop();
            m_hMusicSource->set_clip(nullptr);
        }
        // The return to state 1 does not depend on a session, so quitting leaves the pause menu
        // even without one.
        SetState(1);
        break;
    default:
        break;
    }
}
}  // namespace Game
