// The sign wheel's step: the stick turns the wheel one sign at a time, a
// held stick repeating faster, a finger drags it round, confirm changes
// its side and cancel leaves to the title; the two sides' music plays in
// step, the shown side's heard, and the screen pulses on its bar: the
// wheel and its signs scale with it, each sign lights as it nears the top
// and fades with its distance from it, the top sign's name fades in once
// the wheel rests.  On the plain panel (screen 18) the stick is read but
// nothing turns.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game/flow/SoundChannelManager.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/frontend/MenuSettings.h"
#include "game/input/GameInput.h"
#include "game/input/HintTracker.h"
#include "game/menu/MenuGroup.h"
#include "game/scene/SceneNode.h"
#include "game/services/ObjectFactory.h"
#include "game/services/PlatformServices.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace
{
namespace Z = ZeruzEngine;
// Drives a ring of twelve signs that carries two sides, so a sign is also known by a number from 0
// to 23 whose second half is the second side. BuildSignWheel binds sprites and labels to the
// entries by object name and must run first; PrepareSignWheel then sets the running state to rest.
// UpdateSignWheel gathers the input and hands it to StepSignWheel, which runs the music, picks the
// sign or side, turns the anchor and styles the result. The steps share m_WheelSideB, m_WheelSign,
// m_fWheelSideTime and m_fWheelStepTime, so a changed side or sign has to be stored before the
// methods that read it are called.
constexpr int32_t kSigns = 12, kPlainPanel = 18;
// A step is not followed by another, nor by leaving, within this time.
constexpr float kStepGuard = 0.1f;
// A held stick repeats after this time less its hold time.
constexpr float kRepeatStart = 0.8f;
// Degrees between two signs; a full screen width of drag turns half round.
constexpr float kSignAngle = 30.0f, kDragTurn = -180.0f;
// The wheel follows a finger faster than it settles on its sign.
constexpr float kDragFollow = 30.0f, kSettleFollow = 16.0f;
// The sounds and the sides' music channels.
constexpr int32_t kChWheelA = 3, kChWheelB = 4, kSndWheelBack = 32, kSndWheelStep = 34, kSndWheelSide = 35;
constexpr int32_t kWheelScreen = 13, kWheelHeaderText = 43;

void ShowSceneNode(const Ref<SceneNode>& node, bool shown)
{
    if (node != nullptr && node->m_hGameObject != nullptr)
        node->m_hGameObject->SetActive(shown);
}
// Asks for active in the hierarchy, so a node that is itself switched on counts as hidden while a
// parent is off.
bool SceneNodeShown(const Ref<SceneNode>& node)
{
    return node != nullptr && node->m_hGameObject != nullptr && node->m_hGameObject->get_activeInHierarchy();
}
// A curve's value, or the value it rests at while unauthored.
float CurveAt(const Ref<Z::AnimationCurve>& curve, float t, float rest) { return MenuScreens::Curve(curve, t, rest); }
// a's red, green and blue toward r's by r's alpha; a's alpha stays.
Z::Color TowardRamp(Z::Color a, Z::Color r) { return ObjectFactory::LerpColor(a, r, r.a, true); }
// Compares with the object's own active flag first, so per-frame callers such as StyleWheel don't
// set a state that already holds.
void ShowWidget(Z::Component* c, bool shown)
{
    if (IsMenuObjectAlive(c) && c->get_gameObject()->get_activeSelf() != shown)
        c->get_gameObject()->SetActive(shown);
}
// A null list runs nothing and dead entries are skipped, so the callbacks may use their argument
// unchecked. The count is read again on each pass.
template<class W, class F>
void EachAlive(System::Collections::Generic::List<Ref<W>>* list, F f)
{
    for (int32_t i = 0; list != nullptr && i < list->get_Count(); ++i)
        if (W* w = list->get_Item(i).Get(); IsMenuObjectAlive(w))
            f(w);
}
void SetQuadColour(MenuQuad* q, Z::Color c)
{
    if (IsMenuObjectAlive(q))
        q->SetColor(c.r, c.g, c.b, c.a);
}
// A backdrop without a material is left alone, but b itself must not be null; the callers here
// reach it through EachAlive.
void SetBackdropColour(LayeredMenuItem* b, Z::Color c)
{
    if (Ref<Z::Material> m = b->GetMaterial())
        m->SetColor(ShaderPropertyIds::Get(MenuScreens::kTintEntry), c);
}
void SetBackdropFade(LayeredMenuItem* b, float fade)
{
    if (Ref<Z::Material> m = b->GetMaterial())
        m->SetFloat(ShaderPropertyIds::Get(MenuScreens::kFadeEntry), fade);
}
// The plate's texture: a quarter to the left once unlocked, half up at the top.
void PlacePlate(MenuPointer* e, bool top)
{
    if (IsMenuObjectAlive(e->m_hSprite4.Get()))
        e->m_hSprite4->SetTextureOffset(e->Unlocked ? -0.25f : 0.0f, top ? 0.5f : 0.0f);
}
// One full sine wave over 0.4 seconds: 0 at the start, 1 at 0.1 s, -1 at 0.3 s and back to about 0
// from 0.4 s on. A huge time therefore means that no wobble is running.
float Wobble(float t) { return std::sin(6.2831853f * Z::Mathf::Clamp01(t / 0.4f)); }
}  // namespace

void MenuPointer::Ctor()
{
    // The largest float stands for "long over": adding a frame's time leaves it unchanged and
    // Wobble rests there. Zero would start both wobbles on a new entry.
    SelectTime = DeselectTime = std::numeric_limits<float>::max();
}

