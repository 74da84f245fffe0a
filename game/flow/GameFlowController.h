// The main session: the flow state machine whose states are overlay
// transitions, the frame's time values and the hard pause, and the screen
// objects the flow draws (overlay, HUD and letterbox cameras, the overlay
// quad, edge and letterbox bars) with their pixel-unit layout.
#pragma once
#include <cstdint>

#include "game/actors/AttachedEffect.h"
#include "game/actors/ChainStrike.h"
#include "game/flow/GameSessionState.h"
#include "game/services/Effect2D.h"
#include "game/flow/MusicTrackPlayer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"

namespace ZeruzEngine
{
struct AsyncOperation;
struct Camera;
struct RenderTexture;
}  // namespace ZeruzEngine

namespace Game
{
struct SceneNode;
struct RunResult;
struct CurveRGBA;
struct FrontEndController;
struct ScoreSystem;
struct ScoreResult;
struct ActionJudge;
struct ActionCue;
struct ScoreHudSetup;
struct TransitionDef;
struct GlyphTextMesh;
using MeshTextLabel = GlyphTextMesh;
struct OverlayFxSet;
struct ScreenMarker;
struct ButtonPromptDef;
struct GameTunables;
struct CrashFeedback;

// What the presentation and play ticks read from the tuning data, gathered
// from the presentation, flow and flow-timing records when the session is
// set up (LoadTickTunables).  A curve the records leave unset reads as the
// neutral value of its use (1 for a volume or scale factor, 0 for a camera
// blend).
struct FlowTickTunables : System::Object
{
    enum Curve : int32_t
    {
        kEdgeBar, kAimZoom, kPulseVolume, kPulseVolumeAlt, kPulseCamera, kPulseCameraAlt,
        kWindowVolume0, kWindowVolume1, kWindowVolume1Prompt, kWindowVolume2,
        kWindowCamera0, kWindowCamera1, kWindowCamera2, kSectionIntro,
        kIntroA, kIntroB, kOutro2, kOutro3, kFlash, kFlowA, kFlowB, kTransitionLeave, kTransitionEnter,
        kPulseTimeScale, kPulseTimeScaleAlt, kLevelEnterVolume, kLevelLeaveVolume, kLevelEnterCamera, kLevelLeaveCamera,
        kCurveCount
    };
    Ref<rt::Array<Ref<ZeruzEngine::AnimationCurve>>> m_hCurves;
    float m_fFlashLength, m_fRampFadeLength, m_fPulseDuration;
    Ref<CurveRGBA> m_hFadeRamp;
    // The front end's background colours while its own level is entered
    // and left.
    Ref<CurveRGBA> m_hLevelEnterColours, m_hLevelLeaveColours;
    // The play tunables' pause-on-input values.
    bool m_bPauseDisabled, m_bPauseButton;
    float m_fPauseThreshold, m_fIdleLimit;
    // The slow-motion values of the crashes, respawns and pulses.
    bool m_bSlowMotionEnabled;
    float m_fSlowMotionSpeedA, m_fSlowMotionLength, m_fSlowMotionSpeedB, m_fSlowMotionExtension;
    // The intro durations of modes 0 (per crash kind) to 3.
    Ref<rt::Array<float>> m_hIntroDurations;
    void Ctor();
    ZERUZ_CLASS(FlowTickTunables, System::Object, "Game.dll", "Game", "FlowTickTunables");
};


// The flow states; every one but Idle is an overlay transition.
enum FlowState : int32_t
{
    kFlowIdle = 0,
    kFlowLevelEndA = 1,
    kFlowLevelEndB = 2,
    kFlowSectionStartA = 3,
    kFlowSectionStartB = 4,
    kFlowPauseIn = 5,
    kFlowPauseOut = 6,
    kFlowEnterLevel = 7,
    kFlowLeaveLevel = 8,
    kFlowRewind = 9,
    kFlowLevelOpening = 10,
    kFlowLevelClosing = 11,
};

// The values of the running transition, copied from its definition.
struct TransitionProfile : System::Object
{
    float m_fDuration;
    bool m_bFlag;
    Ref<ZeruzEngine::Texture> m_hTexture0;
    Ref<ZeruzEngine::AnimationCurve> m_hProgressCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hScaleCurve;
    Ref<ZeruzEngine::Texture> m_hTexture1;
    ZeruzEngine::Vector2 m_aStart, m_aEnd, m_bStart, m_bEnd;
    float m_cStart, m_cEnd;
    Ref<ZeruzEngine::Texture> m_hTexture2;
    ZeruzEngine::Vector2 m_dStart, m_dEnd, m_eStart, m_eEnd;
    float m_fStart, m_fEnd;

