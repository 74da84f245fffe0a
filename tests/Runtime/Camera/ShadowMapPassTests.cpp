// The shadow-map pass over the null device's temporary render-texture pool:
// command buffers attached to a light's events run where the pass draws the
// light's map and its splits, each only for the shadow passes it names.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "tests/Runtime/Camera/ShadowMapPassTestScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Math/Vector3.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"

namespace
{
using namespace rendertexturetest;
using namespace shadowpasstest;

const testing::Environment* const s_ShadowPassEnvironment = testing::AddGlobalTestEnvironment(new RenderTextureEnvironmentSetup);

// Light types of the pass.
constexpr int kPassDirectional = 1, kPassPoint = 2, kPassSpot = 0;

class ShadowMapPassEvents : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        GetGraphicsCaps().maxCubeMapSize = 2048;
        m_Scene = NewScene();
    }
    void TearDown() override
    {
        DeleteScene(m_Scene);
        RenderTextureTest::TearDown();
    }
    std::vector<int> Render(int type, const float position[3], const float forward[3], int32_t id, float range = 30.0f,
                            float shadowNearPlane = ShadowSettings().m_NearPlane)
    {
        bool gotMap = false;
        std::vector<int> trace = RenderLight(*m_Scene, type, position, forward, id, &gotMap, range, shadowNearPlane);
        EXPECT_TRUE(gotMap) << "the light got no map";
        return trace;
    }
    Scene* m_Scene = nullptr;
};

TEST_F(ShadowMapPassEvents, SpotLightRunsItsEventsAroundTheMapAndItsOneSplit)
{
    const float position[3] = {5, 8, 15}, down[3] = {0, -1, 0};
    Attach(*m_Scene, 9101, 0, ~0u, 100);
    Attach(*m_Scene, 9101, 4, 1024u, 104);
    Attach(*m_Scene, 9101, 5, 1024u, 105);
    Attach(*m_Scene, 9101, 1, 1024u, 101);
    // Passes of other light types never run for a spot map.
    Attach(*m_Scene, 9101, 4, 63u | 960u, 999);
    // The screen-space events are not this pass's.
    Attach(*m_Scene, 9101, 2, ~0u, 998);
    EXPECT_EQ(Render(kPassSpot, position, down, 9101), (std::vector<int>{100, 104, 105, 101}));
}

TEST_F(ShadowMapPassEvents, PointLightRunsTheFaceEventsOfTheFacesItsBuffersName)
{
    const float position[3] = {5, 3, 15}, ahead[3] = {0, 0, 1};
    Attach(*m_Scene, 9102, 0, 63u, 100);
    Attach(*m_Scene, 9102, 4, 1u << 2, 42);
    Attach(*m_Scene, 9102, 5, ~0u, 5);
    Attach(*m_Scene, 9102, 1, 1u, 101);
    EXPECT_EQ(Render(kPassPoint, position, ahead, 9102), (std::vector<int>{100, 5, 5, 42, 5, 5, 5, 5, 101}));
}