// The order carries meaning. After the centre come four runs of twelve, which BuildSignWheel
// splits by division: SignHeader03 is index 15, so (15 - 1) / 12 = 1 picks the second sprite slot
// and (15 - 1) % 12 = 2 the third sign. Moving a name binds its sprite to another sign or slot.
const char* const FrontEndController::kWheelSpriteNames[kWheelSpriteNameCount] = {
    "WheelCentre",  "Sign01",       "Sign02",       "Sign03",       "Sign04",       "Sign05",       "Sign06",       "Sign07",       "Sign08",
    "Sign09",       "Sign10",       "Sign11",       "Sign12",       "SignHeader01", "SignHeader02", "SignHeader03", "SignHeader04", "SignHeader05",
    "SignHeader06", "SignHeader07", "SignHeader08", "SignHeader09", "SignHeader10", "SignHeader11", "SignHeader12", "SignMark01",   "SignMark02",
    "SignMark03",   "SignMark04",   "SignMark05",   "SignMark06",   "SignMark07",   "SignMark08",   "SignMark09",   "SignMark10",   "SignMark11",
    "SignMark12",   "SignPlate01",  "SignPlate02",  "SignPlate03",  "SignPlate04",  "SignPlate05",  "SignPlate06",  "SignPlate07",  "SignPlate08",
    "SignPlate09",  "SignPlate10",  "SignPlate11",  "SignPlate12"};
// Index 0 is the header, and index n belongs to entry n - 1.
const char* const FrontEndController::kWheelTextNames[kWheelTextNameCount] = {
    "WheelHeader", "SignName01", "SignName02", "SignName03", "SignName04", "SignName05", "SignName06",
    "SignName07",  "SignName08", "SignName09", "SignName10", "SignName11", "SignName12"};

// Replaces the entries with fresh ones, then fills them from the group's live quads and labels by
// object name. A name that isn't found leaves its reference empty, so later users test the sprite
// or label before touching it. The group must not be null.
void FrontEndController::BuildSignWheel(Ref<MenuGroup> group)
{
    m_hWheelEntries = rt::New<System::Collections::Generic::List<Ref<MenuPointer>>>();
    for (int32_t i = 0; i < kSigns; ++i)
        m_hWheelEntries->Add(rt::New<MenuPointer>());
    // The names of the locked and the unlocked signs, numbered from 1.
    m_WheelNamesA = rt::NewArray<Ref<System::String>>(2 * kSigns);
    m_WheelNamesB = rt::NewArray<Ref<System::String>>(2 * kSigns);
    // Without settings the prefixes are empty and the names are the bare numbers, so both arrays
    // are still filled.
    const std::string prefixA = m_hMenuSettings != nullptr ? rt::ToUtf8(m_hMenuSettings->NamePrefixA.Get()) : std::string();
    const std::string prefixB = m_hMenuSettings != nullptr ? rt::ToUtf8(m_hMenuSettings->NamePrefixB.Get()) : std::string();
    // The index is the sign's number over both sides while the name counts from 1: index 14, the
    // third sign of the second side, gets the prefix followed by 15.
    for (int32_t j = 0; j < 2 * kSigns; ++j)
    {
        (*m_WheelNamesA)[j] = rt::NewString((prefixA + std::to_string(j + 1)).c_str());
        (*m_WheelNamesB)[j] = rt::NewString((prefixB + std::to_string(j + 1)).c_str());
    }
    auto nameOf = [](Z::Component* c) { return rt::ToUtf8(c->get_gameObject()->get_name().Get()); };
    EachAlive(group->m_hQuads.Get(), [&](MenuQuad* q) {
        const std::string name = nameOf(q);
        for (int32_t n = 0; n < kWheelSpriteNameCount; ++n)
        {
            if (name != kWheelSpriteNames[n])
                continue;
            if (n == 0)
                m_hWheelCentre = q;
            else
            {
                MenuPointer* e = m_hWheelEntries->get_Item((n - 1) % kSigns).Get();
                // The slots stand in the order of the runs in kWheelSpriteNames: sign, header,
                // mark, plate.
                Ref<MenuQuad>* slots[4] = {&e->m_hSprite1, &e->m_hSprite2, &e->m_hSprite3, &e->m_hSprite4};
                *slots[(n - 1) / kSigns] = q;
            }
        }
    });
    EachAlive(group->m_hLabels.Get(), [&](MenuTextLabel* t) {
        const std::string name = nameOf(t);
        for (int32_t n = 0; n < kWheelTextNameCount; ++n)
            if (name == kWheelTextNames[n])
            {
                // The header goes into the shared text items, where ChangeWheelSide finds it again
                // by its id; the other labels belong to their entries.
                if (n == 0)
                    m_hTextItems->Add(kWheelHeaderText, t);
                else
                    m_hWheelEntries->get_Item(n - 1)->m_hText = t;
            }
    });
    // The unlocked marks show once a side's signs are read.
    for (int32_t i = 0; i < kSigns; ++i)
        if (MenuQuad* mark = m_hWheelEntries->get_Item(i)->m_hSprite3.Get(); IsMenuObjectAlive(mark))
            mark->get_gameObject()->SetActive(false);
    // The header starts on the first side.
    if (Ref<MenuTextLabel> header = MenuScreens::LabelOf(this, kWheelHeaderText); header != nullptr && m_hMenuSettings != nullptr)
        header->SetText(m_hMenuSettings->SideATitleKey);
}

// Swaps the label's text and ramp while its alpha is zero, so the change isn't seen; StyleWheel
// fades it in later. The choice rests on e->Unlocked and m_WheelSideB, so both must be up to date
// before the call. bit runs from 0 to 23 and must not be negative, as just the upper end is
// tested.
void FrontEndController::HideSignName(MenuPointer* e, int32_t bit)
{
    MenuTextLabel* text = e->m_hText.Get();
    if (!IsMenuObjectAlive(text))
        return;
    text->SetAlpha(0.0f);
    Ref<rt::Array<Ref<System::String>>> names = e->Unlocked ? m_WheelNamesB : m_WheelNamesA;
    if (names != nullptr && bit < names->get_Length())
        text->SetText((*names)[bit]);
    // The riddle and solved ramps of the first side, then the second's.
    const int32_t ramp = (m_WheelSideB ? 2 : 0) + (e->Unlocked ? 1 : 0);
    // An unlocked sign on the second side takes ramp 2 + 1 = 3. With a missing or shorter ramp
    // list the label keeps the ramp it had.
    if (m_hMenuRamps != nullptr && ramp < m_hMenuRamps->get_Length())
        text->SetWaveRamp((*m_hMenuRamps)[ramp]);
}

