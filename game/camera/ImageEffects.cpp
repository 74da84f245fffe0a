/*
 * Decides whether an image effect can run on this device, builds its material from a shader, and
 * draws the anti-aliasing pass. For FXAA, Start finds the shader, makes the material and runs the
 * device check; OnRenderImage then tries again for a missing material and blits the image through
 * it. The outcome of the checks is held in m_supported, m_supportHdr and the component's enabled
 * state, while a failed material build also shows as a null return. The border drawing works apart
 * from this, straight on a render target with immediate-mode quads.
 */
#include "game/camera/ImageEffects.h"

#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/Application/SystemInfo.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GL.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
constexpr int32_t kFormatDepth = 1;
constexpr int32_t kFormatARGBHalf = 2;
constexpr int32_t kDepthTextureFlag = 1;
// Kept out of saving in the editor and in builds, and out of the unloading
// of assets nothing references.
constexpr int32_t kMaterialHideFlags = 52;

// Accepts null, so the messages below can name a missing shader without a check at each call.
std::string Text(Z::Object* o) { return o != nullptr ? rt::ToUtf8(o->ToString().Get()) : std::string("null"); }
void Log(const std::string& s) { Z::Debug::Log(rt::NewString(s.c_str())); }
}  // namespace

// Both flags start out true; CheckSupport replaces them with what the device reports.
void ImageEffectBase::Ctor()
{
    m_supportHdr = true;
    m_supported = true;
}

rt::Ref<Z::Material> ImageEffectBase::CreateMaterial(rt::Ref<Z::Shader> shader, rt::Ref<Z::Material> existing)
{
    if (Z::Object::op_Equality(shader.Get(), nullptr))
    {
        Log("Missing shader in " + Text(this));
        // A missing shader turns the component off but leaves m_supported as it was; an
        // unsupported one goes through NotSupported, which changes both.
        set_enabled(false);
        return nullptr;
    }
    // Reuse needs a supported shader and a material built from that same shader. An existing
    // material with a different shader is passed over and a new one is made below.
    if (shader->get_isSupported() && !Z::Object::op_Equality(existing.Get(), nullptr) &&
        Z::Object::op_Equality(existing->get_shader().Get(), shader.Get()))
        return existing;
    if (!shader->get_isSupported())
    {
        NotSupported();
        Z::Debug::LogError(rt::NewString(("The shader " + Text(shader.Get()) + " on effect " + Text(this) + " is not supported on this platform!").c_str()));
        return nullptr;
    }
    rt::Ref<Z::Material> material = rt::New<Z::Material>(shader);
    material->set_hideFlags(static_cast<Z::HideFlags>(kMaterialHideFlags));
    return Z::Object::op_Equality(material.Get(), nullptr) ? nullptr : material;
}

// Follows the same reuse rule as CreateMaterial but never disables the component. An unsupported
// shader gives null with no message, so the caller has to test the result.
rt::Ref<Z::Material> ImageEffectBase::CreateMaterialQuiet(rt::Ref<Z::Shader> shader, rt::Ref<Z::Material> existing)
{
    if (Z::Object::op_Equality(shader.Get(), nullptr))
    {
        Log("Missing shader in " + Text(this));
        return nullptr;
    }
    if (shader->get_isSupported() && !Z::Object::op_Equality(existing.Get(), nullptr) &&
        Z::Object::op_Equality(existing->get_shader().Get(), shader.Get()))
        return existing;
    if (!shader->get_isSupported())
        return nullptr;
    rt::Ref<Z::Material> material = rt::New<Z::Material>(shader);
    material->set_hideFlags(static_cast<Z::HideFlags>(kMaterialHideFlags));
    return Z::Object::op_Equality(material.Get(), nullptr) ? nullptr : material;
}

