// The game's hub of scene helpers: the persistent root object that outlives
// scene loads, and components of prefabs found by name.
#pragma once
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
struct SceneUtil : System::Object
{
    // The persistent root's object name.
    static constexpr const char kRootName[] = "GameRoot";

    Ref<ZeruzEngine::GameObject> m_hRoot;

    // While playing: finds the root by name, or makes it and keeps it
    // across scene loads.
    void InitRoot();
    Ref<ZeruzEngine::GameObject> GetRoot() { return m_hRoot; }
    // The component of that type on the prefab loaded by name, or null.
    static Ref<ZeruzEngine::Component> GetPrefabComponent(Ref<System::String> prefabName, Ref<System::String> componentType);

    ZERUZ_CLASS(SceneUtil, System::Object, "Game.dll", "Game", "SceneUtil")
    {
        b.Field("m_hRoot", &SceneUtil::m_hRoot, rt::kFieldPrivate).Method<&SceneUtil::InitRoot>("InitRoot");
    }
};
}  // namespace Game
