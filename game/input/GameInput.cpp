/*
 * Turns kit, pad and touch input into the game's queries, and runs the aim window, target marks,
 * ring prompt and pad rumble on top of them. Setup finds the kit and wires its callbacks, which
 * choose the pad and the last watched action. ConfigureAim, ShowRing and ReportTarget only store
 * requests; UpdatePrompts advances the timers and acts on them, calling MoveCursor and
 * UpdateRingTimers, and LateUpdate then places markers, tint and touch trail. Rumble goes from the
 * reaction table through MixRumble and SendBoth to SendMotor, which remembers the last level of
 * each motor. The kit pointers are raw, so code calls KitPlayer before using them to drop those of
 * a kit that has gone.
 */
#include "game/input/GameInput.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "game/input/AimVisuals.h"
#include "game/scene/Curves.h"
#include "game/input/InputKitManager.h"
#include "game/input/InputSession.h"
#include "game/flow/GameSessionState.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ReactionTable.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "platform/inputkit/InputKit.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Input.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Also bounds the interpolation share in LerpTo, so a long frame that yields a share above 1 lands
// on the goal instead of passing it.
float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

int32_t Setting(int32_t index)
{
    return Services::GetSaveData()->GetValue(index);
}

// The send rule's zero: a motor going quiet is told so for a tenth of a
// second; one already quiet is left alone.
constexpr float kStopDuration = 0.1f;
}

// Fields with a meaning for "nothing yet" start at -1 (ids, frames, sounds) or kNever (ages). The
// aim and the ring both start as over, since UpdatePrompts and UpdateRingTimers open a window only
// from the over or the already open state.
void GameInput::Ctor()
{
    m_pKit = nullptr;
    m_hPlayer = nullptr;
    m_hWatchedActionIds = rt::New<List<int32_t>>(16);
    m_iLastActionId = -1;
    m_fLastActionAge = kNever;
    m_hPadController = nullptr;
    m_hRumblePad = nullptr;
    m_bInputEnabled = true;
    m_fAimRestTime = m_fStickRestTime = kNever;
    // Stands until the full Setup stores the real range. UpdatePrompts divides by it, so neither
    // part may be zero.
    m_vCursorRange = Z::Vector2(1.0f, 1.0f);
    m_fAimSpeed = 1.0f;
    m_bAimOver = true;
    m_iAimStateA = m_iAimStateC = -1;
    m_iAimStateB = m_iAimStateD = 0;
    m_fAimOverTime = kNever;
    m_fAimFadeC = 1.0f;
    m_fReticleAlpha = 1.0f;
    m_hTargetIds = rt::New<List<int32_t>>(8);
    m_hTargetMarkers = rt::New<PooledList<TargetMarker>>(16, nullptr);
    m_iLockReportedId = -1;
    m_fLockAge = kNever;
    m_iReticleFrame = m_iRingFrame = -1;
    m_bRingDone = true;
    m_fRingScale = 1.0f;
    m_iRingLit = -1;
    m_iSoundEngage = m_iSoundRelease = m_iSoundMark = m_iSoundHum = m_iSoundRingOpen = m_iSoundRingClose = m_iSoundRingDone = -1;
    // Below zero means no pulse: IsPulseRunning neither counts it down nor reports it.
    m_fPulseTime = -1.0f;
}

// Compares the living kit with the one WireKit stored, and drops player and pads together when
// they differ. A new kit is not adopted here: the player stays null until WireKit runs again, so
// callers must accept null.
inputkit::Player* GameInput::KitPlayer()
{
    if (m_hPlayer != nullptr && inputkit::Kit::Instance() != m_pKit)
    {
        // The kit that gave the player and the pads has gone.
        m_hPlayer = nullptr;
        m_hPadController = nullptr;
        m_hRumblePad = nullptr;
    }
    return m_hPlayer;
}

// Works in two stages. A light call creates the manager, the controller choice and the touch
// objects, then returns without setting m_bSetUp, so a later full call still runs. That full call
// skips the first stage when the manager is live, and so keeps the touch objects already made.
void GameInput::Setup(bool light)
{
    if (!Z::Application::get_isPlaying() || m_bSetUp)
        return;
    const bool managerLive = m_hInputManager != nullptr;
    if (light || !managerLive)
    {
        if (!managerLive)
        {
            Ref<Z::Object> prefab = Z::Resources::Load(rt::NewString(kManagerResource), Z::Api::TypeObject<InputKitManager>());
            Ref<Z::Component> manager = Z::Api::Cast<Z::Component>(prefab.Get());
            if (manager != nullptr)
            {
                Ref<Z::GameObject> instance = Z::Api::Cast<Z::GameObject>(Z::Object::Instantiate(manager->get_gameObject().Get()).Get());
                if (instance != nullptr)
                {
                    instance->set_name(rt::NewString(kManagerName));
                    m_hInputManager = instance;
                }
            }
            // The kit is looked up on its own, not through the instance made above, so it is wired
            // whenever one exists, even if the prefab did not load.
            if (inputkit::Kit* kit = inputkit::Kit::Instance())
                WireKit(kit);
        }
        // Selects the controller that is active right now, so the pad fields do not have to wait
        // for the kit's next callback. Without a player this passes null and clears them.
        inputkit::Player* player = KitPlayer();
        SelectController(player, player != nullptr ? player->lastActiveController() : nullptr);
        // The touch controls exist only on a device with a touch screen;
        // without them every touch query answers its neutral value.
        m_hTouch = Z::Input::get_touchSupported() ? rt::New<TouchDragInput>() : nullptr;
        m_hInputVisuals = rt::New<TouchIndicator>();
        if (light)
            return;
    }
    // The cursor's limits on each side of the centre. MoveCursor clamps to them and ConfigureAim
    // scales its goals by them, so they must be in place before the first aim window is
    // configured.
    m_vCursorRange = Z::Vector2(0.24f, 0.12f);
    Services::GetReactions()->Initialise();
    InputSession* session = InputSession::Get();
    BuildReticle();
    m_iSoundEngage = session->FindSound(kSoundEngageName);
    m_iSoundRelease = session->FindSound(kSoundReleaseName);
    m_iSoundMark = session->FindSound(kSoundMarkName);
    m_iSoundHum = session->FindSound(kSoundHumName);
    BuildRing();
    m_iSoundRingOpen = session->FindSound(kSoundRingOpenName);
    m_iSoundRingClose = session->FindSound(kSoundRingCloseName);
    m_iSoundRingDone = session->FindSound(kSoundRingHumName);
    // The touch visual is built with the running factory's scene toolbox;
    // without one it waits for a rebuild.
    if (m_hInputVisuals != nullptr && Services::m_hObjectFactory != nullptr)
        m_hInputVisuals->Build(m_bSetUp);
    // Set last, after reticle, ring and sounds are prepared; from here on the guard at the top
    // turns further calls into no-ops.
    m_bSetUp = true;
}

// Stores the kit beside its player, because KitPlayer compares the two later. The callbacks fetch
// the service anew on each call and capture nothing.
void GameInput::WireKit(inputkit::Kit* kit)
{
    m_pKit = kit;
    m_hPlayer = kit->GetPlayer(0);
    kit->SetMaxJoysticks(16);
    // With no dead zone in the kit, small deflections reach the thresholds used here, such as the
    // 0.04 below which UpdatePrompts counts the stick as resting.
    kit->SetDeadZonePercent(0);
    // The kit keeps the callbacks in native memory: they reach the service
    // through the locator, which holds it for the process.
    m_hPlayer->SetLastActiveControllerCallback(
        [](inputkit::Player& p, inputkit::Controller* c) { Services::GetInput()->SelectController(&p, c); });
    // Cleared first so that wiring a second kit does not leave ids of the previous mapping in the
    // list.
    m_hWatchedActionIds->Clear();
    // An action is watched when its name ends with the marker. The length test comes first because
    // the subtraction is unsigned and would wrap for a name shorter than the marker.
    const std::string marker = kWatchedMarker;
    for (const inputkit::Action& a : kit->mapping().actions)
        if (a.name.size() >= marker.size() && a.name.compare(a.name.size() - marker.size(), marker.size(), marker) == 0)
            m_hWatchedActionIds->Add(a.id);
    m_hPlayer->AddInputEventCallback([](const inputkit::InputEvent& e) { return Services::GetInput()->OnKitButtonEvent(e); },
                                     inputkit::kUpdate, inputkit::kButtonJustPressed);
}

// Pushes to the kit only on a change. PushInputEnabled has no such test and writes the flag to the
// player's maps on each call.
void GameInput::SetInputEnabled(bool enabled)
{
    if (enabled == m_bInputEnabled)
        return;
    m_bInputEnabled = enabled;
    PushInputEnabled(enabled);
}

void GameInput::PushInputEnabled(bool enabled)
{
    if (inputkit::Player* p = KitPlayer())
        for (inputkit::ControllerMap& m : p->maps())
            m.enabled = enabled;
}

