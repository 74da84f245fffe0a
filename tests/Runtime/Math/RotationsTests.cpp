/*
 * Compares the engine's rotation and 3x3 matrix code with Eigen, which serves as the independent
 * reference. Small helpers convert engine values to Eigen types and measure distances that ignore
 * a quaternion's sign. Most tests mix hand-picked edge cases with seeded random input, then check
 * either the values themselves or the rotation they rebuild. Euler orders are numbered 0 to 5, and
 * EigenEuler together with the two axis tables defines what each number means. The last test
 * checks the float-to-half table against its rule.
 */
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <Eigen/LU>
#include <Eigen/SVD>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Graphics/HalfFloat.h"
#include "Runtime/Math/Rotations.h"
#include "tests/Runtime/Math/MathTestSupport.h"

using math_test::Random;

namespace
{
// Eigen's constructor takes w first, while Quaternionf takes it last. Swapping them here would
// corrupt every comparison in the file.
Eigen::Quaternionf ToEigen(const Quaternionf& q) { return Eigen::Quaternionf(q.w, q.x, q.y, q.z); }
Eigen::Vector3f ToEigen(const Vector3f& v) { return Eigen::Vector3f(v.x, v.y, v.z); }

// The rotation of the order's definition, built from Eigen's axis rotations.
Eigen::Quaternionf EigenEuler(const Vector3f& e, int order)
{
    const Eigen::Quaternionf qx(Eigen::AngleAxisf(e.x, Eigen::Vector3f::UnitX()));
    const Eigen::Quaternionf qy(Eigen::AngleAxisf(e.y, Eigen::Vector3f::UnitY()));
    const Eigen::Quaternionf qz(Eigen::AngleAxisf(e.z, Eigen::Vector3f::UnitZ()));
    // The rightmost factor acts first, so order 0 turns about x, then y, then z, all about fixed
    // axes. Order 5 is the default branch, which means an invalid order would silently be treated
    // as 5; callers stay within 0 to 5.
    switch (order)
    {
        case 0: return qz * qy * qx;
        case 1: return qy * qz * qx;
        case 2: return qx * qz * qy;
        case 3: return qz * qx * qy;
        case 4: return qy * qx * qz;
        default: return qx * qy * qz;
    }
}

// Distance between two rotations (a quaternion and its negation are equal).
float RotationDistance(const Eigen::Quaternionf& a, const Eigen::Quaternionf& b)
{
    // Matrix elements are built from products of two quaternion components, so negating all four
    // changes nothing and no sign handling is needed.
    return (a.toRotationMatrix() - b.toRotationMatrix()).cwiseAbs().maxCoeff();
}

float QuaternionDistance(const Quaternionf& a, const Eigen::Quaternionf& b)
{
    // q and -q are the same rotation. The difference is small when the signs agree and the sum is
    // small when they are opposite, so the smaller of the two is the distance.
    const Eigen::Vector4f va(a.x, a.y, a.z, a.w), vb(b.x(), b.y(), b.z(), b.w());
    return std::min((va - vb).cwiseAbs().maxCoeff(), (va + vb).cwiseAbs().maxCoeff());
}

// The axis that is applied in the middle of each order.
constexpr int kMiddleAxis[6] = {1, 2, 2, 0, 0, 1};
// The axis applied first in each order. Axis indices add up to 3, so the last axis is 3 - middle -
// first: for order 0 that is 3 - 1 - 0 = 2, the z axis.
constexpr int kFirstAxis[6] = {0, 0, 1, 1, 2, 2};

Quaternionf RandomRotation(Random& rnd)
{
    // Components are drawn from both signs, so w can be negative and the conversions also meet the
    // negated form of a rotation.
    Quaternionf q(rnd.Uniform(-1, 1), rnd.Uniform(-1, 1), rnd.Uniform(-1, 1), rnd.Uniform(-1, 1));
    return Normalize(q);
}
}

