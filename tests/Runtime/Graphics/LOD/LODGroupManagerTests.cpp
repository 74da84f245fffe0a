// The LOD group manager over group records filled here: group parameters,
// the per-camera choice of LODs with fades, camera-state ageing, renderer
// lookups, the start-up record and the quality link.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace
{
double g_LODTestNow = 0.0;
double LODTestClock()
{
    return g_LODTestNow;
}

LODGroup LODTestGroup(std::vector<float> heights, LODFadeStyle style = kLODFadeOff, bool animate = false)
{
    LODGroup g;
    g.instanceID = 4242;
    g.fadeStyle = style;
    g.animateCrossFading = animate;
    for (float h : heights)
    {
        LODGroupLevel level;
        level.screenRelativeHeight = h;
        g.lods.push_back(level);
    }
    return g;
}

LODParameters LODTestCamera(float distance)
{
    LODParameters p;
    p.isOrthographic = 0;
    p.cameraPosition = Vector3f(0, 0, -distance);
    p.fieldOfView = 60.0f;
    return p;
}

class LODManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_LODTestNow = 10.0;
        manager.SetClock(&LODTestClock);
    }
    // Adds a group at the origin and answers its index.
    uint32_t Add(LODGroup& group, float worldSize = 1.0f)
    {
        manager.GetGroups().push_back(LODGroupData());
        group.lodGroupIndex = uint32_t(manager.GetGroups().size() - 1);
        manager.UpdateGroupParameters(group.lodGroupIndex, group, Vector3f(0, 0, 0), worldSize);
        return group.lodGroupIndex;
    }
    LODGroupManager manager{kMemRenderer};
};

TEST_F(LODManagerTest, ReservedEntryAloneGivesOneElementArrays)
{
    const LODVisibilityData data = manager.GetCameraLODData(7, LODTestCamera(5), 0.016f);
    ASSERT_EQ(data.groupCount, 1u);
    EXPECT_EQ(data.lodMasks[0], 0);
    EXPECT_EQ(data.lodFades[0], 0.0f);
}

// Distances are worldSize / height; the camera's relative distance is
// 2 tan(fov / 2) x distance / bias.
TEST_F(LODManagerTest, DistanceChoosesTheLODOrCulls)
{
    LODGroup g = LODTestGroup({0.6f, 0.3f, 0.1f});
    const uint32_t index = Add(g);
    const LODGroupData& data = manager.GetGroups()[index];
    EXPECT_NEAR(data.lodDistances[0], 1.6667f, 1e-3f);
    EXPECT_NEAR(data.lodDistances[2], 10.0f, 1e-5f);
    EXPECT_FLOAT_EQ(data.cullDistance, 10.0f);

    struct Case
    {
        float distance;
        float bias;
        int maximumLevel;
        uint8_t mask;
    } cases[] = {
        {10.0f, 1.0f, 0, 0},    // d = 11.547 >= 10: culled
        {1.0f, 1.0f, 0, 1},     // d = 1.155: LOD 0
        {2.0f, 1.0f, 0, 2},     // d = 2.309: LOD 1
        {5.0f, 1.0f, 0, 4},     // d = 5.77: LOD 2
        {10.0f, 2.0f, 0, 4},    // the bias halves d to 5.77
        {1.0f, 1.0f, 1, 2},     // LOD 0 skipped: a near group starts at bit 2
        {1.0f, 1.0f, 3, 0},     // maximum level at the LOD count culls
    };
    int camera = 100;
    for (const Case& c : cases)
    {
        manager.SetLODBias(c.bias);
        manager.SetMaximumLODLevel(c.maximumLevel);
        const LODVisibilityData out = manager.GetCameraLODData(camera++, LODTestCamera(c.distance), 0.0f);
        ASSERT_EQ(out.groupCount, 2u);
        EXPECT_EQ(out.lodMasks[index], c.mask) << c.distance << " bias " << c.bias << " max " << c.maximumLevel;
        EXPECT_EQ(out.lodFades[index], 0.0f);
    }
}

