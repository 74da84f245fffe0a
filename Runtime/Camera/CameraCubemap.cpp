// A camera rendering the six faces of a cube map from its position: each
// face through an intermediate render texture, then copied into a face of a
// cube render texture or read back into a readable cubemap.
#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCubemap.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Transform/Transform.h"

const float kCubeFaceViewRows[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},
    {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

Matrix4x4f CubeFaceWorldToCamera(int face, const Vector3f& position)
{
    Matrix4x4f m;
    m.SetIdentity();
    const float p[3] = {position.x, position.y, position.z};
    for (int row = 0; row < 3; ++row)
    {
        float t = 0;
        for (int column = 0; column < 3; ++column)
        {
            m.Get(row, column) = kCubeFaceViewRows[face][row][column];
            t -= kCubeFaceViewRows[face][row][column] * p[column];
        }
        m.Get(row, 3) = t;
    }
    return m;
}

Matrix4x4f CubeFaceStereoWorldToCamera(int face, const Quaternionf& rotation, const Vector3f& position)
{
    // Face rotation after the camera's inverse rotation: a face row times
    // the transpose of the camera's rotation matrix.
    Matrix3x3f r;
    QuaternionToMatrix(rotation, r);
    Matrix4x4f m;
    m.SetIdentity();
    const float p[3] = {position.x, position.y, position.z};
    for (int row = 0; row < 3; ++row)
    {
        float t = 0;
        for (int column = 0; column < 3; ++column)
        {
            float v = 0;
            for (int k = 0; k < 3; ++k)
                v += kCubeFaceViewRows[face][row][k] * r.Get(column, k);
            m.Get(row, column) = v;
            t -= v * p[column];
        }
        m.Get(row, 3) = t;
    }
    return m;
}

// The eye a stereo cube face is rendered for, as the shaders read it.
static void SetCubemapStereoEyeIndex(GfxDevice& device, int eye)
{
    int index = -1;
    if (!FindBuiltinVectorName("zeruz_StereoEyeIndex", &index) || index < 0 || index >= kBuiltinVectorCount)
        return;
    BuiltinValueStore& builtins = device.GetBuiltinValues();
    builtins.GetVector(index) = ShaderVector4f{float(eye), float(eye), float(eye), float(eye)};
    builtins.changed = 1;
}

void Camera::SetWorldToCameraOverride(const Matrix4x4f* view)
{
    m_ImplicitWorldToCamera = view == nullptr;
    if (view != nullptr)
        m_WorldToCameraOverride = *view;
    m_DirtyProjection = true;
}

// Errors name the camera's object and carry the camera as context.
static void CameraCubemapError(const Camera& camera, int line, const char* format, const char* name)
{
    char message[512];
    std::snprintf(message, sizeof(message), format, name);
    DebugStringToFile(message, 0, __FILE__, line, kError, camera.GetInstanceID());
}

static bool CameraCubemapFormatRenderable(TextureFormat format)
{
    return format == kTexFormatRGBA32 || format == kTexFormatARGB32 || format == kTexFormatRGB24 || format == kTexFormatRGBAFloat ||
           format == kTexFormatRGBAHalf;
}

bool Camera::RenderToCubemap(Texture* target, int faceMask, int sizeMultiplier, int stereoEye)
{
    // Eye 0 (left) or 1 (right) renders the faces for omni-directional
    // stereo; 2 is mono.  No stereo device here asks for it, but scripts may.
    const bool stereoCube = stereoEye == 0 || stereoEye == 1;
    const char* name = GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : "";
    Cubemap* cubemap = dynamic_cast<Cubemap*>(target);
    RenderTexture* cubeRT = dynamic_cast<RenderTexture*>(target);
    int colorFormat = kRTFormatARGB32;
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            CameraCubemapError(*this, __LINE__, "Unable to render to cubemap for camera with name '%s'. Make sure it's marked as 'Readable'.", name);
            return false;
        }
        if (!CameraCubemapFormatRenderable(cubemap->GetTextureFormat()))
        {
            CameraCubemapError(*this, __LINE__, "Unsupported texture format while rendering to cubemap for camera with name '%s'. Needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf.",
                                          name);
            return false;
        }
        colorFormat = PeekGfxDevice() != nullptr ? int(GetGfxDevice().GetDefaultRTFormat()) : kRTFormatARGB32;
    }
    else if (cubeRT != nullptr)
    {
        if (cubeRT->GetDimension() != kTexDimCUBE)
        {
            CameraCubemapError(*this, __LINE__, "Render texture must be a cubemap for camera with name '%s'", name);
            return false;
        }
        colorFormat = cubeRT->GetColorFormat();
    }
    else
    {
        CameraCubemapError(*this, __LINE__, "A valid cubemap texture or render texture must be provided for camera with name '%s'.", name);
        return false;
    }
    // No device here fills the render-to-texture capability; every device
    // that exists renders into textures, so only a missing device fails.
    if (PeekGfxDevice() == nullptr)
        return false;

    const int faceSize = cubemap != nullptr ? cubemap->GetDataWidth() : cubeRT->GetWidth();
    const int multiplier = sizeMultiplier < 1 ? 1 : sizeMultiplier;
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    RenderTexture* temp = pool.GetTempBufferSized(faceSize * multiplier, faceSize * multiplier, 2, colorFormat, 0, 0,
                                                  cubeRT != nullptr ? cubeRT->GetAntiAliasing() : 1, 0);
    if (temp == nullptr)
    {
        CameraCubemapError(*this, __LINE__, "Error while rendering to cubemap for camera with name '%s'. Failed to get temporary render texture.", name);
        return false;
    }

    GfxDevice& device = GetGfxDevice();
    RenderTexture* savedTarget = GetTargetTexture();
    const float savedFov = m_FieldOfView;
    const float savedAspect = m_Aspect;
    const bool savedImplicitAspect = m_ImplicitAspect;
    const int savedPath = m_RenderingPath;
    const int savedType = m_CameraType;
    const bool savedKeepTarget = m_KeepCurrentTarget;
    const bool savedImplicitView = m_ImplicitWorldToCamera;
    const Matrix4x4f savedView = m_WorldToCameraOverride;
    RenderTexture* savedActive = RenderTexture::GetActive(0);
    const RectInt savedViewport = device.GetViewport();

    Vector3f position(0, 0, 0);
    Quaternionf rotation;
    if (GetGameObjectPtr() != nullptr)
        if (Transform* t = GetGameObject().QueryComponent<Transform>())
        {
            position = t->GetPosition();
            rotation = t->GetRotation();
        }

    // Whether the camera renders in stereo, asked of it as it is, before the
    // capture's own target is set.
    const bool stereoCamera = IsStereoEnabled();
    SetTargetTexture(temp);
    m_FieldOfView = 90.0f;
    SetAspect(1.0f);
    m_DirtyProjection = true;
    if (m_RenderingPath == 0 || m_RenderingPath == 2)
        m_RenderingPath = 1;
    if (cubeRT != nullptr && faceMask == 63)
        cubeRT->DiscardContents(true, true);
    // A stereo camera captures as a plain one, each face's target left to
    // the capture.
    if (stereoCamera)
    {
        m_CameraType = 1;
        m_KeepCurrentTarget = false;
    }
    m_InCubemapCapture = true;

    for (int face = 0; face < 6; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        if (stereoCube)
        {
            SetStereoCubemapKeyword(true);
            SetCubemapStereoEyeIndex(device, stereoEye);
        }
        const Matrix4x4f view = stereoCube ? CubeFaceStereoWorldToCamera(face, rotation, position) : CubeFaceWorldToCamera(face, position);
        SetWorldToCameraOverride(&view);
        StandaloneRender(kRenderFlagStandalone | kRenderFlagSetRenderTarget);
        if (stereoCube)
        {
            // Each eye's face is a frame of its own for the player's hooks.
            if (m_CameraType != 4)
            {
                InvokeBeforeRenderHooks();
                InvokeCameraPerFrameCallbacks(*this);
            }
            SetStereoCubemapKeyword(false);
        }
        if (cubeRT != nullptr && multiplier == 1)
            device.CopyTextureElement(TextureID(temp->GetTextureID(false)), 0, 0, TextureID(cubeRT->GetTextureID(false)), face, 0);
        else if (cubeRT != nullptr)
        {
            // The larger face is drawn into mip 0 of the face through the
            // copy blit, its bilinear samples averaging it down.
            BlitIntoCubeFace(temp, *cubeRT, face);
        }
        else
        {
            ImageReference image;
            if (cubemap->GetWritableImageReference(image, face, 0))
            {
                if (multiplier == 1)
                {
                    RenderTexture::SetActive(temp);
                    device.ReadbackImage(image, 0, 0, faceSize, faceSize, 0, 0);
                }
                else if (RenderTexture* small = pool.GetTempBufferSized(faceSize, faceSize, 0, colorFormat, 0, 0, 1, 0))
                {
                    // The larger face is drawn down into a face-sized
                    // texture, which is read back.
                    BlitIntoTexture(temp, *small);
                    RenderTexture::SetActive(small);
                    device.ReadbackImage(image, 0, 0, faceSize, faceSize, 0, 0);
                    pool.ReleaseTempBuffer(small);
                }
                else
                    CameraCubemapError(*this, __LINE__,
                                       "Error while rendering to cubemap for camera with name '%s'. Failed to get temporary render texture.", name);
            }
        }
    }

    m_InCubemapCapture = false;
    m_CameraType = savedType;
    m_KeepCurrentTarget = savedKeepTarget;
    m_ImplicitWorldToCamera = savedImplicitView;
    m_WorldToCameraOverride = savedView;
    m_FieldOfView = savedFov;
    m_Aspect = savedAspect;
    m_ImplicitAspect = savedImplicitAspect;
    m_RenderingPath = savedPath;
    m_DirtyProjection = true;
    SetTargetTexture(savedTarget);
    RenderTexture::SetActive(savedActive);
    device.SetViewport(savedViewport);
    pool.ReleaseTempBuffer(temp);
    if (cubemap != nullptr)
        cubemap->UpdateImageData();
    return true;
}
