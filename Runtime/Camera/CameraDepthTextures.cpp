/*
 * Draws the extra viewport-sized textures of a camera: depth, view-space normals with distance,
 * and the world texture of stereo cube faces. InstallCameraDepthTextures sets one hook that
 * decides which are needed and draws them, and another that returns them to the pool after the
 * scene. Depth and depth-normals textures are kept in tables by camera instance id, the world
 * texture in the camera itself, and the getters only lend the pointers. A drawing pass stores its
 * texture, draws between two camera events and binds the result to global shader names. The events
 * can destroy the camera, so its id is looked up again after them.
 */
#include "Runtime/Camera/CameraDepthTextures.h"

#include <map>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DepthPass.h"
#include "Runtime/Camera/DepthTextureRules.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowKeywords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferState.h"
#include "Runtime/Graphics/CommandBuffer/ImageFilters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"

namespace
{
// The depth textures of the cameras now drawing, by camera instance id.
std::map<int32_t, RenderTexture*>& CameraDepthTextureTable()
{
    static std::map<int32_t, RenderTexture*> s_Table;
    return s_Table;
}

// The depth-normals textures likewise.
std::map<int32_t, RenderTexture*>& CameraDepthNormalsTable()
{
    static std::map<int32_t, RenderTexture*> s_Table;
    return s_Table;
}

// The entry leaves the table before the texture goes back to the pool, so a lookup cannot return a
// texture that is already released. A camera with no entry is left as it is, which makes repeated
// calls harmless.
void ReleaseCameraDepthNormalsTexture(Camera& camera)
{
    auto at = CameraDepthNormalsTable().find(camera.GetInstanceID());
    if (at == CameraDepthNormalsTable().end())
        return;
    RenderTexture* texture = at->second;
    CameraDepthNormalsTable().erase(at);
    if (texture != nullptr)
        GetRenderBufferManager().GetTextures().ReleaseTempBuffer(texture);
}

// Runs as the after-scene hook, so the textures last through the camera's own drawing and go back
// to the pool before they can pile up from frame to frame.
void CameraDepthTexturesAfterScene(Camera& camera)
{
    ReleaseCameraDepthTextures(camera);
    ReleaseCameraMotionVectorsTexture(camera);
}

// A temporary the size of the camera's pixel rectangle for one of its
// texture passes (colour format 1 is depth), point filtered; null when the
// rectangle is empty or the texture cannot be made.
RenderTexture* AcquireCameraPassTexture(Camera& camera, int colorFormat, const char* name)
{
    // Elements 2 and 3 are the width and height: {480, 0, 960, 540} gives a 960 x 540 texture, and
    // the offset plays no part.
    int pixels[4] = {0, 0, 0, 0};
    camera.ComputeViewportPixels(pixels);
    if (pixels[2] <= 0 || pixels[3] <= 0)
        return nullptr;
    return AcquirePointFilteredTemporary(pixels[2], pixels[3], colorFormat, 2, name);
}

// The pass's result under its global name and its "last" name.
void BindCameraPassTexture(RenderTexture& texture, const char* name, const char* lastName)
{
    const int32_t id = static_cast<int32_t>(texture.GetTextureID(false));
    const int32_t dimension = static_cast<int32_t>(texture.GetDimension());
    RenderSettingsWriteGlobalTexture(name, id, dimension);
    RenderSettingsWriteGlobalTexture(lastName, id, dimension);
}

// The release at the start drops the camera's depth-normals and world textures as well as its old
// depth texture. This pass therefore has to run before the passes that make those two, which is
// the order its callers keep.
void RenderCameraDepthTexture(Camera& camera, RenderNodeQueue& nodes, const Shader* replacement, int32_t replacementTag)
{
    ReleaseCameraDepthTextures(camera);
    RenderTexture* texture = AcquireCameraPassTexture(camera, 1 /* depth */, "Camera DepthTexture");
    if (texture == nullptr)
        return;
    // Stored before the first event, so that a command buffer run there already finds the texture
    // through GetCameraDepthTexture, and the release functions can return it even when the pass
    // stops early.
    CameraDepthTextureTable()[camera.GetInstanceID()] = texture;
    RenderTexture::SetActive(texture);
    GfxDevice& device = GetGfxDevice();
    device.Clear(7, GfxColor{1, 1, 1, 1}, 1.0f, 0);
    camera.SetupRender(camera.GetRenderMatrices(), 0);
    const int32_t self = camera.GetInstanceID();
    camera.InvokeCameraEvent(0, &nodes);
    // Code run by the event may have destroyed the camera. Only its address is compared here, so a
    // dead camera is not dereferenced; the pass then ends without drawing or binding anything.
    if (dynamic_cast<Camera*>(Object::IDToPointer(self)) != &camera)
        return;
    // Without quality settings the shadow projection falls back to 1, and without build settings
    // dynamic batching counts as enabled.
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int projection = quality != nullptr ? quality->GetCurrent().shadowProjection : 1;
    const BuildSettings* build = GetBuildSettingsPtr();
    RenderDepthPassForNodes(nodes, camera.GetWorldToCameraMatrix(), projection, build == nullptr || build->enableDynamicBatching, replacement,
                            replacementTag);
    device.SetFrontFaceFlip(false);
    BindCameraPassTexture(*texture, "_CameraDepthTexture", "_LastCameraDepthTexture");
    camera.InvokeCameraEvent(1, &nodes);
}
// Draws the nodes whose render type the replacement shader draws into the
// active target, between the two camera events, and publishes the target
// under both names.
void RenderCameraReplacementPass(Camera& camera, RenderNodeQueue& nodes, int32_t shaderID, RenderTexture& texture, const GfxColor& clear,
                                 const char* name, const char* secondName, int firstEvent, int secondEvent)
{
    GfxDevice& device = GetGfxDevice();
    device.Clear(7, clear, 1.0f, 0);
    camera.SetupRender(camera.GetRenderMatrices(), 0);
    const int32_t self = camera.GetInstanceID();
    camera.InvokeCameraEvent(firstEvent, &nodes);
    // The same check as in the depth pass. Stopping here leaves the global names bound to whatever
    // they held before, since the binding comes after the draw.
    if (dynamic_cast<Camera*>(Object::IDToPointer(self)) != &camera)
        return;
    RenderReplacementPassForNodes(nodes, shaderID, "RenderType", camera.GetWorldToCameraMatrix());
    device.SetFrontFaceFlip(false);
    BindCameraPassTexture(texture, name, secondName);
    camera.InvokeCameraEvent(secondEvent, &nodes);
}

// The view-space normals and distances of the objects whose render type
// the settings' depth-normals shader draws, between camera events 2 and 3.
void RenderCameraDepthNormalsTexture(Camera& camera, RenderNodeQueue& nodes)
{
    const GraphicsSettings* graphics = GetGraphicsSettings();
    if (graphics == nullptr)
        return;
    const BuiltinShaderSettings& setting = const_cast<GraphicsSettings*>(graphics)->GetBuiltinShaderSettings(4);
    const int32_t shaderID = setting.m_Shader.m_InstanceID;
    // Mode 0, an unset shader id or a shader that is no longer loaded ends the pass before the
    // release below, so this function then leaves any earlier texture in the table.
    if (setting.m_Mode == 0 || shaderID == 0 || Object::IDToPointer(shaderID) == nullptr)
        return;
    ReleaseCameraDepthNormalsTexture(camera);
    RenderTexture* texture = AcquireCameraPassTexture(camera, 0, "Camera DepthNormalsTexture");
    if (texture == nullptr)
        return;
    CameraDepthNormalsTable()[camera.GetInstanceID()] = texture;
    RenderTexture::SetActive(texture);
    RenderCameraReplacementPass(camera, nodes, shaderID, *texture, GfxColor{0.5f, 0.5f, 1, 1}, "_CameraDepthNormalsTexture",
                                "_LastCameraDepthNormalsTexture", 2, 3);
}

// Gathers the camera, quality, tier and device state into one input, lets
// DecideCameraDepthTextures choose, and then runs the chosen passes. The inputs that depend on
// quality settings or visible lights are false when those are null.
void RenderCameraDepthAndNormals(Camera& camera, CullResults& results)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const GraphicsCaps& caps = GetGraphicsCaps();
    CameraDepthTextureInput in;
    in.orthographic = camera.GetOrthographic();
    in.qualitySoftParticles = quality != nullptr && quality->GetCurrent().softParticles;
    in.renderingPath = results.renderingPath;
    in.deferredProvidesDepth = caps.deferredProvidesDepth;
    in.depthTextureMode = static_cast<uint32_t>(camera.GetDepthTextureMode());
    if (const GraphicsSettings* graphics = GetGraphicsSettings())
        in.useCascadedShadowMaps = graphics->GetTierSettings(caps.activeGraphicsTier).useCascadedShadowMaps;
    // A shadowed directional light collects its cascades on the screen
    // from this depth texture.
    in.screenSpaceShadowsSupported = ScreenSpaceShadowsEnabled();
    in.lightNeedsScreenSpaceShadows = results.visibleLights != nullptr && results.visibleLights->directionalShadows != 0;
    in.shadowsOn = quality != nullptr && ShadowsAvailable(GetShadowDeviceSupport(), quality->GetCurrent().shadows,
                                                          quality->GetCurrent().shadowDistance, true);
    in.depthFormatRenderable = caps.hasDepthTexture;
    in.validToRender = camera.IsValidToRender();
    // The keyword outlives a single camera, so it is switched off first and on again only if this
    // camera's decision asks for it. This happens before the early return below, so a camera that
    // needs no texture does not inherit the previous one's soft particles.
    SetCameraSoftParticlesKeyword(false);
    const CameraDepthTextureDecision decision = DecideCameraDepthTextures(in);
    if (decision.softParticles)
        SetCameraSoftParticlesKeyword(true);
    if (decision.needed == 0)
        return;
    SharedRenderSceneData* data = GetSharedRenderSceneData(results);
    if (data == nullptr)
        return;
    // The id is taken while the camera is known to be alive. The depth pass raises events that may
    // destroy it, and the second condition below uses the id to find out before the depth-normals
    // pass touches the camera.
    const int32_t self = camera.GetInstanceID();
    if ((decision.needed & kCameraDepthTexture) != 0)
        RenderCameraDepthTexture(camera, data->nodes, results.replacementShader, results.replacementTag);
    if ((decision.needed & kCameraDepthNormalsTexture) != 0 && dynamic_cast<Camera*>(Object::IDToPointer(self)) == &camera)
        RenderCameraDepthNormalsTexture(camera, data->nodes);
}
} // namespace

