// The level actor that owns a ridden model's motion effects: each frame it
// gives them the level's render settings with its emitter's level, then
// player 0's motion.  It puts the model in its idle pose whenever a run
// starts or restarts, and hides it when the level stops.
#pragma once
#include "game/actors/LevelActor.h"
#include "game/actors/MotionEffects.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"

namespace Game
{
struct MotionEffectsDriver : LevelActor
{
    Ref<MotionEffects> m_hEffects;
    // The model's sound; its volume is the level the second light group
    // tracks.
    Ref<ZeruzEngine::AudioSource> m_hEmitter;

    void OnSetup() override;
    void OnSeek() override;
    void OnLevelReset(bool deactivating) override;
    void TickAfterPlayers(float dt, float levelTime) override;
    ZERUZ_CLASS(MotionEffectsDriver, LevelActor, "Game.dll", "Game", "MotionEffectsDriver");
};
}  // namespace Game
