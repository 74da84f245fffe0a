#include "game/encounters/RandomStartAnimator.h"

#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"

namespace Game
{
namespace Z = ZeruzEngine;

void RandomStartAnimator::Ctor()
{
    m_fMinSpeed = 1.0f;
    m_fMaxSpeed = 1.0f;
}

void RandomStartAnimator::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    Randomize();
}

void RandomStartAnimator::Randomize()
{
    Ref<Z::Animator> animator = GetComponent<Z::Animator>();
    if (animator == nullptr)
        return;
    const Z::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(0);
    // Drawn in seconds, passed as a normalized time: a state longer than a
    // second may start past its first cycle.
    animator->Play(state.get_fullPathHash(), 0, Z::Random::Range(0.0f, state.get_length()));
    animator->set_speed(Z::Random::Range(m_fMinSpeed, m_fMaxSpeed));
}
}  // namespace Game

void Game::RandomStartAnimator::rt_Describe(rt::ClassBuilder<RandomStartAnimator>& b)
{
    b.Ctor<&RandomStartAnimator::Ctor>()
        .Field("m_fMinSpeed", &RandomStartAnimator::m_fMinSpeed)
        .Field("m_fMaxSpeed", &RandomStartAnimator::m_fMaxSpeed)
        .Method<&RandomStartAnimator::Randomize>("Randomize");
}

ZERUZ_REGISTER(Game::RandomStartAnimator)
ZERUZ_REGISTER(Game::EmptySceneryData)
ZERUZ_REGISTER(Game::SingleValueComponent)