// A spot's and a point light's casters get the light's bias (0.05) on clip
// depth: doubled where clip depth runs -1 to 1, which the device stores
// halved, and for the spot negated where depth is reversed, so its casters
// move away from the light on every device.
TEST_F(ShadowMapPassEvents, SpotAndPointCastersTakeTheLightsBiasInTheDevicesDepthConventions)
{
    struct Case
    {
        int type;
        bool glDepth, reversed;
        float expected;
    };
    const Case cases[] = {
        {kPassSpot, true, false, 0.1f},   {kPassSpot, false, false, 0.05f},  {kPassSpot, false, true, -0.05f},
        {kPassPoint, true, false, 0.1f},  {kPassPoint, false, false, 0.05f}, {kPassPoint, false, true, 0.05f},
    };
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedGl = caps.usesOpenGLTextureCoords, savedReversed = caps.usesReverseZ;
    int biasIndex = -1;
    ASSERT_TRUE(FindBuiltinVectorName("zeruz_LightShadowBias", &biasIndex));
    const float position[3] = {5, 3, 15}, down[3] = {0, -1, 0};
    int32_t id = 9110;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " GL depth " << c.glDepth << " reversed " << c.reversed);
        caps.usesOpenGLTextureCoords = c.glDepth;
        caps.usesReverseZ = c.reversed;
        GetGfxDevice().GetBuiltinValues().GetVector(biasIndex) = ShaderVector4f{7, 7, 7, 7};
        Render(c.type, position, down, ++id);
        const ShaderVector4f& bias = GetGfxDevice().GetBuiltinValues().GetVector(biasIndex);
        EXPECT_FLOAT_EQ(bias.x, c.expected);
        EXPECT_EQ(bias.y, 0.0f);
        EXPECT_EQ(bias.z, 0.0f);
        EXPECT_EQ(bias.w, 0.0f);
    }
    caps.usesOpenGLTextureCoords = savedGl;
    caps.usesReverseZ = savedReversed;
}

// The casters of a point map find their light and its faces' depth terms
// as the receivers do: the position with w = 1, and the cube projection's
// z terms for near n = the shadow near plane, at most 0.1 but at least 1 %
// of the range, far f = 1.01 ranges, then the bias (0.05) and 0.97.  A spot
// map's casters get the position with w = 1.
TEST_F(ShadowMapPassEvents, PointAndSpotCastersGetTheLightsPositionAndThePointFacesDepthTerms)
{
    struct Case
    {
        int type;
        float range, nearPlane;
        float expectedNear;  // point lights only
    };
    const Case cases[] = {
        {kPassPoint, 30.0f, 0.2f, 0.2f},    // the near plane past 0.1
        {kPassPoint, 30.0f, 0.05f, 0.1f},   // 0.1 below 1 % of the range
        {kPassPoint, 3.0f, 0.01f, 0.03f},   // 1 % of a short range
        {kPassSpot, 30.0f, 0.2f, 0.0f},
    };
    int positionIndex = -1, projectionIndex = -1;
    ASSERT_TRUE(FindBuiltinVectorName("_WorldSpaceLightPos0", &positionIndex));
    ASSERT_TRUE(FindBuiltinVectorName("_LightProjectionParams", &projectionIndex));
    auto& values = GetGfxDevice().GetBuiltinValues();
    const float position[3] = {5, 3, 15}, down[3] = {0, -1, 0};
    int32_t id = 9120;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " range " << c.range << " near plane " << c.nearPlane);
        values.GetVector(positionIndex) = ShaderVector4f{7, 7, 7, 7};
        values.GetVector(projectionIndex) = ShaderVector4f{7, 7, 7, 7};
        Render(c.type, position, down, ++id, c.range, c.nearPlane);
        const ShaderVector4f& at = values.GetVector(positionIndex);
        EXPECT_EQ(at.x, 5.0f);
        EXPECT_EQ(at.y, 3.0f);
        EXPECT_EQ(at.z, 15.0f);
        EXPECT_EQ(at.w, 1.0f);
        const ShaderVector4f& projection = values.GetVector(projectionIndex);
        if (c.type == kPassPoint)
        {
            const float n = c.expectedNear, f = c.range * 1.01f;
            EXPECT_FLOAT_EQ(projection.x, f / (n - f));
            EXPECT_FLOAT_EQ(projection.y, n * f / (n - f));
            EXPECT_FLOAT_EQ(projection.z, 0.05f);
            EXPECT_FLOAT_EQ(projection.w, 0.97f);
        }
        else
            EXPECT_EQ(projection.x, 7.0f) << "a spot map sets no point depth terms";
    }
}

