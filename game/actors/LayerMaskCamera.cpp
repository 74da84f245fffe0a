#include "game/actors/LayerMaskCamera.h"

#include "game/camera/GameViewEffects.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GL.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/IMGUIModule.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Camera clear flags, rendering path and depth-texture mode, and the
// texture's format and colour space, as the engine numbers them.
constexpr int32_t kClearNothing = 4;
constexpr int32_t kPathVertexLit = 0;
constexpr int32_t kNoDepthTexture = 0;
constexpr int32_t kFormatDefault = 7;
constexpr int32_t kReadWriteLinear = 1;
constexpr int32_t kDepthBits = 24;

Z::Color MaskColour(bool white) { return white ? Z::Color(1, 1, 1, 1) : Z::Color(0, 0, 0, 1); }
}  // namespace

void LayerMaskCamera::Start()
{
    m_hShaderA = Z::Shader::Find(Z::Api::Str(kShaderNameA));
    m_hShaderB = Z::Shader::Find(Z::Api::Str(kShaderNameB));
    EnsureTexture();
    SetUpCamera();
}

void LayerMaskCamera::Update()
{
    EnsureTexture();
    SetUpCamera();
}

void LayerMaskCamera::OnGUI()
{
    if (m_bShowMask)
        Z::GUI::DrawTexture(Z::Rect(0, 0, float(Z::Screen::get_width()), float(Z::Screen::get_height())), m_hMask);
}

// The texture follows the camera's pixel size and is made again only when
// that changes; the game-view effects get it on every call all the same.
void LayerMaskCamera::EnsureTexture()
{
    rt::Ref<Z::Camera> camera = GetComponent<Z::Camera>();
    if (!camera)
        return;
    const int32_t w = int32_t(float(camera->get_pixelWidth()) + 0.5f);
    const int32_t h = int32_t(float(camera->get_pixelHeight()) + 0.5f);
    if (w != m_iWidth || h != m_iHeight)
    {
        m_iWidth = w;
        m_iHeight = h;
        if (m_hMask)
            Z::Object::DestroyImmediate(m_hMask.Get());
        m_hMask = rt::New<Z::RenderTexture>(w, h, kDepthBits, kFormatDefault, kReadWriteLinear);
        m_hMask->set_hideFlags(Z::HideFlags::HideAndDontSave);
        m_hMask->set_name(Z::Api::Str(kTextureName));
        m_hMask->Create();
    }
    if (rt::Ref<GameViewEffects> effects = GetComponent<GameViewEffects>())
        effects->m_hFogMaskTexture = m_hMask;
}

// The mask camera draws only when asked, into the mask, over what the
// clear left there.
void LayerMaskCamera::SetUpCamera()
{
    m_hMaskCamera->CopyFrom(GetComponent<Z::Camera>());
    m_hMaskCamera->set_targetTexture(m_hMask);
    m_hMaskCamera->set_clearFlags(kClearNothing);
    m_hMaskCamera->set_renderingPath(kPathVertexLit);
    m_hMaskCamera->set_pixelRect(Z::Rect(0, 0, float(m_iWidth), float(m_iHeight)));
    m_hMaskCamera->set_depthTextureMode(kNoDepthTexture);
    m_hMaskCamera->set_allowHDR(false);
    m_hMaskCamera->set_enabled(false);
}

void LayerMaskCamera::RenderMask()
{
    const Z::RenderBuffer colour = Z::Graphics::get_activeColorBuffer();
    const Z::RenderBuffer depth = Z::Graphics::get_activeDepthBuffer();
    Z::Graphics::SetRenderTarget(m_hMask);
    Z::GL::Clear(true, true, MaskColour(!m_bInvert));
    RenderPass(m_hShaderA);
    RenderPass(m_hShaderB);
    Z::Graphics::SetRenderTarget(colour, depth);
}

// First everything off the chosen layers in the background colour, writing
// depth; then the chosen layers in the mask colour where nothing nearer
// stands.
void LayerMaskCamera::RenderPass(rt::Ref<Z::Shader> shader)
{
    rt::Ref<System::String> property = Z::Api::Str(kColorProperty);
    rt::Ref<System::String> tag = Z::Api::Str(kReplacementTag);
    Z::Shader::SetGlobalColor(property, MaskColour(!m_bInvert));
    m_hMaskCamera->set_cullingMask(~m_iLayers);
    m_hMaskCamera->RenderWithShader(shader, tag);
    Z::Shader::SetGlobalColor(property, MaskColour(m_bInvert));
    m_hMaskCamera->set_cullingMask(m_iLayers);
    m_hMaskCamera->RenderWithShader(shader, tag);
}
}  // namespace Game

void Game::LayerMaskCamera::rt_Describe(rt::ClassBuilder<LayerMaskCamera>& b)
{
    b.Field("m_hMaskCamera", &LayerMaskCamera::m_hMaskCamera)
        .Field("m_iLayers", &LayerMaskCamera::m_iLayers)
        .Field("m_bInvert", &LayerMaskCamera::m_bInvert)
        .Field("m_bShowMask", &LayerMaskCamera::m_bShowMask)
        .Field("m_iWidth", &LayerMaskCamera::m_iWidth, rt::kFieldNotSerialized)
        .Field("m_iHeight", &LayerMaskCamera::m_iHeight, rt::kFieldNotSerialized)
        .Field("m_hMask", &LayerMaskCamera::m_hMask, rt::kFieldNotSerialized)
        .Field("m_hShaderA", &LayerMaskCamera::m_hShaderA, rt::kFieldNotSerialized)
        .Field("m_hShaderB", &LayerMaskCamera::m_hShaderB, rt::kFieldNotSerialized)
        .Method<&LayerMaskCamera::Start>("Start")
        .Method<&LayerMaskCamera::Update>("Update")
        .Method<&LayerMaskCamera::OnPreRender>("OnPreRender")
        .Method<&LayerMaskCamera::OnGUI>("OnGUI");
}

ZERUZ_REGISTER(Game::LayerMaskCamera)