// Puts aim, marks and ring back to their idle state for a new attempt, then hides the visuals and
// silences what may still be running. Ids and markers are cleared together because they are paired
// by index.
void GameInput::ResetAim()
{
    const Z::Vector2 zero(0.0f, 0.0f);
    m_vRestOffset = m_vCursorScreen = m_vLookOffset = m_vCursor = m_vCursorStart = zero;
    m_fAimBlend = m_fAimCharge = m_fAimRelease = m_fAimFadeA = 0.0f;
    m_fRightLeftHoldTime = m_fUpDownHoldTime = m_fActionHoldTime = 0.0f;
    m_fAimPromptValue = m_fAimTimeLeft = m_fAimLockTime = m_fAimGauge = m_fAimFadeB = 0.0f;
    m_fLockValue = m_fLockTime = 0.0f;
    m_iReleasedCount = 0;
    m_fAimPower = 0.0f;
    m_vAimAssist = zero;
    m_vPoseWeightsX = m_vPoseWeightsY = m_vAimRangeA = m_vAimRangeB = m_vLookCentre = m_vPoseCentre = zero;
    m_fHumVolume = m_fReticleGlowTime = 0.0f;
    m_bAimEngaged = m_bAimFlagA = m_bAimFlagB = false;

    m_fAimRestTime = m_fStickRestTime = kNever;
    m_iLastActionId = -1;
    m_fLastActionAge = kNever;
    m_fAimSpeed = 1.0f;
    m_iAimStateA = m_iAimStateB = m_iAimStateC = m_iAimStateD = -1;
    m_bAimOver = true;
    m_fAimOverTime = kNever;
    m_iLockReportedId = -1;
    m_fLockAge = kNever;
    m_iReticleFrame = m_iRingFrame = -1;
    m_fAimFadeC = 1.0f;

    m_hTargetIds->Clear();
    m_hTargetMarkers->Clear();

    m_bRingDone = true;
    m_bRingShown = m_bRingPending = false;
    m_fRingDuration = m_fRingTimeLeft = m_fRingLead = m_fRingDelay = m_fRingAlpha = m_fRingFill = m_fRingClose = m_fRingPulse = 0.0f;
    m_fRingScale = 1.0f;
    m_fRingLevel = 0.0f;
    m_iRingLit = -1;
    m_fRingCycle = 0.0f;

    // The visuals show again only when a window or a ring opens.
    SetReticleRenderers(false);
    // The flags above say the ring is done, so UpdateRingTimers will not run its closing step,
    // which normally hides the parts and stops the loop. Both therefore have to happen here.
    SetRingRenderers(false);
    // A ring cut short by a restart would otherwise keep its loop sounding
    // into the new attempt.
    if (m_iSoundRingDone > 0)
        InputSession::Get()->StopSound(m_iSoundRingDone);
    StopRumble();
    ResetTouch();
}

void GameInput::ResetTouch()
{
    if (m_hTouch != nullptr)
        m_hTouch->Reset();
}

void GameInput::ClearPlayerInput()
{
    if (inputkit::Player* p = KitPlayer())
        p->ClearInput();
}

void GameInput::SetTouchGlide(bool on)
{
    if (m_hTouch != nullptr)
        m_hTouch->SetForceGlide(on);
}

// Chooses the pad for later queries and rumble. Only an enabled controller of joystick type is
// kept; a keyboard, a disabled pad or null clears the pointers and both name flags.
void GameInput::SelectController(inputkit::Player*, inputkit::Controller* controller)
{
    // Must run before the pointers change: afterwards the old pad could no longer be reached and
    // might go on vibrating.
    StopMotors();
    if (controller != nullptr && controller->type() == inputkit::ControllerType::kJoystick && controller->enabled())
    {
        m_hPadController = controller->isJoystick() ? controller : nullptr;
        m_hRumblePad = controller->vibrationExtension();
        // The first flag is true for a pad with the vibration extension whatever its name is; the
        // text is searched only when there is no extension.
        m_bPadNameA = m_hRumblePad != nullptr || PadNameContains(m_hPadController, kPadTextA);
        m_bPadNameB = PadNameContains(m_hPadController, kPadTextB);
        return;
    }
    m_hRumblePad = nullptr;
    m_hPadController = nullptr;
    m_bPadNameA = m_bPadNameB = false;
}

// Remembers the newest watched action, which the prompt queries then read. Pressing the same
// action again leaves its age running, so m_fLastActionAge measures the time since the action
// changed, not since the last press.
bool GameInput::OnKitButtonEvent(const inputkit::InputEvent& e)
{
    const bool pressed = e.GetButtonDown();
    if (pressed && IsWatched(e.actionId) && e.actionId != m_iLastActionId)
    {
        m_iLastActionId = e.actionId;
        m_fLastActionAge = 0.0f;
    }
    return pressed;
}

bool GameInput::IsWatched(int32_t actionId)
{
    for (int32_t i = 0; i < m_hWatchedActionIds->get_Count(); ++i)
        if (m_hWatchedActionIds->get_Item(i) == actionId)
            return true;
    return false;
}

// Lowers both texts before searching, so the text may stand anywhere in the name. The cast to
// unsigned char matters because std::tolower is undefined for negative values other than EOF.
bool GameInput::PadNameContains(inputkit::Controller* controller, const char* text)
{
    if (controller == nullptr)
        return false;
    // Case is ignored letter by letter, as the invariant culture does for
    // these plain texts.
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    return lower(controller->name()).find(lower(text)) != std::string::npos;
}

// KitPlayer is called for its side effect: it nulls the pad pointer if the kit has gone, so the
// next line does not read a dead pad.
bool GameInput::IsPadConnected()
{
    KitPlayer();
    return m_hPadController != nullptr && m_hPadController->enabled();
}

// A pad that is held but disabled answers no. With no pad held, the stored flag decides.
bool GameInput::IsPadNameA()
{
    KitPlayer();
    if (m_hPadController != nullptr && !m_hPadController->enabled())
        return false;
    return m_bPadNameA;
}

// Answers true when there is no player at all, so a caller can't take a true result as proof that
// a pad is attached.
bool GameInput::HasJoysticks()
{
    inputkit::Player* p = KitPlayer();
    return p == nullptr || p->joystickCount() > 0;
}

// With readerOnly the touch reader's existence is enough; otherwise setting 2 must also be 3. A
// true answer implies that m_hTouch is not null, and the callers below rely on this when they use
// it without a test of their own.
bool GameInput::IsTouchControlsActive(bool readerOnly)
{
    if (m_hTouch == nullptr)
        return false;
    return readerOnly || Setting(2) == 3;
}

// Adds the touch stick to the kit's axis unless raw is asked for. The sum is not clamped, so both
// together can exceed what either gives alone.
float GameInput::GetHorizontal(bool raw)
{
    inputkit::Player* p = KitPlayer();
    float v = p != nullptr ? p->GetAxis(kHorizontalAction) : 0.0f;
    if (!raw && IsTouchControlsActive(false))
        v += m_hTouch->GetStickX();
    return v;
}

float GameInput::GetVertical(bool raw)
{
    inputkit::Player* p = KitPlayer();
    float v = p != nullptr ? p->GetAxis(kVerticalAction) : 0.0f;
    if (!raw && IsTouchControlsActive(false))
        v += m_hTouch->GetStickY();
    return v;
}

// Treats -1 as "no action", the value m_iLastActionId has until a watched action is pressed.
bool GameInput::KitDown(int32_t actionId)
{
    inputkit::Player* p = KitPlayer();
    return p != nullptr && actionId != -1 && p->GetButtonDown(actionId);
}

bool GameInput::IsActionPressed(bool debounce, float windowAge)
{
    if (debounce && windowAge < 0.1f && m_fLastActionAge < 0.1f)
        return false;
    bool pressed = KitDown(m_iLastActionId);
    if (IsTouchControlsActive(false))
        pressed = pressed || m_hTouch->IsAnyBegan(false);
    return pressed;
}

bool GameInput::IsLastActionHeld()
{
    inputkit::Player* p = KitPlayer();
    bool held = p != nullptr && m_iLastActionId != -1 && p->GetButton(m_iLastActionId);
    if (IsTouchControlsActive(false))
        held = held || m_hTouch->IsHeldForPrompt(true);
    return held;
}

bool GameInput::IsLastActionReleased()
{
    inputkit::Player* p = KitPlayer();
    bool released = p != nullptr && m_iLastActionId != -1 && p->GetButtonUp(m_iLastActionId);
    if (IsTouchControlsActive(false))
        released = released || m_hTouch->IsEnded();
    return released;
}

// A corner tap on the touch screen stands in for the kit's action while the touch controls are
// active.
bool GameInput::IsCornerActionDown()
{
    bool down = KitDown(kCornerAction);
    if (IsTouchControlsActive(false))
        down = down || m_hTouch->IsCornerTap();
    return down;
}

bool GameInput::IsFixedActionDown() { return KitDown(kFixedAction); }
bool GameInput::IsMenuActionADown() { return KitDown(kMenuActionA); }
bool GameInput::IsMenuActionBDown() { return KitDown(kMenuActionB); }

