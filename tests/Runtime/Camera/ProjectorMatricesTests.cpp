// A projector's matrices on points of its axis and off it: texture
// coordinates centred on the axis, the falloff and depth ramps, clip space
// inside the frustum.
#include <gtest/gtest.h>

#include "Runtime/Camera/ProjectorMatrices.h"

namespace projectortest
{
void Apply(const Matrix4x4f& m, float x, float y, float z, float out[4])
{
    for (int r = 0; r < 4; ++r)
        out[r] = m.Get(r, 0) * x + m.Get(r, 1) * y + m.Get(r, 2) * z + m.Get(r, 3);
}

TEST(ProjectorMatrices, AxisPointsGetTheTextureCentreAndTheirRampValues)
{
    for (bool ortho : {false, true})
    {
        ProjectorParameters p;
        p.worldToLocal.SetIdentity();
        p.nearClip = 1.0f;
        p.farClip = 21.0f;
        p.fieldOfView = 90.0f;
        p.orthographic = ortho;
        p.orthographicSize = 5.0f;
        const ProjectorMatrices m = ComputeProjectorMatrices(p);
        float t[4], f[4], d[4], c[4];
        Apply(m.texture, 0, 0, 6, t);
        EXPECT_NEAR(t[0] / t[3], 0.5f, 1e-5f) << ortho;
        EXPECT_NEAR(t[1] / t[3], 0.5f, 1e-5f) << ortho;
        Apply(m.falloff, 0, 0, 6, f);
        EXPECT_NEAR(f[0], 6.0f / 21.0f, 1e-6f) << ortho;
        Apply(m.depth, 0, 0, 6, d);
        EXPECT_NEAR(d[0], 0.25f, 1e-6f) << ortho;
        Apply(m.clip, 0, 0, 6, c);
        EXPECT_LT(std::fabs(c[2] / c[3]), 1.0f) << ortho;
        // A point at the right edge of the frustum maps to u = 1.
        const float edge = ortho ? 5.0f : 6.0f;
        Apply(m.texture, edge, 0, 6, t);
        EXPECT_NEAR(t[0] / t[3], 1.0f, 1e-5f) << ortho;
        // Behind the near plane is outside the clip volume.
        Apply(m.clip, 0, 0, 0.5f, c);
        EXPECT_GT(std::fabs(c[2] / c[3]), 1.0f) << ortho;
    }
}
}  // namespace projectortest
