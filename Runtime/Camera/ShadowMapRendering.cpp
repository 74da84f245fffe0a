#include "Runtime/Camera/ShadowMapRendering.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/BillboardCameraParams.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/ForwardShadows.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowCasterDraw.h"
#include "Runtime/Camera/ShadowKeywords.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/ShadowMapJob.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// The renderer flags the pass reads: cast-shadows mode (bits 6-7) and the
// receive-shadows bit.
constexpr uint32_t kShadowDrawCastMask = 3u << 6;
constexpr uint32_t kShadowDrawCastShift = 6;
constexpr uint32_t kShadowDrawReceiveBit = 1u << 8;

// The cache the lit passes of the current camera render read, and the
// quality values they were drawn with.
const ShadowMapCache* g_ShadowDrawCache = nullptr;
int g_ShadowDrawQualityShadows = 0;
int g_ShadowDrawProjection = 1;
float g_ShadowDrawDistance = 0.0f;

struct ShadowDrawKeywords
{
    ShaderKeyword cube = CreateShaderKeyword("SHADOWS_CUBE");
    ShaderKeyword depth = CreateShaderKeyword("SHADOWS_DEPTH");
};
const ShadowDrawKeywords& GetShadowDrawKeywords()
{
    static const ShadowDrawKeywords k;
    return k;
}

void WriteShadowReceiverValues(GfxDevice& device, const SharedLightData& light, const CachedShadowMap& map, float shadowDistance,
                               ShaderKeywordSet& keywords);
CachedShadowMap* CollectScreenSpaceShadows(Camera& camera, const SharedLightData& light, ShadowMapCache& cache, const ShadowMapSettings& settings,
                                           RenderNodeQueue* nodes);

// The light command-buffer events of the pass, and the shadow passes a
// buffer's mask names: a bit per cube face, per cascade, and the spot map.
constexpr int kShadowEventBeforeMap = 0;
constexpr int kShadowEventAfterMap = 1;
constexpr int kShadowEventBeforeSplit = 4;
constexpr int kShadowEventAfterSplit = 5;
constexpr uint32_t kShadowPassPointFaces = 63u;
constexpr uint32_t kShadowPassFirstCascade = 64u;
constexpr uint32_t kShadowPassCascades = 960u;
constexpr uint32_t kShadowPassSpot = 1024u;

uint32_t ShadowLightPassMask(int lightType)
{
    return lightType == kLightPoint ? kShadowPassPointFaces : lightType == kLightDirectional ? kShadowPassCascades : kShadowPassSpot;
}

void ShadowDrawVector(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    int index = -1;
    if (FindBuiltinVectorName(name, &index) && index >= 0 && index < kBuiltinVectorCount)
    {
        device.GetBuiltinValues().GetVector(index) = ShaderVector4f{x, y, z, w};
        device.GetBuiltinValues().changed = 1;
    }
}

int ShadowCasterSubShader(const ParsedShader& parsed)
{
    for (size_t s = 0; s < parsed.subShaders.size(); ++s)
        if (parsed.subShaders[s]->shadowCasterPass >= 0)
            return static_cast<int>(s);
    return -1;
}

int ShadowBiasSlot()
{
    static const int slot = [] {
        int s = -1;
        return FindBuiltinVector("zeruz_LightShadowBias", &s) ? s : -1;
    }();
    return slot;
}

// Trails, lines and particles are camera-facing strips without normals of
// their own to move along.
bool CastsWithoutNormalBias(const RenderNode& node)
{
    const uint32_t type = node.flags & kRendererTypeMask;
    return type == kRendererTrail || type == kRendererLine || type == kRendererParticleSystem;
}
} // namespace

void CollectShadowDrawItems(const RenderNodeQueue& queue, const std::vector<uint8_t>& splitMasks, const Matrix4x4f& cullingViewProjection,
                            std::vector<ShadowDrawItem>& items)
{
    const uint32_t count = static_cast<uint32_t>(queue.GetPreparedCount());
    for (uint32_t n = 0; n < count && n < queue.nodes.size(); ++n)
    {
        const RenderNode& node = queue.nodes[n];
        // Cast-shadows mode 0 casts none.
        if ((node.flags & kShadowDrawCastMask) == 0 || node.materials == nullptr)
            continue;
        // The nodes follow the culled lists, as the job's casters do; when
        // preparation dropped some the positions no longer match and every
        // split draws the caster.
        const uint8_t mask = count == splitMasks.size() ? splitMasks[n] : 0xFF;
        const bool twoSided = ((node.flags & kShadowDrawCastMask) >> kShadowDrawCastShift) == 2;
        const bool staticBatched = node.staticBatchSubMeshCount > 0;
        // Nearer casters first within a material and mesh, so later ones
        // fail the depth test where they are hidden.
        const float depth = staticBatched ? 0.0f : ShadowCasterDepth(cullingViewProjection, node.worldAABB.center);
        const uint32_t materials = node.materialCount > 0 ? static_cast<uint32_t>(node.materialCount) : 0u;
        for (uint32_t j = 0; j < materials; ++j)
        {
            SharedMaterialData* material = node.materials[j].sharedMaterial;
            Shader* shader = material != nullptr ? material->shader : nullptr;
            const ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
            if (parsed == nullptr)
                continue;
            const int sub = ShadowCasterSubShader(*parsed);
            if (sub < 0)
                continue;
            ShadowDrawItem item;
            item.node = n;
            item.subMesh = node.staticBatchFirstSubMesh + j;
            item.material = material;
            item.shader = shader;
            item.subShader = sub;
            item.pass = parsed->subShaders[static_cast<size_t>(sub)]->shadowCasterPass;
            item.splitMask = mask;
            ShadowCasterKeyInput key;
            key.twoSided = twoSided;
            key.materialId = static_cast<uint32_t>(material->ownerMaterial);
            key.negativeScale = (node.transformType & 4) != 0;
            key.meshId = static_cast<uint32_t>(node.meshID);
            key.subMesh = item.subMesh;
            key.staticBatched = staticBatched;
            key.firstBatchedSubMesh = node.staticBatchFirstSubMesh;
            key.depth = depth;
            item.key = ShadowCasterSortKey(key);
            items.push_back(item);
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const ShadowDrawItem& a, const ShadowDrawItem& b) { return a.key < b.key; });
}

