// The timed button actions: windows around a moment in level time, the
// grading of the press that falls in them, and the eleven on-screen prompts
// that show them.  Main thread only.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
using rt::Ref;
struct CurveRGBA;
struct SceneNode;
struct ScreenWaveSlot;
struct ActionJudge;

// The authored timings of the prompts and the required windows.
struct ActionTiming
{
    float phaseA0 = 1.0f;  // kind 0: first and last phase lengths
    float phaseB0 = 0.5f;
    float phaseA1 = 0.75f;  // kind 1
    float phaseB1 = 0.5f;
    float reuseLimit = 0.5f;  // a button prompt is free below this time left
    float screenLead = 0.5f;  // kind 2: lead added to the span
    float screenAppear = 0.25f;
    // T of the required windows, in frames: a required window fails T
    // before its late span and fail delay have run out.  None, so that a
    // press anywhere in the late span, which the judge still grades, can
    // save the run.
    int32_t requiredFrames = 0;
    // The aim strike: a strike waits for the button's release unless set;
    // effect choice 0 is the named effect, k the 2D effect k - 1.
    bool strikeOnRelease = false;
    int32_t strikeEffectChoice = 1;
    float strikeEffectValue = 0.0f;
    Ref<System::String> strikeEffectName;
};

// The judge's log lines start with this.
inline constexpr const char kActionMissLogPrefix[] = "[ActionJudge] ";

// What the level answers for the target under the aim cursor.
struct AimTargetQuery
{
    int32_t targetId = -1;
    float value = 0.0f;
    ZeruzEngine::Vector2 point{0.0f, 0.0f};
    bool lockOnly = false, alternate = false, fast = false;
};

