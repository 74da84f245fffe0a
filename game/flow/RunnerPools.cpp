// What the level runner does with the pooled objects and scene nodes its
// spawned objects hand back.
#include "game/actors/LevelActor.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/SceneNode.h"
#include "game/services/PrefabPool.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
void LevelRunner::DetachProp(Ref<ZeruzEngine::GameObject> prop)
{
    if (m_hLevelComponent != nullptr)
        m_hLevelComponent->OnPropDetached(prop);
    prop->SetActive(false);
}

void LevelRunner::RemoveTransientNode(Ref<SceneNode> node)
{
    NodePool::ReleaseNode(node);
}
}  // namespace Game