TEST_F(LODManagerTest, CrossFadeBandsAndInLODBlend)
{
    // LOD 0 up to distance 2, its band half way in from height 0.5 to 1.
    LODGroup fading = LODTestGroup({0.5f, 0.25f}, kLODFadeCrossFade);
    fading.lods[0].fadeTransitionWidth = 0.5f;
    const uint32_t a = Add(fading);
    const float band = manager.GetGroups()[a].lodFadeBands[0];
    EXPECT_NEAR(band, 2.0f - 1.0f / 0.75f, 1e-5f);

    LODGroup blended = LODTestGroup({0.5f, 0.25f}, kLODFadeInLODBlend);
    const uint32_t b = Add(blended);
    EXPECT_TRUE(IsLODMarker(manager.GetGroups()[b].lodFadeBands[0], kInLODBlendMarker));
    EXPECT_EQ(manager.GetGroups()[b].lodFadeBands[1], 0.0f);

    // d = 1.9: inside LOD 0's band, 0.1 before its end.
    const float distance = 1.9f / (2.0f * std::tan(3.1415927f / 6.0f));
    const LODVisibilityData out = manager.GetCameraLODData(1, LODTestCamera(distance), 0.0f);
    EXPECT_EQ(out.lodMasks[a], 3);
    EXPECT_NEAR(out.lodFades[a], 0.1f / band, 1e-4f);
    // In-LOD blend: (d - worldSize) / (distance of LOD 0 - worldSize).
    EXPECT_EQ(out.lodMasks[b], 1);
    EXPECT_NEAR(out.lodFades[b], 0.9f, 1e-4f);

    // A tiny group gets no bands at all.
    LODGroup tiny = LODTestGroup({0.5f, 0.25f}, kLODFadeInLODBlend);
    const uint32_t t = Add(tiny, 1e-7f);
    EXPECT_EQ(manager.GetGroups()[t].lodFadeBands[0], 0.0f);
}

// Animated fades run over fadeDuration whatever the distance does.
TEST_F(LODManagerTest, AnimatedCrossFadeStepsAndEnds)
{
    LODGroup g = LODTestGroup({0.5f, 0.25f}, kLODFadeCrossFade, true);
    const uint32_t index = Add(g);
    EXPECT_TRUE(IsLODMarker(manager.GetGroups()[index].lodFadeBands[0], kAnimatedFadeMarker));
    EXPECT_TRUE(IsLODMarker(manager.GetGroups()[index].lodFadeBands[1], kAnimatedFadeBothMarker));
    const float nearD = 1.0f / (2.0f * std::tan(3.1415927f / 6.0f));
    const float farD = 3.0f / (2.0f * std::tan(3.1415927f / 6.0f));
    LODVisibilityData out = manager.GetCameraLODData(1, LODTestCamera(nearD), 0.1f);
    ASSERT_EQ(out.lodMasks[index], 1);

    const float expected[] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.00000003f};
    for (float fade : expected)
    {
        g_LODTestNow += 0.016;
        out = manager.GetCameraLODData(1, LODTestCamera(farD), 0.1f);
        EXPECT_EQ(out.lodMasks[index], 3);
        EXPECT_NEAR(out.lodFades[index], fade, 1e-6f);
    }
    g_LODTestNow += 0.016;
    out = manager.GetCameraLODData(1, LODTestCamera(farD), 0.1f);
    EXPECT_EQ(out.lodMasks[index], 2);
    EXPECT_EQ(out.lodFades[index], 0.0f);

    // Past the cull distance the last LOD fades out into the culled bit.
    g_LODTestNow += 0.016;
    out = manager.GetCameraLODData(1, LODTestCamera(100.0f), 0.1f);
    EXPECT_EQ(out.lodMasks[index], 2 | 4);
    EXPECT_EQ(out.lodFades[index], 1.0f);
}

TEST_F(LODManagerTest, EighthLODWithRenderersNeverFadesToCulled)
{
    LODGroup g = LODTestGroup({0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f}, kLODFadeCrossFade, true);
    g.lods[7].renderers = {12};
    LogCapture log;
    const uint32_t index = Add(g);
    ASSERT_EQ(LogCapture::Entries().size(), 1u);
    EXPECT_EQ(LogCapture::Entries()[0].message, "Cross-fading from LOD7 to Culled is disabled.");
    EXPECT_EQ(LogCapture::Entries()[0].mode, kScriptingWarning);
    EXPECT_EQ(LogCapture::Entries()[0].instanceID, 4242);
    // In LOD 7, then beyond the cull distance: straight to nothing.
    LODVisibilityData out = manager.GetCameraLODData(1, LODTestCamera(4.5f / (2.0f * std::tan(3.1415927f / 6.0f))), 0.1f);
    EXPECT_EQ(out.lodMasks[index], 0x80);
    g_LODTestNow += 0.016;
    out = manager.GetCameraLODData(1, LODTestCamera(100.0f), 0.1f);
    EXPECT_EQ(out.lodMasks[index], 0);

    // Without renderers in LOD 7 nothing is logged.
    LogCapture quiet;
    g.lods[7].renderers.clear();
    manager.UpdateGroupParameters(index, g, Vector3f(0, 0, 0), 1.0f);
    EXPECT_TRUE(LogCapture::Entries().empty());
}

