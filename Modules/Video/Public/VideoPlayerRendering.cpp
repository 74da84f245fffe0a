// The drawing side of the video player: camera-plane drawing with aspect
// fitting, the per-frame copy into render-texture targets (cube faces
// included) and the material-property override.
#include "Modules/Video/Public/VideoPlayer.h"

#include <algorithm>
#include <cmath>

#include "Modules/Video/Public/VideoDecode.h"
#include "Modules/Video/Public/VideoPlayback.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Math/Matrix4x4.h"

using Zeruz::VideoPlayer;

// The override's property sheet work, in the unit that reads the sheet's
// headers (they define the texture dimensions the texture headers define).
struct VideoOverrideTexture
{
    int32_t textureID;
    int width, height, dataWidth, dataHeight, dimension;
    float texelX, texelY;
};
// A null texture takes the override off the property again. Otherwise the pointer refers to a
// local of the caller, so its contents have to be used or copied before this returns.
void SetVideoRendererTexture(Renderer& renderer, int32_t property, const VideoOverrideTexture* texture);

namespace
{
// Gives null for ID 0, for an ID with no object and for an object of another type, so callers keep
// IDs between frames and need one null check after resolving.
template<class T>
T* ResolveID(int32_t id)
{
    if (id == 0)
        return nullptr;
    Object* object = Object::IDToPointer(id);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// Single-precision thresholds of the cube layouts.
constexpr float kCubeTallLimit = 0.45833331f;
// Midway between the aspects of a 4x3 grid of square cells (4/3) and a 6x1 strip (6). The tall
// limit is likewise midway between 3/4 and 1/6.
constexpr float kCubeWideLimit = 3.6666667f;
}  // namespace

VideoFrameRect ComputeVideoFrameRect(int aspectRatio, float W, float H, float vw, float vh, float s)
{
    if (vh == 0.0f)
        vh = 1.0f;
    // An eye shift widens the picture: with s = -0.1 a filling frame runs from x = -0.1 over a
    // width of 1.1, and with s = 0.1 from 0 to 1.1.
    const float k = 1.0f + std::fabs(s);
    // Keeps the full height and centres the width. A 1920x1080 frame in a 1000x1000 target gets
    // width 1.778 and x = -0.389, so both sides are cut off.
    auto fitHeight = [&] {
        const float a = vw * H / vh;
        return VideoFrameRect{(W / 2 - a / 2) / W + s / 2, 0.0f, a / W, 1.0f};
    };
    // Keeps the full width and centres the height. The same 1920x1080 frame in 1000x1000 gets
    // height 0.5625 and y = 0.219, leaving bands above and below. The height is scaled by k as
    // well, so the widened picture keeps its proportions.
    auto fitWidth = [&] {
        const float b = vh * (W / (vw == 0.0f ? 1.0f : vw)) * k;
        return VideoFrameRect{std::min(s, 0.0f), (H / 2 - b / 2) / H, k, b / H};
    };
    const float targetAspect = (W / (H == 0.0f ? 1.0f : H)) * k;
    switch (aspectRatio)
    {
        case 0: return VideoFrameRect{(W / 2 - vw / 2) / W + s / 2, (H / 2 - vh / 2) / H, vw / W, vh / H};
        case 1: return fitHeight();
        case 2: return fitWidth();
        // Mode 3 shows the whole frame and mode 4 covers the whole target: with 1.778 against a
        // target aspect of 1, mode 3 fits the width and mode 4 the height.
        case 3: return vw / vh > targetAspect ? fitWidth() : fitHeight();
        case 4: return vw / vh < targetAspect ? fitWidth() : fitHeight();
        default: return VideoFrameRect{std::min(s, 0.0f), 0.0f, k, 1.0f};
    }
}

// Rows count in the direction of growing t, so in the 1x6 column face 0 has the highest t. A
// 4096x3072 frame has r = 1.333 and picks the 4x3 cross, where face 0 is column 2, row 1.
VideoCubeCell GetVideoCubeCell(float r, int face)
{
    static const int kCross43[6][2] = {{2, 1}, {0, 1}, {1, 2}, {1, 0}, {1, 1}, {3, 1}};
    static const int kCross34[6][2] = {{2, 2}, {0, 2}, {1, 3}, {1, 1}, {1, 2}, {1, 0}};
    face = std::clamp(face, 0, 5);
    if (r >= 1.0f && r < kCubeWideLimit)
        return VideoCubeCell{4, 3, kCross43[face][0], kCross43[face][1], false};
    if (r >= kCubeWideLimit)
        return VideoCubeCell{6, 1, face, 0, false};
    if (r > kCubeTallLimit)
        return VideoCubeCell{3, 4, kCross34[face][0], kCross34[face][1], face == 5};
    return VideoCubeCell{1, 6, 0, 5 - face, false};
}

void VideoPlayer::ConfigureCameraHook(int mode)
{
    // Removal uses the camera and stage recorded when the hook was added, since the target camera
    // or the conditions for the stage may have changed. Camera 0 with stage 3 means that nothing
    // is hooked.
    if (Camera* hooked = ResolveID<Camera>(m_HookedCamera))
        hooked->RemoveRenderEventCallback(&VideoPlayer::OnCameraRender, this, m_HookedStage);
    m_HookedCamera = 0;
    m_HookedStage = 3;
    if (mode != kVideoRenderCameraFarPlane && mode != kVideoRenderCameraNearPlane)
        return;
    Camera* camera = ResolveID<Camera>(m_TargetCamera.m_InstanceID);
    if (camera == nullptr)
        return;
    int stage = 0;
    if (mode == kVideoRenderCameraNearPlane)
    {
        const int format = m_Playback != nullptr ? m_Playback->GetPixelFormat() : 0;
        const int path = camera->CalculateRenderingPath();
        // The stage is chosen only here, so a change of alpha, pixel format or rendering path
        // takes effect at the next call. Without a playback the format counts as 0.
        stage = m_TargetCameraAlpha < 1.0f || format == 1 || format == 3 || path == 2 || path == 3 ? 2 : 1;
    }
    // The callback receives this player as a raw pointer, so the hook must be removed before the
    // player is destroyed. Calling with a mode other than the two camera planes does that.
    camera->AddRenderEventCallback(&VideoPlayer::OnCameraRender, this, stage);
    m_HookedCamera = camera->GetInstanceID();
    m_HookedStage = stage;
}

void VideoPlayer::OnCameraRender(Camera& camera, void* data)
{
    VideoPlayer* player = static_cast<VideoPlayer*>(data);
    if (!player->GetEnabled() || player->GetGameObjectPtr() == nullptr || !player->GetGameObject().IsActive())
        return;
    // The camera's current target: its target texture, else its pixel rectangle.
    float rect[4];
    camera.GetCurrentTargetRect(rect);
    player->DrawVideo(rect[2], rect[3]);
}

void VideoPlayer::DrawVideo(float W, float H)
{
    if (m_Playback == nullptr || !m_Playback->IsActive() || !m_FirstFrameFetched)
        return;
    RenderTexture* previous = RenderTexture::GetActive(0);
    // In render-texture mode the target's own size replaces the W and H passed in.
    RenderTexture* target = m_RenderMode == kVideoRenderRenderTexture ? ResolveID<RenderTexture>(m_TargetTexture.m_InstanceID) : nullptr;
    if (target != nullptr)
    {
        RenderTexture::SetActive(target, 0, -1, 0);
        W = static_cast<float>(target->GetWidth());
        H = static_cast<float>(target->GetHeight());
    }
    float vw = static_cast<float>(m_Playback->GetWidth());
    // Widens or narrows frames with non-square pixels: 720 pixels at 64:45 count as 1024.
    // Render-texture mode fits by the stored pixel size instead, and a zero denominator leaves the
    // width alone.
    if (m_RenderMode != kVideoRenderRenderTexture && m_Playback->GetPixelAspectRatioDenominator() != 0)
        vw = vw * static_cast<float>(m_Playback->GetPixelAspectRatioNumerator()) / static_cast<float>(m_Playback->GetPixelAspectRatioDenominator());
    const float vh = static_cast<float>(std::max(1u, m_Playback->GetHeight()));
    GfxDevice& device = GetGfxDevice();
    {
        DeviceMVPMatricesState saved(device);
        // The eye shift of the hooked camera's projection (none for render
        // textures): where the point (0, 0, 1) lands in x.
        float s = 0.0f;
        if (m_RenderMode != kVideoRenderRenderTexture)
            if (Camera* camera = ResolveID<Camera>(m_HookedCamera))
            {
                const Matrix4x4f P = camera->GetProjectionMatrix();
                const float x = P.Get(0, 2) + P.Get(0, 3), w = P.Get(3, 2) + P.Get(3, 3);
                // For example, x = 0.1 and w = -1 give s = -0.1. A symmetric projection gives 0,
                // and so does a w too close to zero to divide by.
                s = std::fabs(w) > 1e-7f ? x / w : 0.0f;
            }
        const VideoFrameRect r = ComputeVideoFrameRect(m_AspectRatio, W, H, vw, vh, s);
        Matrix4x4f ortho, identity;
        // Chosen so that the unit quad lands on r: with x = 0.25 and width = 0.5 the projection
        // spans -0.5 to 1.5, and 0 to 1 covers the target from 0.25 to 0.75.
        ortho.SetOrtho(-r.x / r.width, (1.0f - r.x) / r.width, -r.y / r.height, (1.0f - r.y) / r.height, -1.0f, 100.0f);
        identity.SetIdentity();
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        // Without a frame texture the clear is skipped too, so a render-texture target keeps its
        // previous picture.
        if (RenderTexture* frame = GetCurrentTexture())
        {
            const bool cameraMode = m_RenderMode != kVideoRenderRenderTexture;
            // Removes the last picture from the bands around the frame. Camera modes skip this
            // because the scene must stay visible there.
            if (target != nullptr)
                device.Clear(7, GfxColor(0, 0, 0, 0), 1.0f, 0);
            // The view is the identity, so the projection's depth range of -1 to 100 shows z from
            // 1 down to -100. The far plane draws at its very end, the near plane just inside its
            // front.
            const float z = m_RenderMode == kVideoRenderCameraFarPlane ? -100.0f : (m_RenderMode == kVideoRenderCameraNearPlane ? 0.999999f : 0.0f);
            DrawVideoComposite(frame, cameraMode ? m_TargetCamera3DLayout : 0, 0, 0, 1, 1, z, 0, 0, 1, 1, cameraMode ? m_TargetCameraAlpha : 1.0f);
        }
    }
    RenderTexture::SetActive(previous, 0, -1, 0);
}

void VideoPlayer::UpdateRenderTextureTarget()
{
    // When the playback writes into the target itself, there is nothing to copy.
    if (m_RenderMode != kVideoRenderRenderTexture || m_UsesTargetTextureDirectly)
        return;
    RenderTexture* target = ResolveID<RenderTexture>(m_TargetTexture.m_InstanceID);
    if (target == nullptr)
        return;
    if (target->GetDimension() != kTexDimCUBE)
    {
        DrawVideo(static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()));
        return;
    }
    RenderTexture* frame = GetCurrentTexture();
    if (frame == nullptr)
        return;
    RenderTexture* previous = RenderTexture::GetActive(0);
    GfxDevice& device = GetGfxDevice();
    {
        DeviceMVPMatricesState saved(device);
        LoadFullScreenOrthoMatrices(device);
        const float r = static_cast<float>(frame->GetWidth()) / static_cast<float>(std::max(1, frame->GetHeight()));
        // Each face is filled completely by its cell; the aspect-ratio mode plays no part here.
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(target, 0, face, 0);
            const VideoCubeCell c = GetVideoCubeCell(r, face);
            // The cast keeps the division in floating point: column 2 of 4 gives s from 0.5 to
            // 0.75.
            const float s0 = static_cast<float>(c.column) / c.columns, s1 = static_cast<float>(c.column + 1) / c.columns;
            const float t0 = static_cast<float>(c.row) / c.rows, t1 = static_cast<float>(c.row + 1) / c.rows;
            // The cell's v runs from the top of the face down; the turned
            // face runs the other way in both directions.
            if (c.turned)
                DrawVideoComposite(frame, 0, 1, 0, 0, 1, 0, s0, t0, s1, t1, 1.0f);
            else
                DrawVideoComposite(frame, 0, 0, 1, 1, 0, 0, s0, t0, s1, t1, 1.0f);
        }
    }
    RenderTexture::SetActive(previous, 0, -1, 0);
}

