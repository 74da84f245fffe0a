#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightmapBindings.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
constexpr MemLabelId kRenderLoopLabel{2};

// Restores the device's wireframe state however the loop leaves.
struct RenderLoopWireframeScope
{
    GfxDevice& device;
    bool saved;
    explicit RenderLoopWireframeScope(GfxDevice& d) : device(d), saved(d.GetWireframe()) {}
    ~RenderLoopWireframeScope() { device.SetWireframe(saved); }
};

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

// Puts the camera's matrices back on the device after steps that may have
// changed them (the filters, the sky, command buffers and callbacks).  A
// matrix the device still holds is not set again: every set marks all the
// built-in values for upload before the next draw.  Setting the view also
// resets the world matrix, so a world matrix left by a draw counts as a
// change; stereo sets go to both eyes and are always made.
void RestoreCameraMatrices(GfxDevice& device, const CameraRenderMatrices& m)
{
    const bool stereo = device.IsStereoEnabled();
    Matrix4x4f deviceProjection = m.projection;
    // Worked out as the device's own mirror does: a threaded client computes
    // it with the base rule, and its real device belongs to the render thread.
    GfxDevice* real = PeekRealGfxDevice();
    if (real == nullptr || real == &device)
        device.CalculateDeviceProjectionMatrix(deviceProjection, GetGraphicsCaps().usesOpenGLTextureCoords, device.GetInvertProjectionMatrix());
    else
        device.GfxDevice::CalculateDeviceProjectionMatrix(deviceProjection, GetGraphicsCaps().usesOpenGLTextureCoords,
                                                          device.GetInvertProjectionMatrix());
    if (stereo || !SameMatrix(device.GetProjectionMatrix(), m.projection) || !SameMatrix(device.GetDeviceProjectionMatrix(), deviceProjection))
        device.SetProjectionMatrix(m.projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    if (stereo || !SameMatrix(device.GetViewMatrix(), m.worldToCamera) || !SameMatrix(device.GetWorldMatrix(), identity))
        device.SetViewMatrix(m.worldToCamera);
}

// The event points of the loop; the camera may not outlive its events.
void RenderLoopCameraEvent(Camera* camera, int slot, RenderNodeQueue* nodes)
{
    if (camera != nullptr)
        camera->InvokeCameraEvent(slot, nodes);
}

int ShaderQueueOf(const Shader* shader)
{
    const ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    return parsed != nullptr ? parsed->queue : 2000;
}
}

static RenderLoopCameraStep g_RenderLoopOpaqueFilters = nullptr;
static RenderLoopDeferredPath g_RenderLoopDeferredPath = nullptr;
static RenderLoopDeferredDepthTextures g_RenderLoopDeferredDepthTextures = nullptr;
static void (*g_RenderLoopDeferredRelease)() = nullptr;
static RenderLoopMotionVectors g_RenderLoopMotionVectors = nullptr;
static RenderLoopCameraStep g_RenderLoopHalos = nullptr;
static RenderLoopFogSwitch g_RenderLoopFogSwitch = nullptr;

namespace
{
// Deferred shading leaves fog to the forward objects of the frame's end:
// the opaque ones it hands back are drawn unfogged, as its own are, and the
// switch comes back however the draw leaves.
struct RenderLoopFogOffScope
{
    bool active = false;
    bool saved = false;
    explicit RenderLoopFogOffScope(bool turnOff)
    {
        if (!turnOff || g_RenderLoopFogSwitch == nullptr)
            return;
        active = true;
        saved = g_RenderLoopFogSwitch(false);
    }
    ~RenderLoopFogOffScope()
    {
        if (active)
            g_RenderLoopFogSwitch(saved);
    }
    RenderLoopFogOffScope(const RenderLoopFogOffScope&) = delete;
    RenderLoopFogOffScope& operator=(const RenderLoopFogOffScope&) = delete;
};

// The opaque objects a deferred path left: drawn forward, then added to the
// depth-normals texture; path 3 draws them without fog.
void RenderForwardLeftovers(int renderingPath, RenderLoopContext& context, CullResults& results, std::vector<RenderObjectData>& leftOver)
{
    if (leftOver.empty())
        return;
    RenderLoopFogOffScope fogOff(renderingPath == 3);
    DoForwardShaderRenderLoop(context, leftOver, results, true, true, false, 128);
    if (g_RenderLoopDeferredDepthTextures != nullptr)
        g_RenderLoopDeferredDepthTextures(context, leftOver, true);
}
}

