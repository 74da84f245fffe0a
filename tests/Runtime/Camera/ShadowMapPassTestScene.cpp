#include "tests/Runtime/Camera/ShadowMapPassTestScene.h"

#include <cmath>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "tests/Runtime/Camera/ShadowCullingTestSupport.h"

namespace shadowpasstest
{
namespace
{
std::vector<int>& ShadowPassTrace()
{
    static std::vector<int> s_Trace;
    return s_Trace;
}
void RecordShadowPassEvent(int eventID, void*)
{
    ShadowPassTrace().push_back(eventID);
}
} // namespace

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
    SetManagerPtrInContext(kQualitySettings, nullptr);
    DestroySingleObject(s->quality);
    delete s;
}

void SetShadowCascades(Scene& s, int cascades)
{
    s.quality->m_QualitySettings[0].shadowCascades = cascades;
}

void Attach(Scene& s, int32_t light, int event, uint32_t mask, int id)
{
    RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
    b->AddIssuePluginEvent(&RecordShadowPassEvent, id);
    AddLightCommandBuffer(light, event, b, mask);
    s.buffers.push_back(b);
}

std::vector<int> RenderLight(Scene& s, int lightType, const float position[3], const float forward[3], int32_t id, bool* gotMap)
{
    SharedLightData* l = ZERUZ_NEW(SharedLightData, kMemTempJobAlloc, kMemTempJobAlloc);
    l->m_Type = lightType;
    l->m_Range = 30.0f;
    l->m_SpotAngle = 60.0f;
    l->m_Shadows.m_Type = 1;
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
    casters.lights.resize(1);
    casters.lights[0].light = l;
    results.shadowCasters = &casters;
    RenderLoopContext context;
    context.nodes = &s.receivers;
    ShadowMapCache cache;
    RenderShadowMaps(context, results, cache);
    *gotMap = FindCachedShadowMap(cache, id) != nullptr;
    ResetForwardShadowCache();
    ClearShadowMapCache(cache);
    results.shadowCasters = nullptr;
    results.visibleLights = nullptr;
    results.shadowCullData = nullptr;
    ReleaseLightCommandBuffers(id);
    l->Release();
    return ShadowPassTrace();
}
} // namespace shadowpasstest
