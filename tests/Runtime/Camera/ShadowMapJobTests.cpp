// Shadow-map preparation and the caster-collection job over lights and
// casters built in place: refusals, sizes, formats, splits and the fitted
// projections of directional, point and spot lights.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowMapJob.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "tests/Runtime/Camera/ShadowCullingTestSupport.h"

namespace
{
// Lights made by NewLight go through Input into PrepareShadowMapJob. The fixture keeps one
// reference on each light and a returned job header holds another, so a test releases its header
// before it ends; a count of 1 afterwards shows that nothing was left behind.
struct ShadowMapFixture : ::testing::Test
{
    ShadowMapFixture()
    {
        camera = shadowtest::LookAlongZ(Vector3f(0, 3, -10), 60.0f, 0.3f, 200.0f, 40.0f);
        // The true argument asks for the stable fit, which the whole-texel test depends on, and 40
        // is the shadow distance that the split test expects as its last boundary.
        SetupShadowCullData(camera, false, nullptr, 0, nullptr, true, data, 40.0f);
        data.viewportWidth = 1000.0f;
        data.viewportHeight = 500.0f;
    }
    ~ShadowMapFixture() override
    {
        for (SharedLightData* l : lights)
            l->Release();
    }
    SharedLightData* NewLight(int type, const Vector3f& position, const Vector3f& forward)
    {
        SharedLightData* l = ZERUZ_NEW(SharedLightData, kMemTempJobAlloc, kMemTempJobAlloc);
        l->m_Type = type;
        l->m_Range = 100.0f;
        l->m_Shadows.m_Type = 2;
        const Vector3f f = Normalize(forward);
        // An almost vertical direction has a cross product with world up that is close to zero and
        // cannot be normalized, so x serves as the side axis. Forward (0, -1, 0) gives side (1, 0,
        // 0) and up (0, 0, 1).
        const Vector3f side = std::fabs(f.y) > 0.99f ? Vector3f(1, 0, 0) : Normalize(Cross(Vector3f(0, 1, 0), f));
        l->m_LocalToWorld.SetPositionAndAxes(position, side, Cross(f, side), f);
        InvertMatrix4x4Full(l->m_LocalToWorld, l->m_WorldToLocal);
        lights.push_back(l);
        return l;
    }
    ShadowMapJobInput Input(SharedLightData* light)
    {
        ShadowMapJobInput in;
        in.cullData = &data;
        in.light = light;
        // Bounds and list describe the same box: centre (0, -0.5, 10) with half sizes (20, 0.5,
        // 30) spans -20 to 20, -1 to 0 and -20 to 40. A test can spoil one and leave the other
        // valid.
        in.receiverBounds = MinMaxAABB(Vector3f(-20, -1, -20), Vector3f(20, 0, 40));
        in.receivers.push_back(AABB{Vector3f(0, -0.5f, 10), Vector3f(20, 0.5f, 30)});
        return in;
    }
    CameraCullingParameters camera;
    ShadowCullData data;
    ShadowMapSettings settings;
    std::vector<SharedLightData*> lights;
};

// Each case spoils one thing and starts again from a fresh input or settings copy, so a null
// result has a single cause.
TEST_F(ShadowMapFixture, RefusalsScheduleNothing)
{
    SharedLightData* sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0.2f, -1, 0.3f));
    ShadowMapJobInput in = Input(sun);
    in.receiverBounds = MinMaxAABB();
    EXPECT_EQ(PrepareShadowMapJob(in, settings), nullptr);
    in = Input(sun);
    in.receivers.clear();
    EXPECT_EQ(PrepareShadowMapJob(in, settings), nullptr);
    // A point light on a device without a usable cube format.
    SharedLightData* point = NewLight(kLightPoint, Vector3f(0, 5, 5), Vector3f(0, 0, 1));
    ShadowMapSettings noCube = settings;
    noCube.floatFormatsRenderable[0] = noCube.floatFormatsRenderable[1] = noCube.floatFormatsRenderable[2] = false;
    EXPECT_EQ(PrepareShadowMapJob(Input(point), noCube), nullptr);
    noCube = settings;
    noCube.pointLightShadows = false;
    EXPECT_EQ(PrepareShadowMapJob(Input(point), noCube), nullptr);
    // Every refusal dropped its reference on the light again.
    EXPECT_EQ(sun->GetRefCount(), 1);
    EXPECT_EQ(point->GetRefCount(), 1);
}