// This query and the plain touch reads after it need only the touch reader, not the touch setting.
// Without a reader they give neutral values: zero for positions and moves, kNever for the idle
// time, so the finger seems to have been away for good.
bool GameInput::IsTouching() { return m_hTouch != nullptr && m_hTouch->IsTouching(); }
float GameInput::GetTouchIdleTime() { return m_hTouch != nullptr ? m_hTouch->GetIdleTime() : kNever; }
float GameInput::GetTouchStickX() { return m_hTouch != nullptr ? m_hTouch->GetStickX() : 0.0f; }
float GameInput::GetTouchStickY() { return m_hTouch != nullptr ? m_hTouch->GetStickY() : 0.0f; }
float GameInput::GetTouchX() { return m_hTouch != nullptr ? m_hTouch->GetCurrentX() : 0.0f; }
float GameInput::GetTouchY() { return m_hTouch != nullptr ? m_hTouch->GetCurrentY() : 0.0f; }
float GameInput::GetTouchDeltaX() { return m_hTouch != nullptr ? m_hTouch->GetFrameDeltaX() : 0.0f; }
float GameInput::GetTouchDeltaY() { return m_hTouch != nullptr ? m_hTouch->GetFrameDeltaY() : 0.0f; }
float GameInput::GetTouchDragX() { return m_hTouch != nullptr ? m_hTouch->GetDownOffsetX() : 0.0f; }
float GameInput::GetTouchDragY() { return m_hTouch != nullptr ? m_hTouch->GetDownOffsetY() : 0.0f; }

// With notSwiping, a touch whose gesture is other than 0 does not count, so a swipe that ends
// inside the rectangle is not taken for a tap.
bool GameInput::IsTouchReleasedIn(bool notSwiping, float x, float y, float w, float h)
{
    if (!IsTouchControlsActive(false))
        return false;
    if (notSwiping && m_hTouch->GetGesture() != 0)
        return false;
    return m_hTouch->IsReleasedIn(x, y, w, h);
}

bool GameInput::IsTouchHeldIn(float x, float y, float w, float h)
{
    return IsTouchControlsActive(false) && m_hTouch->IsHeldIn(x, y, w, h);
}

bool GameInput::IsSwipeUp() { return IsTouchControlsActive(false) && m_hTouch->IsSwipeUp(); }
bool GameInput::IsSwipeDown() { return IsTouchControlsActive(false) && m_hTouch->IsSwipeDown(); }
bool GameInput::IsSwipeLeft() { return IsTouchControlsActive(false) && m_hTouch->IsSwipeLeft(); }
bool GameInput::IsSwipeRight() { return IsTouchControlsActive(false) && m_hTouch->IsSwipeRight(); }

bool GameInput::GetTouchDragVector(Z::Vector2& out)
{
    return IsTouchControlsActive(false) && m_hTouch->TryGetDragVector(out);
}

// Overwrites progress, speed, place, target and effect, so a marker that is used again carries
// nothing over from its previous target.
void TargetMarker::Init(bool fast, Z::Vector2 position, Ref<System::Object> target, Effect2DHandle effect)
{
    m_fProgress = 0.0f;
    m_bFast = fast ? 1 : 0;
    m_vMarkPosition = position;
    m_hTarget = target;
    m_Effect = effect;
}

namespace
{
// The bend curve at |d| x 2 (the identity without one), with d's sign
// (1 for 0).
float Bend(float a, float b, Z::AnimationCurve* curve)
{
    // Example without a curve: a = 0.3 and b = 0.05 give d = 0.25 and a result of 0.5; swapping a
    // and b gives -0.5. The curve sees only the size of the offset, so both sides bend alike.
    const float d = a - b;
    const float x = std::fabs(d) * 2.0f;
    return (curve != nullptr ? curve->Evaluate(x) : x) * (d < 0.0f ? -1.0f : 1.0f);
}

// Measures how far a has gone from the centre b toward the edge on its side, -0.5 or 0.5, and
// weights it with x below the centre and y above. For a = 0.25, b = 0, weights (1, 0.8) and factor
// 1 this is 0.25 / 0.5 x 0.8 = 0.4. Epsilon prevents a division by zero when the centre lies on
// the edge. The factor is returned unchanged in y.
Z::Vector2 PoseWeight(float a, float b, const Z::Vector2& weights, float factor)
{
    const float edge = a < b ? -0.5f : 0.5f;
    const float w = a < b ? weights.x : weights.y;
    const float weight = Clamp01(std::fabs(a - b) / std::max(std::fabs(edge - b), Z::Mathf::Epsilon)) * w * factor;
    return Z::Vector2(weight, factor);
}
}

// Returns two different things: x is the share of the view left after 192 UI-scaled pixels are
// taken off, y is the view width in pixels. At 1920 pixels and scale 1 that is (0.9, 1920). The
// width is held to at least 1 so the division is defined before a view exists.
Z::Vector2 GameInput::GetUsableWidthShare()
{
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    const float view = static_cast<float>(std::max(m->GetViewWidth(), 1));
    return Z::Vector2((view - 192.0f * m->GetUiScale()) / view, view);
}

Z::Vector2 GameInput::GetUsableHeightShare()
{
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    const float view = static_cast<float>(std::max(m->GetViewHeight(), 1));
    return Z::Vector2((view - 192.0f * m->GetUiScale()) / view, view);
}

// Gives the centre, (0, 0), when there is no camera, so a caller can't tell that case from a point
// at the centre.
Z::Vector2 GameInput::WorldToCursor(Ref<Z::Camera> camera, Z::Vector3 point)
{
    if (camera == nullptr)
        return Z::Vector2(0.0f, 0.0f);
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    return AimVisuals::ViewportToCursor(camera->WorldToViewportPoint(point), camera->get_farClipPlane(),
                                        static_cast<float>(m->GetViewWidth()), static_cast<float>(m->GetViewHeight()));
}

// Stores the parameters of an aim window; the positive time left is what makes UpdatePrompts
// engage it. Goals and centres are divided by the usable shares to match the look offset's scale.
void GameInput::ConfigureAim(int32_t stateA, int32_t stateB, int32_t stateC, int32_t stateD, bool flagA, bool flagB, float timeLeft, float speed,
                             float goalX, float goalY, float rangeAX, float rangeAY, float rangeBX, float rangeBY, Z::Vector2 lookCentre,
                             Z::Vector2 poseWeightsX, Z::Vector2 poseWeightsY, Z::Vector2 poseCentre)
{
    m_fAimTimeLeft = timeLeft;
    m_fAimSpeed = speed;
    m_iAimStateA = stateA;
    m_iAimStateB = stateB;
    m_iAimStateC = stateC;
    m_iAimStateD = stateD;
    m_bAimFlagA = flagA;
    m_bAimFlagB = flagB;
    const float w = GetUsableWidthShare().x, h = GetUsableHeightShare().x;
    m_vLookOffset = Z::Vector2(goalX / w, goalY / h);
    // Cursor and look offset must describe the same point. With goal 0.225, share 0.9 and range
    // 0.24, the look offset is 0.25 and the cursor 0.108. UpdatePrompts turns that cursor into
    // 0.108 / 0.24 = 0.45 on screen and 0.45 / 0.9 x 0.5 = 0.25 again, so the look does not jump
    // when the window opens.
    m_vCursorStart = Z::Vector2(2.0f * goalX * m_vCursorRange.x, 2.0f * goalY * m_vCursorRange.y);
    m_vCursor = m_vCursorStart;
    m_vAimRangeA = Z::Vector2(rangeAX, rangeAY);
    m_vAimRangeB = Z::Vector2(rangeBX, rangeBY);
    m_vLookCentre = Z::Vector2(lookCentre.x / w, lookCentre.y / h);
    m_vPoseWeightsX = poseWeightsX;
    m_vPoseWeightsY = poseWeightsY;
    m_vPoseCentre = Z::Vector2(poseCentre.x / w, poseCentre.y / h);
}

// An early query asks only whether the window still has time left. The normal one also needs the
// aim mostly blended in, a charge above 0.9 and a fade value strictly above 1; ReleaseTarget puts
// that fade back to 0.
bool GameInput::IsAimHit(bool early)
{
    if (m_fAimTimeLeft <= 0.0f || early)
        return early && m_fAimTimeLeft > 0.0f;
    return m_fAimBlend > 0.5f && m_fAimFadeC > 1.0f && m_fAimCharge > 0.9f;
}

// The range grows with the aim factor, which is clamped so that the configured range is never
// exceeded.
Z::Vector2 GameInput::GetAimRangeA()
{
    const float f = Clamp01(GetAimFactor());
    return Z::Vector2(m_vAimRangeA.x * f, m_vAimRangeA.y * f);
}

Z::Vector2 GameInput::GetAimRangeB()
{
    const float f = Clamp01(GetAimFactor());
    return Z::Vector2(m_vAimRangeB.x * f, m_vAimRangeB.y * f);
}

float GameInput::GetLookBendX() { return Bend(m_vLookOffset.x, m_vLookCentre.x, Aim().bend[0]); }
float GameInput::GetLookBendY() { return Bend(m_vLookOffset.y, m_vLookCentre.y, Aim().bend[1]); }
Z::Vector2 GameInput::GetPoseWeightX() { return PoseWeight(m_vLookOffset.x, m_vPoseCentre.x, m_vPoseWeightsX, GetAimFactor()); }
Z::Vector2 GameInput::GetPoseWeightY() { return PoseWeight(m_vLookOffset.y, m_vPoseCentre.y, m_vPoseWeightsY, GetAimFactor()); }

