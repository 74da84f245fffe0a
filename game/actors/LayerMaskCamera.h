// Renders, before its camera draws, a two-colour mask of the scene into a
// texture of the camera's pixel size: the chosen layers in one colour,
// everything else and the background in the other, with nearer objects off
// the layers still hiding the chosen ones.  A second, disabled camera copying
// this one's settings draws it through two replacement shaders.  The texture
// goes to the game-view effects on the same object, and can be shown over
// the whole screen for checking.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderTexture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Game
{
struct LayerMaskCamera : ZeruzEngine::MonoBehaviour
{
    // The replacement shaders (found by name), the colour they output and
    // the tag that picks the subshader per object.
    static constexpr const char* kShaderNameA = "Hidden/LayerMask/Opaque";
    static constexpr const char* kShaderNameB = "Hidden/LayerMask/Cutout";
    static constexpr const char* kColorProperty = "_MaskColor";
    static constexpr const char* kReplacementTag = "RenderType";
    static constexpr const char* kTextureName = "Layer Mask Texture";

    rt::Ref<ZeruzEngine::Camera> m_hMaskCamera;
    int32_t m_iLayers;
    // False: the chosen layers black on white; true: white on black.
    bool m_bInvert;
    bool m_bShowMask;
    int32_t m_iWidth, m_iHeight;
    rt::Ref<ZeruzEngine::RenderTexture> m_hMask;
    rt::Ref<ZeruzEngine::Shader> m_hShaderA, m_hShaderB;

    void Start();
    void Update();
    void OnPreRender() { RenderMask(); }
    void OnGUI();

    void EnsureTexture();
    void SetUpCamera();
    void RenderMask();
    void RenderPass(rt::Ref<ZeruzEngine::Shader> shader);

    ZERUZ_CLASS(LayerMaskCamera, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "LayerMaskCamera");
};
}  // namespace Game
