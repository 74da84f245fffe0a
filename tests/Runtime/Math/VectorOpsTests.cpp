/*
 * Tests the vector helpers for normalising, building perpendicular vectors, moving, turning and
 * interpolating, plus two scalar functions. Tables of fixed cases cover the edges, such as zero,
 * tiny, huge or parallel input, while seeded random vectors check geometric properties instead of
 * stored answers. Angles are measured through Eigen, so the checks don't rest on the code under
 * test.
 */
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>

#include "Runtime/Math/VectorOps.h"
#include "tests/Runtime/Math/MathTestSupport.h"

using math_test::Random;

namespace
{
Eigen::Vector3f ToEigenVector(const Vector3f& v) { return Eigen::Vector3f(v.x, v.y, v.z); }
// atan2 of the cross product's length and the dot product needs no unit vectors and stays accurate
// near 0 and pi, where acos loses precision.
float Angle(const Vector3f& a, const Vector3f& b)
{
    return std::atan2(ToEigenVector(a).cross(ToEigenVector(b)).norm(), ToEigenVector(a).dot(ToEigenVector(b)));
}
}

TEST(VectorOps, NormalizeRobust)
{
    struct Case
    {
        Vector3f in;
        float epsilon;
        Vector3f out;
        // scale divided by largest is the inverse length. For (0, 3, 4) they are 0.8 and 4, which
        // gives 0.2 = 1 / 5. Input below epsilon yields the y axis with scale 0, so the inverse is
        // 0.
        float scale, largest;
    };
    const Case cases[] = {
        {Vector3f(0, 0, 0), 1e-6f, Vector3f(0, 1, 0), 0.0f, 1.0f},
        {Vector3f(1e-20f, 3, 4), 1e-6f, Vector3f(0, 0.6f, 0.8f), 0.8f, 4.0f},
        {Vector3f(1e-7f, -1e-7f, 0), 1e-6f, Vector3f(0, 1, 0), 0.0f, 1.0f},
        {Vector3f(-5, 0, 0), 1e-6f, Vector3f(-1, 0, 0), 1.0f, 5.0f},
        {Vector3f(2, 2, 0), 0, Vector3f(std::sqrt(0.5f), std::sqrt(0.5f), 0), std::sqrt(0.5f), 2.0f},  // tie: x stays major
        {Vector3f(1.8e38f, -2.4e38f, 0), 0, Vector3f(0.6f, -0.8f, 0), 0.8f, 2.4e38f},                         // would overflow naively
        {Vector3f(3e-39f, 0, 4e-39f), 0, Vector3f(0.6f, 0, 0.8f), 0.8f, 4e-39f},                         // subnormal
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        // Starting at -1, which is not a valid result, exposes an output that was never written.
        float scale = -1, largest = -1;
        const Vector3f r = NormalizeRobust(c.in, scale, largest, c.epsilon);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(r[k], c.out[k], 1e-6f);
        EXPECT_NEAR(scale, c.scale, 1e-6f);
        EXPECT_FLOAT_EQ(largest, c.largest);
        float inverse = -1;
        NormalizeRobust(c.in, inverse, c.epsilon);
        EXPECT_FLOAT_EQ(inverse, c.scale / c.largest);
    }
}

TEST(VectorOps, OrthoNormalVectorAndOrthoNormalize)
{
    EXPECT_EQ(OrthoNormalVector(Vector3f(0, 0, 1)), Vector3f(0, -1, 0));
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    // The inputs are not normalised, yet the result must have unit length and be perpendicular to
    // them.
    for (int i = 0; i < 200; ++i)
    {
        const Vector3f n(rnd.Uniform(-2, 2), rnd.Uniform(-2, 2), rnd.Uniform(-2, 2));
        const Vector3f o = OrthoNormalVector(n);
        ASSERT_NEAR(Magnitude(o), 1.0f, 1e-5f);
        ASSERT_NEAR(Dot(o, n), 0.0f, 1e-5f);
    }
    struct Case
    {
        Vector3f normal, tangent;
    };
    const Case cases[] = {
        {Vector3f(0, 3, 0), Vector3f(1, 1, 0)}, {Vector3f(0, 0, 0), Vector3f(0, 1, 0)},  // zero normal becomes x
        {Vector3f(1, 2, 3), Vector3f(2, 4, 6)},                                          // parallel tangent
        {Vector3f(1, 2, 3), Vector3f(0, 0, 0)}, {Vector3f(-1, 0.5f, 2), Vector3f(4, -1, 1)},
    };
    for (const Case& c : cases)
    {
        Vector3f n = c.normal, t = c.tangent;
        // Works in place. The normal keeps its direction and the tangent gives way; a parallel or
        // zero tangent must still end as some unit vector perpendicular to the normal.
        OrthoNormalize(&n, &t);
        EXPECT_NEAR(Magnitude(n), 1.0f, 1e-5f);
        EXPECT_NEAR(Magnitude(t), 1.0f, 1e-5f);
        EXPECT_NEAR(Dot(n, t), 0.0f, 1e-5f);
        if (Magnitude(c.normal) > 0)
            EXPECT_NEAR(Angle(n, c.normal), 0.0f, 1e-5f);
        else
            EXPECT_EQ(n, Vector3f(1, 0, 0));
    }
}