void DrawShadowCasters(const RenderNodeQueue& queue, const std::vector<ShadowDrawItem>& items, uint32_t splitBit, PassApplyContext& context)
{
    GfxDevice& device = GetGfxDevice();
    int worldParams = -1;
    FindBuiltinVector("zeruz_WorldTransformParams", &worldParams);
    static const ShaderKeyword lodFadeKeyword = CreateShaderKeyword("LOD_FADE_CROSSFADE");
    // Slope-scaled depth bias on top of the light's: surfaces at a grazing
    // angle to the light do not shadow themselves in bands.
    device.SetGlobalDepthBias(1.0f, 1.0f);
    BatchRenderer batch(queue, false, 0, false);
    batch.BeginLODFade();
    // The split's caster bias as the pass set it, and the same without the
    // normal bias for casters that have no normals to move along.
    const int biasSlot = ShadowBiasSlot();
    float bias[4] = {0, 0, 0, 0};
    if (biasSlot >= 0)
        std::memcpy(bias, &device.GetBuiltinValues().GetVector(biasSlot), sizeof(bias));
    const float biasWithoutNormal[4] = {bias[0], bias[1], 0.0f, bias[3]};
    uint64_t previous = 0;
    bool havePrevious = false;
    bool previousWithoutNormal = false;
    bool previousLODFade = false;
    // Two-sided casters (the key's top bit) draw with culling off, so a
    // surface facing away from the light still hides what lies behind it.
    bool cullingOff = false;
    for (const ShadowDrawItem& item : items)
    {
        if ((item.splitMask & splitBit) == 0)
            continue;
        const RenderNode& node = queue.nodes[item.node];
        ParsedPass& pass = *item.shader->GetParsedShader()->subShaders[static_cast<size_t>(item.subShader)]->passes[static_cast<size_t>(item.pass)];
        const bool withoutNormal = CastsWithoutNormalBias(node);
        const bool lodFading = node.lodFade > 0.0f;
        // The batch keeps the fade of the objects it holds (an instanced
        // batch carries each one's own).
        batch.SetLODFade(node.lodFade);
        int reason = havePrevious ? ShadowCasterBatchBreak(previous, item.key) : kShadowBatchBreakState;
        if (reason == kShadowBatchJoin && (withoutNormal != previousWithoutNormal || lodFading != previousLODFade))
            reason = kShadowBatchBreakState;
        if (reason == kShadowBatchJoin)
            reason = batch.CanJoinBatch(node, item.subMesh);
        if (reason != kShadowBatchJoin)
        {
            batch.Flush(reason);
            if (biasSlot >= 0)
                batch.WriteBuiltinVector(biasSlot, withoutNormal ? biasWithoutNormal : bias, kBatchBreakInstancingFlags);
            if (worldParams >= 0)
            {
                const float params[4] = {0, 0, 0, (node.transformType & 4) != 0 ? -1.0f : 1.0f};
                batch.WriteBuiltinVector(worldParams, params, kBatchBreakNegativeScale);
            }
            device.SetFrontFaceFlip((node.transformType & 4) != 0);
            const bool twoSided = (item.key >> 63) != 0;
            if (twoSided != cullingOff)
            {
                device.SetForceCullMode(twoSided ? 0 : -1);
                cullingOff = twoSided;
            }
            if (lodFading)
                context.keywords.Enable(lodFadeKeyword);
            else
                context.keywords.Disable(lodFadeKeyword);
            previousWithoutNormal = withoutNormal;
            previousLODFade = lodFading;
            if (batch.SetupPass(context, *item.material, item.shader, item.subShader, pass, item.pass, node.batchFlags, false, false, nullptr) < 0)
            {
                havePrevious = false;
                continue;
            }
        }
        batch.Add(item.node, item.subMesh);
        previous = item.key;
        havePrevious = true;
    }
    batch.End();
    context.keywords.Disable(lodFadeKeyword);
    if (biasSlot >= 0)
    {
        std::memcpy(&device.GetBuiltinValues().GetVector(biasSlot), bias, sizeof(bias));
        device.GetBuiltinValues().changed = 1;
    }
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetFrontFaceFlip(false);
    if (cullingOff)
        device.SetForceCullMode(-1);
}