// Reads the shown side's twelve signs from the save data into the entries, which both sides share.
// It has to run after m_WheelSideB changes, or the entries would keep the other side's state.
void FrontEndController::ResetWheelSigns()
{
    if (m_hWheelEntries == nullptr)
        return;
    Ref<SaveData> save = Services::GetSaveData();
    for (int32_t i = 0; i < m_hWheelEntries->get_Count(); ++i)
    {
        MenuPointer* e = m_hWheelEntries->get_Item(i).Get();
        // The fifth sign, i = 4, is number 4 on the first side and 16 on the second.
        const int32_t bit = m_WheelSideB ? i + kSigns : i;
        // Without save data each sign counts as locked.
        e->Unlocked = save != nullptr && save->HasAchievement(bit);
        if (IsMenuObjectAlive(e->m_hSprite3.Get()))
            e->m_hSprite3->get_gameObject()->SetActive(e->Unlocked);
        e->TextFade = 0.0f;
        // A sign that was already unlocked starts with its mark at full strength; the fade from
        // zero is kept for RevealWheelSign.
        e->UnlockedFade = e->Unlocked ? 1.0f : 0.0f;
        HideSignName(e, bit);
        PlacePlate(e, i == m_WheelSign);
    }
}

// Turns one sign of the shown side from locked to unlocked in place. Number 15 with the second
// side shown is entry 3; with the first side shown the call does nothing.
void FrontEndController::RevealWheelSign(int32_t bit)
{
    // A sign of the other side is read afresh when that side is shown.
    if (m_hWheelEntries == nullptr || bit < 0 || bit >= 2 * kSigns || (bit >= kSigns) != m_WheelSideB)
        return;
    const int32_t i = bit % kSigns;
    if (i >= m_hWheelEntries->get_Count())
        return;
    MenuPointer* e = m_hWheelEntries->get_Item(i).Get();
    e->Unlocked = true;
    e->TextFade = 0.0f;
    // StyleWheel adds the frame time to this, so the mark takes one second to fade in.
    e->UnlockedFade = 0.0f;
    if (MenuQuad* mark = e->m_hSprite3.Get(); IsMenuObjectAlive(mark))
    {
        mark->get_gameObject()->SetActive(true);
        // The mark has just been switched on, so its alpha is cleared here rather than left at its
        // old value until StyleWheel next writes it.
        mark->SetAlphaB(0.0f);
    }
    // Comes after Unlocked is set, since that flag picks the name and the ramp.
    HideSignName(e, bit);
    const bool top = i == m_WheelSign;
    PlacePlate(e, top);
    // Its plate wobbles once: the top sign's as a newly reached top's does.
    e->SelectTime = top ? 0.0f : std::numeric_limits<float>::max();
    // The two times are set as a pair, one started and the other at rest, because StyleWheel
    // multiplies both wobbles into the plate's scale.
    e->DeselectTime = top ? std::numeric_limits<float>::max() : 0.0f;
}

// Zero, which is also the answer without settings, makes a side change immediate: StepWheelMusic
// then moves the blend in one step and the styling treats the fade as finished.
float FrontEndController::WheelSideChangeTime() { return m_hMenuSettings != nullptr ? m_hMenuSettings->SideChangeTime : 0.0f; }

// Puts the running values at their resting ends, so that the wheel appears settled on m_WheelSign
// and m_WheelSideB, both of which it keeps, with no turn, flash or wobble left from an earlier
// visit.
void FrontEndController::PrepareSignWheel()
{
    m_fWheelSideBlend = m_WheelSideB ? 1.0f : 0.0f;
    // No flash on the way in.
    m_fWheelSideTime = WheelSideChangeTime();
    m_WheelDirection = 0;
    // Counts as a step long past, so neither the step guard nor the wait before the top sign's
    // name holds up the first frames.
    m_fWheelStepTime = std::numeric_limits<float>::max();
    m_WheelDragging = false;
    m_fWheelDragAngle = 0.0f;
    m_fWheelSpin = 0.0f;
    // Sets the rotation outright, sign 3 standing at 90 degrees, so the wheel doesn't swing into
    // place through TurnSignWheel's follow.
    if (m_hWheelAnchor != nullptr && m_hWheelAnchor->m_hTransform != nullptr)
        m_hWheelAnchor->m_hTransform->set_localRotation(Z::Quaternion::Euler(0.0f, 0.0f, kSignAngle * float(m_WheelSign)));
    ShowWheelSide();
    ResetWheelSigns();
    for (int32_t i = 0; m_hWheelEntries != nullptr && i < m_hWheelEntries->get_Count(); ++i)
    {
        MenuPointer* e = m_hWheelEntries->get_Item(i).Get();
        // The top sign starts fully lit instead of building up over a second.
        e->SelectWeight = i == m_WheelSign ? 1.0f : 0.0f;
        e->SelectTime = e->DeselectTime = std::numeric_limits<float>::max();
        if (IsMenuObjectAlive(e->m_hSprite4.Get()))
            e->m_hSprite4->SetScale(1.0f);
    }
}

// Matches the first two backdrops and the two nodes to m_WheelSideB. The nodes are more than
// looks: on the second side StepSignWheel moves to another sign only while m_hWheelNodeA shows, so
// the state that shows m_hWheelNodeB also holds the wheel still.
void FrontEndController::ShowWheelSide()
{
    if (Ref<MenuGroup> panel = MenuScreens::PanelOf(this, kWheelScreen); panel != nullptr && panel->m_hLayeredItems != nullptr)
        for (int32_t i = 0; i < 2 && i < panel->m_hLayeredItems->get_Count(); ++i)
            if (LayeredMenuItem* backdrop = panel->m_hLayeredItems->get_Item(i).Get(); IsMenuObjectAlive(backdrop))
                backdrop->get_gameObject()->SetActive(i == (m_WheelSideB ? 1 : 0));
    Ref<SaveData> save = Services::GetSaveData();
    // Needs the second side and a saved value 18 of zero. Without save data the marker stays
    // hidden and m_hWheelNodeA shows.
    const bool markerShown = m_WheelSideB && save != nullptr && save->GetValue(18) == 0;
    ShowSceneNode(m_hWheelNodeB, markerShown);
    ShowSceneNode(m_hWheelNodeA, !markerShown);
}

