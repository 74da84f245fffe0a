/*
 * Walks a level's preload entries and asks PrefabPool for a pool under each usable prefab's name;
 * a null list counts as empty, and unusable entries are passed over.
 */
#include "game/scoring/PoolPreloadList.h"

#include "game/services/PrefabPool.h"

namespace Game
{
void PoolPreloadList::RegisterAll()
{
    if (m_entries == nullptr)
        return;
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
    {
        PoolPreloadEntry* e = m_entries->get_Item(i).Get();
        if (e == nullptr || e->m_count == 0 || e->m_hPrefab == nullptr)
            continue;
        PrefabPool::GetOrRegister(e->m_hPrefab->get_name(), e->m_hPrefab, e->m_count);
    }
}
}  // namespace Game

ZERUZ_REGISTER(Game::PoolPreloadEntry)
ZERUZ_REGISTER(Game::PoolPreloadList)