// Gives a created temporary from the pool, or null. The caller owns the result and has to hand it
// back with ReleaseTempBuffer.
RenderTexture* AcquirePointFilteredTemporary(int width, int height, int colorFormat, int depthFormat, const char* name)
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.colorFormat = colorFormat;
    desc.depthBufferFormat = depthFormat;
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    RenderTexture* texture = pool.GetTempBuffer(desc);
    if (texture == nullptr)
        return nullptr;
    if (!texture->IsCreated() && !texture->Create())
    {
        // A texture whose creation failed still belongs to the pool, so it is returned before
        // reporting null; otherwise it would stay checked out with nobody holding it.
        pool.ReleaseTempBuffer(texture);
        return nullptr;
    }
    texture->SetName(name);
    // A pooled texture may have served another user with another filter, so the mode is set on
    // every acquisition rather than only on creation.
    texture->SetFilterMode(0);
    texture->ApplySettings();
    return texture;
}

void RenderCameraDepthTextures(Camera& camera, CullResults& results, uint32_t)
{
    // Remembered for the check below, because the events raised by the depth passes may destroy
    // the camera.
    const int32_t self = camera.GetInstanceID();
    RenderCameraDepthAndNormals(camera, results);
    // A stereo cube face also needs where each of its pixels is.
    if (!IsStereoCubemapKeywordEnabled() || dynamic_cast<Camera*>(Object::IDToPointer(self)) != &camera)
        return;
    if (SharedRenderSceneData* data = GetSharedRenderSceneData(results))
        camera.RenderODSWorldTexture(data->nodes);
}