// What the judge and its prompts ask of the session, the player, the input
// service and the sound channels.  The default answers from the running
// game where it has the part, neutrally where it does not.
struct ActionJudgeHost
{
    virtual ~ActionJudgeHost() {}
    virtual ActionTiming GetTiming();
    virtual bool HasPlayer();
    virtual bool CanAct();
    virtual bool IsActionPressed();
    virtual void ExtendActionTime(float t);
    // Starts a 2D effect and answers its current screen point.
    virtual ZeruzEngine::Vector2 SpawnEffect2D(int32_t index, bool hasPoint, ZeruzEngine::Vector2 point);
    virtual void OnScoreEventAt(int32_t event, int32_t value, ZeruzEngine::Vector2 point);
    virtual void OnScoreEvent(int32_t event, int32_t value);
    // Starts an entry of the session's screen-effect table at a prompt's
    // screen point (pixels from the screen's centre).
    virtual void StartScreenEffect(int32_t index, ZeruzEngine::Vector2 point);
    // Opens the screen cue that follows the current prompt; the cue asks
    // the judge for its looks each frame (ActionJudge::FillCueVisual).
    virtual void ShowScreenCue(int32_t index, ActionJudge* judge, ZeruzEngine::Vector2 point);
    // A prompt's screen point (pixels from the screen's centre) as the
    // viewport point screen cues sit at; unchanged without a screen.
    virtual ZeruzEngine::Vector2 PromptPointToViewport(ZeruzEngine::Vector2 point);
    virtual bool IsHudRotated();
    virtual bool IsPresentationModeA();
    virtual bool IsPresentationModeB();
    // The session's flash: its clock from 0, the ramp (-1 none) and
    // whether the view's field of view stays as it is.
    virtual void StartSuccessCue(bool noFov, int32_t ramp);
    virtual void OnActionResult(int32_t grade, int32_t actionId, int32_t value);
    // Nothing in the game forgives a required window's miss, holds a
    // holdable prompt or names a held prompt: a miss fails, and a prompt's
    // own hold state is its answer.
    virtual bool IsMissForgiven() { return false; }
    virtual bool IsInTransition();
    // Passed to the session, which fails the player after the delay.
    virtual void RequestFailure(float delay, bool flag);
    virtual float GetHoldLevel() { return 0.0f; }
    virtual int32_t GetHeldPromptId() { return -1; }
    virtual bool IsSuspended();
    // The main session's flow state and how far its transition has come.
    virtual int32_t GetFlowPhase();
    virtual float GetFlowPhaseProgress();
    virtual float GetUnscaledDeltaTime();
    // The reaction table's continuous layers.
    virtual void SetReactionLevel(int32_t code, float level);
    virtual void ClearReaction(int32_t code);
    // A window that was not required closed unpressed.
    virtual void OnActionMissed(int32_t actionId);
    // The aim strike: the input service's marked targets and the level's
    // targets.
    virtual bool CanMarkTargets();
    // The running level's target under the aim point; false without a
    // running level or its game camera.
    virtual bool FindAimTarget(AimTargetQuery* q);
    virtual float GetUiPointScale() { return 1.0f; }
    virtual void ReportTarget(bool found, const AimTargetQuery& q);
    virtual int32_t GetFirstTargetId();
    virtual float GetAimBlend();
    virtual bool IsLastActionReleased();
    virtual bool IsAimHit();
    virtual bool IsAimMode();
    virtual bool IsStrikeBlocked();
    virtual bool HasAimLockTime();
    virtual float GetFirstMarkerProgress();
    // False when the level no longer has the target; gives its screen
    // point and the struck object.
    virtual bool StrikeAimTarget(int32_t id, ZeruzEngine::Vector2* point, Ref<ZeruzEngine::Transform>* struck, bool* bonus);
    // The session's 2D effect of that name at the point (pixels from the
    // screen's centre); nothing without a name or the session's effects.
    virtual void SpawnNamedEffect2D(Ref<System::String> name, ZeruzEngine::Vector2 point, float value);
    virtual void SpawnStrikeEffect2D(int32_t index, ZeruzEngine::Vector2 point, float value);
    // The strike's flight from the player's model to the struck object.
    virtual void LaunchChainStrike(Ref<ZeruzEngine::Transform> struck);
    virtual void AddCameraShake(float amplitude, float duration);
    virtual void TriggerReaction(int32_t code);
    virtual void PlayPlayerEffect(int32_t) {}
    virtual void ReleaseTarget(int32_t id);
    virtual void DropTarget(int32_t id);
    // The prompts' loop channels, one per prompt with its kind's clip: -1
    // when there is no channel (no sound service or no such sound).
    virtual int32_t CreateLoopChannel(int32_t kind);
    // Plays the channel's clip once from clip time t.
    virtual void RestartLoop(int32_t channel, float t);
    virtual void StopLoop(int32_t channel);
    virtual void SetLoopVolume(int32_t channel, float volume);
    virtual float GetLoopVolume(int32_t channel);
    // The screen prompt's own sounds, by the sound table's ids (0: none).
    virtual int32_t FindSound(const char* name);
    virtual bool IsSoundPlaying(int32_t id);
    virtual void PlaySound(int32_t id, bool loop);
    virtual void StopSound(int32_t id);
    virtual void SetSoundVolume(int32_t id, float volume);
    // Where the prompts' quads hang: null builds none (the prompt is then
    // only its clocks).
    virtual Ref<ZeruzEngine::GameObject> GetPromptParent();
    // The player's offset from the view's centre, in shares of the view
    // (z at or below 0 when behind the camera).
    virtual ZeruzEngine::Vector3 GetPlayerViewportOffset();
    // The camera's roll against the player, in degrees: from the camera
    // pivot's up to player 0's root up, about the pivot's forward axis
    // (0 without a session, pivot or player).
    virtual float GetCameraRoll();
    // That angle from the three directions, the player's up taken in the
    // plane across the forward axis.
    static float RollAgainst(ZeruzEngine::Vector3 pivotUp, ZeruzEngine::Vector3 pivotForward, ZeruzEngine::Vector3 playerUp);
};

// One open action window; pooled.
struct ActionWindow : System::Object
{
    int32_t m_iId;
    int32_t m_iPromptId;
    float m_fLateSpan;
    float m_fTimeToMoment;
    float m_fLateLeft;
    float m_fEarlySpan;
    bool m_bEarlyOpen;
    bool m_bJudged;
    float m_fActionTime;
    float m_fFailDelay;
    bool m_bRequired;
    bool m_bFailFlag;
    int32_t m_iActionId;
    int32_t m_iValue;
    // The kind of the prompt shown for it when it opened (-1 for none): the
    // window keeps it while its prompt fades or is reused.
    int32_t m_iType;