// Billboards among the casters face each split's view: a point light's faces
// turn them to the light (the identity view's tangent (-1, 0, 0) at a
// quarter turn), spot and directional views to their own heading with no
// position. Once the map is drawn the camera's values are back.
TEST_F(ShadowMapPassEvents, CastersFaceTheSplitsViewAndTheCamerasBillboardValuesComeBack)
{
    int params = -1, tangent = -1;
    ASSERT_TRUE(FindBuiltinVectorName("zeruz_BillboardCameraParams", &params));
    ASSERT_TRUE(FindBuiltinVectorName("zeruz_BillboardTangent", &tangent));
    auto& values = GetGfxDevice().GetBuiltinValues();
    const float position[3] = {5, 3, 15};
    struct Case
    {
        int type;
        float forward[3];
        uint32_t splitMask;
        size_t splits;
    } cases[] = {
        {kPassPoint, {0, -1, 0}, 63u, 6},
        {kPassSpot, {1, 0, 0}, 1024u, 1},
        {kPassDirectional, {0.2f, -1, 0.3f}, 64u, 1},
    };
    int32_t id = 9130;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        ++id;
        AttachBillboardProbe(*m_Scene, id, 4, c.splitMask);
        AttachBillboardProbe(*m_Scene, id, 1, ~0u);
        BillboardProbes().clear();
        values.GetVector(params) = ShaderVector4f{7, 8, 9, 1};
        values.GetVector(tangent) = ShaderVector4f{0, 0, 1, 0};
        Render(c.type, position, c.forward, id);
        ASSERT_EQ(BillboardProbes().size(), c.splits + 1);
        for (size_t i = 0; i < c.splits; ++i)
        {
            const std::array<float, 8>& at = BillboardProbes()[i];
            // The view's third row points back along the light, so the
            // tangent is the light's direction (flat) crossed with up, negated.
            const float fx = c.forward[0], fz = c.forward[2];
            const float length = std::sqrt(fx * fx + fz * fz);
            const float tx = c.type == kPassPoint ? -1.0f : fz / length, tz = c.type == kPassPoint ? 0.0f : -fx / length;
            EXPECT_NEAR(at[4], tx, 1e-4f) << "split " << i;
            EXPECT_NEAR(at[5], 0.0f, 1e-4f);
            EXPECT_NEAR(at[6], tz, 1e-4f);
            float angle = std::atan2(-tx, tz);
            if (angle < 0.0f)
                angle += 6.2831855f;
            EXPECT_NEAR(at[3], angle, 1e-4f);
            const float expected[3] = {c.type == kPassPoint ? 5.0f : 0.0f, c.type == kPassPoint ? 3.0f : 0.0f, c.type == kPassPoint ? 15.0f : 0.0f};
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(at[k], expected[k]) << "split " << i << " component " << k;
        }
        const std::array<float, 8> after = BillboardProbes().back();
        EXPECT_EQ(after, (std::array<float, 8>{7, 8, 9, 1, 0, 0, 1, 0})) << "the camera's values before the light's last event";
    }
}

TEST_F(ShadowMapPassEvents, DirectionalLightRunsOneSplitEventPerCascade)
{
    SetShadowCascades(*m_Scene, 2);
    const float origin[3] = {0, 0, 0}, slant[3] = {0.2f, -1, 0.3f};
    Attach(*m_Scene, 9103, 0, 960u, 100);
    Attach(*m_Scene, 9103, 4, 64u, 40);
    Attach(*m_Scene, 9103, 4, 128u, 41);
    Attach(*m_Scene, 9103, 5, 1024u, 999);
    Attach(*m_Scene, 9103, 1, ~0u, 101);
    EXPECT_EQ(Render(kPassDirectional, origin, slant, 9103), (std::vector<int>{100, 40, 41, 101}));
}

