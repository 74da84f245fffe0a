/*
 * Groups neighbouring cameras that share a destination and decides, once per group, whether they
 * draw into the back buffer, their own target or a pooled texture they share. The cameras'
 * settings are folded into a CameraStack, which BeginStack copies into the rendering state to fix
 * the target type that the target getters branch on. BeginStack leaves the current camera alone,
 * so it has to be set separately before asking for camera-dependent targets; InitForSingleCamera
 * does both. Pool textures are taken on demand and held until ReleaseTemporaries. CameraStackScope
 * wraps one such state around a single render and then puts the render manager back.
 */
#include "Runtime/Camera/CameraStack.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"

// Floats are compared exactly, so the slightest difference in viewport splits a stack.
// GetCameraTargetDesc fills in just the rectangle and the target texture, so for its results those
// two decide; the buffers and stereo flag keep their equal defaults.
bool CameraTargetDesc::operator==(const CameraTargetDesc& o) const
{
    for (int i = 0; i < 4; ++i)
        if (rect[i] != o.rect[i])
            return false;
    for (int i = 0; i < 8; ++i)
        if (colorBuffers[i] != o.colorBuffers[i])
            return false;
    return targetTexture == o.targetTexture && depthBuffer == o.depthBuffer && stereo == o.stereo;
}

bool GetCameraStackTierHDR()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings != nullptr && settings->GetTierSettings(GetCameraActiveTier()).useHDR;
}

// The lower clamp turns a setting of 0 into 1, so callers can treat 1 as "no multisampling"
// without a separate zero case.
int GetQualityMSAASamples()
{
    if (!IsGfxDeviceCreated())
        return 1;
    return std::clamp(shellview::GetQualitySettings().antiAliasing, 1, 8);
}

CameraTargetDesc GetCameraTargetDesc(const Camera& camera)
{
    CameraTargetDesc desc;
    const CameraRectField& r = camera.GetNormalizedViewportRect();
    desc.rect[0] = r.x;
    desc.rect[1] = r.y;
    desc.rect[2] = r.width;
    desc.rect[3] = r.height;
    desc.targetTexture = camera.GetTargetTexture();
    return desc;
}

// Keeps the order of the list and compares each camera with the last accepted one, so targets A,
// B, A give three stacks, not two. A skipped camera does not update `previous` and therefore does
// not split the stack around it.
void BuildCameraStacks(const std::vector<int32_t>& cameras, std::vector<CameraStack>& stacks)
{
    stacks.clear();
    CameraTargetDesc previous;
    for (int32_t id : cameras)
    {
        Camera* camera = dynamic_cast<Camera*>(Object::IDToPointer(id));
        if (camera == nullptr || !camera->GetEnabled() || camera->GetGameObjectPtr() == nullptr || !camera->GetGameObject().IsActive())
            continue;
        const CameraTargetDesc desc = GetCameraTargetDesc(*camera);
        // The empty test has to come first: `previous` starts as the default full rectangle
        // without a texture, which a first camera can match, and stacks.back() below needs an
        // element.
        if (stacks.empty() || desc != previous)
            stacks.emplace_back();
        CameraStack& stack = stacks.back();
        stack.cameras.push_back(id);
        stack.desc = desc;
        // One camera is enough to switch a feature on for the whole stack, because all its cameras
        // share the same target.
        stack.imageEffects |= camera->HasImageFilters() || camera->GetForceIntoRT();
        stack.hdr |= camera->GetHDR();
        const int path = camera->CalculateRenderingPath();
        stack.deferred |= path == 2 || path == 3;
        stack.msaa |= camera->GetAllowMSAA();
        previous = desc;
    }
    // Settled after the loop because a later camera can still make its stack deferred. With
    // quality at 4 samples, a forward camera that allows MSAA followed by a deferred one on the
    // same target ends with msaa false for both.
    const int samples = GetQualityMSAASamples();
    for (CameraStack& stack : stacks)
    {
        if (stack.deferred || samples <= 1)
            stack.msaa = false;
        stack.hdr = stack.hdr && GetCameraStackTierHDR();
    }
}