void GatherShadowReceiversInRange(const RenderLoopContext& context, const std::vector<RenderObjectData>& objects, float shadowDistance,
                                  std::vector<AABB>& boxes, MinMaxAABB& bounds)
{
    if (context.nodes == nullptr)
        return;
    const RenderNodeQueue& queue = *context.nodes;
    // The camera's view direction in world space, from its depth row.
    const Matrix4x4f& m = context.worldToCamera;
    const float dx = std::fabs(m.Get(2, 0)), dy = std::fabs(m.Get(2, 1)), dz = std::fabs(m.Get(2, 2));
    uint32_t previous = UINT32_MAX;
    for (const RenderObjectData& o : objects)
    {
        // A node's sub-meshes follow each other in the list: one box each.
        if (o.nodeIndex == previous || o.nodeIndex >= queue.nodes.size())
            continue;
        previous = o.nodeIndex;
        const RenderNode& node = queue.nodes[o.nodeIndex];
        if ((node.flags & kShadowDrawReceiveBit) == 0)
            continue;
        const Vector3f& e = node.worldAABB.extent;
        if (o.cameraDepth - (e.x * dx + e.y * dy + e.z * dz) > shadowDistance)
            continue;
        boxes.push_back(node.worldAABB);
        bounds.Encapsulate(MinMaxAABB(node.worldAABB));
    }
}

float ShadowCasterBiasForProjection(const Matrix4x4f& deviceProjection, float bias)
{
    // The light's bias in world units as a clip-space depth offset of the
    // orthographic projection in the device's own depth conventions, so it
    // moves casters the same distance away from the light on every device
    // (its sign follows a reversed depth).
    return deviceProjection.Get(3, 3) == 1.0f ? -deviceProjection.Get(2, 2) * bias : 0.0f;
}

float PerspectiveShadowCasterBias(float bias, bool turnsWithReversedDepth)
{
    // A device whose clip depth runs -1 to 1 stores half of it, so the
    // doubled bias leaves every device's map the same offset over w.
    const GraphicsCaps& caps = GetGraphicsCaps();
    const float stored = caps.usesOpenGLTextureCoords ? 2.0f * bias : bias;
    return turnsWithReversedDepth && caps.usesReverseZ ? -stored : stored;
}