bool ImageEffectBase::CheckSupport(bool needDepth)
{
    // Set before the tests because NotSupported clears it; a later successful check thus undoes an
    // earlier failure in this flag, though it does not enable the component again.
    m_supported = true;
    // Recorded only: lack of the half-float format does not fail this overload. The two-argument
    // one reads the flag afterwards.
    m_supportHdr = Z::SystemInfo::SupportsRenderTextureFormat(kFormatARGBHalf);
    if (!Z::SystemInfo::get_supportsImageEffects() || (needDepth && !Z::SystemInfo::SupportsRenderTextureFormat(kFormatDepth)))
    {
        NotSupported();
        return false;
    }
    if (needDepth)
    {
        // The depth flag is OR-ed in so that modes already requested on the camera stay on.
        // Without a camera on the object this step is skipped and the check still succeeds.
        rt::Ref<Z::Camera> camera = get_gameObject()->GetComponent<Z::Camera>();
        if (camera != nullptr)
            camera->set_depthTextureMode(camera->get_depthTextureMode() | kDepthTextureFlag);
    }
    return true;
}

bool ImageEffectBase::CheckSupport(bool needDepth, bool needHdr)
{
    // Has to run first, since it refreshes m_supportHdr for the test below. If HDR then fails, a
    // depth request already made on the camera stays in place.
    if (!CheckSupport(needDepth))
        return false;
    if (needHdr && !m_supportHdr)
    {
        NotSupported();
        return false;
    }
    return true;
}

void ImageEffectBase::NotSupported()
{
    set_enabled(false);
    m_supported = false;
}

bool ImageEffectBase::CheckResources()
{
    Z::Debug::LogWarning(rt::NewString(("CheckResources () for " + Text(this) + " should be overwritten.").c_str()));
    return m_supported;
}

void ImageEffectBase::ReportAutoDisable()
{
    Z::Debug::LogWarning(rt::NewString(("The image effect " + Text(this) + " has been disabled as it's not supported on the current platform.").c_str()));
}

bool ImageEffectBase::CheckShader(rt::Ref<Z::Shader> shader)
{
    Log("The shader " + Text(shader.Get()) + " on effect " + Text(this) + " is not one this effect can use.");
    if (!shader->get_isSupported())
        NotSupported();
    return false;
}

void ImageEffectBase::DrawBorder(rt::Ref<Z::RenderTexture> destination, rt::Ref<Z::Material> material)
{
    // The destination stays the active target after the method returns; only the matrix is
    // restored.
    Z::RenderTexture::set_active(destination);
    Z::GL::PushMatrix();
    Z::GL::LoadOrtho();
    // LoadOrtho maps the target to 0..1, so one texel is the reciprocal of the size. For 100 x 50,
    // w is 0.01 and h is 0.02: the right strip spans x 0.99 to 1 and the top strip y 0.98 to 1.
    // The strips overlap in the corners, which are therefore drawn twice per pass.
    const float w = 1.0f / static_cast<float>(destination->get_width()), h = 1.0f / static_cast<float>(destination->get_height());
    // Left, right, bottom and top strips one texel wide, as (x0, x1, y0, y1).
    const float strips[4][4] = {{0.0f, w, 0.0f, 1.0f}, {1.0f - w, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, h}, {0.0f, 1.0f, 1.0f - h, 1.0f}};
    for (int32_t pass = 0; pass < material->get_passCount(); ++pass)
    {
        material->SetPass(pass);
        Z::GL::Begin(Z::GL::QUADS);
        for (const auto& s : strips)
        {
            // Each texture coordinate comes before its vertex, because GL attaches the current
            // coordinate when the vertex is issued. The four corners go round the strip's edge, as
            // a quad needs.
            Z::GL::TexCoord2(s[0], s[2]);
            Z::GL::Vertex3(s[0], s[2], 0.1f);
            Z::GL::TexCoord2(s[1], s[2]);
            Z::GL::Vertex3(s[1], s[2], 0.1f);
            Z::GL::TexCoord2(s[1], s[3]);
            Z::GL::Vertex3(s[1], s[3], 0.1f);
            Z::GL::TexCoord2(s[0], s[3]);
            Z::GL::Vertex3(s[0], s[3], 0.1f);
        }
        Z::GL::End();
    }
    Z::GL::PopMatrix();
}

