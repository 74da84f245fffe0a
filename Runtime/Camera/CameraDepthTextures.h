// The camera's depth texture, drawn before its main image when the camera
// asks for it (or its shadows need it), published as "_CameraDepthTexture",
// its depth-normals texture ("_CameraDepthNormalsTexture") and, for the
// faces of a stereo cube capture, its world-position texture
// ("_CameraODSWorldTexture"), returned to the temporary pool once the camera
// has drawn.
#pragma once
#include <cstdint>
#include <vector>

class Camera;
struct RenderLoopContext;
struct RenderObjectData;
class Material;
struct CullResults;
class RenderTexture;

// A created, point-filtered, named temporary from the pool; null when it
// cannot be made.
RenderTexture* AcquirePointFilteredTemporary(int width, int height, int colorFormat, int depthFormat, const char* name);
// Installs the camera hooks that draw and release the textures.
void InstallCameraDepthTextures();
void RenderCameraDepthTextures(Camera& camera, CullResults& results, uint32_t renderFlags);
// The depth texture of the camera's current render, or null.
RenderTexture* GetCameraDepthTexture(const Camera& camera);
RenderTexture* GetCameraDepthNormalsTexture(const Camera& camera);
// A command buffer's built-in render texture of the camera: 4 its
// depth-normals texture, 3 its depth texture, 2 its current target; any
// other kind is the current camera stack's (null outside stack rendering).
RenderTexture* GetCameraBuiltinRenderTexture(const Camera& camera, int kind);
void ReleaseCameraDepthTextures(Camera& camera);
// The deferred path's depth-normals texture ("Camera DepthNormals"),
// combined from its G-buffer normals and depth by
// "Hidden/Internal-CombineDepthNormals" and published under both
// depth-normals names; null without that shader (sought again next time).
RenderTexture* CombineDepthNormals(Camera& camera);
// The deferred paths' forward-drawn objects in their depth copy `target`
// (depth tested against it, pushed back by a depth bias of 1): with
// allObjects every one with a shadow caster, else only the shadow receivers
// that have a forward subshader.
void RenderForwardObjectsDepth(RenderLoopContext& context, RenderTexture& target, const std::vector<RenderObjectData>& objects,
                               bool allObjects);
// After a deferred path's objects of the list were drawn forward: their
// depth into the depth copy `depthTarget` (not for left-overs, and only when
// the camera asks for a depth texture), and, when the camera asks for the
// depth-normals texture and the settings' depth-normals shader loads, their
// normals and depths into the frame's "Camera DepthNormals" against the camera
// target's depth. The camera target is bound again after each.
void RenderToCameraDepthTextures(RenderLoopContext& context, RenderTexture* depthTarget, const std::vector<RenderObjectData>& objects,
                                 bool leftOvers);
// Its material with the camera's depth terms, or null without the shader.
Material* PrepareCombineDepthNormalsMaterial(const Camera& camera);
// Destroys that material (at shutdown it goes with the other objects).
void CleanupCombineDepthNormals();
// The global keyword stereo cube faces render with; while it is on, a
// camera's render draws its world-position texture.
void SetStereoCubemapKeyword(bool enabled);
bool IsStereoCubemapKeywordEnabled();
// "Hidden/Internal-ODSWorldTexture", else (logging the miss) "Diffuse": its
// instance id, 0 when neither is known.
int32_t FindODSWorldTextureShader();
