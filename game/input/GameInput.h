// The game's input service: steering axes and the play action from the
// input-mapping kit, the touch controls through a touch reader, the menu
// buttons, touch gestures and regions, the active pad with its vibration,
// and the play state of the aim window.  Main thread only.
#pragma once
#include <cstdint>

#include "game/input/InputVisualRecords.h"
#include "game/services/Effect2D.h"
#include "game/input/TouchInput.h"
#include "game/scene/SceneNode.h"
#include "game/services/InputRecords.h"
#include "game/services/Pools.h"
#include "game/services/TouchIndicator.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace ZeruzEngine
{
struct Camera;
struct AnimationCurve;
}

namespace inputkit
{
class Kit;
class Player;
class Controller;
class VibrationExtension;
class Motors;
struct InputEvent;
}

namespace Game
{
struct CurveRGBA;
struct SceneNode;
struct InputTunables;
struct RingSettings;

// One marked target: its fill progress, whether it is fast (half size, fills
// in half the time), the reticle position when it was marked and the
// target's world object and the marker's 2D effect.
struct TargetMarker : System::Object
{
    float m_fProgress;
    int32_t m_bFast;
    ZeruzEngine::Vector2 m_vMarkPosition;
    Ref<System::Object> m_hTarget;
    Effect2DHandle m_Effect;
    void Init(bool fast, ZeruzEngine::Vector2 position, Ref<System::Object> target, Effect2DHandle effect);
    ZERUZ_CLASS(TargetMarker, System::Object, "Game.dll", "Game", "TargetMarker");
};

struct GameInput : System::Object
{
    static constexpr float kNever = 3.4028235e38f;
    // The prompt drawing's colour: (200/255, 0, 250/255, 0.2).
    static inline const ZeruzEngine::Color s_cPromptColor{200.0f / 255.0f, 0.0f, 250.0f / 255.0f, 0.2f};

    // The kit's fixed actions (ids of the action table in the data) and the
    // marker that ends the name of every watched play action.
    static constexpr int32_t kHorizontalAction = 0;
    static constexpr int32_t kVerticalAction = 1;
    static constexpr int32_t kCornerAction = 4;
    static constexpr int32_t kFixedAction = 5;
    static constexpr int32_t kMenuActionA = 6;
    static constexpr int32_t kMenuActionB = 7;
    static constexpr const char kWatchedMarker[] = ".Play";
    static constexpr const char kPadTextA[] = "pro";
    static constexpr const char kPadTextB[] = "mini";
    static constexpr const char kManagerResource[] = "Input/InputKitManager";
    static constexpr const char kManagerName[] = "InputKitManager";

    // Kit, controllers and actions.  The kit's objects live in native
    // memory; m_pKit tells whether they still belong to the running kit.
    inputkit::Kit* m_pKit;
    inputkit::Player* m_hPlayer;
    Ref<ZeruzEngine::GameObject> m_hInputManager;
    Ref<List<int32_t>> m_hWatchedActionIds;
    int32_t m_iLastActionId;
    float m_fLastActionAge;
    Ref<TouchDragInput> m_hTouch;
    // The touch controls' on-screen visual.
    Ref<TouchIndicator> m_hInputVisuals;
    inputkit::Controller* m_hPadController;
    inputkit::VibrationExtension* m_hRumblePad;
    bool m_bPadNameA;
    bool m_bPadNameB;
    bool m_bInputEnabled;
    bool m_bSwapMenuButtons;
    bool m_bSetUp;

    // Stick and action timers.
    bool m_bStickUsed;
    float m_fRightLeftHoldTime;
    float m_fUpDownHoldTime;
    float m_fActionHoldTime;
    float m_fAimRestTime;
    float m_fStickRestTime;