// Tolerances: quaternion components 2e-6, rotation matrix elements 2e-5,
// angles 5e-5 rad away from gimbal lock.
TEST(Rotations, EulerToQuaternionMatchesReferenceInAllOrders)
{
    // All random cases follow from this one seed, and the trace built from it is attached to any
    // failure in the scope, so a failing run can be repeated.
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    for (int order = 0; order < 6; ++order)
        for (int i = 0; i < 200; ++i)
        {
            // A range of 7 radians goes past a full turn (about 6.28), so angles that wrap round
            // are covered too.
            const Vector3f e(rnd.Uniform(-7, 7), rnd.Uniform(-7, 7), rnd.Uniform(-7, 7));
            const Quaternionf q = EulerToQuaternion(e, order);
            const Eigen::Quaternionf ref = EigenEuler(e, order);
            // Components are compared directly, sign included. The result must equal the product
            // of the three axis quaternions and not merely describe the same rotation.
            ASSERT_NEAR(q.x, ref.x(), 2e-6f) << order;
            ASSERT_NEAR(q.y, ref.y(), 2e-6f) << order;
            ASSERT_NEAR(q.z, ref.z(), 2e-6f) << order;
            ASSERT_NEAR(q.w, ref.w(), 2e-6f) << order;
        }
    // A quarter turn about x has a half angle of 45 degrees, so x and w are both about 0.7071.
    const Quaternionf q = EulerToQuaternion(Vector3f(static_cast<float>(M_PI / 2), 0, 0), 0);
    EXPECT_NEAR(q.x, std::sin(M_PI / 4), 1e-7);
    EXPECT_NEAR(q.w, std::cos(M_PI / 4), 1e-7);
    // An order outside 0 to 5 gives an all-zero quaternion, not the identity, on either side of
    // the range.
    EXPECT_EQ(EulerToQuaternion(Vector3f(1, 2, 3), 6), Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(EulerToQuaternion(Vector3f(1, 2, 3), -1), Quaternionf(0, 0, 0, 0));
}

TEST(Rotations, QuaternionToEulerInvertsEulerToQuaternion)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    for (int order = 0; order < 6; ++order)
    {
        SCOPED_TRACE(order);
        // Angles in the principal ranges come back as they went in.
        for (int i = 0; i < 300; ++i)
        {
            Vector3f e(rnd.Uniform(-3.1f, 3.1f), rnd.Uniform(-3.1f, 3.1f), rnd.Uniform(-3.1f, 3.1f));
            // Two angle triples can describe one rotation. Keeping the middle angle inside a
            // quarter turn (1.55 < 1.5708) and the outer ones inside a half turn leaves a single
            // answer, so the angles themselves can be compared.
            e[kMiddleAxis[order]] = rnd.Uniform(-1.55f, 1.55f);
            const Vector3f back = QuaternionToEuler(EulerToQuaternion(e, order), order);
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(back[k], e[k], 5e-4f) << "axis " << k;
        }
        // Any rotation: the angles rebuild the same rotation.
        for (int i = 0; i < 300; ++i)
        {
            const Quaternionf q = RandomRotation(rnd);
            // The middle angle is not limited here, so only the rebuilt rotation is compared, not
            // the angles.
            const Vector3f e = QuaternionToEuler(q, order);
            ASSERT_LT(RotationDistance(EigenEuler(e, order), ToEigen(q)), 2e-5f);
        }
    }
    // Unlike the conversion to a quaternion, an invalid order here gives zero angles.
    EXPECT_EQ(QuaternionToEuler(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f), 7), Vector3f(0, 0, 0));
}

TEST(Rotations, QuaternionToEulerInGimbalLockPutsRotationIntoLastAxis)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    // With the middle angle at a quarter turn the two outer axes line up, and only the sum or
    // difference of their angles is determined. The split between them is therefore a convention
    // that these cases pin down.
    for (int order = 0; order < 6; ++order)
        for (float middle : {static_cast<float>(M_PI / 2), static_cast<float>(-M_PI / 2)})
            for (int i = 0; i < 50; ++i)
            {
                SCOPED_TRACE(testing::Message() << "order " << order << " middle " << middle);
                Vector3f e(rnd.Uniform(-3, 3), rnd.Uniform(-3, 3), rnd.Uniform(-3, 3));
                if (i == 0)
                    e = Vector3f(0, 0, 0);
                // This has to follow the reset for i == 0, which would otherwise wipe out the
                // middle angle. The first case is then a pure quarter turn.
                e[kMiddleAxis[order]] = middle;
                const Quaternionf q = EulerToQuaternion(e, order);
                const Vector3f back = QuaternionToEuler(q, order);
                // The first axis must be exactly zero and the last one carries the rest.
                // QuatToEuler, tested further down, uses the opposite convention, so the two
                // functions are not interchangeable at the lock.
                EXPECT_EQ(back[kFirstAxis[order]], 0.0f);
                EXPECT_NEAR(back[kMiddleAxis[order]], middle, 2e-3f);
                ASSERT_LT(RotationDistance(EigenEuler(back, order), ToEigen(q)), 2e-3f);
            }
}