    void Ctor();
    ZERUZ_CLASS(TransitionProfile, System::Object, "Game.dll", "Game", "TransitionProfile") {}
};

// One distinct scene of a sectioned level: its additive load and the
// runner that registers from it.
struct LoadedSceneEntry : System::Object
{
    Ref<LevelRunner> m_hRunner;
    int32_t m_iLoadState;
    Ref<System::String> m_sSceneName;
    Ref<ZeruzEngine::AsyncOperation> m_hLoadOp;
    void Ctor();
    ZERUZ_CLASS(LoadedSceneEntry, System::Object, "Game.dll", "Game", "LoadedSceneEntry");
};

// A running screen effect, valid until its slot is reused.
struct ScreenEffectHandle
{
    int32_t m_iSlot;
    int32_t m_iId;
    Ref<rt::Array<Ref<ScreenWaveSlot>>> m_hTable;
    ScreenEffectHandle() : m_iSlot(0), m_iId(0) {}
    bool IsValid() { return m_hTable != nullptr && (*m_hTable)[m_iSlot]->tag == m_iId; }
    // -1 when not valid; the last key's time of curve A with two keys or
    // more, else 1.
    float GetDuration();
    void SetValue(float v)
    {
        if (IsValid())
            (*m_hTable)[m_iSlot]->delay = v;
    }
    ZERUZ_STRUCT(ScreenEffectHandle, "Game.dll", "Game", "ScreenEffectHandle", true)
    {
        b.Field("m_iSlot", &ScreenEffectHandle::m_iSlot).Field("m_iId", &ScreenEffectHandle::m_iId).Field("m_hTable", &ScreenEffectHandle::m_hTable);
    }
};

struct GameFlowController : GameSessionState
{
    // Project literals of the overlay shader and the flow's objects.
    static constexpr const char kOverlayKeyword[] = "OVERLAY_ON";
    static constexpr const char kFadeProperty[] = "_Fade";
    static constexpr const char kProgressProperty[] = "_Progress";
    static constexpr const char kFlagProperty[] = "_Flag";
    static constexpr const char* kTextureProperties[3] = {"_Tex0", "_Tex1", "_Tex2"};
    // The ten value properties: a.x, a.y, b.x, b.y, c, d.x, d.y, e.x, e.y, f.
    static constexpr const char* kValueProperties[10] = {"_AX", "_AY", "_BX", "_BY", "_C", "_DX", "_DY", "_EX", "_EY", "_F"};
    static constexpr const char kNamedTransitionKey[] = "Story";
    static constexpr const char kOverlayTextureName[] = "OverlayTexture";
    static constexpr const char kOverlayCameraName[] = "OverlayCamera";
    static constexpr const char kOverlayRootName[] = "OverlayRoot";
    static constexpr const char kOverlayQuadPrefab[] = "Flow/OverlayQuad";
    static constexpr const char kOverlayQuadName[] = "OverlayQuad";
    static constexpr const char kOverlayLayer[] = "Overlay";
    static constexpr const char kHudCameraName[] = "HudCamera";
    static constexpr const char kEdgeBarPrefab[] = "Flow/EdgeBar";
    static constexpr const char kEdgeBarName[] = "EdgeBar";
    static constexpr const char kHudLayer[] = "UI";
    static constexpr const char kLetterboxCameraName[] = "LetterboxCamera";
    static constexpr const char kLetterboxBarPrefab[] = "Flow/LetterboxBar";
    // The crash intro's spot over the player: its prefab and the colour
    // its material is tinted with.
    static constexpr const char kSpotPrefab[] = "Flow/Spot";
    static constexpr const char kSpotColourProperty[] = "_Color";
    static constexpr const char kLetterboxBarName[] = "LetterboxBar";
    static constexpr const char kWarmUpScreenEffect[] = "WarmUp";
    static constexpr int32_t kLetterboxLayer = 22;
    static constexpr int32_t kHudCullingMask = 32;
    static constexpr int32_t kClearNothing = 4;
    static constexpr int32_t kRampCount = 6;
    static constexpr int32_t kSoundCount = 14;
    static constexpr const char* kSoundNames[kSoundCount] = {
        "EnterLevel", "LeaveLevel", "SectionStartB", "SectionStartA", "LevelEndB", "LevelEndA", "SlowMotionEnd",
        "PromptA", "PromptCommit", "PromptPress", "PromptTick", "PromptB", "Unlock", "SlowMotionStart"};

    int32_t m_iSectionIndex;
    float m_fMusicTime;
    float m_fSectionTime;
    Ref<MusicTrackPlayer> m_hMusicPlayer;
    bool m_bRestartMusic;
    // The song's end has started the leave once this run: a leave that
    // ends while the runner plays on must not start again every frame.
    bool m_bSongEndLeft;
    // The result of the level the song's end led out of, taken as its leave
    // starts (the leave's end resets the score); null until then this run.
    Ref<ScoreResult> m_hLevelResult;
    Ref<List<Ref<LevelSectionEntry>>> m_hSections;
    Ref<List<Ref<LoadedSceneEntry>>> m_hLoadedScenes;
    // The section loader's progress, notice, warm-up, music fades, the
    // unload's operations and settle frames, and a launch found failed.
    float m_fLoadProgress;
    bool m_bSlowLoadNotice;
    int32_t m_iWarmupStep;
    float m_fEndOffset;
    Ref<ZeruzEngine::AsyncOperation> m_hUnloadAssetsOp;
    Ref<List<Ref<ZeruzEngine::AsyncOperation>>> m_hSceneUnloadOps;
    int32_t m_iUnloadFrames;
    float m_fMusicFadeIn;
    float m_fMusicFadeOut;
    float m_fLoadStartTime;
    int32_t m_iRunnerWaitFrames;
    bool m_bLoadFailed;
    // The run has ended (crash or end); a further crash does nothing.
    bool m_bLevelEnded;
    bool m_bLayoutDirty;
    // The screen metrics' change count the layout was last made for.
    int32_t m_iLayoutChangeCount;
    Ref<SceneNode> m_hSpotNode;
    int32_t m_iIntroMode;
    Ref<FrontEndController> m_hFrontEnd;
    Ref<ScoreSystem> m_hScoreSystem;
    // What the score system's HUD is built from (its font, digits and
    // sounds); given by the host before the set-up.
    Ref<ScoreHudSetup> m_hScoreHudSetup;
    Ref<ActionJudge> m_hActionJudge;
    Ref<ZeruzEngine::Material> m_hOverlayMaterial;
    bool m_bOverlayBusy;
    // The runner's opening and closing transitions each play once a start:
    // one shorter than the span it covers would otherwise begin again when
    // it ends inside that span.
    bool m_bOpeningPlayed;
    bool m_bClosingPlayed;
    Ref<ZeruzEngine::RenderTexture> m_hOverlayTexture;
    Ref<ZeruzEngine::Camera> m_hOverlayCamera;
    Ref<SceneNode> m_hOverlayQuad;
    Ref<SceneNode> m_hOverlayRoot;
    Ref<rt::Array<Ref<CurveRGBA>>> m_hRampCurves;
    float m_fStateTime;
    bool m_bStateEntered;
    int32_t m_iState;
    Ref<TransitionProfile> m_hTransition;
    float m_fFadeInTime;
    bool m_bFadeIn;
    Ref<System::Object> m_hFadeInSource, m_hFadeInTarget;
    Ref<CurveRGBA> m_hFadeInColours;
    float m_fFadeOutTime;
    bool m_bFadeOut;
    Ref<System::Object> m_hFadeOutSource, m_hFadeOutTarget;
    Ref<CurveRGBA> m_hFadeOutColours;
    // The running button prompt: its record, presses, the timeline layers
    // it blends (-1 none), its handle (-1 none) and its timing.
    Ref<ButtonPromptDef> m_hPrompt;
    int32_t m_iPromptPresses;
    int32_t m_iPromptBlendA, m_iPromptBlendB, m_iPromptHandle;
    bool m_bPromptCommitted;
    float m_fPromptIdleTime;
    float m_fPromptHoldTime, m_fPromptIntensity;
    ZeruzEngine::Vector2 m_vPromptPosition;
    bool m_bSlowMotion;
    float m_fSlowMotionEnd;
    Ref<ZeruzEngine::Camera> m_hHudCamera;
    bool m_bHudHidden;
    Ref<ZeruzEngine::Material> m_hEdgeBarMaterial;
    Ref<rt::Array<Ref<SceneNode>>> m_hEdgeBars;
    Ref<ZeruzEngine::Camera> m_hLetterboxCamera;
    Ref<ZeruzEngine::Material> m_hLetterboxMaterial;
    Ref<rt::Array<Ref<SceneNode>>> m_hLetterboxBars;
    bool m_bInputLocked;
    bool m_bInputLockedThisFrame;
    bool m_bStrugglePromptPending;
    // The player chose to keep trying in the skip dialog: the restart it
    // held starts the same section again, even where a struggle would be
    // let on to the next.
    bool m_bSkipDeclined;
    // m_iSoundEnterLevel .. m_iSoundSlowMotionStart, in kSoundNames order.
    int32_t m_iSounds[kSoundCount];
    int32_t m_iResumeDelay;
    // The presentation switches the presentation and play ticks run.
    float m_fFlashTime;
    int32_t m_iFlashRamp;
    bool m_bFlashNoFov, m_bFlashActive;
    float m_fPulseTime;
    bool m_bPulseActive, m_bPulseAlt;
    float m_fRampFadeTime;
    bool m_bRampFadeActive;
    float m_fCrashDelay;
    bool m_bCrashPending, m_bCrashFinal;
    bool m_bRunRestartPending;
    float m_fIntroTime, m_fIntroDuration;
    Ref<List<int32_t>> m_hUnlockQueue;
    Ref<List<Ref<System::String>>> m_hMessageQueue;

