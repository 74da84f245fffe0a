// Animated scenery that should not move in step with its copies: at level
// start its Animator's current state restarts at a random point with a
// random speed.
#pragma once

#include "game/levelobjects/LevelObject.h"

namespace Game
{
struct RandomStartAnimator : LevelObject
{
    float m_fMinSpeed;
    float m_fMaxSpeed;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    // Without an Animator on the object there is nothing to randomise.
    void Randomize();
    ZERUZ_CLASS(RandomStartAnimator, LevelObject, "Game.dll", "Game", "RandomStartAnimator");
};

// A data-less class placed beside it in scenes.
struct EmptySceneryData : System::Object
{
    ZERUZ_CLASS(EmptySceneryData, System::Object, "Game.dll", "Game", "EmptySceneryData") {}
};

// One float of level data, read by nothing at run time.
struct SingleValueComponent : ZeruzEngine::MonoBehaviour
{
    float m_fValue;

    void Ctor() { m_fValue = 1.0f; }
    ZERUZ_CLASS(SingleValueComponent, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "SingleValueComponent")
    {
        b.Ctor<&SingleValueComponent::Ctor>().Field("m_fValue", &SingleValueComponent::m_fValue);
    }
};
}  // namespace Game
