// Instance pools of prefabs, registered by name: each holds the prefab and
// the inactive instances made for it when it was registered.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct PrefabInstancePool : System::Object
{
    Ref<System::String> m_hName;
    Ref<ZeruzEngine::GameObject> m_hPrefab;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hInstances;
    void Ctor() { m_hInstances = rt::New<List<Ref<ZeruzEngine::GameObject>>>(); }
    ZERUZ_CLASS(PrefabInstancePool, System::Object, "Game.dll", "Game", "PrefabInstancePool");
};

struct PrefabPool : System::Object
{
    static inline Ref<List<Ref<PrefabInstancePool>>> s_hPools;
    static inline Ref<Dictionary<Ref<System::String>, int32_t>> s_hIndexByName;

    // The index of the pool registered under the name; a new pool of
    // count instances of the prefab is registered first when there is none.
    static int32_t GetOrRegister(Ref<System::String> name, Ref<ZeruzEngine::GameObject> prefab, int32_t count);
    static int32_t GetPoolCount();
    static Ref<PrefabInstancePool> GetPool(int32_t index);
    ZERUZ_CLASS(PrefabPool, System::Object, "Game.dll", "Game", "PrefabPool");
};
}  // namespace Game