TEST_F(ShadowMapFixture, SizesAndLimits)
{
    const float full[2] = {1, 1}, tiny[2] = {0.001f, 0.001f};
    // A custom size of -1 leaves the choice to the light type, screen size, shift and video
    // memory; a positive one is rounded up to a power of two, 1000 to 1024. For a full-screen
    // directional light, shift 1 halves the 4096 of shift 0, and so does having 256 MB instead of
    // 1024.
    const struct
    {
        const char* name;
        int type;
        const float* screen;
        int shift;
        int custom;
        int videoMB;
        int expected;
    } cases[] = {
        {"directional, level 2", kLightDirectional, full, 1, -1, 1024, 2048},
        {"directional, level 3", kLightDirectional, full, 0, -1, 1024, 4096},
        {"directional, little memory", kLightDirectional, full, 0, -1, 256, 2048},
        {"directional lower bound", kLightDirectional, tiny, 8, -1, 1024, 32},
        {"tiny spot", kLightSpot, tiny, 1, -1, 1024, 16},
        {"full-screen spot", kLightSpot, full, 0, -1, 1024, 2048},
        {"point", kLightPoint, full, 0, -1, 256, 512},
        {"custom 1000", kLightSpot, full, 0, 1000, 1024, 1024},
        {"custom 20000", kLightDirectional, full, 0, 20000, 1024, 16384},
        {"area", kLightRectangle, full, 0, -1, 1024, 128},
    };
    ShadowMapSettings s = settings;
    // The device limits are raised out of the way so that the function's own cap shows: 20000
    // rounds up to 32768, which these limits would allow, yet 16384 is expected.
    s.maxRenderTextureSize = 32768;
    s.maxCubeMapSize = 32768;
    for (const auto& c : cases)
    {
        s.videoMemoryMB = static_cast<float>(c.videoMB);
        EXPECT_EQ(CalculateShadowMapSize(data, c.type, c.screen, c.shift, c.custom, s), c.expected) << c.name;
    }
    // Now the device limit is the smaller one, and it wins over the 16384 expected for the same
    // request above.
    s.maxRenderTextureSize = 8192;
    EXPECT_EQ(CalculateShadowMapSize(data, kLightDirectional, full, 0, 20000, s), 8192);
    EXPECT_EQ(ShadowNextPowerOfTwo(1000), 1024);
    EXPECT_EQ(ShadowNextPowerOfTwo(1024), 1024);
}

TEST_F(ShadowMapFixture, CascadeCountsAndSplits)
{
    float distances[5], fractions[5];
    ShadowMapSettings s = settings;
    s.shadowCascades = 4;
    s.useCascadedShadowMaps = false;
    EXPECT_EQ(ComputeShadowSplits(data, kLightDirectional, s, distances, fractions), 1);
    s.useCascadedShadowMaps = true;
    ASSERT_EQ(ComputeShadowSplits(data, kLightDirectional, s, distances, fractions), 4);
    // The first split ends a fifteenth of the way from the near plane to the shadow distance: 0.3
    // + 39.7 / 15 is about 2.947.
    EXPECT_NEAR(distances[1], 0.3f + (40.0f - 0.3f) / 15.0f, 1e-4f);
    EXPECT_EQ(distances[4], 40.0f);
    s.shadowCascades = 2;
    ASSERT_EQ(ComputeShadowSplits(data, kLightDirectional, s, distances, fractions), 2);
    // With two cascades the entries past the last one still get values beyond the shadow distance:
    // 40 * 1.01 = 40.4 here, and a fraction of 1.01 * 1.01 = 1.0201 at the end. The loop below
    // needs all five entries to keep rising without ties.
    EXPECT_FLOAT_EQ(distances[3], 40.0f * 1.01f);
    EXPECT_FLOAT_EQ(fractions[4], 1.01f * 1.01f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_LT(distances[i], distances[i + 1]) << i;
        EXPECT_LT(fractions[i], fractions[i + 1]) << i;
    }
    EXPECT_EQ(ComputeShadowSplits(data, kLightSpot, s, distances, fractions), 1);
    // Two cascades sit side by side: half the height.
    SharedLightData* sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0.2f, -1, 0.3f));
    sun->m_Shadows.m_Resolution = 2;
    ShadowMapJobHeader* h = PrepareShadowMapJob(Input(sun), s);
    ASSERT_NE(h, nullptr);
    WaitShadowMapJob(*h);
    EXPECT_EQ(h->cascadeCount, 2);
    EXPECT_EQ(h->width, 2048);
    EXPECT_EQ(h->height, 1024);
    EXPECT_EQ(h->format, kShadowFormatShadowMap);
    h->Release();
    EXPECT_EQ(sun->GetRefCount(), 1);
}