// A depth-compare map is filtered where the tier draws cascades (the
// scene's graphics tier does, having no settings of its own to say
// otherwise), whatever the light's shadow type; a plain depth map never is.
TEST_F(ShadowMapPassEvents, DepthCompareMapsAreFilteredUnderCascadesForHardAndSoftLights)
{
    const float origin[3] = {0, 0, 0}, slant[3] = {0.2f, -1, 0.3f};
    struct Case
    {
        bool compare;
        int shadowType;
        int filter;
    } cases[] = {{true, 1, 1}, {true, 2, 1}, {false, 1, 0}, {false, 2, 0}};
    const bool samplers = GetGraphicsCaps().hasShadowSamplers;
    int32_t id = 9110;
    for (const Case& c : cases)
    {
        GetGraphicsCaps().hasShadowSamplers = c.compare;
        bool gotMap = false;
        int filter = -2;
        RenderLight(*m_Scene, kPassDirectional, origin, slant, id++, &gotMap, 30.0f, ShadowSettings().m_NearPlane, true, &filter, c.shadowType);
        EXPECT_TRUE(gotMap) << c.compare << " " << c.shadowType;
        EXPECT_EQ(filter, c.filter) << "compare " << c.compare << ", shadow type " << c.shadowType;
    }
    GetGraphicsCaps().hasShadowSamplers = samplers;
}
} // namespace

// The close-fit directional map of the deferred paths covers only their
// opaque receivers within the shadow distance: a transparent box above the
// floor and one past the distance no longer widen it, so the floor keeps
// the texels the forward pass gives it alone.
class ShadowMapReceiverFit : public ShadowMapPassEvents
{
protected:
    // Shadow-map texture units between two floor points 20 apart along the
    // view, the direction the tilted light's map grows in.
    static float FloorSpan(const float m[16])
    {
        auto uv = [&](float x, float y, float z, float out[2]) {
            for (int r = 0; r < 2; ++r)
                out[r] = (m[r * 4] * x + m[r * 4 + 1] * y + m[r * 4 + 2] * z + m[r * 4 + 3]) /
                         (m[12] * x + m[13] * y + m[14] * z + m[15]);
        };
        float a[2], b[2];
        uv(0, 0, 0, a);
        uv(0, 0, 20, b);
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]));
    }
};

TEST_F(ShadowMapReceiverFit, ForwardAndDeferredMapsFitTheOpaqueReceiversInTheShadowVolume)
{
    SetShadowProjection(*m_Scene, 0);
    const float down[3] = {0.0f, -1.0f, 1.0f};
    const std::vector<ExtraReceiver> none;
    // Above the floor, inside the shadow distance (40), transparent.
    const ExtraReceiver transparent{{0, 14, 20}, {3, 3, 3}, false};
    // Opaque but 90 from the camera, 85 at its nearest.
    const ExtraReceiver far{{0, 14, 80}, {5, 5, 5}, true};
    // Opaque, above the floor and inside the distance.
    const ExtraReceiver near{{0, 14, 20}, {3, 3, 3}, true};
    float floorOnly[16];
    ASSERT_TRUE(FitDirectionalMap(*m_Scene, none, false, down, floorOnly));
    const float alone = FloorSpan(floorOnly);
    for (bool deferred : {false, true})
    {
        SCOPED_TRACE(deferred ? "deferred" : "forward");
        float withTransparent[16], withFar[16], withNear[16];
        ASSERT_TRUE(FitDirectionalMap(*m_Scene, {transparent}, deferred, down, withTransparent));
        ASSERT_TRUE(FitDirectionalMap(*m_Scene, {far}, deferred, down, withFar));
        ASSERT_TRUE(FitDirectionalMap(*m_Scene, {near}, deferred, down, withNear));
        // The map is the floor's own, bar the 0.01 growth: the transparent
        // box and the one past the shadow distance receive nothing.
        EXPECT_NEAR(FloorSpan(withTransparent), alone, alone * 0.01f);
        EXPECT_NEAR(FloorSpan(withFar), alone, alone * 0.01f);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(withTransparent[i], withFar[i], 1e-5f) << i;
        // An opaque receiver in range widens it: the floor gets fewer texels.
        EXPECT_LT(FloorSpan(withNear), alone * 0.9f);
    }
}