    // Cursor and aim window.
    ZeruzEngine::Vector2 m_vCursor;
    ZeruzEngine::Vector2 m_vCursorStart;
    ZeruzEngine::Vector2 m_vCursorRange;
    ZeruzEngine::Vector2 m_vCursorScreen;
    ZeruzEngine::Vector2 m_vLookOffset;
    ZeruzEngine::Vector2 m_vRestOffset;
    ZeruzEngine::Vector2 m_vAimAssist;
    ZeruzEngine::Vector2 m_vPoseWeightsX, m_vPoseWeightsY, m_vAimRangeA, m_vAimRangeB, m_vLookCentre, m_vPoseCentre;
    float m_fAimSpeed;
    bool m_bAimEngaged;
    bool m_bAimOver;
    int32_t m_iAimStateA, m_iAimStateB, m_iAimStateC, m_iAimStateD;
    bool m_bAimFlagA, m_bAimFlagB;
    float m_fAimTimeLeft, m_fAimLockTime, m_fAimOverTime, m_fAimBlend, m_fAimCharge, m_fAimRelease;
    float m_fAimFadeA, m_fAimFadeB, m_fAimFadeC, m_fAimGauge, m_fAimPower, m_fAimPromptValue;
    float m_fReticleAlpha;
    bool m_bScreenTinted;
    // The screen tint's ramps while engaged and while releasing; none until
    // the reticle is built from its tunables.
    Ref<CurveRGBA> m_hTintCurveEngaged, m_hTintCurveRelease;

    // The reticle and ring nodes, their curves and sheet frames; none until
    // the visuals are built from the tunables.
    Ref<InputTunables> m_hInputTunables;
    Ref<RingSettings> m_hRingSettings;
    Ref<SceneNode> m_hReticleRoot, m_hReticleInner, m_hReticle, m_hReticleRing, m_hReticleGlow;
    Ref<SceneNode> m_hRingRoot, m_hRingSegmentsRoot, m_hRingHub, m_hRingCentre;
    Ref<rt::Array<Ref<SceneNode>>> m_hRingPivots, m_hRingSegments;
    Ref<ZeruzEngine::AnimationCurve> m_hReticleCurve, m_hRingCurve, m_hMarkerFollowCurve;
    Ref<CurveRGBA> m_hReticleColour, m_hReticleColourB, m_hReticleColourC, m_hReticleColourD;
    Ref<CurveRGBA> m_hRingColour, m_hRingColourB, m_hRingColourC;
    ZeruzEngine::Vector2 m_vReticleFrameSize, m_vRingFrameSize;

    // Marked targets.
    Ref<List<int32_t>> m_hTargetIds;
    Ref<PooledList<TargetMarker>> m_hTargetMarkers;
    int32_t m_iLockState;
    int32_t m_iLockReportedId;
    float m_fLockValue;
    float m_fLockTime;
    int32_t m_iReleasedCount;
    float m_fLockAge;
    int32_t m_iReticleFrame, m_iRingFrame;
    float m_fReticleGlowTime, m_fHumVolume;

    // Ring prompt.
    bool m_bRingDone, m_bRingShown, m_bRingPending;
    float m_fRingDuration, m_fRingTimeLeft, m_fRingLead, m_fRingDelay, m_fRingAlpha, m_fRingFill, m_fRingClose, m_fRingPulse,
        m_fRingCycle, m_fRingScale;
    ZeruzEngine::Vector2 m_vRingPosition;
    float m_fRingLevel;
    int32_t m_iRingLit;

    // Sound ids.
    int32_t m_iSoundEngage, m_iSoundRelease, m_iSoundMark, m_iSoundHum, m_iSoundRingOpen, m_iSoundRingClose, m_iSoundRingDone;

    // Vibration.
    float m_fMotorLow, m_fMotorHigh;
    int32_t m_iPulseFrame;
    float m_fPulseTime, m_fPulseLevel, m_fPulseLength;

    void Ctor();

    // Set-up and control.
    void Setup(bool light);
    // Steps 3.2 to 3.5 of the set-up on a running kit.
    void WireKit(inputkit::Kit* kit);
    void SetInputEnabled(bool enabled);
    void PushInputEnabled(bool enabled);
    void ResetAim();
    // The flow's per-level reset is the play reset: aim, ring, targets, the
    // reaction table's rumble and the touch reader start over.
    void ResetLevel() { ResetAim(); }
    void ResetTouch();
    // The kit player's input as it stands is forgotten (a hard pause takes
    // the press that asked for it).
    void ClearPlayerInput();
    void SetTouchGlide(bool on);
    bool GetSwapMenuButtons() { return m_bSwapMenuButtons; }
    GameInput* Self() { return this; }

