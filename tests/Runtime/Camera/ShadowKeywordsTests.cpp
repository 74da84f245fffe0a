// The shadow keywords and receiver values the render loops set, the device
// and quality checks, and the screen-space collection's filter choice and
// disabled-setting warning.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Camera/BillboardCameraParams.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowKeywords.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "tests/Runtime/Camera/CullingTestSupport.h"

namespace
{
// Sorted names make the comparison independent of the order in which keywords were enabled, so an
// expected list must be sorted too.
std::vector<core::string> KeywordNames(const ShaderKeywordSet& set)
{
    std::vector<core::string> names;
    set.GetSortedNames(names);
    return names;
}

// SHADOWS_SOFT needs both shadowType 2 and the soft flag: row two lacks the first, row three the
// second. Projection 1 appears in four rows, but split spheres are expected just in the one that
// also uses the screen path.
TEST(ShadowKeywords, LightKeywordsByTypeAndMode)
{
    const struct
    {
        int lightType, shadowType, projection;
        bool screen, soft;
        std::vector<core::string> expected;
    } cases[] = {
        {1, 2, 1, true, true, {"SHADOWS_SCREEN", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES"}},
        {1, 1, 0, false, true, {"SHADOWS_DEPTH"}},
        {0, 2, 1, false, false, {"SHADOWS_DEPTH"}},
        {0, 2, 1, false, true, {"SHADOWS_DEPTH", "SHADOWS_SOFT"}},
        {2, 1, 1, false, true, {"SHADOWS_CUBE"}},
    };
    for (const auto& c : cases)
    {
        ShaderKeywordSet set;
        // Leftovers of an earlier light are replaced.
        ParseShaderKeywordString("SHADOWS_CUBE SHADOWS_SOFT SHADOWS_SPLIT_SPHERES FOG_LINEAR", set);
        SetLightShadowKeywords(set, c.lightType, c.shadowType, c.projection, c.screen, c.soft);
        std::vector<core::string> expected = c.expected;
        // FOG_LINEAR is no shadow keyword, so it has to survive both the set and the clear call.
        expected.push_back("FOG_LINEAR");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(KeywordNames(set), expected) << c.lightType << " " << c.shadowType;
        ClearShadowKeywords(set);
        EXPECT_EQ(KeywordNames(set), std::vector<core::string>{"FOG_LINEAR"});
    }
}

// Five split distances describe four cascades: the near vector takes entries 0 to 3 and the far
// vector entries 1 to 4, so neighbours share a boundary.
TEST(ShadowKeywords, CascadeReceiverValues)
{
    Matrix4x4f m[4];
    // Each cascade gets a different x scale, 1, 1/2, 1/3 and 1/4. The stored cascade scale is the
    // first cascade's scale divided by the cascade's own, hence 1 / (1/4) = 4 for the last.
    for (int i = 0; i < 4; ++i)
        m[i].SetScale(Vector3f(1.0f / static_cast<float>(i + 1), 1, 1));
    const float splits[5] = {0.3f, 5, 12, 25, 40};
    const float spheres[4][4] = {{0, 0, 1, 4}, {0, 0, 2, 9}, {0, 0, 3, 16}, {0, 0, 4, 25}};
    // The property name table is shared by the process, so it is set up and torn down here just
    // when nobody had set it up before.
    const bool named = ArePropertyNamesInitialized();
    if (!named)
        InitPropertyNames();
    BuiltinValueStore store;
    ShaderKeywordSet set;
    SetCascadedShadowReceiverParams(m, 4, splits, spheres, set, store);
    int near = -1, far = -1, radii = -1, scales = -1, w2 = -1;
    ASSERT_TRUE(FindBuiltinVectorName("_LightSplitsNear", &near));
    ASSERT_TRUE(FindBuiltinVectorName("_LightSplitsFar", &far));
    ASSERT_TRUE(FindBuiltinVectorName("zeruz_ShadowSplitSqRadii", &radii));
    ASSERT_TRUE(FindBuiltinVectorName("zeruz_ShadowCascadeScales", &scales));
    ASSERT_TRUE(FindBuiltinMatrixName("zeruz_WorldToShadow2", &w2));
    EXPECT_EQ(store.GetVector(near).x, 0.3f);
    EXPECT_EQ(store.GetVector(near).w, 25.0f);
    EXPECT_EQ(store.GetVector(far).x, 5.0f);
    EXPECT_EQ(store.GetVector(far).w, 40.0f);
    // The fourth number of each sphere is already the squared radius and is copied as it is: 16
    // for the third cascade.
    EXPECT_EQ(store.GetVector(radii).z, 16.0f);
    EXPECT_EQ(store.GetVector(scales).x, 1.0f);
    EXPECT_NEAR(store.GetVector(scales).w, 4.0f, 1e-4f);
    EXPECT_EQ(store.GetMatrix(w2).Get(0, 0), 1.0f / 3.0f);
    // The value is 1 after several vectors and matrices were written, so it does not count single
    // values.
    EXPECT_EQ(store.changed, 1);
    EXPECT_FALSE(set.IsEnabled(CreateShaderKeyword("SHADOWS_SINGLE_CASCADE")));
    // One cascade enables the keyword and the following call with two disables it again. Without
    // that second step a set reused between lights would keep a stale keyword.
    SetCascadedShadowReceiverParams(m, 1, splits, spheres, set, store);
    EXPECT_TRUE(set.IsEnabled(CreateShaderKeyword("SHADOWS_SINGLE_CASCADE")));
    SetCascadedShadowReceiverParams(m, 2, splits, spheres, set, store);
    EXPECT_FALSE(set.IsEnabled(CreateShaderKeyword("SHADOWS_SINGLE_CASCADE")));
    if (!named)
        CleanupPropertyNames();
}

// Shadows need a non-zero quality value, and a positive distance when the last argument is true;
// with false a distance of zero is accepted. Soft shadows ask for more: quality 2 and a positive
// distance.
TEST(ShadowKeywords, AvailabilityAndSoftShadows)
{
    ShadowDeviceSupport device;
    EXPECT_TRUE(ShadowsAvailable(device, 2, 50.0f, true));
    EXPECT_FALSE(ShadowsAvailable(device, 0, 50.0f, true));
    EXPECT_FALSE(ShadowsAvailable(device, 1, 0.0f, true));
    EXPECT_TRUE(ShadowsAvailable(device, 1, 0.0f, false));
    EXPECT_TRUE(SoftShadowsAllowed(device, 2, 10.0f));
    EXPECT_FALSE(SoftShadowsAllowed(device, 1, 10.0f));
    EXPECT_FALSE(SoftShadowsAllowed(device, 2, 0.0f));
    // The device changes add up from here on. Restricting it turns off soft shadows, and the
    // checks after the next change run with both settings in place.
    device.restricted = true;
    EXPECT_FALSE(SoftShadowsAllowed(device, 2, 10.0f));
    device.shadowSamplers = false;
    EXPECT_FALSE(ShadowsAvailable(device, 2, 50.0f, true));
    EXPECT_FALSE(ScreenSpaceShadowsSupported(device));
}

// A non-affine projection asks for the pass variant that inverts the projection in the pixel
// shader. The soft one names the plain soft pass as its fallback.
TEST(ScreenSpaceShadows, FilterPassChoice)
{
    Matrix4x4f perspective, ortho;
    perspective.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    ortho.SetOrtho(-5, 5, -5, 5, 0.3f, 100.0f);
    EXPECT_TRUE(IsProjectionNonAffine(perspective));
    EXPECT_FALSE(IsProjectionNonAffine(ortho));
    ScreenSpaceShadowFilter f = ChooseScreenSpaceShadowFilter(true, false);
    EXPECT_STREQ(f.wanted, "PCF_SOFT");
    EXPECT_EQ(f.fallback, nullptr);
    f = ChooseScreenSpaceShadowFilter(true, true);
    EXPECT_STREQ(f.wanted, "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS");
    EXPECT_STREQ(f.fallback, "PCF_SOFT");
    f = ChooseScreenSpaceShadowFilter(false, true);
    EXPECT_STREQ(f.wanted, "HardShadow_FORCE_INV_PROJECTION_IN_PS");
    // An orthographic camera with hard shadows draws with pass 0.
    f = ChooseScreenSpaceShadowFilter(false, IsProjectionNonAffine(ortho));
    // A null name means that no pass is looked up by name, so the default one is used. It is
    // compared as a pointer because there is no string to compare.
    EXPECT_EQ(f.wanted, nullptr);
}

// The collection quad's corner rays reach the far distance straight ahead:
// through the frustum's corners for a perspective view, over the view's
// rectangle for an orthographic one; corners (0, 0), (1, 0), (1, 1), (0, 1).
TEST(ScreenSpaceShadows, CornerRaysOfPerspectiveAndOrthographicViews)
{
    Matrix4x4f perspective, ortho;
    perspective.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    ortho.SetOrtho(-10, 10, -5, 5, 0.3f, 1000.0f);
    // Half the height of a 60-degree view at distance 50: tan(30 degrees) * 50, about 28.9. The
    // half width is 1.5 times that, about 43.3.
    const float t = std::tan(30.0f * 3.14159265f / 180.0f) * 50.0f;
    const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
    float rays[4][3];
    // The length comes from the distance passed in, 50, and not from the projection's far plane at
    // 1000. Straight ahead is positive z in these rays.
    ComputeScreenSpaceShadowRays(perspective, 50.0f, rays);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(rays[i][0], sx[i] * t * 1.5f, 1e-3f) << i;
        EXPECT_NEAR(rays[i][1], sy[i] * t, 1e-3f) << i;
        EXPECT_NEAR(rays[i][2], 50.0f, 1e-3f) << i;
    }
    // In the orthographic view x and y are the half sizes 10 and 5 whatever the distance is; z
    // alone follows the distance.
    ComputeScreenSpaceShadowRays(ortho, 50.0f, rays);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(rays[i][0], sx[i] * 10.0f, 1e-3f) << i;
        EXPECT_NEAR(rays[i][1], sy[i] * 5.0f, 1e-3f) << i;
        EXPECT_NEAR(rays[i][2], 50.0f, 1e-3f) << i;
    }
}

TEST(ScreenSpaceShadows, DisabledSettingWarnsOnce)
{
    // An earlier case or repeat in this process may have been warned already.
    ForgetScreenSpaceShadowsWarning();
    // Must exist before the first check, since it has to see the one message that is logged.
    culltest::LogCapture log;
    EXPECT_TRUE(CheckScreenSpaceShadowsEnabled(1, true));
    // Ten failing checks, five for each of the two reasons, must share a single message. The
    // warning is therefore remembered across calls and across reasons, and does not repeat per
    // frame.
    for (int frame = 0; frame < 5; ++frame)
    {
        EXPECT_FALSE(CheckScreenSpaceShadowsEnabled(0, true));
        EXPECT_FALSE(CheckScreenSpaceShadowsEnabled(1, false));
    }
    EXPECT_EQ(log.Count("Screenspace cascaded shadow map support is disabled in graphics settings"), 1u);
}
} // namespace