TEST(VectorOps, MoveTowards)
{
    struct Case
    {
        Vector3f current, target;
        float maxDelta;
        Vector3f expected;
    };
    // The target is 5 away: limits of 10 and 5 both land on it without overshooting, and a limit
    // of 1 covers a fifth of the way, (0.6, 0.8, 0).
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(3, 4, 0), 10, Vector3f(3, 4, 0)}, {Vector3f(0, 0, 0), Vector3f(3, 4, 0), 5, Vector3f(3, 4, 0)},
        {Vector3f(0, 0, 0), Vector3f(3, 4, 0), 1, Vector3f(0.6f, 0.8f, 0)}, {Vector3f(1, 1, 1), Vector3f(1, 1, 1), 0, Vector3f(1, 1, 1)},
        {Vector3f(1, 1, 1), Vector3f(1, 1, 1.000001f), 0, Vector3f(1, 1, 1)},
    };
    for (const Case& c : cases)
    {
        const Vector3f r = Vector3MoveTowards(c.current, c.target, c.maxDelta);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(r[k], c.expected[k], 1e-6f);
    }
}

TEST(VectorOps, RotateTowardsAndSlerpFollowTheArc)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    for (int i = 0; i < 200; ++i)
    {
        const Vector3f a(rnd.Uniform(-3, 3), rnd.Uniform(-3, 3), rnd.Uniform(-3, 3));
        const Vector3f b(rnd.Uniform(-3, 3), rnd.Uniform(-3, 3), rnd.Uniform(-3, 3));
        const float full = Angle(a, b);
        // The limit reaches past pi, so some rounds arrive at b's direction and others stop short.
        const float maxAngle = rnd.Uniform(0, 3.2f), maxLength = rnd.Uniform(0, 2);
        const Vector3f r = Vector3RotateTowards(a, b, maxAngle, maxLength);
        // Turned within the plane of a and b, by at most maxAngle, towards b.
        ASSERT_NEAR(Angle(a, r), std::min(full, maxAngle), 2e-4f);
        // Together with the check above, the two angles add up to the full one, which only holds
        // on the shortest arc.
        ASSERT_NEAR(Angle(r, b), full - std::min(full, maxAngle), 2e-4f);
        const float la = Magnitude(a), lb = Magnitude(b);
        // Length changes separately from the angle, by at most maxLength in either direction.
        ASSERT_NEAR(Magnitude(r), la + std::clamp(lb - la, -maxLength, maxLength), 1e-4f);

        const float t = rnd.Uniform(0, 1);
        const Vector3f s = Vector3Slerp(a, b, t);
        ASSERT_NEAR(Angle(a, s), full * t, 2e-4f);
        ASSERT_NEAR(Angle(s, b), full * (1 - t), 2e-4f);
        ASSERT_NEAR(Magnitude(s), (1 - t) * la + t * lb, 1e-4f);
    }
    // Opposite directions turn about a perpendicular axis.
    const Vector3f r = Vector3RotateTowards(Vector3f(2, 0, 0), Vector3f(-2, 0, 0), static_cast<float>(M_PI / 2), 0);
    EXPECT_NEAR(r.x, 0.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(r), 2.0f, 1e-5f);
    const Vector3f s = Vector3Slerp(Vector3f(0, 0, 1), Vector3f(0, 0, -3), 0.5f);
    EXPECT_NEAR(s.z, 0.0f, 1e-5f);
    // Halfway between lengths 1 and 3.
    EXPECT_NEAR(Magnitude(s), 2.0f, 1e-5f);
    // Short vectors fall back to straight-line motion.
    EXPECT_EQ(Vector3RotateTowards(Vector3f(0, 0, 0), Vector3f(0, 3, 0), 1, 1), Vector3f(0, 1, 0));
    EXPECT_EQ(Vector3Slerp(Vector3f(0, 0, 0), Vector3f(0, 4, 0), 0.25f), Vector3f(0, 1, 0));
}

TEST(VectorOps, ScalarHelpers)
{
    // An argument of 2 is outside asin's domain and must act like 1, giving -1 * pi / 2 and not
    // NaN.
    EXPECT_DOUBLE_EQ(MathScaledAsin(-1, 2), -M_PI / 2);
    EXPECT_DOUBLE_EQ(MathScaledAsin(2, 0.5), 2 * std::asin(0.5));
    // y = 1, x = -1 lies in the second quadrant, which y / x alone could not tell from the fourth.
    EXPECT_FLOAT_EQ(MathAtan2(1, -1), static_cast<float>(3 * M_PI / 4));
}
