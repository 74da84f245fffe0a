// A camera's culling parameters from a real camera object: what a viewport
// that cannot render leaves alone, the frustum planes the range tests get,
// the shadow matrix of an oblique projection and the quality level's shadow
// flag and distance.
#include "tests/Runtime/Camera/CameraTestSupport.h"

#include <cstring>
#include <string>
#include <thread>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/CullingTests.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Math/VectorMathKernels.h"

namespace camtest
{
namespace
{
[[maybe_unused]] testing::Environment* const s_CullingParamsEnvironment = testing::AddGlobalTestEnvironment(new Environment);

// Gives each test its own camera and its own quality settings, installed as the global manager.
// Tests change level 0 directly and then recompute the parameters.
class CullingParametersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Camera = MakeCamera("Culler");
        m_Quality = static_cast<QualitySettings*>(CreateQualitySettings(kMemBaseObject, kCreateObjectDefault));
        // One level is enough, and the current index must refer to an existing entry.
        m_Quality->m_QualitySettings.resize(1);
        m_Quality->m_CurrentQuality = 0;
        SetManagerPtrInContext(kQualitySettings, m_Quality);
    }
    void TearDown() override
    {
        // The manager slot is cleared before the object is destroyed, so the context never holds a
        // dangling pointer.
        SetManagerPtrInContext(kQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
        DestroyObject(m_Camera.go);
    }
    CameraObject m_Camera;
    QualitySettings* m_Quality = nullptr;
};

TEST_F(CullingParametersTest, ViewportsThatCannotRenderLeaveTheRecordUntouched)
{
    // In turn: no width, a height that is almost zero, a rectangle starting at the right edge, and
    // one that ends at x = -1, left of the screen.
    const CameraRectField rects[] = {{0, 0, 0, 1}, {0, 0, 1, 0.000005f}, {1.0f, 0, 0.5f, 1}, {-2, 0, 1, 1}};
    for (const CameraRectField& r : rects)
    {
        m_Camera.camera->SetNormalizedViewportRect(r);
        CameraCullingParameters out;
        // Arbitrary marker values. If they survive, the failing call returned before writing to
        // these fields of the record.
        out.cullingFlags = 0xABCD;
        out.stereoMarker = 5.0f;
        EXPECT_FALSE(CalculateCameraCullingParameters(*m_Camera.camera, false, out)) << r.x << " " << r.width << " " << r.height;
        EXPECT_EQ(out.cullingFlags, 0xABCDu);
        EXPECT_EQ(out.stereoMarker, 5.0f);
    }
}

TEST_F(CullingParametersTest, PlainCameraCullsWhatItsFrustumMisses)
{
    Camera& cam = *m_Camera.camera;
    Transform* t = m_Camera.go->QueryComponent<Transform>();
    // With the camera at z = -10 looking down +z, the near and far clips put the visible depth
    // between z = -9.5 and z = 90.
    t->SetPosition(Vector3f(0, 0, -10));
    cam.SetNear(0.5f);
    cam.SetFar(100.0f);
    cam.SetCullingMask(0x5u);
    CameraCullingParameters cp;
    ASSERT_TRUE(CalculateCameraCullingParameters(cam, false, cp));
    EXPECT_EQ(cp.cullingFlags & 0x0Cu, 0x0Cu);
    EXPECT_EQ(cp.sceneMask, kDefaultSceneCullingMask);
    EXPECT_EQ(cp.cullingMask, 0x5u);
    EXPECT_EQ(cp.stereoMarker, -1.0f);
    EXPECT_EQ(cp.cameraInstanceId, cam.GetInstanceID());
    EXPECT_NEAR(cp.viewDirection.z, 1.0f, 1e-5f);
    EXPECT_NEAR(cp.forward.z, 1.0f, 1e-5f);
    EXPECT_NEAR(cp.right.x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(cp.nearPlane, 0.5f);
    EXPECT_FLOAT_EQ(cp.farPlane, 100.0f);
    EXPECT_FALSE(cp.offCentreProjection);
    // A plain perspective culls shadows with its own matrix.
    EXPECT_EQ(std::memcmp(&cp.shadowCullingMatrix, &cp.worldToClip, sizeof(Matrix4x4f)), 0);

    CullingParameters p;
    CullingParametersFromCamera(cp, p);
    ASSERT_EQ(p.cullingPlaneCount, 6);
    // No distances set: every layer reaches the far plane.
    EXPECT_EQ(p.layerCull, kLayerCullPlanar);
    // The box at z = 85 is 95 units away and passes, while z = 200 is 210 away and fails. The mask
    // 0x5 holds layers 0 and 2, so layer 1 is dropped even straight ahead of the camera.
    const struct
    {
        Vector3f center;
        int layer;
        bool visible;
    } cases[] = {
        {Vector3f(0, 0, 0), 0, true},
        {Vector3f(0, 0, -20), 0, false},   // behind the camera
        {Vector3f(0, 0, 85), 2, true},
        {Vector3f(0, 0, 200), 0, false},   // beyond the far plane
        {Vector3f(80, 0, 0), 0, false},    // off to the side
        {Vector3f(0, 0, 0), 1, false},     // layer outside the mask
    };
    // The cull only needs a non-null renderer pointer, so the address of a plain buffer will do.
    // It must never be dereferenced.
    static char rendererStand[16];
    for (const auto& c : cases)
    {
        RendererSceneNode node;
        node.renderer = reinterpret_cast<BaseRenderer*>(rendererStand);
        node.layer = c.layer;
        const AABB box{c.center, Vector3f(1, 1, 1)};
        // The list has room for one index and starts empty, so its final size tells directly
        // whether the single node passed.
        int32_t slot = -1;
        IndexList out(&slot, 0, 1);
        CullSceneRange(out, p, &node, &box, 0, 1);
        EXPECT_EQ(out.size == 1, c.visible) << c.center.x << " " << c.center.z << " layer " << c.layer;
    }
}

TEST_F(CullingParametersTest, LayerDistancesBecomePlanesOrRadii)
{
    Camera& cam = *m_Camera.camera;
    cam.SetFar(100.0f);
    // From z = 50 the far clip of 100 lies at z = 150, and the limit of 20 on layer 3 lies at z =
    // 70.
    m_Camera.go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 50));
    float distances[32] = {};
    distances[3] = 20.0f;
    cam.SetLayerCullDistances(distances);
    CameraCullingParameters cp;
    ASSERT_TRUE(CalculateCameraCullingParameters(cam, false, cp));
    CullingParameters p;
    CullingParametersFromCamera(cp, p);
    ASSERT_EQ(p.layerCull, kLayerCullPlanar);
    RendererSceneNode node;
    // On layer 3 a box at z = 65 is 15 away and passes, while one at 75 is 25 away and fails in
    // both modes. On layer 0 a box at 160 is 110 away: the planar mode fails it against the far
    // clip, the spherical mode treats zero as no limit.
    const struct
    {
        int layer;
        float z;
        bool planar;
        bool spherical;
    } cases[] = {
        {3, 65.0f, true, true},
        {3, 75.0f, false, false},
        {0, 140.0f, true, true},    // 0: the far clip, or no limit
        {0, 160.0f, false, true},
    };
    for (const auto& c : cases)
    {
        node.layer = c.layer;
        const AABB box{Vector3f(0, 0, c.z), Vector3f(0.5f, 0.5f, 0.5f)};
        p.layerCull = kLayerCullPlanar;
        CullingParametersFromCamera(cp, p);
        EXPECT_EQ(PassesLayerDistance(node, box, p), c.planar) << c.layer << " " << c.z;
    }
    // The camera setting reaches the test through two steps, so the camera record has to be
    // recalculated before the culling parameters are derived from it again.
    cam.SetLayerCullSpherical(true);
    ASSERT_TRUE(CalculateCameraCullingParameters(cam, false, cp));
    CullingParametersFromCamera(cp, p);
    ASSERT_EQ(p.layerCull, kLayerCullSpherical);
    for (const auto& c : cases)
    {
        node.layer = c.layer;
        EXPECT_EQ(PassesLayerDistance(node, AABB{Vector3f(0, 0, c.z), Vector3f(0.5f, 0.5f, 0.5f)}, p), c.spherical) << c.layer << " " << c.z;
    }
}