void RenderLoopContext::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (sharedData != nullptr)
        sharedData->Release();
    ZERUZ_DELETE(this, MemLabelId{memLabel});
}

// The loop lives as long as its camera, which the batch-delete thread may
// destroy: a lasting label, not the temporary one of the making thread.
RenderLoop* CreateRenderLoop()
{
    return ZERUZ_NEW(RenderLoop, kMemCamera);
}

void DeleteRenderLoop(RenderLoop* loop)
{
    if (loop == nullptr)
        return;
    if (loop->context != nullptr)
        ReleaseRenderLoopContext(*loop);
    ZERUZ_DELETE(loop, kMemCamera);
}

RenderLoopContext* PrepareRenderLoopContext(RenderLoop& loop, Camera* camera, SharedRenderSceneData* data)
{
    if (loop.context != nullptr)
        ReleaseRenderLoopContext(loop);
    RenderLoopContext* context = ZERUZ_NEW(RenderLoopContext, kRenderLoopLabel);
    context->memLabel = kRenderLoopLabel.identifier;
    context->camera = camera;
    if (data != nullptr)
    {
        data->AddRef();
        context->sharedData = data;
        context->nodes = &data->nodes;
    }
    context->loop = &loop;
    // Renderers whose previous matrix was stored in this update moved.
    context->rendererUpdateCounter = GetRendererUpdateManager().GetPassNumber();
    loop.context = context;
    return context;
}

void ReleaseRenderLoopContext(RenderLoop& loop)
{
    RenderLoopContext* context = loop.context;
    loop.context = nullptr;
    if (context != nullptr)
        context->Release();
}

uint32_t AddRenderLoopCallbackNode(RenderNodeQueue& queue, int32_t renderQueue, RenderNodeCallbackFunction callback, void* userData)
{
    RenderNode node;
    node.loopKind = kRenderNodeLoopCallback;
    node.callbackQueue = renderQueue;
    node.callback = callback;
    node.callbackData = userData;
    queue.nodes.push_back(node);
    ++queue.extraCount;
    return static_cast<uint32_t>(queue.nodes.size() - 1);
}

void SetupCameraRenderData(RenderLoopContext& context, const Matrix4x4f& worldToCamera, const Vector3f& position, bool orthographic,
                           int sortMode, const Vector3f& sortAxis)
{
    context.worldToCamera = worldToCamera;
    context.cameraPosition = position;
    context.sortAxis = sortAxis;
    context.sortMode = sortMode != kTransparencySortDefault ? sortMode
                       : orthographic                      ? kTransparencySortOrthographic
                                                           : kTransparencySortPerspective;
}

void CalculateSortDistances(const RenderLoopContext& context, const Vector3f& p, float bias, float& sortDistance, float& depth)
{
    const Matrix4x4f& m = context.worldToCamera;
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    depth = z;
    switch (context.sortMode)
    {
        case kTransparencySortCustomAxis:
            sortDistance = -(p.x * context.sortAxis.x + p.y * context.sortAxis.y + p.z * context.sortAxis.z + bias);
            break;
        case kTransparencySortOrthographic:
            sortDistance = z - bias;
            break;
        default:
        {
            const Vector3f d(p.x - context.cameraPosition.x, p.y - context.cameraPosition.y, p.z - context.cameraPosition.z);
            const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
            if (bias == 0.0f)
                sortDistance = -d2;
            else
            {
                // A bias that pulls the object past the camera turns the sign.
                const float h = std::sqrt(d2) + bias;
                const float sign = h > 0.0f ? 1.0f : h < 0.0f ? -1.0f : 0.0f;
                sortDistance = -(h * h * sign);
            }
            break;
        }
    }
}