void FXAA::FrameVectors(int32_t w, int32_t h, Z::Vector4* frame, Z::Vector4* frameOpt)
{
    // For 1000 x 500, frame is (0.001, 0.002, 0, 0) and frameOpt is (0.002, 0.004, 0.0005, 0.001).
    // Both sizes are divisors and must not be zero.
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    *frame = Z::Vector4(1.0f / fw, 1.0f / fh, 0.0f, 0.0f);
    *frameOpt = Z::Vector4(2.0f / fw, 2.0f / fh, 0.5f / fw, 0.5f / fh);
}

void FXAA::EnsureMaterial()
{
    // A failed build leaves the field null, so the next call tries again; once made, the material
    // is kept.
    if (Z::Object::op_Equality(m_hMaterial.Get(), nullptr))
        m_hMaterial = CreateMaterial(m_hShader, m_hMaterial);
}

void FXAA::Start()
{
    m_hShader = Z::Shader::Find(rt::NewString(kShaderName));
    EnsureMaterial();
    CheckSupport(false);
}

void FXAA::OnRenderImage(rt::Ref<Z::RenderTexture> source, rt::Ref<Z::RenderTexture> destination)
{
    EnsureMaterial();
    // The frame its material could not be made in passes the image through
    // unchanged (the component has turned itself off).
    if (Z::Object::op_Equality(m_hMaterial.Get(), nullptr))
    {
        // The destination must still be written, or this frame would lose the camera's image.
        Z::Graphics::Blit(source, destination);
        return;
    }
    Z::Vector4 frame, frameOpt;
    // Worked out on every call, so a change of screen size takes effect with the next image.
    FrameVectors(Z::Screen::get_width(), Z::Screen::get_height(), &frame, &frameOpt);
    m_hMaterial->SetVector(rt::NewString(kFrameName), frame);
    m_hMaterial->SetVector(rt::NewString(kFrameOptName), frameOpt);
    Z::Graphics::Blit(source, destination, m_hMaterial);
}
}  // namespace Game

void Game::ImageEffectBase::rt_Describe(rt::ClassBuilder<ImageEffectBase>& b)
{
    b.Ctor<&ImageEffectBase::Ctor>()
        .Field("m_supportHdr", &ImageEffectBase::m_supportHdr, rt::kFieldFamily)
        .Field("m_supported", &ImageEffectBase::m_supported, rt::kFieldFamily)
        .Method<&ImageEffectBase::OnEnable>("OnEnable")
        .Method<&ImageEffectBase::Start>("Start");
}
ZERUZ_REGISTER(Game::ImageEffectBase)

void Game::FXAA::rt_Describe(rt::ClassBuilder<FXAA>& b)
{
    // The material is marked as not serialized, since EnsureMaterial rebuilds it from the shader
    // at run time.
    b.Field("m_hShader", &FXAA::m_hShader).Field("m_hMaterial", &FXAA::m_hMaterial, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Method<&FXAA::Start>("Start")
        .Method<&FXAA::OnRenderImage>("OnRenderImage");
}
ZERUZ_REGISTER(Game::FXAA)

namespace
{
// The effect sits in the editor's image-effect menu and only on a camera,
// whose image it takes.
rt::Ref<ZeruzEngine::AddComponentMenu> FxaaMenu() { return rt::New<ZeruzEngine::AddComponentMenu>(rt::NewString("Image Effects/FXAA")); }
rt::Ref<ZeruzEngine::RequireComponent> FxaaNeedsCamera()
{
    return rt::New<ZeruzEngine::RequireComponent>(rt::Ref<System::Type>(ZeruzEngine::TypeOf<ZeruzEngine::Camera>()));
}
}  // namespace
ZERUZ_CLASS_ATTRIBUTE(Game::FXAA, &FxaaMenu)
ZERUZ_CLASS_ATTRIBUTE(Game::FXAA, &FxaaNeedsCamera)