    // Controllers.
    void SelectController(inputkit::Player* player, inputkit::Controller* controller);
    bool OnKitButtonEvent(const inputkit::InputEvent& e);
    static bool PadNameContains(inputkit::Controller* controller, const char* text);
    bool IsPadConnected();
    bool IsPadNameA();
    bool IsPadNameB() { return m_bPadNameB; }
    bool HasJoysticks();

    // Axes and actions.
    bool IsTouchControlsActive(bool readerOnly);
    float GetHorizontal(bool raw);
    float GetVertical(bool raw);
    bool IsActionPressed(bool debounce, float windowAge);
    bool IsLastActionHeld();
    bool IsLastActionReleased();
    bool IsCornerActionDown();
    bool IsFixedActionDown();
    bool IsMenuActionADown();
    bool IsMenuActionBDown();
    bool IsMenuAcceptDown() { return m_bSwapMenuButtons ? IsMenuActionBDown() : IsMenuActionADown(); }
    bool IsMenuBackDown() { return m_bSwapMenuButtons ? IsMenuActionADown() : IsMenuActionBDown(); }
    // The pad's pause button, pressed this frame (any pad).  A press the
    // pads report over consecutive frames counts once; asked again in the
    // same frame the answer stays.
    bool IsPausePressed();
    int32_t m_iPauseDownFrame = -2, m_iPauseAskedFrame = -1;
    bool m_bPausePressed = false;
    // The confirm of the menus: the accept button.
    bool IsConfirmPressed() { return IsMenuAcceptDown(); }
    bool AlwaysFalseA() { return false; }
    bool AlwaysFalseB() { return false; }
    bool AlwaysFalseC() { return false; }
    bool AlwaysFalseD() { return false; }

    // Touch queries: neutral without a reader.
    bool IsTouching();
    float GetTouchIdleTime();
    float GetTouchStickX();
    float GetTouchStickY();
    float GetTouchX();
    float GetTouchY();
    float GetTouchDeltaX();
    float GetTouchDeltaY();
    float GetTouchDragX();
    float GetTouchDragY();
    bool IsTouchReleasedIn(bool notSwiping, float x, float y, float w, float h);
    bool IsTouchHeldIn(float x, float y, float w, float h);
    // The menus' names for the same two region tests.
    bool IsTapInRect(bool notSwiping, float x, float y, float w, float h) { return IsTouchReleasedIn(notSwiping, x, y, w, h); }
    bool IsTouchHeldInRect(float x, float y, float w, float h) { return IsTouchHeldIn(x, y, w, h); }
    bool IsSwipeUp();
    bool IsSwipeDown();
    bool IsSwipeLeft();
    bool IsSwipeRight();
    bool GetTouchDragVector(ZeruzEngine::Vector2& out);

    // The aim window's tunables as the input tunables record gives them,
    // or the record's defaults while the service has none.
    static constexpr float kCursorSpeed = InputAimDefaults::kCursorSpeed;
    static constexpr float kGaugeFillTime = InputAimDefaults::kGaugeFillTime;
    static constexpr float kHumEffectInterval = InputAimDefaults::kHumEffectInterval;
    // The lock frame set's duration (frame set 5) while the record has no
    // such set.
    static constexpr int32_t kLockFrameSet = 5;
    // The continuous reaction the aim gauge drives while it fills.
    static constexpr int32_t kAimReaction = 19;
    static constexpr float kLockFramesDuration = 0.5f;
    struct AimTunings
    {
        bool autoFill, restCheck;
        float gaugeFillTime, humEffectInterval, multiReleaseDelay, markPullTime, markPull, cursorSpeed, restLimit;
        float lockInner[2], lockOuter[2];
        ZeruzEngine::AnimationCurve* lockPull[2];
        ZeruzEngine::AnimationCurve* bend[2];
    };
    AimTunings Aim();
    static constexpr float kChargeClipDuration = 0.25f, kReleaseClipDuration = 0.25f;
    // The ring settings' fill and close clip durations.
    static constexpr float kRingFillDuration = 1.0f, kRingCloseDuration = 0.25f;
    // A clip's duration from the tunables' clip lists, or the fallback
    // above while the list has no such clip.
    float ReticleClipDuration(int32_t clip, float fallback);
    float RingClipDuration(int32_t clip, float fallback);
    // Stops a sound that is playing and plays it once from a start time.
    void RestartSound(int32_t id, float start = 0.0f);
    // The ring's hum for one frame: looping above its audible volume,
    // stopped at or below it.
    void UpdateRingHum(float level);
    // The reticle's hum effect, spawned at intervals while the hum sounds.
    void UpdateHumEffect(float u, float innerTurn);