// A point or spot light shadows the floor as one of its per-pixel lights;
// one whose camera depth (70) less its range lies beyond the shadow
// distance (40) gets no map.
TEST_F(ShadowMapReceiverFit, ALocalLightWhoseNearestReachIsBeyondTheShadowDistanceGetsNoMap)
{
    const float position[3] = {0, 3, 60};
    const float forward[3] = {0, -1, 0};
    struct Case
    {
        int type;
        float range;
        bool map;
    };
    const Case cases[] = {{kPassPoint, 29.0f, false}, {kPassPoint, 31.0f, true}, {kPassSpot, 29.0f, false}, {kPassSpot, 31.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " range " << c.range);
        bool gotMap = !c.map;
        RenderLight(*m_Scene, c.type, position, forward, 9600, &gotMap, c.range);
        EXPECT_EQ(gotMap, c.map);
    }
}

// Receivers whose passes take no shadow values (an unlit shader's) leave
// every kind of light without a map and its events unrun; the same
// receivers drawn with a lit pass get the map.
TEST_F(ShadowMapReceiverFit, ALightWhoseReceiversReadNoShadowsGetsNoMap)
{
    const float position[3] = {0, 3, 10};
    const float down[3] = {0, -1, 0};
    size_t events = 0;
    int32_t id = 9700;
    for (int type : {kPassDirectional, kPassSpot, kPassPoint})
        for (bool reads : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << (reads ? ", lit receivers" : ", unlit receivers"));
            Attach(*m_Scene, ++id, 0, ~0u, 7);
            bool gotMap = !reads;
            const size_t before = events;
            events = RenderLight(*m_Scene, type, position, down, id, &gotMap, 30.0f, ShadowSettings().m_NearPlane, reads).size();
            EXPECT_EQ(gotMap, reads);
            EXPECT_EQ(events > before, reads) << "the light's map event";
        }
}

// Camera at (0, 3, -10) looking along +z, 60 degrees, shadow distance 40:
// the stable fit's sphere sits 0.4 (1 - 60 / 180) x 40 ahead of the camera.
TEST_F(ShadowMapReceiverFit, ShadowPassesWriteTheCamerasFadeCentreAndType)
{
    const float ahead = 0.4f * (1.0f - 60.0f / 180.0f) * 40.0f;
    struct Case
    {
        const char* name;
        bool stableFit, deferred;
        float expected[4];
    };
    const Case cases[] = {
        {"forward, sphere", true, false, {0, 3, -10 + ahead, 1}},
        {"deferred, sphere", true, true, {0, 3, -10 + ahead, 1}},
        {"forward, no sphere", false, false, {0, 0, 0, 0}},
        {"deferred, no sphere", false, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetStableFit(*m_Scene, c.stableFit);
        float got[4];
        ShadowFadeAfterPass(*m_Scene, c.deferred, got);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-4f) << i;
    }
}

