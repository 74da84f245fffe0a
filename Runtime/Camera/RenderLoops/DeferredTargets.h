// The render targets of the deferred shading path, kept apart from the
// shader side (the texture headers clash with the property sheet's): the
// G-buffer of the camera target's size sharing its depth and stencil, the
// depth copy the lights read, and the bindings between the passes.
#pragma once

class Camera;
class RenderTexture;
struct SharedLightData;

#include <cstdint>

struct DeferredTargets
{
    RenderTexture* target = nullptr;       // the camera's
    RenderTexture* gbuffer[5] = {};        // the fourth is the target itself with HDR; the fifth the shadow mask
    RenderTexture* depthCopy = nullptr;
    int count = 4;                         // 5 with the shadow mask
    bool hdr = false;
};

// One binding of the G-buffer clear: the targets (bit i, G-buffer target
// i) bound together with the bind flags, then cleared.
enum DeferredBindClear : uint8_t
{
    kDeferredClearNone = 0,
    kDeferredClearCamera = 1,  // the camera's own clear
    kDeferredClearZero = 2,    // (0, 0, 0, 0), depth and stencil with it
    kDeferredClearWhite = 3,   // (1, 1, 1, 1), colour only
};
struct DeferredBindStep
{
    uint32_t targets = 0;
    uint32_t flags = 0;
    DeferredBindClear clear = kDeferredClearNone;
};
// The bindings that clear the G-buffer, in order: the HDR camera target the
// camera's way, the shadow mask to white, the rest to zero (one at a time,
// then bound together, when asked), then all of them together when some
// were left out.  Answers the step count.
constexpr int kDeferredMaxBindSteps = 8;
int DeferredGBufferBindSteps(bool keepTarget, bool hdr, bool shadowMask, bool oneAtATime, DeferredBindStep out[kDeferredMaxBindSteps]);

// Makes the G-buffer for the camera's current target (with the fifth,
// shadow-mask target when asked); false (nothing held) when there is no
// target with depth or a target cannot be made.
bool AcquireDeferredTargets(Camera& camera, bool hdr, bool shadowMask, DeferredTargets& out);
// Binds the G-buffer and clears it (colour only when the camera keeps its
// target), the HDR camera target cleared the camera's way first.
void BindDeferredGBuffer(Camera& camera, const DeferredTargets& targets);
// Copies the target's depth for the lights (held for the frame) and names
// it "_CameraDepthTexture"; null when the copy cannot be made.
RenderTexture* CopyDeferredDepth(RenderTexture& target);
// The frame's depth copy until the targets are released, or null.
RenderTexture* GetDeferredDepthCopy();
// Copies the G-buffer depth for the lights and names the targets globally.
void PublishDeferredTargets(DeferredTargets& targets);
// The light buffer with the shared depth; the camera target with it.
void BindDeferredLightBuffer(const DeferredTargets& targets);
void BindDeferredCameraTarget(const DeferredTargets& targets, bool clearColor, Camera& camera);
// Gives the frame's targets back to the pool.
void ReleaseDeferredTargets();
// Binds a light's cookie, else the render settings' spot cookie (found once
// and kept while it lives), as "_LightTexture0"; answers its instance ID,
// 0 when there is neither (the binding is then left as it was).
int32_t BindDeferredLightCookie(const SharedLightData& light);
