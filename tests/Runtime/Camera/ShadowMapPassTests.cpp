// The shadow-map pass over the null device's temporary render-texture pool:
// command buffers attached to a light's events run where the pass draws the
// light's map and its splits, each only for the shadow passes it names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "tests/Runtime/Camera/ShadowCullingTestSupport.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"

namespace
{
using namespace rendertexturetest;

const testing::Environment* const s_ShadowPassEnvironment = testing::AddGlobalTestEnvironment(new RenderTextureEnvironmentSetup);

std::vector<int>& ShadowPassTrace()
{
    static std::vector<int> s_Trace;
    return s_Trace;
}
void RecordShadowPassEvent(int eventID, void*)
{
    ShadowPassTrace().push_back(eventID);
}

class ShadowMapPassEvents : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        GetGraphicsCaps().maxCubeMapSize = 2048;
        m_Quality = static_cast<QualitySettings*>(CreateQualitySettings(kMemBaseObject, kCreateObjectDefault));
        m_Quality->m_QualitySettings.resize(1);
        m_Quality->m_CurrentQuality = 0;
        m_Quality->m_QualitySettings[0].shadows = 1;
        m_Quality->m_QualitySettings[0].shadowDistance = 40.0f;
        SetManagerPtrInContext(kQualitySettings, m_Quality);
        m_Camera = shadowtest::LookAlongZ(Vector3f(0, 3, -10), 60.0f, 0.3f, 200.0f, 40.0f);
        SetupShadowCullData(m_Camera, false, nullptr, 0, nullptr, true, m_CullData, 40.0f);
        m_CullData.viewportWidth = 256.0f;
        m_CullData.viewportHeight = 256.0f;
        // One floor receiving shadows in front of the camera.
        m_Receivers.nodes.resize_initialized(1);
        RenderNode& floor = m_Receivers.nodes[0];
        floor.flags = 1u << 8;
        floor.materials = &m_FloorMaterial;
        floor.materialCount = 1;
        floor.worldAABB = AABB{Vector3f(0, -0.5f, 10), Vector3f(20, 0.5f, 20)};
        m_Receivers.preparedCount = 1;
        ShadowPassTrace().clear();
    }
    void TearDown() override
    {
        for (RenderingCommandBuffer* b : m_Buffers)
            b->Release();
        m_Receivers.nodes.clear();
        SetManagerPtrInContext(kQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
        RenderTextureTest::TearDown();
    }
    SharedLightData* NewLight(int type, const Vector3f& position, const Vector3f& forward, int32_t id)
    {
        SharedLightData* l = ZERUZ_NEW(SharedLightData, kMemTempJobAlloc, kMemTempJobAlloc);
        l->m_Type = type;
        l->m_Range = 30.0f;
        l->m_SpotAngle = 60.0f;
        l->m_Shadows.m_Type = 1;
        l->m_OwnerInstanceID = id;
        const Vector3f f = Normalize(forward);
        const Vector3f side = std::fabs(f.y) > 0.99f ? Vector3f(1, 0, 0) : Normalize(Cross(Vector3f(0, 1, 0), f));
        l->m_LocalToWorld.SetPositionAndAxes(position, side, Cross(f, side), f);
        InvertMatrix4x4Full(l->m_LocalToWorld, l->m_WorldToLocal);
        return l;
    }
    // A buffer reporting id when it runs, attached to the light's event for
    // the passes of mask.
    void Attach(int32_t light, int event, uint32_t mask, int id)
    {
        RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
        b->AddIssuePluginEvent(&RecordShadowPassEvent, id);
        AddLightCommandBuffer(light, event, b, mask);
        m_Buffers.push_back(b);
    }
    // Draws the light's map as a camera render would and returns the trace.
    std::vector<int> Render(SharedLightData* light)
    {
        CullResults results;
        results.shadowCullData = &m_CullData;
        VisibleLights visible;
        results.visibleLights = &visible;
        ShadowCasterCullingState casters;
        casters.lights.resize(1);
        casters.lights[0].light = light;
        results.shadowCasters = &casters;
        RenderLoopContext context;
        context.nodes = &m_Receivers;
        ShadowMapCache cache;
        RenderShadowMaps(context, results, cache);
        EXPECT_NE(FindCachedShadowMap(cache, light->m_OwnerInstanceID), nullptr) << "the light got no map";
        ResetForwardShadowCache();
        ClearShadowMapCache(cache);
        results.shadowCasters = nullptr;
        results.visibleLights = nullptr;
        results.shadowCullData = nullptr;
        ReleaseLightCommandBuffers(light->m_OwnerInstanceID);
        light->Release();
        return ShadowPassTrace();
    }

    QualitySettings* m_Quality = nullptr;
    CameraCullingParameters m_Camera;
    ShadowCullData m_CullData;
    RenderNodeQueue m_Receivers;
    RenderNodeMaterial m_FloorMaterial{};
    std::vector<RenderingCommandBuffer*> m_Buffers;
};

TEST_F(ShadowMapPassEvents, SpotLightRunsItsEventsAroundTheMapAndItsOneSplit)
{
    SharedLightData* spot = NewLight(kLightSpot, Vector3f(5, 8, 15), Vector3f(0, -1, 0), 9101);
    Attach(9101, 0, ~0u, 100);
    Attach(9101, 4, 1024u, 104);
    Attach(9101, 5, 1024u, 105);
    Attach(9101, 1, 1024u, 101);
    // Passes of other light types never run for a spot map.
    Attach(9101, 4, 63u | 960u, 999);
    // The screen-space events are not this pass's.
    Attach(9101, 2, ~0u, 998);
    EXPECT_EQ(Render(spot), (std::vector<int>{100, 104, 105, 101}));
}

TEST_F(ShadowMapPassEvents, PointLightRunsTheFaceEventsOfTheFacesItsBuffersName)
{
    SharedLightData* point = NewLight(kLightPoint, Vector3f(5, 3, 15), Vector3f(0, 0, 1), 9102);
    Attach(9102, 0, 63u, 100);
    Attach(9102, 4, 1u << 2, 42);
    Attach(9102, 5, ~0u, 5);
    Attach(9102, 1, 1u, 101);
    EXPECT_EQ(Render(point), (std::vector<int>{100, 5, 5, 42, 5, 5, 5, 5, 101}));
}

TEST_F(ShadowMapPassEvents, DirectionalLightRunsOneSplitEventPerCascade)
{
    m_Quality->m_QualitySettings[0].shadowCascades = 2;
    SharedLightData* sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0.2f, -1, 0.3f), 9103);
    Attach(9103, 0, 960u, 100);
    Attach(9103, 4, 64u, 40);
    Attach(9103, 4, 128u, 41);
    Attach(9103, 5, 1024u, 999);
    Attach(9103, 1, ~0u, 101);
    EXPECT_EQ(Render(sun), (std::vector<int>{100, 40, 41, 101}));
}
} // namespace
