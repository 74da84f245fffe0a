/*
 * Sets scenery animators and player 0's second animator to match the level time a seek ends on,
 * then switches pose parts and rig volume by frame number on each tick. Init has to come before
 * Reset, because it gathers the child animators that Reset walks. The ticks keep no state of their
 * own, so what they do follows from the level time alone.
 */
#include "game/character/PlayerAnimDriver.h"

#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/FrameTime.h"
#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Hashed once, on first use.
struct AnimDriverStates
{
    int32_t child = PlayerAnimDriver::AnimatorHash(PlayerAnimDriver::kChildState);
    int32_t early = PlayerAnimDriver::AnimatorHash(PlayerAnimDriver::kEarlyState);
    int32_t late = PlayerAnimDriver::AnimatorHash(PlayerAnimDriver::kLateState);
};
const AnimDriverStates& AnimDriverHashes()
{
    // A local static is built at the first call, so the strings for hashing are not made during
    // program start-up.
    static const AnimDriverStates s;
    return s;
}
}  // namespace

void PlayerAnimDriver::Init(Ref<LevelRunner> runner)
{
    LevelActor::Init(runner);
    m_hChildAnimators = m_hAnimRoot->get_gameObject()->GetComponentsInChildren<Z::Animator>(true);
}

void PlayerAnimDriver::OnSeekCompleted()
{
    LevelActor::OnSeekCompleted();
    Reset(m_hRunner->GetLevelTime(false));
}

void PlayerAnimDriver::Reset(float levelTime)
{
    const int32_t f = FrameTime::ToFrames(levelTime);
    // The scenery runs out of step so that the group never moves as one.
    for (int32_t i = 0; i < m_hChildAnimators->get_Length(); ++i)
        m_hChildAnimators->data()[i]->Play(AnimDriverHashes().child, 0, Z::Random::Range(0.0f, 1.0f));
    Ref<Z::Animator> second = GetSession()->GetPlayerByIndex(0)->GetModel()->m_hSecondAnimator;
    // The early state is entered levelTime seconds in, so a seek to its middle lands in its
    // middle. From frame 850 the late state starts at its beginning, whatever the time.
    if (f < kLateStateFrame)
        second->PlayInFixedTime(AnimDriverHashes().early, 0, levelTime);
    else
        second->Play(AnimDriverHashes().late, 0, 0.0f);
}

void PlayerAnimDriver::Tick(float, float levelTime)
{
    TickFrame(levelTime);
}

void PlayerAnimDriver::TickFrame(float levelTime)
{
    const int32_t f = FrameTime::ToFrames(levelTime);
    Ref<GameSessionState> session = GetSession();
    // Both ends count: with the default start, frames 500 to 849 switch the parts on. Repeating it
    // on each tick also covers a level started inside the window.
    if (f >= m_iPartsFrame && f <= kPartsEndFrame)
    {
        Ref<CharacterModel> model = session->GetPlayerByIndex(0)->GetModel();
        model->m_hPosePartA->SetActive(true);
        model->m_hPosePartB->SetActive(true);
    }
    session->GetPlayerByIndex(kPartnerSlot)->SetRigLoopVolume(f < kRigQuietFrame ? 1.0f : 0.0f);
}
}  // namespace Game

void Game::PlayerAnimDriver::rt_Describe(rt::ClassBuilder<PlayerAnimDriver>& b)
{
    b.Ctor<&PlayerAnimDriver::Ctor>()
        .Field("m_hAnimRoot", &PlayerAnimDriver::m_hAnimRoot)
        .Field("m_iPartsFrame", &PlayerAnimDriver::m_iPartsFrame)
        .Field("m_hChildAnimators", &PlayerAnimDriver::m_hChildAnimators, rt::kFieldPrivate);
}

ZERUZ_REGISTER(Game::PlayerAnimDriver)