void VideoPlayer::ApplyMaterialOverride(int mode)
{
    // Undoes the previous override first, through the recorded renderer and property, so changing
    // either setting leaves no frame texture behind on the old one. Every early return below then
    // leaves the player with no override.
    if (m_OverrideProperty != -1)
        if (Renderer* renderer = ResolveID<Renderer>(m_OverrideRenderer))
            SetVideoRendererTexture(*renderer, m_OverrideProperty, nullptr);
    m_OverrideRenderer = 0;
    m_OverrideProperty = -1;
    if (mode != kVideoRenderMaterialOverride)
        return;
    RenderTexture* frame = GetFrameTexture();
    if (frame == nullptr)
        return;
    Renderer* renderer = ResolveID<Renderer>(m_TargetMaterialRenderer.m_InstanceID);
    // With no target renderer set, the one on the player's own game object is used.
    if (renderer == nullptr && GetGameObjectPtr() != nullptr)
        renderer = GetGameObject().QueryComponent<Renderer>();
    if (renderer == nullptr)
        return;
    float tx = 0, ty = 0;
    frame->GetTexelSize(tx, ty);
    // Texture ID and sizes are read once, so a recreated frame texture needs another call.
    const VideoOverrideTexture texture{static_cast<int32_t>(frame->GetTextureID(false)), frame->GetWidth(), frame->GetHeight(), frame->GetDataWidth(),
        frame->GetDataHeight(), static_cast<int>(frame->GetDimension()), tx, ty};
    SetVideoRendererTexture(*renderer, m_TargetMaterialProperty.index, &texture);
    m_OverrideRenderer = renderer->GetInstanceID();
    m_OverrideProperty = m_TargetMaterialProperty.index;
}
