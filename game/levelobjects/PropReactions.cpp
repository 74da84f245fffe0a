/*
 * Loads the reaction curves, resets the two records they feed, and describes all three types to
 * the runtime. Find fetches the curves from their tunables prefab. The camera and player records
 * are plain accumulators, so both Clear methods put every field back to zero before a new frame's
 * sums start.
 */
#include "game/levelobjects/PropReactions.h"

#include "game/scene/SceneUtil.h"

namespace Game
{
Ref<PropReactionTunables> PropReactionTunables::Find()
{
    return rt::Cast<PropReactionTunables>(SceneUtil::GetPrefabComponent(rt::NewString(kPrefab), rt::NewString(kComponent)));
}

// Props add to the displacement, so without this call last frame's amount would stay in and the
// sum would grow frame by frame.
void CameraReaction::Clear()
{
    m_fDisplaceAmount = 0.0f;
    m_fDisplacePhase = 0.0f;
    m_iModeA = 0;
    m_iModeB = 0;
}

// The scale fields are offsets, not factors, so "no change" is 0 here and not 1.
void PlayerReaction::Clear()
{
    m_fScaleX = 0.0f;
    m_fScaleY = 0.0f;
    m_fScaleZ = 0.0f;
    m_fDisplace = 0.0f;
    m_iModeA = 0;
    m_iModeB = 0;
}
}  // namespace Game

// Each name is paired by hand with its member. A swapped pair still compiles, since all twelve
// members have the same type, but would bind a curve to the wrong slot.
void Game::PropReactionTunables::rt_Describe(rt::ClassBuilder<PropReactionTunables>& b)
{
    b.Field("CameraDisplace", &PropReactionTunables::CameraDisplace)
        .Field("PlayerInput", &PropReactionTunables::PlayerInput)
        .Field("PlayerDisplace", &PropReactionTunables::PlayerDisplace)
        .Field("PlayerScaleX", &PropReactionTunables::PlayerScaleX)
        .Field("PlayerScaleY", &PropReactionTunables::PlayerScaleY)
        .Field("PlayerScaleZ", &PropReactionTunables::PlayerScaleZ)
        .Field("SportCarCameraDisplace", &PropReactionTunables::SportCarCameraDisplace)
        .Field("SportCarPlayerInput", &PropReactionTunables::SportCarPlayerInput)
        .Field("SportCarPlayerDisplace", &PropReactionTunables::SportCarPlayerDisplace)
        .Field("SportCarPlayerScaleX", &PropReactionTunables::SportCarPlayerScaleX)
        .Field("SportCarPlayerScaleY", &PropReactionTunables::SportCarPlayerScaleY)
        .Field("SportCarPlayerScaleZ", &PropReactionTunables::SportCarPlayerScaleZ);
}

void Game::CameraReaction::rt_Describe(rt::ClassBuilder<CameraReaction>& b)
{
    b.Field("m_fDisplaceAmount", &CameraReaction::m_fDisplaceAmount)
        .Field("m_fDisplacePhase", &CameraReaction::m_fDisplacePhase)
        .Field("m_iModeA", &CameraReaction::m_iModeA)
        .Field("m_iModeB", &CameraReaction::m_iModeB);
}

void Game::PlayerReaction::rt_Describe(rt::ClassBuilder<PlayerReaction>& b)
{
    b.Field("m_fScaleX", &PlayerReaction::m_fScaleX)
        .Field("m_fScaleY", &PlayerReaction::m_fScaleY)
        .Field("m_fScaleZ", &PlayerReaction::m_fScaleZ)
        .Field("m_fDisplace", &PlayerReaction::m_fDisplace)
        .Field("m_iModeA", &PlayerReaction::m_iModeA)
        .Field("m_iModeB", &PlayerReaction::m_iModeB);
}

ZERUZ_REGISTER(Game::PropReactionTunables)
ZERUZ_REGISTER(Game::CameraReaction)
ZERUZ_REGISTER(Game::PlayerReaction)
