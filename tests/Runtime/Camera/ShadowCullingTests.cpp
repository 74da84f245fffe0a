// The camera's shadow quantities and the light's caster planes over
// cameras and lights built in place, and the per-split and per-face caster
// masks of the shadow-map job.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "tests/Runtime/Camera/ShadowCullingTestSupport.h"

namespace
{
using shadowtest::LookAlongZ;

// The perspective rows fit 0.4 * (1 - fov / 180), held at zero from 180 degrees upward: 90 gives
// 0.2 and 200 gives 0 instead of a negative factor. The orthographic row gets the full 0.4 at a
// field of view of 60.
TEST(ShadowCullData, SphereOffsetFactorByProjection)
{
    const struct
    {
        bool ortho;
        float fov;
        float factor;
    } cases[] = {{false, 60.0f, 0.4f * (2.0f / 3.0f)}, {false, 200.0f, 0.0f}, {false, 180.0f, 0.0f}, {false, 90.0f, 0.2f}, {true, 60.0f, 0.4f}};
    for (const auto& c : cases)
        EXPECT_NEAR(GetShadowSphereOffsetFactor(c.ortho, c.fov), c.factor, 1e-5f) << c.fov;
}

// At 90 degrees the offset factor is 0.2, so with a distance of 50 the sphere's centre moves 10
// along the view direction, from z = -2 to z = 8. The radius is the remaining 50 - 10 = 40.
TEST(ShadowCullData, StableFitSphereAndCloseFitFade)
{
    const CameraCullingParameters camera = LookAlongZ(Vector3f(3, 1, -2), 90.0f, 0.3f, 100.0f, 50.0f);
    ShadowCullData stable;
    SetupShadowCullData(camera, false, nullptr, 0, nullptr, true, stable, 50.0f);
    EXPECT_TRUE(stable.hasSphere);
    EXPECT_NEAR(stable.sphereCenter.x, 3.0f, 1e-4f);
    EXPECT_NEAR(stable.sphereCenter.y, 1.0f, 1e-4f);
    EXPECT_NEAR(stable.sphereCenter.z, 8.0f, 1e-4f);
    EXPECT_NEAR(stable.sphereRadius, 40.0f, 1e-4f);
    EXPECT_NEAR(stable.sphereRadiusSqr, 1600.0f, 1e-2f);
    ShadowFadeSphere fade = GetShadowFadeSphere(stable);
    // The fourth component tells whether the fade is measured from the sphere: 1 here, 0 for close
    // fit below. With the sphere the fade distance is its radius of 40, not the shadow distance of
    // 50.
    EXPECT_EQ(fade.sphere[3], 1.0f);
    EXPECT_NEAR(fade.fadeDistance, 40.0f, 1e-4f);
    // The far plane of the camera set sits at the far clip.
    EXPECT_NEAR(stable.cameraFrustumPlanes[5].GetDistanceToPoint(Vector3f(3, 1, 98)), 0.0f, 1e-3f);

    // The same camera without stable fit: no sphere is made, and the fade runs over the whole
    // shadow distance.
    ShadowCullData close;
    SetupShadowCullData(camera, false, nullptr, 0, nullptr, false, close, 50.0f);
    EXPECT_FALSE(close.hasSphere);
    fade = GetShadowFadeSphere(close);
    EXPECT_EQ(fade.sphere[3], 0.0f);
    EXPECT_EQ(fade.fadeDistance, 50.0f);
    EXPECT_EQ(fade.shadowDistance, 50.0f);
    // The culling far value stays at the camera's far clip even though the shadow distance is 50.
    // The next test sets nonDefaultProjectionMode and gets the shorter value.
    EXPECT_EQ(close.shadowCullingFar, 100.0f);
}

TEST(ShadowCullData, ComputedProjectionIsCutAtTheShadowDistance)
{
    CameraCullingParameters camera = LookAlongZ(Vector3f(0, 0, 0), 60.0f, 0.5f, 200.0f, 30.0f);
    camera.nonDefaultProjectionMode = true;
    ShadowCullData data;
    SetupShadowCullData(camera, false, nullptr, 0, nullptr, false, data, 30.0f);
    EXPECT_EQ(data.shadowCullingFar, 30.0f);
    Vector3f corners[8];
    // Checks the matrix as well as the stored far value. Corner 0 lies on the near plane and
    // corner 4 on the far one, and with the camera at the origin their z is the distance itself:
    // 0.5 and 30 rather than 200.
    CalculateFrustumCorners(data.shadowClipToWorld, corners);
    EXPECT_NEAR(corners[4].z, 30.0f, 1e-2f);
    EXPECT_NEAR(corners[0].z, 0.5f, 1e-3f);
}

TEST(ShadowCullData, LightShadowDataFadesOverTheLastFifth)
{
    float v[4];
    // A fade distance of zero switches the fade off: slope 0 and offset 1 give the same result at
    // any depth, and the second value becomes infinite. The first value is one minus the strength,
    // 1 - 0.75.
    ComputeLightShadowData(100.0f, 0.75f, 50.0f, 0.0f, v);
    EXPECT_FLOAT_EQ(v[0], 0.25f);
    EXPECT_EQ(v[1], std::numeric_limits<float>::infinity());
    EXPECT_EQ(v[2], 0.0f);
    EXPECT_EQ(v[3], 1.0f);

    // The ramp is a fifth of 50 wide and ends at the fade distance of 40, so it rises from 0 at
    // depth 30 to 1 at depth 40. That makes the slope 0.1 and the offset -3.
    ComputeLightShadowData(100.0f, 1.0f, 50.0f, 40.0f, v);
    EXPECT_FLOAT_EQ(v[0], 0.0f);
    EXPECT_FLOAT_EQ(v[1], 2.0f);
    EXPECT_NEAR(30.0f * v[2] + v[3], 0.0f, 1e-5f);
    EXPECT_NEAR(40.0f * v[2] + v[3], 1.0f, 1e-5f);
}

Plane BoxPlane(const Vector3f& n, float d)
{
    return Plane{n, d};
}

// An orthographic view of the box |x| <= 1, |y| <= 1, 0 <= z <= 10.
struct OrthoBoxView
{
    // Normals point inward, so a point in the box has a non-negative distance to each plane: for
    // the second one that is 1 - x. The order is left, right, bottom, top, near, far. The planes
    // and clipToWorld describe the same box and must change together, because the builder receives
    // both.
    OrthoBoxView()
    {
        planes[0] = BoxPlane(Vector3f(1, 0, 0), 1);
        planes[1] = BoxPlane(Vector3f(-1, 0, 0), 1);
        planes[2] = BoxPlane(Vector3f(0, 1, 0), 1);
        planes[3] = BoxPlane(Vector3f(0, -1, 0), 1);
        planes[4] = BoxPlane(Vector3f(0, 0, 1), 0);
        planes[5] = BoxPlane(Vector3f(0, 0, -1), 10);
        Matrix4x4f projection, view;
        projection.SetOrtho(-1, 1, -1, 1, 0, 10);
        // SetOrtho looks down -z, so the flip maps the box's z range 0..10 onto the depth range of
        // the projection.
        view.SetScale(Vector3f(1, 1, -1));
        Matrix4x4f clip;
        MultiplyMatrices4x4(&projection, &view, &clip);
        InvertMatrix4x4Full(clip, clipToWorld);
    }
    Plane planes[6];
    Matrix4x4f clipToWorld;
};

// The small tolerance accepts points that rounding puts just outside a plane. With a count of zero
// the result is true, so callers check the count first.
bool InsideAll(const Plane* planes, int count, const Vector3f& p)
{
    for (int i = 0; i < count; ++i)
        if (planes[i].GetDistanceToPoint(p) < -1e-4f)
            return false;
    return true;
}

// A plane is kept when the light travels against its inward normal. For a light along +z the far
// plane gives n . L = -1 and stays, the near plane gives +1 and is dropped so that casters in
// front of the view remain, and the side planes give 0.
TEST(ShadowCasterPlanes, DirectionalLightAlongTheSidePlanesMakesNoEdges)
{
    OrthoBoxView view;
    Plane out[kMaxShadowCasterPlanes];
    // Exactly along the side planes: none faces, only the far plane is kept.
    int count = BuildShadowCasterCullingPlanes(true, view.planes, view.clipToWorld, Vector3f(0, 0, 0), kLightDirectional, Vector3f(0, 0, 1), 1, 1, 0, out);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0].normal, Vector3f(0, 0, -1));
    EXPECT_EQ(out[0].distance, 10.0f);
    // Slightly off (|n . L| = 0.005): the right plane faces the light, but a
    // plane that close to parallel makes no silhouette edge with the near
    // plane.
    count = BuildShadowCasterCullingPlanes(true, view.planes, view.clipToWorld, Vector3f(0, 0, 0), kLightDirectional,
                                           Normalize(Vector3f(0.005f, 0, 1)), 1, 1, 0, out);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0].normal, Vector3f(-1, 0, 0));
    EXPECT_EQ(out[1].normal, Vector3f(0, 0, -1));
}

