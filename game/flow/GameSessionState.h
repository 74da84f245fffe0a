// The session object all gameplay reaches through the locator: the frame's
// class-wide time values, pause and slow motion, restart offers, the 18
// player slots, the current level runner and its checkpoint record, and
// the 128 overridable operations the game flow answers.
#pragma once
#include <cstdint>
#include <limits>

#include "game/flow/GameSessionOperations.h"
#include "game/flow/LevelRunner.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace Game
{
struct Character;
struct Player;
struct Effect2DHandle;
struct Effect2DDefinition;
struct ScoreSystem;
struct ScoreResult;
struct Level2DController;

// The moment a run starts from (filled by the runner).
struct CheckpointRecord;

// A launched level's music carrier and its section records.
struct MusicTrackPlayer;
struct LevelSectionEntry;
struct SessionCueParams;
struct ActionCue;

// A shake's random source: a square wave of random height and sign that
// changes at random moments at most 0.02 s apart.
struct ShakeOscillator
{
    float value;
    float elapsed;
    float interval;
    ShakeOscillator() : value(0.0f), elapsed(0.0f), interval(0.0f) {}
    float Step(float dt, float amplitude);
    ZERUZ_STRUCT(ShakeOscillator, "Game.dll", "Game", "ShakeOscillator", false)
    {
        b.Field("value", &ShakeOscillator::value).Field("elapsed", &ShakeOscillator::elapsed).Field("interval", &ShakeOscillator::interval);
    }
};

// One fading random rotation of the camera pivot about X and Z.
struct CameraShake : System::Object
{
    float duration;
    float elapsed;
    float amplitude;
    bool reverse;
    ShakeOscillator oscillatorX;
    ShakeOscillator oscillatorZ;
    ZeruzEngine::Quaternion rotationX;
    ZeruzEngine::Quaternion rotationZ;
    void Ctor() { Reset(); }
    void Reset();
    ZERUZ_CLASS(CameraShake, System::Object, "Game.dll", "Game", "CameraShake");
};

struct ScreenWaveSlot;
// Called every active frame with the slot and -1; it may change the slot.
using ScreenWaveCallback = void (*)(ScreenWaveSlot* slot, int32_t value);

// One of the four timed full-screen waves anchored at a point on screen.
struct ScreenWaveSlot : System::Object
{
    float priority;
    float delay;
    float elapsed;
    Ref<ZeruzEngine::AnimationCurve> curveAZ;
    float scaleBX;
    Ref<ZeruzEngine::AnimationCurve> curveBX;
    float scaleAW;
    Ref<ZeruzEngine::AnimationCurve> curveAW;
    Ref<ZeruzEngine::AnimationCurve> curveBY;
    Ref<ZeruzEngine::Transform> target;
    ZeruzEngine::Vector2 screenPosition;
    int32_t tag;
    int32_t targetSlot;
    bool unscaledTime;
    bool follow;
    bool started;
    // Whatever the starter handed in with the effect, kept until the slot
    // is reused.
    Ref<System::Object> userData;
    ScreenWaveCallback onUpdate;
    void Ctor() { Reset(); }
    void Reset();
    // The last key's time of curveAZ when it has two keys or more, else 1 s.
    float GetDuration();
    ZERUZ_CLASS(ScreenWaveSlot, System::Object, "Game.dll", "Game", "ScreenWaveSlot");
};
// An authored screen wave: its kind, the main curve (its last key is the
// wave's length), the three further curves, its name and two flags.
struct ScreenWavePreset : System::Object
{
    int32_t m_iKind;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveA;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveB;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveC;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveD;
    bool m_bCentred;
    bool m_bPinned;
    Ref<System::String> m_hName;
    // Set pieces: the main curve's last key time, 1 s without two keys.
    float GetDuration();
    ZERUZ_CLASS(ScreenWavePreset, System::Object, "Game.dll", "Game", "ScreenWavePreset");
};
// One of the library's kind records: record i holds the number i.
struct ScreenWaveKind : System::Object
{
    int32_t m_iValue;
    ZERUZ_CLASS(ScreenWaveKind, System::Object, "Game.dll", "Game", "ScreenWaveKind");
};
// The level's screen-wave presets, a component of its scene.  While it
// lives it is the class-wide library the flow starts screen waves from.
struct ScreenWaveLibrary : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kKindCount = 19;
    Ref<rt::Array<Ref<ScreenWaveKind>>> m_hKinds;
    Ref<List<Ref<ScreenWavePreset>>> m_hPresets;
    void Ctor();
    // The session never sets its library itself: the scene's one does.
    void Awake();
    void OnDestroy();
    // Set pieces' look-ups by name (game/actors/ScreenWavePresets.cpp): the
    // first preset of a non-empty equal name; the names appended and
    // sorted ignoring case.
    Ref<ScreenWavePreset> FindPreset(Ref<System::String> name);
    void AddPresetNames(Ref<List<Ref<System::String>>> names);
    static int32_t ComparePresetNames(Ref<System::String> a, Ref<System::String> b);
    ZERUZ_CLASS(ScreenWaveLibrary, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "ScreenWaveLibrary");
};