// Shadow-texture coordinates of a world point under a world-to-shadow matrix.
Vector3f ShadowCoord(const Matrix4x4f& m, const Vector3f& p)
{
    // The division by w matters for the spot light's perspective matrix; an affine matrix has the
    // bottom row 0, 0, 0, 1, which makes w equal to 1. The point must not lie where w is zero.
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    return Vector3f((m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3)) / w,
                    (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3)) / w,
                    (m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3)) / w);
}

// Moves the camera by fractions of a unit and checks that the second cascade's eye stays on a grid
// of whole texels across the light's plane. Without such snapping, shadow edges shimmer as the
// camera moves.
TEST_F(ShadowMapFixture, StableCascadesMoveInWholeTexels)
{
    SharedLightData* sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0.3f, -1, 0.2f));
    ShadowMapSettings s = settings;
    s.shadowCascades = 4;
    float texel = 0.0f;
    Vector3f eyes[3];
    for (int step = 0; step < 3; ++step)
    {
        camera = shadowtest::LookAlongZ(Vector3f(0.37f * static_cast<float>(step), 3, -10 + 0.21f * static_cast<float>(step)), 60.0f, 0.3f, 200.0f, 40.0f);
        SetupShadowCullData(camera, false, nullptr, 0, nullptr, true, data, 40.0f);
        data.viewportWidth = 1000.0f;
        data.viewportHeight = 500.0f;
        ShadowMapJobHeader* h = PrepareShadowMapJob(Input(sun), s);
        ASSERT_NE(h, nullptr);
        WaitShadowMapJob(*h);
        ASSERT_EQ(h->cascadeCount, 4);
        for (int k = 0; k < 4; ++k)
            ASSERT_TRUE(h->cascades[k].valid) << k;
        const ShadowCascade& c = h->cascades[1];
        if (step == 0)
            texel = c.texelSize[0];
        // The texel size has to stay the same between steps, or the grid itself would change; a
        // thousandth of the first step's size is tolerated.
        EXPECT_NEAR(c.texelSize[0], texel, texel * 1e-3f);
        eyes[step] = c.lightToWorld.GetPosition();
        const ShadowLightAxes& axes = h->lightParameters.axes;
        // The eye's position along a light axis divided by the texel size is a count of texels:
        // 1.25 at 0.05 per texel is 25. The count may miss a whole number by 0.02.
        const float x = Dot(eyes[step], axes.right) / c.texelSize[0];
        const float y = Dot(eyes[step], axes.up) / c.texelSize[1];
        EXPECT_NEAR(x, std::round(x), 2e-2f) << step;
        EXPECT_NEAR(y, std::round(y), 2e-2f) << step;
        // A point in the first cascade's sphere lands in the first atlas cell.
        const Vector3f p(h->cascades[0].sphereCenter);
        // Four cascades share a two by two atlas, so the first cell covers 0 to 0.5 in both
        // directions.
        const Vector3f uv = ShadowCoord(h->worldToShadow[0], p);
        EXPECT_GT(uv.x, 0.0f);
        EXPECT_LT(uv.x, 0.5f);
        EXPECT_GT(uv.y, 0.0f);
        EXPECT_LT(uv.y, 0.5f);
        EXPECT_GT(uv.z, 0.0f);
        EXPECT_LT(uv.z, 1.0f);
        // Split spheres grow outward and each split ends past its start.
        for (int k = 0; k < 4; ++k)
            EXPECT_LT(h->cascades[k].startDistance, h->cascades[k].endDistance);
        EXPECT_FALSE(h->receiverSplitLists[0].empty());
        h->Release();
    }
    // An eye that never moved would pass the grid checks too, so the test also demands real
    // movement.
    EXPECT_NE(eyes[0], eyes[2]);
}

