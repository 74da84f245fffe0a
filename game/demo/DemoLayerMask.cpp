/*
 * Renders a two-colour mask of the chosen layers into a texture with a second camera, and shows it
 * as this camera's image. Start and Update keep the texture's size and the mask camera's settings
 * in step with this camera; OnPreRender then fills the mask, and OnRenderImage copies it out.
 */
#include "game/demo/DemoLayerMask.h"

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GL.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
constexpr int32_t kClearNothing = 4;
constexpr int32_t kVertexLit = 0;
constexpr int32_t kDepthTextureNone = 0;
constexpr int32_t kFormatDefault = 7;
constexpr int32_t kReadWriteLinear = 1;
}  // namespace

void DemoLayerMask::Start()
{
    // The texture comes first, because the camera setup uses the mask and the size stored with it.
    EnsureTexture();
    SetUpCamera();
}

void DemoLayerMask::Update()
{
    EnsureTexture();
    SetUpCamera();
}

void DemoLayerMask::OnPreRender()
{
    // The buffers active now are kept and put back at the end, so this camera's own drawing does
    // not land in the mask.
    const Z::RenderBuffer colour = Z::Graphics::get_activeColorBuffer();
    const Z::RenderBuffer depth = Z::Graphics::get_activeDepthBuffer();
    Z::Graphics::SetRenderTarget(mask);
    // The only clear for all the passes, to the background colour: white with black chosen layers,
    // or black with white ones when inverted.
    Z::GL::Clear(true, true, invert ? Z::Color(0, 0, 0, 1) : Z::Color(1, 1, 1, 1));
    RenderPass(shaderA);
    RenderPass(shaderB);
    Z::Graphics::SetRenderTarget(colour, depth);
}

// The camera shows the mask in place of its own image.
void DemoLayerMask::OnRenderImage(rt::Ref<Z::RenderTexture>, rt::Ref<Z::RenderTexture> destination) { Z::Graphics::Blit(mask, destination); }

// A texture the size of the camera's pixel rectangle, made again only when
// that size changes.
void DemoLayerMask::EnsureTexture()
{
    rt::Ref<Z::Camera> camera = GetComponent<Z::Camera>();
    if (!camera)
        return;
    // Adding a half before the cast rounds to the nearest whole pixel.
    const int32_t w = int32_t(float(camera->get_pixelWidth()) + 0.5f), h = int32_t(float(camera->get_pixelHeight()) + 0.5f);
    if (w != width || h != height)
    {
        width = w;
        height = h;
        if (mask)
            Z::Object::DestroyImmediate(mask.Get());
        mask = rt::New<Z::RenderTexture>(w, h, 24, kFormatDefault, kReadWriteLinear);
        mask->set_hideFlags(Z::HideFlags::HideAndDontSave);
        mask->set_name(Z::Api::Str("Layer Mask"));
        mask->Create();
    }
}

void DemoLayerMask::SetUpCamera()
{
    // Must come first: it overwrites the mask camera's settings, so the lines below replace what
    // the mask needs different.
    maskCamera->CopyFrom(GetComponent<Z::Camera>());
    maskCamera->set_targetTexture(mask);
    // Each pass renders twice into the same texture; clearing here would wipe the depth that hides
    // the chosen layers behind other objects.
    maskCamera->set_clearFlags(kClearNothing);
    maskCamera->set_renderingPath(kVertexLit);
    // The whole texture from its corner, wherever this camera's rectangle lies on the screen.
    maskCamera->set_pixelRect(Z::Rect(0, 0, float(width), float(height)));
    maskCamera->set_depthTextureMode(kDepthTextureNone);
    maskCamera->set_allowHDR(false);
    // Disabled, it draws only when RenderPass asks it to.
    maskCamera->set_enabled(false);
}

// The objects outside the chosen layers in the background colour, writing
// depth; then the chosen layers in the mask colour where nothing hides them.
void DemoLayerMask::RenderPass(rt::Ref<Z::Shader> shader)
{
    const Z::Color black(0, 0, 0, 1), white(1, 1, 1, 1);
    rt::Ref<System::String> property = Z::Api::Str(kColorProperty), tag = Z::Api::Str(kReplacementTag);
    Z::Shader::SetGlobalColor(property, invert ? black : white);
    // The complement of the mask: with only bit 8 chosen, every layer but 8 is drawn here, and
    // layer 8 alone in the second render.
    maskCamera->set_cullingMask(~layers);
    maskCamera->RenderWithShader(shader, tag);
    Z::Shader::SetGlobalColor(property, invert ? white : black);
    maskCamera->set_cullingMask(layers);
    maskCamera->RenderWithShader(shader, tag);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoLayerMask)
