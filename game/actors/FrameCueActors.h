// Three small actors of one song that switch the player characters' loop
// volumes, rig layers, model states and character effect at fixed frames.
// Every frame is a class constant; the seek derives each flag from the
// level time, so a restart anywhere matches a run that got there in one go.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"

namespace Game
{
struct Character;

// Unmutes the four players' loops at frame 420 and moves player 0's model
// to its late state after frame 2400; player 0 goes quiet after 3340.
struct LoopCueActor : LevelActor
{
    static constexpr int32_t kLoopsOnFrame = 420;
    static constexpr int32_t kLateStateFrame = 2400;
    static constexpr int32_t kQuietFrame = 3340;
    static constexpr int32_t kPlayers = 4;
    static constexpr int32_t kStateLayer = 1;
    static constexpr const char kEarlyState[] = "CueEarly";
    static constexpr const char kLateState[] = "CueLate";

    bool m_bLoopsMuted;
    bool m_bLateState;

    void Ctor() { m_bLoopsMuted = true, m_bLateState = false; }
    void OnSeek() override { Restart(); }
    void Tick(float dt, float levelTime) override { UpdateLoops(dt, levelTime); }
    void TickLate(float dt, float levelTime) override { UpdateRigLayers(dt, levelTime); }
    void Restart();
    void UpdateLoops(float dt, float levelTime);
    void UpdateRigLayers(float dt, float levelTime);

    ZERUZ_CLASS(LoopCueActor, LevelActor, "Game.dll", "Game", "LoopCueActor");
};

// Keeps player 0's loops on until frame 4431, fading them over 4400..4430,
// and starts player 0's rig effect at frame 1220 unless the run began too
// late (1256 on) for its fade to look right.
struct FxCueActor : LevelActor
{
    static constexpr int32_t kFxFrame = 1220;
    static constexpr int32_t kFxSkipFrame = 1256;
    static constexpr int32_t kFadeStartFrame = 4400;
    static constexpr int32_t kFadeEndFrame = 4430;
    static constexpr int32_t kLoopsOffFrame = 4431;
    static constexpr float kFxDelay = 0.6f;

    bool m_bFxStarted;
    bool m_bFxSkipped;

    void Ctor() { m_bFxStarted = false, m_bFxSkipped = false; }
    void OnSeek() override { Restart(); }
    void Tick(float dt, float levelTime) override { Update(dt, levelTime); }
    void OnSeekCompleted() override { ClearRigLayer(); }
    void Restart();
    void Update(float dt, float levelTime);
    void ClearRigLayer();

    ZERUZ_CLASS(FxCueActor, LevelActor, "Game.dll", "Game", "FxCueActor");
};

// Lowers layer 1 of the rigs of characters 4 and 5 to nothing at every
// start and restart, once the players stand where the seek put them.
struct RigLayerResetActor : LevelActor
{
    static constexpr int32_t kFirstCharacter = 4;
    static constexpr int32_t kSecondCharacter = 5;

    void OnSeek() override { ResetRigLayers(); }
    void ResetRigLayers();

    ZERUZ_CLASS(RigLayerResetActor, LevelActor, "Game.dll", "Game", "RigLayerResetActor") {}
};
}  // namespace Game
