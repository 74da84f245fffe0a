// The input kit's manager: the component of the kit's manager prefab.  Its
// Awake starts the kit with the action table it carries (text form, see the
// kit) and lets the kit read engine keys; its Update runs the kit's frame.
#pragma once
#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
using rt::Ref;

struct InputKitManager : ZeruzEngine::MonoBehaviour
{
    Ref<System::String> m_sActionTable;

    void Awake();
    void Update();
    void OnDestroy();
    // Starts the kit from table text; false (and a logged error) when the
    // text is malformed.
    static bool StartKit(const std::string& table);
    ZERUZ_CLASS(InputKitManager, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "InputKitManager")
    {
        b.Field("m_sActionTable", &InputKitManager::m_sActionTable, rt::kFieldPublic)
            .Method<&InputKitManager::Awake>("Awake")
            .Method<&InputKitManager::Update>("Update")
            .Method<&InputKitManager::OnDestroy>("OnDestroy");
    }
};
}  // namespace Game