namespace
{
// Sets up the property names for one test and releases them at the end, but leaves them alone if
// they already existed. Declare it before any store in a test: locals are destroyed in reverse
// order, so the names outlast the stores.
struct PropertyNamesScope
{
    PropertyNamesScope() : owned(!ArePropertyNamesInitialized())
    {
        if (owned)
            InitPropertyNames();
    }
    ~PropertyNamesScope()
    {
        if (owned)
            CleanupPropertyNames();
    }
    // Records the state from before the constructor's own setup. Reading the state again in the
    // destructor would always find the names initialized and release a table that belongs to
    // someone else.
    bool owned;
};

// Uses EXPECT because a fatal gtest assertion cannot be used in a function that returns a value.
// An unknown name therefore fails the test and yields a zero vector, without indexing the store
// with -1.
ShaderVector4f BillboardValue(const BuiltinValueStore& store, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorName(name, &index)) << name;
    return index >= 0 ? store.GetVector(index) : ShaderVector4f{};
}

// For a third row f the expected tangent is f x up, that is (-f.z, 0, f.x), and the angle is
// atan2(f.z, f.x) brought into 0..2 pi. For f = (0, 0, -1) this gives (1, 0, 0) and -pi/2 + 2 pi =
// 4.712389.
TEST(BillboardCameraParams, AnglesTangentsAndTheStraightDownView)
{
    PropertyNamesScope names;
    const struct
    {
        Vector3f viewForward;  // the view's third row points backwards
        float angle;
        Vector3f tangent;
    } cases[] = {
        {Vector3f(1, 0, 0), 0.0f, Vector3f(0, 0, 1)},
        {Vector3f(0, 0, 1), 1.5707964f, Vector3f(-1, 0, 0)},
        {Vector3f(0, 0, -1), 4.712389f, Vector3f(1, 0, 0)},
    };
    for (const auto& c : cases)
    {
        Matrix4x4f view;
        view.SetIdentity();
        view.Get(2, 0) = c.viewForward.x;
        view.Get(2, 1) = c.viewForward.y;
        view.Get(2, 2) = c.viewForward.z;
        BuiltinValueStore store;
        ShaderKeywordSet keywords;
        // The angle is both returned and stored in w of the camera parameters, so the two are
        // checked against the same number.
        EXPECT_NEAR(SetBillboardCameraParams(keywords, store, true, view, Vector3f(1, 2, 3)), c.angle, 1e-5f);
        const ShaderVector4f t = BillboardValue(store, "zeruz_BillboardTangent");
        EXPECT_NEAR(t.x, c.tangent.x, 1e-6f);
        EXPECT_NEAR(t.z, c.tangent.z, 1e-6f);
        EXPECT_NEAR(BillboardValue(store, "zeruz_BillboardCameraParams").w, c.angle, 1e-5f);
        EXPECT_TRUE(keywords.IsEnabled(CreateShaderKeyword("BILLBOARD_FACE_CAMERA_POS")));
    }
    // Straight down: the third row is parallel to up, the first row is used.
    Matrix4x4f down;
    down.SetIdentity();
    // The 2 marks the first row: finding it unchanged in the tangent shows that the row was used
    // and not normalized. The two lines below make the third row (0, 1, 0), whose cross product
    // with up is zero.
    down.Get(0, 0) = 2.0f;
    down.Get(2, 1) = 1.0f;
    down.Get(2, 2) = 0.0f;
    BuiltinValueStore store;
    ShaderKeywordSet keywords;
    SetBillboardCameraParams(keywords, store, false, down, Vector3f(0, 0, 0));
    EXPECT_EQ(BillboardValue(store, "zeruz_BillboardTangent").x, 2.0f);
    EXPECT_FALSE(keywords.IsEnabled(CreateShaderKeyword("BILLBOARD_FACE_CAMERA_POS")));
}

