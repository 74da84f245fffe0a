// A component of a level's root listing prefabs to pool before the level
// starts.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
struct PoolPreloadEntry : System::Object
{
    Ref<ZeruzEngine::GameObject> m_hPrefab;
    int32_t m_count;
    ZERUZ_CLASS(PoolPreloadEntry, System::Object, "Game.dll", "Game", "PoolPreloadEntry")
    {
        b.Field("m_hPrefab", &PoolPreloadEntry::m_hPrefab).Field("m_count", &PoolPreloadEntry::m_count).Flags(rt::kClassSerializable);
    }
};

struct PoolPreloadList : ZeruzEngine::MonoBehaviour
{
    Ref<List<Ref<PoolPreloadEntry>>> m_entries;

    // A pool under the prefab's name for every entry with a prefab and a
    // count other than 0.
    void RegisterAll();
    ZERUZ_CLASS(PoolPreloadList, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "PoolPreloadList")
    {
        b.Field("m_entries", &PoolPreloadList::m_entries).Method<&PoolPreloadList::RegisterAll>("RegisterAll");
    }
};
}  // namespace Game