void Camera::RenderODSWorldTexture(RenderNodeQueue& nodes)
{
    // Looked up once, so a missing shader is reported once, not per face;
    // again only when the shader found has gone.
    if (!m_ODSWorldShaderSought || (m_ODSWorldShaderID != 0 && Object::IDToPointer(m_ODSWorldShaderID) == nullptr))
    {
        m_ODSWorldShaderID = FindODSWorldTextureShader();
        m_ODSWorldShaderSought = true;
    }
    // Comes before the shader check, so that when no shader is found the camera does not keep a
    // texture from an earlier render.
    ReleaseODSWorldTexture();
    if (m_ODSWorldShaderID == 0)
        return;
    RenderTexture* texture = AcquireCameraPassTexture(*this, kRTFormatARGBFloat, "Camera ODSWorldTexture");
    if (texture == nullptr)
        return;
    m_ODSWorldTexture = texture;
    RenderTexture::SetActive(texture);
    // This texture has no separate "last" name, so the same one is given twice. Events 2 and 3 are
    // also those of the depth-normals pass, so a camera that draws both textures raises them
    // twice. Nothing of the camera is used after this call, since the events may have destroyed
    // it.
    RenderCameraReplacementPass(*this, nodes, m_ODSWorldShaderID, *texture, GfxColor{0, 0, 0, 1}, "_CameraODSWorldTexture",
                                "_CameraODSWorldTexture", 2, 3);
}