    void Ctor();

    static bool IsStartState(int32_t state) { return state >= 1 && state <= 4; }
    bool IsNextSectionOnAlternate();
    void SetState(int32_t state);
    int32_t GetState() { return m_iState; }
    // The menus over a level ask the main session which flow state runs.
    int32_t GetFlowState() override { return m_iState; }

    void UpdateFrameTimes();
    void SetPaused(bool pause);
    virtual void RequestPause(bool pause, bool);
    // The first step of each frame: counts a requested resume down and
    // resumes when it reaches 0.
    void CountDownResume();

    virtual void Initialise();
    virtual void AttachFrontEnd(Ref<FrontEndController> frontEnd);
    void LayoutScreen();
    void CreateOverlayTexture();
    void BindOverlayTexture();

    virtual bool IsLevelRunnerActive();
    // The level's cues and the characters' loop sounds answer only while a
    // level runs: outside one there is no cue table to fire into.
    bool CuesEnabled() override { return IsLevelRunnerActive(); }
    // Loading here is the unloading of a left level's scenes and assets.
    bool IsLoading() override;
    virtual bool IsLevelLoaded() { return m_iSectionIndex >= 0 && m_hSections->get_Count() > 0; }
    // The level's song has played out: the player's launch is finished and
    // the song time stands where its play starts nothing any more (the
    // clip's length less the player's end margin).
    virtual bool IsMusicStarted();
    // The level's end should wait for the flow's song end: the song is
    // within a frame or two of playing out and its leave has not started.
    bool IsSongEndPending();
    // The record of the level that just ended (its score and collected-item
    // bits), taken when the song's end led out of it; null otherwise.
    Ref<ScoreResult> GetLevelResult() { return m_hLevelResult; }
    // The level has ended: its result is kept and a built front end
    // records it (best score, unlocks, items) before it returns to the menus.
    void TakeLevelResult();
    // A crash has ended the level and its result is not taken yet: the
    // campaign results count it, once.
    bool HasPendingResult() override;
    bool TakePendingResult(int32_t* score, int32_t* itemBits) override;
    virtual bool IsCrashFree();
    virtual bool IsStruggling();
    virtual void SetLetterboxAmount(float amount);
    virtual bool IsFrontEndOverlayOpen();
    // A campaign through the carousel carries its score from level to
    // level, so its levels end without a rank of their own.
    bool IsCarryOverRun() override;
    // The song of the front end's current page, whose thresholds rank the
    // level's score; -1 without a front end.
    int32_t GetCurrentSongIndex() override;
    // A built front end with a song page current: the flow takes the page's
    // level cues (and start values) from it.
    virtual bool UsesFrontEndSelection();
    // The front end's story flag (false without a front end); a story
    // level's run starts from the saved score and banks it at a restart.
    bool IsStoryLevel();
    // The front end's selected item less one (raises without a front end).
    int32_t GetSelectedLevelIndex();
    // The score system's score, its fail counter and its collected set, as
    // the results screen reads them.
    Ref<RunResult> GetResults();
    // Where player 0 shows: viewport fractions from the centre, z its depth.
    virtual ZeruzEngine::Vector3 GetPlayerViewportPosition();

