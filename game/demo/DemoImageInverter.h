// A camera filter of the demo: the camera's image turned to its negative
// through the material it is given.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace Game
{
struct DemoImageInverter : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::Material> material;
    void OnRenderImage(rt::Ref<ZeruzEngine::RenderTexture> source, rt::Ref<ZeruzEngine::RenderTexture> destination);
    ZERUZ_CLASS(DemoImageInverter, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoImageInverter")
    {
        b.Field("material", &DemoImageInverter::material).Method<&DemoImageInverter::OnRenderImage>("OnRenderImage");
    }
};
}  // namespace Game