    // The per-frame update: timers, the aim window, the cursor and its
    // screen share, the hum level and the reticle's visibility.
    void UpdatePrompts(bool reduced, float dt, float u);

    // Aim window.
    void ConfigureAim(int32_t stateA, int32_t stateB, int32_t stateC, int32_t stateD, bool flagA, bool flagB, float timeLeft, float speed,
                      float goalX, float goalY, float rangeAX, float rangeAY, float rangeBX, float rangeBY, ZeruzEngine::Vector2 lookCentre,
                      ZeruzEngine::Vector2 poseWeightsX, ZeruzEngine::Vector2 poseWeightsY, ZeruzEngine::Vector2 poseCentre);
    int32_t GetAimStateA() { return m_iAimStateA; }
    int32_t GetAimStateB() { return m_iAimStateB; }
    int32_t GetAimStateC() { return m_iAimStateC; }
    int32_t GetAimStateD() { return m_iAimStateD; }
    bool IsAimFlagAClear() { return !m_bAimFlagA; }
    bool IsAimFlagBClear() { return !m_bAimFlagB; }
    float GetAimTimeLeft() { return m_fAimTimeLeft; }
    float GetAimBlend() { return m_fAimBlend; }
    float GetAimGauge() { return m_fAimGauge; }
    float GetRightLeftHoldTime() { return m_fRightLeftHoldTime; }
    float GetUpDownHoldTime() { return m_fUpDownHoldTime; }
    float GetActionHoldTime() { return m_fActionHoldTime; }
    // A crash and the start after it count a still-held action from 0.
    void ResetActionHoldTime() { m_fActionHoldTime = 0.0f; }
    float GetStickRestTime() { return m_fStickRestTime; }
    float GetAimFactor() { return m_bAimEngaged ? m_fAimCharge : 1.0f - m_fAimRelease; }
    bool IsAimChargeAtLeast(float x) { return x <= m_fAimCharge; }
    bool IsAimHit(bool early);
    ZeruzEngine::Vector2 GetCursorSpeed() { return ZeruzEngine::Vector2(Aim().cursorSpeed * m_fAimSpeed, m_fAimSpeed); }
    ZeruzEngine::Vector2 GetAimRangeA();
    ZeruzEngine::Vector2 GetAimRangeB();
    float GetLookBendX();
    float GetLookBendY();
    ZeruzEngine::Vector2 GetPoseWeightX();
    ZeruzEngine::Vector2 GetPoseWeightY();
    void SetAimLockTime(float t) { m_fAimLockTime = t; }
    bool HasAimLockTime() { return m_fAimLockTime > 0.0f; }
    // The usable share of the view (x) and the view size (y).
    ZeruzEngine::Vector2 GetUsableWidthShare();
    ZeruzEngine::Vector2 GetUsableHeightShare();

    // Ring prompt.
    void ShowRing(float duration, float timeLeft, float x, float y, float lead);
    bool IsRingRunning() { return m_fRingTimeLeft > 0.0f; }
    bool IsRingComplete() { return m_bRingShown && m_fRingFill > 0.99f; }
    void ClearRingScale() { m_fRingScale = 0.0f; }

