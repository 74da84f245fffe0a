// The level's game camera, made by the runner over its timeline object.
// The runner projects world points through its engine camera; the
// camera's per-frame work (beat, path, layout, field of view) comes with
// the camera's own issue.
#pragma once
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace Game
{
struct LevelRunner;

struct GameCamera : System::Object
{
    rt::Ref<LevelRunner> m_hRunner;
    rt::Ref<ZeruzEngine::Camera> m_hCamera;
    // The first engine camera under the timeline object, inactive ones
    // included.
    void Ctor(rt::Ref<LevelRunner> runner, rt::Ref<ZeruzEngine::GameObject> timeline)
    {
        m_hRunner = runner;
        m_hCamera = timeline->GetComponentInChildren<ZeruzEngine::Camera>(true);
    }
    rt::Ref<ZeruzEngine::Camera> GetCamera() { return m_hCamera; }
    ZERUZ_CLASS(GameCamera, System::Object, "Game.dll", "Game", "GameCamera");
};
}  // namespace Game
