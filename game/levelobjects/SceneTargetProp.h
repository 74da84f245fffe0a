// A pointer target that is a scene object itself: no instance, trigger or
// animation; it becomes targetable at its activation time and reports
// being held and collected through the prop's events.
#pragma once
#include "game/levelobjects/LevelProp.h"

namespace Game
{
struct SceneTargetProp : LevelProp
{
    alignas(8) bool m_bActive;
    float m_fActivateTime;

    void Ctor() { LevelProp::Ctor(); }
    void Ctor(Ref<ZeruzEngine::GameObject> placeholder, Ref<LevelRunner> runner, bool flagA, bool flagB, float activateTime);
    void Reset() override;
    bool IsTargetable() override;
    // The base's SetHeld serves: releasing the pointer leaves the target
    // held until a reset.
    void Collect() override;
    bool Update(float delta, float levelTime) override;
    ZERUZ_CLASS(SceneTargetProp, LevelProp, "Game.dll", "Game", "SceneTargetProp");
};
}  // namespace Game
