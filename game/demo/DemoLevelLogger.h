// The demo level's main actor: it logs each timed action the session
// judged, with its grade, the action and the frame it was judged in, and
// each change of the game flow's state after the level's frame, and
// what the session's rider built from its content once it has one.  A
// fixture played directly may ask for its frame rate (0 keeps the
// player's), and a level may ask for one required timed action at a level
// frame (0 none): left unpressed it fails the player, again each time a
// restart brings the level back before that frame.  A level may also ask
// for the drawn camera's turn off the pose its drive gave it, each frame
// (the running camera shakes turn it at random), and the session's stand-in
// rider each frame: whether it rides as player 0, its ride mode and its IK
// solver's weight, and the level's riders 4 and 5 each frame: where each
// stands, whether its bike shows, its bike effect's state and the parts of
// the after-images the effect left, with the drawn camera, or the drawn
// camera alone; or the partners each frame: the rider's steer, players 1
// and 3's bodies, the loops' volumes and the rider's bike effect, and at
// each seek, before the seek places the players, player 1's body's turn;
// or player 0's rig loop volume in each frame of play it changes in, with
// riders 4 and 5's upper-body layer each frame: whether it plays the
// beat riders' loop and where in it they are; or the session rider's
// lateral offset whenever it moves; or, in a section whose main actor is
// a skippable sequence, its cover each frame.  It may also log the
// session rider's drift each frame it shows one (its ticks, value and
// particle factors, and what its burst particle systems were given and
// hold), and every performance report the session was made.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"

namespace Game
{
struct GameFlowController;
struct LevelRunner;
struct Player;
// Every line it logs starts with this.
inline constexpr const char kDemoLevelLogPrefix[] = "[DemoLevel] ";

struct DemoLevelLogger : LevelActor
{
    int32_t m_iTargetFrameRate;
    // The flow state last logged (-1 before the first).
    int32_t m_iLoggedState;
    int32_t m_iRequiredFrame;
    // The required action is open in this run of the level.
    bool m_bRequiredOpen;
    bool m_bLogCameraTurn;
    bool m_bLogStandInRide;
    bool m_bLogRiderEffects;
    bool m_bLogDrawnCamera;
    bool m_bLogThrownPickups;
    bool m_bLogPartners;
    bool m_bLogRiderLoop;
    // Player 0's rig loop volume last logged (-1 before the first).
    float m_fLoggedRiderLoop;
    bool m_bLogRiderLane;
    // The session's rider last logged.
    rt::Ref<Player> m_hLoggedPlayer;
    // The rider's lateral offset last logged.
    float m_fLoggedLane;
    bool m_bLogSkipCover;
    // The session's obstacle notices already logged.
    int32_t m_iLoggedNotices;
    bool m_bLogRiderDrift;
    // The session's performance reports already logged.
    int32_t m_iLoggedReports;
    void Ctor()
    {
        m_iLoggedState = -1;
        m_fLoggedRiderLoop = -1.0f;
        m_fLoggedLane = 1e9f;
    }
    void Awake();
    void LateUpdate();
    void OpenRequiredAction(Ref<GameFlowController> flow, Ref<LevelRunner> runner);
    void LogPlayer(Ref<Player> player);
    void LogObstacleNotice(Ref<GameFlowController> flow, Ref<LevelRunner> runner);
    void LogCameraTurn(Ref<LevelRunner> runner);
    void LogStandInRide(Ref<GameFlowController> flow, Ref<LevelRunner> runner);
    void LogRiderEffects(Ref<GameFlowController> flow, Ref<LevelRunner> runner);
    void LogDrawnCamera(Ref<LevelRunner> runner);
    void LogThrownPickups(Ref<GameFlowController> flow, Ref<LevelRunner> runner);
    void LogPartners(Ref<GameFlowController> flow, Ref<LevelRunner> runner);
    // The level's picture show, if it has one: its pictures and its view.
    void LogPictureShow(Ref<LevelRunner> runner);
    void LogRiderLoop(Ref<GameFlowController> flow, Ref<LevelRunner> runner);
    void LogRiderLane(Ref<GameFlowController> flow, Ref<LevelRunner> runner);
    void LogSkipCover(Ref<GameFlowController> flow, Ref<LevelRunner> runner);
    void LogRiderDrift(Ref<GameFlowController> flow, Ref<LevelRunner> runner);
    void OnSessionEvent(int32_t grade, int32_t actionId, int32_t value) override;
    void OnSeek() override;
    ZERUZ_CLASS(DemoLevelLogger, LevelActor, "Game.dll", "Game", "DemoLevelLogger");
};
}  // namespace Game
