/*
 * Steps and releases the effects spawned for a session. Update adds up time, places and turns the
 * effect, and raises the finished flag; Release then runs OnRelease and lets the scene node go.
 * OnRelease puts the run state back, so an instance that is used again starts from zero.
 */
#include "game/actors/SpawnedEffectBehaviour.h"

#include "game/flow/GameSessionState.h"
#include "game/scene/SceneNode.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
void SpawnedEffectBehaviour::Release()
{
    OnRelease();
    if (Ref<SceneNode> node = m_hNode; node != nullptr)
    {
        // Forgotten before Destroy, so a release that comes in during the call finds no node.
        // OnRelease above runs on a repeated release as well.
        m_hNode = nullptr;
        node->Destroy();
    }
}

// Time is added before the test: with a duration of 0.5 and steps of 0.2, the third step (0.6)
// finishes it. The followed object's world position is written as a local position, so the two
// match only under a parent that adds no transform.
void AttachedEffectBehaviour::Update(float dt)
{
    m_fElapsed += dt;
    // A destroyed followed object compares equal to null: the effect stays.
    if (m_bFollow && m_hFollowed != nullptr)
        get_transform()->set_localPosition(m_hFollowed->get_position());
    if (Ref<GameSessionState> session = Services::GetSession(false))
        if (Ref<ZeruzEngine::Transform> pivot = session->GetCameraPivot())
            get_transform()->set_localRotation(pivot->get_localRotation());
    if (m_fDuration <= m_fElapsed)
        Finish();
}

void AttachedEffectBehaviour::OnRelease()
{
    // A flag left set would report the next use finished before its first step. The duration is
    // the prefab's own value and stays.
    ClearFinished();
    m_fElapsed = 0.0f;
    m_bFollow = false;
    m_hFollowed = nullptr;
}
}  // namespace Game

void Game::SpawnedEffectBehaviour::rt_Describe(rt::ClassBuilder<SpawnedEffectBehaviour>& b)
{
    b.Field("m_bFinished", &SpawnedEffectBehaviour::m_bFinished, rt::kFieldNotSerialized)
        .Field("m_hNode", &SpawnedEffectBehaviour::m_hNode, rt::kFieldNotSerialized)
        .Method<&SpawnedEffectBehaviour::OnRelease>("OnRelease", rt::kMethodPublic | rt::kMethodVirtual)
        .Method<&SpawnedEffectBehaviour::Release>("Release");
}

void Game::AttachedEffectBehaviour::rt_Describe(rt::ClassBuilder<AttachedEffectBehaviour>& b)
{
    b.Field("m_fDuration", &AttachedEffectBehaviour::m_fDuration)
        .Field("m_fElapsed", &AttachedEffectBehaviour::m_fElapsed, rt::kFieldNotSerialized)
        .Field("m_bFollow", &AttachedEffectBehaviour::m_bFollow, rt::kFieldNotSerialized)
        .Field("m_hFollowed", &AttachedEffectBehaviour::m_hFollowed, rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::SpawnedEffectBehaviour)
ZERUZ_REGISTER(Game::AttachedEffectBehaviour)
