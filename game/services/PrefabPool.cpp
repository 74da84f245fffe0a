#include "game/services/PrefabPool.h"

#include "game/scene/SceneNode.h"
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

void EnsureNodeLists()
{
    if (NodePool::s_hFreeNodes == nullptr)
    {
        NodePool::s_hFreeNodes = rt::New<List<Ref<SceneNode>>>(128);
        NodePool::s_hUsedNodes = rt::New<List<Ref<SceneNode>>>(128);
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
bool PrefabPool::ReturnInstance(Ref<Z::GameObject> copy, int32_t index)
{
    if (index == -1)
        return false;
    EnsurePools();
    Ref<PrefabInstancePool> pool = index >= 0 && index < s_hPools->get_Count() ? s_hPools->get_Item(index) : nullptr;
    if (copy == nullptr)
        return true;
    if (pool == nullptr)
    {
        Z::Object::Destroy(copy.Get());
        return true;
    }
    copy->SetActive(false);
    pool->m_hInstances->Add(copy);
    return true;
}

void NodePool::AddFreeNodes(int32_t count)
{
    EnsureNodeLists();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<SceneNode> node = rt::New<SceneNode>();
        node->m_pooled = true;
        s_hFreeNodes->Add(node);
    }
}

Ref<SceneNode> NodePool::TakeNode()
{
    EnsureNodeLists();
    if (s_hFreeNodes->get_Count() == 0)
        AddFreeNodes(4);
    Ref<SceneNode> node = PoolDetail::PopLast(s_hFreeNodes.Get());
    s_hUsedNodes->Add(node);
    return node;
}

void NodePool::ReleaseNode(Ref<SceneNode> node)
{
    EnsureNodeLists();
    node->Reset();
    s_hFreeNodes->Add(node);
    const int32_t used = PoolDetail::IndexOf(s_hUsedNodes.Get(), node);
    if (used >= 0)
        s_hUsedNodes->RemoveAt(used);
}

int32_t NodePool::GetFreeCount()
{
    EnsureNodeLists();
    return s_hFreeNodes->get_Count();
}

int32_t NodePool::GetUsedCount()
{
    EnsureNodeLists();
    return s_hUsedNodes->get_Count();
}
}  // namespace Game

void Game::PrefabInstancePool::rt_Describe(rt::ClassBuilder<PrefabInstancePool>& b)
{
    b.Field("m_hName", &PrefabInstancePool::m_hName)
        .Field("m_hPrefab", &PrefabInstancePool::m_hPrefab)
        .Field("m_hInstances", &PrefabInstancePool::m_hInstances);
}

void Game::PrefabPool::rt_Describe(rt::ClassBuilder<PrefabPool>&) {}

void Game::NodePool::rt_Describe(rt::ClassBuilder<NodePool>& b)
{
    b.StaticField("s_hFreeNodes", &NodePool::s_hFreeNodes).StaticField("s_hUsedNodes", &NodePool::s_hUsedNodes);
}

ZERUZ_REGISTER(Game::PrefabInstancePool)
ZERUZ_REGISTER(Game::PrefabPool)
ZERUZ_REGISTER(Game::NodePool)
