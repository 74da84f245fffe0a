// A level's own screen-space camera (its captions' and prompts' layer):
// one unit a pixel about the screen's centre, as the flow's screen cameras
// are, so what is laid out in pixels times the UI scale lands at that size
// on every screen.  It follows the screen metrics' height, which those
// layouts read too, so a resize re-lays them and re-sizes it alike.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace Game
{
struct DemoScreenCamera : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::Camera> m_hCamera;
    void Update();
    ZERUZ_CLASS(DemoScreenCamera, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoScreenCamera")
    {
        b.Field("m_hCamera", &DemoScreenCamera::m_hCamera).Method<&DemoScreenCamera::Update>("Update");
    }
};
}  // namespace Game