// Only arms the ring; UpdateRingTimers opens it. The delay is the part of the lead that has not
// run yet: with duration 2, time left 1.5 and lead 0.8, 0.5 s have passed and 0.3 s remain. A
// negative delay means the ring is already late and must start partway.
void GameInput::ShowRing(float duration, float timeLeft, float x, float y, float lead)
{
    m_vRingPosition = Z::Vector2(x, y);
    m_fRingDuration = duration;
    m_fRingTimeLeft = timeLeft;
    m_bRingPending = true;
    m_fRingLead = lead;
    m_fRingDelay = lead - (duration - timeLeft);
}

// Marks need an engaged, fully charged aim and a reticle more than half visible. If the rest check
// is on, the aim must also have moved recently; the floor of 0.01 s keeps a zero limit from
// blocking marks outright.
bool GameInput::CanMarkTargets()
{
    if (!m_bAimEngaged || m_fAimCharge <= 0.99f || m_fReticleAlpha <= 0.5f)
        return false;
    const AimTunings t = Aim();
    return !t.restCheck || m_fAimRestTime < std::max(0.01f, t.restLimit);
}

// Takes one result of the target search. The lock state becomes 0 for nothing, 1 or 2 for a lock
// without a mark, and 3 once a target is marked. The first listed target owns the lock value and
// assist point, so reports about later ones do not pull the cursor away. MoveCursor reads state,
// value and point.
void GameInput::ReportTarget(bool found, int32_t id, bool lockOnly, bool alternate, bool fast, float value, float x, float y)
{
    const int32_t previous = m_iLockState;
    const bool empty = m_hTargetIds->get_Count() == 0;
    if (!found)
    {
        // While marked targets remain, a miss leaves the state alone, so the pull toward the first
        // mark goes on.
        if (empty)
            m_iLockState = 0;
    }
    else
    {
        if (!lockOnly)
        {
            if (!IsListed(id))
            {
                // A fresh mark restarts the lock age, which drives GetLockProgress and also holds
                // back the multi-release popup in UpdatePrompts.
                m_fLockAge = 0.0f;
                m_hTargetIds->Add(id);
                // Id and marker are added in the same step, since DropTarget finds the marker by
                // the index of its id.
                Ref<TargetMarker> marker = m_hTargetMarkers->Add();
                InputSession* session = InputSession::Get();
                const Z::Vector2 at(GetReticleRootPosition().x, GetReticleRootPosition().y);
                const Effect2DHandle effect = session->SpawnMarkerEffect(at, fast ? 0.5f : 1.0f);
                marker->Init(fast, at, session->GetTargetObject(id), effect);
                if (session->IsSoundPlaying(m_iSoundMark))
                    session->StopSound(m_iSoundMark);
                session->PlaySound(m_iSoundMark, false, 0.0f);
            }
            m_iLockState = 3;
        }
        else if (empty || m_hTargetIds->get_Item(0) == id)
            m_iLockState = alternate ? 2 : 1;
        if (m_hTargetIds->get_Count() == 0 || m_hTargetIds->get_Item(0) == id)
        {
            m_fLockValue = value;
            m_vAimAssist = Z::Vector2(2.0f * x * m_vCursorRange.x, 2.0f * y * m_vCursorRange.y);
        }
    }
    // The lock time restarts only when the state or the leading target changes. Repeated reports
    // of the same lock must not reset it, because MoveCursor weakens the pull of a mark by this
    // time.
    const int32_t current = m_hTargetIds->get_Count() > 0 ? m_hTargetIds->get_Item(0) : id;
    if (m_iLockState == previous && m_iLockReportedId == current)
        return;
    m_fLockTime = 0.0f;
    m_iLockReportedId = current;
}

bool GameInput::IsListed(int32_t id)
{
    for (int32_t i = 0; i < m_hTargetIds->get_Count(); ++i)
        if (m_hTargetIds->get_Item(i) == id)
            return true;
    return false;
}

Z::Vector2 GameInput::GetFirstMarkerPosition()
{
    return m_hTargetMarkers->Count() > 0 ? m_hTargetMarkers->get_Item(0)->m_vMarkPosition : Z::Vector2(0.0f, 0.0f);
}

// Resets lock, fade and gauge even for an id that is not listed, but counts a release only for a
// listed one. UpdatePrompts reads the count once the list is empty.
void GameInput::ReleaseTarget(int32_t id)
{
    m_iLockReportedId = -1;
    m_iLockState = 0;
    m_fAimFadeC = 0.0f;
    m_fAimGauge = 0.0f;
    if (!IsListed(id))
        return;
    m_iReleasedCount += 1;
    DropTarget(id);
}

// Removes the same index from both lists to keep ids and markers paired, then returns at once, as
// the indices after it have shifted. The bounds test allows for a marker list shorter than the id
// list.
void GameInput::DropTarget(int32_t id)
{
    for (int32_t i = 0; i < m_hTargetIds->get_Count(); ++i)
    {
        if (m_hTargetIds->get_Item(i) != id)
            continue;
        m_hTargetIds->RemoveAt(i);
        if (i < m_hTargetMarkers->Count())
            m_hTargetMarkers->RemoveAt(i);
        return;
    }
}

// Runs from 0 to 1 over the frame set's duration and then drops back to 0 instead of staying at 1.
// With a duration of 0.5, an age of 0.25 gives 0.5 and an age of 0.6 gives 0. The default duration
// serves when tunables or set are absent.
float GameInput::GetLockProgress()
{
    float d = kLockFramesDuration;
    if (m_hInputTunables != nullptr && m_hInputTunables->m_hFrameSets != nullptr && kLockFrameSet < m_hInputTunables->m_hFrameSets->get_Length())
        if (Ref<ReticleFrameSet> set = (*m_hInputTunables->m_hFrameSets)[kLockFrameSet])
            d = set->m_fDuration;
    // A set of no length shows no progress rather than 0 / 0.
    return !(d > 0.0f) || m_fLockAge > d ? 0.0f : m_fLockAge / d;
}

// Gives one set of values whether or not tunables are assigned. The curves are borrowed raw
// pointers, so use the result at once rather than store it. They may be null, and Bend and
// MoveCursor then use the identity.
GameInput::AimTunings GameInput::Aim()
{
    namespace D = InputAimDefaults;
    InputTunables* r = m_hInputTunables.Get();
    if (r == nullptr)
        return {D::kAutoFill, D::kRestCheck, D::kGaugeFillTime, D::kHumEffectInterval, D::kMultiReleaseDelay, D::kMarkPullTime, D::kMarkPull,
                D::kCursorSpeed, D::kRestLimit, {D::kLockInnerA, D::kLockInnerB}, {D::kLockOuterA, D::kLockOuterB}, {nullptr, nullptr},
                {nullptr, nullptr}};
    return {r->m_bAutoFill,
            r->m_bRestCheck,
            r->m_fGaugeFillTime,
            r->m_fHumEffectInterval,
            r->m_fMultiReleaseDelay,
            r->m_fMarkPullTime,
            r->m_fMarkPull,
            r->m_fCursorSpeed,
            r->m_fRestLimit,
            {r->m_fLockInnerA, r->m_fLockInnerB},
            {r->m_fLockOuterA, r->m_fLockOuterB},
            {r->m_hLockPullA.Get(), r->m_hLockPullB.Get()},
            {r->m_hBendX.Get(), r->m_hBendY.Get()}};
}

namespace
{
float Length2(const Z::Vector2& v)
{
    return v.x * v.x + v.y * v.y;
}

Z::Vector2 LerpTo(const Z::Vector2& a, const Z::Vector2& b, float t)
{
    const float k = Clamp01(t);
    return Z::Vector2(a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k);
}
}