// A two-word value (a handle in the overrides), zero in the base.
struct SessionHandle
{
    int32_t m_iIndex;
    int32_t m_iSerial;
    SessionHandle() : m_iIndex(0), m_iSerial(0) {}
    ZERUZ_STRUCT(SessionHandle, "Game.dll", "Game", "SessionHandle", false)
    {
        b.Field("m_iIndex", &SessionHandle::m_iIndex).Field("m_iSerial", &SessionHandle::m_iSerial);
    }
};

struct GameSessionState : System::Object
{
    // "Not yet known" and "never".
    static constexpr float kNever = std::numeric_limits<float>::max();
    static constexpr int32_t kSlotCount = 18;
    static constexpr int32_t kExtraCount = kSlotCount - 1;
    static constexpr float kMinTimeScale = 0.000001f;
    static constexpr float kFrameDelta = 0.016666668f;
    static constexpr float kDefaultSlowMotionSpeed = 0.75f;

    bool m_bPaused;
    float m_fSavedTimeScale;
    float m_fSlowMotion;
    int32_t m_iActionFilter;
    bool m_bRestarting;
    int32_t m_iRunStartFrame;
    int32_t m_iPendingRestartValue;
    float m_fPendingRestartKey;
    float m_fSlowMotionSpeed;
    // The front end's full-screen fade level.
    float m_fFadeLevel;
    Ref<rt::Array<Ref<ScreenWaveSlot>>> m_hWaveSlots;
    Ref<rt::Array<ZeruzEngine::Vector4>> m_hWaveParamsA;
    Ref<rt::Array<ZeruzEngine::Vector4>> m_hWaveParamsB;
    Ref<PooledList<CameraShake>> m_hCameraShakes;
    Ref<LevelRunner> m_hRunner;
    Ref<CheckpointRecord> m_hCheckpoint;
    Ref<Character> m_hPlayer;
    Ref<Player> m_hDefaultPlayer;
    Ref<rt::Array<Ref<Character>>> m_hExtraCharacters;
    // While set the game camera keeps the look and orbit input of the last
    // frame it was free.
    bool m_bLookInputHeld;
    // An exit from the running level was asked for.
    bool m_bExitRequested;
    // --- ride actors: the level was finished from within, and whether as
    // completed.  Kept beside the flags above, in their padding, so the
    // session's size stays.  A new object's memory is zero: not finished.
    bool m_bLevelFinished;
    bool m_bLevelCompleted;
    // The material the game view is drawn through; null until the flow
    // controller makes one.
    Ref<ZeruzEngine::Material> m_hGameViewMaterial;
    // The obstacle notices sent so far in the session and the last one:
    // its flag, event id, the steps left before contact (0: a hit) and
    // whether the player hit the zone.
    int32_t m_iNoticeCount;
    bool m_bNoticeFlag;
    bool m_bNoticeHit;
    // The last performance report's flag (below), in the notice's padding.
    bool m_bReportFlag;
    int32_t m_iNoticeEvent;
    float m_fNoticeLead;
    // The players' performance reports made so far in the session and the
    // last one's kind (1 airtime, 2 drift, 4 gun burst, 8 near miss).
    int32_t m_iReportCount;
    int32_t m_iReportKind;

    void Ctor();

