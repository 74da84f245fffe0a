// The render targets of the deferred shading path, kept apart from the
// shader side (the texture headers clash with the property sheet's): the
// G-buffer of the camera target's size sharing its depth and stencil, the
// depth copy the lights read, and the bindings between the passes.
#pragma once

class Camera;
class RenderTexture;

struct DeferredTargets
{
    RenderTexture* target = nullptr;       // the camera's
    RenderTexture* gbuffer[4] = {};        // the fourth is the target itself with HDR
    RenderTexture* depthCopy = nullptr;
    bool hdr = false;
};

// Makes the G-buffer for the camera's current target; false (nothing
// held) when there is no target with depth or a target cannot be made.
bool AcquireDeferredTargets(Camera& camera, bool hdr, DeferredTargets& out);
// Binds the G-buffer and clears it (colour only when the camera keeps its
// target), the HDR camera target cleared the camera's way first.
void BindDeferredGBuffer(Camera& camera, const DeferredTargets& targets);
// Copies the G-buffer depth for the lights and names the targets globally.
void PublishDeferredTargets(DeferredTargets& targets);
// The light buffer with the shared depth; the camera target with it.
void BindDeferredLightBuffer(const DeferredTargets& targets);
void BindDeferredCameraTarget(const DeferredTargets& targets, bool clearColor, Camera& camera);
// Gives the frame's targets back to the pool.
void ReleaseDeferredTargets();
