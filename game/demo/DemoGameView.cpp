#include "game/demo/DemoGameView.h"

#include "game/flow/GameSessionState.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
constexpr const char* kTargetName = "Game View Target";
constexpr const char* kPresenterName = "Game View Presenter";
// Depth for the camera's own drawing into the target.
constexpr int32_t kTargetDepthBits = 24;
constexpr int32_t kClearDepthOnly = 3;
// The presenting camera draws right after the game camera, before every
// camera that draws over the game (their depths are whole numbers above).
constexpr float kPresenterDepthStep = 0.01f;

bool IsSessionsOwn(const Z::Material* own)
{
    // A session that shows its own game view (the flow's) draws this
    // camera's image through its own target and material.
    if (!Services::HasSession())
        return false;
    Ref<Z::Material> material = Services::GetSession(false)->m_hGameViewMaterial;
    return Z::Object::op_Inequality(material.Get(), nullptr) && material.Get() != own;
}
}

void DemoGameView::ScaledSize(float scale, int32_t width, int32_t height, int32_t* outWidth, int32_t* outHeight)
{
    if (!(scale > 0.0f && scale < 1.0f))
    {
        *outWidth = width;
        *outHeight = height;
        return;
    }
    const int32_t w = static_cast<int32_t>(static_cast<float>(width) * scale);
    const int32_t h = static_cast<int32_t>(static_cast<float>(height) * scale);
    *outWidth = w < 1 ? 1 : w;
    *outHeight = h < 1 ? 1 : h;
}

void DemoGameView::Awake()
{
    if (Z::Object::op_Equality(shader.Get(), nullptr))
    {
        Z::Debug::LogError(rt::NewString("The game view has no shader: the camera's image goes to the screen as it is"));
        return;
    }
    m_hMaterial = rt::New<Z::Material>(shader);
    Ref<GameSessionState> session = Services::GetSession(false);
    // A session that already shows its game view keeps its own material.
    if (Z::Object::op_Equality(session->m_hGameViewMaterial.Get(), nullptr))
        session->m_hGameViewMaterial = m_hMaterial;
}

void DemoGameView::ReleaseTarget()
{
    if (m_hPresenter.Get() != nullptr)
    {
        Z::Object::Destroy(m_hPresenter.Get());
        m_hPresenter = nullptr;
    }
    if (m_hTarget.Get() == nullptr)
        return;
    if (Ref<Z::Camera> camera = GetComponent<Z::Camera>(); camera != nullptr && camera->get_targetTexture().Get() == m_hTarget.Get())
        camera->set_targetTexture(nullptr);
    m_hTarget->Release();
    Z::Object::Destroy(m_hTarget.Get());
    m_hTarget = nullptr;
}

void DemoGameView::OnDisable()
{
    // A camera left drawing into the target would show nothing on the screen.
    ReleaseTarget();
}

void DemoGameView::OnDestroy()
{
    ReleaseTarget();
    if (!Services::HasSession())
        return;
    Ref<GameSessionState> session = Services::GetSession(false);
    if (session->m_hGameViewMaterial.Get() == m_hMaterial.Get())
        session->m_hGameViewMaterial = nullptr;
}


void DemoGameView::LateUpdate()
{
    if (IsSessionsOwn(m_hMaterial.Get()))
    {
        ReleaseTarget();
        return;
    }
    // Before the cameras draw: the target follows the screen's size (a
    // rotation or a new window size makes a new one).
    const int32_t screenWidth = Z::Screen::get_width(), screenHeight = Z::Screen::get_height();
    int32_t w = 0, h = 0;
    ScaledSize(renderScale, screenWidth, screenHeight, &w, &h);
    if (w == screenWidth && h == screenHeight)
    {
        ReleaseTarget();
        return;
    }
    if (m_hTarget.Get() != nullptr && m_hTarget->get_width() == w && m_hTarget->get_height() == h)
        return;
    Ref<Z::Camera> camera = GetComponent<Z::Camera>();
    if (camera == nullptr)
        return;
    ReleaseTarget();
    m_hTarget = rt::New<Z::RenderTexture>(w, h, kTargetDepthBits);
    m_hTarget->set_name(rt::NewString(kTargetName));
    camera->set_targetTexture(m_hTarget);

    m_hPresenter = rt::New<Z::GameObject>(rt::NewString(kPresenterName));
    Ref<Z::Camera> presenter = m_hPresenter->AddComponent<Z::Camera>();
    presenter->set_depth(camera->get_depth() + kPresenterDepthStep);
    presenter->set_cullingMask(0);
    presenter->set_eventMask(0);
    presenter->set_clearFlags(kClearDepthOnly);
    presenter->set_allowHDR(false);
    presenter->set_allowMSAA(false);
    presenter->set_useOcclusionCulling(false);
    Ref<DemoGameViewPresenter> present = m_hPresenter->AddComponent<DemoGameViewPresenter>();
    present->m_hSource = m_hTarget;
    present->m_hMaterial = m_hMaterial;
}

void DemoGameView::OnRenderImage(rt::Ref<Z::RenderTexture> source, rt::Ref<Z::RenderTexture> destination)
{
    // Into the target the presenting camera shows through the material.
    if (m_hTarget.Get() != nullptr || m_hMaterial.Get() == nullptr || IsSessionsOwn(m_hMaterial.Get()))
        Z::Graphics::Blit(source, destination);
    else
        Z::Graphics::Blit(source, destination, m_hMaterial, -1);
}

void DemoGameViewPresenter::OnPostRender()
{
    if (m_hSource.Get() == nullptr)
        return;
    // Into the camera's own target (the screen, or the intermediate of the
    // cameras that draw over the game), not a target of the blit's choosing.
    if (m_hMaterial.Get() == nullptr)
        Z::Graphics::Blit(m_hSource, nullptr);
    else
        Z::Graphics::Internal_BlitMaterial(m_hSource, nullptr, m_hMaterial, -1, false);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoGameView)
ZERUZ_REGISTER(Game::DemoGameViewPresenter)