// The per-frame step, with three ways through: reduced frames only fade the hum and hide the touch
// visual, frames out of play keep just rumble and menu hold times, and the rest runs the full aim.
// Window times count down by dt, while holds, fades and most rates use u, so the two must not be
// swapped.
void GameInput::UpdatePrompts(bool reduced, float dt, float u)
{
    m_fLastActionAge += u;
    if (m_hTouch != nullptr)
        m_hTouch->Update(dt);
    if (m_hRumblePad != nullptr)
        m_hRumblePad->SetLightColor(s_cPromptColor.r, s_cPromptColor.g, s_cPromptColor.b);
    InputSession* session = InputSession::Get();
    if (reduced)
    {
        if (session->IsSoundPlaying(m_iSoundHum))
        {
            // Falls by 8 per second of u, so a full hum is gone after 0.125 s.
            m_fHumVolume = Clamp01(m_fHumVolume - 8.0f * u);
            session->SetSoundVolume(m_iSoundHum, m_bAimEngaged ? m_fHumVolume : 0.0f);
        }
        if (m_hInputVisuals != nullptr && IsTouchControlsActive(false))
        {
            m_hInputVisuals->Hide();
            UpdateTouchVisual(dt);
        }
        return;
    }
    if (!session->IsInPlay())
    {
        UpdateRumble();
        // Set back to kNever so that neither the aim nor the stick counts as recently moved when
        // play resumes.
        m_fAimRestTime = m_fStickRestTime = kNever;
        m_fRightLeftHoldTime = std::fabs(GetHorizontal(false)) > 0.7f ? m_fRightLeftHoldTime + u : 0.0f;
        m_fUpDownHoldTime = std::fabs(GetVertical(false)) > 0.7f ? m_fUpDownHoldTime + u : 0.0f;
        return;
    }
    if (!session->IsSuspended())
    {
        // Timers.
        m_fRightLeftHoldTime = std::fabs(GetHorizontal(false)) > 0.7f ? m_fRightLeftHoldTime + u : 0.0f;
        m_fUpDownHoldTime = std::fabs(GetVertical(false)) > 0.7f ? m_fUpDownHoldTime + u : 0.0f;
        // Reads the raw axes, without the touch stick. A finger must not count as stick use,
        // because MoveCursor switches to touch moves only after the stick has rested for a second.
        if (std::fabs(GetHorizontal(true)) < 0.04f && std::fabs(GetVertical(true)) < 0.04f)
            m_fStickRestTime += u;
        else
        {
            m_fStickRestTime = 0.0f;
            m_bStickUsed = true;
        }
        m_fActionHoldTime = IsLastActionHeld() ? m_fActionHoldTime + u : 0.0f;
        s_fPoseHoldTime = IsPoseActionHeld() ? s_fPoseHoldTime + u : 0.0f;
        m_fAimTimeLeft -= dt;
        m_fAimLockTime -= dt;
        UpdateShootWindow(dt);
        m_fLockAge += u;
        const AimTunings aim = Aim();
        // Waits until no target is left and the delay since the last mark has passed, so that
        // releases close together are counted as one group. A single release shows no popup, but
        // the count is cleared either way.
        if (m_fLockAge > aim.multiReleaseDelay && m_hTargetIds->get_Count() == 0)
        {
            if (m_iReleasedCount >= 2)
                session->ShowTextPopup(16, m_iReleasedCount);
            m_iReleasedCount = 0;
        }

        // The aim window.
        if (m_fAimTimeLeft > 0.0f && (m_bAimEngaged || m_bAimOver) && !session->IsInTransition())
        {
            if (!m_bAimEngaged)
            {
                RestartSound(m_iSoundEngage);
                m_bAimEngaged = true;
                m_bAimOver = false;
                m_fAimPower = m_fAimGauge = m_fAimCharge = m_fAimRelease = 0.0f;
                SetReticleRenderers(true);
            }
            m_fAimBlend = Clamp01(m_fAimBlend + 15.0f * u);
            // Power starts to grow only once the charge is above 0.9 and takes 0.2 s to fill.
            // MoveCursor multiplies its step by the power, so the cursor stands still at first and
            // then eases in.
            m_fAimCharge = Clamp01(m_fAimCharge + u / ReticleClipDuration(0, kChargeClipDuration));
            if (m_fAimCharge > 0.9f)
                m_fAimPower += u / 0.2f;
            // With auto fill, having a marked target is enough; otherwise the last action must be
            // held. Both need a nearly full charge.
            const bool fill = (aim.autoFill ? m_hTargetIds->get_Count() > 0 : IsLastActionHeld()) && m_fAimCharge > 0.99f;
            // The gauge drives the aim's continuous reaction while it fills.
            if (fill)
            {
                m_fAimGauge = Clamp01(m_fAimGauge + u / aim.gaugeFillTime);
                for (int32_t i = 0; i < m_hTargetMarkers->Count(); ++i)
                {
                    // A fast marker fills in half the gauge time: with a fill time of 1 s its
                    // progress reaches 1 after 0.5 s.
                    Ref<TargetMarker> m = m_hTargetMarkers->get_Item(i);
                    m->m_fProgress = Clamp01(m->m_fProgress + u / (aim.gaugeFillTime * (m->m_bFast != 0 ? 0.5f : 1.0f)));
                }
                session->SetReactionLevel(kAimReaction, m_fAimGauge);
            }
            else
            {
                m_fAimGauge = Clamp01(m_fAimGauge - u / aim.gaugeFillTime);
                session->ClearReaction(kAimReaction);
            }
            m_fAimPower = Clamp01(m_fAimPower);
        }
        else if (session->IsPresentationModeA())
        {
            m_fAimCharge = Clamp01(m_fAimCharge + u);
            if (m_fAimCharge > 0.9f)
                m_fAimPower += u;
            m_fAimPower = Clamp01(m_fAimPower);
        }
        else
        {
            // Runs once, on the first frame after the window ends or a transition cuts in. The
            // release must start from 0 here, as the lines below only add to it.
            if (m_bAimEngaged)
            {
                RestartSound(m_iSoundRelease);
                m_bAimEngaged = false;
                m_fAimRelease = 0.0f;
                session->ClearReaction(kAimReaction);
            }
            m_fAimBlend = Clamp01(m_fAimBlend - 15.0f * u);
            const float releaseDuration = ReticleClipDuration(1, kReleaseClipDuration);
            m_fAimRelease += u / releaseDuration;
            m_fAimGauge = Clamp01(m_fAimGauge - u / releaseDuration);
            // Tested before the clamp that follows, since a clamped value could never exceed 1.
            // The over flag keeps the block from running again on later frames.
            if (m_fAimRelease > 1.0f && !m_bAimOver)
            {
                m_bAimOver = true;
                m_fAimOverTime = 0.0f;
                m_iAimStateA = m_iAimStateB = m_iAimStateC = m_iAimStateD = -1;
                m_bAimFlagA = m_bAimFlagB = false;
                SetReticleRenderers(false);
            }
            m_fAimRelease = Clamp01(m_fAimRelease);
        }
        if (m_fAimRelease > 0.9f || m_bAimOver)
            m_fAimPower = Clamp01(m_fAimPower - 2.0f * u);

        // The cursor.
        if (m_fAimBlend < 0.01f && !session->IsPresentationModeA())
        {
            if (m_bAimOver)
            {
                m_fAimOverTime += dt;
                m_vRestOffset = Z::Vector2(0.0f, 0.0f);
                if (Setting(2) == 0 && m_fAimOverTime > 0.4f)
                    m_vCursor = Z::Vector2(0.0f, 0.0f);
            }
        }
        else
            MoveCursor(u);

        // Screen placement and the hum level.
        const Z::Vector2 before = m_vCursorScreen;
        const float w = GetUsableWidthShare().x, h = GetUsableHeightShare().x;
        // Scales the cursor by its range and holds it inside the usable view. With range 0.24 and
        // share 0.9, a cursor of 0.12 is placed at 0.5, while one at its limit of 0.24 gives 1 and
        // is held at 0.9.
        m_vCursorScreen = Z::Vector2(std::clamp(m_vCursor.x / m_vCursorRange.x, -w, w), std::clamp(m_vCursor.y / m_vCursorRange.y, -h, h));
        const Z::Vector2 moved(m_vCursorScreen.x - before.x, m_vCursorScreen.y - before.y);
        if (m_fAimCharge >= 1.0f && m_fAimRestTime < 0.1f && Length2(moved) > 0.0001f)
            m_fHumVolume = Z::Mathf::Lerp(m_fHumVolume, 1.0f, 8.0f * u);
        else
            m_fHumVolume = Z::Mathf::Lerp(m_fHumVolume, 0.0f, 16.0f * u);
        // The hum is kept running and silenced through its volume instead of being stopped; it is
        // started again only if it is found not playing. Ids of 0 or less are skipped.
        if (m_iSoundHum > 0)
        {
            if (!session->IsSoundPlaying(m_iSoundHum))
                session->PlaySound(m_iSoundHum, true, 0.0f);
            session->SetSoundVolume(m_iSoundHum, m_bAimEngaged ? m_fHumVolume : 0.0f);
        }
        PlaceReticleRoot(u);
        // The placed cursor is halved, so its limits map to -0.5 and 0.5, the edges PoseWeight
        // measures against. The look follows faster as the charge grows and drifts back to the
        // centre after release.
        const Z::Vector2 look = m_bAimEngaged ? Z::Vector2(m_vCursorScreen.x / w * 0.5f, m_vCursorScreen.y / h * 0.5f) : Z::Vector2(0.0f, 0.0f);
        m_vLookOffset = LerpTo(m_vLookOffset, look, m_bAimEngaged ? m_fAimCharge * u * 8.0f : 2.0f * u);
        UpdateRingTimers(dt, u);
    }
    // Dimming is twice as fast as the return: 0.25 s down and 0.5 s up over the full range.
    // CanMarkTargets refuses marks at 0.5 or less, so a dimmed reticle also stops marking.
    const bool dim = session->IsSuspended() || session->IsInTransition() || session->IsStrikeBlocked();
    m_fReticleAlpha = Clamp01(m_fReticleAlpha + (dim ? -4.0f * u : 2.0f * u));
    if (session->HasPlayer())
        UpdateRingVisuals(u);
    if (m_hInputVisuals != nullptr && IsTouchControlsActive(false))
    {
        // The end of a touch clears m_bStickUsed and brings the touch visual back; until then,
        // using the stick keeps it hidden.
        if (m_hTouch->IsEnded())
        {
            m_hInputVisuals->NotifyTouch();
            m_bStickUsed = false;
        }
        if (m_bStickUsed || session->IsSuspended() || session->IsStrikeBlocked())
            m_hInputVisuals->Hide();
        else
            m_hInputVisuals->Show();
        UpdateTouchVisual(dt);
    }
    UpdateReticleVisuals(u);
}

