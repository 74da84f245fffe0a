// The layer-mask variant's camera script: before its camera renders, a
// second, disabled camera copying its settings draws a two-colour mask of
// the scene into a render texture through two replacement shaders, the
// objects outside the chosen layers in the background colour (hiding what
// lies behind them) and those on the chosen layers in the mask colour; the
// camera then shows the mask instead of its own image.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Game
{
struct DemoLayerMask : ZeruzEngine::MonoBehaviour
{
    // The colour property the replacement shaders output, and their tag.
    static constexpr const char* kColorProperty = "_MaskColor";
    static constexpr const char* kReplacementTag = "RenderType";

    rt::Ref<ZeruzEngine::Camera> maskCamera;
    int32_t layers = 0;
    // False: the chosen layers black on white; true: white on black.
    bool invert = false;
    rt::Ref<ZeruzEngine::Shader> shaderA;
    rt::Ref<ZeruzEngine::Shader> shaderB;
    int32_t width = 0, height = 0;
    rt::Ref<ZeruzEngine::RenderTexture> mask;

    void Start();
    void Update();
    void OnPreRender();
    void OnRenderImage(rt::Ref<ZeruzEngine::RenderTexture> source, rt::Ref<ZeruzEngine::RenderTexture> destination);

    void EnsureTexture();
    void SetUpCamera();
    void RenderPass(rt::Ref<ZeruzEngine::Shader> shader);

    ZERUZ_CLASS(DemoLayerMask, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoLayerMask")
    {
        b.Field("maskCamera", &DemoLayerMask::maskCamera)
            .Field("layers", &DemoLayerMask::layers)
            .Field("invert", &DemoLayerMask::invert)
            .Field("shaderA", &DemoLayerMask::shaderA)
            .Field("shaderB", &DemoLayerMask::shaderB)
            .Field("width", &DemoLayerMask::width, rt::kFieldPrivate)
            .Field("height", &DemoLayerMask::height, rt::kFieldPrivate)
            .Field("mask", &DemoLayerMask::mask, rt::kFieldPrivate)
            .Method<&DemoLayerMask::Start>("Start")
            .Method<&DemoLayerMask::Update>("Update")
            .Method<&DemoLayerMask::OnPreRender>("OnPreRender")
            .Method<&DemoLayerMask::OnRenderImage>("OnRenderImage");
    }
};
}  // namespace Game
