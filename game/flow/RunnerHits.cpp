// The runner's registries of what the run makes: objects made for the run,
// pooled copies (announced to the copy and to the level's script), scene
// nodes and disposables, each given back through its release.
#include "game/actors/LevelActor.h"
#include "game/camera/GameCamera.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/SceneNode.h"
#include "game/services/PrefabPool.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The starting size handed to the four registries below, not a cap that Add checks.
constexpr int32_t kRegistryCapacity = 64;

// Goes through the engine's own bool conversion, so a component that was destroyed while still
// referenced counts as gone, as does null.
bool ScriptAlive(Z::Object* o)
{
    return Z::Object::op_Implicit(o);
}

// Takes the item out of a registry; false when it was never registered.
template<class T>
bool Unregister(List<T>* registry, const T& item)
{
    const int32_t index = PoolDetail::IndexOf(registry, item);
    // One entry goes per call, so an item added twice needs two releases.
    if (index < 0)
        return false;
    registry->RemoveAt(index);
    return true;
}
}  // namespace

// The four lists are made together and m_hRuntimeObjects stands for them all, so it must not be
// set anywhere without the other three.
void LevelRunner::EnsureRegistries()
{
    if (m_hRuntimeObjects != nullptr)
        return;
    m_hRuntimeObjects = rt::New<List<Ref<Z::GameObject>>>(kRegistryCapacity);
    m_hPooledObjects = rt::New<List<Ref<Z::GameObject>>>(kRegistryCapacity);
    m_hRuntimeNodes = rt::New<List<Ref<SceneNode>>>(kRegistryCapacity);
    m_hDisposables = rt::New<List<Ref<System::IDisposable>>>(kRegistryCapacity);
}

// The object is registered whatever the script says: the result is the script's answer, and false
// also when there is no live script.
bool LevelRunner::RegisterRuntimeObject(int32_t id, Ref<Z::GameObject> object)
{
    AddRuntimeObject(object);
    return ScriptAlive(m_hLevelComponent.Get()) && m_hLevelComponent->OnObjectSpawned(id, object, false);
}

// Registered first, so a release made from inside either notification already finds the object.
bool LevelRunner::RegisterPooledObject(int32_t id, Ref<Z::GameObject> object)
{
    AddPooledObject(object);
    PrefabPool::NotifySpawn(object);
    return ScriptAlive(m_hLevelComponent.Get()) && m_hLevelComponent->OnObjectSpawned(id, object, true);
}

void LevelRunner::AddRuntimeObject(Ref<Z::GameObject> object)
{
    EnsureRegistries();
    m_hRuntimeObjects->Add(object);
}

void LevelRunner::AddPooledObject(Ref<Z::GameObject> object)
{
    EnsureRegistries();
    m_hPooledObjects->Add(object);
}

// Taking the entry out first makes a second release of the same object return false, so it cannot
// go back to the pool twice. The script hears of it before the pool gets it back.
bool LevelRunner::ReleasePooledObject(Ref<Z::GameObject> object)
{
    EnsureRegistries();
    if (!Unregister(m_hPooledObjects.Get(), object))
        return false;
    if (ScriptAlive(m_hLevelComponent.Get()))
        m_hLevelComponent->OnObjectReleased(object);
    PrefabPool::ReturnInstance(object, -1);
    return true;
}

// True means the event was delivered. The forwards that return the script call itself instead give
// the script's answer, where false may also mean it declined.
bool LevelRunner::ForwardFlowEvent(int32_t a, int32_t b, int32_t c)
{
    if (!ScriptAlive(m_hLevelComponent.Get()))
        return false;
    m_hLevelComponent->OnSessionEvent(a, b, c);
    return true;
}

bool LevelRunner::ForwardLevelEvent(int32_t id, Ref<System::Object> object)
{
    return ScriptAlive(m_hLevelComponent.Get()) && m_hLevelComponent->OnLevelEvent(id, object);
}

bool LevelRunner::ForwardTriggerFired(Ref<LevelTrigger> trigger)
{
    return ScriptAlive(m_hLevelComponent.Get()) && m_hLevelComponent->OnTriggerFired(trigger);
}

bool LevelRunner::ForwardObjectEvent(Ref<System::Object> object, int32_t value)
{
    return ScriptAlive(m_hLevelComponent.Get()) && m_hLevelComponent->OnObjectEvent(object, value);
}

bool LevelRunner::ForwardValueEvent(int32_t kind, int32_t value, int32_t flag, float time)
{
    if (!ScriptAlive(m_hLevelComponent.Get()))
        return false;
    m_hLevelComponent->OnCharacterAnimation(kind, value, flag, time);
    return true;
}

bool LevelRunner::ForwardPlayersReset()
{
    if (!ScriptAlive(m_hLevelComponent.Get()))
        return false;
    m_hLevelComponent->OnPlayersReset();
    return true;
}

bool LevelRunner::ForwardTimedObjectEvent(Ref<System::Object> object, int32_t value, float time)
{
    if (!ScriptAlive(m_hLevelComponent.Get()))
        return false;
    m_hLevelComponent->OnScriptCommand(object, value, time);
    return true;
}

bool LevelRunner::ForwardTracksUpdated()
{
    if (!ScriptAlive(m_hLevelComponent.Get()))
        return false;
    // With no camera or no marker object the script still gets its call, with null as the first
    // tracked object.
    Ref<Z::GameObject> rig = m_hCamera != nullptr ? m_hCamera->GetOffsetMarkerObject() : nullptr;
    m_hLevelComponent->OnTracksUpdated(rig != nullptr ? GetTrackedObject(rig->get_transform()) : nullptr, GetPlayerTrackedObject(0));
    return true;
}

void LevelRunner::AddRuntimeNode(Ref<SceneNode> node)
{
    EnsureRegistries();
    m_hRuntimeNodes->Add(node);
}

// A node that was never registered, or was already released, is left alone and not destroyed.
bool LevelRunner::ReleaseRuntimeNode(Ref<SceneNode> node)
{
    EnsureRegistries();
    if (!Unregister(m_hRuntimeNodes.Get(), node))
        return false;
    node->Destroy();
    return true;
}

void LevelRunner::AddDisposable(Ref<System::IDisposable> item)
{
    EnsureRegistries();
    m_hDisposables->Add(item);
}

// The entry leaves before Dispose runs, so a Dispose that releases the same item again gets false
// instead of disposing twice.
bool LevelRunner::ReleaseDisposable(Ref<System::IDisposable> item)
{
    EnsureRegistries();
    if (!Unregister(m_hDisposables.Get(), item))
        return false;
    item->Dispose();
    return true;
}
}  // namespace Game
