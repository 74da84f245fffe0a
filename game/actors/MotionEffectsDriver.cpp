#include "game/actors/MotionEffectsDriver.h"

#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"

namespace Game
{
namespace Z = ZeruzEngine;

void MotionEffectsDriver::OnSetup()
{
    // The renderers are sorted into their groups once, as the level is
    // built, so the first frame's lights reach every group.
    if (Z::Object::op_Implicit(m_hEffects.Get()))
        m_hEffects->Setup();
}

void MotionEffectsDriver::OnSeek()
{
    // Every start and restart seeks: the model comes back shown, idle and
    // with its emitters emptied, whatever the run before left.
    if (Z::Object::op_Implicit(m_hEffects.Get()))
        m_hEffects->ResetPose();
}

void MotionEffectsDriver::OnLevelReset(bool)
{
    // A stopped level (its end, or a failed run before its restart) shows
    // no model until the next seek poses it again.
    if (Z::Object::op_Implicit(m_hEffects.Get()))
        m_hEffects->Hide();
}

void MotionEffectsDriver::TickAfterPlayers(float dt, float)
{
    // After the players' step, so the effects follow this frame's motion.
    if (!Z::Object::op_Implicit(m_hEffects.Get()) || m_hRunner == nullptr)
        return;
    const float level = Z::Object::op_Implicit(m_hEmitter.Get()) ? m_hEmitter->get_volume() : 0.0f;
    m_hEffects->UpdateLights(m_hRunner->m_hFxSettings, level);
    // The blocks carry this frame's lights to the renderers at once; the
    // level's own block refresh runs only on the level's main actor.
    m_hEffects->ApplyBlocks();
    m_hEffects->UpdateParticles(GetSession()->GetPlayerByIndex(0), dt);
}
}  // namespace Game

void Game::MotionEffectsDriver::rt_Describe(rt::ClassBuilder<MotionEffectsDriver>& b)
{
    using A = MotionEffectsDriver;
    b.Field("m_hEffects", &A::m_hEffects).Field("m_hEmitter", &A::m_hEmitter);
}

ZERUZ_REGISTER(Game::MotionEffectsDriver)
