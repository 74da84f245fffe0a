// What the level runner does with the pooled objects and scene nodes its
// spawned objects hand back.
#include "game/actors/LevelActor.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/RunnerLists.h"
#include "game/scoring/PoolPreloadList.h"
#include "game/scene/SceneNode.h"
#include "game/services/PrefabPool.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
// The level component hears of the prop before it is switched off, so its handler is called ahead
// of the deactivation made here. A runner without a level component just switches the prop off.
void LevelRunner::DetachProp(Ref<ZeruzEngine::GameObject> prop)
{
    if (m_hLevelComponent != nullptr)
        m_hLevelComponent->OnPropDetached(prop);
    prop->SetActive(false);
}

namespace RunnerLists
{
// Asks for one pool per usable entry, passing the prefab's own name along with the prefab and its
// count. An object without the list, or a list without entries, asks for none.
void CreateDeclaredPools(ZeruzEngine::GameObject* runnerObject)
{
    Ref<PoolPreloadList> declared = runnerObject->GetComponent<PoolPreloadList>();
    if (declared == nullptr || declared->m_entries == nullptr)
        return;
    for (int32_t i = 0; i < declared->m_entries->get_Count(); ++i)
    {
        PoolPreloadEntry* e = declared->m_entries->get_Item(i).Get();
        if (e == nullptr || e->m_count == 0 || e->m_hPrefab == nullptr)
            continue;
        PrefabPool::EnsureLevelPool(e->m_hPrefab->get_name(), e->m_hPrefab, e->m_count);
    }
}
}  // namespace RunnerLists

void LevelRunner::RemoveTransientNode(Ref<SceneNode> node)
{
    NodePool::ReleaseNode(node);
}
}  // namespace Game