// Resolves the first and last camera from their ids; an id that no longer names a camera gives
// null. The target type is worked out last since it reads the fields copied above it. Stack
// textures already held and the texture index are not reset.
void CameraStackRenderingState::BeginStack(const CameraStack& stack, bool isStackStart)
{
    m_Desc = stack.desc;
    m_ImageEffects = stack.imageEffects;
    m_HDR = stack.hdr;
    m_Deferred = stack.deferred;
    m_MSAA = stack.msaa;
    m_DynamicResolution = stack.dynamicResolution;
    m_CommandBuffers = stack.commandBuffers;
    m_IsStackStart = isStackStart;
    m_FirstCamera = stack.cameras.empty() ? nullptr : dynamic_cast<Camera*>(Object::IDToPointer(stack.cameras.front()));
    m_LastCamera = stack.cameras.empty() ? nullptr : dynamic_cast<Camera*>(Object::IDToPointer(stack.cameras.back()));
    m_TargetType = DetermineTargetType();
}

// Applies the same rules as BuildCameraStacks to one camera, without its enabled and active
// checks. The camera becomes first, last and current at once, so IsLastCamera holds and its final
// filters can write the real target.
void CameraStackRenderingState::InitForSingleCamera(Camera& camera)
{
    CameraStack stack;
    stack.cameras.push_back(camera.GetInstanceID());
    stack.desc = GetCameraTargetDesc(camera);
    stack.imageEffects = camera.HasImageFilters() || camera.GetForceIntoRT();
    const int path = camera.CalculateRenderingPath();
    stack.deferred = path == 2 || path == 3;
    stack.msaa = camera.GetAllowMSAA() && !stack.deferred && GetQualityMSAASamples() > 1;
    stack.hdr = camera.GetHDR() && GetCameraStackTierHDR();
    BeginStack(stack, true);
    m_CurrentCamera = &camera;
}

int32_t CameraStackRenderingState::DetermineTargetType() const
{
    // With a target texture, image effects play no part in the choice. An HDR stack needs the
    // intermediate when the texture's format is neither HDR, nor 9, nor a depth format.
    if (RenderTexture* target = m_Desc.targetTexture)
    {
        const int format = target->GetRenderTextureDesc().colorFormat;
        if (!IsHDRRenderTextureFormat(static_cast<RenderTextureFormat>(format)) && format != 9 && m_HDR && !IsDepthRTFormat(format))
            return kCameraTargetIntermediate;
        // Deferred rendering goes straight into a target of one sample but not a multisampled one:
        // with 4 samples the stack gets the intermediate, with 1 its own target.
        return !m_Deferred || target->GetAntiAliasing() <= 1 ? kCameraTargetOwn : kCameraTargetIntermediate;
    }
    if (!m_Deferred && m_Desc.customBufferCount > 0)
        return kCameraTargetOwn;
    // The back buffer is used when no feature needs a texture and the sample counts agree. At
    // quality 4, a stack with msaa off goes to the intermediate; at quality 1 the same stack draws
    // directly.
    if (!m_ImageEffects && !m_HDR && !m_Deferred && !m_DynamicResolution && (m_MSAA || GetQualityMSAASamples() == 1))
        return kCameraTargetBackBuffer;
    return kCameraTargetIntermediate;
}

// True just for the first camera of an intermediate stack when it does not clear colour: the
// pooled texture does not hold what is already in the final target. Later cameras find the earlier
// ones' image in the shared texture.
bool CameraStackRenderingState::NeedsPreviousContents() const
{
    if (m_TargetType == kCameraTargetOwn || m_TargetType == kCameraTargetBackBuffer)
        return false;
    return m_CurrentCamera != nullptr && m_CurrentCamera == m_FirstCamera &&
           (m_CurrentCamera->GetClearFlags() == Camera::kDepthOnly || m_CurrentCamera->GetClearFlags() == Camera::kDontClear);
}