    void Ctor() { Clear(); }
    void Clear();
    void Reset() { Clear(); }
    static inline int32_t s_iNextId = 3000;
    static int32_t NextId() { return s_iNextId++; }
    ZERUZ_CLASS(ActionWindow, System::Object, "Game.dll", "Game", "ActionWindow");
};

// One on-screen prompt: kind 0 and 1 are button prompts around the rider,
// kind 2 the screen-point prompt.  Its quads' looks are kept as values
// (alpha per quad, sprite frame) for the quads to take.
struct ActionPrompt : System::Object
{
    int32_t m_iKind;
    int32_t m_iId;
    int32_t m_iHold;
    float m_fDuration;
    float m_fSpan;
    float m_fElapsedAtShow;
    float m_fTimeLeft;
    float m_fStartDelay;
    bool m_bFixedPoint;
    bool m_bTilt;
    ZeruzEngine::Vector2 m_vScreenShare;
    ZeruzEngine::Vector2 m_vOffset;
    ZeruzEngine::Vector2 m_vPoint;
    float m_fEmphasis;
    bool m_bFadeStarted;
    float m_fFadeElapsed;
    float m_fFadeDelay;
    float m_fFadeLength;
    int32_t m_iLoopChannel;
    // The screen prompt's two cross-faded loops and its closing sound.
    int32_t m_iSoundA;
    int32_t m_iSoundB;
    int32_t m_iSoundC;
    bool m_bSoundPending;
    float m_fSoundDelay;
    bool m_bSoundFading;
    float m_fSoundStartVolume;
    float m_fSoundFadeElapsed;
    float m_fSoundFadeLength;
    bool m_bClosingPlayed;
    float m_fPhase;
    // What the last animation step gave the quads.
    bool m_bVisible;
    float m_fFade;
    float m_fAlpha0;
    float m_fAlpha1;
    int32_t m_iSpriteFrame;
    ZeruzEngine::Vector2 m_vSpriteOffset;
    ActionTiming m_Timing;
    ActionJudgeHost* m_pHost;
    // The player's offset captured at the show.
    ZeruzEngine::Vector2 m_vAnchor;
    // The quads: two for a button prompt, those and eight rings for the
    // screen prompt; null without content.  Each node's recorded local
    // position and scale are its base offset and scale.
    Ref<rt::Array<Ref<SceneNode>>> m_hNodes;

    // The sound table's names of the loop clips per kind and of the screen
    // prompt's sounds.
    static constexpr const char* kLoopSoundNames[3] = {"action_countdown", "action_countdown_fast", "action_point_loop"};
    static constexpr const char kSoundNameA[] = "action_point_near";
    static constexpr const char kSoundNameB[] = "action_point_far";
    static constexpr const char kSoundNameC[] = "action_point_close";

    void Ctor(int32_t kind, ActionJudgeHost* host);
    // Ids for prompts shown with id -1.
    static constexpr int32_t kFirstDrawnId = 4000;
    static inline int32_t s_iNextId = kFirstDrawnId;
    static int32_t NextId() { return s_iNextId++; }
    // Colour over the prompt's life (0 at its show, 1 at its end); the
    // first curve's alpha is the prompt's alpha.
    Ref<List<Ref<CurveRGBA>>> m_hRamps;
    void Show(int32_t id, bool fixedPoint, bool tilt, float startDelay, float elapsed, float span, float offsetX, float offsetY,
              ZeruzEngine::Vector2 screenPoint);
    void ShowAtCentre(int32_t id, bool tilt, float startDelay, float elapsed, float span, float offsetX, float offsetY)
    {
        Show(id, false, tilt, startDelay, elapsed, span, offsetX, offsetY, ZeruzEngine::Vector2(0.0f, 0.0f));
    }
    void Hide(float soundFade);
    void StartFade(float delay, float length);
    bool IsFree();
    float GetProgress(bool shifted);
    ZeruzEngine::Vector2 GetScreenPoint();
    float GetDuration() { return m_iKind == 2 ? m_fSpan : m_fDuration; }
    void StopLoopSound();
    void StopSound() { StopLoopSound(); }
    // 1 for the screen prompt; else the first colour curve's alpha at the
    // share of the duration gone (1 without a curve).
    float GetPromptAlpha();
    // The lead still to run before the prompt starts its clocks; the
    // selection adds it to the time left.
    float GetTrailTime() { return m_fStartDelay; }
    void Update(bool isCurrent, float dt, float level);