void Camera::ReleaseODSWorldTexture()
{
    RenderTexture* texture = m_ODSWorldTexture;
    m_ODSWorldTexture = nullptr;
    if (texture != nullptr)
        GetRenderBufferManager().GetTextures().ReleaseTempBuffer(texture);
}

// Fills the depth-normals texture with one material blit instead of drawing the objects again. The
// result is stored in the same table as the drawn kind and replaces it, so the returned pointer is
// borrowed and must not be released by the caller. If no material is ready, the earlier texture
// stays; if the viewport is empty or no temporary can be had, the earlier one is already gone and
// null is returned.
RenderTexture* CombineDepthNormals(Camera& camera)
{
    Material* material = PrepareCombineDepthNormalsMaterial(camera);
    if (material == nullptr)
        return nullptr;
    ReleaseCameraDepthNormalsTexture(camera);
    int pixels[4] = {0, 0, 0, 0};
    camera.ComputeViewportPixels(pixels);
    RenderTexture* texture =
        pixels[2] > 0 && pixels[3] > 0 ? AcquirePointFilteredTemporary(pixels[2], pixels[3], 0, 0, "Camera DepthNormals") : nullptr;
    if (texture == nullptr)
        return nullptr;
    CameraDepthNormalsTable()[camera.GetInstanceID()] = texture;
    RenderTexture::SetActive(texture);
    // Where no geometry is, a normal facing the camera at the far plane.
    GetGfxDevice().Clear(1, GfxColor{0.5f, 0.5f, 1, 1}, 1.0f, 0);
    BlitMaterialForScripting(nullptr, texture, *material, -1, true);
    BindCameraPassTexture(*texture, "_CameraDepthNormalsTexture", "_LastCameraDepthNormalsTexture");
    return texture;
}

