/*
 * Redirects a source camera into a render texture and back. Setup comes first: it records the
 * camera's state, then makes the overlay camera and the texture. Activate and Deactivate switch
 * the redirection, with m_bActive making repeated calls harmless, and Release ends it. While the
 * view is on, Update carries out a pending refresh and passes the offsets to the display material;
 * the settings object is read anew each time, so edits to it need no copying. DepthClearBuffer is
 * independent of the view and works on the camera beside it.
 */
#include "game/actors/RenderTextureView.h"

#include <cmath>

#include "game/actors/LevelActor.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Camera clear flags as the engine numbers them.
constexpr int32_t kRenderViewClearSolid = 2;
constexpr int32_t kRenderViewClearNothing = 4;
constexpr int32_t kRenderViewFormatDefault = 7;
constexpr int32_t kRenderViewOverlaySibling = 2;
// Cameras draw in rising order of depth: the source at -1 fills the texture before a camera at
// depth 0 shows it, and the overlay at 2 follows both.
constexpr float kRenderViewOverlayDepth = 2.0f;
constexpr float kRenderViewSourceDepth = -1.0f;
}  // namespace

void RenderTextureSettings::Ctor()
{
    m_iWidth = 1280;
    m_iHeight = 720;
    m_bScaleWithScreen = true;
    m_vOffsetA = Z::Vector2(0, 0);
    m_vOffsetB = Z::Vector2(0, 0);
    m_cBackground = Z::Color(0.14117648f, 0.054901961f, 0.23137255f, 1.0f);
}

void RenderTextureView::Ctor(rt::Ref<RenderTextureSettings> settings)
{
    m_hSettings = settings;
    m_fSavedDepth = 1.0f;
    m_cSavedBackground = Z::Color(0, 0, 0, 0);
    m_iSavedClearFlags = kRenderViewClearSolid;
    // -1 equals neither wanted value, so the first SetKeyword call reaches the material whether
    // the keyword is to be on or off.
    m_iKeywordState = -1;
    m_bActive = false;
    m_bRefreshPending = false;
}

// An orthographic size is half the height of the view, so this makes one world unit one screen
// pixel: a 720 pixel screen gives 360.
float RenderTextureView::HalfScreenHeight()
{
    return float(Services::GetScreenMetrics()->GetScreenHeight()) * 0.5f;
}

// Call this while the source camera still has its normal state, before Activate: what it reads
// here is what Deactivate writes back. Display and source may each be null, and the steps that
// need them are then skipped.
void RenderTextureView::Setup(rt::Ref<LevelActor> owner, rt::Ref<Z::GameObject> display, rt::Ref<Z::Camera> source)
{
    m_hOwner = owner;
    m_hSourceCamera = source;
    if (display != nullptr)
        if (rt::Ref<Z::Renderer> renderer = display->GetComponent<Z::Renderer>(); renderer != nullptr)
            m_hDisplayMaterial = renderer->get_material();
    if (source != nullptr)
    {
        m_cSavedBackground = source->get_backgroundColor();
        m_iSavedClearFlags = source->get_clearFlags();
        m_fSavedDepth = source->get_depth();
    }
    CreateOverlayCamera();
    EnsureTexture();
}

void RenderTextureView::CreateOverlayCamera()
{
    rt::Ref<Z::GameObject> go = rt::New<Z::GameObject>(Z::Api::Str(kOverlayName));
    m_hOverlayCamera = go->AddComponent<Z::Camera>();
    // A mask of 0 keeps this camera from sending mouse events to the objects it sees.
    m_hOverlayCamera->set_eventMask(0);
    m_hOverlayCamera->set_depth(kRenderViewOverlayDepth);
    m_hOverlayCamera->set_orthographic(true);
    m_hOverlayCamera->set_orthographicSize(HalfScreenHeight());
    m_hOverlayCamera->set_cullingMask(kOverlayMask);
    m_hOverlayCamera->set_allowHDR(false);
    m_hOverlayCamera->set_allowMSAA(false);
    m_hOverlayCamera->set_useOcclusionCulling(false);
    // Clearing nothing leaves the picture drawn by the earlier cameras in place under the overlay.
    m_hOverlayCamera->set_clearFlags(kRenderViewClearNothing);
    go->get_transform()->SetSiblingIndex(kRenderViewOverlaySibling);
}