    // Presentation switches and flow queries.
    void StartFlash(bool noFov, int32_t ramp) { m_fFlashTime = 0.0f, m_iFlashRamp = ramp, m_bFlashNoFov = noFov, m_bFlashActive = true; }
    // The overlay runs through the fade ramp of the presentation record
    // over its fade length, with screen effect 2 beside it.
    void StartRampFade();
    bool IsRampFadeActive() { return m_bRampFadeActive; }
    bool IsFlashActive() { return m_bFlashActive; }
    float GetFlashTime() { return m_fFlashTime; }
    void StartPulse(bool alt, float time) { m_bPulseActive = true, m_fPulseTime = time, m_bPulseAlt = alt; }
    virtual void ResetPresentation() { m_fPulseTime = 0.0f, m_bPulseActive = false, m_bPulseAlt = false; }
    virtual bool HasTimeScaleOverride() { return m_bPulseActive; }
    bool IsPulseAlt() { return m_bPulseAlt; }
    // Ignored while a crash is pending.
    void ScheduleCrash(bool final, float delay);
    void RequestFailure(float delay, bool final) override { ScheduleCrash(final, delay); }
    // A restart the level's content asks for (a restart zone, the track
    // markers) starts the run again from its last checkpoint in the flow's
    // next step, as a crash's restart does.
    void RequestRestart(bool soft, int32_t value) override;
    bool IsCrashPending() { return m_bCrashPending; }
    void SetEdgeBarsVisible(bool visible);
    void SetHudHidden(bool hidden) { m_bHudHidden = hidden; }
    bool IsHudHidden() { return m_bHudHidden; }
    // An id already waiting is not queued twice.
    void QueueUnlock(int32_t id);
    void QueueMessage(Ref<System::String> text) { m_hMessageQueue->Add(text); }
    bool IsInState() { return m_iState != 0; }
    bool IsReturnPending() { return m_iState == kFlowLeaveLevel && m_bFadeOut; }
    float GetStateProgress() { return IsInState() ? m_fStateTime / m_hTransition->m_fDuration : 0.0f; }
    float GetSectionTime() { return m_fSectionTime; }
    Ref<MusicTrackPlayer> GetMusicPlayer() { return m_hMusicPlayer; }
    int32_t GetIntroMode() { return m_iIntroMode; }
    bool IsIntroActive() { return m_iIntroMode != -1; }
    float GetIntroTime() { return m_fIntroTime; }
    // An outro's (modes 2 and 3) volume curve at its unclamped progress;
    // 1 in any other mode.
    float GetIntroCurveValue();
    bool IsAlwaysFalse() { return false; }
    // The runner plays its timeline and no crash intro runs (false without
    // a runner).
    bool IsRunnerPlaying() { return m_hRunner != nullptr && m_hRunner->IsTimelineRunning() && m_iIntroMode != 0; }
    // The runner stands inside one of its timed sections (false without a
    // runner).
    bool IsInCheckpointSection() { return m_hRunner != nullptr && m_hRunner->IsInTimedSection(); }
    // The level's main actor is of the runner's third special level class
    // (false without a runner).
    bool IsSpecialLevel() override { return m_hRunner != nullptr && m_hRunner->IsLevelKindC(); }
    // The level's main actor when it is the 2D level controller (null
    // without a runner or on any other level).
    Ref<Level2DController> Get2DController() override;
    Ref<ZeruzEngine::Material> GetOverlayMaterial() { return m_hOverlayMaterial; }
    Ref<ZeruzEngine::RenderTexture> GetOverlayTexture() { return m_hOverlayTexture; }

    // Screen effects in the four slots, from a definition, by catalog
    // index or by name.
    ScreenEffectHandle StartScreenEffect(Ref<ScreenWavePreset> def, const ZeruzEngine::Vector2* position, Ref<ZeruzEngine::Object> follow,
                                         Ref<System::Object> userData);
    virtual ScreenEffectHandle StartScreenEffectAt(int32_t index, Ref<System::Object> userData);
    virtual ScreenEffectHandle StartScreenEffectAtPosition(int32_t index, Ref<System::Object> userData, float x, float y);
    ScreenEffectHandle StartScreenEffectFollowing(int32_t index, Ref<ZeruzEngine::Object> follow, Ref<System::Object> userData);
    virtual ScreenEffectHandle StartNamedScreenEffect(Ref<System::String> name);
    ScreenEffectHandle StartNamedScreenEffectAtPosition(Ref<System::String> name, float x, float y);
    ScreenEffectHandle StartNamedScreenEffectFollowing(Ref<System::String> name, Ref<ZeruzEngine::Object> follow);
    static inline int32_t s_iScreenEffectSerial;
    // The level elements' screen cues start the screen effects at a point.
    void ShowScreenCueAt(int32_t index, Ref<System::Object> owner, float x, float y) override;
    void ShowScreenCue(int32_t index, Ref<System::Object> owner) override { StartScreenEffectAt(index, owner); }
    void PlayEffectByIndexAt(int32_t index, Ref<ZeruzEngine::Transform> at, Ref<System::Object> callback) override
    {
        StartScreenEffectFollowing(index, at, callback);
    }
    void ShowScreenCueNamed(Ref<System::String> name, float x, float y) override;

    // The run's per-run state back to its start values; the prompt ended
    // and what it drove undone.
    void ResetRun(bool effectsVisible);
    void CancelButtonPrompt(bool keepIdle);
    static constexpr const char kEdgeBarFadeProperty[] = "_Fade";
    static constexpr int32_t kPromptReaction = 18;

