// The level's camera behaviour.  The runner projects world points through
// its engine camera; the camera's per-frame work (beat, path, layout) comes
// with the camera's own issue.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace Game
{
struct GameCamera : ZeruzEngine::MonoBehaviour
{
    Ref<ZeruzEngine::Camera> m_hCamera;
    // The engine camera on the same object, found once.
    Ref<ZeruzEngine::Camera> GetCamera()
    {
        if (m_hCamera == nullptr)
            m_hCamera = get_gameObject()->GetComponent<ZeruzEngine::Camera>();
        return m_hCamera;
    }
    ZERUZ_CLASS(GameCamera, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "GameCamera")
    {
        b.Field("m_hCamera", &GameCamera::m_hCamera, rt::kFieldPrivate | rt::kFieldNotSerialized).Method<&GameCamera::GetCamera>("GetCamera");
    }
};
}  // namespace Game