// Makes the texture fit the settings and does nothing when the size already matches, so Refresh
// can call it freely.
void RenderTextureView::EnsureTexture()
{
    int32_t w = m_hSettings->m_iWidth;
    int32_t h = m_hSettings->m_iHeight;
    if (m_hSettings->m_bScaleWithScreen)
    {
        const float scale = Services::GetScreenMetrics()->GetRenderScale();
        w = int32_t(float(w) * scale);
        h = int32_t(float(h) * scale);
    }
    // Scaling truncates, then the minimum applies to each side alone: 1280 x 720 at a scale of
    // 0.08 becomes 102 x 57 and ends as 102 x 64.
    w = w < kMinSize ? kMinSize : w;
    h = h < kMinSize ? kMinSize : h;
    if (m_hTexture != nullptr && m_hTexture->get_width() == w && m_hTexture->get_height() == h)
        return;
    // The old texture is held until the camera and the material have the new one, and is released
    // last so that neither is left drawing with a freed texture.
    rt::Ref<Z::RenderTexture> previous = m_hTexture;
    m_hTexture = rt::New<Z::RenderTexture>(w, h, kDepthBits, kRenderViewFormatDefault);
    m_hTexture->set_name(Z::Api::Str(kTextureName));
    // An inactive view must not set the target, or the source camera would stop drawing to the
    // screen.
    if (m_bActive && m_hSourceCamera != nullptr)
    {
        m_hSourceCamera->set_targetTexture(m_hTexture);
        m_hSourceCamera->set_orthographicSize(GetOrthoSize());
    }
    if (m_hDisplayMaterial != nullptr)
        m_hDisplayMaterial->set_mainTexture(m_hTexture);
    if (previous != nullptr)
        previous->Release();
}

float RenderTextureView::GetOrthoSize()
{
    if (!m_hSettings->m_bScaleWithScreen)
        return float(m_hSettings->m_iHeight) * 0.5f;
    const float scale = Services::GetScreenMetrics()->GetRenderScale();
    // Truncates as EnsureTexture does, so a world unit matches a texel while the height is above
    // the minimum: 720 at a scale of 0.33 gives 237 and a size of 118.5.
    return float(int32_t(scale * float(m_hSettings->m_iHeight))) * 0.5f;
}

void RenderTextureView::Activate()
{
    if (m_bActive)
        return;
    // The background colour is not touched here; Refresh writes it from the settings.
    m_bActive = true;
    if (m_hSourceCamera != nullptr)
    {
        m_hSourceCamera->set_depth(kRenderViewSourceDepth);
        m_hSourceCamera->set_clearFlags(kRenderViewClearSolid);
        m_hSourceCamera->set_targetTexture(m_hTexture);
        m_hSourceCamera->set_orthographicSize(GetOrthoSize());
    }
    if (m_hDisplayMaterial != nullptr)
        m_hDisplayMaterial->set_mainTexture(m_hTexture);
}

void RenderTextureView::Deactivate()
{
    if (!m_bActive)
        return;
    m_bActive = false;
    if (m_hSourceCamera == nullptr)
        return;
    m_hSourceCamera->set_backgroundColor(m_cSavedBackground);
    m_hSourceCamera->set_clearFlags(m_iSavedClearFlags);
    m_hSourceCamera->set_targetTexture(nullptr);
    m_hSourceCamera->set_depth(m_fSavedDepth);
    // The size is not among the saved values; it is worked out from the screen height of the
    // moment.
    m_hSourceCamera->set_orthographicSize(HalfScreenHeight());
}

// Deactivate runs first so that the source camera lets go of the texture before it is freed.
void RenderTextureView::Release()
{
    Deactivate();
    if (m_hTexture != nullptr)
        m_hTexture->Release();
    if (m_hOverlayCamera != nullptr)
        Z::Object::Destroy(m_hOverlayCamera->get_gameObject().Get());
    // Null makes OnScreenChanged pass over the destroyed camera and a second Release skip the
    // Destroy.
    m_hOverlayCamera = nullptr;
}

void RenderTextureView::OnScreenChanged()
{
    // A target texture, not m_bActive, decides here. The texture keeps its size until a Refresh.
    if (m_hSourceCamera != nullptr && m_hSourceCamera->get_targetTexture() != nullptr)
        m_hSourceCamera->set_orthographicSize(GetOrthoSize());
    if (m_hOverlayCamera != nullptr)
        m_hOverlayCamera->set_orthographicSize(HalfScreenHeight());
}

void RenderTextureView::Refresh()
{
    if (!m_bActive)
        return;
    EnsureTexture();
    if (m_hSourceCamera != nullptr)
        m_hSourceCamera->set_backgroundColor(m_hSettings->m_cBackground);
}

void RenderTextureView::UpdateMaterial()
{
    if (!m_bActive || m_hDisplayMaterial == nullptr)
        return;
    const Z::Vector2 a = m_hSettings->m_vOffsetA;
    const Z::Vector2 b = m_hSettings->m_vOffsetB;
    m_hDisplayMaterial->SetVector(Z::Api::Str(kOffsetAProperty), Z::Vector4(a.x, a.y, 0, 0));
    m_hDisplayMaterial->SetVector(Z::Api::Str(kOffsetBProperty), Z::Vector4(b.x, b.y, 0, 0));
    // This is a sum of squares, not a length: a single offset of 0.03 gives 0.0009 and leaves the
    // keyword off, 0.04 gives 0.0016 and turns it on.
    const float lengths = a.x * a.x + a.y * a.y + b.x * b.x + b.y * b.y;
    SetKeyword(m_iKeywordState, lengths > kOffsetEpsilon ? 1 : 0, Z::Api::Str(kOffsetKeyword), m_hDisplayMaterial);
}