// Restore receives nothing but the saved record, so the record must lead back to the keyword set
// and the store it was saved from. Both have to outlive it.
TEST(BillboardCameraParams, ShadowViewsAreRestoredOnlyWhenChanged)
{
    PropertyNamesScope names;
    BuiltinValueStore store;
    ShaderKeywordSet keywords;
    Matrix4x4f camera;
    camera.SetIdentity();
    SetBillboardCameraParams(keywords, store, true, camera, Vector3f(5, 6, 7));
    const ShaderVector4f before = BillboardValue(store, "zeruz_BillboardCameraParams");

    SavedBillboardCameraParams saved;
    SaveBillboardCameraParams(saved, keywords, store);
    // Cleared so that the check below sees writes made by the restore alone.
    store.changed = 0;
    RestoreBillboardCameraParams(saved);
    EXPECT_EQ(store.changed, 0) << "an unchanged record writes nothing";

    Matrix4x4f light;
    light.SetIdentity();
    light.Get(2, 0) = 1.0f;
    light.Get(2, 2) = 0.0f;
    // Going through the record marks it as changed, which is what makes the second restore write.
    // The light's third row (1, 0, 0) gives angle 0 where the camera had pi/2, and the position's
    // x goes from 5 to 0, so both compared components really differ before the restore.
    ChangeBillboardCameraParams(saved, false, light, Vector3f(0, 0, 0));
    EXPECT_FALSE(keywords.IsEnabled(CreateShaderKeyword("BILLBOARD_FACE_CAMERA_POS")));
    EXPECT_EQ(BillboardValue(store, "zeruz_BillboardCameraParams").x, 0.0f);
    RestoreBillboardCameraParams(saved);
    const ShaderVector4f after = BillboardValue(store, "zeruz_BillboardCameraParams");
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.w, before.w);
    EXPECT_TRUE(keywords.IsEnabled(CreateShaderKeyword("BILLBOARD_FACE_CAMERA_POS")));
}
} // namespace