    // Class-wide frame-time values, written once a frame before gameplay.
    static float GetTimeScale() { return s_fTimeScale; }
    static float GetDeltaTime() { return s_fDeltaTime; }
    static float GetUnscaledDeltaTime() { return s_fUnscaledDeltaTime; }
    static float GetSmoothedDeltaTime() { return s_fSmoothedDeltaTime; }
    static float GetSpeedDeltaTime() { return s_fSpeedDeltaTime; }
    static float GetSmoothedSpeedDeltaTime() { return s_fSmoothedSpeedDeltaTime; }
    static void SetTimeScale(float v) { s_fTimeScale = v; }
    static void SetDeltaTime(float v) { s_fDeltaTime = v; }
    static void SetUnscaledDeltaTime(float v) { s_fUnscaledDeltaTime = v; }
    static void SetSpeedDeltaTime(float v) { s_fSpeedDeltaTime = v; }
    static void SetSmoothedSpeedDeltaTime(float v) { s_fSmoothedSpeedDeltaTime = v; }
    static Ref<ScreenWaveLibrary> GetWaveLibrary() { return s_hWaveLibrary; }
    // The six values from the engine's time scale, the time scale the
    // engine's frame delta was made with, that delta and the maximum delta,
    // the main session's speed factor and pause flag.
    static void ComputeFrameTimes(float engineTimeScale, float deltaTimeScale, float engineDelta, float maximumDelta, float speedFactor, bool paused);
    // The same from the engine's clock as it stands.
    static void ReadFrameTimes(float speedFactor, bool paused);
    // The game's every write of the engine's time scale.  The engine made
    // this frame's delta with the scale the frame began with: a write
    // mid-frame (a crash's freeze) must not make the frame's real length
    // that delta over the new scale, so the first write of a frame keeps
    // the scale it replaces.
    static void SetEngineTimeScale(float scale);
    // The time scale the engine's delta of this frame was made with.
    static float GetDeltaTimeScale();

    bool IsPaused() { return m_bPaused; }
    bool IsLookInputHeld() { return m_bLookInputHeld; }
    Ref<ZeruzEngine::Material> GetGameViewMaterial() { return m_hGameViewMaterial; }
    float GetSlowMotion() { return m_fSlowMotion; }
    // 1 at normal speed, the slow-motion speed at full slow motion.
    float GetSpeedFactor();
    int32_t GetActionFilter() { return m_iActionFilter; }
    void SetPlayer(Ref<Character> character, bool activate);
    Ref<Character> GetPlayer() { return m_hPlayer; }
    void SetPlayerRaw(Ref<Character> character) { m_hPlayer = character; }
    Ref<List<int32_t>> GetOccupiedSlots();
    // -1 null, 0 the player, 1..17 the extra characters, else an index error.
    Ref<Character> GetPlayerByIndex(int32_t slot);
    // --- ride actors: the level ends from within (a launch off its last
    // section); the base only marks the session finished, the game flow
    // moves on.
    virtual void FinishLevel(bool completed, int32_t /*value*/) { m_bLevelFinished = true, m_bLevelCompleted = completed; }
    // A required timed action ran out unpressed: the player fails after
    // the delay (finally when the flag is set); the main session keeps
    // the first request until its next reset.
    virtual void RequestFailure(float, bool) {}
    // The front end's application pause message; the front end relies on
    // no answer.
    virtual void OnAppEvent(bool) {}
    Ref<Character> GetExtraPlayer(int32_t slot);
    Ref<Player> GetDefaultPlayer();
    void SetExtraCharacter(int32_t slot, Ref<Character> character);
    void ClearPendingRestart();
    bool HasPendingRestart() { return m_fPendingRestartKey >= 0.0f; }
    int32_t GetPendingRestart() { return m_iPendingRestartValue; }
    float GetPendingRestartKey() { return m_fPendingRestartKey; }
    // The lowest key wins; ignored while restarting.
    void OfferRestart(int32_t value, float key);
    void UpdateCameraShakes(float dt);
    // The first free screen effect slot, else the one started first (the
    // first on ties); and all four freed.
    int32_t ChooseScreenEffectSlot();
    void ClearScreenEffects();
    static void SetWaveLibrary(Ref<ScreenWaveLibrary> library) { s_hWaveLibrary = library; }

