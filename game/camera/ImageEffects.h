// Full-screen camera effects: a base that checks the device, makes
// materials from shaders and turns the effect off when it cannot run, and
// the fast approximate anti-aliasing effect over it.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderTexture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Game
{
struct ImageEffectBase : ZeruzEngine::MonoBehaviour
{
    bool m_supportHdr;
    bool m_supported;

    void Ctor();
    rt::Ref<ZeruzEngine::Material> CreateMaterial(rt::Ref<ZeruzEngine::Shader> shader, rt::Ref<ZeruzEngine::Material> existing);
    rt::Ref<ZeruzEngine::Material> CreateMaterialQuiet(rt::Ref<ZeruzEngine::Shader> shader, rt::Ref<ZeruzEngine::Material> existing);
    bool CheckSupport(bool needDepth);
    bool CheckSupport(bool needDepth, bool needHdr);
    bool CheckSupport() { return CheckSupport(false); }
    void NotSupported();
    bool CheckResources();
    void ReportAutoDisable();
    bool CheckShader(rt::Ref<ZeruzEngine::Shader> shader);
    void DrawBorder(rt::Ref<ZeruzEngine::RenderTexture> destination, rt::Ref<ZeruzEngine::Material> material);
    void OnEnable() { m_supported = true; }
    void Start() { CheckResources(); }
    ZERUZ_CLASS(ImageEffectBase, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "ImageEffectBase");
};

struct FXAA : ImageEffectBase
{
    static constexpr const char kShaderName[] = "Hidden/FXAA";
    static constexpr const char kFrameName[] = "_FxaaFrame";
    static constexpr const char kFrameOptName[] = "_FxaaFrameOpt";

    rt::Ref<ZeruzEngine::Shader> m_hShader;
    rt::Ref<ZeruzEngine::Material> m_hMaterial;

    // The reciprocal screen vectors the shader takes for a w x h screen.
    static void FrameVectors(int32_t w, int32_t h, ZeruzEngine::Vector4* frame, ZeruzEngine::Vector4* frameOpt);
    void EnsureMaterial();
    void Start();
    void OnRenderImage(rt::Ref<ZeruzEngine::RenderTexture> source, rt::Ref<ZeruzEngine::RenderTexture> destination);
    ZERUZ_CLASS(FXAA, ImageEffectBase, "Game.dll", "Game", "FXAA");
};
}  // namespace Game
