/*
 * Drives a scene node through a short life: Bind hands it over, Follow, SetColour and SetDuration
 * are optional, Step runs once a tick until it answers true, and Release destroys the node and
 * empties the object for reuse. The finished flag links these calls: once it is set, Step does
 * nothing more until another node is bound.
 */
#include "game/actors/AttachedEffect.h"

#include "game/flow/GameSessionState.h"
#include "game/scene/SceneNode.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

void AttachedEffect::Ctor()
{
    m_vOffset = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_bFollowing = m_bFinished = false;
    m_fDuration = kNoEnd;
    m_fElapsed = 0.0f;
}

void AttachedEffect::Bind(Ref<SceneNode> node)
{
    // A null node starts out finished, so Step returns before touching it. The clock, target and
    // duration are not reset here; Ctor and Release do that.
    m_hNode = node;
    m_bFinished = node == nullptr;
}

void AttachedEffect::Follow(Ref<Z::Transform> target, Z::Vector3 offset)
{
    if (m_bFollowing || target == nullptr)
        return;
    m_hTarget = target;
    m_vOffset = offset;
    m_bFollowing = true;
}

void AttachedEffect::SetColour(Z::Color colour)
{
    // The colour is not kept for later, so it has to be set after a node with a renderer is bound.
    if (m_hNode == nullptr || m_hNode->m_hRenderer == nullptr)
        return;
    // The node's own copy: the shared material belongs to every instance.
    if (Ref<Z::Material> material = m_hNode->m_hRenderer->get_material())
        material->SetColor(rt::NewString(kColourProperty), colour);
}

bool AttachedEffect::Step(float dt)
{
    if (m_bFinished)
        return true;
    m_fElapsed += dt;
    // A destroyed object compares equal to null.
    if (m_hNode == nullptr || m_hNode->m_hGameObject == nullptr || (m_bFollowing && m_hTarget == nullptr))
    {
        m_bFinished = true;
        return true;
    }
    // The offset is added along world axes and does not turn with the target.
    if (m_bFollowing)
        m_hNode->m_hTransform->set_position(m_hTarget->get_position() + m_vOffset);
    // Faces the view the way the camera does.
    if (Ref<GameSessionState> session = Services::GetSession(false))
        if (Ref<Z::Transform> pivot = session->GetCameraPivot())
            m_hNode->m_hTransform->set_localRotation(pivot->get_localRotation());
    // Tested after the move, so the last step still places the node. With 0.05 s and steps of 0.02
    // s, the third step (0.06) finishes it; kNoEnd is never reached in practice.
    if (m_fDuration <= m_fElapsed)
        m_bFinished = true;
    return m_bFinished;
}

void AttachedEffect::Release()
{
    m_hTarget = nullptr;
    m_bFollowing = false;
    m_bFinished = true;
    m_fElapsed = 0.0f;
    m_fDuration = kNoEnd;
    // The game object may already be gone, which is one of the ways Step finishes. The node is let
    // go only afterwards, since it leads to the object to destroy.
    if (m_hNode != nullptr && m_hNode->m_hGameObject != nullptr)
        Z::Object::Destroy(m_hNode->m_hGameObject.Get());
    m_hNode = nullptr;
}
}  // namespace Game

void Game::AttachedEffect::rt_Describe(rt::ClassBuilder<AttachedEffect>& b)
{
    b.Ctor<&AttachedEffect::Ctor>()
        .Field("m_hNode", &AttachedEffect::m_hNode)
        .Field("m_hTarget", &AttachedEffect::m_hTarget)
        .Field("m_vOffset", &AttachedEffect::m_vOffset)
        .Field("m_bFollowing", &AttachedEffect::m_bFollowing)
        .Field("m_bFinished", &AttachedEffect::m_bFinished)
        .Field("m_fDuration", &AttachedEffect::m_fDuration)
        .Field("m_fElapsed", &AttachedEffect::m_fElapsed);
}

ZERUZ_REGISTER(Game::AttachedEffect)