    // Camera shakes and the four screen waves.  The waves' shader values
    // carry these three global names, shared with the full-screen wave
    // shader.
    static constexpr const char* kWaveAspectName = "_ScreenWaveAspect";
    static constexpr const char* kWaveParamsAName = "_ScreenWaveParamsA";
    static constexpr const char* kWaveParamsBName = "_ScreenWaveParamsB";
    static constexpr int32_t kWaveSlotCount = 4;
    void AddCameraShake(bool reverse, float amplitude, float duration);
    int32_t GetCameraShakeCount() { return m_hCameraShakes->Count(); }
    // The first free slot, else the active one of lowest priority.
    int32_t PickScreenWaveSlot();
    Ref<ScreenWaveSlot> GetScreenWaveSlot(int32_t index) { return (*m_hWaveSlots)[index]; }
    void ResetScreenWaves();
    void UpdateScreenWaves();
    // Where a player slot's character shows: viewport offsets from the
    // centre and the depth (not positive: not seen).  A slot outside the
    // runner's player mask, or without a character, is not seen.
    virtual ZeruzEngine::Vector3 GetCharacterViewportOffset(int32_t slot);
    // The player's own scaling of camera shakes (off in the base).
    virtual bool UsesShakeStrength() { return false; }
    virtual float GetShakeStrength() { return 1.0f; }
    // A score event placed at a world point (the Transform's position plus
    // the offset); the base has no camera to place it with.
    virtual void AddScoreEventAtTransform(int32_t kind, Ref<ZeruzEngine::Transform> /*at*/, int32_t value, ZeruzEngine::Vector3 /*offset*/)
    {
        OnLevelEvent(kind, value);
    }

#define GAME_SESSION_DECLARE(Slot, Result, Name, Params, Body) virtual Result Name Params Body
    GAME_SESSION_OPERATIONS(GAME_SESSION_DECLARE)
#undef GAME_SESSION_DECLARE