void BuildRenderObjectLists(RenderLoopContext& context, Shader* replacement, int32_t replacementTag)
{
    if (context.nodes == nullptr)
        return;
    const ParsedShader* replacementParsed = replacement != nullptr ? replacement->GetParsedShader() : nullptr;
    if (replacement != nullptr && replacementParsed == nullptr)
        return;
    const RenderNodeQueue& queue = *context.nodes;
    const uint32_t count = static_cast<uint32_t>(queue.GetPreparedCount());
    for (uint32_t n = 0; n < count && n < queue.nodes.size(); ++n)
    {
        const RenderNode& node = queue.nodes[n];
        // Shadows-only nodes draw nothing here.
        if ((node.flags & 0xC0u) == 0xC0u || node.materials == nullptr)
            continue;
        float distance = 0.0f, depth = 0.0f;
        CalculateSortDistances(context, node.worldAABB.center, 0.0f, distance, depth);
        const uint32_t materialCount = node.materialCount > 0 ? static_cast<uint32_t>(node.materialCount) : 0u;
        const uint32_t subMeshCount = node.subMeshCount != 0                                    ? node.subMeshCount
                                      : node.mesh != nullptr && !node.mesh->subMeshes.empty() ? static_cast<uint32_t>(node.mesh->subMeshes.size())
                                                                                              : materialCount;
        for (uint32_t j = 0; j < materialCount; ++j)
        {
            const SharedMaterialData* material = node.materials[j].sharedMaterial;
            if (material == nullptr)
                continue;
            Shader* shader = material->shader;
            int subShader = -1;
            if (replacementParsed != nullptr)
            {
                const ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
                subShader = parsed != nullptr ? GetReplacementSubShaderIndex(*parsed, replacementParsed, replacementTag, &material->overrideTags) : -1;
                if (subShader < 0 || static_cast<size_t>(subShader) >= replacementParsed->subShaders.size())
                    continue;
                shader = replacement;
            }
            const int custom = node.materials[j].customRenderQueue;
            const int queueValue = custom >= 0          ? custom
                                   : replacementParsed ? replacementParsed->GetSubShaderQueue(subShader)
                                                       : ShaderQueueOf(shader);
            const bool instancing = (material->flags & kSharedMaterialInstancing) != 0;
            RenderObjectData o;
            o.shader = shader;
            o.sortKey = static_cast<uint32_t>(material->ownerMaterial) << 20;
            if (!instancing)
                o.sortKey |= material->stateKey & 0xFFFFFu;
            o.nodeIndex = n;
            o.queue = static_cast<int16_t>(queueValue);
            const uint32_t last = subMeshCount > 0 ? subMeshCount - 1 : 0;
            o.subMeshIndex = static_cast<uint16_t>(node.staticBatchFirstSubMesh + (j < subMeshCount ? j : last));
            o.subShaderIndex = static_cast<int16_t>(subShader);
            o.sortOrderValue = node.rendererPriority;
            o.materialIndexAndFlag = static_cast<uint16_t>(j << 1);
            o.sortDistance = distance;
            o.cameraDepth = -depth;
            o.instancingKey = instancing ? (static_cast<uint32_t>(node.meshID) << 16) | o.subMeshIndex : 0u;
            o.sortingLayerValue = node.sortKey;
            o.sortingGroupWord = node.sortingGroupWord;
            (queueValue <= 2500 ? context.opaque : context.transparent).push_back(o);
        }
    }
}