// Null can mean the back buffer, a camera without a target texture, or no current camera; callers
// cannot tell these apart from the result.
RenderTexture* CameraStackRenderingState::GetFinalTarget() const
{
    if (m_TargetType == kCameraTargetBackBuffer)
        return nullptr;
    return m_CurrentCamera != nullptr ? m_CurrentCamera->GetTargetTexture() : nullptr;
}

RenderTexture* CameraStackRenderingState::GetBuiltinTemporary(int type) const
{
    if (type == 1)
        return RenderTexture::GetActive(0);
    return type >= 0 && type < kBuiltinTemporaryCount ? m_BuiltinTemporaries[type] : nullptr;
}

// An explicit target decides by its own flag, even when the stack itself asks for dynamic
// resolution.
bool CameraStackRenderingState::UsesDynamicScaling() const
{
    if (m_ExplicitTarget != nullptr)
        return (m_ExplicitTarget->GetRenderTextureDesc().flags & kRTFlagDynamicallyScalable) != 0;
    return m_DynamicResolution;
}

void CameraStackRenderingState::CreateStackTextures()
{
    // The camera's size (the Part's -1): a stack drawing part of its target
    // has textures of its pixel rectangle, blitted into that rectangle at
    // the end; otherwise the whole final target.
    RenderTextureDesc desc;
    int px[4] = {};
    // The comma expression fills px before its size is tested. A rectangle with no pixels falls
    // through to the full size of the target or screen.
    if (DrawsPartOfTarget() && m_CurrentCamera != nullptr && (m_CurrentCamera->ComputeViewportPixels(px), px[2] > 0 && px[3] > 0))
    {
        desc.width = px[2];
        desc.height = px[3];
    }
    else if (m_Desc.targetTexture != nullptr)
    {
        desc.width = m_Desc.targetTexture->GetWidth();
        desc.height = m_Desc.targetTexture->GetHeight();
    }
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        desc.width = screen->GetWidth();
        desc.height = screen->GetHeight();
    }
    GfxDevice& device = GetGfxDevice();
    desc.antiAliasing = m_MSAA ? GetQualityMSAASamples() : 1;
    desc.colorFormat = int(m_HDR ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat());
    desc.depthBufferFormat = 2;
    desc.dimension = 2;
    // The two values differ in the bit 0x400, added when the target scales dynamically.
    desc.flags = UsesDynamicScaling() ? 0x486u : 0x86u;
    // On failure the list stays empty, so GetCurrentTarget returns null and tries again at its
    // next call.
    RenderTexture* texture = GetRenderBufferManager().GetTextures().GetTempBuffer(desc);
    if (texture == nullptr)
        return;
    texture->SetName("CameraStack Texture");
    if (!texture->IsCreated())
        texture->Create();
    m_StackTextures.push_back(texture);
}

// A rectangle reaching beyond the target still counts as whole: {-0.1, 0, 1.2, 1} covers 0 to 1
// and gives false, while {0.5, 0, 0.5, 1} gives true.
bool CameraStackRenderingState::DrawsPartOfTarget() const
{
    const float* r = m_Desc.rect;
    return r[0] > 0.0f || r[1] > 0.0f || r[0] + r[2] < 1.0f || r[1] + r[3] < 1.0f;
}

bool CameraStackRenderingState::IsCameraSizedStackTexture(const RenderTexture* texture) const
{
    return texture != nullptr && DrawsPartOfTarget() && std::find(m_StackTextures.begin(), m_StackTextures.end(), texture) != m_StackTextures.end();
}