#include "Runtime/Camera/ForwardShadows.h"

namespace
{
// Records are kept per light: the second call for the sun enlarges its box to the union of a and
// b, from (0, -2, 0) to (5, 1, 4), and adds no record. The near point light starts at depth 30 -
// 15 = 15, within the shadow distance, and gets its own.
TEST(ForwardShadows, ReceiverBoundsGrowPerLightAndFarLightsGetNoRecord)
{
    // Camera at the origin looking along +z.
    Matrix4x4f worldToCamera;
    worldToCamera.SetScale(Vector3f(1, 1, -1));
    ActiveLight sun, nearPoint, farPoint;
    sun.type = kLightDirectional;
    nearPoint.type = kLightPoint;
    nearPoint.position = Vector3f(0, 0, 30);
    nearPoint.range = 15.0f;
    farPoint.type = kLightPoint;
    farPoint.position = Vector3f(0, 0, 80);
    farPoint.range = 15.0f;
    std::vector<ForwardShadowedLight> records;
    const MinMaxAABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), b(Vector3f(4, -2, 3), Vector3f(5, 0, 4));
    AddShadowReceiverBounds(records, a, sun, worldToCamera, 50.0f);
    AddShadowReceiverBounds(records, b, sun, worldToCamera, 50.0f);
    AddShadowReceiverBounds(records, a, nearPoint, worldToCamera, 50.0f);
    // 80 - 15 = 65 beyond a shadow distance of 50.
    AddShadowReceiverBounds(records, a, farPoint, worldToCamera, 50.0f);
    ASSERT_EQ(records.size(), 2u);
    // A record refers to its light by address, so the lights must stay in place for as long as the
    // records are used.
    EXPECT_EQ(records[0].light, &sun);
    EXPECT_EQ(records[0].receiverBounds.min, Vector3f(0, -2, 0));
    EXPECT_EQ(records[0].receiverBounds.max, Vector3f(5, 1, 4));
    EXPECT_EQ(records[1].light, &nearPoint);
}