    // Score forwards: an event without or with a HUD position, at a world
    // point seen by the level's camera, and a text popup.
    virtual void SendScoreEvent(int32_t kind, int32_t id);
    // Gameplay's score operations (props, the runner, actors) reach the
    // level's score system; before the HUD is made there is none to tell.
    void OnLevelEvent(int32_t kind, int32_t value) override;
    void RaiseScoreEventAt(int32_t kind, int32_t value, float x, float y, float z) override;
    virtual void SendScoreEventAt(int32_t kind, int32_t id, float x, float y, float z);
    void SendScoreEventAtWorld(int32_t kind, int32_t id, Ref<ZeruzEngine::Transform> transform, float ox, float oy, float oz);
    // Placed through the runner's game camera, as the two calls above.
    void AddScoreEventAtTransform(int32_t kind, Ref<ZeruzEngine::Transform> at, int32_t value, ZeruzEngine::Vector3 offset) override;
    void ShowScoreText(int32_t kind, int32_t id, Ref<System::String> text);
    void ResetScoreCounters();
    Ref<ScoreResult> GetScoreResult() override;
    float GetSecondsSinceBonusText() override;
    float GetSecondsSinceEvent3() override;
    float GetSecondsSinceEvent10() override;
    float GetSecondsSincePickup() override;

    // The timed actions, forwarded to the judge; the prompt timings come
    // in frames and are converted here.
    Ref<ActionJudge> Judge();
    int32_t OpenActionWindow(const ActionCue& cue, int32_t actionId, float lateness) override;
    bool IsButtonPromptId(int32_t id) override;
    int32_t TakeActionResult(int32_t windowId, bool remove) override;
    int32_t ShowActionPrompt(int32_t kind, int32_t startFrames, int32_t elapsedFrames, int32_t spanFrames, int32_t id, bool tilt,
                             float offsetX, float offsetY) override;
    int32_t ShowScreenPrompt(int32_t kind, int32_t startFrames, int32_t elapsedFrames, int32_t spanFrames, int32_t id, float x, float y);
    void SetPromptHold(int32_t id, int32_t hold);
    void FadeActionPrompt(int32_t id, int32_t delayFrames, int32_t lengthFrames);
    bool IsActionPromptActive(bool withScreenPrompt);
    float GetActionProgress(bool withScreenPrompt);
    bool IsActionHeld();
    float GetActionCurveValue();
    bool TryGetPromptPosition(ZeruzEngine::Vector2* point);
    int32_t ShowActionFeedback(int32_t type, float x, float y);
    // A viewport point in HUD pixels from the view's centre: false (and
    // no position) unless it is in front, nearer than the far plane and
    // strictly inside the viewport.
    static bool ViewportToHud(ZeruzEngine::Vector3 viewport, float farPlane, float viewWidth, float viewHeight, ZeruzEngine::Vector2* hud);

    // The pose rules of the layout, shared by the set-up and the re-layout.
    static float EdgeBarWidth(int32_t referenceWidth, int32_t screenWidth);
    static void EdgeBarPose(int32_t bar, float W, float vh, float b, ZeruzEngine::Vector3* position, ZeruzEngine::Vector3* scale);
    static int32_t LetterboxBarHeight(int32_t screenHeight, int32_t viewHeight);

    // The pooled 2D screen effects: made in the set-up, reset with the run,
    // faded by the states; the six spawn forms pass the spawn's values
    // through unchanged.
    Ref<Effect2DSystem> m_hEffects2D;
    static constexpr const char kStoryEffect2D[] = "StoryIntro";
    // The level elements' 2D screen effects, by number or by name.
    Effect2DHandle SpawnEffect2DAt(int32_t index, const ZeruzEngine::Vector2* anchor, bool flag, float rotation, float x, float y, float delay,
                                   float timeScale, float loopLength, float elapsed, float size, float sizeB, ZeruzEngine::Vector2 scale,
                                   ZeruzEngine::Vector2 extra) override;
    Effect2DHandle SpawnEffect2DNamed(Ref<System::String> name, const ZeruzEngine::Vector2* anchor, bool flag, float rotation, float x, float y,
                                      float delay, float timeScale, float loopLength, float elapsed, float size, float sizeB,
                                      ZeruzEngine::Vector2 scale, ZeruzEngine::Vector2 extra) override;
    // The 2D level elements' effects: at a point, on a transform for a
    // while, or from their own definition.
    Effect2DHandle SpawnEffect2D(int32_t index, float x, float y) override;
    Effect2DHandle SpawnEffect2DOn(int32_t index, Ref<ZeruzEngine::Transform> target, float duration) override;
    Effect2DHandle SpawnEffect2DTemplate(Ref<Effect2DDefinition> definition, float x, float y) override;
    Effect2DHandle Spawn2DEffect(int32_t index, const Effect2DSpawn& spawn);
    Effect2DHandle Spawn2DEffectAt(int32_t index, float x, float y, Effect2DSpawn spawn);
    Effect2DHandle Spawn2DEffectFollowing(int32_t index, Ref<ZeruzEngine::Transform> follow, const Effect2DSpawn& spawn);
    Effect2DHandle SpawnNamed2DEffect(Ref<System::String> name, const Effect2DSpawn& spawn);
    Effect2DHandle SpawnNamed2DEffectAt(Ref<System::String> name, float x, float y, Effect2DSpawn spawn);
    Effect2DHandle SpawnNamed2DEffectFollowing(Ref<System::String> name, Ref<ZeruzEngine::Transform> follow, const Effect2DSpawn& spawn);
    int32_t Count2DEffects() { return m_hEffects2D->GetActiveCount(); }
    // The effects' per-frame step (the flow's menus and play ticks call it).
    void Update2DEffects() { m_hEffects2D->Update(); }