TEST_F(CullingParametersTest, ObliqueProjectionCullsShadowsWithARebuiltPerspective)
{
    Camera& cam = *m_Camera.camera;
    Matrix4x4f oblique = cam.GetProjectionMatrix();
    // A near plane tilted about x.
    oblique.Get(2, 1) = 0.8f;
    cam.SetProjectionMatrix(oblique);
    CameraCullingParameters cp;
    ASSERT_TRUE(CalculateCameraCullingParameters(cam, false, cp));
    // The expected matrix is an ordinary perspective built from the record's field of view, aspect
    // and clip distances, multiplied by the same camera transform. The tilt of the near plane must
    // not appear in it.
    Matrix4x4f plain;
    plain.SetPerspective(cp.fieldOfView, cp.aspect, cp.nearClip, cp.farClip);
    Matrix4x4f expected;
    MultiplyMatrices4x4(&plain, &cp.worldToCamera, &expected);
    EXPECT_TRUE(CompareApproximately(cp.shadowCullingMatrix, expected, 1e-5f));
    // Shows that the tilt really changed the view's own matrix; without this, the comparison above
    // could pass for a projection that was never oblique.
    EXPECT_FALSE(CompareApproximately(cp.shadowCullingMatrix, cp.worldToClip, 1e-3f));
    // An explicit projection's near and far are read back from the matrix.
    ASSERT_NE(cam.GetProjectionMatrixMode(), 1);
    // The far distance gets a much wider tolerance. In a perspective matrix it comes from the
    // small difference of two nearly equal terms, so rounding affects it far more than the near
    // distance.
    EXPECT_NEAR(cp.nearPlane, cam.GetNear(), 1e-3f);
    EXPECT_NEAR(cp.farPlane, cam.GetFar(), 1.0f);

    // An orthographic explicit projection reads back the same way.
    Matrix4x4f ortho;
    // The test never passes 2 or 80 to SetNear or SetFar, so finding them in the result shows that
    // they were read from the matrix.
    ortho.SetOrtho(-4, 4, -3, 3, 2.0f, 80.0f);
    cam.SetProjectionMatrix(ortho);
    ASSERT_TRUE(CalculateCameraCullingParameters(cam, false, cp));
    EXPECT_NEAR(cp.nearPlane, 2.0f, 1e-4f);
    EXPECT_NEAR(cp.farPlane, 80.0f, 1e-3f);
}