RenderTexture* CameraStackRenderingState::GetCurrentTarget()
{
    if (m_TargetType == kCameraTargetBackBuffer)
        return nullptr;
    // A camera drawing into its own target: the caller's, else the camera's
    // target texture (an empty explicit target is not the back buffer).
    if (m_TargetType == kCameraTargetOwn)
        return m_ExplicitTarget != nullptr ? m_ExplicitTarget : m_CurrentCamera != nullptr ? m_CurrentCamera->GetTargetTexture() : nullptr;
    // One texture is made, so index 0 finds it; an index outside the list yields null, which here
    // does not mean the back buffer.
    if (m_StackTextures.empty())
        CreateStackTextures();
    return m_TextureIndex >= 0 && size_t(m_TextureIndex) < m_StackTextures.size() ? m_StackTextures[size_t(m_TextureIndex)] : nullptr;
}

RenderTexture* CameraStackRenderingState::GetTargetForCamera(bool intermediate)
{
    // IsLastCamera also guarantees a current camera, which makes the dereference on the next line
    // valid.
    if (m_TargetType == kCameraTargetIntermediate && !intermediate && IsLastCamera())
        return m_CurrentCamera->GetTargetTexture();
    return GetCurrentTarget();
}

RenderTexture* CameraStackRenderingState::CreateBuiltinTemporary(int type, int width, int height, int depthFormat, int colorFormat,
                                                                 int antiAliasing, uint32_t flags, int readWrite)
{
    if (type == 1)
        return RenderTexture::GetActive(0);
    if (type < 0 || type >= kBuiltinTemporaryCount)
        return nullptr;
    // The first request fixes size, format and samples; later requests for the same type get that
    // texture whatever they ask for.
    if (m_BuiltinTemporaries[type] != nullptr)
        return m_BuiltinTemporaries[type];
    if (UsesDynamicScaling())
        flags |= 0x40u;  // the pool's dynamic-scaling request
    RenderTexture* texture = GetRenderBufferManager().GetTextures().GetTempBufferSized(width, height, 1, depthFormat, colorFormat, readWrite,
                                                                                        flags, antiAliasing, 0);
    if (texture == nullptr)
        ErrorStringMsg("Failed to create temporary builtin render texture (type %i size %ix%i color format %i depth format %i)", type, width,
                       height, colorFormat, depthFormat);
    // A failed request stores null, so the next one for this type tries the pool again.
    m_BuiltinTemporaries[type] = texture;
    return texture;
}

// Slots and list are cleared as they are given back, so a second call, such as the state's
// destructor after CameraStackScope's, returns nothing twice. Pointers handed out earlier must not
// be used afterwards.
void CameraStackRenderingState::ReleaseTemporaries()
{
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    for (RenderTexture*& slot : m_BuiltinTemporaries)
    {
        if (slot != nullptr)
            pool.ReleaseTempBuffer(slot);
        slot = nullptr;
    }
    for (RenderTexture* texture : m_StackTextures)
        pool.ReleaseTempBuffer(texture);
    m_StackTextures.clear();
}

// The interrupted camera and stack are read before the manager is pointed at this scope's own
// state; after that they could no longer be found.
CameraStackScope::CameraStackScope(Camera& camera)
    : m_SavedCameraId(0), m_SavedStack(GetRenderManager().GetCurrentCameraStack())
{
    if (Camera* saved = GetRenderManager().GetCurrentCamera())
        m_SavedCameraId = saved->GetInstanceID();
    m_State.InitForSingleCamera(camera);
    GetRenderManager().SetCurrentCameraAndStack(&camera, &m_State);
}

CameraStackScope::~CameraStackScope()
{
    m_State.ReleaseTemporaries();
    // A camera destroyed meanwhile resolves to null. The saved stack is restored as a plain
    // pointer, so it must outlive the scope.
    Camera* saved = m_SavedCameraId != 0 ? dynamic_cast<Camera*>(Object::IDToPointer(m_SavedCameraId)) : nullptr;
    GetRenderManager().SetCurrentCameraAndStack(saved, m_SavedStack);
}

RenderTexture* GetCameraBuiltinTarget(int type)
{
    CameraStackRenderingState* state = GetRenderManager().GetCurrentCameraStack();
    return state != nullptr ? state->GetBuiltinTemporary(type) : nullptr;
}