TEST_F(ShadowMapFixture, PointFacesAndSpotFrustum)
{
    SharedLightData* point = NewLight(kLightPoint, Vector3f(0, 5, 5), Vector3f(0, 0, 1));
    point->m_Shadows.m_NearPlane = 0.05f;
    point->m_Shadows.m_Type = 1;
    ShadowMapJobInput in = Input(point);
    // The patch reaches 1 unit out from the point below the light, which hangs 5 above it. A 90
    // degree face covers 5 units each way at that distance, so the side faces miss the patch; the
    // fixture's wide floor would reach into them.
    in.receivers.assign(1, AABB{Vector3f(0, -0.5f, 5), Vector3f(1, 0.5f, 1)});
    ShadowMapJobHeader* h = PrepareShadowMapJob(in, settings);
    ASSERT_NE(h, nullptr);
    WaitShadowMapJob(*h);
    EXPECT_TRUE(h->cubeMap);
    EXPECT_EQ(h->format, kShadowFormatRFloat);
    // Near max(0.05, min(0.1, 1)) = 0.1, far 101: recovered from the matrix.
    const Matrix4x4f& p = h->faceProjections[0];
    // In this matrix a = -(f + n) / (f - n) and b = -2fn / (f - n), so b / (a - 1) is the near
    // plane and b / (a + 1) the far one. With 0.1 and 101, a is about -1.00198 and b about
    // -0.2002. The far value divides by a number close to zero, so it gets a wider tolerance.
    const float a = p.Get(2, 2), b = p.Get(2, 3);
    EXPECT_NEAR(b / (a - 1.0f), 0.1f, 1e-4f);
    EXPECT_NEAR(b / (a + 1.0f), 101.0f, 0.05f);
    // A patch of floor below the light is seen by the -y face only.
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(h->receiverSplitLists[f].size(), f == 3 ? 1u : 0u) << f;
    h->Release();

    SharedLightData* spot = NewLight(kLightSpot, Vector3f(0, 10, 20), Vector3f(0, -1, 0));
    spot->m_Range = 30.0f;
    spot->m_SpotCotangent = 1.0f;
    h = PrepareShadowMapJob(Input(spot), settings);
    ASSERT_NE(h, nullptr);
    WaitShadowMapJob(*h);
    EXPECT_FALSE(h->cubeMap);
    // The point straight below the spot maps to the middle of its map.
    const Vector3f uv = ShadowCoord(h->spotWorldToShadow, Vector3f(0, 0, 20));
    // A point on the light's axis projects to the centre, and shadow coordinates run from 0 to 1,
    // so it lands at 0.5.
    EXPECT_NEAR(uv.x, 0.5f, 1e-4f);
    EXPECT_NEAR(uv.y, 0.5f, 1e-4f);
    EXPECT_GT(uv.z, 0.0f);
    EXPECT_LT(uv.z, 1.0f);
    h->Release();
}
} // namespace

#include <algorithm>

#include "Runtime/Camera/ShadowCasterDraw.h"

namespace
{
// The variants differ from plain in one field each, apart from the two-sided one. Keys are sorted
// as whole integers, so their order shows which field outranks which.
TEST(ShadowCasterDraw, KeysSortTwoSidedLastAndBreakBatchesByCause)
{
    ShadowCasterKeyInput plain;
    plain.materialId = 7;
    plain.meshId = 3;
    plain.subMesh = 1;
    plain.depth = 0.5f;
    ShadowCasterKeyInput nearer = plain;
    nearer.depth = 0.25f;
    ShadowCasterKeyInput mirrored = plain;
    mirrored.negativeScale = true;
    ShadowCasterKeyInput twoSided = plain;
    twoSided.twoSided = true;
    // A lower material id would sort first by itself, so ending up last proves that the two-sided
    // flag outranks the material.
    twoSided.materialId = 1;
    ShadowCasterKeyInput otherMaterial = plain;
    otherMaterial.materialId = 8;
    ShadowCasterKeyInput otherMesh = plain;
    otherMesh.meshId = 4;

    std::vector<uint64_t> keys = {ShadowCasterSortKey(twoSided), ShadowCasterSortKey(plain), ShadowCasterSortKey(otherMaterial),
                                  ShadowCasterSortKey(mirrored), ShadowCasterSortKey(nearer)};
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys.back(), ShadowCasterSortKey(twoSided)) << "two-sided casters draw last";
    EXPECT_EQ(keys[0], ShadowCasterSortKey(nearer)) << "then by depth within a batch";