    int32_t GetId() { return m_iId; }
    int32_t GetKind() { return m_iKind; }
    int32_t GetHold() { return m_iHold; }
    void SetHold(int32_t hold) { m_iHold = hold; }
    float GetTimeLeft() { return m_fTimeLeft; }
    float GetLead() { return m_fStartDelay; }
    bool IsFadeStarted() { return m_bFadeStarted; }
    bool IsSoundFading() { return m_bSoundFading; }
    int32_t GetLoopChannel() { return m_iLoopChannel; }
    ZERUZ_CLASS(ActionPrompt, System::Object, "Game.dll", "Game", "ActionPrompt");

private:
    float PhaseFirst() { return m_iKind == 1 ? m_Timing.phaseA1 : m_Timing.phaseA0; }
    float PhaseLast() { return m_iKind == 1 ? m_Timing.phaseB1 : m_Timing.phaseB0; }
    // The quads from the prompt and ring prefabs and their styles.
    void BuildQuads();
    void ShowQuads(float offsetX, float offsetY);
    void HideQuads();
    // The button prompt's quads at progress p with the fade F and level.
    void PlaceButtonQuads(float p, float fade, float level);
    void PlaceScreenQuads(float fade, float level);
};

// The names the character's prompt selection uses for the same records.
using ActionRequest = ActionWindow;
using TimedAction = ActionPrompt;
using ScreenCueVisual = ScreenWaveSlot;

// What level code hands the session to ask for a timed action; frames at 60
// per second.
struct ActionCue
{
    int32_t m_iMoment = 0;
    int32_t m_iEarly = 0;
    int32_t m_iLate = 0;
    int32_t m_iActionTime = 0;
    int32_t m_iFailDelay = 0;
    int32_t m_iPromptId = -1;
    bool m_bRequired = false;
    bool m_bFailFlag = false;
    int32_t m_iValue = 0;
};

struct ActionJudge : System::Object
{
    static constexpr int32_t kPromptCount = 11;
    static constexpr int32_t kCapacity = 16;
    static constexpr float kHitSoundFade = 0.1f;
    // The serials of the prompts the level timelines compile, counted over
    // the whole process so that no two runners hand out the same one; they
    // start again from 0 below the ids drawn for prompts shown without one.
    static inline int32_t s_iNextPromptSerial = 0;
    static int32_t NextPromptSerial()
    {
        const int32_t serial = s_iNextPromptSerial;
        s_iNextPromptSerial = serial + 1 < ActionPrompt::kFirstDrawnId ? serial + 1 : 0;
        return serial;
    }

    bool m_bFailurePending;
    int32_t m_iFailedPromptId;
    float m_fPromptLevel;
    float m_fPromptDelay;
    float m_fSincePress;
    int32_t m_iCurrentPrompt;
    Ref<SharedPooledList<ActionWindow>> m_hWindows;
    Ref<Dictionary<int32_t, bool>> m_hResults;
    Ref<List<Ref<ActionPrompt>>> m_hPrompts;
    Ref<List<int32_t>> m_hResultKeys;
    ActionJudgeHost* m_pHost;

    void Ctor() { Ctor(nullptr); }
    // host: not owned, null for the default.
    void Ctor(ActionJudgeHost* host);
    void Reset();
    int32_t OpenWindow(int32_t promptId, bool required, bool failFlag, int32_t actionId, int32_t value, float timeToMoment,
                       float earlySpan, float lateSpan, float actionTime, float failDelay);
    // The session's conversion of a cue's frames and the lateness rules.
    int32_t OpenActionWindow(const ActionCue& cue, int32_t actionId, float lateness);
    int32_t TakeWindowResult(int32_t windowId, bool remove);
    bool IsButtonPromptId(int32_t id);
    void Update(float dt);

