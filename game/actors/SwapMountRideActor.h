// A section ridden on a level's own mount: at each restart the controlled
// player is exchanged for the session's default player, put at the same
// place on the track in ride mode 3 with its feet held by IK on two
// targets of the mount; every frame the mount follows the rider's body and
// repeats its model's animation.  Leaving the section gives the player
// back.  The boss section ridden on two mounts does the same hand-over.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"

namespace ZeruzEngine
{
struct Animator;
}

namespace IKKit
{
struct BipedSolver;
}

namespace Game
{
struct Character;
struct Player;

struct SwapMountRideActor : LevelActor
{
    // The rider model's parameters the mount repeats: two floats and a bool
    // (the same level names as every mirroring mount's).
    static constexpr const char* kFloatParameters[2] = {"Lean", "Speed"};
    static constexpr const char kBoolParameter[] = "Grounded";
    static constexpr int32_t kRideMode = 3;
    static constexpr int32_t kFootIKOnCommand = 10;
    static constexpr int32_t kFootIKOffCommand = 11;

    Ref<ZeruzEngine::Transform> m_hMount;
    Ref<ZeruzEngine::Transform> m_hLeftFootTarget;
    Ref<ZeruzEngine::Transform> m_hRightFootTarget;
    Ref<Character> m_hSavedPlayer;
    Ref<ZeruzEngine::Animator> m_hMountAnimator;
    // The stand-in's solver weighs 1 while set; clear until command 10.
    bool m_bFootIK;

    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { Restart(); }
    void OnLevelReset(bool deactivating) override { RestorePlayer(deactivating); }
    void Tick(float, float) override { MirrorPlayer(); }
    void TickAfterPlayers(float, float) override { FollowPlayer(); }
    void TickLate(float, float) override { AlignMount(); }
    void OnTracksUpdated(Ref<TrackedObject>, Ref<TrackedObject>) override { ApplyFootIkWeight(); }
    void OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t crossFade, float time) override { MirrorAnimatorState(kind, stateHash, crossFade != 0, time); }
    void OnScriptCommand(Ref<System::Object>, int32_t value, float) override { OnAnimationEvent(value); }

    void Restart();
    void RestorePlayer(bool deactivating);
    void MirrorPlayer();
    void FollowPlayer();
    void AlignMount();
    void ApplyFootIkWeight();
    void MirrorAnimatorState(int32_t kind, int32_t stateHash, bool crossFade, float time);
    void OnAnimationEvent(int32_t code);

    // The hand-over both mount sections share: the default player becomes
    // player 0 where the one it stands in for was (offsets and track
    // distance), which is kept in saved; with no player 0, or the stand-in
    // already riding, saved keeps what it held.  Answers the stand-in.
    static Ref<Player> HandOver(Ref<GameSessionState> session, Ref<Character>* saved);
    // Gives the saved player back when the stand-in rides, its pivot at rest.
    static void GiveBack(Ref<GameSessionState> session, Ref<Character> saved);
    // Ride mode 3 and the feet on the mount's targets, the hands free.
    static void MountStandIn(Ref<Player> standIn, Ref<ZeruzEngine::Transform> leftFoot, Ref<ZeruzEngine::Transform> rightFoot);
    // The mount repeats the rider model's parameters (only while its
    // Animator runs).
    static void MirrorParameters(Ref<Character> rider, Ref<ZeruzEngine::Animator> mount);
    // The mount repeats the rider's states of kinds 0, 6 and 7.
    static void MirrorState(Ref<ZeruzEngine::Animator> mount, int32_t kind, int32_t stateHash, bool crossFade, float time);
    // The mount onto the rider's body pose.
    static void PlaceOnBody(Ref<ZeruzEngine::Transform> mount, Ref<Character> rider);
    // The stand-in takes the pose offsets of the player it stands in for,
    // while it rides for one.
    static void CopyPivot(Ref<GameSessionState> session, Ref<Character> saved);
    // The solver of the rider model's IK, null without one.
    static Ref<IKKit::BipedSolver> SolverOf(Ref<Character> c);
    ZERUZ_CLASS(SwapMountRideActor, LevelActor, "Game.dll", "Game", "SwapMountRideActor");

private:
    bool MountAnimatorRuns();
};

// The same actor under the name the stage's layout gives it.
struct MountSwapActor : SwapMountRideActor
{
    ZERUZ_CLASS(MountSwapActor, SwapMountRideActor, "Game.dll", "Game", "MountSwapActor") {}
};
}  // namespace Game