TEST(Rotations, QuaternionAndMatrixConversionsMatchReference)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    // Where w is zero or close to it, x, y and z cannot be recovered by dividing by w. These
    // entries make each of the other components, alone or tied, the largest one.
    std::vector<Quaternionf> table = {
        Quaternionf(0, 0, 0, 1),
        Quaternionf(1, 0, 0, 0), Quaternionf(0, 1, 0, 0), Quaternionf(0, 0, 1, 0),  // half turns: trace -1
        Normalize(Quaternionf(1, 1, 0, 0)), Normalize(Quaternionf(0, 1, 1, 0.01f)), Normalize(Quaternionf(1, 1, 1, 0)),
        Normalize(Quaternionf(0.7f, 0.0f, 0.7f, -0.1f)),
    };
    for (int i = 0; i < 300; ++i)
        table.push_back(RandomRotation(rnd));
    for (const Quaternionf& q : table)
    {
        SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z << " " << q.w);
        Matrix4x4f m;
        QuaternionToMatrix(q, m);
        const Eigen::Matrix3f ref = ToEigen(q).toRotationMatrix();
        // The upper 3x3 block must match Eigen, and the fourth row and column must stay those of
        // the identity.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(m.Get(r, c), r < 3 && c < 3 ? ref(r, c) : (r == c ? 1.0f : 0.0f), 2e-6f);

        Quaternionf back;
        Matrix4x4fToQuaternion(m, back);
        // The way back may return either sign, so the distance that ignores it is used. The 4x4
        // result is checked against Eigen's own conversion of the reference matrix, the 3x3 result
        // against the starting quaternion.
        ASSERT_LT(QuaternionDistance(back, Eigen::Quaternionf(ref)), 2e-6f);
        Matrix3x3f m3;
        QuaternionToMatrix(q, m3);
        MatrixToQuaternion(m3, back);
        ASSERT_LT(QuaternionDistance(back, ToEigen(q)), 2e-6f);
    }
}

TEST(Rotations, LookRotationMatchesReferenceBasisAndRejectsDegenerateInput)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    // Neither vector has to be unit length: (3, -4, 12) has length 13. The entry (0, 5, 0.001) is
    // almost parallel to up but must still be accepted.
    std::vector<std::pair<Vector3f, Vector3f>> table = {
        {Vector3f(0, 0, 1), Vector3f(0, 1, 0)}, {Vector3f(0, 0, -1), Vector3f(0, 1, 0)}, {Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, 5, 0.001f), Vector3f(0, 1, 0)}, {Vector3f(3, -4, 12), Vector3f(1, 1, 1)}, {Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
    };
    for (int i = 0; i < 100; ++i)
        table.push_back({Vector3f(rnd.Uniform(-5, 5), rnd.Uniform(-5, 5), rnd.Uniform(-5, 5)),
                         Vector3f(rnd.Uniform(-5, 5), rnd.Uniform(-5, 5), rnd.Uniform(-5, 5))});
    for (const auto& [forward, up] : table)
    {
        SCOPED_TRACE(testing::Message() << forward.x << "," << forward.y << "," << forward.z);
        const Eigen::Vector3f z = ToEigen(forward).normalized();
        // Right is up x forward, and the corrected up is forward x right. Forward (0, 0, 1) with
        // up (0, 1, 0) gives right (1, 0, 0), so the basis is the identity.
        const Eigen::Vector3f x = ToEigen(up).cross(z).normalized();
        Eigen::Matrix3f basis;
        basis << x, z.cross(x), z;
        Quaternionf q;
        ASSERT_TRUE(LookRotationToQuaternion(forward, up, &q));
        ASSERT_LT(RotationDistance(ToEigen(q), Eigen::Quaternionf(basis)), 2e-5f);
        // The rotation turns +z into the forward direction.
        const Eigen::Vector3f turned = ToEigen(q) * Eigen::Vector3f::UnitZ();
        ASSERT_LT((turned - z).cwiseAbs().maxCoeff(), 2e-5f);
    }

    const float nan = NAN;
    // Each pair leaves no usable basis: a zero or very short forward, an up that is zero or lies
    // along the forward line in either direction, or a NaN in one of them.
    const std::pair<Vector3f, Vector3f> degenerate[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0)},        {Vector3f(0, 2, 0), Vector3f(0, 1, 0)},  {Vector3f(0, -2, 0), Vector3f(0, 3, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, 0, 0)},        {Vector3f(nan, 0, 1), Vector3f(0, 1, 0)}, {Vector3f(0, 0, 1), Vector3f(nan, 1, 0)},
        {Vector3f(1e-7f, 0, 0), Vector3f(0, 1, 0)},
    };
    for (const auto& [forward, up] : degenerate)
    {
        // Starting from something other than the identity proves that the failing call writes the
        // identity and does not just leave the output alone.
        Quaternionf q(0.5f, 0.5f, 0.5f, 0.5f);
        EXPECT_FALSE(LookRotationToQuaternion(forward, up, &q));
        EXPECT_EQ(q, Quaternionf(0, 0, 0, 1));
        Matrix3x3f m;
        EXPECT_FALSE(MatrixFromLookDirection(forward, up, &m));
        // Indices 0, 4 and 8 are the diagonal of the nine elements, whether they are stored by
        // rows or by columns.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(m[i], i % 4 == 0 ? 1.0f : 0.0f);
    }
}