TEST_F(LODManagerTest, ForcedMaskWins)
{
    LODGroup g = LODTestGroup({0.5f, 0.25f});
    const uint32_t index = Add(g);
    manager.GetGroups()[index].forcedLODMask = 2;
    const LODVisibilityData out = manager.GetCameraLODData(1, LODTestCamera(100.0f), 0.0f);
    EXPECT_EQ(out.lodMasks[index], 2);
}

TEST(LODFade, RendererFadeByMasks)
{
    struct Case
    {
        uint8_t renderer, active;
        float fade, expected;
    } cases[] = {
        {3, 3, 0.7f, 0.0f},      // in both LODs of the pair
        {1, 3, 0.5f, 0.499f},    // the finer LOD
        {2, 3, 0.5f, 0.501f},    // the coarser LOD
        {1, 3, 0.0f, 0.001f},
        {2, 3, 1.0f, 0.001f},
        {1, 1, 0.25f, -0.25f},   // one LOD active: minus the in-LOD blend
        {1, 1, -0.5f, 0.0f},
        {1, 7, 0.5f, 0.0f},      // more than two LODs
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CalculateLODFade(c.renderer, c.active, c.fade), c.expected, 1e-6f)
            << int(c.renderer) << " " << int(c.active) << " " << c.fade;
}

TEST_F(LODManagerTest, CameraStatesRecomputeOncePerMillisecondAndExpire)
{
    LODGroup g = LODTestGroup({0.5f, 0.25f});
    const uint32_t index = Add(g);
    const float nearD = 1.0f / (2.0f * std::tan(3.1415927f / 6.0f));
    EXPECT_EQ(manager.GetCameraLODData(1, LODTestCamera(nearD), 0.0f).lodMasks[index], 1);
    // Within a millisecond the stored answer stands.
    g_LODTestNow += 0.0005;
    EXPECT_EQ(manager.GetCameraLODData(1, LODTestCamera(100.0f), 0.0f).lodMasks[index], 1);
    g_LODTestNow += 0.001;
    EXPECT_EQ(manager.GetCameraLODData(1, LODTestCamera(100.0f), 0.0f).lodMasks[index], 0);
    // A clock running backwards recomputes too.
    g_LODTestNow -= 1.0;
    EXPECT_EQ(manager.GetCameraLODData(1, LODTestCamera(nearD), 0.0f).lodMasks[index], 1);

    manager.GetCameraLODData(2, LODTestCamera(nearD), 0.0f);
    manager.GetCameraLODData(3, LODTestCamera(nearD), 0.0f);
    ASSERT_EQ(manager.GetCameraStateCount(), 3u);
    g_LODTestNow += 0.4;
    manager.GetCameraLODData(2, LODTestCamera(nearD), 0.0f);
    g_LODTestNow += 0.2;
    manager.ExpireCameraStates();
    // Cameras 1 and 3 were unused for 0.6 s, camera 2 for 0.2 s.
    ASSERT_EQ(manager.GetCameraStateCount(), 1u);
    manager.RemoveCamera(3);
    EXPECT_EQ(manager.GetCameraStateCount(), 1u);
    manager.RemoveCamera(2);
    EXPECT_EQ(manager.GetCameraStateCount(), 0u);
}

