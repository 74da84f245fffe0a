#include "game/actors/SpawnedEffectBehaviour.h"

#include "game/scene/SceneNode.h"

namespace Game
{
void SpawnedEffectBehaviour::Release()
{
    OnRelease();
    if (Ref<SceneNode> node = m_hNode; node != nullptr)
    {
        m_hNode = nullptr;
        node->Destroy();
    }
}
}  // namespace Game

void Game::SpawnedEffectBehaviour::rt_Describe(rt::ClassBuilder<SpawnedEffectBehaviour>& b)
{
    b.Field("m_bFinished", &SpawnedEffectBehaviour::m_bFinished, rt::kFieldNotSerialized)
        .Field("m_hNode", &SpawnedEffectBehaviour::m_hNode, rt::kFieldNotSerialized)
        .Method<&SpawnedEffectBehaviour::OnRelease>("OnRelease", rt::kMethodPublic | rt::kMethodVirtual)
        .Method<&SpawnedEffectBehaviour::Release>("Release");
}

ZERUZ_REGISTER(Game::SpawnedEffectBehaviour)