// Keeps both sides' channels running and fades between them by volume, then returns the pulse that
// times the frame's styling. It also advances m_fWheelSideTime and m_fWheelSideBlend, so it runs
// once a frame and before the styling that reads them.
float FrontEndController::StepWheelMusic(float dt)
{
    Ref<SoundChannelManager> channels = MenuScreens::Channels();
    // A negative channel number means the side has no music, and it is passed over below.
    const int32_t a = (*m_Sounds)[kChWheelA], b = (*m_Sounds)[kChWheelB];
    if (channels != nullptr)
        for (int32_t channel : {a, b})
            if (channel >= 0 && !channels->IsChannelPlaying(channel))
                channels->PlayChannel(channel, true, false);
    const float change = WheelSideChangeTime();
    m_fWheelSideTime += dt;
    // The blend moves in a straight line: with a change of 0.5 s, a frame of 0.05 s moves it by
    // 0.1. A change time of zero takes the whole step at once and avoids the division.
    const float blendStep = change > 0.0f ? dt / change : 1.0f;
    m_fWheelSideBlend = Z::Mathf::Clamp01(m_fWheelSideBlend + (m_WheelSideB ? blendStep : -blendStep));
    // The wipe in brings the music up in half a second; the wipe out takes
    // it away in its first tenth.
    float v = 1.0f;
    // Coming in, 0.25 s gives half volume. Going out over 2 s, the music is gone after 0.2 s; a
    // duration of zero counts as finished, so it is silent at once.
    if (m_TransitionKind == 3)
        v = Z::Mathf::Clamp01(2.0f * m_fTransitionTime);
    else if (m_TransitionKind == 4)
        v = 1.0f - Z::Mathf::Clamp01((m_fTransitionDuration > 0.0f ? m_fTransitionTime / m_fTransitionDuration : 1.0f) / 0.1f);
    if (channels != nullptr)
    {
        // The two volumes add up to v, so the fade between the sides and the fade of the whole
        // screen don't disturb each other.
        if (a >= 0)
            channels->SetChannelVolume(a, v * (1.0f - m_fWheelSideBlend));
        if (b >= 0)
            channels->SetChannelVolume(b, v * m_fWheelSideBlend);
    }
    // Where the shown side's music stands in its bar of four beats.
    const int32_t shown = m_WheelSideB ? b : a;
    // A silent or absent channel reads as time 0, so the pulse then stands at the start of the
    // bar.
    const float m = channels != nullptr && shown >= 0 && channels->IsChannelPlaying(shown) ? channels->GetChannelTime(shown) : 0.0f;
    // Four beats at 120 a minute last 240 / 120 = 2 seconds. The floor of 1 keeps a tempo of zero
    // from dividing by zero.
    return ObjectFactory::Pulse(true, m, 4.0f * 60.0f / float(std::max(WheelTempo, 1)));
}

// Flips the side first, because ShowWheelSide, ResetWheelSigns and the choice of channels below
// all read m_WheelSideB. The caller waits until the last change is over, so a new blend starts
// from a settled one.
void FrontEndController::ChangeWheelSide()
{
    m_WheelSideB = !m_WheelSideB;
    // Restarts the colour fade and the camera zoom, and holds off another confirm until the change
    // time has passed again.
    m_fWheelSideTime = 0.0f;
    // Everything starts again from the change's colour, faded out.
    const Z::Color flash = m_hMenuSettings != nullptr ? m_hMenuSettings->SideChangeColor : Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    if (Ref<MenuGroup> panel = MenuScreens::PanelOf(this, kWheelScreen))
    {
        EachAlive(panel->m_hLayeredItems.Get(), [&](LayeredMenuItem* b) { SetBackdropColour(b, flash); });
        EachAlive(panel->m_hQuads.Get(), [&](MenuQuad* q) {
            // Zeroed here so that nothing shows at its old strength before StyleWheelScreen next
            // writes the faded alpha.
            q->SetAlphaA(0.0f);
            SetQuadColour(q, flash);
        });
        EachAlive(panel->m_hLabels.Get(), [&](MenuTextLabel* t) {
            t->SetAlpha(0.0f);
            MenuScreens::SetLabelColour(t, flash);
        });
    }
    ShowWheelSide();
    if (Ref<MenuTextLabel> header = MenuScreens::LabelOf(this, kWheelHeaderText); header != nullptr && m_hMenuSettings != nullptr)
        header->SetText(m_WheelSideB ? m_hMenuSettings->SideBTitleKey : m_hMenuSettings->SideATitleKey);
    ResetWheelSigns();
    // The new side's music joins in step with the other's.
    if (Ref<SoundChannelManager> channels = MenuScreens::Channels())
    {
        // m_WheelSideB is already flipped, so "to" is the side now being shown and "from" the one
        // just left.
        const int32_t to = (*m_Sounds)[m_WheelSideB ? kChWheelB : kChWheelA], from = (*m_Sounds)[m_WheelSideB ? kChWheelA : kChWheelB];
        if (to >= 0)
        {
            if (!channels->IsChannelPlaying(to))
                channels->PlayChannel(to, true, false);
            // Silent for now: the blend still stands at the old side, and StepWheelMusic raises
            // the volume as it moves over.
            channels->SetChannelVolume(to, 0.0f);
            // Both sides are timed by the same WheelTempo, so copying the position keeps the pulse
            // from jumping when the shown channel changes.
            if (from >= 0)
                channels->SetChannelTime(to, channels->GetChannelTime(from));
        }
    }
    RestartSoundId(kSndWheelSide);
    if (Services::m_hHints != nullptr)
        Services::m_hHints->ClearScrollTotal();
}

