/*
 * Runs a target whose visible object is the scene's own placeholder. Update derives the active
 * flag from the level time, IsTargetable combines it with the placeholder's state and the
 * collected flag, and Collect marks the target and fires the event. Reset clears the state of a
 * run but keeps the activation time, so the same target can be played again.
 */
#include "game/levelobjects/SceneTargetProp.h"

#include "game/flow/GameSessionState.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

void SceneTargetProp::Ctor(Ref<Z::GameObject> placeholder, Ref<LevelRunner> runner, bool flagA, bool flagB, float activateTime)
{
    LevelProp::Ctor();
    m_iKind = 2;
    m_bTargetFlagA = flagA;
    m_bTargetFlagB = flagB;
    m_fActivateTime = activateTime;
    m_hRunner = runner;
    m_hPlaceholder = SceneUtils()->WrapGameObject(placeholder);
    m_hParentTransform = placeholder->get_transform()->get_parent();
    // Runs last, so the state of a new target is the same as after any later reset.
    Reset();
}

void SceneTargetProp::Reset()
{
    m_bActive = false;
    m_bHeld = false;
    m_fHoldTime = 0.0f;
    m_bCollected = false;
    m_fCollectTime = 0.0f;
}

namespace
{
bool PlaceholderLive(SceneNode* node)
{
    return node != nullptr && node->m_hGameObject != nullptr && node->m_hGameObject->get_activeInHierarchy();
}
}  // namespace

bool SceneTargetProp::IsTargetable()
{
    return PlaceholderLive(m_hPlaceholder.Get()) && m_bActive && !m_bCollected;
}

void SceneTargetProp::Collect()
{
    if (m_bSuppressCollect || m_bCollected)
        return;
    // Set before the event fires, so a handler that calls Collect again returns at the check
    // above. A recollectable target stays uncollected and fires on each call.
    m_bCollected = !m_bRecollectable;
    FireCollected();
}

bool SceneTargetProp::Update(float, float levelTime)
{
    // An inactive placeholder freezes both m_bActive and the hold time.
    if (!PlaceholderLive(m_hPlaceholder.Get()))
        return true;
    // Recomputed each frame, so a seek back before the time deactivates it.
    m_bActive = levelTime >= m_fActivateTime;
    // Hold time counts unscaled time, so slowing the game does not stretch it. It grows only while
    // the target could be collected.
    if (m_bHeld && IsTargetable())
        m_fHoldTime += GameSessionState::GetUnscaledDeltaTime();
    return true;
}
}  // namespace Game

void Game::SceneTargetProp::rt_Describe(rt::ClassBuilder<SceneTargetProp>& b)
{
    constexpr int kState = rt::kFieldNotSerialized;
    b.Ctor<static_cast<void (SceneTargetProp::*)()>(&SceneTargetProp::Ctor)>()
        .Field("m_bActive", &SceneTargetProp::m_bActive, kState)
        .Field("m_fActivateTime", &SceneTargetProp::m_fActivateTime, kState);
}

ZERUZ_REGISTER(Game::SceneTargetProp)