TEST_F(CullingParametersTest, QualityLevelDecidesShadowCullingAndItsDistance)
{
    Camera& cam = *m_Camera.camera;
    cam.SetFar(300.0f);
    // With shadows off the flag is clear, yet the distance of 40 is still reported. A shadow
    // distance of 500 is limited by the camera's far clip of 300.
    const struct
    {
        int shadows;
        float distance;
        bool flag;
        float expected;
    } cases[] = {
        {0, 40.0f, false, 40.0f},
        {2, 40.0f, true, 40.0f},
        {1, 500.0f, true, 300.0f},
    };
    for (const auto& c : cases)
    {
        m_Quality->m_QualitySettings[0].shadows = c.shadows;
        m_Quality->m_QualitySettings[0].shadowDistance = c.distance;
        CameraCullingParameters cp;
        ASSERT_TRUE(CalculateCameraCullingParameters(cam, false, cp));
        EXPECT_EQ((cp.cullingFlags & kCullingFlagCullShadowCasters) != 0, c.flag) << c.shadows;
        EXPECT_FLOAT_EQ(cp.shadowDistance, c.expected);
        // The shadow far plane sits at the shadow distance.
        const Vector3f beyond = cp.position + cp.viewDirection * (c.expected + 1.0f);
        // Plane 5 faces back towards the camera, so points nearer than the shadow distance are
        // positive. For a distance of 40, a point at 41 must be negative and one at 39 positive.
        EXPECT_LT(cp.shadowCullingPlanes[5].GetDistanceToPoint(beyond), 0.0f);
        EXPECT_GT(cp.shadowCullingPlanes[5].GetDistanceToPoint(cp.position + cp.viewDirection * (c.expected - 1.0f)), 0.0f);
    }
}