TEST(Rotations, FromToRotationMatchesReference)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    // Covers unequal lengths along one direction, exactly opposite vectors, and a pair that is
    // only 1e-4 away from opposite.
    std::vector<std::pair<Vector3f, Vector3f>> table = {
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {Vector3f(0, 0, 2), Vector3f(0, 0, 5)}, {Vector3f(1, 2, 3), Vector3f(-1, -2, -3)},
        {Vector3f(0, 0, 1), Vector3f(0, 0, -1)}, {Vector3f(1, 0, 0), Vector3f(-1, 1e-4f, 0)},
    };
    for (int i = 0; i < 200; ++i)
        table.push_back({Vector3f(rnd.Uniform(-3, 3), rnd.Uniform(-3, 3), rnd.Uniform(-3, 3)),
                         Vector3f(rnd.Uniform(-3, 3), rnd.Uniform(-3, 3), rnd.Uniform(-3, 3))});
    for (const auto& [from, to] : table)
    {
        SCOPED_TRACE(testing::Message() << from.x << "," << from.y << "," << from.z << " -> " << to.x << "," << to.y << "," << to.z);
        const Quaternionf q = FromToRotation(from, to);
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-5f);
        const Eigen::Vector3f turned = ToEigen(q) * ToEigen(from).normalized();
        ASSERT_LT((turned - ToEigen(to).normalized()).cwiseAbs().maxCoeff(), 1e-4f);
        // Away from opposite directions the rotation is the shortest one.
        if (Dot(Normalize(from), Normalize(to)) > -0.99f)
        {
            // Near opposite directions (beyond about 172 degrees) the turning axis is poorly
            // determined, and at exactly 180 degrees any perpendicular axis will do. There only
            // the turned vector is checked, above.
            ASSERT_LT(QuaternionDistance(q, Eigen::Quaternionf::FromTwoVectors(ToEigen(from), ToEigen(to))), 2e-4f);
        }
    }
    // A zero or very short vector has no usable direction, and the result is the identity.
    EXPECT_EQ(FromToRotation(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(FromToRotation(Vector3f(1, 0, 0), Vector3f(0, 1e-6f, 0)), Quaternionf(0, 0, 0, 1));
}

TEST(Rotations, SlerpMatchesReference)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    for (int i = 0; i < 300; ++i)
    {
        const Quaternionf a = RandomRotation(rnd);
        // Every third pair is close together, where interpolation is linear.
        const Quaternionf b = i % 3 ? RandomRotation(rnd) : Normalize(a + Quaternionf(rnd.Uniform(-0.1f, 0.1f), 0.05f, 0, 0));
        const float t = rnd.Uniform(0, 1);
        const Quaternionf s = QuaternionSlerp(a, b, t);
        // The absolute value measures the shorter way round. It is the cosine of the angle between
        // the quaternions, which is half the angle between the rotations, so 18 degrees here is a
        // turn of 36.
        const float cosine = std::fabs(Dot(a, b));
        // Linear interpolation departs from the arc by at most ~3e-3 below 18 degrees.
        const float tolerance = cosine < 0.95f ? 2e-5f : 3e-3f;
        ASSERT_LT(QuaternionDistance(s, ToEigen(a).slerp(t, ToEigen(b))), tolerance) << "cos " << cosine << " t " << t;
        EXPECT_NEAR(Magnitude(s), 1.0f, 1e-5f);
    }
    // Ends, and the shorter way round when b is given negated.
    const Quaternionf a = EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.3f), 0), b = EulerToQuaternion(Vector3f(1, -1, 2), 0);
    EXPECT_LT(QuaternionDistance(QuaternionSlerp(a, b, 0), ToEigen(a)), 1e-6f);
    EXPECT_LT(QuaternionDistance(QuaternionSlerp(a, b, 1), ToEigen(b)), 1e-6f);
    EXPECT_LT(QuaternionDistance(QuaternionSlerp(a, -b, 0.3f), ToEigen(QuaternionSlerp(a, b, 0.3f))), 1e-6f);
}