// Moves the wheel part of the way towards the finger's angle or the current sign and returns the
// degrees it turned this frame, which StyleWheel uses to drift the backdrop. It sets a target sign
// during a drag but leaves m_WheelSign to StepSignWheel.
float FrontEndController::TurnSignWheel(float dt, const MenuReadings& in)
{
    if (m_hWheelAnchor == nullptr || m_hWheelAnchor->m_hTransform == nullptr)
        return 0.0f;
    Z::Transform* wheel = m_hWheelAnchor->m_hTransform.Get();
    Z::Quaternion target;
    float follow;
    if (in.touch && in.touchDown)
    {
        // The drag's angle is measured from the sign where it began. m_WheelSign can't serve for
        // that, since it moves along while the finger is still down.
        if (!m_WheelDragging)
        {
            m_WheelDragging = true;
            m_WheelDragStartSign = m_WheelSign;
        }
        Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
        const int32_t width = metrics != nullptr ? metrics->GetScreenWidth() : 0;
        // A drag of a quarter of the width to the right gives 0.25 * -180 = -45 degrees. An
        // unknown width gives no turn instead of a division by zero.
        const float angle = width > 0 ? in.touchDragX / float(width) * kDragTurn : 0.0f;
        m_WheelDirection = angle > m_fWheelDragAngle ? 1 : -1;
        m_fWheelDragAngle = angle;
        // The sign nearest the finger's angle.
        const float side = angle < 0.0f ? -1.0f : 1.0f;
        // Adds half a sign before cutting off the fraction, on the angle's own side of zero: -45
        // gives -(45 + 15) / 30 = -2 signs, while -44 gives -1.
        const int32_t signs = static_cast<int32_t>(std::trunc(side * (std::fabs(angle) + kSignAngle * 0.5f) / kSignAngle));
        // The remainder of a negative number is negative, so whole turns are added before the last
        // one. From sign 1 by -2: -1 + 120 = 119, which is sign 11.
        m_WheelTargetSign = ((m_WheelDragStartSign + signs) % kSigns + kSigns * 10) % kSigns;
        // Uses the exact angle, not the rounded sign, so the wheel stays under the finger between
        // signs.
        target = Z::Quaternion::Euler(0.0f, 0.0f, angle + kSignAngle * float(m_WheelDragStartSign));
        follow = kDragFollow * dt;
    }
    else
    {
        if (in.touch && m_WheelDragging)
        {
            // The next drag starts from zero again, and its first direction is found by comparing
            // with this value.
            m_fWheelDragAngle = 0.0f;
            m_WheelDragging = false;
        }
        target = Z::Quaternion::Euler(0.0f, 0.0f, kSignAngle * float(m_WheelSign));
        follow = kSettleFollow * dt;
    }
    // Covers a share of the remaining angle, so the wheel slows as it arrives: at 60 frames a
    // second about 0.27 of the rest when settling and 0.5 under a finger.
    const Z::Quaternion before = wheel->get_localRotation(), after = Z::Quaternion::Slerp(before, target, follow);
    wheel->set_localRotation(after);
    return Z::Quaternion::Angle(before, after);
}

// Gives the panel's backdrops, quads and labels their common look. It runs before StyleWheel,
// which then overwrites the colours and label alphas of the wheel's own parts. The quads' first
// alpha carries the screen's fade here and StyleWheel writes the second, so the two fades don't
// replace each other.
void FrontEndController::StyleWheelScreen(MenuGroup* screen, float dt, float phase4, float beatValue, float a)
{
    MenuSettings* tuning = m_hMenuSettings.Get();
    if (screen == nullptr || tuning == nullptr)
        return;
    const float change = tuning->SideChangeTime;
    // 0 at the moment of a side change, 1 once it is over; without a change time it is 1.
    const float fadeT = change > 0.0f ? Z::Mathf::Clamp01(m_fWheelSideTime / change) : 1.0f;
    const Z::Color beatColour = MenuScreens::Ramp(m_hBeatRamp, phase4, MenuScreens::kClear);
    const Z::Color itemColour = Z::Color::Lerp(tuning->ASide->ItemColor, tuning->BSide->ItemColor, m_fWheelSideBlend);
    const float fade = CurveAt(tuning->SideChangeFade, fadeT, 1.0f);
    const bool leaving = m_TransitionKind == 4;
    EachAlive(screen->m_hLayeredItems.Get(), [&](LayeredMenuItem* b) {
        SetBackdropColour(b, Z::Color::Lerp(tuning->SideChangeColor, MenuScreens::kClear, fadeT));
        b->Animate(false, dt, 1.0f, phase4);
        if (leaving)
            SetBackdropFade(b, a);
    });
    // Three layers in turn: the change's colour gives way to the item colour, then the beat's
    // colour is laid on by its own alpha.
    const Z::Color c = Z::Color::Lerp(Z::Color::Lerp(tuning->SideChangeColor, itemColour, fadeT), beatColour, beatColour.a);
    EachAlive(screen->m_hQuads.Get(), [&](MenuQuad* q) {
        SetQuadColour(q, c);
        q->SetAlphaA(fade * a);
        MenuGroup::ScaleQuad(q, beatValue);
    });
    EachAlive(screen->m_hLabels.Get(), [&](MenuTextLabel* t) {
        // A label with a colour of its own goes through the same flash and beat but settles on
        // that colour instead of the sides' blend.
        const Z::Color own = t->m_overrideColor ? Z::Color::Lerp(Z::Color::Lerp(tuning->SideChangeColor, t->m_fixedColor, fadeT), beatColour, beatColour.a) : c;
        MenuScreens::SetLabelColour(t, own);
        t->SetAlpha(fade * a);
        MenuGroup::AnimateLabel(t, dt, beatValue);
    });
}

