// A realtime probe's faces rendered with the manager's hidden camera, and
// the convolution of the rendered cube into glossy mip levels.
// Before the shell settings, which name a QualitySettings of their own.
#include "Runtime/Graphics/QualitySettings.h"
#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCubemap.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Transform/Transform.h"

namespace
{

// Clamps a colour channel to 0..1 and snaps it to the nearest of the 256 steps of an 8-bit
// channel. For example 0.5 becomes 127.5, rounds to 128 and returns about 0.502, while 1.7 returns
// 1.
float ReflectionProbeQuantise(float c)
{
    const float clamped = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    return std::round(clamped * 255.0f) / 255.0f;
}

// The probe's camera settings for one render, the quality level's shadow
// distance swapped for the probe's own.
struct ReflectionProbeCameraScope
{
    ::QualitySettings* quality = ::GetQualitySettingsPtr();
    // Holds the global value between constructor and destructor; it means nothing when quality is
    // null.
    float savedShadowDistance = 0.0f;

    // The shadow distance belongs to the whole program, so the object must live until the render
    // call has returned. The camera's own settings are not put back, since each probe render sets
    // them again.
    ReflectionProbeCameraScope(Camera& camera, const ReflectionProbe& probe)
    {
        if (quality != nullptr)
        {
            savedShadowDistance = quality->GetShadowDistance();
            quality->SetShadowDistance(probe.m_ShadowDistance);
        }
        camera.SetNear(probe.m_NearClip);
        camera.SetFar(probe.m_FarClip);
        camera.SetClearFlags(probe.m_ClearFlags);
        camera.SetBackgroundColor(GfxColor(ReflectionProbeQuantise(probe.m_BackGroundColor.r), ReflectionProbeQuantise(probe.m_BackGroundColor.g),
                                           ReflectionProbeQuantise(probe.m_BackGroundColor.b), 1.0f));
        camera.SetCullingMask(probe.m_CullingMask.m_Bits);
    }
    ~ReflectionProbeCameraScope()
    {
        if (quality != nullptr)
            quality->SetShadowDistance(savedShadowDistance);
    }
};

// Null when the component has no game object or that object has no Transform; callers test for it.
Transform* ReflectionProbeTransform(const Zeruz::Component& c)
{
    return c.GetGameObjectPtr() != nullptr ? c.GetGameObject().QueryComponent<Transform>() : nullptr;
}

void RenderCubeProbeFaces(ReflectionProbe& probe, RenderTexture& target, int faceMask, bool occlusionCulling)
{
    ReflectionProbes* manager = GetReflectionProbes();
    if (manager == nullptr)
        return;
    // 63 has all six face bits set. A single-face slice, such as mask 4, passes false here because
    // the other faces of the target may hold the results of earlier slices.
    target.DiscardContents(faceMask == 63, true);
    Camera& camera = *manager->GetProbeCamera();
    Transform* cameraTransform = ReflectionProbeTransform(camera);
    camera.SetOrthographic(false);
    camera.SetOcclusionCulling(occlusionCulling);
    camera.SetHDR(IsHDRRenderTextureFormat(RenderTextureFormat(target.GetColorFormat())));
    // Has to be balanced by the decrement at the end, so no return may be added between the two.
    ChangeReflectionProbeRendersInProgress(1);
    if (cameraTransform != nullptr)
    {
        // The camera takes the probe's position but not its rotation, so the cube's faces stay
        // aligned to the world whatever way the probe is turned.
        cameraTransform->SetRotation(Quaternionf());
        if (Transform* t = ReflectionProbeTransform(probe))
            cameraTransform->SetPosition(t->GetPosition());
    }
    {
        // The inner block ends the scope, and so restores the shadow distance, before the render
        // is counted as over.
        ReflectionProbeCameraScope scope(camera, probe);
        camera.SetAspect(1.0f);
        camera.RenderToCubemap(&target, faceMask, 1, 2);
    }
    ChangeReflectionProbeRendersInProgress(-1);
}

// Renders a flat card with an orthographic camera placed in front of the probe and looking back at
// it. The view's proportions come from the probe's world scale. Without a manager or a Transform
// nothing is drawn.
void RenderCardProbe(ReflectionProbe& probe, RenderTexture& target, bool occlusionCulling)
{
    ReflectionProbes* manager = GetReflectionProbes();
    Transform* t = ReflectionProbeTransform(probe);
    if (manager == nullptr || t == nullptr)
        return;
    Camera& camera = *manager->GetProbeCamera();
    const Matrix4x4f m = t->GetLocalToWorldMatrix();
    const Vector3f scale = t->GetWorldScaleLossy();
    // Zero and negative scales become 0.01, which keeps the view size positive and the division
    // for the aspect defined.
    const float sx = scale.x > 0.01f ? scale.x : 0.01f, sy = scale.y > 0.01f ? scale.y : 0.01f;
    Vector3f z = m.GetAxisZ();
    // The matrix axis carries the object's scale, so it is brought to unit length before it is
    // multiplied by a distance. A zero axis is left as it is.
    const float zl = std::sqrt(z.x * z.x + z.y * z.y + z.z * z.z);
    if (zl > 0)
        z = z * (1.0f / zl);
    Vector3f y = m.GetAxisY();
    if (Transform* ct = ReflectionProbeTransform(camera))
    {
        // Standing one near distance along z and looking along -z puts the near plane exactly
        // through the probe's position.
        ct->SetPosition(m.GetPosition() + z * probe.m_NearClip);
        Quaternionf look;
        // When no rotation can be made from the two axes, the camera keeps the one it had.
        if (LookRotationToQuaternion(z * -1.0f, y * -1.0f, &look))
            ct->SetRotation(look);
    }
    ReflectionProbeCameraScope scope(camera, probe);
    camera.SetNormalizedViewportRect(CameraRectField{0, 0, 1, 1});
    camera.SetOrthographic(true);
    // With a scale of 4 by 2 the size is 2 and the aspect 2, so the view has the card's
    // proportions.
    camera.SetOrthographicSize(sy);
    camera.SetAspect(sx / sy);
    camera.SetOcclusionCulling(occlusionCulling);
    // The camera is shared by all probes, so its former target is put back after the render.
    RenderTexture* saved = camera.GetTargetTexture();
    camera.SetTargetTexture(&target);
    camera.StandaloneRender(Camera::kRenderFlagStandalone | Camera::kRenderFlagSetRenderTarget);
    camera.SetTargetTexture(saved);
}
} // namespace