    // --- The unlock (lower) and message (upper) banners: four parts, a
    // text, three materials and four optional colour ramps each, children
    // of the letterbox camera.
    static constexpr const char kUnlockBannerPrefab[] = "Flow/UnlockBanner";
    static constexpr const char kUnlockBannerName[] = "UnlockBanner";
    static constexpr const char kMessageBannerPrefab[] = "Flow/MessageBanner";
    static constexpr const char kMessageBannerName[] = "MessageBanner";
    static constexpr const char* kBannerPartNames[4] = {"Background", "BarTop", "BarBottom", "Sign"};
    static constexpr const char kBannerTextName[] = "Text";
    static constexpr const char kBannerAlphaProperty[] = "_Alpha";
    static constexpr const char kBannerColourProperty[] = "_Color";
    // The upper banner stays this long between its show and hide.
    static constexpr float kMessageIdleSeconds = 6.0f;
    struct Banner
    {
        Ref<SceneNode> root;
        Ref<rt::Array<Ref<SceneNode>>> parts;
        Ref<rt::Array<Ref<ZeruzEngine::Material>>> materials;
        Ref<MeshTextLabel> text;
        Ref<rt::Array<Ref<CurveRGBA>>> ramps;
    };
    Ref<SceneNode> m_hUnlockBanner;
    Ref<rt::Array<Ref<SceneNode>>> m_hUnlockBannerParts;
    Ref<rt::Array<Ref<ZeruzEngine::Material>>> m_hUnlockBannerMaterials;
    Ref<MeshTextLabel> m_hUnlockBannerText;
    Ref<rt::Array<Ref<CurveRGBA>>> m_hUnlockBannerRamps;
    Ref<SceneNode> m_hMessageBanner;
    Ref<rt::Array<Ref<SceneNode>>> m_hMessageBannerParts;
    Ref<rt::Array<Ref<ZeruzEngine::Material>>> m_hMessageBannerMaterials;
    Ref<MeshTextLabel> m_hMessageBannerText;
    Ref<rt::Array<Ref<CurveRGBA>>> m_hMessageBannerRamps;
    float m_fUnlockBannerTime, m_fMessageBannerTime;
    bool m_bUnlockBannerShown, m_bMessageBannerShown;
    // --- Screen markers: a delayed score popup at a followed object's
    // place on the HUD, or at the stored position.
    static constexpr int32_t kPromptMarkerKind = 8;
    static constexpr int32_t kMarkerCapacity = 64;
    Ref<List<Ref<ScreenMarker>>> m_hPromptMarkers;
    // Set-up step 20's last pool: the markers', of 32, its factory made on
    // the first set-up and kept for the process.
    static constexpr int32_t kMarkerPoolCount = 32;
    static inline Ref<ScreenMarker> (*s_fnMarkerFactory)() = nullptr;
    static void CreateMarkerPool();
    void AddMarker(int32_t kind, int32_t id, float delay, ZeruzEngine::Vector3 position, Ref<ZeruzEngine::Transform> target);
    // Counts the markers down; those run out fire (none while the level
    // has ended) and then go back to the pool.
    void UpdateMarkers(float dt);

    // The overlay effect sets of intro modes 0 to 3, by mode.
    Ref<Dictionary<int32_t, Ref<OverlayFxSet>>> m_hOverlayFx;
    // Set-up step 13: the sets from the flow tunables.
    void CreateOverlayFx();
    // The tick values of the tunables' presentation, flow and flow-timing
    // records, read once at set-up.
    void LoadTickTunables(Ref<GameTunables> tunables);
    // Set-up steps 10 and 11: a banner under the letterbox camera at y.
    void CreateBanner(const char* prefab, const char* name, float y, Banner* out);
    // A banner at height y, its parts at their stored poses times the UI
    // scale.
    static void PlaceBanner(Ref<SceneNode> root, Ref<rt::Array<Ref<SceneNode>>> parts, float y);
    void UpdateUnlockBanner();
    void UpdateMessageBanner();
    // The icon sheet's cell of an unlock id: (id + 3) mod 12 of 4 x 3
    // cells, rows from the top.
    static ZeruzEngine::Vector2 UnlockIconOffset(int32_t id);

    // --- Level sections: loading, unloading and the launch handshake.
    static constexpr int32_t kInnerSectionEndFrame = 28800;
    static constexpr float kSlowLoadSeconds = 12.0f;
    static constexpr int32_t kUnloadSettleFrames = 10;
    // Frames a loaded scene may stand without its runner registering
    // before the launch counts as failed.
    static constexpr int32_t kRunnerWaitFrames = 120;
    void BeginLevel(Ref<MusicTrackPlayer> player, Ref<List<Ref<LevelSectionEntry>>> specs);
    bool UpdateLevelLoading(bool active);
    float GetLoadProgress();
    void OnRunnerSetUp(Ref<LevelRunner> runner);
    void OnRunnerDespawned(Ref<LevelRunner> runner);
    void UnloadLevel();
    // The part of the unload that a level launched with a music player has:
    // its clips' data, one scene request per section, the tables, the player.
    void UnloadSections();
    // The alternate session starts section index (its own start frame for
    // -1) along with the flow's current one.
    void StartLinkedSection(int32_t index, int32_t frame, bool fromMusic, bool respawn, bool direct);
    bool UpdateUnloading();
    bool IsLastSectionAhead();
    // Past the runner's end (with the end offset) in the level's last section.
    bool IsFinalStretchReached();
    // Seconds of song until the next own section starts; in the last one
    // (or a level of one scene) until the runner's end.
    float GetTimeToNextSection();
    // A launch whose scene is missing or whose runner never registered;
    // the one error is logged when it is found.
    bool HasLevelLoadFailed() { return m_bLoadFailed; }
    // The session operations these answer.
    void BeginLevelLaunch(Ref<MusicTrackPlayer> player, Ref<List<Ref<LevelSectionEntry>>>* sections) override { BeginLevel(player, *sections); }
    bool PollLevelLaunch(bool active, float) override { return UpdateLevelLoading(active); }
    void RegisterLevelRunner(Ref<LevelRunner> runner) override { OnRunnerSetUp(runner); }
    void UnregisterLevelRunner(Ref<LevelRunner> runner) override { OnRunnerDespawned(runner); }
    bool OwnsMusic() override { return IsLevelLoaded(); }
    // What the loader asks of the front end; without one there is no
    // modal overlay and no notice, and the notice is always gone.
    virtual bool IsFrontEndModalOpen() { return IsFrontEndOverlayOpen(); }
    virtual void ShowSlowLoadNotice();
    virtual void HideSlowLoadNotice(bool fade);
    virtual bool IsSlowLoadNoticeGone();
    virtual bool IsFrontEndItem26Selected();
    virtual void RefreshFrontEndItems();
    // The loader's clock, seconds of real time.
    virtual float GetRealtime();