TEST(ForwardShadows, ReceiverValuesOfAPointLight)
{
    PropertyNamesScope names;
    BuiltinValueStore store;
    ShadowReceiverValues v;
    v.lightType = kLightPoint;
    v.position = Vector3f(1, 2, 3);
    v.range = 100.0f;
    v.shadowNearPlane = 0.05f;
    v.shadowBias = 0.02f;
    v.shadowStrength = 0.8f;
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 2, 2));
    // The map's width and height are still unset, so the call reports failure and must leave the
    // store untouched. The same values succeed once a size is given.
    EXPECT_FALSE(SetupShadowReceiverParams(v, m, store)) << "no shadow map";
    EXPECT_EQ(store.changed, 0);
    v.shadowMapWidth = 512;
    v.shadowMapHeight = 256;
    ASSERT_TRUE(SetupShadowReceiverParams(v, m, store));
    int range = -1, projection = -1, offsets = -1, data = -1, w2s = -1;
    ASSERT_TRUE(FindBuiltinVectorName("_LightPositionRange", &range));
    ASSERT_TRUE(FindBuiltinVectorName("_LightProjectionParams", &projection));
    ASSERT_TRUE(FindBuiltinVectorName("_ShadowOffsets3", &offsets));
    ASSERT_TRUE(FindBuiltinVectorName("_LightShadowData", &data));
    ASSERT_TRUE(FindBuiltinMatrixName("zeruz_WorldToShadow0", &w2s));
    // The fourth component is the reciprocal of the range, 1 / 100, beside the position.
    EXPECT_FLOAT_EQ(store.GetVector(range).w, 0.01f);
    // Near 0.1, far 101.
    EXPECT_NEAR(store.GetVector(projection).x, 101.0f / (0.1f - 101.0f), 1e-5f);
    // With near 0.1 and far 101 the pair is about -1.001 and -0.1001: far / (near - far) and far *
    // near / (near - far). The bias follows unchanged in z.
    EXPECT_NEAR(store.GetVector(projection).y, 101.0f * 0.1f / (0.1f - 101.0f), 1e-5f);
    EXPECT_FLOAT_EQ(store.GetVector(projection).z, 0.02f);
    // Offsets are half a texel, computed separately for each axis because the map is 512 by 256.
    EXPECT_FLOAT_EQ(store.GetVector(offsets).x, 0.5f / 512.0f);
    EXPECT_FLOAT_EQ(store.GetVector(offsets).y, 0.5f / 256.0f);
    // The stored value is how much light remains in full shadow, 1 - 0.8, and not the strength
    // itself.
    EXPECT_NEAR(store.GetVector(data).x, 0.2f, 1e-6f);
    EXPECT_EQ(store.GetMatrix(w2s).Get(0, 0), 2.0f);
}