// The casters' depth bias moves them the light's bias (m_Bias, 0.05 world
// units by default) away from the light whatever the device's depth
// conventions.  The caster program adds the bias's x to clip depth, which a
// GL device stores halved (window depth = clip depth / 2 + 1/2) and the
// others as it is; the receivers' matrix gives the change of the stored
// depth per world unit along the light.
TEST_F(ShadowMapReceiverFit, TheCastersDepthBiasIsTheLightsBiasInWorldUnitsWhateverTheDeviceConventions)
{
    struct Convention
    {
        bool glDepth, reversed;
    };
    const Convention conventions[3] = {{true, false}, {false, false}, {false, true}};
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedGl = caps.usesOpenGLTextureCoords, savedReversed = caps.usesReverseZ;
    int biasIndex = -1;
    ASSERT_TRUE(FindBuiltinVectorName("zeruz_LightShadowBias", &biasIndex));
    SetShadowProjection(*m_Scene, 0);
    const float down[3] = {0.0f, -1.0f, 1.0f};
    const Vector3f forward = Normalize(Vector3f(down[0], down[1], down[2]));
    for (const Convention& c : conventions)
    {
        SCOPED_TRACE(testing::Message() << "GL depth " << c.glDepth << " reversed " << c.reversed);
        caps.usesOpenGLTextureCoords = c.glDepth;
        caps.usesReverseZ = c.reversed;
        float m[16];
        ASSERT_TRUE(FitDirectionalMap(*m_Scene, {}, false, down, m));
        const float clipBias = GetGfxDevice().GetBuiltinValues().GetVector(biasIndex).x;
        const float storedBias = (c.glDepth ? 0.5f : 1.0f) * clipBias;
        const float storedPerUnit = m[8] * forward.x + m[9] * forward.y + m[10] * forward.z;
        EXPECT_NE(storedPerUnit, 0.0f);
        EXPECT_NEAR(storedBias, 0.05f * storedPerUnit, 1e-6f);
    }
    caps.usesOpenGLTextureCoords = savedGl;
    caps.usesReverseZ = savedReversed;
}


TEST_F(ShadowMapReceiverFit, DeferredReceiverBoundsGrowByAHundredthUnlessEmpty)
{
    float b[6];
    DeferredReceiverBounds(*m_Scene, {ExtraReceiver{{0, 14, 20}, {3, 3, 3}, false}, ExtraReceiver{{0, 14, 80}, {5, 5, 5}, true}}, true, b);
    // The floor alone: centre (0, -0.5, 10), extents (20, 0.5, 20).
    const float expected[6] = {-20.01f, -1.01f, -10.01f, 20.01f, 0.01f, 30.01f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(b[i], expected[i], 1e-4f) << i;
    // Only receivers past the distance: the bounds stay empty, not grown.
    float e[6];
    DeferredReceiverBounds(*m_Scene, {ExtraReceiver{{0, 14, 80}, {5, 5, 5}, true}}, false, e);
    EXPECT_TRUE(std::isinf(e[0]) && e[0] > 0 && std::isinf(e[3]) && e[3] < 0);
}

// The receivers' matrix of a drawn map finds each point's texel and the depth
// the device wrote there, whatever the device's depth conventions. A GL
// device and one whose clip depth runs 0 to 1 both store 0.5 GL depth + 0.5
// for the same casters, so their receivers take the same matrix; a reversed
// device stores 1 minus that.
TEST_F(ShadowMapReceiverFit, TheReceiverMatrixFindsTheDepthTheDeviceDrewWhateverItsConventions)
{
    struct Convention
    {
        bool glDepth, reversed;
    };
    const Convention conventions[3] = {{true, false}, {false, false}, {false, true}};
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedGl = caps.usesOpenGLTextureCoords, savedReversed = caps.usesReverseZ;
    SetShadowProjection(*m_Scene, 0);
    const float down[3] = {0.0f, -1.0f, 1.0f};
    float m[3][16];
    for (int i = 0; i < 3; ++i)
    {
        caps.usesOpenGLTextureCoords = conventions[i].glDepth;
        caps.usesReverseZ = conventions[i].reversed;
        ASSERT_TRUE(FitDirectionalMap(*m_Scene, {}, false, down, m[i]));
    }
    caps.usesOpenGLTextureCoords = savedGl;
    caps.usesReverseZ = savedReversed;
    for (int e = 0; e < 16; ++e)
    {
        const int row = e / 4, column = e % 4;
        EXPECT_NEAR(m[1][e], m[0][e], 1e-5f) << "depth 0 to 1, row " << row << " column " << column;
        const float reversed = row == 2 ? m[0][12 + column] - m[0][e] : m[0][e];
        EXPECT_NEAR(m[2][e], reversed, 1e-5f) << "reversed depth, row " << row << " column " << column;
    }
}