// Styles the wheel and its signs from the rotation TurnSignWheel has just set, so it must come
// after it. turn is the angle moved this frame and a the screen's remaining strength. The
// settings' nested groups are read without a test and must be present.
void FrontEndController::StyleWheel(MenuGroup* screen, float dt, float phase4, float turn, float a)
{
    MenuSettings* tuning = m_hMenuSettings.Get();
    if (tuning == nullptr || m_hWheelAnchor == nullptr || m_hWheelAnchor->m_hTransform == nullptr)
        return;
    Z::Transform* wheel = m_hWheelAnchor->m_hTransform.Get();
    const float change = tuning->SideChangeTime;
    const float fadeT = change > 0.0f ? Z::Mathf::Clamp01(m_fWheelSideTime / change) : 1.0f;
    // Brings the angle into 0 to 360 whatever its sign: -30 becomes 330.
    const float z = std::fmod(std::fmod(wheel->get_localEulerAngles().z, 360.0f) + 360.0f, 360.0f);

    // The spin factor rises while the wheel moves and the wheel shrinks with it.
    const float rate = dt / std::max(tuning->RotationBasedReversable->TimeToReachMinMax, Z::Mathf::Epsilon);
    // Climbs to 1 over TimeToReachMinMax while a drag runs or within 0.2 s of a step, and falls
    // back at the same pace. Held stepping therefore keeps the wheel small instead of making it
    // pump at each sign.
    m_fWheelSpin = Z::Mathf::Clamp01(m_fWheelSpin + (m_fWheelStepTime < 0.2f || m_WheelDragging ? rate : -rate));
    const float spinScale = CurveAt(tuning->RotationBasedReversable->WheelScaleUniform, m_fWheelSpin, 1.0f);
    if (screen != nullptr)
        EachAlive(screen->m_hLayeredItems.Get(), [&](LayeredMenuItem* b) {
            // A turn of 10 degrees in direction 1 passes -0.04 for this layer and -0.05 for the
            // next, so the two move at different speeds.
            b->SetLayerDrift(0, -0.004f * float(m_WheelDirection) * turn, 0.0f);
            b->SetLayerDrift(3, -0.005f * float(m_WheelDirection) * turn, 0.0f);
        });
    // Position and scale are worked out from the anchor's stored base each frame, so the idle
    // offsets don't pile up. Depth is kept from the transform.
    const Z::Vector3 basePosition = m_hWheelAnchor->m_localPosition, baseScale = m_hWheelAnchor->m_localScale, scale = wheel->get_localScale();
    wheel->set_localPosition(
        Z::Vector3(basePosition.x + m_fWheelIdleX, basePosition.y + m_fWheelIdleY, wheel->get_localPosition().z));
    const float k = m_fWheelIdleScale * spinScale;
    wheel->set_localScale(Z::Vector3(baseScale.x * k, baseScale.y * k, scale.z));

    auto ramp = [&](int32_t i, float t) {
        return m_hMenuRamps != nullptr && i < m_hMenuRamps->get_Length() ? MenuScreens::Ramp((*m_hMenuRamps)[i], t, MenuScreens::kClear) : MenuScreens::kClear;
    };
    const float blend = m_fWheelSideBlend;
    const Z::Color itemColour = Z::Color::Lerp(tuning->ASide->ItemColor, tuning->BSide->ItemColor, blend);
    const Z::Color signColour = Z::Color::Lerp(ramp(4, phase4), ramp(5, phase4), blend);
    const Z::Color headerColour = Z::Color::Lerp(tuning->ASide->HeaderColor, tuning->BSide->HeaderColor, blend);
    const Z::Color wheelColour = Z::Color::Lerp(ramp(6, phase4), ramp(7, phase4), blend);
    const Z::Color flash = tuning->SideChangeColor;
    SetQuadColour(m_hWheelCentre.Get(), Z::Color::Lerp(flash, TowardRamp(itemColour, wheelColour), fadeT));

    // Each sign: lit as it nears the top, faded by its distance from it.
    const bool dragging = m_WheelDragging;
    // The name waits for state 10, for 0.12 s without a step and for the finger to lift, so it
    // stays hidden while signs pass.
    const bool still = m_State == 10 && m_fWheelStepTime > 0.12f && !dragging;
    const float fade = CurveAt(tuning->SideChangeFade, fadeT, 1.0f);
    // The way in holds the signs unlit over its first half.
    float wayIn = 1.0f;
    if (m_TransitionKind == 3)
    {
        const float d = TitleScreenToSubmenu->Duration;
        // At three quarters of the way in this is (0.75 - 0.5) * 2 = 0.5.
        wayIn = Z::Mathf::Clamp01(((d > 0.0f ? m_fTransitionTime / d : 1.0f) - 0.5f) * 2.0f);
    }
    const MenuSettingsIdleBeat* beat = tuning->IdleBeat.Get();
    const float signScale = CurveAt(beat->SignScaleUniform, phase4, 1.0f), headerScale = CurveAt(beat->HeaderScaleUniform, phase4, 1.0f);
    const float signX = CurveAt(beat->SignOffsetX, phase4, 0.0f), signY = CurveAt(beat->SignOffsetY, phase4, 0.0f);
    const float headerX = CurveAt(beat->HeaderOffsetX, phase4, 0.0f), headerY = CurveAt(beat->HeaderOffsetY, phase4, 0.0f);
    // Runs through the ramp once a second by keeping the fraction of the time, 2.3 giving 0.3. The
    // ramps are those HideSignName gives to unlocked names.
    const Z::Color solved = ramp(m_WheelSideB ? 3 : 1, m_fWheelSideTime - std::floor(m_fWheelSideTime));
    for (int32_t i = 0; m_hWheelEntries != nullptr && i < m_hWheelEntries->get_Count(); ++i)
    {
        MenuPointer* e = m_hWheelEntries->get_Item(i).Get();
        const bool top = i == m_WheelSign;
        e->SelectTime += dt;
        e->DeselectTime += dt;
        // Builds up over one second at rest on top and drains in a quarter of a second otherwise.
        e->SelectWeight = Z::Mathf::Clamp01(e->SelectWeight + (top && m_fWheelStepTime > 0.12f && !dragging ? dt : -4.0f * dt));
        float d = kSignAngle * float(i) - z;
        // Takes the short way round, giving -180 up to 180: sign 11 with the wheel at 0 is 330
        // degrees off, which becomes -30.
        d -= 360.0f * std::floor((d + 180.0f) / 360.0f);
        // A sign 15 degrees from the top is half lit, and from 30 degrees on this part is zero.
        // That lets two neighbours trade light smoothly as the wheel turns between them.
        const float near = (1.0f - Z::Mathf::Clamp01(std::fabs(d) / kSignAngle)) * wayIn, weight = e->SelectWeight * wayIn;
        const float lit = std::max(weight, near);
        SetQuadColour(e->m_hSprite2.Get(), Z::Color::Lerp(flash, Z::Color::Lerp(itemColour, headerColour, std::max(4.0f * weight, near)), fadeT));
        const int32_t k = m_WheelSideB ? i + kSigns : i;
        SetQuadColour(e->m_hSprite1.Get(), Z::Color::Lerp(flash, TowardRamp(Z::Color::Lerp(itemColour, GetMenuColour(k), lit), signColour), fadeT));
        SetQuadColour(e->m_hSprite3.Get(), Z::Color::Lerp(flash, TowardRamp(Z::Color::Lerp(itemColour, solved, lit), signColour), fadeT));
        // The curve is read in degrees from the top, not in a 0 to 1 range.
        const float alpha = CurveAt(tuning->ZodiacToTitlescreen->SignAlphaFade, std::fabs(d), 1.0f);
        for (MenuQuad* q : {e->m_hSprite1.Get(), e->m_hSprite2.Get()})
            if (IsMenuObjectAlive(q))
                q->SetAlphaB(alpha);
        if (IsMenuObjectAlive(e->m_hSprite1.Get()))
        {
            e->m_hSprite1->SetScale(signScale);
            e->m_hSprite1->SetOffset(signX, signY);
        }
        for (MenuQuad* q : {e->m_hSprite2.Get(), e->m_hSprite3.Get()})
            if (IsMenuObjectAlive(q))
            {
                q->SetScale(headerScale);
                q->SetOffset(headerX, headerY);
            }
        if (e->Unlocked)
        {
            e->UnlockedFade = Z::Mathf::Clamp01(e->UnlockedFade + dt);
            // Replaces the distance fade with one that also carries the reveal, so a newly
            // unlocked mark comes up gradually. Locked signs don't need it, as their marks are
            // switched off.
            if (IsMenuObjectAlive(e->m_hSprite3.Get()))
                e->m_hSprite3->SetAlphaB(alpha * e->UnlockedFade);
        }
        // The new top sign's plate dips and swells once, the old one's the other way.
        if (IsMenuObjectAlive(e->m_hSprite4.Get()))
            e->m_hSprite4->SetScale((1.0f + 0.3f * Wobble(e->DeselectTime)) * (1.0f - 0.3f * Wobble(e->SelectTime)));
        // In over a second, out in a quarter, so an old name clears quickly when the wheel moves
        // on.
        e->TextFade = Z::Mathf::Clamp01(e->TextFade + (top && still ? dt : -4.0f * dt));
        if (MenuTextLabel* text = e->m_hText.Get(); IsMenuObjectAlive(text))
        {
            // A label that has all but faded is switched off, and it comes back once its fade
            // passes 0.01.
            ShowWidget(text, e->TextFade > 0.01f);
            text->SetAlpha(fade * e->TextFade * a);
        }
    }
    // The side change's zoom.
    if (m_hCamera != nullptr)
        m_hCamera->set_orthographicSize(OrthoSizeForScreen() + CurveAt(tuning->SideChangeCamOrtho, fadeT, 0.0f));
}