// A deferred light's fade: a light mixing baked lighting hands the camera's
// fade to the lightmap and keeps its realtime shadow unfaded; any other
// light fades its realtime shadow.  Camera far 1000, shadow and fade
// distance 40: fade (0, 25, 1 / 8, -(40 - 8) / 8).
TEST(ForwardShadows, DeferredLightFadeFollowsTheLightsMixedLighting)
{
    PropertyNamesScope names;
    struct Case
    {
        int mixed;
        ShaderVector4f lightmapFade, shadowData;
    };
    // The y value is 1000 / 40 = 25 in both vectors and in every row; what moves between them is
    // the slope and offset pair. Mixed values 1 and 2 expect the same result.
    const Case cases[] = {
        {0, {0, 25, 0, 0}, {0.25f, 25, 0.125f, -4}},
        {1, {0, 25, 0.125f, -4}, {0.25f, 25, 0, 0}},
        {2, {0, 25, 0.125f, -4}, {0.25f, 25, 0, 0}},
    };
    int fade = -1, data = -1;
    ASSERT_TRUE(FindBuiltinVectorName("zeruz_LightmapFade", &fade));
    ASSERT_TRUE(FindBuiltinVectorName("_LightShadowData", &data));
    for (const Case& c : cases)
    {
        BuiltinValueStore store;
        ShadowReceiverValues v;
        v.shadowStrength = 0.75f;
        v.cameraFar = 1000.0f;
        v.shadowDistance = v.fadeDistance = 40.0f;
        WriteDeferredLightFade(v, c.mixed, store);
        EXPECT_EQ(store.changed, 1);
        const ShaderVector4f f = store.GetVector(fade), d = store.GetVector(data);
        // Compared exactly, which works because 0.25, 25, 0.125 and -4 have exact float
        // representations. Different inputs may need a tolerance. Comparing whole vectors shows
        // all four components when a case fails.
        EXPECT_EQ((std::vector<float>{f.x, f.y, f.z, f.w}), (std::vector<float>{c.lightmapFade.x, c.lightmapFade.y, c.lightmapFade.z, c.lightmapFade.w}))
            << "mixed " << c.mixed;
        EXPECT_EQ((std::vector<float>{d.x, d.y, d.z, d.w}), (std::vector<float>{c.shadowData.x, c.shadowData.y, c.shadowData.z, c.shadowData.w}))
            << "mixed " << c.mixed;
    }
}
} // namespace