TEST(Rotations, DegenerateInputsPropagateLikeReference)
{
    const float nan = NAN;
    // A NaN angle poisons exactly the components the reference poisons.
    for (int order = 0; order < 6; ++order)
        for (int axis = 0; axis < 3; ++axis)
        {
            Vector3f e(0.3f, -0.2f, 0.1f);
            e[axis] = nan;
            const Quaternionf q = EulerToQuaternion(e, order);
            const Eigen::Quaternionf ref = EigenEuler(e, order);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(std::isnan(q[k]), std::isnan(ref.coeffs()[k])) << order << " " << axis << " " << k;
        }
    const Quaternionf withNaN(nan, 0, 0, 1);
    Matrix3x3f m;
    QuaternionToMatrix(withNaN, m);
    // Eigen takes w first, so this is the same quaternion as withNaN, with the NaN in x.
    const Eigen::Matrix3f ref = Eigen::Quaternionf(1, nan, 0, 0).toRotationMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(std::isnan(m.Get(r, c)), std::isnan(ref(r, c))) << r << "," << c;

    // A zero quaternion has no rotation: the angles come out finite.
    for (int order = 0; order < 6; ++order)
    {
        const Vector3f e = QuaternionToEuler(Quaternionf(0, 0, 0, 0), order);
        EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z)) << order;
    }
}

namespace
{
// The three vectors are the columns of the matrix, not its rows.
Eigen::Matrix3f ToEigen(const Vector3f cols[3])
{
    Eigen::Matrix3f m;
    for (int c = 0; c < 3; ++c)
        m.col(c) = Eigen::Vector3f(cols[c].x, cols[c].y, cols[c].z);
    return m;
}

// With m = U S V^T the pseudo-inverse is V S+ U^T, where S+ holds the reciprocals of the singular
// values. Values below the threshold become 0 instead of a huge reciprocal, so 2, 3, 0 turns into
// 0.5, 0.333, 0.
Eigen::Matrix3f EigenPseudoInverse(const Eigen::Matrix3f& m, float threshold)
{
    Eigen::JacobiSVD<Eigen::Matrix3f> svd(m, Eigen::ComputeFullU | Eigen::ComputeFullV);
    Eigen::Vector3f inv = svd.singularValues();
    for (int i = 0; i < 3; ++i)
        inv[i] = inv[i] < threshold ? 0.0f : 1.0f / inv[i];
    return svd.matrixV() * inv.asDiagonal() * svd.matrixU().transpose();
}

// Passes the matrix to PseudoInverse3x3 as three column vectors and reads the result back in the
// same layout.
Eigen::Matrix3f PseudoInverse(const Eigen::Matrix3f& m)
{
    Vector3f in[3], out[3];
    for (int c = 0; c < 3; ++c)
        in[c] = Vector3f(m(0, c), m(1, c), m(2, c));
    PseudoInverse3x3(in, out);
    return ToEigen(out);
}
}  // namespace

TEST(Rotations, QuatToEulerRecomposesEveryOrder)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    for (int order = 0; order < 6; ++order)
    {
        EXPECT_EQ(QuatToEuler(Quaternionf(0, 0, 0, 1), order), Vector3f(0, 0, 0)) << order;
        for (int i = 0; i < 500; ++i)
        {
            const Quaternionf q = RandomRotation(rnd);
            const Vector3f e = QuatToEuler(q, order);
            // Near the lock the middle angle is asin(s) with s close to 1:
            // the rounding of s (a couple of float steps) grows by 1 / cos of
            // that angle, and the quaternion moves by half the angle's error.
            const float cosine = std::fabs(std::cos(e[kMiddleAxis[order]]));
            // FLT_EPSILON is about 1.2e-7, so a cosine of 0.01 adds 1.2e-5 to the bound and a
            // cosine of 0.001 adds 1.2e-4.
            const float bound = 2e-5f + FLT_EPSILON / cosine;
            EXPECT_LT(QuaternionDistance(q, EigenEuler(e, order)), bound) << order << " " << i;
        }
    }
    // Order 6 is out of range and gives zero angles.
    EXPECT_EQ(QuatToEuler(Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), 6), Vector3f(0, 0, 0));
}

