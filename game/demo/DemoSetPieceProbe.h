// A probe of a song level's set pieces, under the level's root beside them:
// each frame the runner ticks it last, it logs what the set pieces did to
// the level since the frame before, so a headless run shows them acting
// under the flow: the counts of the level's cues they fire, player 0's
// body offset, the players' blend weights and rig loop volumes, the rig
// effect's target, the game camera's pulse inputs, the ridden model's
// motion effects, and once, the command buffers the drawn camera runs after
// everything else.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "game/actors/MotionEffects.h"

namespace Game
{
// Every line it logs starts with this.
inline constexpr const char kDemoSetPieceLogPrefix[] = "[SetPieces] ";

struct DemoSetPieceProbe : LevelActor
{
    static constexpr int32_t kCues = 4;
    static constexpr int32_t kCueIds[kCues] = {13, 20, 21, 200};
    static constexpr int32_t kPlayers = 6;

    // The values last logged; NaN before the first.
    int32_t m_iCueCounts[kCues];
    float m_fWeights[kPlayers];
    float m_fWeightsB[kPlayers];
    float m_fLoops[kPlayers];
    float m_fBodies[kPlayers];
    bool m_bCameraLogged;
    bool m_bPlayersLogged;
    // The ridden model's motion effects beside the track, logged every
    // frame when the level has them.
    Ref<MotionEffects> m_hMotionEffects;

    void Ctor();
    void OnSeek() override;
    void OnLevelReset(bool deactivating) override;
    void TickLast(float dt, float levelTime) override;
    ZERUZ_CLASS(DemoSetPieceProbe, LevelActor, "Game.dll", "Game", "DemoSetPieceProbe");

private:
    void LogCamera();
    void LogCues(int32_t frame, float levelTime);
    void LogPlayers(int32_t frame, float levelTime);
    void LogMotion(int32_t frame, float levelTime);
    void LogMotionState(const char* when);
};
}  // namespace Game
