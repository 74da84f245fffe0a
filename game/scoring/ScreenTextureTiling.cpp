/*
 * Subscribes to the static camera events and, in the pre-render callback, uploads the camera's
 * pixel size multiplied by the reciprocal texture size that SetTexture stored last. Nothing is
 * uploaded until the first GetInstance call, whose constructor does the subscribing.
 */
#include "game/scoring/ScreenTextureTiling.h"

#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Game
{
namespace Z = ZeruzEngine;

Ref<ScreenTextureTiling> ScreenTextureTiling::GetInstance()
{
    if (s_hInstance == nullptr)
        s_hInstance = rt::New<ScreenTextureTiling>();
    return s_hInstance;
}

void ScreenTextureTiling::Ctor()
{
    m_texel = Z::Vector2(kDefaultTexel, kDefaultTexel);
    m_propertyId = Z::Shader::PropertyToID(rt::NewString(kGlobalName));
    // Combine returns the joined delegate, so storing it back keeps the handlers that were
    // subscribed earlier.
    Z::Camera::onPreRender = static_cast<Z::CameraCallback*>(
        Z::Delegates::Combine(Z::Camera::onPreRender.Get(), Z::CameraCallback::Bind<&ScreenTextureTiling::OnPreRender>(this)));
    Z::Camera::onPostRender = static_cast<Z::CameraCallback*>(
        Z::Delegates::Combine(Z::Camera::onPostRender.Get(), Z::CameraCallback::Bind<&ScreenTextureTiling::OnPostRender>(this)));
}

void ScreenTextureTiling::SetTexture(Ref<Z::Texture> texture)
{
    if (Z::Object::op_Equality(texture.Get(), m_hTexture.Get()))
        return;
    m_hTexture = texture;
    // A null texture leaves 1/64 in both axes, as if it were 64 by 64.
    m_texel = Z::Vector2(kDefaultTexel, kDefaultTexel);
    if (texture != nullptr)
        m_texel = Z::Vector2(1.0f / static_cast<float>(texture->get_width()), 1.0f / static_cast<float>(texture->get_height()));
}

void ScreenTextureTiling::OnPreRender(Ref<Z::Camera> camera)
{
    // A 1920 by 1080 camera with the default texel yields (30, 16.875, 0, 0).
    Z::Shader::SetGlobalVector(m_propertyId, Z::Vector4(static_cast<float>(camera->get_pixelWidth()) * m_texel.x,
                                                        static_cast<float>(camera->get_pixelHeight()) * m_texel.y, 0.0f, 0.0f));
}
}  // namespace Game

ZERUZ_REGISTER(Game::ScreenTextureTiling)