TEST(Rotations, QuatToEulerGimbalLockPutsTheRestIntoTheFirstAxis)
{
    for (int order = 0; order < 6; ++order)
        for (float middle : {1.5707964f, -1.5707964f})
            for (float other : {0.0f, 0.4f, -1.1f, 2.9f})
            {
                // Middle angle at a quarter turn with rotation on both outer axes.
                Vector3f e(0, 0, 0);
                e[kMiddleAxis[order]] = middle;
                e[kFirstAxis[order]] = other;
                e[3 - kMiddleAxis[order] - kFirstAxis[order]] = 0.3f;
                const Eigen::Quaternionf ref = EigenEuler(e, order);
                // The input comes from Eigen's product and not from EulerToQuaternion, so a
                // mistake there cannot hide one in QuatToEuler.
                const Quaternionf q(ref.x(), ref.y(), ref.z(), ref.w());
                const Vector3f got = QuatToEuler(q, order);
                // Here the last axis is the one set to exactly zero, and the first axis takes up
                // the 0.3 as well.
                EXPECT_EQ(got[3 - kMiddleAxis[order] - kFirstAxis[order]], 0.0f) << order;
                // asin is very steep near 1: an argument 1.2e-7 too small moves the angle by
                // sqrt(2 * 1.2e-7), about 5e-4. That is why the tolerance is far wider than
                // elsewhere.
                EXPECT_NEAR(std::fabs(got[kMiddleAxis[order]]), 1.5707964f, 2e-3f) << order;
                EXPECT_LT(RotationDistance(EigenEuler(got, order), ref), 2e-3f) << order << " " << middle << " " << other;
            }
}

TEST(Rotations, PseudoInverseMatchesReference)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    for (int i = 0; i < 300; ++i)
    {
        Eigen::Matrix3f m;
        for (int k = 0; k < 9; ++k)
            m(k % 3, k / 3) = rnd.Uniform(-2, 2);
        // Cases rotate through full rank, rank 2 and rank 1. Making one column a combination of
        // the others, or all columns multiples of the first, leaves one or two singular values at
        // zero apart from rounding.
        if (i % 3 == 1)
            m.col(2) = 0.5f * m.col(0) - 2.0f * m.col(1);  // rank 2
        // Eigen evaluates a matrix product into a temporary before assigning it, so m can stand on
        // both sides.
        if (i % 3 == 2)
            m = m.col(0) * Eigen::RowVector3f(1.0f, -3.0f, 0.25f);  // rank 1
        const Eigen::Matrix3f ref = EigenPseudoInverse(m, 1e-4f);
        const Eigen::Matrix3f got = PseudoInverse(m);
        // Errors are taken relative to the largest element of the reference, but never to less
        // than 1, because a large inverse carries proportionally large rounding.
        const float scale = std::max(1.0f, ref.cwiseAbs().maxCoeff());
        // A rank-deficient matrix's computed null singular value is rounding
        // noise far below the engine's threshold only up to float precision.
        if (i % 3 == 0 && std::fabs(m.determinant()) > 0.05f)
        {
            // For a full-rank matrix the pseudo-inverse is the ordinary inverse. Full-rank cases
            // with a determinant of 0.05 or less reach neither branch, as rounding grows too much
            // there.
            EXPECT_LT((got - m.inverse()).cwiseAbs().maxCoeff() / scale, 1e-3f) << i << "\n" << m;
        }
        else if (i % 3 != 0)
        {
            // G M G = G is one of the conditions that define a pseudo-inverse. It needs no
            // reference, so it can be held to a tighter tolerance than the comparison with the
            // SVD.
            EXPECT_LT((got * m * got - got).cwiseAbs().maxCoeff() / scale, 1e-3f) << i << "\n" << m;
            EXPECT_LT((got - ref).cwiseAbs().maxCoeff() / scale, 1e-2f) << i << "\n" << m;
        }
    }
}