// The light direction is (2/3, 1/3, 2/3), so the right, top and far planes face it and are kept.
// The planes added along silhouette edges have to close the sides that the dropped planes leave
// open.
TEST(ShadowCasterPlanes, TiltedDirectionalLightKeepsWhatShadowsTheView)
{
    OrthoBoxView view;
    const Vector3f light = Normalize(Vector3f(1, 0.5f, 1));
    Plane out[kMaxShadowCasterPlanes];
    const int count = BuildShadowCasterCullingPlanes(true, view.planes, view.clipToWorld, Vector3f(0, 0, 0), kLightDirectional, light, 1, 1, 0, out);
    ASSERT_GE(count, 2);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 200; ++i)
    {
        // Samples stay slightly inside the box, with z between 0.1 and 9.9, so none falls on a
        // boundary. The 20-unit steps below move x by about 13.3, which takes every downstream
        // point past the right plane at x = 1.
        const Vector3f inView(u(rng) * 0.99f, u(rng) * 0.99f, 5.0f + u(rng) * 4.9f);
        EXPECT_TRUE(InsideAll(out, count, inView));
        // Upstream of a visible point: it can shadow it.
        EXPECT_TRUE(InsideAll(out, count, inView - light * 20.0f));
        // Downstream past the view: its shadow falls outside.
        EXPECT_FALSE(InsideAll(out, count, inView + light * 20.0f));
    }
    // Beside the view, off the light's path.
    EXPECT_FALSE(InsideAll(out, count, Vector3f(0, 5, 5)));
    // The bottom plane is not among the kept ones, and this point is inside the right, top and far
    // planes, so an added edge plane must reject it. Following the light from here reaches y = -1
    // at x = 8, well past the box.
    EXPECT_FALSE(InsideAll(out, count, Vector3f(0, -5, 5)));
    EXPECT_FALSE(InsideAll(out, count, Vector3f(5, 0, 5)));
}

