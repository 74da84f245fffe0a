// Stretched, horizontal and vertical particle quads: lengths, widths and
// corners computed from the particle's motion and the camera's axes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "tests/Runtime/ParticleSystem/ParticleRendererTestSupport.h"

namespace
{
// One particle of size 1 at (0, 0, -10), ten units ahead of a camera at
// the origin looking down -z, moving at (10, 0, 0).
struct StretchScene
{
    TestParticles t{1};
    ParticleBillboardParams p;
    StretchScene()
    {
        t.Place(0, 0, 0, -10);
        for (int axis = 0; axis < 3; ++axis)
            t.ps.velocity[axis].resize_initialized(1, 0.0f);
        t.ps.velocity[0][0] = 10.0f;
        p.axesMode = kParticleQuadStretched;
        p.velocityScale = 0.1f;
        p.lengthScale = 2.0f;
        p.normalBend = 0.0f;
    }
    std::vector<ParticleBillboardVertex> Write()
    {
        std::vector<ParticleBillboardVertex> out(16);
        WriteBillboardQuads(out.data(), p, t.ps, t.colors.data(), nullptr, 1);
        return out;
    }
};

float Distance(const Vector3f& a, const Vector3f& b)
{
    return Magnitude(Vector3f(a.x - b.x, a.y - b.y, a.z - b.z));
}
}  // namespace

TEST(ParticleStretchedQuads, LengthWidthPivotAndCollapse)
{
    struct Case
    {
        const char* what;
        Vector3f velocity;
        Vector3f cameraVelocity;
        float cameraVelocityScale;
        Vector3f pivot;
        float head;    // x of the head's edge centre
        float length;  // head to tail along the motion
        float width;
    };
    const Case cases[] = {
        {"moving at 10: 0.1 x 10 + 2 x 1 long, 1 wide", {10, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}, 0, 3, 1},
        {"at rest: a point at the centre", {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}, 0, 0, 0},
        {"a camera moving with it: a point", {10, 0, 0}, {10, 0, 0}, 1, {0, 0, 0}, 0, 0, 0},
        {"pivot y 0.5 moves it forward by 1", {10, 0, 0}, {0, 0, 0}, 0, {0, 0.5f, 0}, 1, 3, 1},
        // Half a width sideways: towards -y, the side corner 0 lies on.
        {"pivot x 0.5 moves it sideways by half its width", {10, 0, 0}, {0, 0, 0}, 0, {0.5f, 0, 0}, 0, 3, 1},
    };
    for (const Case& c : cases)
    {
        StretchScene scene;
        for (int axis = 0; axis < 3; ++axis)
            scene.t.ps.velocity[axis][0] = (&c.velocity.x)[axis];
        scene.p.cameraVelocity = c.cameraVelocity;
        scene.p.cameraVelocityScale = c.cameraVelocityScale;
        scene.p.pivot = c.pivot;
        const std::vector<ParticleBillboardVertex> v = scene.Write();
        // Corners 0 and 3 at the head, 1 and 2 at the tail.
        const Vector3f headMid = (v[0].position + v[3].position) * 0.5f, tailMid = (v[1].position + v[2].position) * 0.5f;
        EXPECT_NEAR(headMid.x, c.head, 0.01f) << c.what;
        EXPECT_NEAR(Distance(headMid, tailMid), c.length, 0.01f * c.length + 1e-5f) << c.what;
        EXPECT_NEAR(Distance(v[0].position, v[3].position), c.width, 1e-5f) << c.what;
        EXPECT_NEAR(headMid.z, -10.0f, 1e-5f) << c.what;
        const float side = c.pivot.x != 0.0f ? -0.5f : 0.0f;
        EXPECT_NEAR(headMid.y, side, 1e-5f) << c.what;
        EXPECT_NEAR(tailMid.y, side, 1e-5f) << c.what;
    }
}

// A camera whose depth axis is flattened to nothing has no inverse: the
// right and up axes still carry the motion, so the quad keeps its length 3,
// and nothing is divided by the zero determinant.  (Its width lies along
// motion x depth axis, which is zero.)
TEST(ParticleStretchedQuads, AFlattenedCameraAxisKeepsTheQuadAcrossTheView)
{
    StretchScene scene;
    for (int r = 0; r < 3; ++r)
        scene.p.cameraToWorld.Get(r, 2) = 0.0f;
    const std::vector<ParticleBillboardVertex> v = scene.Write();
    for (int i = 0; i < 4; ++i)
        for (int axis = 0; axis < 3; ++axis)
            ASSERT_TRUE(std::isfinite((&v[i].position.x)[axis]));
    const Vector3f headMid = (v[0].position + v[3].position) * 0.5f, tailMid = (v[1].position + v[2].position) * 0.5f;
    EXPECT_NEAR(Distance(headMid, tailMid), 3.0f, 0.03f);
    EXPECT_NEAR(Distance(v[0].position, v[3].position), 0.0f, 1e-5f);
}

TEST(ParticleFlatQuads, HorizontalAndVerticalCornersLieOnTheDiagonals)
{
    // Any camera: one at z = -5 looking along +z and one pitched 30 degrees
    // about x; its view matrix flips z as the device's does.
    const float h = 0.70710677f * 0.5f;
    for (float pitch : {0.0f, 0.5235988f})
    {
        const Quaternionf turn(std::sin(pitch * 0.5f), 0, 0, std::cos(pitch * 0.5f));
        for (int32_t mode : {kParticleQuadHorizontal, kParticleQuadVertical})
            for (float rotation : {0.0f, 1.5707964f})
            {
                TestParticles t(1);
                t.ps.rotation[2][0] = rotation;
                ParticleBillboardParams p;
                p.axesMode = mode;
                Matrix4x4f flip, placed;
                flip.SetScale(Vector3f(1, 1, -1));
                placed.SetTRInverse(Vector3f(0, 0, -5), turn);
                p.cameraMatrix = flip;
                p.cameraMatrix *= placed;
                InvertMatrix4x4Full(p.cameraMatrix, p.cameraToWorld);
                std::vector<ParticleBillboardVertex> v(16);
                WriteBillboardQuads(v.data(), p, t.ps, t.colors.data(), nullptr, 1);
                // Horizontal: corner 0 at (-h, 0, h), then (h, 0, h), (h, 0, -h),
                // (-h, 0, -h); vertical, facing the camera: (-h, h, 0), (h, h, 0),
                // (h, -h, 0), (-h, -h, 0).  A quarter turn moves each corner to
                // where the next one was.
                const Vector3f horizontal[4] = {{-h, 0, h}, {h, 0, h}, {h, 0, -h}, {-h, 0, -h}};
                const Vector3f vertical[4] = {{-h, h, 0}, {h, h, 0}, {h, -h, 0}, {-h, -h, 0}};
                const Vector3f* want = mode == kParticleQuadHorizontal ? horizontal : vertical;
                const int shift = rotation != 0.0f ? 1 : 0;
                for (int j = 0; j < 4; ++j)
                {
                    const Vector3f& got = v[size_t(j)].position;
                    const Vector3f& w = want[(j + shift) % 4];
                    EXPECT_NEAR(got.x, w.x, 2e-5f) << mode << " pitch " << pitch << " rotation " << rotation << " corner " << j;
                    EXPECT_NEAR(got.y, w.y, 2e-5f) << mode << " pitch " << pitch << " rotation " << rotation << " corner " << j;
                    EXPECT_NEAR(got.z, w.z, 2e-5f) << mode << " pitch " << pitch << " rotation " << rotation << " corner " << j;
                }
            }
    }
}