    // The prompts.
    int32_t ShowPrompt(int32_t kind, int32_t id, bool tilt, float startDelay, float elapsed, float span, float offsetX,
                       float offsetY);
    int32_t ShowScreenPrompt(int32_t kind, int32_t id, float x, float y, float startDelay, float elapsed, float span);
    void SetPromptHold(int32_t id, int32_t hold);
    void HidePromptById(int32_t id);
    void FadePromptById(int32_t id, float delay, float length);
    bool IsPromptShown(int32_t id);
    float GetPromptDuration(int32_t id);
    float GetPromptTimeLeft(int32_t id);
    ZeruzEngine::Vector2 GetPromptScreenPoint(int32_t id);
    bool IsPromptActive(bool withScreenPrompt);
    float GetCurrentProgress(bool withScreenPrompt);
    int32_t GetCurrentPromptId();
    int32_t GetHoldState(bool withScreenPrompt);
    float GetPromptCurveValue();
    bool TryGetPromptPoint(ZeruzEngine::Vector2* point);
    void SetPromptLoopVolumes(float currentVolume, float otherVolume);
    // The 2D effect index spawned, -1 when the type shows nothing.
    int32_t ShowFeedback(int32_t type, float x, float y);
    void RefreshPrompts(float level);
    void UpdatePrompts(float dt);
    void UpdatePromptSelection(float dt) { UpdatePrompts(dt); }
    // The cue of the current prompt: its playback time, point and, in flow
    // phase 3, its two alphas.
    void FillCueVisual(ScreenCueVisual& cue);
    static void ResetRequest(Ref<ActionRequest> r)
    {
        if (r != nullptr)
            r->Reset();
    }

    // What the flow's ticks ask of the judge: whether a window is open (a
    // window still waiting for its early span counts when queued), the
    // first window's progress from the opening of its early span to its
    // moment, its type (the kind of its prompt, -1 without one), the play
    // slow-down while a window is open (1: the windows slow nothing), the
    // flow's time scales and its fade of the prompts.
    bool HasWindow(bool queued);
    // The handle OpenWindow gave the open window, -1 with none open.
    int32_t GetCurrentWindowHandle() { return HasWindow(false) ? m_hWindows->get_Item(0)->m_iId : -1; }
    float GetWindowProgress(bool queued);
    int32_t GetWindowType(bool queued);
    float GetSlowdown() { return 1.0f; }
    void SetTimeScales(float, float) {}
    void SetFade(float v) { m_fPromptLevel = v; }

    // The hold curves of the curve value; null reads 1.
    Ref<ZeruzEngine::AnimationCurve> m_hHeldCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hScreenCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hHoldableCurve;

    ZERUZ_CLASS(ActionJudge, System::Object, "Game.dll", "Game", "ActionJudge");

private:
    ActionJudgeHost* Host();
    Ref<ActionPrompt> FindPrompt(int32_t id);
    Ref<ActionPrompt> ScreenPrompt() { return m_hPrompts->get_Item(0); }
    bool ScreenPromptShown() { return !ScreenPrompt()->IsFree(); }
    Ref<ActionPrompt> Current() { return m_iCurrentPrompt < 0 ? Ref<ActionPrompt>() : m_hPrompts->get_Item(m_iCurrentPrompt); }
    // Step 7 of the frame: marks the target under the cursor, strikes the
    // oldest marked one when its time comes.
    void UpdateStrike();
    // Reports a hit of W; early tells which grading applies.
    int32_t Hit(ActionWindow* w, bool early);
    int32_t StartPrompt(int32_t kind, int32_t id, bool fixedPoint, bool tilt, float startDelay, float elapsed, float span,
                        float offsetX, float offsetY, ZeruzEngine::Vector2 point);
};
}  // namespace Game