// Collects the frame's input and leaves the decisions to StepSignWheel, which takes its stick,
// touch and hold values as arguments.
void FrontEndController::UpdateSignWheel(float dt)
{
    MenuReadings in = ReadMenuInput();
    Ref<GameInput> input = Services::m_hInput;
    if (input != nullptr)
    {
        in.touchDown = input->IsTouching();
        in.touchDragX = input->GetTouchDragX();
    }
    // While touch is in use the back key counts only if m_PadWithTouch allows both together.
    const bool padReads = !in.touch || m_PadWithTouch;
    const bool cancel = padReads && input != nullptr && input->IsMenuBackDown();
    StepSignWheel(dt, in, cancel, input != nullptr ? input->GetRightLeftHoldTime() : 0.0f);
}

// One frame of the screen. The music comes first because its phase drives the curves, then the
// choices are made, and the turn and look come last so they show this frame's sign. The early
// exits on the wheel still turn and style it, so a refused or finished input doesn't freeze it.
void FrontEndController::StepSignWheel(float dt, const MenuReadings& in, bool cancel, float holdTime)
{
    const bool plain = IsScreenShown(kPlainPanel);
    MenuGroup* screen = MenuScreens::PanelOf(this, plain ? kPlainPanel : kWheelScreen).Get();
    const float phase4 = StepWheelMusic(dt);
    const float beatValue = CurveAt(BeatCurve, phase4, 1.0f);
    MenuSettings* tuning = m_hMenuSettings.Get();
    m_fWheelIdleScale = tuning != nullptr ? CurveAt(tuning->IdleBeat->WheelScaleUniform, phase4, 1.0f) : 1.0f;
    m_fWheelIdleX = tuning != nullptr ? CurveAt(tuning->IdleBeat->WheelOffsetX, phase4, 0.0f) : 0.0f;
    m_fWheelIdleY = tuning != nullptr ? CurveAt(tuning->IdleBeat->WheelOffsetY, phase4, 0.0f) : 0.0f;
    // Leaving, the wheel shrinks and sinks away while the screen fades out
    // in the first quarter of the way; it only settles: no input, no moves,
    // no steps.
    if (m_TransitionKind == 4)
    {
        // A duration of zero counts as the end of the way, so the curves are read at 1.
        const float p = m_fTransitionDuration > 0.0f ? m_fTransitionTime / m_fTransitionDuration : 1.0f;
        if (tuning != nullptr)
        {
            m_fWheelIdleScale *= CurveAt(tuning->ZodiacToTitlescreen->WheelScaleUniform, p, 1.0f);
            m_fWheelIdleY += CurveAt(tuning->ZodiacToTitlescreen->WheelOffsetY, p, 0.0f);
        }
        // At a tenth of the way the screen is at 0.6, and from a quarter on it is at 0.
        const float a = 1.0f - Z::Mathf::Clamp01(4.0f * p);
        StyleWheelScreen(screen, dt, phase4, beatValue, a);
        if (!plain)
            StyleWheel(screen, dt, phase4, TurnSignWheel(dt, MenuReadings()), a);
        return;
    }
    StyleWheelScreen(screen, dt, phase4, beatValue, 1.0f);
    // The rest of the frame on the wheel: its turn and its look.
    auto turnAndStyle = [&](const MenuReadings& readings) {
        if (!plain)
            StyleWheel(screen, dt, phase4, TurnSignWheel(dt, readings), 1.0f);
    };
    m_fWheelStepTime += dt;
    // A centred stick clears the repeat time, which lets the next push step without waiting out
    // the repeat delay.
    if (std::fabs(in.h) < 0.1f)
        m_fRepeatTime = 0.0f;
    const bool blocked = m_State != 10 || m_fWheelStepTime < kStepGuard;
    const bool padReads = !in.touch || m_PadWithTouch;
    bool confirm = padReads && in.confirm;
    // The touch buttons: back, the other side, the platform's own screen.
    if (!blocked && in.touch)
    {
        // The rectangle is tested only for a live button with a release test to hand, and a button
        // that can't give its rectangle isn't tapped.
        auto tapped = [&](MenuQuad* button) {
            Z::Rect r;
            return IsMenuObjectAlive(button) && in.releasedIn && button->GetScreenRect(&r) && in.releasedIn(r);
        };
        if (m_TransitionKind == 0 && tapped(plain ? m_hPanel18Button.Get() : m_hWheelButtonA.Get()))
            cancel = true;
        else if (tapped(m_hWheelButtonB.Get()))
            confirm = true;
        else if (tapped(m_hWheelButtonC.Get()))
            PlatformServices::GetInstance().ShowAchievements();
    }

    if ((cancel && !blocked) || m_SubmenuSkipped)
    {
        // Drops a turn still under way, so the wheel settles on the sign it has reached.
        m_WheelTargetSign = m_WheelSign;
        RestartSoundId(kSndWheelBack);
        // A skip that comes before state 10 doesn't leave yet: the flag stays set and the state is
        // changed on a later frame that finds state 10.
        if (!(m_SubmenuSkipped && m_State != 10))
        {
            m_SubmenuSkipped = false;
            SetState(1);
        }
        turnAndStyle(in);
        return;
    }
    // A cancel that came while blocked is not stored, but it still keeps the stick and confirm
    // from acting in this frame.
    if (cancel)
    {
        turnAndStyle(in);
        return;
    }

    // Either a fresh push or a long enough wait since the last step. After a hold of 0.5 s the
    // wait is 0.8 - 0.5 = 0.3 s, and from 0.7 s on it stays at the guard's 0.1 s.
    if (!blocked && padReads && !m_WheelDragging &&
        (m_fRepeatTime < 0.1f || m_fWheelStepTime > std::max(kRepeatStart - holdTime, kStepGuard)))
    {
        if (in.h < -0.9f)
        {
            m_WheelDirection = -1;
            // 119 is ten whole turns less one, which steps back without going negative: from sign
            // 0 it gives 11.
            m_WheelTargetSign = (m_WheelSign + 119) % kSigns;
        }
        else if (in.h > 0.9f)
        {
            m_WheelDirection = 1;
            // Ten whole turns and one more: from sign 11, 132 % 12 gives 0.
            m_WheelTargetSign = (m_WheelSign + 121) % kSigns;
        }
    }
    if (plain)
        return;
    // Confirm turns the wheel over to its other side once the last change's
    // flash is over.
    if (!blocked && confirm && m_TransitionKind == 0 && m_fWheelSideTime > WheelSideChangeTime() && SceneNodeShown(m_hWheelOption))
        ChangeWheelSide();

    // One sign a frame towards the target, always the asked way round; on
    // the second side only while its signs' node shows.
    if (m_WheelSign != m_WheelTargetSign && (!m_WheelSideB || SceneNodeShown(m_hWheelNodeA)))
    {
        const int32_t previous = m_WheelSign;
        // The direction alone decides the way round: from 11 to 2 in direction 1 the wheel passes
        // 0 and 1 and takes three frames. The 120 keeps the sum positive when stepping back from
        // 0.
        m_WheelSign = (m_WheelSign + m_WheelDirection + 120) % kSigns;
        // Starts the guard against another step or leaving, holds the top name back and feeds the
        // wheel's shrinking. It doesn't stop this walk, which goes on each frame until the target
        // is reached.
        m_fWheelStepTime = 0.0f;
        // The new top sign's plate wobbles in, the old one's out.
        for (int32_t i = 0; m_hWheelEntries != nullptr && i < m_hWheelEntries->get_Count(); ++i)
        {
            MenuPointer* e = m_hWheelEntries->get_Item(i).Get();
            if (i == m_WheelSign)
            {
                e->SelectTime = 0.0f;
                // Ends a fade-out wobble that may still run on a sign just left and reached again.
                e->DeselectTime = std::numeric_limits<float>::max();
            }
            else if (i == previous)
            {
                e->DeselectTime = 0.0f;
                e->SelectTime = std::numeric_limits<float>::max();
            }
            PlacePlate(e, i == m_WheelSign);
        }
        RestartSoundId(kSndWheelStep);
        if (Services::m_hHints != nullptr)
            Services::m_hHints->AddScroll(m_WheelDirection);
    }
    turnAndStyle(in);
}
}  // namespace Game

void Game::MenuPointer::rt_Describe(rt::ClassBuilder<MenuPointer>& b) { b.Ctor<&MenuPointer::Ctor>(); }

ZERUZ_REGISTER(Game::MenuPointer)