namespace
{
// The caster nodes of one light, prepared from its culled lists.
// Per-view geometry is built once for the pass, from its first split's view.
bool PrepareShadowCasterNodes(const ShadowCasterCullingLight& light, const CullResults& results, const ShadowMapJobHeader& h, RenderNodeQueue& queue)
{
    RenderNodePrepareInput input;
    for (int l = 0; l < kVisibleListCount && l < kSceneListCount; ++l)
    {
        input.lists[l] = VisibleNodeList{light.visible[l].indices, light.visible[l].size, 0};
        input.sources[l] = results.groups[l].source;
    }
    input.lodData = results.lodData.empty() ? results.parameters->lodData : results.lodData.data();
    input.lodDataCount = results.lodData.empty() ? results.parameters->lodDataCount : uint32_t(results.lodData.size());
    // Renderers that build their geometry per view learn it is a caster pass.
    RendererPrepareContext view;
    view.cullingMatrix = light.cullingParameters.worldToClipMatrix;
    view.isLight = 1;
    view.orthographic = light.light != nullptr && light.light->m_Type == kLightDirectional ? 1 : 0;
    if (h.cubeMap)
        SetRendererPrepareView(view, h.faceViews[0], h.faceProjections[0]);
    else if (light.light != nullptr && light.light->m_Type == kLightDirectional)
    {
        for (int c = 0; c < h.cascadeCount; ++c)
            if (h.cascades[c].valid)
            {
                SetRendererPrepareView(view, h.cascades[c].view, h.cascades[c].projection);
                break;
            }
    }
    else
        SetRendererPrepareView(view, h.spotView, h.spotProjection);
    InvokeRendererPrepareCallbacks(input, view);
    RenderNodePrepareData* prepare = PrepareRenderNodes(queue, input, 0, 0);
    return FinishPrepareRenderNodes(prepare);
}


// Answers the light's entry in the cache, or null without a map.
const CachedShadowMap* RenderOneShadowMap(ShadowMapJobHeader& h, const ShadowCasterCullingLight& casters, const CullResults& results,
                                          ShadowMapCache& cache, const ShadowMapSettings& settings)
{
    const SharedLightData& light = *h.light;
    const bool soft = light.m_Shadows.m_Type == 2 && settings.shadows == 2;
    const bool cube = h.cubeMap;
    const int32_t lightID = light.m_OwnerInstanceID;
    // No device here filters depth-compare maps in every case; under
    // cascades they are filtered whatever the light's shadow type.
    RenderTexture* texture = AcquireShadowMapTexture(h.width, h.height, h.depthPrecision, h.format, cube, soft, settings.useCascadedShadowMaps);
    if (texture == nullptr)
        return nullptr;
    RenderNodeQueue queue(kMemTempJobAlloc);
    std::vector<ShadowDrawItem> items;
    if (PrepareShadowCasterNodes(casters, results, h, queue))
    {
        // The job's masks follow its caster order, which is the lists' order.
        CollectShadowDrawItems(queue, h.casterSplitMasks, h.cullData.worldToClip, items);
    }
    GfxDevice& device = GetGfxDevice();
    PassApplyContext context = GetDefaultPassContext();
    ClearShadowKeywords(context.keywords);
    const ShadowDrawKeywords& k = GetShadowDrawKeywords();
    // Billboards among the casters face the light's views; the camera's
    // values come back once the map is drawn.
    SavedBillboardCameraParams billboards;
    SaveBillboardCameraParams(billboards, context.keywords, device.GetBuiltinValues());
    if (cube)
    {
        context.keywords.Enable(k.cube);
        const Vector3f p = light.m_LocalToWorld.GetPosition();
        const float range = light.m_Range;
        ShadowDrawVector(device, "_LightPositionRange", p.x, p.y, p.z, 1.0f / range);
        float params[4];
        PointShadowProjectionParams(range, light.m_Shadows.m_NearPlane, light.m_Shadows.m_Bias, params);
        ShadowDrawVector(device, "_LightProjectionParams", params[0], params[1], params[2], params[3]);
        ShadowDrawVector(device, "_WorldSpaceLightPos0", p.x, p.y, p.z, 1.0f);
        ShadowDrawVector(device, "zeruz_LightShadowBias", PerspectiveShadowCasterBias(light.m_Shadows.m_Bias, false), 0, 0, 0);
        for (int face = 0; face < 6; ++face)
        {
            SetActiveShadowTarget(texture, face);
            device.SetInvertProjectionMatrix(false);
            device.SetViewport(RectInt{0, 0, h.width, h.height});
            device.Clear(7, GfxColor{1, 1, 1, 1}, 1.0f, 0);
            if (face == 0)
                RunLightCommandBuffers(lightID, kShadowEventBeforeMap, kShadowPassPointFaces, &queue);
            Matrix4x4f identity;
            identity.SetIdentity();
            ChangeBillboardCameraParams(billboards, true, identity, p);
            device.SetProjectionMatrix(h.faceProjections[face]);
            device.SetViewMatrix(h.faceViews[face]);
            RunLightCommandBuffers(lightID, kShadowEventBeforeSplit, 1u << face, &queue);
            DrawShadowCasters(queue, items, 1u << face, context);
            RunLightCommandBuffers(lightID, kShadowEventAfterSplit, 1u << face, &queue);
        }
    }
    else
    {
        context.keywords.Enable(k.depth);
        SetActiveShadowTarget(texture, -1);
        // Receivers find their texels through the matrices the map was drawn
        // with, so the map needs no flip (and the flipped winding would
        // lose its casters).
        device.SetInvertProjectionMatrix(false);
        device.SetViewport(RectInt{0, 0, h.width, h.height});
        device.Clear(6, GfxColor{1, 1, 1, 1}, 1.0f, 0);
        RunLightCommandBuffers(lightID, kShadowEventBeforeMap, ShadowLightPassMask(light.m_Type), &queue);
        if (light.m_Type == kLightDirectional)
        {
            // Casters move along their normals, away from the light, by the
            // normal bias in texels of their cascade; the screen-space soft
            // filter reaches further, so it takes a wider one.
            const Vector3f forward = light.m_LocalToWorld.GetAxisZ();
            ShadowDrawVector(device, "_WorldSpaceLightPos0", -forward.x, -forward.y, -forward.z, 0.0f);
            const bool softCollect = soft && settings.useCascadedShadowMaps && settings.shadowDistance > 0.0f;
            const float normalBias = light.m_Shadows.m_NormalBias * (softCollect ? 3.65f : 1.0f);
            const int columns = h.cascadeCount >= 2 ? 2 : 1;
            const int rows = h.cascadeCount == 4 ? 2 : 1;
            const int cw = h.width / columns, ch = h.height / rows;
            for (int c = 0; c < h.cascadeCount; ++c)
            {
                if (!h.cascades[c].valid)
                    continue;
                // The device with reversed depth counts a texture's rows from
                // the top and its programs turn v over the whole map, so on it
                // the cascades' rows are laid out from the top as well.
                const int row = h.reversedDepth ? rows - 1 - c / columns : c / columns;
                const RectInt cell{(c % columns) * cw, row * ch, cw, ch};
                device.SetViewport(cell);
                // A single cascade keeps a one-texel border clear, so samples
                // past its edge read no caster; several cascades have the
                // border of ten texels their fit added.
                if (h.cascadeCount == 1)
                    device.SetScissorRect(RectInt{cell.x + 1, cell.y + 1, cell.width - 2, cell.height - 2});
                device.SetProjectionMatrix(h.cascades[c].projection);
                device.SetViewMatrix(h.cascades[c].view);
                ChangeBillboardCameraParams(billboards, false, h.cascades[c].view, Vector3f(0, 0, 0));
                const float texel = std::max(h.cascades[c].texelSize[0], h.cascades[c].texelSize[1]);
                ShadowDrawVector(device, "zeruz_LightShadowBias", ShadowCasterBiasForProjection(device.GetDeviceProjectionMatrix(), light.m_Shadows.m_Bias), 1.0f,
                                 normalBias * texel, 0.0f);
                const uint32_t cascadePass = kShadowPassFirstCascade << c;
                RunLightCommandBuffers(lightID, kShadowEventBeforeSplit, cascadePass, &queue);
                DrawShadowCasters(queue, items, 1u << c, context);
                RunLightCommandBuffers(lightID, kShadowEventAfterSplit, cascadePass, &queue);
                if (h.cascadeCount == 1)
                    device.DisableScissor();
            }
        }
        else
        {
            device.SetProjectionMatrix(h.spotProjection);
            device.SetViewMatrix(h.spotView);
            ChangeBillboardCameraParams(billboards, false, h.spotView, Vector3f(0, 0, 0));
            const Vector3f p = light.m_LocalToWorld.GetPosition();
            ShadowDrawVector(device, "_WorldSpaceLightPos0", p.x, p.y, p.z, 1.0f);
            ShadowDrawVector(device, "zeruz_LightShadowBias", PerspectiveShadowCasterBias(light.m_Shadows.m_Bias, true), 0, 0, 0);
            RunLightCommandBuffers(lightID, kShadowEventBeforeSplit, kShadowPassSpot, &queue);
            DrawShadowCasters(queue, items, 1u, context);
            RunLightCommandBuffers(lightID, kShadowEventAfterSplit, kShadowPassSpot, &queue);
        }
    }
    RestoreBillboardCameraParams(billboards);
    RunLightCommandBuffers(lightID, kShadowEventAfterMap, ShadowLightPassMask(light.m_Type), &queue);
    CachedShadowMap entry;
    entry.shadowMap = texture;
    for (int c = 0; c < 4; ++c)
    {
        entry.worldToShadow[c] = h.worldToShadow[c];
        for (int i = 0; i < 4; ++i)
            entry.splitSpheres[c][i] = h.splitSpheres[c][i];
        entry.splitData[c] = h.splitDistances[c + 1];
    }
    entry.cascadeCount = h.cascadeCount;
    entry.shadowValue = light.m_Shadows.m_Strength;
    if (const CachedShadowMap* first = FindCachedShadowMap(cache, light.m_OwnerInstanceID))
    {
        ReleaseShadowMapTexture(texture);
        return first;
    }
    AddCachedShadowMap(cache, entry, light.m_OwnerInstanceID);
    return FindCachedShadowMap(cache, light.m_OwnerInstanceID);
}
} // namespace