// Draws the depth of a list of objects into the target, either all of them or only those that
// receive shadows. The target is not cleared here and stays active on return, so the caller has to
// bind its own target again.
void RenderForwardObjectsDepth(RenderLoopContext& context, RenderTexture& target, const std::vector<RenderObjectData>& objects,
                               bool allObjects)
{
    if (objects.empty() || context.nodes == nullptr)
        return;
    std::vector<RenderObjectData> receivers;
    if (!allObjects)
    {
        // Keeps an object only if its node index is in range, its node receives shadows and it has
        // a subshader. Of three objects where one lacks the flag and one has subShaderIndex -1, a
        // single one is drawn.
        for (const RenderObjectData& o : objects)
            if (o.nodeIndex < context.nodes->nodes.size() && (context.nodes->nodes[o.nodeIndex].flags & kRendererReceiveShadowsBit) != 0 &&
                o.subShaderIndex >= 0)
                receivers.push_back(o);
        // Returning before SetActive leaves the current render target alone when there is nothing
        // to draw.
        if (receivers.empty())
            return;
    }
    RenderTexture::SetActive(&target);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(context.worldToCamera);
    // The bias is device-wide state, so it is set back to zero right after the list is drawn;
    // otherwise later draws would be offset too.
    device.SetGlobalDepthBias(1.0f, 0.0f);
    const QualitySettings* quality = GetQualitySettingsPtr();
    // With allObjects set, the caller's list is passed on directly and the receivers list stays
    // empty, which avoids a copy.
    RenderDepthPassForList(*context.nodes, allObjects ? objects : receivers, quality != nullptr ? quality->GetCurrent().shadowProjection : 1,
                           false);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetFrontFaceFlip(false);
}

// Adds objects to the camera's depth copy and to its depth-normals texture, two parts with
// separate conditions. For leftovers the depth copy is skipped and only the normals are drawn.
// Both parts finish by binding the camera's target again, so the caller can go on drawing into the
// frame.
void RenderToCameraDepthTextures(RenderLoopContext& context, RenderTexture* depthTarget, const std::vector<RenderObjectData>& objects,
                                 bool leftOvers)
{
    Camera* camera = context.camera;
    if (camera == nullptr || depthTarget == nullptr || objects.empty() || context.nodes == nullptr)
        return;
    RenderTexture* cameraTarget = camera->GetCurrentTargetTexture();
    GfxDevice& device = GetGfxDevice();
    // Called after each part rather than once at the end, because the function may return between
    // them. A camera without a target texture draws to the back buffer, which needs its own call.
    const auto restore = [&] {
        RenderSurfaceBase* color = cameraTarget != nullptr ? cameraTarget->GetColorSurface() : nullptr;
        if (cameraTarget != nullptr)
            RenderTexture::SetActiveSurfaces(1, &color, cameraTarget->GetDepthSurface(), cameraTarget, 0, -1, 0, 0u);
        else
            RenderTexture::SetBackBufferActive();
        device.SetViewMatrix(context.worldToCamera);
        device.SetFrontFaceFlip(false);
    };
    const uint32_t mode = static_cast<uint32_t>(camera->GetDepthTextureMode());
    if (!leftOvers && GetGraphicsCaps().hasDepthTexture && (mode & kCameraDepthTexture) != 0)
    {
        // The deferred depth copy is a texture of its own: bound alone.
        RenderTexture::SetActive(depthTarget);
        device.SetViewMatrix(context.worldToCamera);
        const QualitySettings* quality = GetQualitySettingsPtr();
        const BuildSettings* build = GetBuildSettingsPtr();
        RenderDepthPassForList(*context.nodes, objects, quality != nullptr ? quality->GetCurrent().shadowProjection : 1,
                               build == nullptr || build->enableDynamicBatching);
        restore();
    }
    RenderTexture* depthNormals = GetCameraDepthNormalsTexture(*camera);
    const GraphicsSettings* graphics = GetGraphicsSettings();
    // The normals are only added to a texture that already exists; none is made here. A camera
    // target is required as well, since its depth surface is bound below and the back buffer
    // offers none through this path.
    if (depthNormals == nullptr || (mode & kCameraDepthNormalsTexture) == 0 || graphics == nullptr || cameraTarget == nullptr)
        return;
    const BuiltinShaderSettings& setting = const_cast<GraphicsSettings*>(graphics)->GetBuiltinShaderSettings(4);
    const int32_t shaderID = setting.m_Shader.m_InstanceID;
    if (setting.m_Mode == 0 || shaderID == 0 || Object::IDToPointer(shaderID) == nullptr)
        return;
    // Against the camera target's depth, which the objects have just
    // written, so what hides them in the frame hides them here too.
    RenderSurfaceBase* color = depthNormals->GetColorSurface();
    RenderTexture::SetActiveSurfaces(1, &color, cameraTarget->GetDepthSurface(), depthNormals, 0, -1, 0, 0u);
    device.SetViewMatrix(context.worldToCamera);
    // There is no clear before this draw, so the objects are added over the normals already in the
    // texture.
    RenderReplacementPassForList(*context.nodes, objects, shaderID, "RenderType");
    restore();
}