    // --- Level starts, crashes, restarts and exits, and the frame's flow.
    static constexpr float kCrashTimeScale = 0.001f;
    void StartSection(Ref<LevelRunner> runner, int32_t startFrame, int32_t endFrame, bool fromMusic, bool respawn, bool direct);
    void OnCrash(bool final, int32_t kind);
    // A crash before a respawn shakes, shows and rumbles by the level's
    // class and the crash's kind, and may take the kind's own SOUND.
    void PlayCrashFeedback(int32_t kind, bool setUp, int32_t* sound);
    // The presentation record's feedback of a crash kind, null when it has
    // none for it.
    static Ref<CrashFeedback> CrashFeedbackOf(int32_t kind);
    void EndLevel(bool toMenu, bool restart, int32_t frame);
    void RestartSection(int32_t frame, bool resetRun, bool relayout);
    // The runner of the current section, or the runner itself of a
    // single-scene level.
    Ref<LevelRunner> GetSectionRunner();
    // The runner's level has played to its end time.
    bool IsLevelEndReached();
    void TickFrame(float dt);
    // The presentation's frame as far as the level flow needs it: the sound
    // channels complete their registrations and step their voices.
    void TickPresentation(float dt);
    void LevelTick(float dt) override
    {
        if (IsLevelLoaded())
            TickPresentation(dt);
    }
    void FinishLevelLaunch(int32_t frame, bool resetRun, bool relayout) override { RestartSection(frame, resetRun, relayout); }
    // --- ride actors: a completed level goes on to the results, another
    // back to the level's own start.
    void FinishLevel(bool completed, int32_t value) override
    {
        GameSessionState::FinishLevel(completed, value);
        SetState(completed ? 2 : 1);
    }
    // The running level's late step drives the frame of a sectioned level;
    // a level scene played by itself keeps its own start for now.
    void LevelIdleTick(float dt) override
    {
        if (IsLevelLoaded())
            TickFrame(dt);
    }
    float GetMusicTime() override { return m_fMusicTime; }

    // --- The play tick, the rest of the presentation tick and the level's
    // exits.
    Ref<FlowTickTunables> m_hTickTunables;
    float m_fNoiseTime;
    ZeruzEngine::Vector2 m_vNoiseTimes;
    Ref<List<Ref<AttachedEffect>>> m_hAttachedEffects;
    // The strikes in flight and their muzzle and impact effects, stepped
    // with the attached effects.
    Ref<List<Ref<SpawnedEffectBehaviour>>> m_hSpawnedEffects;
    // The strike's prefabs (level data); each carries its effect component,
    // the muzzle's and the impact's with how long they show.
    static constexpr const char kStrikePrefab[] = "Flow/ChainStrike";
    static constexpr const char kStrikeMuzzlePrefab[] = "Flow/StrikeMuzzle";
    static constexpr const char kStrikeImpactPrefab[] = "Flow/StrikeImpact";
    // Copies of each made ready when the session is set up.
    static constexpr int32_t kStrikePoolSize = 16;
    // The game camera's two effect blends as the ticks set them.
    float m_fCameraBlendA, m_fCameraBlendB;
    float m_fSavedScoreValue;
    float m_fBaseVolumeA, m_fBaseVolumeB;
    int32_t m_iOverlayFxVariant;
    // The judge window the slow motion belongs to (-1 none).
    int32_t m_iSlowMotionKind;
    static constexpr const char* kNoiseNames[4] = {"_NoiseA", "_NoiseB", "_NoiseC", "_NoiseD"};
    static constexpr float kPauseTimeScale = 0.000001f;
    static constexpr const char kOverlayColourProperty[] = "_Color";
    void TickPlay(float dt);
    // The runner's late base tick is the play tick once the flow is set up.
    void Tick(float dt) override;
    // A curve of the tick tunables at t, or the neutral value without one.
    float TickCurve(FlowTickTunables::Curve curve, float t, float neutral);
    // The edge bars' width factor at a beat value: the presentation
    // record's edge curve, else the tick tunables', else 1.
    float EdgeBarScale(float beat);
    // A record's curve, or null when the data left it out: a curve field
    // left out loads as a curve without keys (a record is stored with its
    // null fields as their default), which reads 0 at every time.
    static Ref<ZeruzEngine::AnimationCurve> AuthoredCurve(const Ref<ZeruzEngine::AnimationCurve>& curve);
    // The mixer level of the music setting: 0 for setting 1, else 1.
    static float MusicMixerLevel(int32_t setting) { return setting == 1 ? 0.0f : 1.0f; }
    // The shader noise values, written as globals.
    virtual void SetNoiseValue(int32_t index, ZeruzEngine::Vector4 value);
    void AddAttachedEffect(Ref<AttachedEffect> effect);
    void LaunchChainStrike(Ref<ZeruzEngine::Transform> target, bool noMuzzle, const ZeruzEngine::Quaternion* launchRotation) override;
    void StrikeImpact(Ref<ZeruzEngine::Transform> target) override;
    // A copy of the prefab at the object, whose attached effect follows it;
    // none without the object, the prefab or its component.
    void AttachEffect(const char* prefab, Ref<ZeruzEngine::Transform> followed);
    void AddSpawnedEffect(Ref<SpawnedEffectBehaviour> effect);
    static Ref<ZeruzEngine::GameObject> StrikePrefab(const char* name);
    // The input's play state back at a new attempt's start.
    void ResetPlayInput();
    // Zeroes the input's hold time of the action (none without the service).
    void ResetInputHoldTime();
    // Each attached effect stops and its node goes; the list is emptied.
    void ReleaseAttachedEffects();
    // The characters the prompt drives get the value: player 0's rig as the
    // blend of its limb poses, and each of the prompt's players as its
    // animator parameter; players that do not exist are skipped.
    void DrivePromptCharacters(Ref<ButtonPromptDef> prompt, float value);
    // The input service's aim as the overlay sways with it: how far the aim
    // is engaged (0..1), where it looks and how long the action is held (0
    // without the service).
    virtual float GetAimAmount();
    virtual ZeruzEngine::Vector2 GetAimDirection();
    virtual float GetAimHoldTime();
    // The pad's pause button, read from the game input.
    virtual bool IsPauseButtonPressed();
    virtual bool IsPauseActionPressed() { return false; }
    virtual bool IsPlatformOverlayShowing() { return false; }
    virtual bool IsWindowOpen(bool queued);
    // The button prompt's window is still shown by the judge.
    virtual bool IsPromptOpen();
    // The prompt's press test, given the time since the last counted press.
    virtual bool IsPromptActionPressed(float heldTime);
    virtual void UpdatePrompt(float dt);
    // Opens a button prompt's window unless one is open or it would end
    // within the lead time.
    void StartPrompt(Ref<ButtonPromptDef> prompt, int32_t currentFrame, int32_t blendA, int32_t blendB);
    // The judge's lead of a screen prompt: no press counts before it.
    virtual float GetPromptLeadTime();
    // The prompt's window position in screen pixels.
    ZeruzEngine::Vector2 GetPromptWindowPoint();
    // The in-game pause, still reported in the frame of its resume.
    bool IsInGamePaused() { return m_bInputLocked || m_bInputLockedThisFrame; }
    float GetPulseProgress();
    // The in-game pause toggled: resume or pause, then its flow state.
    void TogglePause();