// With a custom render pipeline asset set, casters are culled out to the
// culling distance whatever the quality level says.
TEST_F(CullingParametersTest, ACustomRenderPipelineCullsCastersToTheCullingDistance)
{
    Camera& cam = *m_Camera.camera;
    cam.SetFar(300.0f);
    m_Quality->m_QualitySettings[0].shadows = 0;
    m_Quality->m_QualitySettings[0].shadowDistance = 40.0f;
    // A temporary settings object takes the manager slot, so the pipeline reference can be changed
    // without touching the settings that were installed before.
    GraphicsSettings* graphics = static_cast<GraphicsSettings*>(ProduceObjectOfClass<GraphicsSettings>(kMemBaseObject, kCreateObjectDefault));
    Object* saved = GetManagerPtrFromContext(kGraphicsSettings);
    SetManagerPtrInContext(kGraphicsSettings, graphics);
    CameraCullingParameters withoutPipeline, withPipeline;
    ASSERT_TRUE(CalculateCameraCullingParameters(cam, false, withoutPipeline));
    // No asset is created for this id; setting the reference to a non-zero id is enough to switch
    // the behaviour.
    graphics->m_CustomRenderPipeline.m_InstanceID = 4242;
    ASSERT_TRUE(CalculateCameraCullingParameters(cam, false, withPipeline));
    // The previous manager goes back before the temporary one is destroyed. Both records are
    // already filled, so the checks below no longer need it.
    SetManagerPtrInContext(kGraphicsSettings, saved);
    DestroySingleObject(graphics);
    EXPECT_EQ(withoutPipeline.cullingFlags & kCullingFlagCullShadowCasters, 0u);
    EXPECT_FLOAT_EQ(withoutPipeline.shadowDistance, 40.0f);
    EXPECT_NE(withPipeline.cullingFlags & kCullingFlagCullShadowCasters, 0u);
    EXPECT_FLOAT_EQ(withPipeline.shadowDistance, 300.0f);
    // A point 299 units out is within the far clip of 300 but well past the quality level's 40, so
    // it shows which distance built the plane.
    const Vector3f beyond = withPipeline.position + withPipeline.viewDirection * 299.0f;
    EXPECT_GT(withPipeline.shadowCullingPlanes[5].GetDistanceToPoint(beyond), 0.0f);
}
// What the view derives, compared bit for bit.
std::string DerivedViewDifference(const CameraCullingParameters& a, const CameraCullingParameters& b)
{
    // Collects the names of the differing fields, so an empty string means equal and a failed
    // expectation prints exactly which fields are stale.
    std::string diff;
    // Compares raw bytes with no tolerance. This is stricter than comparing floats, as 0 and -0
    // count as different, and it is what a result reused unchanged must satisfy.
    auto same = [&](const char* name, const void* x, const void* y, size_t bytes) {
        if (std::memcmp(x, y, bytes) != 0)
            diff += std::string(name) + " ";
    };
    same("worldToClip", &a.worldToClip, &b.worldToClip, sizeof(Matrix4x4f));
    same("clipToWorld", &a.clipToWorld, &b.clipToWorld, sizeof(Matrix4x4f));
    same("shadowCullingMatrix", &a.shadowCullingMatrix, &b.shadowCullingMatrix, sizeof(Matrix4x4f));
    same("lightCullingMatrix", &a.lightCullingMatrix, &b.lightCullingMatrix, sizeof(Matrix4x4f));
    same("shadowCullingPlanes", a.shadowCullingPlanes, b.shadowCullingPlanes, sizeof(a.shadowCullingPlanes));
    same("shadowCullingPlanesCopy", a.shadowCullingPlanesCopy, b.shadowCullingPlanesCopy, sizeof(a.shadowCullingPlanesCopy));
    same("shadowCullingCenter", &a.shadowCullingCenter, &b.shadowCullingCenter, sizeof(Vector3f));
    same("viewDirection", &a.viewDirection, &b.viewDirection, sizeof(Vector3f));
    same("forward", &a.forward, &b.forward, sizeof(Vector3f));
    same("up", &a.up, &b.up, sizeof(Vector3f));
    same("right", &a.right, &b.right, sizeof(Vector3f));
    same("nearPlane", &a.nearPlane, &b.nearPlane, sizeof(float));
    same("farPlane", &a.farPlane, &b.farPlane, sizeof(float));
    same("shadowDistance", &a.shadowDistance, &b.shadowDistance, sizeof(float));
    same("aspect", &a.aspect, &b.aspect, sizeof(float));
    if (a.offCentreProjection != b.offCentreProjection)
        diff += "offCentreProjection ";
    return diff;
}

// Computed on a thread of its own, which has derived no view before.
CameraCullingParameters FreshParameters(const Camera& camera)
{
    // The join finishes before the record is returned, so the reference to the local stays valid
    // and the camera is not changed while the other thread reads it.
    CameraCullingParameters out;
    std::thread([&] { EXPECT_TRUE(CalculateCameraCullingParameters(camera, false, out)); }).join();
    return out;
}

