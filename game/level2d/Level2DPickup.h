// The collectable pickups of the 2D mode (kinds 1, 8 and 11): they show at
// their start, drift while their main animation loops on the beat, and
// when the figure touches them they fly into it over their collect
// animation and then report themselves to the scoring, once.
#pragma once
#include <cstdint>

#include "game/level2d/Level2DElement.h"

namespace Game
{
struct Level2DPickup : Level2DElement
{
    static constexpr const char kRootNodeName[] = "Level2DElement";
    static constexpr int32_t kCollectPhase = 3;

    // Order number of a kind-8 pickup, reported with its score event.
    // Aligned past the base, whose tail the runtime does not let fields share.
    alignas(8) int32_t m_iSequenceIndex;

    void Ctor();
    void Setup(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, Ref<Level2DController> controller) override;
    void Update(float dt, float levelTime) override;
    bool TouchedBy(Ref<Level2DElement> other) override;
    bool IsCollectable();
    void SetSequenceIndex(int32_t index) { m_iSequenceIndex = index; }
    // How far into the leave and the intro a touch still and already counts.
    float GetHidingCollectCutoff();
    float GetSpawningCollectCutoff();

    ZERUZ_CLASS(Level2DPickup, Level2DElement, "Game.dll", "Game", "Level2DPickup");

private:
    void StepCollect(float dt);
    void StepLeave(float dt);
    void StepIntro(float levelTime);
    void StepMain(float dt);
    void Face();
    void Report();
};
}  // namespace Game
