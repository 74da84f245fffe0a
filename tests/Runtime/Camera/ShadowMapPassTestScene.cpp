/*
 * Builds a scene with one floor and runs the forward or deferred shadow preparation over it, so
 * that tests can read the resulting maps, matrices and event order. NewScene installs the quality
 * settings and empties the event trace; it comes first and DeleteScene last. Command buffers are
 * attached to a light id beforehand, and their plugin events append to process-wide lists while
 * the pass runs. RenderLight and FitDirectionalMap each make a temporary light, run a pass with a
 * local cache and look the map up by the light's owner id.
 */
#include "tests/Runtime/Camera/ShadowMapPassTestScene.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "tests/Runtime/Camera/ShadowCullingTestSupport.h"

namespace shadowpasstest
{
namespace
{
// The trace is shared by the whole process and is emptied by NewScene alone, so several
// RenderLight calls on one scene return a growing list, earlier events first.
std::vector<int>& ShadowPassTrace()
{
    static std::vector<int> s_Trace;
    return s_Trace;
}
void RecordShadowPassEvent(int eventID, void*)
{
    ShadowPassTrace().push_back(eventID);
}
// Reads the two vectors at the moment the event is issued inside the pass, since later rendering
// can overwrite them. Each probe holds the four camera parameters, then the four tangent values.
void RecordBillboardProbe(int, void*)
{
    const BuiltinValueStore& values = GetGfxDevice().GetBuiltinValues();
    int params = -1, tangent = -1;
    FindBuiltinVectorName("zeruz_BillboardCameraParams", &params);
    FindBuiltinVectorName("zeruz_BillboardTangent", &tangent);
    const ShaderVector4f p = values.GetVector(params), t = values.GetVector(tangent);
    BillboardProbes().push_back({p.x, p.y, p.z, p.w, t.x, t.y, t.z, t.w});
}
} // namespace

// Probes pile up until the caller clears the list, because NewScene resets the event trace but not
// this one.
std::vector<std::array<float, 8>>& BillboardProbes()
{
    static std::vector<std::array<float, 8>> s_Probes;
    return s_Probes;
}

// The receiver nodes point at floorMaterial inside this struct, so a scene must stay at its
// address while they exist. It owns the quality settings and one reference on each buffer, and
// DeleteScene gives both back.
struct Scene
{
    QualitySettings* quality = nullptr;
    CameraCullingParameters camera;
    ShadowCullData cullData;
    RenderNodeQueue receivers;
    RenderNodeMaterial floorMaterial{};
    std::vector<RenderingCommandBuffer*> buffers;
};

Scene* NewScene()
{
    Scene* s = new Scene;
    s->quality = static_cast<QualitySettings*>(CreateQualitySettings(kMemBaseObject, kCreateObjectDefault));
    s->quality->m_QualitySettings.resize(1);
    s->quality->m_CurrentQuality = 0;
    s->quality->m_QualitySettings[0].shadows = 1;
    s->quality->m_QualitySettings[0].shadowDistance = 40.0f;
    SetManagerPtrInContext(kQualitySettings, s->quality);
    s->camera = shadowtest::LookAlongZ(Vector3f(0, 3, -10), 60.0f, 0.3f, 200.0f, 40.0f);
    SetupShadowCullData(s->camera, false, nullptr, 0, nullptr, true, s->cullData, 40.0f);
    s->cullData.viewportWidth = 256.0f;
    s->cullData.viewportHeight = 256.0f;
    // One floor receiving shadows in front of the camera.
    s->receivers.nodes.resize_initialized(1);
    RenderNode& floor = s->receivers.nodes[0];
    floor.flags = 1u << 8;
    floor.materials = &s->floorMaterial;
    floor.materialCount = 1;
    floor.worldAABB = AABB{Vector3f(0, -0.5f, 10), Vector3f(20, 0.5f, 20)};
    s->receivers.preparedCount = 1;
    ShadowPassTrace().clear();
    return s;
}

void DeleteScene(Scene* s)
{
    for (RenderingCommandBuffer* b : s->buffers)
        b->Release();
    s->receivers.nodes.clear();
    s->receivers.preparedCount = 0;
    // The context lets go of the settings before they are destroyed, so nobody can fetch a dead
    // manager through it.
    SetManagerPtrInContext(kQualitySettings, nullptr);
    DestroySingleObject(s->quality);
    delete s;
}

void SetShadowCascades(Scene& s, int cascades)
{
    s.quality->m_QualitySettings[0].shadowCascades = cascades;
}

// The id is what shows up in the trace when the buffer runs. RenderLight ends by releasing the
// command buffers of its light id, so attach again before rendering the same light a second time.
// The scene's own reference lasts until DeleteScene.
void Attach(Scene& s, int32_t light, int event, uint32_t mask, int id)
{
    RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
    b->AddIssuePluginEvent(&RecordShadowPassEvent, id);
    AddLightCommandBuffer(light, event, b, mask);
    s.buffers.push_back(b);
}

void AttachBillboardProbe(Scene& s, int32_t light, int event, uint32_t mask)
{
    RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
    b->AddIssuePluginEvent(&RecordBillboardProbe, 0);
    AddLightCommandBuffer(light, event, b, mask);
    s.buffers.push_back(b);
}

namespace
{
// The floor and the extra boxes as receiver nodes, the opaque ones in the
// context's opaque list at their depth from the camera.
void BuildReceivers(Scene& s, const std::vector<ExtraReceiver>& extra, RenderLoopContext& context, bool withFloor = true)
{
    s.receivers.nodes.resize_initialized(1 + extra.size());
    for (size_t i = 0; i < extra.size(); ++i)
    {
        RenderNode& node = s.receivers.nodes[1 + i];
        // Copying the floor keeps its flags and material, so an extra box differs from it in
        // bounds alone. The floor stays node 0 and extra box i becomes node 1 + i.
        node = s.receivers.nodes[0];
        const ExtraReceiver& e = extra[i];
        node.worldAABB = AABB{Vector3f(e.center[0], e.center[1], e.center[2]), Vector3f(e.extent[0], e.extent[1], e.extent[2])};
    }
    s.receivers.preparedCount = static_cast<uint32_t>(s.receivers.nodes.size());
    context.nodes = &s.receivers;
    context.worldToCamera = s.camera.worldToCamera;
    for (uint32_t n = 0; n < s.receivers.nodes.size(); ++n)
    {
        // A skipped node stays in the node queue and is left out of the opaque list: a box that is
        // not opaque, or the floor when withFloor is false.
        if (n > 0 ? !extra[n - 1].opaque : !withFloor)
            continue;
        RenderObjectData o;
        o.nodeIndex = n;
        const Vector3f& c = s.receivers.nodes[n].worldAABB.center;
        const Matrix4x4f& m = context.worldToCamera;
        // Camera space looks along negative z, so the sign is flipped to make depths in front
        // positive. The floor's centre at z = 10, seen from a camera at z = -10 looking along z,
        // gets a depth of 20.
        o.cameraDepth = -(m.Get(2, 0) * c.x + m.Get(2, 1) * c.y + m.Get(2, 2) * c.z + m.Get(2, 3));
        context.opaque.push_back(o);
    }
}

// The forward loop's shadow pass over the context's opaque objects, each
// drawn with a light block that names the light as its main light or as its
// one per-pixel light, and with passes that read shadows or none that do.
void ForwardShadowPass(RenderLoopContext& context, CullResults& results, ShadowMapCache& cache, SharedLightData& light, bool main,
                       bool readsShadows)
{
    context.shadowCache = &cache;
    results.renderingPath = 1;
    VisibleLight visible;
    visible.lightData = &light;
    visible.type = light.m_Type;
    visible.position = light.m_LocalToWorld.GetPosition();
    visible.range = light.m_Range;
    visible.shadowIndex = 0;
    // The block is followed in memory by its array of per-pixel light pointers, so the buffer has
    // room for two pointers after it and the alignment of the block. The zero fill leaves every
    // field not set below at zero.
    alignas(ForwardLightsBlock) uint8_t bytes[sizeof(ForwardLightsBlock) + 2 * sizeof(void*)] = {};
    ForwardLightsBlock& block = *reinterpret_cast<ForwardLightsBlock*>(bytes);
    block.mainLight = main ? &visible : nullptr;
    block.pixelLightCount = main ? 0 : 1;
    const ActiveLight* pixel = &visible;
    std::memcpy(bytes + sizeof(ForwardLightsBlock), &pixel, sizeof(pixel));
    // The order matters: the receivers of all objects are gathered before the lights are prepared,
    // and preparation comes before rendering. The state is released before the block and the
    // visible light go out of scope.
    ForwardLoopShadows* shadows = BeginForwardLoopShadows(context, results, true);
    for (const RenderObjectData& o : context.opaque)
        AddForwardShadowReceivers(*shadows, block, context.nodes->nodes[o.nodeIndex], true, readsShadows);
    PrepareShadowedLights(*shadows);
    ShaderKeywordSet keywords;
    RenderLightShadowMaps(*shadows, keywords);
    ReleaseForwardLoopShadows(shadows);
}
} // namespace

std::vector<int> RenderLight(Scene& s, int lightType, const float position[3], const float forward[3], int32_t id, bool* gotMap, float range,
                             float shadowNearPlane, bool readsShadows, int* mapFilter, int shadowType)
{
    SharedLightData* l = ZERUZ_NEW(SharedLightData, kMemTempJobAlloc, kMemTempJobAlloc);
    l->m_Type = lightType;
    l->m_Range = range;
    l->m_Shadows.m_NearPlane = shadowNearPlane;
    l->m_SpotAngle = 60.0f;
    l->m_Shadows.m_Type = shadowType;
    l->m_OwnerInstanceID = id;
    const Vector3f f = Normalize(Vector3f(forward[0], forward[1], forward[2]));
    const Vector3f side = std::fabs(f.y) > 0.99f ? Vector3f(1, 0, 0) : Normalize(Cross(Vector3f(0, 1, 0), f));
    l->m_LocalToWorld.SetPositionAndAxes(Vector3f(position[0], position[1], position[2]), side, Cross(f, side), f);
    InvertMatrix4x4Full(l->m_LocalToWorld, l->m_WorldToLocal);

    CullResults results;
    results.shadowCullData = &s.cullData;
    VisibleLights visible;
    results.visibleLights = &visible;
    ShadowCasterCullingState casters;
    // The light goes into slot 0, the one that shadowIndex 0 of the visible light refers to.
    casters.lights.resize(1);
    casters.lights[0].light = l;
    results.shadowCasters = &casters;
    RenderLoopContext context;
    BuildReceivers(s, {}, context);
    ShadowMapCache cache;
    // A local light's shadows reach the floor as one of its per-pixel lights.
    ForwardShadowPass(context, results, cache, *l, lightType == kLightDirectional, readsShadows);
    // The result points into the local cache, so everything the caller wants is read from it
    // before the cache is cleared.
    const CachedShadowMap* map = FindCachedShadowMap(cache, id);
    *gotMap = map != nullptr;
    if (mapFilter != nullptr)
        *mapFilter = map != nullptr && map->shadowMap != nullptr ? map->shadowMap->GetSettings().m_FilterMode : -1;
    ResetForwardShadowCache();
    ClearShadowMapCache(cache);
    // results was declared before visible and casters and is therefore destroyed after them.
    // Clearing its pointers keeps it from being left with addresses of dead objects.
    results.shadowCasters = nullptr;
    results.visibleLights = nullptr;
    results.shadowCullData = nullptr;
    ReleaseLightCommandBuffers(id);
    l->Release();
    return ShadowPassTrace();
}

void SetShadowProjection(Scene& s, int projection)
{
    s.quality->m_QualitySettings[0].shadowProjection = projection;
}


void DeferredReceiverBounds(Scene& s, const std::vector<ExtraReceiver>& extra, bool withFloor, float out[6])
{
    RenderLoopContext context;
    BuildReceivers(s, extra, context, withFloor);
    std::vector<AABB> boxes;
    const MinMaxAABB b = DeferredShadowReceiverBounds(context, context.opaque, s.cullData.shadowDistance, boxes);
    const float values[6] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
    for (int i = 0; i < 6; ++i)
        out[i] = values[i];
    // Drops the extra boxes again, so the next call on this scene starts with the floor alone.
    s.receivers.nodes.resize_initialized(1);
    s.receivers.preparedCount = 1;
}

bool FitDirectionalMap(Scene& s, const std::vector<ExtraReceiver>& extra, bool deferred, const float forward[3], float out[16])
{
    SharedLightData* l = ZERUZ_NEW(SharedLightData, kMemTempJobAlloc, kMemTempJobAlloc);
    l->m_Type = 1;
    l->m_Shadows.m_Type = 1;
    l->m_OwnerInstanceID = 9500;
    const Vector3f f = Normalize(Vector3f(forward[0], forward[1], forward[2]));
    // The direction must not be vertical: its cross product with world up would be zero, and
    // unlike RenderLight there is no substitute axis here.
    const Vector3f side = Normalize(Cross(Vector3f(0, 1, 0), f));
    l->m_LocalToWorld.SetPositionAndAxes(Vector3f(0, 10, 0), side, Cross(f, side), f);
    InvertMatrix4x4Full(l->m_LocalToWorld, l->m_WorldToLocal);
    CullResults results;
    results.shadowCullData = &s.cullData;
    VisibleLights visible;
    results.visibleLights = &visible;
    ShadowCasterCullingState casters;
    casters.lights.resize(1);
    casters.lights[0].light = l;
    results.shadowCasters = &casters;
    RenderLoopContext context;
    BuildReceivers(s, extra, context);
    ShadowMapCache cache;
    // The deferred path gets the light through results alone, while the forward path is also
    // handed it directly to fill a light block.
    if (deferred)
        PrepareDeferredShadowedLights(context, results, cache);
    else
        ForwardShadowPass(context, results, cache, *l, true, true);
    const CachedShadowMap* map = FindCachedShadowMap(cache, 9500);
    if (map != nullptr)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                out[r * 4 + c] = map->worldToShadow[0].Get(r, c);
    ResetForwardShadowCache();
    ClearShadowMapCache(cache);
    results.shadowCasters = nullptr;
    results.visibleLights = nullptr;
    results.shadowCullData = nullptr;
    l->Release();
    s.receivers.nodes.resize_initialized(1);
    s.receivers.preparedCount = 1;
    return map != nullptr;
}
void SetStableFit(Scene& s, bool stableFit)
{
    // Changing the fit rebuilds the cull data, so the shadow distance and viewport repeat the
    // values of NewScene.
    SetupShadowCullData(s.camera, false, nullptr, 0, nullptr, stableFit, s.cullData, 40.0f);
    s.cullData.viewportWidth = 256.0f;
    s.cullData.viewportHeight = 256.0f;
}

void ShadowFadeAfterPass(Scene& s, bool deferred, float out[4])
{
    int index = -1;
    const bool known = FindBuiltinVectorName("zeruz_ShadowFadeCenterAndType", &index);
    ShaderVector4f& value = GetGfxDevice().GetBuiltinValues().GetVector(known ? index : 0);
    // A marker written before the pass: if -7 comes back, the pass left the fade vector alone. The
    // same value is returned when the name is unknown.
    value = ShaderVector4f{-7, -7, -7, -7};
    float matrix[16];
    const float down[3] = {0.0f, -1.0f, 1.0f};
    FitDirectionalMap(s, {}, deferred, down, matrix);
    const float read[4] = {value.x, value.y, value.z, value.w};
    for (int i = 0; i < 4; ++i)
        out[i] = known ? read[i] : -7.0f;
}
} // namespace shadowpasstest