void RenderTextureView::SetKeyword(int32_t& state, int32_t wanted, rt::Ref<System::String> keyword,
                                   rt::Ref<Z::Material> material)
{
    // UpdateMaterial comes here on every update; the remembered state limits material calls to
    // real changes.
    if (wanted == state)
        return;
    state = wanted;
    if (material == nullptr)
        return;
    if (wanted == 1)
        material->EnableKeyword(keyword);
    else
        material->DisableKeyword(keyword);
}

void RenderTextureView::Update()
{
    if (m_bRefreshPending)
    {
        m_bRefreshPending = false;
        Refresh();
    }
    UpdateMaterial();
}

void DepthClearBuffer::Awake()
{
    m_hCamera = GetComponent<Z::Camera>();
    m_hBuffer = rt::New<Z::Rendering::CommandBuffer>();
    m_hBuffer->set_name(Z::Api::Str(kBufferName));
    // Clears depth to 1 and leaves colour alone. The commands are recorded once and the camera
    // replays them whenever it renders.
    m_hBuffer->ClearRenderTarget(true, false, Z::Color(0, 0, 0, 0), 1.0f);
    if (m_hCamera != nullptr)
        m_hCamera->AddCommandBuffer(Z::Rendering::CameraEvent::AfterEverything, m_hBuffer);
}

void DepthClearBuffer::OnDestroy()
{
    // Removal needs the same event and buffer as Awake used, and comes before the release so the
    // camera does not keep a freed buffer.
    if (m_hCamera != nullptr && m_hBuffer != nullptr)
        m_hCamera->RemoveCommandBuffer(Z::Rendering::CameraEvent::AfterEverything, m_hBuffer);
    if (m_hBuffer != nullptr)
        m_hBuffer->Release();
}
}  // namespace Game

void Game::RenderTextureSettings::rt_Describe(rt::ClassBuilder<RenderTextureSettings>& b)
{
    b.Ctor<&RenderTextureSettings::Ctor>()
        .Field("m_iWidth", &RenderTextureSettings::m_iWidth)
        .Field("m_iHeight", &RenderTextureSettings::m_iHeight)
        .Field("m_bScaleWithScreen", &RenderTextureSettings::m_bScaleWithScreen)
        .Field("m_vOffsetA", &RenderTextureSettings::m_vOffsetA)
        .Field("m_vOffsetB", &RenderTextureSettings::m_vOffsetB)
        .Field("m_cBackground", &RenderTextureSettings::m_cBackground);
}

void Game::RenderTextureView::rt_Describe(rt::ClassBuilder<RenderTextureView>& b)
{
    b.Ctor<&RenderTextureView::Ctor>()
        .Field("m_hSettings", &RenderTextureView::m_hSettings)
        .Field("m_hSourceCamera", &RenderTextureView::m_hSourceCamera)
        .Field("m_hOverlayCamera", &RenderTextureView::m_hOverlayCamera)
        .Field("m_hDisplayMaterial", &RenderTextureView::m_hDisplayMaterial)
        .Field("m_hTexture", &RenderTextureView::m_hTexture)
        .Field("m_fSavedDepth", &RenderTextureView::m_fSavedDepth)
        .Field("m_cSavedBackground", &RenderTextureView::m_cSavedBackground)
        .Field("m_iSavedClearFlags", &RenderTextureView::m_iSavedClearFlags)
        .Field("m_iKeywordState", &RenderTextureView::m_iKeywordState)
        .Field("m_bActive", &RenderTextureView::m_bActive)
        .Field("m_hOwner", &RenderTextureView::m_hOwner, rt::kFieldNotSerialized)
        .Field("m_bRefreshPending", &RenderTextureView::m_bRefreshPending, rt::kFieldNotSerialized)
        .Method<&RenderTextureView::Setup>("Setup")
        .Method<&RenderTextureView::Activate>("Activate")
        .Method<&RenderTextureView::Deactivate>("Deactivate")
        .Method<&RenderTextureView::Release>("Release")
        .Method<&RenderTextureView::OnScreenChanged>("OnScreenChanged")
        .Method<&RenderTextureView::Refresh>("Refresh")
        .Method<&RenderTextureView::UpdateMaterial>("UpdateMaterial")
        .Method<&RenderTextureView::GetOrthoSize>("GetOrthoSize")
        .Method<&RenderTextureView::GetSettings>("GetSettings")
        .Method<&RenderTextureView::Bind>("Bind")
        .Method<&RenderTextureView::MarkDirty>("MarkDirty")
        .Method<&RenderTextureView::Update>("Update")
        .Method<&RenderTextureView::UpdateSize>("UpdateSize");
}

void Game::DepthClearBuffer::rt_Describe(rt::ClassBuilder<DepthClearBuffer>& b)
{
    b.Field("m_hCamera", &DepthClearBuffer::m_hCamera, rt::kFieldNotSerialized)
        .Field("m_hBuffer", &DepthClearBuffer::m_hBuffer, rt::kFieldNotSerialized)
        .Method<&DepthClearBuffer::Awake>("Awake")
        .Method<&DepthClearBuffer::OnDestroy>("OnDestroy");
}

ZERUZ_REGISTER(Game::RenderTextureSettings)
ZERUZ_REGISTER(Game::RenderTextureView)
ZERUZ_REGISTER(Game::DepthClearBuffer)