// Null means that the camera has no such texture at the moment. A pointer returned here is valid
// only until the next release for that camera, so it should not be kept across renders.
RenderTexture* GetCameraDepthNormalsTexture(const Camera& camera)
{
    auto at = CameraDepthNormalsTable().find(camera.GetInstanceID());
    return at != CameraDepthNormalsTable().end() ? at->second : nullptr;
}

RenderTexture* GetCameraDepthTexture(const Camera& camera)
{
    auto at = CameraDepthTextureTable().find(camera.GetInstanceID());
    return at != CameraDepthTextureTable().end() ? at->second : nullptr;
}

void ReleaseCameraDepthTextures(Camera& camera)
{
    camera.ReleaseODSWorldTexture();
    ReleaseCameraDepthNormalsTexture(camera);
    // The depth entry is looked up last, because the return for a missing one would otherwise skip
    // releasing the other two textures.
    auto at = CameraDepthTextureTable().find(camera.GetInstanceID());
    if (at == CameraDepthTextureTable().end())
        return;
    RenderTexture* texture = at->second;
    CameraDepthTextureTable().erase(at);
    if (texture != nullptr)
        GetRenderBufferManager().GetTextures().ReleaseTempBuffer(texture);
}

// The first three kinds are answered from the given camera; any other kind is passed to
// GetCameraBuiltinTarget, which is not given the camera. The result may be null and remains owned
// by its holder.
RenderTexture* GetCameraBuiltinRenderTexture(const Camera& camera, int kind)
{
    switch (kind)
    {
        case kBuiltinRTDepthNormals:
            return GetCameraDepthNormalsTexture(camera);
        case kBuiltinRTDepth:
            return GetCameraDepthTexture(camera);
        case kBuiltinRTCameraTarget:
            return camera.GetCurrentTargetTexture();
        default:
            return GetCameraBuiltinTarget(kind);
    }
}

namespace
{
// What a command buffer run for the current camera finds under the built-in
// types: the camera's own textures, and those of the stack it draws in.
void CameraCommandBufferBuiltins(Camera& camera, RenderTexture* out[kBuiltinRTCount])
{
    // A kind without a texture leaves its slot untouched instead of writing null, so whatever the
    // caller put there beforehand survives.
    for (int kind = kBuiltinRTCameraTarget; kind < kBuiltinRTCount; ++kind)
        if (RenderTexture* texture = GetCameraBuiltinRenderTexture(camera, kind))
            out[kind] = texture;
}
} // namespace

void InstallCameraDepthTextures()
{
    Camera::SetDepthTexturesHook(&RenderCameraDepthTextures);
    SetCommandBufferBuiltinTexturesQuery(&CameraCommandBufferBuiltins);
    // Removing the hook before adding it keeps it registered once when this function is called
    // again; otherwise each further call could add another run of the release after every camera.
    RemoveCameraAfterSceneHook(&CameraDepthTexturesAfterScene);
    AddCameraAfterSceneHook(&CameraDepthTexturesAfterScene);
}
