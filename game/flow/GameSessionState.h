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
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace ZeruzEngine
{
struct AsyncOperation;
}

namespace Game
{
struct Character;
struct Player;
struct ScoreSystem;

// The moment a run starts from (filled by the runner).
struct CheckpointRecord;

// A launched level's music carrier and its section records.
struct MusicTrackPlayer;
struct LevelSectionEntry;

// The session's camera shakes and screen-wave slots.
struct CameraShake : System::Object
{
    ZERUZ_CLASS(CameraShake, System::Object, "Game.dll", "Game", "CameraShake") {}
};
struct ScreenWaveSlot : System::Object
{
    ZERUZ_CLASS(ScreenWaveSlot, System::Object, "Game.dll", "Game", "ScreenWaveSlot") {}
};
struct ScreenWaveLibrary : System::Object
{
    ZERUZ_CLASS(ScreenWaveLibrary, System::Object, "Game.dll", "Game", "ScreenWaveLibrary") {}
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
    // The material the game view is drawn through; null until the flow
    // controller makes one.
    Ref<ZeruzEngine::Material> m_hGameViewMaterial;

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
    // The six values from the engine's time scale, frame delta and maximum
    // delta, the main session's speed factor and pause flag.
    static void ComputeFrameTimes(float engineTimeScale, float engineDelta, float maximumDelta, float speedFactor, bool paused);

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
    virtual bool IsInTimedSection() { return false; }
    virtual int32_t GetPlayPhase() { return 4; }
    virtual void ReportPerformance(int32_t, bool, Ref<System::Object>) {}
    // The two states that suspend the near-miss check, and whether its
    // rays follow the camera pivot's axes.
    virtual bool SuspendsNearMissA() { return false; }
    virtual bool SuspendsNearMissB() { return false; }
    virtual bool NearMissFollowsCamera() { return false; }
    virtual Ref<ZeruzEngine::Transform> GetCameraPivot() { return nullptr; }
    // Whether a character slot is on screen (the input shake's test).
    virtual bool IsCharacterOnScreen(int32_t) { return true; }
    // The motion freeze that stops the player's velocity record.
    virtual bool IsMotionFrozen() { return false; }
    // What the score system asks of the session: the level's kind, the
    // run and song, the level time, the HUD's dimming and glow conditions,
    // the screen effects it starts and where the player shows on screen
    // (viewport fractions from the centre, z the depth: not positive when
    // behind the camera).
    virtual bool IsSpecialLevel() { return false; }
    virtual bool Is2DLevel() { return m_hRunner != nullptr && m_hRunner->Is2DLevel(); }
    virtual bool IsCarryOverRun() { return false; }
    virtual int32_t GetCurrentSongIndex() { return -1; }
    virtual float GetLevelTime() { return m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : 0.0f; }
    virtual bool IsGlowSuppressed() { return false; }
    virtual bool IsCounterSuppressed(bool) { return false; }
    virtual bool IsHudBusy() { return false; }
    virtual void PlayScreenEffect(int32_t, int32_t, ZeruzEngine::Vector2) {}
    virtual void PlayScreenEffectAt(int32_t, ZeruzEngine::Vector2) {}
    virtual ZeruzEngine::Vector3 GetPlayerViewportOffset(ZeruzEngine::Vector3) { return ZeruzEngine::Vector3(0.0f, 0.0f, -1.0f); }
    virtual bool IsPlayerModelStowed() { return false; }
    // The trigger zones' frame: whether their checks are suspended, whether
    // the proximity scan runs around the camera pivot, and the level
    // runner's registration of the zones under the objects it spawns.
    virtual bool AreZoneChecksSuspended() { return false; }
    virtual bool IsProximityAtCameraPivot() { return false; }
    virtual bool RegistersLevelObjects() { return false; }
    virtual void RegisterLevelObject(Ref<ZeruzEngine::MonoBehaviour>) {}

    ZERUZ_CLASS(GameSessionState, System::Object, "Game.dll", "Game", "GameSessionState");

protected:
    static inline float s_fTimeScale;
    static inline float s_fDeltaTime;
    static inline float s_fUnscaledDeltaTime;
    static inline float s_fSmoothedDeltaTime;
    static inline float s_fSpeedDeltaTime;
    static inline float s_fSmoothedSpeedDeltaTime;
    static inline Ref<ScreenWaveLibrary> s_hWaveLibrary;

