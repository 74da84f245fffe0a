// The on-demand canvas bundle's script: every frame, after the scripts'
// updates, it moves a camera the frame does not draw, gives a quad graphic
// on that camera's camera-plane canvas the frame's colour (green on even
// frames, red on odd ones) and renders the camera into the screen itself,
// before the frame's own canvas step has run.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "ui/Core/Graphic.h"

namespace Game
{
// Every line the script logs starts with this.
inline constexpr const char kOnDemandCanvasLogPrefix[] = "[DemoOnDemandCanvas] ";
// How far the camera moves each frame: far beyond the width its view spans
// at the canvas's plane.
inline constexpr float kOnDemandCanvasStep = 100.0f;

struct DemoOnDemandCanvas : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::Camera> m_hCamera;
    rt::Ref<ZeruzUI::Graphic> m_hGraphic;

    void Start();
    void LateUpdate();
    ZERUZ_CLASS(DemoOnDemandCanvas, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoOnDemandCanvas");
};
}  // namespace Game
