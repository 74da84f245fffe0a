#include "game/scene/SceneUtil.h"

#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace Game
{
namespace Z = ZeruzEngine;

void SceneUtil::InitRoot()
{
    if (!Z::Application::get_isPlaying())
        return;
    Ref<System::String> name = rt::NewString(kRootName);
    if (Z::GameObject::Find(name.Get()).Get() != nullptr)
        return;
    Ref<Z::GameObject> root = rt::New<Z::GameObject>(name);
    m_hRoot = root;
    Z::Object::DontDestroyOnLoad(root.Get());
}

Ref<Z::Component> SceneUtil::GetPrefabComponent(Ref<System::String> prefabName, Ref<System::String> componentType)
{
    Ref<Z::GameObject> prefab = Z::Resources::Load<Z::GameObject>(prefabName);
    if (prefab == nullptr)
        return nullptr;
    return prefab->GetComponent(componentType.Get());
}
}  // namespace Game

ZERUZ_REGISTER(Game::SceneUtil)
