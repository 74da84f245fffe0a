// Instance pools of prefabs, registered by name: each holds the prefab and
// the inactive instances made for it when it was registered or returned to
// it; and the pool of scene nodes that wrap pooled objects.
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
    // Parks the copy, inactive, in the pool at the index; an index no pool
    // has destroys it.  Index -1 (the copy's pool not recorded) returns
    // false and leaves the copy alone.
    static bool ReturnInstance(Ref<ZeruzEngine::GameObject> copy, int32_t index);
    ZERUZ_CLASS(PrefabPool, System::Object, "Game.dll", "Game", "PrefabPool");
};
struct SceneNode;

// Scene nodes marked as the node pool's, free and handed out.
struct NodePool : System::Object
{
    static inline Ref<List<Ref<SceneNode>>> s_hFreeNodes;
    static inline Ref<List<Ref<SceneNode>>> s_hUsedNodes;

    static void AddFreeNodes(int32_t count);
    // A free node (four more made when none is free), recorded as in use.
    static Ref<SceneNode> TakeNode();
    // Reset, then free again.
    static void ReleaseNode(Ref<SceneNode> node);
    static int32_t GetFreeCount();
    static int32_t GetUsedCount();
    ZERUZ_CLASS(NodePool, System::Object, "Game.dll", "Game", "NodePool");
};
}  // namespace Game