    // Each character in slot order: the player, then slots 1 to 17.
    template<class F>
    void ForEachCharacter(F&& f);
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

// The main session; the game flow fills it in.
struct GameFlowController : GameSessionState
{
    // --- Level sections: loading, unloading and the launch handshake.
    static constexpr int32_t kInnerSectionEndFrame = 28800;
    static constexpr float kSlowLoadSeconds = 12.0f;
    static constexpr int32_t kUnloadSettleFrames = 10;
    // Frames a loaded scene may stand without its runner registering
    // before the launch counts as failed.
    static constexpr int32_t kRunnerWaitFrames = 120;
    int32_t m_iSectionIndex;
    float m_fLoadProgress;
    bool m_bSlowLoadNotice;
    int32_t m_iWarmupStep;
    Ref<MusicTrackPlayer> m_hMusicPlayer;
    float m_fEndOffset;
    Ref<List<Ref<LevelSectionEntry>>> m_hSections;
    Ref<List<Ref<LoadedSceneEntry>>> m_hLoadedScenes;
    Ref<ZeruzEngine::AsyncOperation> m_hUnloadAssetsOp;
    Ref<List<Ref<ZeruzEngine::AsyncOperation>>> m_hSceneUnloadOps;
    int32_t m_iUnloadFrames;
    float m_fSectionTime;
    float m_fMusicFadeIn;
    float m_fMusicFadeOut;
    float m_fLoadStartTime;
    int32_t m_iRunnerWaitFrames;
    bool m_bLoadFailed;

    void Ctor();
    void BeginLevel(Ref<MusicTrackPlayer> player, Ref<List<Ref<LevelSectionEntry>>> specs);
    bool UpdateLevelLoading(bool active);
    float GetLoadProgress();
    bool IsLevelLoaded() { return m_hSections != nullptr && m_hSections->get_Count() > 0; }
    void OnRunnerSetUp(Ref<LevelRunner> runner);
    void OnRunnerDespawned(Ref<LevelRunner> runner);
    void UnloadLevel();
    bool UpdateUnloading();
    bool IsLastSectionAhead();
    bool IsNextSectionOnAlternate();
    // A launch whose scene is missing or whose runner never registered;
    // the one error is logged when it is found.
    bool HasLevelLoadFailed() { return m_bLoadFailed; }
    // The session operations these answer.
    void BeginLevelLaunch(Ref<MusicTrackPlayer> player, Ref<List<Ref<LevelSectionEntry>>>* sections) override { BeginLevel(player, *sections); }
    bool PollLevelLaunch(bool active, float) override { return UpdateLevelLoading(active); }
    void RegisterLevelRunner(Ref<LevelRunner> runner) override { OnRunnerSetUp(runner); }
    void UnregisterLevelRunner(Ref<LevelRunner> runner) override { OnRunnerDespawned(runner); }
    bool OwnsMusic() override { return IsLevelLoaded(); }
    // What the loader asks of the front end; a game without menus has no
    // modal overlay and no notice, and its notice is always gone.
    virtual bool IsFrontEndModalOpen() { return false; }
    virtual void ShowSlowLoadNotice() {}
    virtual void HideSlowLoadNotice(bool) {}
    virtual bool IsSlowLoadNoticeGone() { return true; }
    virtual bool IsFrontEndItem26Selected() { return false; }
    virtual void RefreshFrontEndItems() {}
    // The loader's clock, seconds of real time.
    virtual float GetRealtime();

    // --- Level starts, crashes, restarts and exits, and the frame's flow.
    static constexpr float kCrashTimeScale = 0.001f;
    // The flow state and intro mode these steps read and set (least forms
    // until the flow states come).
    int32_t m_iState;
    float m_fStateTime;
    bool m_bStateEntered;
    int32_t m_iIntroMode;
    float m_fIntroTime;
    float m_fIntroDuration;
    float m_fMusicTime;
    bool m_bRestartMusic;
    bool m_bCrashPending;
    bool m_bSlowMotion;
    float m_fSlowMotionEnd;
    bool m_bLevelEnded;
    // The HUD's score system (the flow's set-up makes it).
    Ref<ScoreSystem> m_hScoreSystem;
    void SetState(int32_t state);
    void StartSection(Ref<LevelRunner> runner, int32_t startFrame, int32_t endFrame, bool fromMusic, bool respawn, bool direct);
    void OnCrash(bool final, int32_t kind);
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
    // The running level's late step drives the frame of a sectioned level;
    // a level scene played by itself keeps its own start for now.
    void LevelIdleTick(float dt) override
    {
        if (IsLevelLoaded())
            TickFrame(dt);
    }
    float GetMusicTime() override { return m_fMusicTime; }

    ZERUZ_CLASS(GameFlowController, GameSessionState, "Game.dll", "Game", "GameFlowController");
};

// The session of the alternate level scene.
struct AlternateSessionState : GameSessionState
{
    bool IsAlternateSession() override { return true; }
    bool CuesEnabled() override;
    ZERUZ_CLASS(AlternateSessionState, GameSessionState, "Game.dll", "Game", "AlternateSessionState") {}
};
}  // namespace Game