    void RestartAtCheckpoint();
    void ExitToRetry();
    void ExitLevel();
    void QuitToMenu();
    // --- skippable sequences: the title, as a quit to the menu reaches it.
    void ReturnToTitle() override { QuitToMenu(); }
    // --- the skip dialog: its skip leaves the struggle to the restart's
    // skip ahead, its never-ask ends the struggle through the save, and its
    // keep-trying, told here, keeps the restart in the section.
    void OnSkipOption5() override { m_bSkipDeclined = true; }
    void QuitFromResults();
    void SetSlowMotion(int32_t mode, bool pulse);
    void OnLevelComplete();
    // Takes the saved screen size from the screen's list and answers the
    // saved full-screen choice.
    int32_t ApplySavedScreenSettings();
    // The current runner, and the next section's when it is played by the
    // alternate session, stopped; the music time kept.
    void StopRunners();
    // The crashed runner, and NEXT when not null, held for the restart.
    void StopAfterCrash(Ref<LevelRunner> runner, Ref<LevelRunner> next);
    // The current section starts its next attempt (with its linked section
    // and the music), from the checkpoint the session's record takes.
    void StartSectionAttempt(Ref<LevelRunner> runner, bool skipped);
    // Takes a restart the content asked for: true when it restarted the run.
    bool TakeRunRestart(Ref<LevelRunner> runner, Ref<LevelRunner> next);
    // The overlay hidden and back to its plain look.
    void ResetOverlay();
    // The flow's own objects exist (its set-up ran).
    bool IsFlowSetUp() { return m_hEdgeBars != nullptr && m_hEffects2D != nullptr; }
    // Arms an intro mode with its first duration.
    void ArmIntro(int32_t mode);
    // A crash of KIND before a respawn readies the spot: clear, with the
    // kind's texture, shown when the level shows player 0.
    void ArmSpot(int32_t kind);
    // The crash intro's spot follows player 0 at T (0..1) of the intro,
    // sized and coloured by the crash kind's overlay effects.
    void StepSpot(float t);
    // The duration of an intro mode's variant: the overlay effect sets'
    // durations when they exist, else the tick tunables', else 1 s.
    virtual float GetIntroDuration(int32_t mode, int32_t variant);
    // The start of the runner's timed window holding its level time, in
    // frames; -1 outside every window.
    int32_t GetActiveWindowStartFrame();
    // The pulse's factor on the frame's time scale: 1 without a pulse.
    virtual float GetTimeScaleOverride();
    virtual void PlayFlowSound(int32_t id);
    // Another section played by this session follows the current one.
    bool IsOwnSectionAhead();
    // The runner has no checkpoint, or the run started from its last one.
    bool IsAtRunnersLastCheckpoint(Ref<LevelRunner> runner);

private:
    void StepTransition(float dt);
    void StepPlayTime(float dt);
    void StepSections(float dt);
    // A single-scene level: the front end's quit, the overlay going neutral
    // at the end and the runner started again after its intro or its end.
    void StepSingleScene();
    // The overlay material with its plain look and no textures or values,
    // the quad at its stored scale.
    void NeutraliseOverlay();
    void StepFadesAndIntro(float unscaled);
    // Presentation mode 0, a crash's freeze: the overlay back to rest, the
    // player and the level's component at the real time scale.
    void StepCrashFreeze(float unscaled);
    void ColourOverlay(Ref<CurveRGBA> ramp, float u);

public:

    ZERUZ_CLASS(GameFlowController, GameSessionState, "Game.dll", "Game", "GameFlowController");

private:
    Ref<TransitionDef> ChooseDefinition(int32_t state, Ref<ZeruzEngine::Texture>* textureOverride);
    void ResetOverlayMaterial();
    void InitialiseOverlayMaterial();
    void LayoutBars();
    // The stored pose of a node written to its transform.
    static void ApplyStored(Ref<SceneNode> node);
    static Ref<ScreenWavePreset> CatalogEntry(int32_t index);
    static Ref<ScreenWavePreset> CatalogEntry(Ref<System::String> name);
};
}  // namespace Game