void GameInput::UpdateTouchVisual(float dt)
{
    m_hInputVisuals->Update(m_hTouch->IsTouching(), dt, m_hTouch->GetTouchDuration(), m_hTouch->GetQuietTime());
}

// Takes the ring through opening, a hidden lead, filling and closing. While it closes it is
// neither shown nor done, so a ring requested in that time has to wait for the close to finish.
void GameInput::UpdateRingTimers(float dt, float u)
{
    const float fillDuration = RingClipDuration(0, kRingFillDuration);
    m_fRingTimeLeft -= dt;
    if (m_fRingTimeLeft > 0.0f && (m_bRingShown || m_bRingDone) && !InputSession::Get()->IsInTransition())
    {
        if (!m_bRingShown)
        {
            m_fRingPulse = m_fRingFill = 0.0f;
            m_bRingDone = false;
            m_bRingShown = true;
            // The ring is the guns' prompt: the shoot window stays open for
            // as long as it runs.
            OpenShootWindow(m_fRingTimeLeft);
            if (InputSession::Get()->HasPlayer())
                InputSession::Get()->OnRingShown(m_fRingDuration - m_fRingTimeLeft);
        }
        // The ring already counts as shown here and the shoot window is open, but its parts stay
        // hidden until the lead has run out.
        m_fRingDelay -= dt;
        if (m_fRingDelay >= 0.0f)
            return;
        if (m_bRingPending)
        {
            // A ring shown late starts as far along as its lead has run.
            m_bRingPending = false;
            // The time by which the start was missed. With duration 2, time left 1.5 and lead 0.2,
            // e is 0.3; a fill duration of 0.6 then starts the ring at half, and the opening sound
            // gets the same offset so that the two agree. The clamp below catches a value above 1.
            const float e = m_fRingDuration - m_fRingTimeLeft - m_fRingLead;
            m_fRingFill = e / fillDuration;
            SetRingRenderers(m_hRingSettings == nullptr || !m_hRingSettings->m_bHideRingParts);
            RestartSound(m_iSoundRingOpen, e);
        }
        m_fRingAlpha = Clamp01(m_fRingAlpha + 15.0f * u);
        m_fRingFill = Clamp01(m_fRingFill + u / fillDuration);
        return;
    }
    // Entered once when a shown ring runs out or a transition begins; the closing clock starts at
    // 0 here.
    if (m_bRingShown)
    {
        RestartSound(m_iSoundRingClose);
        m_bRingShown = false;
        m_fRingClose = 0.0f;
    }
    m_fRingAlpha = Clamp01(m_fRingAlpha - 15.0f * u);
    m_fRingClose += u / RingClipDuration(1, kRingCloseDuration);
    if (m_fRingClose > 1.0f && !m_bRingDone)
    {
        m_bRingDone = true;
        SetRingRenderers(false);
        // This id was looked up under kSoundRingHumName, so what stops here is the ring's hum, not
        // a closing sound.
        InputSession::Get()->StopSound(m_iSoundRingDone);
    }
    m_fRingClose = Clamp01(m_fRingClose);
}

// Works out a free step c from stick or touch, then bends it toward the assist point if a lock is
// on. With the touch controls active, or without a lock, c is used as it is.
void GameInput::MoveCursor(float u)
{
    InputSession* session = InputSession::Get();
    const Z::Vector2 speed = GetCursorSpeed();
    Z::Vector2 d;
    float s;
    if (m_fStickRestTime < 1.0f)
    {
        // Stick movement is a speed, so it is multiplied by u. The touch branch below takes this
        // frame's finger travel as a share of half the screen, and so uses no time.
        const Z::Vector2 v(GetHorizontal(false), GetVertical(false));
        s = std::sqrt(Length2(v));
        d = Z::Vector2(v.x * speed.x * u, v.y * speed.y * u);
    }
    else
    {
        Ref<ScreenMetrics> m = Services::GetScreenMetrics();
        const float halfW = std::max(static_cast<float>(m->GetScreenWidth()) * 0.5f, 1.0f);
        const float halfH = std::max(static_cast<float>(m->GetScreenHeight()) * 0.5f - m->GetLetterboxOffset(), 1.0f);
        const Z::Vector2 t(GetTouchDeltaX() / halfW, GetTouchDeltaY() / halfH);
        s = std::sqrt(Length2(t));
        d = Z::Vector2(t.x * m_vCursorRange.x, t.y * m_vCursorRange.y);
    }
    // Both the step and the rest test use this factor, so a pushed stick still counts as resting
    // while the aim has no power.
    const float k = m_fAimPower * session->GetAimSpeedFactor();
    m_fAimRestTime = s * k > 0.01f ? 0.0f : m_fAimRestTime + u;
    const Z::Vector2 c(std::clamp(m_vCursor.x + d.x * k, -m_vCursorRange.x, m_vCursorRange.x),
                       std::clamp(m_vCursor.y + d.y * k, -m_vCursorRange.y, m_vCursorRange.y));
    m_fLockTime += u;
    if (IsTouchControlsActive(false) || (m_iLockState != 1 && m_iLockState != 2 && m_iLockState != 3))
    {
        m_vCursor = c;
        return;
    }
    Z::Vector2 p;
    const AimTunings aim = Aim();
    if (m_iLockState == 3)
    {
        // On a marked target the pull is full for markPullTime and then weakens over the same time
        // again, but only as far as the player steers. With pull 10, time 0.5, lock time 0.75 and
        // a = 1 it is 10 - 0.5 x 10 = 5; with a = 0 it stays 10.
        const float a = Clamp01(2.0f * s * k);
        const float pull = m_fLockTime < aim.markPullTime
                               ? aim.markPull
                               : aim.markPull - Clamp01((m_fLockTime - aim.markPullTime) / aim.markPullTime) * aim.markPull * a;
        p = LerpTo(c, m_vAimAssist, pull * u);
    }
    else
    {
        const float ui = Services::GetScreenMetrics()->GetUiScale();
        const int32_t set = m_iLockState == 1 ? 0 : 1;
        const float r = aim.lockInner[set] * ui;
        const float R = aim.lockOuter[set] * ui;
        // q is 0 at the inner radius or closer and 1 at the outer or beyond, so the pull weakens
        // outward. With radii 40 and 120 and a lock value of 80, q is 0.5 and the pull without a
        // curve 0.5. Epsilon covers radii that are equal.
        const float q = Clamp01((m_fLockValue - r) / std::max(R - r, Z::Mathf::Epsilon));
        // Without a pull curve the pull is the identity.
        const float pull = aim.lockPull[set] != nullptr ? aim.lockPull[set]->Evaluate(1.0f - q) : 1.0f - q;
        const Z::Vector2 toCursor(m_vAimAssist.x - m_vCursor.x, m_vAimAssist.y - m_vCursor.y);
        const Z::Vector2 toStep(m_vAimAssist.x - c.x, m_vAimAssist.y - c.y);
        // The pull helps only a step that already brings the cursor nearer, made while the aim is
        // moving or rested less than 0.5 s. A resting cursor has equal distances, fails the strict
        // comparison and is not dragged along.
        if (!(Length2(toCursor) > Length2(toStep) && m_fAimRestTime < 0.5f))
        {
            m_vCursor = c;
            return;
        }
        p = LerpTo(c, m_vAimAssist, pull * u);
    }
    // Step and pull together may not exceed one frame at full horizontal speed. The comparison
    // uses squares, and the division below can't meet a zero length, since that branch needs a
    // length above the limit.
    const float limit = speed.x * u;
    const Z::Vector2 to(p.x - m_vCursor.x, p.y - m_vCursor.y);
    const float len2 = Length2(to);
    if (len2 > limit * limit)
    {
        const float len = std::sqrt(len2);
        m_vCursor = Z::Vector2(m_vCursor.x + to.x / len * limit, m_vCursor.y + to.y / len * limit);
    }
    else
        m_vCursor = p;
    // The cursor stays within its range whatever the pull.
    m_vCursor = Z::Vector2(std::clamp(m_vCursor.x, -m_vCursorRange.x, m_vCursorRange.x), std::clamp(m_vCursor.y, -m_vCursorRange.y, m_vCursorRange.y));
}

// Leaves the motors to a running preview pulse, silences them while suspended, and while rumble is
// frozen returns without sending, so the levels last sent are not replaced.
void GameInput::TickRumble()
{
    if (IsPulseRunning())
        return;
    InputSession* s = InputSession::Get();
    if (s->IsSuspended())
    {
        StopMotors();
        return;
    }
    if (s->IsRumbleFrozen())
        return;
    UpdateRumble();
}

