// Pools of pre-made prefab copies, found by prefab name: each keeps its
// ready copies parked under a hidden holder kept across scene loads,
// either for the whole run or for the current level; the pool of scene
// nodes that wrap pooled objects; and a list of pooled copies that hands
// its members back when they leave it.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct Animator;
struct Renderer;
}  // namespace ZeruzEngine

namespace Game
{
struct SceneNode;
struct PrefabPool;

using PoolCallback = void (*)(Ref<ZeruzEngine::GameObject> copy);

// The visual state of one animated copy, captured once: what parking
// switches off and restoring gives back.
struct PoolSnapshot : System::Object
{
    Ref<ZeruzEngine::Animator> m_hAnimator;
    Ref<rt::Array<Ref<ZeruzEngine::Renderer>>> m_hRenderers;
    Ref<rt::Array<bool>> m_hRendererEnabled;
    Ref<rt::Array<Ref<ZeruzEngine::GameObject>>> m_hChildren;
    Ref<rt::Array<bool>> m_hChildActive;
    // The game's time-driven effect components under the copy: the game has no class of them, so none.
    Ref<rt::Array<Ref<ZeruzEngine::Behaviour>>> m_hEffects;
    int32_t m_iMode;

    void Ctor(Ref<ZeruzEngine::GameObject> copy, int32_t mode);
    void Park();
    void Restore();
    ZERUZ_CLASS(PoolSnapshot, System::Object, "Game.dll", "Game", "PoolSnapshot");
};

// The class-wide tables of every pool and of the scene-node pool.
struct PoolRegistry : System::Object
{
    static inline Ref<List<Ref<PrefabPool>>> s_hPools;
    static inline Ref<Dictionary<Ref<System::String>, int32_t>> s_hIndexByName;
    static inline Ref<Dictionary<Ref<ZeruzEngine::GameObject>, int32_t>> s_hIndexByInstance;
    static inline Ref<List<Ref<SceneNode>>> s_hFreeNodes;
    static inline Ref<List<Ref<SceneNode>>> s_hUsedNodes;

    static void Ensure();
    static void AddFreeNodes(int32_t count);
    // Destroys every level pool; their names keep their slots.
    static void ClearLevelPools();
    static void CollectTemplates(Ref<List<Ref<ZeruzEngine::GameObject>>> templates);
    ZERUZ_CLASS(PoolRegistry, System::Object, "Game.dll", "Game", "PoolRegistry");
};

struct PrefabPool : System::Object
{
    // Copies made when a taken pool has none left, and for pools made on a
    // first take by name.
    static constexpr int32_t kGrowBy = 4;
    static constexpr int32_t kFirstTakeCount = 8;
    static constexpr const char* kResourcePrefix = "Pooled/";
    static constexpr const char* kReturnMessage = "OnPoolReturn";
    static constexpr const char* kSpawnMessage = "OnPoolSpawn";

    Ref<ZeruzEngine::GameObject> m_hHolder;
    Ref<ZeruzEngine::GameObject> m_hTemplate;
    Ref<System::String> m_hName;
    Ref<System::String> m_hPrefabName;
    PoolCallback m_hOnTake;
    PoolCallback m_hOnReturn;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hFree;
    bool m_bLevelScoped;
    int32_t m_iTotal;
    ZeruzEngine::Vector3 m_vPrefabScale;
    ZeruzEngine::Vector3 m_vPrefabPosition;
    ZeruzEngine::Quaternion m_qPrefabRotation;
    Ref<rt::Array<int32_t>> m_hLayerStates;
    int32_t m_iMode;
    Ref<Dictionary<Ref<ZeruzEngine::GameObject>, Ref<PoolSnapshot>>> m_hSnapshots;

    // The three roots every holder and template hangs under.
    static inline Ref<ZeruzEngine::GameObject> s_hInactiveRoot;
    static inline Ref<ZeruzEngine::GameObject> s_hActiveRoot;
    static inline Ref<ZeruzEngine::GameObject> s_hTemplateRoot;

    void Ctor(int32_t count, Ref<System::String> name, Ref<ZeruzEngine::GameObject> prefab, PoolCallback onTake, PoolCallback onReturn);