TEST(ShadowCasterPlanes, PointLightNearTheNearPlane)
{
    const CameraCullingParameters camera = LookAlongZ(Vector3f(0, 0, 0), 60.0f, 1.0f, 50.0f, 50.0f);
    Plane planes[6];
    ExtractProjectionPlanes(camera.worldToClip, planes);
    const struct
    {
        const char* name;
        Vector3f light;
        bool nearTaken;
    } cases[] = {
        {"inside", Vector3f(0, 0, 10), true},
        {"0.005 behind", Vector3f(0, 0, 1.0f - 0.005f), true},
        {"0.02 behind", Vector3f(0, 0, 1.0f - 0.02f), false},
    };
    for (const auto& c : cases)
    {
        Plane out[kMaxShadowCasterPlanes];
        const int count = BuildShadowCasterCullingPlanes(false, planes, camera.clipToWorld, Vector3f(0, 0, 0), kLightPoint, c.light, 1, 1, 0, out);
        // The output holds just the planes that were taken, so the near plane is looked up by its
        // inward normal +z and not by its input index.
        bool nearFound = false;
        for (int i = 0; i < count; ++i)
            if (Dot(out[i].normal, Vector3f(0, 0, 1)) > 0.9999f)
            {
                nearFound = true;
                // The near plane passes through a light just behind it.
                const float expected = std::fmin(planes[4].GetDistanceToPoint(c.light), 1e9f) < 0.0f ? 0.0f : planes[4].GetDistanceToPoint(c.light);
                EXPECT_NEAR(out[i].GetDistanceToPoint(c.light), expected, 1e-5f) << c.name;
            }
        EXPECT_EQ(nearFound, c.nearTaken) << c.name;
        if (std::string(c.name) == "inside")
        {
            // Every plane faces a light inside the view: the six unchanged.
            ASSERT_EQ(count, 6);
            // Exact comparison is intended: the planes are copied in input order without being
            // normalized or moved.
            for (int i = 0; i < 6; ++i)
            {
                EXPECT_EQ(out[i].normal, planes[i].normal);
                EXPECT_EQ(out[i].distance, planes[i].distance);
            }
        }
    }
}

// The light is inside the box, so all six planes would be kept. Bits 0 and 5 of the mask remove
// the left and far planes, which leaves four.
TEST(ShadowCasterPlanes, SkippedPlanesAreLeftOut)
{
    OrthoBoxView view;
    Plane out[kMaxShadowCasterPlanes];
    const int count = BuildShadowCasterCullingPlanes(true, view.planes, view.clipToWorld, Vector3f(0, 0, 0), kLightPoint, Vector3f(0, 0, 5), 1, 1,
                                                     (1u << 0) | (1u << 5), out);
    ASSERT_EQ(count, 4);
    for (int i = 0; i < count; ++i)
    {
        EXPECT_FALSE(out[i].normal == view.planes[0].normal);
        EXPECT_FALSE(out[i].normal == view.planes[5].normal);
    }
}