    EXPECT_EQ(ShadowCasterBatchBreak(ShadowCasterSortKey(plain), ShadowCasterSortKey(nearer)), kShadowBatchJoin);
    EXPECT_EQ(ShadowCasterBatchBreak(ShadowCasterSortKey(plain), ShadowCasterSortKey(mirrored)), kShadowBatchBreakNegativeScale);
    EXPECT_EQ(ShadowCasterBatchBreak(ShadowCasterSortKey(plain), ShadowCasterSortKey(otherMaterial)), kShadowBatchBreakMaterial);
    // This pair differs in material as well, and the two-sided cause is the one reported.
    EXPECT_EQ(ShadowCasterBatchBreak(ShadowCasterSortKey(plain), ShadowCasterSortKey(twoSided)), kShadowBatchBreakTwoSided);
    // Another mesh is not a break by key: the batch renderer decides.
    EXPECT_EQ(ShadowCasterBatchBreak(ShadowCasterSortKey(plain), ShadowCasterSortKey(otherMesh)), kShadowBatchJoin);
    EXPECT_EQ(ShadowCasterBatchBreak(0, 1ull << 62), kShadowBatchBreakState);

    // Statically batched nodes carry their first sub-mesh instead of depth.
    ShadowCasterKeyInput batched = plain;
    batched.staticBatched = true;
    batched.firstBatchedSubMesh = 0x1234;
    // The low 24 bits hold the sub-mesh number here; the depth of 0.5 copied from plain leaves no
    // trace in them.
    EXPECT_EQ(ShadowCasterSortKey(batched) & 0xFFFFFFu, 0x1234u);
}

TEST(ShadowCasterDraw, DepthOfTheBoundsCentre)
{
    Matrix4x4f projection, view, clip;
    projection.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    // The projection looks along negative z, so the view flips z and puts points with positive z
    // in front of the camera.
    view.SetScale(Vector3f(1, 1, -1));
    MultiplyMatrices4x4(&projection, &view, &clip);
    // At 0.5 the point is closer than the near plane at 1, and the depth is held at exactly 0
    // instead of going negative.
    EXPECT_EQ(ShadowCasterDepth(clip, Vector3f(0, 0, 0.5f)), 0.0f) << "in front of the near plane";
    EXPECT_NEAR(ShadowCasterDepth(clip, Vector3f(0, 0, 100.0f)), 1.0f, 1e-4f);
    const float mid = ShadowCasterDepth(clip, Vector3f(0, 0, 10.0f));
    EXPECT_GT(mid, 0.0f);
    EXPECT_LT(mid, 1.0f);
}
} // namespace

#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
// The visibility callbacks are registered as plain functions without a user pointer, so this
// static leads them to the running test's vector. While it is null, calls are ignored.
std::vector<BaseRenderer*>* s_ShadowVisibleSeen = nullptr;
void RecordShadowVisible(BaseRenderer* r, bool visible)
{
    if (s_ShadowVisibleSeen != nullptr && visible)
        s_ShadowVisibleSeen->push_back(r);
}

// A sun over the caster scene, its casters culled for the camera.
struct ShadowCasterVisibility : ::testing::Test
{
    ShadowCasterVisibility()
    {
        SetupShadowCullData(camera, false, nullptr, 0, nullptr, true, data, 60.0f);
        data.viewportWidth = 640.0f;
        data.viewportHeight = 480.0f;
        // The group points into the scene's own arrays, so the scene has to outlive the culling
        // and keep its arrays unchanged.
        groups[0].source = SceneNodeSource{scene.bounds.data(), scene.nodes.data(), static_cast<int32_t>(scene.nodes.size())};
        sceneParameters.sceneMask = kDefaultSceneCullingMask;
        ShadowCasterCullingInput input;
        input.cullData = &data;
        input.groups = groups;
        input.sceneParameters = &sceneParameters;
        sun = ZERUZ_NEW(SharedLightData, kMemTempJobAlloc, kMemTempJobAlloc);
        sun->m_Type = kLightDirectional;
        sun->m_Shadows.m_Type = 2;
        sun->m_CullingMask.m_Bits = ~0u;
        sun->m_LocalToWorld.SetPositionAndAxes(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0));
        culled.light = sun;
        CullShadowCastersForLights(input, &culled, 1);
        WaitShadowCasterCulling(culled);
    }
    ~ShadowCasterVisibility() override
    {
        // The culling results go first, because culled still points at the sun.
        ReleaseShadowCasterCulling(culled);
        sun->Release();
    }
    const CameraCullingParameters camera = shadowtest::LookAlongZ(Vector3f(0, 2, -30), 60.0f, 0.3f, 150.0f, 60.0f);
    ShadowCullData data;
    const shadowtest::CasterScene scene{9, 2000};
    SceneNodeGroup groups[kSceneListCount];
    CullingParameters sceneParameters;
    SharedLightData* sun = nullptr;
    ShadowCasterCullingLight culled;
};