TEST(Rotations, PseudoInverseThreshold)
{
    const Eigen::Matrix3f d = PseudoInverse(Eigen::Vector3f(2, 3, 0).asDiagonal());
    EXPECT_TRUE(d.isApprox(Eigen::Matrix3f(Eigen::Vector3f(0.5f, 1.0f / 3.0f, 0.0f).asDiagonal()), 1e-6f)) << d;
    // Rotated so that the small singular value is not simply on the diagonal.
    const Eigen::Matrix3f r = Eigen::AngleAxisf(0.7f, Eigen::Vector3f(1, 2, 3).normalized()).toRotationMatrix();
    for (float small : {1e-7f, 1e-6f})
    {
        const Eigen::Matrix3f diag = Eigen::Vector3f(1, 2, small).asDiagonal();
        const Eigen::Matrix3f plain = PseudoInverse(diag);
        // The cutoff is strict: 1e-7 is dropped to 0, while a value of exactly 1e-6 is still
        // inverted. The comparison is exact, so changing < to <= in the engine would fail here.
        EXPECT_EQ(plain(2, 2), small < 1e-6f ? 0.0f : 1.0f / small) << small;
        const Eigen::Matrix3f got = PseudoInverse(r * Eigen::Matrix3f(Eigen::Vector3f(1, 2, 0).asDiagonal()) * r.transpose());
        // A rotation is undone by its transpose, so the pseudo-inverse of r D r^T is r D+ r^T with
        // D+ = diag(1, 0.5, 0).
        EXPECT_LT((got - r * Eigen::Matrix3f(Eigen::Vector3f(1, 0.5f, 0).asDiagonal()) * r.transpose()).cwiseAbs().maxCoeff(), 1e-4f);
    }
    EXPECT_TRUE(PseudoInverse(Eigen::Matrix3f::Zero()).isZero());
}

