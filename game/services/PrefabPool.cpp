#include "game/services/PrefabPool.h"

#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
void EnsurePools()
{
    if (PrefabPool::s_hPools == nullptr)
    {
        PrefabPool::s_hPools = rt::New<List<Ref<PrefabInstancePool>>>();
        PrefabPool::s_hIndexByName = rt::New<Dictionary<Ref<System::String>, int32_t>>();
    }
}
}  // namespace

int32_t PrefabPool::GetOrRegister(Ref<System::String> name, Ref<Z::GameObject> prefab, int32_t count)
{
    EnsurePools();
    int32_t index = -1;
    if (s_hIndexByName->TryGetValue(name, &index))
        return index;
    Ref<PrefabInstancePool> pool = rt::New<PrefabInstancePool>();
    pool->m_hName = name;
    pool->m_hPrefab = prefab;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Z::GameObject> instance = Z::Api::Cast<Z::GameObject>(Z::Object::Instantiate(prefab.Get()).Get());
        instance->SetActive(false);
        pool->m_hInstances->Add(instance);
    }
    index = s_hPools->get_Count();
    s_hPools->Add(pool);
    s_hIndexByName->Add(name, index);
    return index;
}

int32_t PrefabPool::GetPoolCount()
{
    EnsurePools();
    return s_hPools->get_Count();
}

Ref<PrefabInstancePool> PrefabPool::GetPool(int32_t index)
{
    EnsurePools();
    return s_hPools->get_Item(index);
}
}  // namespace Game

void Game::PrefabInstancePool::rt_Describe(rt::ClassBuilder<PrefabInstancePool>& b)
{
    b.Field("m_hName", &PrefabInstancePool::m_hName)
        .Field("m_hPrefab", &PrefabInstancePool::m_hPrefab)
        .Field("m_hInstances", &PrefabInstancePool::m_hInstances);
}

void Game::PrefabPool::rt_Describe(rt::ClassBuilder<PrefabPool>&) {}

ZERUZ_REGISTER(Game::PrefabInstancePool)
ZERUZ_REGISTER(Game::PrefabPool)