// Bit f of a caster's mask stands for face f. The six 90-degree square views share the origin and
// together cover all directions, so a box across the border of two faces must set both bits.
TEST(ShadowCasterMasks, CubeFacesAndFaceLists)
{
    // Faces looking along +x, -x, +y, -y, +z, -z from the origin.
    const Vector3f axes[6][3] = {
        {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},  {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},    {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, -1, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},   {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
    };
    Matrix4x4f views[6], projections[6];
    for (int f = 0; f < 6; ++f)
    {
        Matrix4x4f basis;
        basis.SetIdentity();
        // The face's three axes become the rows of the view matrix, the last one negated because
        // the view looks down -z. For the +x face the third row is (-1, 0, 0), so the caster at x
        // = 5 lands at view z = -5, in front of the camera.
        for (int k = 0; k < 3; ++k)
        {
            basis.Get(0, k) = axes[f][0][k];
            basis.Get(1, k) = axes[f][1][k];
            basis.Get(2, k) = -axes[f][2][k];
        }
        views[f] = basis;
        projections[f].SetPerspective(90.0f, 1.0f, 0.1f, 20.0f);
    }
    const AABB casters[] = {
        {Vector3f(5, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)},   // +x only
        {Vector3f(0, -5, 0), Vector3f(0.5f, 0.5f, 0.5f)},  // -y only
        {Vector3f(5, 5, 0), Vector3f(0.5f, 0.5f, 0.5f)},   // on the +x/+y edge
    };
    uint8_t masks[3];
    ComputeCasterCubeFaceMasks(masks, casters, 3, views, projections);
    EXPECT_EQ(masks[0], 1u << 0);
    EXPECT_EQ(masks[1], 1u << 3);
    EXPECT_EQ(masks[2], (1u << 0) | (1u << 2));
    // These values differ from the positions 0 to 2, so the lists below show that the given
    // indices are stored, not the loop positions. Input order is kept within a face: 10 before 12.
    const int32_t indices[3] = {10, 11, 12};
    std::vector<int32_t> lists[6];
    BuildCasterFaceLists(lists, masks, indices, 3, 6);
    EXPECT_EQ(lists[0], (std::vector<int32_t>{10, 12}));
    EXPECT_EQ(lists[2], (std::vector<int32_t>{12}));
    EXPECT_EQ(lists[3], (std::vector<int32_t>{11}));
    EXPECT_TRUE(lists[1].empty());
}

// The first sphere covers z from -0.5 to 10.5 and the second from 9 to 41. With the light going
// straight down, a caster above a sphere can shadow it, while the one at z = 80 is outside both.
TEST(ShadowCasterMasks, CascadesACasterCanReach)
{
    const CameraCullingParameters camera = LookAlongZ(Vector3f(0, 0, 0), 60.0f, 0.3f, 100.0f, 40.0f);
    ShadowCullData data;
    SetupShadowCullData(camera, false, nullptr, 0, nullptr, true, data, 40.0f);
    // Light straight down.
    ShadowLightAxes axes;
    axes.forward = Vector3f(0, -1, 0);
    axes.right = Vector3f(1, 0, 0);
    axes.up = Vector3f(0, 0, 1);
    ShadowSplitInput splits[2];
    splits[0].sphereCenter = Vector3f(0, 0, 5);
    splits[0].sphereRadius = 5.5f;
    splits[0].start = 0.3f;
    splits[0].end = 10.0f;
    splits[1].sphereCenter = Vector3f(0, 0, 25);
    splits[1].sphereRadius = 16.0f;
    splits[1].start = 10.0f;
    splits[1].end = 40.0f;
    const AABB casters[] = {
        {Vector3f(0, 2, 4), Vector3f(0.5f, 0.5f, 0.5f)},    // above the first cascade
        {Vector3f(0, 2, 30), Vector3f(0.5f, 0.5f, 0.5f)},   // above the second
        {Vector3f(0, 2, 80), Vector3f(0.5f, 0.5f, 0.5f)},   // far beyond both
    };
    // Starts with every bit set, so the expected 2 and 0 also prove that bits of unreachable
    // splits are cleared.
    uint8_t masks[3] = {0xFF, 0xFF, 0xFF};
    ComputeCasterSplitMasks(masks, casters, 3, splits, 2, axes, data, 1);
    // Only the first cascade's bit is checked here; the other two casters are compared as whole
    // masks.
    EXPECT_EQ(masks[0] & 1u, 1u);
    EXPECT_EQ(masks[1], 2u);
    EXPECT_EQ(masks[2], 0u);

    // One split under close fit leaves the masks alone.
    uint8_t untouched[3] = {0xAA, 0xAA, 0xAA};
    // Nothing is written in this case, so a caller has to fill the masks beforehand.
    ComputeCasterSplitMasks(untouched, casters, 3, splits, 1, axes, data, 0);
    EXPECT_EQ(untouched[0], 0xAA);
}
} // namespace