TEST(Rotations, Matrix3x3Helpers)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    Matrix3x3f a, b;
    Eigen::Matrix3f ea, eb;
    for (int k = 0; k < 9; ++k)
    {
        // Matrix3x3f stores its elements by columns: index k is row k % 3, column k / 3, so a[5]
        // is row 2 of column 1. The chained assignment gives both libraries the same number.
        ea(k % 3, k / 3) = a[k] = rnd.Uniform(-2, 2);
        eb(k % 3, k / 3) = b[k] = rnd.Uniform(-2, 2);
    }
    EXPECT_NEAR(a.GetDeterminant(), ea.determinant(), 1e-4f);
    Matrix3x3f p = a;
    // The right-hand operand multiplies from the right, so p becomes a * b and not b * a.
    p *= b;
    const Eigen::Matrix3f ep = ea * eb;
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(p[k], ep(k % 3, k / 3), 1e-5f);
    Matrix3x3f inv = a;
    ASSERT_TRUE(inv.Invert());
    Matrix3x3f it = a;
    ASSERT_TRUE(it.InvertTranspose());
    const Eigen::Matrix3f einv = ea.inverse();
    for (int k = 0; k < 9; ++k)
    {
        EXPECT_NEAR(inv[k], einv(k % 3, k / 3), 1e-3f);
        // Row and column are swapped in the expected index because this result is the transpose of
        // the inverse.
        EXPECT_NEAR(it[k], einv(k / 3, k % 3), 1e-3f);
    }
    Matrix3x3f singular = a;
    // A zero column makes the determinant exactly zero. The failing Invert must leave every byte
    // as it was, so callers can keep using the matrix.
    singular.SetColumn(2, Vector3f(0, 0, 0));
    const Matrix3x3f before = singular;
    EXPECT_FALSE(singular.Invert());
    EXPECT_EQ(std::memcmp(&before, &singular, sizeof(before)), 0);

    Matrix3x3f s = a;
    // Scale multiplies whole columns, like a diagonal matrix applied from the right: column 0 by
    // 2, column 1 by 3, column 2 by -1.
    s.Scale(Vector3f(2, 3, -1));
    EXPECT_EQ(s.Get(1, 0), 2 * a.Get(1, 0));
    EXPECT_EQ(s.Get(2, 1), 3 * a.Get(2, 1));
    EXPECT_EQ(s.Get(0, 2), -a.Get(0, 2));

    const float m4[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The sixteen floats are read by columns and the fourth row and column are dropped: (0, 1) is
    // m4[4] = 5 and (2, 2) is m4[10] = 11.
    const Matrix3x3f upper(m4);
    EXPECT_EQ(upper.Get(2, 0), 3.0f);
    EXPECT_EQ(upper.Get(0, 1), 5.0f);
    EXPECT_EQ(upper.Get(2, 2), 11.0f);

    Matrix3x3f aa;
    aa.SetAxisAngle(Vector3f(0, 0, 1), 1.5707964f);
    const Vector3f turned = aa.MultiplyVector3(Vector3f(1, 0, 0));
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
    // Opposite directions turn half round the axis w = p x from, with
    // p = (0, z, -y), or (-z, 0, x) for a from along x.
    struct HalfTurn
    {
        Vector3f from, to;
        // Written row by row for reading, and compared through Get(row, column), so the storage
        // order does not matter.
        float rows[3][3];
    };
    // A half turn about a unit axis w is 2 w w^T - I. For the last entry that gives 2 * 0.64 - 1 =
    // 0.28, 2 * 0.8 * -0.6 = -0.96 and 2 * 0.36 - 1 = -0.28.
    const HalfTurn halfTurns[] = {
        {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
        {Vector3f(0, 0, 1), Vector3f(0, 0, -1), {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
        {Vector3f(0, 1, 0), Vector3f(0, -1, 0), {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
        // w = (0.8, 0, -0.6).
        {Vector3f(0.6f, 0, 0.8f), Vector3f(-0.6f, 0, -0.8f), {{0.28f, 0, -0.96f}, {0, -1, 0}, {-0.96f, 0, -0.28f}}},
    };
    for (const HalfTurn& c : halfTurns)
    {
        Matrix3x3f half;
        FromToRotationMatrix(c.from, c.to, half);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(half.Get(r, col), c.rows[r][col], 1e-6f)
                    << "from " << c.from.x << " " << c.from.y << " " << c.from.z << " at " << r << "," << col;
    }
    // Short of that, the turn is exact: 0.05 degrees about y is not the identity.
    Matrix3x3f small;
    // At this angle, about 8.7e-4 radians, the cosine is only 3.8e-7 below 1. A shortcut to the
    // identity based on a cosine tolerance of 1e-6 would lose the turn.
    const float angle = 0.05f * 3.14159265f / 180.0f;
    FromToRotationMatrix(Vector3f(0, 0, 1), Vector3f(std::sin(angle), 0, std::cos(angle)), small);
    EXPECT_NEAR(small.Get(0, 2), std::sin(angle), 1e-7f);
    EXPECT_NEAR(small.Get(2, 0), -std::sin(angle), 1e-7f);
}

// The one float-to-half table, against its rule written out here.
TEST(HalfTable, EntriesFollowTheExponentRule)
{
    for (int index = 0; index < 256; ++index)
    {
        // The index is the float's 8-bit exponent field, and subtracting the bias of 127 gives the
        // real exponent.
        const int e = index - 127;
        uint32_t base, shift;
        // Bases carry one bit more than a half does, kept for rounding: exponent 0 gives 15 << 11
        // = 0x7800, twice the 0x3C00 of 1.0. A shift of 24 clears the 23-bit mantissa, for values
        // that underflow to zero or overflow to infinity. Exponent 128 keeps a shift of 12, so the
        // mantissa bits of a NaN are not all lost.
        if (e < -25)
            base = 0, shift = 24;
        else if (e < -14)
            base = 0x400u >> (-e - 15), shift = uint32_t(-e - 2);
        else if (e <= 15)
            base = uint32_t(e + 15) << 11, shift = 12;
        else if (e <= 127)
            base = 0xF800, shift = 24;
        else
            base = 0xF800, shift = 12;
        // Each entry packs the shift into the upper 16 bits and the base into the lower 16.
        EXPECT_EQ(kHalfTable[size_t(index)], (shift << 16) | base) << index;
    }
    // 65504 is the largest finite half. 65520 lies midway between it and 65536 and must round up
    // to infinity.
    EXPECT_EQ(FloatToHalf(65504.0f), 0x7BFF);
    EXPECT_EQ(FloatToHalf(65520.0f), 0x7C00);
    // 2^-25 is half the smallest subnormal half and rounds up to it: its base is 0x400 >> 10 = 1,
    // and (1 + 1) >> 1 = 1. One exponent lower the base is 0 and the result is zero.
    EXPECT_EQ(FloatToHalf(std::ldexp(1.0f, -25)), 0x0001);
    EXPECT_EQ(FloatToHalf(std::ldexp(1.0f, -26)), 0x0000);
}