    // Marked targets.
    bool CanMarkTargets();
    void ReportTarget(bool found, int32_t id, bool lockOnly, bool alternate, bool fast, float value, float x, float y);
    int32_t GetFirstTargetId() { return m_hTargetIds->get_Count() > 0 ? m_hTargetIds->get_Item(0) : -1; }
    float GetFirstMarkerProgress() { return m_hTargetMarkers->Count() > 0 ? m_hTargetMarkers->get_Item(0)->m_fProgress : 0.0f; }
    float GetFirstTargetProgress() { return m_hTargetIds->get_Count() > 0 ? GetFirstMarkerProgress() : 0.0f; }
    ZeruzEngine::Vector2 GetFirstMarkerPosition();
    void ReleaseTarget(int32_t id);
    void DropTarget(int32_t id);
    float GetLockProgress();
    // The reticle root's local position: view pixels from the view centre;
    // the centre until the reticle exists.
    ZeruzEngine::Vector3 GetReticleRootPosition();
    void SetReticleAlpha(float value);
    // The world point at a depth under the reticle, seen by the camera.
    ZeruzEngine::Vector3 ReticleToWorld(Ref<ZeruzEngine::Camera> camera, float depth);

    // The visuals: built from the tunables under the HUD camera's object,
    // rebuilt after a screen change, their sprite frames picked from a
    // frame set, and the reticle's per-frame pose.
    static constexpr const char kVisualsParent[] = "HudCamera";
    static constexpr const char kColourProperty[] = "_DigitColor";
    // The aim and ring sounds' names in the audio service's table.
    static constexpr const char kSoundEngageName[] = "AimEngage";
    static constexpr const char kSoundReleaseName[] = "AimRelease";
    static constexpr const char kSoundMarkName[] = "AimMark";
    static constexpr const char kSoundHumName[] = "AimHum";
    static constexpr const char kSoundRingOpenName[] = "RingOpen";
    static constexpr const char kSoundRingCloseName[] = "RingClose";
    static constexpr const char kSoundRingHumName[] = "RingHum";
    // Seconds between two hum effects at the reticle.
    void BuildReticle();
    void BuildRing();
    void RebuildVisuals();
    // After a screen change the aim visuals are built again at the new UI
    // scale; before the set-up has built them there is nothing to re-lay.
    void RefreshLayout()
    {
        if (m_bSetUp)
            RebuildVisuals();
    }
    void UpdateReticleFrames(int32_t set, float progress);
    void SetReticleRenderers(bool on);
    void SetRingRenderers(bool on);
    void PlaceReticleRoot(float u);
    void UpdateReticleVisuals(float u);
    void UpdateRingVisuals(float u);
    // The touch visual's step with the reader's touch, its length and quiet.
    void UpdateTouchVisual(float dt);

    // View pixels from the view centre of a world point seen by the camera,
    // or (0, 0) when the camera does not see it.
    static ZeruzEngine::Vector2 WorldToCursor(Ref<ZeruzEngine::Camera> camera, ZeruzEngine::Vector3 point);

    // The same aim state by the names the camera and the HUD use.
    void EnsureSetup(bool light) { Setup(light); }
    float GetLookDeflectionX() { return GetLookBendX(); }
    float GetLookDeflectionY() { return GetLookBendY(); }
    ZeruzEngine::Vector2 GetLookScale() { return GetAimRangeA(); }
    ZeruzEngine::Vector2 GetOrbitScale() { return GetAimRangeB(); }
    // The charge holds only while its window is open: a closed window's
    // charge stays until the next one engages.
    bool IsHoldPromptActive(bool) { return m_fAimTimeLeft > 0.0f && m_fAimCharge > 0.0f; }
    bool IsHoldProgressAt(float fraction) { return IsAimChargeAtLeast(fraction); }
    bool IsSecondPromptActive() { return IsRingRunning(); }
    bool IsSecondPromptComplete() { return IsRingComplete(); }

    // The late per-frame step: the vibration, then (unless suspended) the
    // screen tint while aiming.
    void LateUpdate();
    void UpdateScreenTint();
    void UpdateMarkers();
    void UpdateTouchTrail();
    // The touch trail's record; none until the visuals are built.
    Ref<TouchUiTunables> m_hTouchUiTunables;