void RenderShadowMapsForReceivers(RenderLoopContext& context, CullResults& results, ShadowMapCache& cache, const std::vector<AABB>& receivers,
                                  const MinMaxAABB& receiverBounds)
{
    g_ShadowDrawCache = &cache;
    // Receivers fade their shadows from this camera's centre whether or not
    // any light draws a map this frame.
    if (results.shadowCullData != nullptr)
        WriteShadowFadeCenterAndType(*results.shadowCullData, GetGfxDevice().GetBuiltinValues());
    if (results.shadowCasters == nullptr || results.shadowCullData == nullptr || results.visibleLights == nullptr)
        return;
    const ShadowMapSettings settings = GatherShadowMapSettings();
    g_ShadowDrawQualityShadows = settings.shadows;
    g_ShadowDrawProjection = settings.shadowProjection;
    g_ShadowDrawDistance = settings.shadowDistance;
    if (settings.shadows == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const RectInt viewport = device.GetViewport();
    RenderTexture* target = GetActiveShadowTarget();
    DeviceMVPMatricesState matrices(device);
    // The camera's scissor rectangle must not cut into the maps.
    const bool scissor = device.IsScissorEnabled();
    const RectInt scissorRect = device.GetScissorRect();
    device.DisableScissor();
    bool drew = false;
    ShadowCasterCullingState& state = *results.shadowCasters;
    for (size_t i = 0; i < state.lights.size(); ++i)
    {
        ShadowCasterCullingLight& casters = state.lights[i];
        SharedLightData* light = const_cast<SharedLightData*>(casters.light);
        if (light == nullptr || light->m_Shadows.m_Type == 0 || FindCachedShadowMap(cache, light->m_OwnerInstanceID) != nullptr)
            continue;
        ShadowMapJobInput input;
        input.cullData = results.shadowCullData;
        input.light = light;
        input.casterCulling = &casters;
        input.allCasters = results.shadowCasters;
        input.groups = results.groups;
        input.receiverBounds = receiverBounds;
        input.receivers = receivers;
        ShadowMapJobHeader* header = PrepareShadowMapJob(input, settings);
        if (header == nullptr)
            continue;
        WaitShadowMapJob(*header);
        RenderOneShadowMap(*header, casters, results, cache, settings);
        header->Release();
        drew = true;
        // A directional light's cascades go into the screen-space mask
        // where the tier asks for cascaded maps.
        if (light->m_Type == kLightDirectional && settings.useCascadedShadowMaps && context.camera != nullptr)
            CollectScreenSpaceShadows(*context.camera, *light, cache, settings, context.nodes);
    }
    if (scissor)
        device.SetScissorRect(scissorRect);
    if (!drew)
        return;
    SetActiveShadowTarget(target, -1);
    device.SetViewport(viewport);
}

void SetupForwardLightShadows(GfxDevice& device, const SharedLightData* light, ShaderKeywordSet& keywords)
{
    const CachedShadowMap* map = g_ShadowDrawCache != nullptr && light != nullptr ? FindCachedShadowMap(*g_ShadowDrawCache, light->m_OwnerInstanceID)
                                                                               : nullptr;
    if (map == nullptr || map->shadowMap == nullptr)
    {
        ClearShadowKeywords(keywords);
        return;
    }
    SetLightShadowKeywords(keywords, light->m_Type, light->m_Shadows.m_Type, g_ShadowDrawProjection, map->screenSpace,
                           g_ShadowDrawQualityShadows == 2);
    WriteShadowReceiverValues(device, *light, *map, g_ShadowDrawDistance, keywords);
}

void SetupDeferredLightFade(GfxDevice& device, const SharedLightData& light, int mixedLighting)
{
    // The same fade inputs the receiver values of the light's map use.
    ShadowReceiverValues values;
    values.shadowStrength = light.m_Shadows.m_Strength;
    values.shadowDistance = g_ShadowDrawDistance;
    values.fadeDistance = g_ShadowDrawDistance;
    WriteDeferredLightFade(values, mixedLighting, device.GetBuiltinValues());
}

void ResetForwardShadowCache()
{
    g_ShadowDrawCache = nullptr;
}

namespace
{
void WriteShadowReceiverValues(GfxDevice& device, const SharedLightData& lightData, const CachedShadowMap& cached, float shadowDistance,
                               ShaderKeywordSet& keywords)
{
    const SharedLightData* light = &lightData;
    const CachedShadowMap* map = &cached;
    ShadowReceiverValues values;
    values.lightType = light->m_Type;
    values.position = light->m_LocalToWorld.GetPosition();
    values.range = light->m_Range;
    values.shadowNearPlane = light->m_Shadows.m_NearPlane;
    values.shadowBias = light->m_Shadows.m_Bias;
    values.shadowStrength = light->m_Shadows.m_Strength;
    const ShadowMapTextureInfo info = GetShadowMapTextureInfo(map->shadowMap);
    values.shadowMapWidth = info.width;
    values.shadowMapHeight = info.height;
    values.shadowDistance = shadowDistance;
    values.fadeDistance = shadowDistance;
    SetupShadowReceiverParams(values, map->worldToShadow[0], device.GetBuiltinValues());
    if (light->m_Type == kLightDirectional)
    {
        // One cascade reaches as far as the map does.
        float distances[5] = {0, map->splitData[0], map->splitData[1], map->splitData[2], map->splitData[3]};
        if (map->cascadeCount == 1)
            distances[1] = std::numeric_limits<float>::max();
        SetCascadedShadowReceiverParams(map->worldToShadow, map->cascadeCount, distances, map->splitSpheres, keywords, device.GetBuiltinValues());
    }
    RenderSettingsWriteGlobalTexture("_ShadowMapTexture", info.textureID, info.dimension);
}

CachedShadowMap* CollectScreenSpaceShadows(Camera& camera, const SharedLightData& light, ShadowMapCache& cache, const ShadowMapSettings& settings,
                                           RenderNodeQueue* nodes)
{
    auto at = cache.entries.find(light.m_OwnerInstanceID);
    if (at == cache.entries.end() || at->second.shadowMap == nullptr || at->second.screenSpace)
        return nullptr;
    CachedShadowMap& entry = at->second;
    GfxDevice& device = GetGfxDevice();
    camera.SetupRender(camera.GetRenderMatrices(), 0);
    PassApplyContext& context = GetDefaultPassContext();
    SetLightShadowKeywords(context.keywords, kLightDirectional, light.m_Shadows.m_Type, settings.shadowProjection, false, settings.shadows == 2);
    WriteShadowReceiverValues(device, light, entry, settings.shadowDistance, context.keywords);
    ScreenSpaceShadowLight request;
    request.lightInstanceID = light.m_OwnerInstanceID;
    request.shadowType = light.m_Shadows.m_Type;
    request.shadowProjection = settings.shadowProjection;
    request.qualityShadows = settings.shadows;
    request.shadowDistance = settings.shadowDistance;
    RenderTexture* mask = RenderScreenSpaceShadows(camera, request, entry.shadowMap, context.keywords, nodes);
    ClearShadowKeywords(context.keywords);
    if (mask == nullptr)
        return nullptr;
    // The stereo second eye would read the map again; this platform renders
    // mono, where the map has gone back to the pool.
    entry.shadowMap = mask;
    entry.screenSpace = true;
    return &entry;
}
} // namespace

struct ForwardLoopShadows
{
    RenderLoopContext* context = nullptr;
    CullResults* results = nullptr;
    ShadowMapCache* cache = nullptr;
    ShadowMapSettings settings;
    // Receivers are gathered (opaque list, shadows available).
    bool gather = false;
    const ActiveLight* mainShadowedLight = nullptr;
    ForwardShadowedLight mainRecord;
    std::vector<ForwardShadowedLight> shadowedLights;
    bool softShadows = false;
    // Some receiver draws a pass that reads a shadowed light's map or mask.
    bool read = false;
};

namespace
{
ShadowCasterCullingLight* FindShadowCasters(CullResults& results, const SharedLightData* light)
{
    if (results.shadowCasters == nullptr || light == nullptr)
        return nullptr;
    for (ShadowCasterCullingLight& casters : results.shadowCasters->lights)
        if (casters.light == light)
            return &casters;
    return nullptr;
}

// A record's cached map, or its map job started on receivers grown by a
// hundredth (null when the light gets no map).
void PrepareForwardShadowedLight(ForwardLoopShadows& s, ForwardShadowedLight& record)
{
    SharedLightData* light = record.light != nullptr ? record.light->lightData : nullptr;
    if (light == nullptr)
        return;
    record.cached = FindCachedShadowMap(*s.cache, light->m_OwnerInstanceID);
    if (record.cached != nullptr)
    {
        record.shadowTexture = record.cached->shadowMap;
        record.worldToShadow = record.cached->worldToShadow[0];
        return;
    }
    ShadowCasterCullingLight* casters = FindShadowCasters(*s.results, light);
    if (casters == nullptr || s.results->shadowCullData == nullptr)
        return;
    ShadowMapJobInput input;
    input.cullData = s.results->shadowCullData;
    input.light = light;
    input.casterCulling = casters;
    input.allCasters = s.results->shadowCasters;
    input.groups = s.results->groups;
    input.receiverBounds = record.receiverBounds;
    if (!input.receiverBounds.IsEmpty())
    {
        const Vector3f grow(0.01f, 0.01f, 0.01f);
        input.receiverBounds = MinMaxAABB(input.receiverBounds.min - grow, input.receiverBounds.max + grow);
    }
    input.receivers = record.receivers;
    record.job = PrepareShadowMapJob(input, s.settings);
}

// What the map's preparation (`PrepareShadowMapJob`) does before it draws
// anything: wait for the light's caster culling and let renderers seen only
// as its casters learn they are visible.
void ReportUnreadShadowCasters(ForwardLoopShadows& s, const ForwardShadowedLight& record)
{
    SharedLightData* light = record.light != nullptr ? record.light->lightData : nullptr;
    if (light == nullptr || record.receiverBounds.IsEmpty() || s.results->shadowCullData == nullptr ||
        FindCachedShadowMap(*s.cache, light->m_OwnerInstanceID) != nullptr)
        return;
    ShadowCasterCullingLight* casters = FindShadowCasters(*s.results, light);
    if (casters == nullptr)
        return;
    WaitShadowCasterCulling(*casters);
    InvokeShadowCasterVisibilityCallbacks(*casters, s.results->groups);
}

void RenderLightShadowMap(ForwardLoopShadows& s, ForwardShadowedLight& record, ShaderKeywordSet& keywords)
{
    SharedLightData& light = *record.light->lightData;
    GfxDevice& device = GetGfxDevice();
    SetLightShadowKeywords(keywords, light.m_Type, light.m_Shadows.m_Type, s.settings.shadowProjection, false, s.softShadows);
    device.SetViewMatrix(s.context->worldToCamera);
    const bool cached = record.cached != nullptr;
    const CachedShadowMap* result = record.cached;
    if (!cached)
    {
        ShadowCasterCullingLight* casters = FindShadowCasters(*s.results, &light);
        WaitShadowMapJob(*record.job);
        result = casters != nullptr ? RenderOneShadowMap(*record.job, *casters, *s.results, *s.cache, s.settings) : nullptr;
    }
    record.shadowTexture = result != nullptr ? result->shadowMap : nullptr;
    if (result != nullptr)
        record.worldToShadow = result->worldToShadow[0];
    else
        record.worldToShadow.SetIdentity();
    record.releaseTemporary = false;
    record.temporaryMask = nullptr;
    // The tier's cascades go through the directional light's screen-space
    // mask, which replaces the map in the camera's cache (this platform
    // renders mono: no eye reads the map again).
    const bool screenSpace = s.settings.useCascadedShadowMaps && record.shadowTexture != nullptr && light.m_Type == kLightDirectional;
    if (!screenSpace)
        ClearShadowKeywords(keywords);
    else if (!cached && s.context->camera != nullptr)
    {
        const CachedShadowMap* masked = CollectScreenSpaceShadows(*s.context->camera, light, *s.cache, s.settings, s.context->nodes);
        if (masked != nullptr)
            result = masked;
        record.shadowTexture = result->shadowMap;
    }
    record.cached = result;
}
} // namespace

ForwardLoopShadows* BeginForwardLoopShadows(RenderLoopContext& context, CullResults& results, bool opaque)
{
    ForwardLoopShadows* s = new ForwardLoopShadows;
    s->context = &context;
    s->results = &results;
    s->cache = static_cast<ShadowMapCache*>(context.shadowCache);
    s->settings = GatherShadowMapSettings();
    if (results.shadowCullData != nullptr)
        s->settings.shadowDistance = results.shadowCullData->shadowDistance;
    const ShadowDeviceSupport device = GetShadowDeviceSupport();
    s->gather = opaque && s->cache != nullptr && results.renderingPath != 0 && results.shadowCullData != nullptr &&
                ShadowsAvailable(device, s->settings.shadows, s->settings.shadowDistance, true);
    s->softShadows = SoftShadowsAllowed(device, s->settings.shadows, s->settings.shadowDistance);
    return s;
}

bool AddForwardShadowReceivers(ForwardLoopShadows& s, const ForwardLightsBlock& block, const RenderNode& node, bool additionalLightShadows,
                               bool readsShadows)
{
    if (!s.gather || (node.flags & kShadowDrawReceiveBit) == 0 ||
        !IntersectAABBFrustum(node.worldAABB, s.results->shadowCullData->shadowFrustumPlanes))
        return false;
    s.read = s.read || readsShadows;
    const MinMaxAABB bounds(node.worldAABB);
    const float distance = s.settings.shadowDistance;
    const ActiveLight* main = block.mainLight;
    if (main != nullptr && main->lightData != nullptr && main->lightData->m_Shadows.m_Type != 0)
    {
        if (s.mainShadowedLight == nullptr)
        {
            s.mainShadowedLight = main;
            s.mainRecord.light = main;
        }
        if (main == s.mainShadowedLight)
        {
            s.mainRecord.receiverBounds.Encapsulate(bounds);
            s.mainRecord.receivers.push_back(node.worldAABB);
        }
        else
            AddShadowReceiverBounds(s.shadowedLights, bounds, *main, s.context->worldToCamera, distance);
    }
    if (additionalLightShadows)
        for (int j = 0; j < block.pixelLightCount; ++j)
        {
            const ActiveLight* p = block.GetLights()[j];
            if (p == nullptr || p == s.mainShadowedLight || p->lightData == nullptr || p->lightData->m_Shadows.m_Type == 0 || p->shadowIndex < 0)
                continue;
            AddShadowReceiverBounds(s.shadowedLights, bounds, *p, s.context->worldToCamera, distance);
        }
    return true;
}

const ActiveLight* PrepareShadowedLights(ForwardLoopShadows& s)
{
    if (!s.gather)
        return nullptr;
    if (!s.read)
    {
        // Every receiver draws only passes that take no shadow values (an
        // unlit shader's, say): a map and its screen-space mask would be
        // drawn for nobody.  The casters' visibility is still told, as the
        // map's preparation tells it.
        if (s.mainShadowedLight != nullptr)
            ReportUnreadShadowCasters(s, s.mainRecord);
        for (const ForwardShadowedLight& record : s.shadowedLights)
            ReportUnreadShadowCasters(s, record);
        s.mainShadowedLight = nullptr;
        s.mainRecord.light = nullptr;
        s.shadowedLights.clear();
        return nullptr;
    }
    if (s.mainShadowedLight != nullptr)
    {
        PrepareForwardShadowedLight(s, s.mainRecord);
        if (s.mainRecord.cached == nullptr && s.mainRecord.job == nullptr)
        {
            s.mainShadowedLight = nullptr;
            s.mainRecord.light = nullptr;
        }
    }
    for (ForwardShadowedLight& record : s.shadowedLights)
        PrepareForwardShadowedLight(s, record);
    return s.mainShadowedLight;
}

uint8_t RenderLightShadowMaps(ForwardLoopShadows& s, ShaderKeywordSet& keywords)
{
    ClearShadowKeywords(keywords);
    uint8_t flags = s.softShadows ? 1u << 3 : 0u;
    if (s.mainShadowedLight != nullptr || !s.shadowedLights.empty())
        flags |= 1u;
    GfxDevice& device = GetGfxDevice();
    // Receivers fade their shadows from this camera's centre whether or not
    // any light draws a map this frame.
    if (s.results->shadowCullData != nullptr)
        WriteShadowFadeCenterAndType(*s.results->shadowCullData, device.GetBuiltinValues());
    auto renders = [](const ForwardShadowedLight& r) { return r.light != nullptr && (r.cached != nullptr || r.job != nullptr); };
    const bool any = (s.mainShadowedLight != nullptr && renders(s.mainRecord)) ||
                     std::any_of(s.shadowedLights.begin(), s.shadowedLights.end(), renders);
    if (!any)
        return flags;
    const RectInt viewport = device.GetViewport();
    RenderTexture* target = GetActiveShadowTarget();
    bool drew = false;
    {
        DeviceMVPMatricesState matrices(device);
        // The camera's scissor rectangle must not cut into the maps.
        const bool scissor = device.IsScissorEnabled();
        const RectInt scissorRect = device.GetScissorRect();
        device.DisableScissor();
        if (s.mainShadowedLight != nullptr && renders(s.mainRecord))
        {
            drew = drew || s.mainRecord.cached == nullptr;
            RenderLightShadowMap(s, s.mainRecord, keywords);
        }
        for (ForwardShadowedLight& record : s.shadowedLights)
            if (renders(record))
            {
                drew = drew || record.cached == nullptr;
                RenderLightShadowMap(s, record, keywords);
            }
        if (scissor)
            device.SetScissorRect(scissorRect);
    }
    // The camera's target and viewport again, where a map was drawn.
    if (drew)
    {
        SetActiveShadowTarget(target, -1);
        device.SetViewport(viewport);
    }
    ClearShadowKeywords(keywords);
    return flags;
}

const ForwardShadowedLight* FindForwardShadowedLight(const ForwardLoopShadows& s, const ActiveLight* light)
{
    if (light == nullptr)
        return nullptr;
    if (light == s.mainShadowedLight)
        return &s.mainRecord;
    for (const ForwardShadowedLight& record : s.shadowedLights)
        if (record.light == light)
            return &record;
    return nullptr;
}

void SetupShadowedLightReceiver(GfxDevice& device, const ForwardLoopShadows* s, const ActiveLight* light, bool receives, ShaderKeywordSet& keywords)
{
    const ForwardShadowedLight* record = receives && s != nullptr && light != nullptr && light->lightData != nullptr &&
                                                 light->lightData->m_Shadows.m_Type != 0
                                             ? FindForwardShadowedLight(*s, light)
                                             : nullptr;
    if (record == nullptr || record->shadowTexture == nullptr || record->cached == nullptr)
    {
        ClearShadowKeywords(keywords);
        return;
    }
    const SharedLightData& data = *light->lightData;
    SetLightShadowKeywords(keywords, data.m_Type, data.m_Shadows.m_Type, s->settings.shadowProjection, record->cached->screenSpace, s->softShadows);
    WriteShadowReceiverValues(device, data, *record->cached, s->settings.shadowDistance, keywords);
}

void ReleaseForwardLoopShadows(ForwardLoopShadows* s)
{
    if (s == nullptr)
        return;
    auto release = [](ForwardShadowedLight& record) {
        if (record.releaseTemporary && record.temporaryMask != nullptr)
            ReleaseShadowMapTexture(record.temporaryMask);
        record.temporaryMask = nullptr;
        if (record.job != nullptr)
        {
            WaitShadowMapJob(*record.job);
            record.job->Release();
            record.job = nullptr;
        }
    };
    release(s->mainRecord);
    for (ForwardShadowedLight& record : s->shadowedLights)
        release(record);
    delete s;
}
