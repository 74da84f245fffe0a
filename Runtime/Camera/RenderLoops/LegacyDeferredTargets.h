// The render targets of the light pre-pass path, kept apart from the shader
// side as the deferred shading path's are: the normals target and the light
// buffer of the camera target's size, both drawn with its depth and
// stencil, held for the camera's frame.
#pragma once

class Camera;
class RenderTexture;

// The camera's current target when it has depth to share, else null.
RenderTexture* LegacyCameraTarget(Camera& camera);
// "Deferred NormalsSpec", bound with the camera target's depth and cleared
// to zero (depth and stencil with it unless the camera keeps its target);
// null when it cannot be made.
RenderTexture* BindLegacyNormalsTarget(Camera& camera, RenderTexture& target);
// The light buffer ("Light Buffer"), made on first use, bound with the
// camera target's depth and cleared to black with HDR, else to white.
RenderTexture* BindLegacyLightBuffer(RenderTexture& target, bool hdr);
// Where no light made the buffer: a 16 x 16 stand-in cleared the same way.
RenderTexture* MakeFakeLegacyLightBuffer(bool hdr);
// The light buffer the final pass reads: the buffer, or without one the
// built-in black (HDR) or white texture.
void PublishLegacyLightBuffer(RenderTexture* lightBuffer, bool hdr);
void PublishLegacyNormalsTarget(RenderTexture* normals);
// Gives the frame's targets back to the pool.
void ReleaseLegacyDeferredTargets();