    // Vibration.
    void TickRumble();
    void UpdateRumble();
    void MixRumble(float dt);
    void PreviewVibration(int32_t setting);
    bool IsPulseRunning();
    void StopMotors();
    void StopRumble();
    void ApplyHapticMix();
    // The motor levels the shared haptic mix asks for, before the send.
    void HapticMixLevels(float* low, float* high);
    void SetExtensionMotor(int32_t motor, float level);
    void SetPadMotor(int32_t motor, float level);
    // Explicit rumble requests: every vibration goes through the reactions
    // table instead, so these do nothing.
    void Rumble(float, float, float) {}
    void SetRumble(float, float) {}

    // The kit's player while the kit that gave it still runs.
    inputkit::Player* KitPlayer();

private:
    bool KitDown(int32_t actionId);
    bool IsWatched(int32_t actionId);
    bool IsListed(int32_t id);
    void MoveCursor(float u);
    // The ring prompt's timers of the per-frame update.
    void UpdateRingTimers(float dt, float u);
    int32_t PadKind() { return m_hRumblePad != nullptr ? 0 : 2; }
    float SettingScale(int32_t setting);
    bool ActiveControllerIsType0();
    void SendBoth(float low, float high);
    void SendMotor(inputkit::Motors& m, int32_t motor, float level);

public:

    // The game player's queries: the override source when it is active,
    // otherwise the running input service's axes and play action (neutral
    // while there is none).
    static float GetPlayerHorizontal(bool raw = false);
    static float GetPlayerVertical();
    static bool IsPlayerActionPressed();
    static bool IsPlayerActionHeld();
    // The shoot prompt: a window opened for a time (by the ring prompt, for
    // the time it runs), counted down by the per-frame step, and its meter,
    // which fills over kShootMeterFill seconds while the window is open; a
    // shot empties it, and so does the window's closing.
    static constexpr float kShootMeterFill = 0.1f;
    static void OpenShootWindow(float seconds) { s_fShootWindowTime = seconds > 0.0f ? seconds : 0.0f; }
    static void UpdateShootWindow(float dt);
    static bool IsShootWindowOpen() { return s_fShootWindowTime > 0.0f; }
    static bool IsShootMeterFull() { return IsShootWindowOpen() && s_fShootMeter > 0.99f; }
    static void ResetShootMeter() { s_fShootMeter = 0.0f; }
    static inline float s_fShootWindowTime = 0.0f;
    static inline float s_fShootMeter = 0.0f;
    // The pose gesture: the override source's, otherwise the pose action
    // held on the kit (level 1 while held) and how long it has been held,
    // counted by the per-frame step.
    static constexpr int32_t kPoseAction = 2;
    static float GetPulseLevel();
    static float GetPoseHoldTime() { return s_bOverride ? s_fOverrideHold : s_fPoseHoldTime; }
    static inline float s_fPoseHoldTime = 0.0f;
    bool IsPoseActionHeld();
    static float GetPoseCurveTime() { return 0.0f; }
    static float GetPoseX() { return 0.0f; }
    static float GetPoseY() { return 0.0f; }
    static float GetPulseValue() { return 0.0f; }
    static bool IsPoseSettled(bool) { return false; }
    // Whether the controls offer a grip to choose: none of them does.
    static bool StubQueryC(int32_t) { return false; }
    static bool ShowsPoseOverlay() { return false; }
    static bool ShowsPoseOverlayAtExit() { return false; }
    static int32_t GetPoseStateHash() { return -1; }
    static int32_t GetPoseEnterHash() { return -1; }
    static int32_t GetPoseExitHash() { return -1; }
    static int32_t GetPoseLayerHash() { return -1; }
    // The override source of the axes (level scripts, replays).
    static void SetOverrideAxes(bool active, float h, float v) { s_bOverride = active, s_fOverrideH = h, s_fOverrideV = v; }
    static inline bool s_bOverride = false;
    static inline float s_fOverrideH = 0.0f;
    static inline float s_fOverrideV = 0.0f;
    // The override source's pose gesture: its level and hold time.
    static void SetOverridePose(float level, float holdTime) { s_fOverrideLevel = level, s_fOverrideHold = holdTime; }
    static inline float s_fOverrideLevel = 0.0f;
    static inline float s_fOverrideHold = 0.0f;
    ZERUZ_CLASS(GameInput, System::Object, "Game.dll", "Game", "GameInput");
};
}  // namespace Game