bool GameInput::ActiveControllerIsType0()
{
    inputkit::Player* p = KitPlayer();
    inputkit::Controller* c = p != nullptr ? p->lastActiveController() : nullptr;
    return c != nullptr && c->type() == inputkit::ControllerType::kKeyboard;
}

// Rumble is updated before the suspend test because UpdateRumble is also what stops the motors
// during a suspension.
void GameInput::LateUpdate()
{
    UpdateRumble();
    InputSession* session = InputSession::Get();
    if (session->IsSuspended())
        return;
    if (!session->IsOverlayBusy())
        UpdateScreenTint();
    UpdateMarkers();
    UpdateTouchTrail();
}

void GameInput::UpdateMarkers()
{
    InputSession* session = InputSession::Get();
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    const Z::Vector2 view(static_cast<float>(m->GetViewWidth()), static_cast<float>(m->GetViewHeight()));
    const Z::Vector3 root = GetReticleRootPosition();
    const Z::Vector2 r(root.x, root.y);
    for (int32_t i = 0; i < m_hTargetMarkers->Count(); ++i)
    {
        Ref<TargetMarker> marker = m_hTargetMarkers->get_Item(i);
        // The reticle and the effects place in pixels from the view's
        // centre, so the target's viewport point is taken from it too.
        const Z::Vector2 v = session->ViewportPointOf(marker->m_hTarget);
        // Converts a viewport share to pixels from the centre: 0.75 across a 1920 pixel view is
        // 480. The marker's progress, run through the curve, then moves the effect from the
        // reticle toward this point.
        const Z::Vector2 p((v.x - 0.5f) * view.x, (v.y - 0.5f) * view.y);
        // Without a follow curve a marker stays on the reticle.
        const float t = m_hMarkerFollowCurve != nullptr ? m_hMarkerFollowCurve->Evaluate(marker->m_fProgress) : 0.0f;
        session->SetEffectPosition(marker->m_Effect, Z::Vector2::Lerp(r, p, t));
    }
}

void GameInput::UpdateTouchTrail()
{
    InputSession* session = InputSession::Get();
    if (!IsTouchControlsActive(false) || !session->HasPlayer() || Setting(5) != 1 || !(m_hTouch->GetTouchDuration() > 0.1f))
        return;
    TouchUiTunables* t = m_hTouchUiTunables.Get();
    if (t == nullptr)
        return;
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    const float height = static_cast<float>(m->GetScreenHeight());
    const Z::Vector2 centre(0.5f * static_cast<float>(m->GetScreenWidth()), 0.5f * height);
    const Z::Vector2 c = m_hTouch->GetCurrentPosition() - centre;
    const Z::Vector2 q = m_hTouch->GetPreviousPosition() - centre;
    const Z::Vector2 d = c - q;
    // Adding 0.85 before the cut to an integer lets a short move leave a piece. A scaled length of
    // 0.1 gives none, 0.2 gives one and 2 gives two; 8 is the most.
    const int32_t count = static_cast<int32_t>(std::clamp(t->m_fTrailDensity * d.get_magnitude(), 0.0f, 8.0f) + 0.85f);
    if (count < 1)
        return;
    // The count as a share of the maximum, so faster moves leave larger pieces and use the far end
    // of the spread range.
    const float f = static_cast<float>(count) * 0.125f;
    float rotation = Z::Vector2::Angle(Z::Vector2(0.0f, 1.0f), d);
    if (GetHorizontal(false) > 0.0f)
        rotation = -rotation;
    for (int32_t i = 0; i < count; ++i)
    {
        const float r = Z::Random::Range(t->m_vTrailSizeA.x, t->m_vTrailSizeA.y);
        const float a = Z::Mathf::Lerp(r, r * t->m_fTrailGrowth, f);
        const float b = Z::Random::Range(t->m_vTrailSizeB.x, t->m_vTrailSizeB.y);
        // The spread is written for a screen 1080 pixels high and scaled to the real height, so 10
        // becomes 20 at 2160.
        const float spread = Z::Mathf::Lerp(t->m_vTrailSpread.x, t->m_vTrailSpread.y, f) / 1080.0f * height;
        // Spaces the pieces evenly back from the current point. Four pieces lie at 0, 0.25, 0.5
        // and 0.75 of the move, so the previous position itself gets none.
        const Z::Vector2 at = c - d * (static_cast<float>(i) / static_cast<float>(count)) + Z::Random::get_insideUnitCircle() * spread;
        Effect2DHandle piece = session->SpawnTrailEffect(at, a, b, d * t->m_fTrailVelocityFactor);
        session->SetEffectRotation(piece, rotation);
    }
}

void GameInput::UpdateScreenTint()
{
    const AimVisuals::TintChoice tint = AimVisuals::SelectTint(m_fAimTimeLeft, m_bAimEngaged, m_bAimOver, m_fAimCharge, m_fAimRelease);
    CurveRGBA* curve = tint.m_kind == AimVisuals::TintKind::Engaged   ? m_hTintCurveEngaged.Get()
                       : tint.m_kind == AimVisuals::TintKind::Release ? m_hTintCurveRelease.Get()
                                                                      : nullptr;
    // A ramp stops tinting once its time reaches 1, so a fully charged aim shows no tint. The flag
    // makes the clear happen once, and only after a tint set here, so this method does not keep
    // wiping a tint set elsewhere.
    if (curve != nullptr && curve->HasKeys() && tint.m_fTime < 1.0f)
    {
        InputSession::Get()->SetScreenTint(curve->Evaluate(tint.m_fTime));
        m_bScreenTinted = true;
    }
    else if (m_bScreenTinted)
    {
        InputSession::Get()->ClearScreenTint();
        m_bScreenTinted = false;
    }
}

// Sends the mixed level unless a preview pulse runs, the game is suspended, setting 1 is 2 or the
// keyboard is the active controller. In those cases the motors are stopped, except during a pulse,
// which must be left to play out.
void GameInput::UpdateRumble()
{
    const bool pulse = IsPulseRunning();
    const bool off = InputSession::Get()->IsSuspended() || Setting(1) == 2;
    if (pulse || off || ActiveControllerIsType0())
    {
        if (!pulse)
            StopMotors();
        return;
    }
    MixRumble(GameSessionState::GetUnscaledDeltaTime());
}

// A setting of 1 picks the first scale of the current pad kind; other values pick the second.
float GameInput::SettingScale(int32_t setting)
{
    Ref<ReactionTable> r = Services::GetReactions();
    return setting == 1 ? r->GetVibrationScaleA(PadKind()) : r->GetVibrationScaleB(PadKind());
}

// The vibration extension has precedence over the plain pad, so one device is driven and not both.
void GameInput::SendBoth(float low, float high)
{
    if (m_hRumblePad != nullptr)
    {
        SetExtensionMotor(0, low);
        SetExtensionMotor(1, high);
    }
    else if (m_hPadController != nullptr && m_hPadController->supportsVibration())
    {
        SetPadMotor(0, low);
        SetPadMotor(1, high);
    }
}

void GameInput::MixRumble(float)
{
    KitPlayer();
    const Z::Vector4 v = Services::GetReactions()->GetRumbleLevel();
    const float low = Clamp01(v.x);
    const float high = Clamp01(v.y + 0.2f * v.z + 0.2f * v.w);
    InputSession* s = InputSession::Get();
    float scale = s->IsActionHeld() ? s->GetActionCurveValue() : 1.0f;
    scale *= SettingScale(Setting(1));
    float mixLow = 0.0f, mixHigh = 0.0f;
    // While the reactions' mixer runs, its channels and layers reach the pad
    // too: each motor takes the stronger of the continuous level and the
    // mix, so a mix of the hum alone (weaker than the continuous level it
    // comes from, for levels of 0 or more) leaves the rumble as it was.
    if (Services::GetReactions()->IsMixerRunning())
        HapticMixLevels(&mixLow, &mixHigh);
    SendBoth(std::max(low * scale, mixLow), std::max(high * scale, mixHigh));
}

// Plays a half-second sample at three quarters of the preview level. It writes to the pad
// directly, past SendMotor, so the remembered motor levels stay at the zero that StopMotors set.
void GameInput::PreviewVibration(int32_t setting)
{
    StopMotors();
    if (setting == 2 || ActiveControllerIsType0())
        return;
    const float level = Services::GetReactions()->GetPreviewLevel(PadKind(), setting) * 0.75f;
    if (m_hRumblePad != nullptr)
        m_hRumblePad->SetMotors(level, level, 0.5f, 0.5f);
    else if (m_hPadController != nullptr && m_hPadController->supportsVibration())
        m_hPadController->SetMotors(level, level, 0.5f, 0.5f);
    m_fPulseLevel = level;
    m_fPulseTime = 0.5f;
    m_fPulseLength = 0.5f;
    // Marking this frame as counted keeps the pulse from losing time in the frame it starts.
    m_iPulseFrame = Z::Time::get_frameCount();
}