// Dispatches on the probe's type; other types draw nothing. A card has one image, so faceMask
// matters only to cubes.
void RenderReflectionProbeFaces(ReflectionProbeRenderContext& context, ReflectionProbe& probe, int faceMask, bool occlusionCulling)
{
    if (context.first == nullptr)
        return;
    if (probe.m_Type == ReflectionProbe::kTypeCard)
        RenderCardProbe(probe, *context.first, occlusionCulling);
    else if (probe.m_Type == ReflectionProbe::kTypeCube)
        RenderCubeProbeFaces(probe, *context.first, faceMask, occlusionCulling);
}

// Does nothing without both textures or when the first has a single mip level, since there is then
// no lower level to fill.
void ConvolveReflectionProbe(ReflectionProbeRenderContext& context, int faceMask, int firstMip, int lastMip, bool final)
{
    if (context.first == nullptr || context.second == nullptr || context.first->GetMipmapCount() <= 1)
        return;
    CubemapFilterMips(*context.first, *context.second, 0, faceMask, firstMip, lastMip, final);
}

void CopyReflectionProbeTexture(RenderTexture& source, RenderTexture& destination)
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr || &source == &destination)
        return;
    // Equal shapes copy element by element on the device; anything else is
    // drawn through the blend filter.
    if (source.GetWidth() == destination.GetWidth() && source.GetColorFormat() == destination.GetColorFormat() &&
        source.GetDimension() == destination.GetDimension())
    {
        const int elements = source.GetDimension() == kTexDimCUBE ? 6 : 1;
        // Bounded by the shorter chain, so neither texture is addressed past its last level: 8
        // levels against 1 copies level 0 alone.
        const int mips = std::min(source.GetMipmapCount(), destination.GetMipmapCount());
        for (int e = 0; e < elements; ++e)
            for (int mip = 0; mip < mips; ++mip)
                device->CopyTextureElement(TextureID(source.GetTextureID(false)), e, mip, TextureID(destination.GetTextureID(false)), e, mip);
        return;
    }
    // Both inputs are the same texture, so the blend amounts to a plain copy that also converts
    // size and format.
    CubemapBlend(destination, &source, &source, 1.0f);
}