    static int32_t IndexOf(Ref<System::String> name);
    static bool HasPool(Ref<System::String> name) { return IndexOf(name) >= 0; }
    static int32_t CreatePool(Ref<System::String> name, int32_t count, Ref<ZeruzEngine::GameObject> prefab);
    static int32_t EnsurePool(Ref<System::String> name, Ref<ZeruzEngine::GameObject> prefab, int32_t count);
    static int32_t EnsureLevelPool(Ref<System::String> name, Ref<ZeruzEngine::GameObject> prefab, int32_t count);
    static int32_t EnsurePoolFromResources(Ref<System::String> name, int32_t count);
    static int32_t EnsureLevelPoolFromResources(Ref<System::String> name, int32_t count);
    static Ref<ZeruzEngine::GameObject> TakeByName(Ref<System::String> name, int32_t* index);
    static Ref<ZeruzEngine::GameObject> TakeTracked(Ref<System::String> name);
    // Index -1: the copy's pool from the tracked copies; untracked gives
    // false and leaves it alone.  A pool slot destroyed meanwhile destroys
    // the copy.
    static bool ReturnInstance(Ref<ZeruzEngine::GameObject> copy, int32_t index);
    static Ref<ZeruzEngine::GameObject> GetPoolRoot();
    static void NotifyReturn(Ref<ZeruzEngine::GameObject> copy);
    static void NotifySpawn(Ref<ZeruzEngine::GameObject> copy);
    // 0 no Animator; 1 foreign components on the root; 3 foreign ones
    // below it; 2 none.
    static int32_t GetMode(Ref<ZeruzEngine::GameObject> prefab);
    // Whether the object (or its whole hierarchy, inactive parts included)
    // has a component of a kind that may not stay active while parked.
    static bool HasForeignComponents(Ref<ZeruzEngine::GameObject> go, bool hierarchy);

    // Older names of the same operations.
    static int32_t GetOrRegister(Ref<System::String> name, Ref<ZeruzEngine::GameObject> prefab, int32_t count)
    {
        return EnsurePool(name, prefab, count);
    }
    static int32_t GetPoolCount();
    static Ref<PrefabPool> GetPool(int32_t index);

    Ref<ZeruzEngine::GameObject> Take();
    void Return(Ref<ZeruzEngine::GameObject> copy);
    void Prewarm(int32_t count);
    void DestroyAll();
    int32_t GetFreeCount() { return m_hFree->get_Count(); }
    int32_t GetTotal() { return m_iTotal; }
    void MarkLevelScoped();
    void RefreshHolderName();
    Ref<ZeruzEngine::GameObject> GetTemplate() { return m_hTemplate; }
    bool IsLevelScoped() { return m_bLevelScoped; }
    int32_t GetModeValue() { return m_iMode; }
    ZERUZ_CLASS(PrefabPool, System::Object, "Game.dll", "Game", "PrefabPool");

private:
    void Park(Ref<ZeruzEngine::GameObject> copy);
    void Restore(Ref<ZeruzEngine::GameObject> copy);
};

// Scene nodes marked as the node pool's, free and handed out.
struct NodePool : System::Object
{
    static void AddFreeNodes(int32_t count) { PoolRegistry::AddFreeNodes(count); }
    // A free node (four more made when none is free), recorded as in use.
    static Ref<SceneNode> TakeNode();
    // Reset, then free again.
    static void ReleaseNode(Ref<SceneNode> node);
    static Ref<SceneNode> WrapObject(Ref<ZeruzEngine::GameObject> go);
    static Ref<SceneNode> SpawnNode(Ref<System::String> name, Ref<ZeruzEngine::GameObject> parent, ZeruzEngine::Vector3 position,
                                    ZeruzEngine::Vector3 scale, ZeruzEngine::Vector3 eulerDegrees);
    static Ref<SceneNode> Spawn(Ref<System::String> name);
    static int32_t GetFreeCount();
    static int32_t GetUsedCount();
    ZERUZ_CLASS(NodePool, System::Object, "Game.dll", "Game", "NodePool");
};

// Pooled copies that go back to their pools when removed.
struct PooledObjectList : System::Object
{
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hItems;
    void Ctor() { m_hItems = rt::New<List<Ref<ZeruzEngine::GameObject>>>(); }
    int32_t Count() { return m_hItems->get_Count(); }
    Ref<ZeruzEngine::GameObject> Get(int32_t i) { return m_hItems->get_Item(i); }
    void Set(int32_t i, Ref<ZeruzEngine::GameObject> go) { m_hItems->set_Item(i, go); }
    void Add(Ref<ZeruzEngine::GameObject> go) { m_hItems->Add(go); }
    void Insert(int32_t i, Ref<ZeruzEngine::GameObject> go) { PoolDetail::Insert(m_hItems.Get(), i, go); }
    Ref<ZeruzEngine::GameObject> Spawn(Ref<System::String> name);
    void RemoveAt(int32_t i);
    void Remove(Ref<ZeruzEngine::GameObject> go) { RemoveAt(PoolDetail::IndexOf(m_hItems.Get(), go)); }
    void Clear();
    ZERUZ_CLASS(PooledObjectList, System::Object, "Game.dll", "Game", "PooledObjectList");
};
}  // namespace Game