// Counts the pulse down as well as reporting it. TickRumble and UpdateRumble may both ask in one
// frame, so the frame number limits the countdown to once per frame.
bool GameInput::IsPulseRunning()
{
    const int32_t frame = Z::Time::get_frameCount();
    if (m_fPulseTime >= 0.0f && m_iPulseFrame != frame)
    {
        m_iPulseFrame = frame;
        m_fPulseTime -= GameSessionState::GetUnscaledDeltaTime();
    }
    return m_fPulseTime > 0.0f;
}

void GameInput::StopMotors()
{
    m_fMotorLow = m_fMotorHigh = 0.0f;
    KitPlayer();
    if (m_hRumblePad != nullptr)
        m_hRumblePad->StopVibration();
    else if (m_hPadController != nullptr)
        m_hPadController->StopVibration();
}

// The stored levels are cleared first; otherwise the next UpdateRumble could read them and start
// the motors again.
void GameInput::StopRumble()
{
    Services::GetReactions()->ClearRumble();
    StopMotors();
}

void GameInput::ApplyHapticMix()
{
    if (m_hRumblePad == nullptr && m_hPadController == nullptr)
        return;
    float low = 0.0f, high = 0.0f;
    HapticMixLevels(&low, &high);
    SendBoth(low, high);
    // SendBoth skips a pad without vibration support, so the levels are also recorded here,
    // whichever way it went.
    m_fMotorLow = low;
    m_fMotorHigh = high;
}

// Writes both outputs in 0..1 from the shared mix. With a mix of (0.8, 75, 0.6, 175) and scales of
// 1, g is 0.8 x 0.5 = 0.4 and t is 0.6, so low is 0.6 and high is 1.25 x (0.6 x 0.5 + 0.4) =
// 0.875. Part of g reaches the high motor too.
void GameInput::HapticMixLevels(float* low, float* high)
{
    const Z::Vector4 mix = Services::GetReactions()->GetSharedHapticMix();
    InputSession* s = InputSession::Get();
    const float a = s->IsActionHeld() ? s->GetActionCurveValue() : 1.0f;
    const float f = SettingScale(Setting(1));
    const float g = mix.x * a * f * Clamp01(mix.y / 150.0f);
    const float t = a * f * mix.z;
    *low = Clamp01(1.5f * g);
    *high = Clamp01(1.25f * (t * Clamp01(mix.w / 350.0f) + std::clamp(g, 0.0f, 1.0f)));
}

// Sends positive levels on each call but a stop only once. For levels 0.4, 0, 0 it sends 0.4, then
// one timed zero, then nothing, because the remembered level is already 0.
void GameInput::SendMotor(inputkit::Motors& m, int32_t motor, float level)
{
    float& last = motor == 0 ? m_fMotorLow : m_fMotorHigh;
    if (level > 0.0f)
        m.SetMotor(motor, level, 0.0f);
    else if (last > 0.0f)
        m.SetMotor(motor, 0.0f, kStopDuration);
    else
        return;
    last = level;
}

void GameInput::SetExtensionMotor(int32_t motor, float level)
{
    if (m_hRumblePad != nullptr && (motor == 0 || motor == 1))
        SendMotor(*m_hRumblePad, motor, level);
}

// Checks the motor against the pad's own count, so a pad with a single motor takes the low level
// and skips the high one.
void GameInput::SetPadMotor(int32_t motor, float level)
{
    if (m_hPadController != nullptr && (motor == 0 || motor == 1) && motor < m_hPadController->motorCount())
        SendMotor(*m_hPadController, motor, level);
}

// With the override on, the scripted value replaces the player's and raw has no effect. Without an
// input service the axis reads 0.
float GameInput::GetPlayerHorizontal(bool raw)
{
    if (s_bOverride)
        return s_fOverrideH;
    return Services::m_hInput != nullptr ? Services::m_hInput->GetHorizontal(raw) : 0.0f;
}

float GameInput::GetPlayerVertical()
{
    if (s_bOverride)
        return s_fOverrideV;
    return Services::m_hInput != nullptr ? Services::m_hInput->GetVertical(false) : 0.0f;
}

bool GameInput::IsPoseActionHeld()
{
    inputkit::Player* p = KitPlayer();
    return p != nullptr && p->GetButton(kPoseAction);
}

float GameInput::GetPulseLevel()
{
    if (s_bOverride)
        return s_fOverrideLevel;
    return Services::m_hInput != nullptr && Services::m_hInput->IsPoseActionHeld() ? 1.0f : 0.0f;
}

// The meter climbs by dt / kShootMeterFill up to 1 while the window is open and drops straight to
// 0 on the frame it ends. After that the early return leaves both values alone.
void GameInput::UpdateShootWindow(float dt)
{
    if (s_fShootWindowTime <= 0.0f)
        return;
    s_fShootWindowTime -= dt;
    s_fShootMeter = s_fShootWindowTime > 0.0f ? std::min(1.0f, s_fShootMeter + dt / kShootMeterFill) : 0.0f;
}

// An override suppresses the player's own presses altogether instead of supplying one.
bool GameInput::IsPlayerActionPressed()
{
    return !s_bOverride && Services::m_hInput != nullptr && Services::m_hInput->IsActionPressed(false, 0.0f);
}

bool GameInput::IsPlayerActionHeld()
{
    return !s_bOverride && Services::m_hInput != nullptr && Services::m_hInput->IsLastActionHeld();
}
}  // namespace Game

// Registers the listed members under their own names and marks them private. The raw kit pointers
// and the per-frame aim and ring values are not among them.
void Game::GameInput::rt_Describe(rt::ClassBuilder<GameInput>& b)
{
    b.Field("m_hInputManager", &GameInput::m_hInputManager, rt::kFieldPrivate)
        .Field("m_hWatchedActionIds", &GameInput::m_hWatchedActionIds, rt::kFieldPrivate)
        .Field("m_iLastActionId", &GameInput::m_iLastActionId, rt::kFieldPrivate)
        .Field("m_fLastActionAge", &GameInput::m_fLastActionAge, rt::kFieldPrivate)
        .Field("m_hTouch", &GameInput::m_hTouch, rt::kFieldPrivate)
        .Field("m_hInputVisuals", &GameInput::m_hInputVisuals, rt::kFieldPrivate)
        .Field("m_bPadNameA", &GameInput::m_bPadNameA, rt::kFieldPrivate)
        .Field("m_bPadNameB", &GameInput::m_bPadNameB, rt::kFieldPrivate)
        .Field("m_bInputEnabled", &GameInput::m_bInputEnabled, rt::kFieldPrivate)
        .Field("m_bSwapMenuButtons", &GameInput::m_bSwapMenuButtons, rt::kFieldPrivate)
        .Field("m_bSetUp", &GameInput::m_bSetUp, rt::kFieldPrivate)
        .Field("m_hTintCurveEngaged", &GameInput::m_hTintCurveEngaged, rt::kFieldPrivate)
        .Field("m_hTintCurveRelease", &GameInput::m_hTintCurveRelease, rt::kFieldPrivate)
        .Field("m_hTargetIds", &GameInput::m_hTargetIds, rt::kFieldPrivate)
        .Field("m_hTargetMarkers", &GameInput::m_hTargetMarkers, rt::kFieldPrivate);
}

void Game::TargetMarker::rt_Describe(rt::ClassBuilder<TargetMarker>& b)
{
    b.Field("m_fProgress", &TargetMarker::m_fProgress)
        .Field("m_bFast", &TargetMarker::m_bFast)
        .Field("m_vMarkPosition", &TargetMarker::m_vMarkPosition)
        .Field("m_hTarget", &TargetMarker::m_hTarget)
        .Field("m_Effect", &TargetMarker::m_Effect);
}

ZERUZ_REGISTER(Game::TargetMarker)
ZERUZ_REGISTER(Game::GameInput)

namespace Game
{
// The pads report their pause button as button 0 of their joystick, for
// one frame per press.
bool GameInput::IsPausePressed()
{
    constexpr int32_t kAnyJoystickButton0 = 330, kJoystickStride = 20, kPads = 4;
    const int32_t frame = ZeruzEngine::Time::get_frameCount();
    // The answer must be cached per frame. The first call stores the frame as the last one with
    // the button down, so a second evaluation would find a difference of 0 and deny the same
    // press.
    if (frame == m_iPauseAskedFrame)
        return m_bPausePressed;
    m_iPauseAskedFrame = frame;
    bool down = ZeruzEngine::Input::GetKeyDown(static_cast<ZeruzEngine::KeyCode>(kAnyJoystickButton0));
    // Tries code 330 first and then 350, 370, 390 and 410, one for each pad, and stops at the
    // first that is down.
    for (int32_t pad = 1; pad <= kPads && !down; ++pad)
        down = ZeruzEngine::Input::GetKeyDown(static_cast<ZeruzEngine::KeyCode>(kAnyJoystickButton0 + pad * kJoystickStride));
    // A press reported in consecutive frames counts once. Down in frames 100 and 101 gives true
    // and then false; down again in 103 is 2 frames after 101 and counts as new.
    m_bPausePressed = down && frame - m_iPauseDownFrame > 1;
    if (down)
        m_iPauseDownFrame = frame;
    return m_bPausePressed;
}
}  // namespace Game