TEST_F(CullingParametersTest, ViewsDerivedBeforeAreReusedOnlyWhileEverythingTheyDependOnIsUnchanged)
{
    CameraObject other = MakeCamera("Other culler");
    Camera& cam = *m_Camera.camera;
    Transform* t = m_Camera.go->QueryComponent<Transform>();
    m_Quality->m_QualitySettings[0].shadows = 2;
    m_Quality->m_QualitySettings[0].shadowDistance = 50.0f;
    Matrix4x4f oblique;
    oblique.SetPerspective(50.0f, 1.5f, 0.4f, 200.0f);
    oblique.Get(2, 1) = 0.6f;
    // The steps build on each other: each one changes the camera left by the step before. The
    // lambdas capture nothing, so that they convert to plain function pointers, which is why the
    // oblique matrix arrives as a parameter.
    const struct
    {
        const char* step;
        void (*apply)(Camera&, Transform&, QualitySettings&, const Matrix4x4f&);
    } steps[] = {
        {"unchanged", [](Camera&, Transform&, QualitySettings&, const Matrix4x4f&) {}},
        {"moved", [](Camera&, Transform& tr, QualitySettings&, const Matrix4x4f&) { tr.SetPosition(Vector3f(3, -2, 7)); }},
        {"turned", [](Camera&, Transform& tr, QualitySettings&, const Matrix4x4f&) { tr.SetRotation(Quaternionf(0.2f, 0.3f, 0.1f, 0.927f)); }},
        {"field of view", [](Camera& c, Transform&, QualitySettings&, const Matrix4x4f&) { c.SetFieldOfView(35.0f); }},
        {"near and far", [](Camera& c, Transform&, QualitySettings&, const Matrix4x4f&) { c.SetNear(2.0f); c.SetFar(90.0f); }},
        {"shadow distance", [](Camera&, Transform&, QualitySettings& q, const Matrix4x4f&) { q.m_QualitySettings[0].shadowDistance = 20.0f; }},
        {"aspect", [](Camera& c, Transform&, QualitySettings&, const Matrix4x4f&) { c.SetAspect(0.5f); }},
        {"orthographic", [](Camera& c, Transform&, QualitySettings&, const Matrix4x4f&) { c.SetOrthographic(true); c.SetOrthographicSize(4.0f); }},
        {"perspective again", [](Camera& c, Transform&, QualitySettings&, const Matrix4x4f&) { c.SetOrthographic(false); }},
        {"oblique", [](Camera& c, Transform&, QualitySettings&, const Matrix4x4f& m) { c.SetProjectionMatrix(m); }},
    };
    for (const auto& step : steps)
    {
        step.apply(cam, *t, *m_Quality, oblique);
        // The other camera's view in between, as in a frame of several.
        CameraCullingParameters between;
        ASSERT_TRUE(CalculateCameraCullingParameters(*other.camera, false, between));
        // The first pass follows the change and must not return the old view. The second has
        // nothing new to see and may reuse the first one's result, which still has to match a
        // fresh calculation exactly.
        for (int pass = 0; pass < 2; ++pass)
        {
            CameraCullingParameters cp;
            ASSERT_TRUE(CalculateCameraCullingParameters(cam, false, cp));
            EXPECT_EQ(DerivedViewDifference(cp, FreshParameters(cam)), "") << step.step << ", pass " << pass;
        }
    }
    // More views than are kept, in turn: each still its own.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 12; ++i)
        {
            // The second round returns to positions 0 to 11 after eleven other views have come
            // between, so an entry that was replaced or mixed up with another would show.
            t->SetPosition(Vector3f(float(i), 0, 0));
            CameraCullingParameters cp;
            ASSERT_TRUE(CalculateCameraCullingParameters(cam, false, cp));
            EXPECT_EQ(DerivedViewDifference(cp, FreshParameters(cam)), "") << "view " << i << ", round " << round;
            // The position is not among the fields DerivedViewDifference compares, so it is
            // checked on its own.
            EXPECT_FLOAT_EQ(cp.position.x, float(i));
        }
    // The fixture only cleans up its own camera, so the second one is destroyed here.
    DestroyObject(other.go);
}
} // namespace
} // namespace camtest