TEST_F(ShadowCasterVisibility, CastersOfTypesWithCallbacksAreToldTheyAreVisible)
{
    ASSERT_GT(culled.visible[0].size, 0);
    std::vector<BaseRenderer*> seen;
    s_ShadowVisibleSeen = &seen;
    // No callbacks of the renderers' type: nothing is gathered.
    GetEngineCallbackRegistry().rendererVisibility[1].Register(&RecordShadowVisible);
    InvokeShadowCasterVisibilityCallbacks(culled, groups);
    EXPECT_TRUE(seen.empty());
    GetEngineCallbackRegistry().rendererVisibility[0].Register(&RecordShadowVisible);
    InvokeShadowCasterVisibilityCallbacks(culled, groups);
    // Both callbacks and the static pointer are taken down before the assertions, since a failed
    // ASSERT returns at once and would leave the registry calling into a vector that no longer
    // exists.
    GetEngineCallbackRegistry().rendererVisibility[0].Unregister(&RecordShadowVisible);
    GetEngineCallbackRegistry().rendererVisibility[1].Unregister(&RecordShadowVisible);
    s_ShadowVisibleSeen = nullptr;
    ASSERT_EQ(seen.size(), static_cast<size_t>(culled.visible[0].size));
    for (int32_t i = 0; i < culled.visible[0].size; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], scene.nodes[static_cast<size_t>(culled.visible[0].indices[i])].renderer);
}

// What the scene hears when a light's casters are gathered: the caster lists
// over the camera's node sources, as after the camera's own culling.
struct CullingFinishedSeen
{
    int calls = 0;
    std::vector<int32_t> staticIndices;
    const RendererSceneNode* staticNodes = nullptr;
};
// The user pointer arrives as const; casting that away is valid because the test's own object is
// not const.
void RecordCullingFinished(const void* user, const void* lists, const void* sources)
{
    auto* seen = static_cast<CullingFinishedSeen*>(const_cast<void*>(user));
    const auto* l = static_cast<const VisibleNodeList*>(lists);
    ++seen->calls;
    seen->staticIndices.assign(l[0].indices, l[0].indices + l[0].count);
    seen->staticNodes = static_cast<const SceneNodeSource*>(sources)[0].nodes;
}

TEST_F(ShadowCasterVisibility, PreparingAShadowMapTellsTheSceneItsCastersWereCulled)
{
    CullingFinishedSeen seen;
    GetEngineCallbackRegistry().cullingFinished.Register(nullptr, &RecordCullingFinished, &seen);
    ShadowMapJobInput in;
    in.cullData = &data;
    in.light = sun;
    in.casterCulling = &culled;
    in.groups = groups;
    in.receiverBounds = MinMaxAABB(Vector3f(-20, -1, -20), Vector3f(20, 0, 40));
    in.receivers.push_back(AABB{Vector3f(0, -0.5f, 10), Vector3f(20, 0.5f, 30)});
    ShadowMapSettings settings;
    ShadowMapJobHeader* h = PrepareShadowMapJob(in, settings);
    // Unregistering names the same function and user pointer as registering, and comes before the
    // assertion so that a failure leaves no pointer to seen behind.
    GetEngineCallbackRegistry().cullingFinished.Unregister(&RecordCullingFinished, &seen);
    ASSERT_NE(h, nullptr);
    WaitShadowMapJob(*h);
    h->Release();

    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.staticNodes, scene.nodes.data());
    ASSERT_GT(culled.visible[0].size, 0);
    EXPECT_EQ(seen.staticIndices, std::vector<int32_t>(culled.visible[0].indices, culled.visible[0].indices + culled.visible[0].size));
}
} // namespace