// Each pass frees exactly the states older than the fade duration, whether
// the passes before it freed any, and a state stamped by a clock that ran
// backwards ages from that earlier stamp.
TEST_F(LODManagerTest, ExpiryFollowsEachStatesOwnLastUpdateAcrossPasses)
{
    const double start = g_LODTestNow;
    auto at = [&](double t) { g_LODTestNow = start + t; };
    auto use = [&](int32_t camera) { manager.GetCameraLODData(camera, LODTestCamera(5), 0.0f); };
    auto expireAt = [&](double t) {
        at(t);
        manager.ExpireCameraStates();
        return manager.GetCameraStateCount();
    };
    use(1);
    use(2);
    EXPECT_EQ(expireAt(0.3), 2u);  // ages 0.3 and 0.3
    at(0.4);
    use(1);
    EXPECT_EQ(expireAt(0.6), 1u);  // camera 2 at 0.6 goes, camera 1 at 0.2 stays
    EXPECT_EQ(expireAt(0.8), 1u);  // camera 1 at 0.4
    EXPECT_EQ(expireAt(0.95), 0u); // camera 1 at 0.55

    at(2.0);
    use(3);
    use(4);
    EXPECT_EQ(expireAt(2.1), 2u);
    // The clock runs back: camera 4 is stamped again before camera 3.
    at(1.5);
    use(4);
    EXPECT_EQ(expireAt(1.9), 2u);  // camera 4 at 0.4, camera 3 at -0.1
    EXPECT_EQ(expireAt(2.05), 1u); // camera 4 at 0.55 goes
    manager.RemoveCamera(4);
    EXPECT_EQ(manager.GetCameraStateCount(), 1u);
    manager.RemoveCamera(3);
    EXPECT_EQ(manager.GetCameraStateCount(), 0u);
}

TEST(LODGroupRecord, LODMaskAndRendererList)
{
    LODGroup g = LODTestGroup({0.5f, 0.25f, 0.1f});
    g.lodGroupIndex = 5;
    g.lods[0].renderers = {0, 31};
    g.lods[2].renderers = {0};
    uint32_t index = 0;
    uint8_t mask = 0;
    LODGroup::GetLODIndexAndMask(g, nullptr, index, mask);
    EXPECT_EQ(index, 5u);
    EXPECT_EQ(mask, 0b101);

    Object* a = reinterpret_cast<Object*>(uintptr_t(0x100));
    Object* b = reinterpret_cast<Object*>(uintptr_t(0x200));
    Object* c = reinterpret_cast<Object*>(uintptr_t(0x300));
    g.referencingRenderers = {a, b, c};
    LODGroup::RemoveRendererFromList(g, a);
    EXPECT_EQ(g.referencingRenderers, (std::vector<Object*>{c, b}));
    LODGroup::RemoveRendererFromList(g, a);
    EXPECT_EQ(g.referencingRenderers, (std::vector<Object*>{c, b}));
}

// The start-up record makes the one manager (id 0 from the pool), registers
// its transform systems, and the quality levels drive its bias and level.
TEST(LODManagerLifetime, StartUpRegistersAndQualityDrivesIt)
{
    CreateTransformDispatchers();
    ExecuteStaticInitializers();
    LODGroupManager* manager = GetLODGroupManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetManagerId(), 0);
    EXPECT_EQ(GetLODManagerIdCount(), 2u);
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    ASSERT_GE(manager->GetPositionRotationSystem(), 0);
    EXPECT_STREQ(dispatch->GetSystemName(manager->GetPositionRotationSystem()), "kSystemLODGroupPositionRotation");
    EXPECT_STREQ(dispatch->GetSystemName(manager->GetScaleSystem()), "kSystemLODGroupScale");
    EXPECT_EQ(dispatch->GetSystemsForKinds(KindBit(kTransformChangeScale)), 1ull << manager->GetScaleSystem());
    EXPECT_EQ(dispatch->GetSystemsForKinds(KindBit(kTransformChangePosition)), 1ull << manager->GetPositionRotationSystem());

    {
        QualitySettings quality(kMemDefault);
        quality.m_QualitySettings.resize(1);
        quality.m_QualitySettings[0].lodBias = 2.5f;
        quality.m_QualitySettings[0].maximumLODLevel = 2;
        quality.m_CurrentQuality = 0;
        quality.ApplySettings(-1, false);
    }
    EXPECT_EQ(manager->GetLODBias(), 2.5f);
    EXPECT_EQ(manager->GetMaximumLODLevel(), 2);

    ExecuteStaticCleanups();
    EXPECT_EQ(GetLODGroupManager(), nullptr);
    DestroyTransformDispatchers();
}
}  // namespace
