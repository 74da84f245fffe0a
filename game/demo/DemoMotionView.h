// A camera filter of the demo's motion-vector variant: its camera asks for
// depth and motion vectors, and its image is replaced by the camera's
// motion-vector texture through the material it is given.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace Game
{
struct DemoMotionView : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::Material> material;
    void Awake();
    void OnRenderImage(rt::Ref<ZeruzEngine::RenderTexture> source, rt::Ref<ZeruzEngine::RenderTexture> destination);
    ZERUZ_CLASS(DemoMotionView, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoMotionView")
    {
        b.Field("material", &DemoMotionView::material)
            .Method<&DemoMotionView::Awake>("Awake")
            .Method<&DemoMotionView::OnRenderImage>("OnRenderImage");
    }
};
}  // namespace Game
