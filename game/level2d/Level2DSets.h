// The 2D level mode's prefab set and the components resolved from it, as
// the tunables service holds them; the 2D mode's own issue names the slots.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
struct Level2DPrefabSet : System::Object
{
    static constexpr int32_t kSlots = 21;
    Ref<rt::Array<Ref<ZeruzEngine::GameObject>>> m_hPrefabs;

    void Ctor() { m_hPrefabs = rt::NewArray<Ref<ZeruzEngine::GameObject>>(kSlots); }
    ZERUZ_CLASS(Level2DPrefabSet, System::Object, "Game.dll", "Game", "Level2DPrefabSet");
};

struct Level2DComponentSet : System::Object
{
    Ref<rt::Array<Ref<ZeruzEngine::MonoBehaviour>>> m_hComponents;

    void Ctor() { m_hComponents = rt::NewArray<Ref<ZeruzEngine::MonoBehaviour>>(Level2DPrefabSet::kSlots); }
    void Clear();
    // Each slot whose prefab is set takes that prefab's script component;
    // the others keep theirs.  A null set changes nothing.
    void ResolveFrom(Ref<Level2DPrefabSet> set);
    Ref<ZeruzEngine::MonoBehaviour> Get(int32_t slot) { return (*m_hComponents)[slot]; }
    ZERUZ_CLASS(Level2DComponentSet, System::Object, "Game.dll", "Game", "Level2DComponentSet");
};
}  // namespace Game
