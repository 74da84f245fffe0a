// The motion texture's side of the motion-vector pass, apart from the
// shader headers (their texture kinds clash with the texture classes).
#include <map>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
// The motion textures of the cameras now drawing, by camera instance id.
std::map<int32_t, RenderTexture*>& MotionTextureTable()
{
    // One entry per camera, added on binding and removed on release. Cameras without an entry have
    // no motion texture.
    static std::map<int32_t, RenderTexture*> s_Table;
    return s_Table;
}
} // namespace

bool BindCameraMotionVectorsTarget(Camera& camera, bool& ownDepth)
{
    RenderTexture* target = camera.GetCurrentTargetTexture();
    // Its own depth unless the camera's texture has a single sample to
    // share.
    ownDepth = target == nullptr || target->GetAntiAliasing() >= 2 || target->GetDepthSurface() == nullptr;
    // Releases a texture left from an earlier render first; the assignment below would otherwise
    // overwrite its entry and lose it. It also means a failed bind leaves no old texture to be
    // found.
    ReleaseCameraMotionVectorsTexture(camera);
    int pixels[4] = {0, 0, 0, 0};
    camera.ComputeViewportPixels(pixels);
    // An empty viewport counts as failure, so no zero-sized buffer is requested.
    RenderTexture* motion = pixels[2] > 0 && pixels[3] > 0
                                ? AcquirePointFilteredTemporary(pixels[2], pixels[3], kRTFormatRGHalf, ownDepth ? 2 : 0, "Camera MotionVectorsTexture")
                                : nullptr;
    if (motion == nullptr)
        return false;
    MotionTextureTable()[camera.GetInstanceID()] = motion;
    RenderSurfaceBase* color = motion->GetColorSurface();
    // Reading the target's depth is valid here: ownDepth is false only when the target exists and
    // has a depth surface.
    RenderTexture::SetActiveSurfaces(1, &color, ownDepth ? motion->GetDepthSurface() : target->GetDepthSurface(), motion, 0, -1, 0, 0u);
    return true;
}

void FinishCameraMotionVectorsTarget(Camera& camera)
{
    // The camera's target goes back first, so the motion texture is no longer being rendered to
    // when it is published for sampling.
    RenderTexture::SetActive(camera.GetCurrentTargetTexture());
    if (RenderTexture* motion = GetCameraMotionVectorsTexture(camera))
        RenderSettingsWriteGlobalTexture("_CameraMotionVectorsTexture", static_cast<int32_t>(motion->GetTextureID(false)),
                                         static_cast<int32_t>(motion->GetDimension()));
}

RenderTexture* GetCameraMotionVectorsTexture(const Camera& camera)
{
    auto at = MotionTextureTable().find(camera.GetInstanceID());
    return at != MotionTextureTable().end() ? at->second : nullptr;
}

void ReleaseCameraMotionVectorsTexture(const Camera& camera)
{
    auto at = MotionTextureTable().find(camera.GetInstanceID());
    if (at == MotionTextureTable().end())
        return;
    RenderTexture* texture = at->second;
    // The entry goes before the buffer returns to the pool, so the table does not name a texture
    // that another user may receive.
    MotionTextureTable().erase(at);
    if (texture != nullptr)
        GetRenderBufferManager().GetTextures().ReleaseTempBuffer(texture);
}
