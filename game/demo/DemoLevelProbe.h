// A script of the demo's level variant, in a level the game flow plays: it
// waits for the level runner's set-up, logs what the set-up made of the
// level (tempo, timeline, the compiled cues and checkpoints), then, from
// the frame the flow's run starts, logs the level and music time at each
// whole level second, so a headless run shows the level clock, the music
// and the beat keeping together, and traces each frame, the flow's
// restarts and seeks included.
#pragma once
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct LevelRunner;
struct CoinProp;

// Every line it logs starts with this.
inline constexpr const char kLevelProbeLogPrefix[] = "[DemoLevelProbe] ";

struct DemoLevelProbe : ZeruzEngine::MonoBehaviour
{
    rt::Ref<LevelRunner> runner;
    // Scene objects the timeline moves and switches, logged each second.
    rt::Ref<ZeruzEngine::Transform> lamp;
    rt::Ref<ZeruzEngine::GameObject> marker;
    bool m_bStarted;
    // The last whole level second logged, and the level time of the last
    // frame (a restart or seek takes it back).
    int32_t m_iLastSecond;
    float m_fLevelSeen;
    bool m_bRunning;
    int32_t m_iRestartFrames;
    // The gate the level's timed trigger shows, lifts and turns.
    rt::Ref<ZeruzEngine::Transform> gate;
    // The coins seen collected so far, and the score system's count of
    // coin events last logged.
    rt::Ref<List<rt::Ref<CoinProp>>> m_hCoinsSeen;
    int32_t m_iCoinEvents;
    void Ctor() { m_iLastSecond = m_iRiderSecond = -1; }
    void Update();
    // One line whenever a coin is collected or the score system counts a
    // coin event, so a run shows that each coin reached it once.
    void LogCoinEvents(LevelRunner* r);
    // The same for the level's pickups (kind 1): how many are collected
    // and the score system's count of pickup events, on each change.
    int32_t m_iPickupsCollected;
    int32_t m_iPickupEvents;
    void LogPickupEvents(LevelRunner* r);
    // One line on the frame each switch object is first counted hit: the
    // level time, the rider's track distance, the side whose zone fired
    // and the scale of the switch effect the hit started.
    int32_t m_iSwitchesHit;
    void LogSwitchHits(LevelRunner* r);
    // The same for the dual triggers, each once a zone of it fired: the
    // side and the rider's lateral and height offsets then and on the
    // frame before.
    int32_t m_iDualTriggersHit;
    float m_fLastLateral;
    float m_fLastHeight;
    void LogDualTriggerHits(LevelRunner* r);
    // Each element's firing count at the last frame traced.
    rt::Ref<rt::Array<int32_t>> m_aFireCounts;
    // One line a frame of what the level's run did and left: the elements
    // that fired since the last frame, the rider, the props, the moved and
    // switched objects and the session's score, so two runs can be set
    // side by side frame by frame.
    void TraceFrame(bool restarted);
    // One line a frame while a placed object's sequence runs (and on the
    // frame it finishes).
    int32_t m_iPlacedStates[2];
    void LogPlacedObjects(LevelRunner* r);
    // With m_bWatchHands, the rider's limbs as the flow plays it: once,
    // then every 30th frame where the solver put its hands, their targets,
    // the solver's weight and the camera drawing them.
    bool m_bWatchHands;
    bool m_bLimbsLogged;
    void WatchHands(LevelRunner* r);
    // The session's rider as the runner moves it: each frame it slides or
    // its drift fades, whenever its engine loop swings by a quarter, and
    // each whole level second (again from a seek) where it is, the steering
    // it read, its drift and loops, and the camera showing it.
    int32_t m_iRiderSecond;
    float m_fLoggedEngineVolume;
    float m_fSeenSeekTime;
    float m_fRiderTime;
    void WatchRider(LevelRunner* r);
    // With m_bWatchSession, each frame of the run, what the input service
    // reads of the main session (the held prompt and its curve, the current
    // prompt and its progress, the timed section, the presentation
    // sequence), the reticle's fade, the continuous rumble, the flow's
    // state, the aim's blend and look, the look the game camera took and
    // the overlay's sway, and each
    // command the controlled pad is sent that differs from the one before.
    bool m_bWatchSession;
    int32_t m_iPadCommands;
    float m_fPadLow;
    float m_fPadHigh;
    void WatchSession(LevelRunner* r);
    ZERUZ_CLASS(DemoLevelProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoLevelProbe");
};
}  // namespace Game