void DoRenderLoop(RenderLoop& loop, int renderingPath, CullResults& results, void* shadowCache, const CameraRenderMatrices* cameraMatrices)
{
    RenderLoopContext* context = loop.context;
    if (context == nullptr)
        context = PrepareRenderLoopContext(loop, nullptr, GetSharedRenderSceneData(results));
    context->shadowCache = shadowCache;
    context->renderingPath = renderingPath;
    GfxDevice& device = GetGfxDevice();
    RenderLoopWireframeScope wireframe(device);
    // The camera's matrices do not change while its loop runs: computed once.
    Camera* camera = context->camera;
    CameraRenderMatrices m;
    if (camera != nullptr)
    {
        m = cameraMatrices != nullptr ? *cameraMatrices : camera->GetRenderMatrices();
        SetupCameraRenderData(*context, m.worldToCamera, m.position, camera->GetOrthographic(), camera->GetTransparencySortMode(),
                              camera->GetTransparencySortAxis());
    }
    context->opaque.clear();
    context->transparent.clear();
    context->replacementShader = results.replacementShader != nullptr ? 1 : 0;
    BuildRenderObjectLists(*context, results.replacementShader, results.replacementTag);

    if (shadowCache != nullptr && GetLightCullingHooks().renderShadowMaps != nullptr)
        GetLightCullingHooks().renderShadowMaps(*context, results, shadowCache);
    // The camera's event points (command buffers and render-event
    // callbacks) frame each step.  Paths 2 and 3 draw the opaque objects
    // they can deferred and the rest forward; every other path, or a
    // deferred path that cannot run, draws them forward.
    RenderLoopCameraEvent(camera, 10, context->nodes);
    bool deferred = false;
    if ((renderingPath == 3 || renderingPath == 2) && camera != nullptr && context->replacementShader == 0 && g_RenderLoopDeferredPath != nullptr)
    {
        std::vector<RenderObjectData> leftOver;
        deferred = g_RenderLoopDeferredPath(*context, context->opaque, leftOver, results);
        if (deferred)
            RenderForwardLeftovers(renderingPath, *context, results, leftOver);
    }
    if (!deferred)
        DoForwardShaderRenderLoop(*context, context->opaque, results, true, false, true, 0);
    RenderLoopCameraEvent(camera, 11, context->nodes);
    // After the opaque objects: the sky of a camera that clears with it,
    // the camera's motion, the halos, then the image effects that work on
    // the opaque image, so that they see the sky and the halos.
    if (camera != nullptr && camera->GetClearFlags() == Camera::kSkybox)
    {
        RenderLoopCameraEvent(camera, 14, context->nodes);
        RestoreCameraMatrices(device, m);
        camera->RenderSkybox();
        RenderLoopCameraEvent(camera, 15, context->nodes);
    }
    if (camera != nullptr && g_RenderLoopMotionVectors != nullptr && context->replacementShader == 0)
        g_RenderLoopMotionVectors(*context);
    if (camera != nullptr && g_RenderLoopHalos != nullptr && context->replacementShader == 0)
    {
        RestoreCameraMatrices(device, m);
        g_RenderLoopHalos(*camera);
    }
    if (camera != nullptr)
    {
        {
            StereoCubemapKeywordOffScope flatImage;
            RenderLoopCameraEvent(camera, 12, context->nodes);
            if (g_RenderLoopOpaqueFilters != nullptr)
                g_RenderLoopOpaqueFilters(*camera);
            RenderLoopCameraEvent(camera, 13, context->nodes);
        }
        RestoreCameraMatrices(device, m);
    }
    RenderLoopCameraEvent(camera, 16, context->nodes);
    DoForwardShaderRenderLoop(*context, context->transparent, results, false, false, false, 0);
    if (deferred && g_RenderLoopDeferredDepthTextures != nullptr)
        g_RenderLoopDeferredDepthTextures(*context, context->transparent, false);
    RenderLoopCameraEvent(camera, 17, context->nodes);
    if (camera != nullptr)
        RestoreCameraMatrices(device, m);
    if (deferred && g_RenderLoopDeferredRelease != nullptr)
        g_RenderLoopDeferredRelease();
    if (GetLightCullingHooks().finishShadowMaps != nullptr)
        GetLightCullingHooks().finishShadowMaps();
}

namespace
{
ShaderKeyword StereoCubemapRenderKeyword()
{
    static const ShaderKeyword s_Keyword = CreateShaderKeyword("STEREO_CUBEMAP_RENDER_ON");
    return s_Keyword;
}
}  // namespace

bool IsStereoCubemapRenderKeywordOn()
{
    return GetDefaultPassContext().keywords.IsEnabled(StereoCubemapRenderKeyword());
}

StereoCubemapKeywordOffScope::StereoCubemapKeywordOffScope() : m_WasOn(IsStereoCubemapRenderKeywordOn())
{
    if (m_WasOn)
        GetDefaultPassContext().keywords.Disable(StereoCubemapRenderKeyword());
}

StereoCubemapKeywordOffScope::~StereoCubemapKeywordOffScope()
{
    if (m_WasOn)
        GetDefaultPassContext().keywords.Enable(StereoCubemapRenderKeyword());
}

void SetRenderLoopOpaqueFilters(RenderLoopCameraStep step)
{
    g_RenderLoopOpaqueFilters = step;
}

void SetRenderLoopHalos(RenderLoopCameraStep step)
{
    g_RenderLoopHalos = step;
}

void SetRenderLoopDeferredPath(RenderLoopDeferredPath path, void (*release)(), RenderLoopDeferredDepthTextures depthTextures)
{
    g_RenderLoopDeferredDepthTextures = depthTextures;
    g_RenderLoopDeferredPath = path;
    g_RenderLoopDeferredRelease = release;
}

void SetRenderLoopFogSwitch(RenderLoopFogSwitch fogSwitch)
{
    g_RenderLoopFogSwitch = fogSwitch;
}

void SetRenderLoopMotionVectors(RenderLoopMotionVectors step)
{
    g_RenderLoopMotionVectors = step;
}