    // What the controlled player asks of the session: its steering
    // factor, the play value (1 in normal play), whether the probes are
    // suspended and whether the runner stands in a timed section, and
    // where its drift (kind 2), burst (4) and near-miss (8) reports go.
    virtual float GetSteeringFactor() { return 1.0f; }
    virtual float GetPlayValue() { return 1.0f; }
    virtual bool AreProbesSuspended() { return false; }
    virtual bool IsInTimedSection() { return m_hRunner != nullptr && m_hRunner->IsInTimedSection(); }
    // What the input update and the action judge ask of the level's
    // presentation: a vibration freeze, presentation modes A and B, a
    // strike block and the aim cursor's speed; a session without them
    // answers none and the plain speed.
    virtual bool IsRumbleFrozen() { return false; }
    virtual bool IsPresentationModeA() { return false; }
    virtual bool IsPresentationModeB() { return false; }
    virtual bool IsStrikeBlocked() { return false; }
    // The strike's flight toward the struck object (none: toward the aim),
    // with the muzzle effect at the player's model unless it is left out;
    // and the impact effect on the struck object.  A session without the
    // effects' prefabs shows none.
    virtual void LaunchChainStrike(Ref<ZeruzEngine::Transform> /*target*/, bool /*noMuzzle*/, const ZeruzEngine::Quaternion* /*launchRotation*/) {}
    virtual void StrikeImpact(Ref<ZeruzEngine::Transform> /*target*/) {}
    virtual float GetAimSpeedFactor() { return 1.0f; }
    // The runner's effect flag: false without a runner.
    bool IsRunnerEffectEnabled() { return m_hRunner != nullptr && m_hRunner->m_bCharacterEffects; }
    // A mount's animation request (its code, the state, whether it
    // cross-fades and over how long) goes to the running level's main
    // actor, which animates the mount under the player; while the runner's
    // effects are off no mount moves.
    void PlayMountState(int32_t code, int32_t stateHash, bool crossFade, float fade)
    {
        if (IsRunnerEffectEnabled())
            m_hRunner->NotifyPlayerAnimation(code, stateHash, crossFade ? 1 : 0, fade);
    }
    // Whether an effect ending early may leave no after-image (none is
    // forbidden in the base).
    virtual bool AreAfterImagesSuppressed() { return false; }
    // The running level's timed-section angle and its turn of a transform
    // about the active section's point and axis: by the angle, by the
    // given angle alone (useExtra) or by both added (useExtra and
    // addExtra); nothing without an active section.
    virtual float GetSectionAngle() { return m_hRunner != nullptr && m_hRunner->IsInTimedSection() ? m_hRunner->GetSectionAngle() : 0.0f; }
    virtual void RotateInSection(Ref<ZeruzEngine::Transform> transform, int32_t useExtra, int32_t addExtra, float extra)
    {
        if (m_hRunner != nullptr && m_hRunner->IsInTimedSection())
            m_hRunner->ApplySectionRotation(transform, useExtra != 0, addExtra != 0, extra);
    }
    // The active section as the character's wall probes read it: whether
    // it is ending (its angle no longer follows the spin), whether it is
    // reversed, and its circumference (360 / it is the angle of one unit
    // of arc); false or 0 without a runner.
    virtual bool IsSectionEnding() { return m_hRunner != nullptr && m_hRunner->IsSectionEnding(); }
    virtual bool IsSectionReversed() { return m_hRunner != nullptr && m_hRunner->IsSectionReversed(); }
    virtual float GetSectionCircumference() { return m_hRunner != nullptr ? m_hRunner->GetSectionCircumference() : 0.0f; }
    virtual int32_t GetPlayPhase() { return 4; }
    virtual void ReportPerformance(int32_t kind, bool flag, Ref<System::Object>) { ++m_iReportCount, m_iReportKind = kind, m_bReportFlag = flag; }
    // The two states that suspend the near-miss check, and whether its
    // rays follow the camera pivot's axes.
    virtual bool SuspendsNearMissA() { return false; }
    virtual bool SuspendsNearMissB() { return false; }
    virtual bool NearMissFollowsCamera() { return false; }
    virtual Ref<ZeruzEngine::Transform> GetCameraPivot() { return m_hRunner != nullptr ? m_hRunner->GetCameraPivot() : nullptr; }
    // The running level's segment table; null without a runner.
    Ref<DetourObstacleRegistry> GetSegmentTable() { return m_hRunner != nullptr ? m_hRunner->GetSegmentTable() : nullptr; }
    // Whether a character slot is on screen: the runner rides it, it is
    // active and its model's anchor projects into the runner camera's
    // viewport, in front of the camera.
    virtual bool IsCharacterOnScreen(int32_t index);
    // The character's root as the runner camera sees it: viewport x and y
    // and its depth; zero while the runner does not ride the slot.
    ZeruzEngine::Vector3 GetCharacterViewportPoint(int32_t index);
    // The motion freeze that stops the player's velocity record.
    virtual bool IsMotionFrozen() { return false; }
    // What the front end asks of the session: a level runs while the
    // session has an enabled runner; this session loads nothing, offers no
    // pause option 8, no alternate loading screen, no pending result or
    // work, and holds neither results nor exit.  A wanted exit is recorded
    // for whoever leaves the level.
    virtual bool IsInLevel();
    virtual bool IsLevelPaused() { return IsInLevel() && m_bPaused; }
    virtual bool IsLoading() { return false; }
    // How far the flow's running transition has come (0..1).
    virtual float GetTransitionProgress() { return 0.0f; }
    virtual bool HasPauseOption8() { return false; }
    // What the pause menu's restart, option 8 and quit ask of the session;
    // the flow itself also reads the choices from the front end.
    virtual void OnPauseRestart() {}
    virtual void RunPauseOption8() {}
    virtual void OnPauseQuit() {}
    // The skip dialog's option 5.
    virtual void OnSkipOption5() {}
    // The settings screens' closing entries applied their list to the save.
    virtual void OnSettingsApplied() {}
    virtual void OnDisplaySettingsApplied() {}
    // The third settings list closed: asked, and told when both queries
    // hold; this session asks nothing.
    virtual bool QueryExtraClose() { return false; }
    virtual bool IsRunnerFlagSet() { return false; }
    virtual void OnExtraSettingsClosed() {}
    virtual bool UseAlternateLoading() { return false; }
    // The menus' vibration reactions, by name or number, at a point of the
    // screen (a pad's motors have no position, so it is only passed on)
    // and a strength that scales the reaction's gain; an unknown reaction
    // plays nothing.
    virtual void PlayReaction(Ref<System::String> name, ZeruzEngine::Vector2 position, float strength);
    virtual void PlayReactionById(int32_t number, ZeruzEngine::Vector2 position, float strength);
    // The front end's full-screen fade level (0 clear .. 1 covered), kept
    // within 0..1.
    virtual void SetFadeLevel(float level) { m_fFadeLevel = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level); }
    float GetFadeLevel() { return m_fFadeLevel; }
    virtual bool HasPendingResult() { return false; }
    // The pending result's score and collected-item bits, handed over once:
    // afterwards it is no longer pending.  False, with nothing written,
    // when no result is pending.
    virtual bool TakePendingResult(int32_t*, int32_t*) { return false; }
    virtual bool IsResultsHeld() { return false; }
    virtual bool IsExitHeld() { return false; }
    // --- skippable sequences: stop the level and bring the front end back
    // to its title (the main session answers it).
    virtual void ReturnToTitle() {}
    // Opens the session's two panel objects by a share (0..1) of their
    // span; a session without panels has nothing to move.
    virtual void SetPanelsOpen(float /*share*/) {}
    virtual bool HasPendingWork() { return false; }
    virtual void RequestExit() { m_bExitRequested = true; }
    bool ConsumeExitRequest()
    {
        const bool wanted = m_bExitRequested;
        m_bExitRequested = false;
        return wanted;
    }
    // What the score system asks of the session: the level's kind, the
    // run and song, the level time, the HUD's dimming and glow conditions,
    // the screen effects it starts and where the player shows on screen
    // (viewport fractions from the centre, z the depth: not positive when
    // behind the camera).
    virtual bool IsSpecialLevel() { return false; }
    virtual bool Is2DLevel() { return m_hRunner != nullptr && m_hRunner->Is2DLevel(); }
    // The 2D level's controller, whose figure may stand over the counter;
    // only the main session finds one.
    virtual Ref<Level2DController> Get2DController() { return nullptr; }
    virtual bool IsCarryOverRun() { return false; }
    virtual int32_t GetCurrentSongIndex() { return -1; }
    // The obstacle zones' notice: a zone the player reached, with the steps
    // that were left before contact; while guarded none is sent.
    virtual bool IsNoticeGuarded() { return false; }
    virtual void SendNotice(bool flag, int32_t eventId, float leadFrames, bool hit)
    {
        ++m_iNoticeCount;
        m_bNoticeFlag = flag, m_iNoticeEvent = eventId, m_fNoticeLead = leadFrames, m_bNoticeHit = hit;
    }
    virtual float GetLevelTime() { return m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : 0.0f; }
    // The level's score so far and how long ago the score system last
    // showed a bonus text, saw event 3 or 10, or a pickup; only the main
    // session has a score system (none: no result, never).
    virtual Ref<ScoreResult> GetScoreResult();
    virtual float GetSecondsSinceBonusText() { return kNever; }
    virtual float GetSecondsSinceEvent3() { return kNever; }
    virtual float GetSecondsSinceEvent10() { return kNever; }
    virtual float GetSecondsSincePickup() { return kNever; }
    virtual bool IsGlowSuppressed() { return false; }
    virtual bool IsCounterSuppressed(bool) { return false; }
    virtual bool IsHudBusy() { return false; }
    virtual void PlayScreenEffect(int32_t, int32_t, ZeruzEngine::Vector2) {}
    virtual void PlayScreenEffectAt(int32_t, ZeruzEngine::Vector2) {}
    // An entry of the session's screen-effect table following a Transform,
    // its callback told each frame; only the main session has a table.
    virtual void PlayEffectByIndexAt(int32_t, Ref<ZeruzEngine::Transform>, Ref<System::Object>) {}
    // The runner's viewport offsets of player 0 (moved by the offset) and
    // of the slots' characters, its visibility test and its state lengths;
    // without a runner the point is behind the camera, nothing shows and
    // no length is stored.
    virtual ZeruzEngine::Vector3 GetPlayerViewportOffset(ZeruzEngine::Vector3 offset);
    ZeruzEngine::Vector3 GetSlotViewportOffset(int32_t slot);
    ZeruzEngine::Vector3 GetSlotAnchorViewportOffset(int32_t slot);
    bool IsSlotCharacterVisible(int32_t slot);
    float GetSlotStateValue(int32_t slot, int32_t stateHash);
    virtual bool IsPlayerModelStowed() { return false; }
    // What a collected pickup tells the session: whether its popups sit at
    // a fixed point (with the alternate cue numbers), the screen cue it
    // shows (an index beyond the list shows nothing) and where its popup
    // goes, in pixels from the screen's centre.
    virtual bool IsFixedPopupLayout() { return false; }
    virtual void ShowScreenCue(int32_t, Ref<System::Object>) {}
    virtual void OnPropCollected(int32_t, float, float) {}
    // The trigger zones' frame: whether their checks are suspended, whether
    // the proximity scan runs around the camera pivot, and the level
    // runner's registration of the zones under the objects it spawns.
    virtual bool AreZoneChecksSuspended() { return false; }
    virtual bool IsProximityAtCameraPivot() { return false; }
    virtual bool RegistersLevelObjects() { return false; }
    virtual void RegisterLevelObject(Ref<ZeruzEngine::MonoBehaviour>) {}
    // What the 2D screen effects ask of the session: the HUD's zoom and
    // rotation, the layers they go on, one beat divided, where an object
    // shows (viewport fractions from the view's centre) and each spawn.
    virtual float GetHudZoom() { return 1.0f; }
    virtual bool IsHudRotated() { return false; }
    virtual float GetHudAngle() { return 0.0f; }
    virtual bool UsesUiLayerForEffects() { return false; }
    virtual bool UsesOverlayLayerForEffects() { return false; }
    // What the 2D level asks of the session: whether the flow holds the
    // play, the flow state and its value (the 2D fade), and whether the
    // render-to-texture presentation is skipped, told when it turns on or
    // off.
    virtual bool IsFlowHeld() { return false; }
    virtual int32_t GetFlowState() { return 0; }
    virtual float GetFlowValue() { return 0.0f; }
    virtual bool SkipsScreenPresentation() { return false; }
    virtual void SetScreenPresentation(bool) {}
    virtual float GetBeatFraction(float divisor) { return m_hRunner != nullptr ? BeatsPerSecondFraction(divisor) : 0.0f; }
    virtual ZeruzEngine::Vector3 GetScreenPosition(Ref<ZeruzEngine::Transform> target);
    virtual void NotifyEffectSpawned(const Effect2DHandle& handle);
    // What the level's elements ask of the session: its cues (an element
    // waits while the session is busy with one) and its screen cues, the
    // screen wave definitions by number or name at a viewport point.
    virtual bool IsCueBusy() { return false; }
    virtual void RunCue(Ref<SessionCueParams>, int32_t, int32_t, int32_t) {}
    virtual void ShowScreenCueAt(int32_t, Ref<System::Object>, float, float) {}
    virtual void ShowScreenCueNamed(Ref<System::String>, float, float) {}
    // What the level's 2D screen-effect elements ask of the session: where
    // player 0 shows (the runner's viewport point, zero without one), and
    // an effect of the table by number or by name, at the anchor (a
    // viewport point in view widths from the centre) plus (x, y) pixels of
    // the view, or at (x, y) without one; then its rotation, delay, time
    // scale, loop (the flag) of loopLength seconds, the elapsed time it
    // starts into, its two sizes, scale and drift.  The base starts none.
    ZeruzEngine::Vector3 GetPlayerViewportPoint();
    virtual Effect2DHandle SpawnEffect2DAt(int32_t index, const ZeruzEngine::Vector2* anchor, bool flag, float rotation, float x, float y,
                                           float delay, float timeScale, float loopLength, float elapsed, float size, float sizeB,
                                           ZeruzEngine::Vector2 scale, ZeruzEngine::Vector2 extra);
    virtual Effect2DHandle SpawnEffect2DNamed(Ref<System::String> name, const ZeruzEngine::Vector2* anchor, bool flag, float rotation, float x,
                                              float y, float delay, float timeScale, float loopLength, float elapsed, float size, float sizeB,
                                              ZeruzEngine::Vector2 scale, ZeruzEngine::Vector2 extra);
    // What the 2D level's elements ask: an effect of the table at (x, y)
    // pixels of the 16:9 view, one riding a transform for the seconds
    // given, and one an element's own definition describes, at (x, y).
    // The other values of a spawn keep their defaults; the base starts none.
    virtual Effect2DHandle SpawnEffect2D(int32_t index, float x, float y);
    virtual Effect2DHandle SpawnEffect2DOn(int32_t index, Ref<ZeruzEngine::Transform> target, float duration);
    virtual Effect2DHandle SpawnEffect2DTemplate(Ref<Effect2DDefinition> definition, float x, float y);
    // The timed actions the level's prompt elements and cues start: only
    // the main session has a judge, so the base shows nothing, opens no
    // window (-1) and reports no hit.
    virtual int32_t ShowActionPrompt(int32_t, int32_t, int32_t, int32_t, int32_t id, bool, float, float) { return id; }
    virtual bool IsButtonPromptId(int32_t) { return false; }
    virtual int32_t OpenActionWindow(const ActionCue&, int32_t, float) { return -1; }
    virtual int32_t TakeActionResult(int32_t, bool) { return 0; }
    // The level's signal, its hits on the player (by a count or, for a
    // value above 0, by that value) and its timed cue at the time into it;
    // the game flow gives them their effect.
    virtual void Signal() {}
    virtual void DamagePlayer(bool, int32_t) {}
    virtual void DamagePlayerByValue(bool, float) {}
    virtual void RunTimedCue(bool, float) {}
    // While true the level's player animator states are not played.
    virtual bool IsAnimationCueBlocked() { return false; }
    // A definition of the class-wide wave library, or null: an index
    // outside it or a name that is empty or not there.
    static Ref<ScreenWavePreset> FindScreenCue(int32_t index);
    static Ref<ScreenWavePreset> FindScreenCue(Ref<System::String> name);

    // The runner facades: the guarded ones answer their default without a
    // live runner; the plain ones need one (without it they raise the
    // null-reference error).
    bool IsLevelPlaying() { return m_hRunner != nullptr && m_hRunner->IsLevelPlaying(); }
    bool ForwardLevelEvent(int32_t id, Ref<System::Object> object) { return m_hRunner->ForwardLevelEvent(id, object); }
    bool ForwardObjectEvent(Ref<System::Object> object, int32_t value) { return IsLevelPlaying() && m_hRunner->ForwardObjectEvent(object, value); }
    // The level's events by id are the runner's cues: fired, reset, counted
    // and asked whether running (activeOnly) or also fired once; only while
    // the session enables cues (the main session: while its level runs).
    bool LevelEventsOpen() { return CuesEnabled() && m_hRunner != nullptr; }
    void TriggerLevelEvent(int32_t id)
    {
        if (LevelEventsOpen())
            m_hRunner->FireCue(id, false);
    }
    void ResetLevelEvent(int32_t id)
    {
        if (LevelEventsOpen())
            m_hRunner->ResetCue(id);
    }
    void ResetAllLevelEvents()
    {
        if (LevelEventsOpen())
            m_hRunner->ResetAllCues();
    }
    int32_t GetLevelEventCount(int32_t id) { return LevelEventsOpen() ? m_hRunner->GetCueCount(id) : -1; }
    bool IsLevelEventActive(int32_t id, bool activeOnly) { return LevelEventsOpen() && m_hRunner->IsCueActive(id, activeOnly); }
    bool IsActionDone(int32_t id, bool strict) { return IsLevelEventActive(id, strict); }
    Ref<ZeruzEngine::Transform> GetAnchorTransform(bool second) { return m_hRunner != nullptr ? m_hRunner->GetAnchorTransform(second) : nullptr; }
    float GetResumeTime() { return m_hRunner->GetResumeTime(); }
    int32_t GetBpm() { return m_hRunner->GetBpm(); }
    int32_t GetBeatOffsetFrames() { return m_hRunner->m_iBeatOffsetFrames; }
    int32_t GetBeatIndex() { return m_hRunner->GetBeatIndex(); }
    float GetBeatPulseValue() { return m_hRunner->GetBeatPulseValue(); }
    // The runner's one-beat pulse of the current frame.
    float GetCurrentBeatPulse() { return m_hRunner->GetBeatPulseValue(); }
    float GetBeatPulseAt(float offset) { return m_hRunner->GetBeatPulseAt(offset); }
    float GetBeatPulse(float span) { return m_hRunner->GetBeatPulse(span); }
    float GetBeatPulseSpanAt(float span, float offset) { return m_hRunner->GetBeatPulseSpanAt(span, offset); }
    float BeatsToSeconds(float beats) { return m_hRunner->BeatsToSeconds(beats); }
    float BeatsPerSecondFraction(float x) { return m_hRunner->m_fBeatLength * (1.0f / x); }
    Ref<LevelTrack> GetTrack() { return m_hRunner->GetMainTrack(); }
    Ref<RenderFxSettings> GetFxSettings() { return m_hRunner->m_hFxSettings; }

    ZERUZ_CLASS(GameSessionState, System::Object, "Game.dll", "Game", "GameSessionState");

protected:
    static inline float s_fTimeScale;
    static inline float s_fDeltaTime;
    static inline float s_fUnscaledDeltaTime;
    static inline float s_fSmoothedDeltaTime;
    static inline float s_fSpeedDeltaTime;
    static inline float s_fSmoothedSpeedDeltaTime;
    // The scale a frame began with, kept by its first time-scale write, and
    // that frame's number (-1: none).
    static inline float s_fFrameStartTimeScale = 1.0f;
    static inline int32_t s_iTimeScaleWriteFrame = -1;
    static inline Ref<ScreenWaveLibrary> s_hWaveLibrary;

    // Each character in slot order: the player, then slots 1 to 17.
    template<class F>
    void ForEachCharacter(F&& f);
};

// The session of the alternate level scene.
struct AlternateSessionState : GameSessionState
{
    bool IsAlternateSession() override { return true; }
    bool CuesEnabled() override;
    ZERUZ_CLASS(AlternateSessionState, GameSessionState, "Game.dll", "Game", "AlternateSessionState") {}
};
}  // namespace Game

// Users of the main session reach its class through this header as well.
#include "game/flow/GameFlowController.h"
