// A camera script of the demo's capture variant: after the camera has
// drawn it stamps a 32 x 32 square at (16, 16) whose red is 16 times the
// number of updates so far (a frame's own mark), and at its fourth update
// asks for two screenshots, "first.png" then "shot.png", of which only the
// second is kept; at its sixth, "super.png" at twice the screen's size.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
struct DemoScreenCaptureProbe : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::Texture2D> mark;
    int32_t updates;

    void Update();
    void OnPostRender();
    ZERUZ_CLASS(DemoScreenCaptureProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoScreenCaptureProbe")
    {
        b.Field("mark", &DemoScreenCaptureProbe::mark, rt::kFieldPrivate)
            .Field("updates", &DemoScreenCaptureProbe::updates, rt::kFieldPrivate)
            .Method<&DemoScreenCaptureProbe::Update>("Update")
            .Method<&DemoScreenCaptureProbe::OnPostRender>("OnPostRender");
    }
};
}  // namespace Game
