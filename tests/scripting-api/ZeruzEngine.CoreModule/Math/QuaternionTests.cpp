/*
 * Checks quaternion construction, composition, comparison and interpolation against rotations that
 * can be worked out by hand. Where only the rotation matters, results go through
 * ExpectSameRotation or are applied to a vector, since two opposite quaternions turn vectors
 * alike. Where a fallback value must come back exactly, the tests use Equals instead. The tests
 * build their own values and can run in any order; the one thing they lean on outside themselves
 * is the captured log, which the look-rotation test resets before counting.
 */
#include <cmath>
#include <limits>

#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/Math/MathTestSupport.h"

using ZeruzEngine::Quaternion;
using ZeruzEngine::Vector3;

namespace
{
// Same rotation: q and -q both count.
void ExpectSameRotation(Quaternion a, Quaternion b, float tol = 1e-5f)
{
    // For unit quaternions the dot is the cosine of half the angle between them, and negating one
    // only flips its sign. Near 1 the cosine is flat: the default tolerance of 1e-5 still lets
    // through a difference of about half a degree.
    float d = std::fabs(Quaternion::Dot(a, b));
    EXPECT_NEAR(d, 1.0f, tol) << "(" << a.x << "," << a.y << "," << a.z << "," << a.w << ") vs (" << b.x << "," << b.y << "," << b.z
                              << "," << b.w << ")";
}

TEST(Quaternion, EulerOrderAppliesZThenXThenY)
{
    EXPECT_VEC3_NEAR(Quaternion::Euler(0, 90, 0) * Vector3(0, 0, 1), 1, 0, 0, 1e-6f);
    EXPECT_VEC3_NEAR(Quaternion::Euler(90, 0, 0) * Vector3(0, 0, 1), 0, -1, 0, 1e-6f);
    // The rightmost factor acts on a vector first, so this product turns by 30 about Z, then 10
    // about X, then 20 about Y.
    Quaternion combined = Quaternion::Euler(0, 20, 0) * Quaternion::Euler(10, 0, 0) * Quaternion::Euler(0, 0, 30);
    ExpectSameRotation(Quaternion::Euler(10, 20, 30), combined);
    // The other order differs.
    Quaternion other = Quaternion::Euler(0, 0, 30) * Quaternion::Euler(10, 0, 0) * Quaternion::Euler(0, 20, 0);
    // The reversed product has a dot of about 0.9945 with the right one, well under the limit, so
    // the check really tells the two orders apart.
    EXPECT_LT(std::fabs(Quaternion::Dot(Quaternion::Euler(10, 20, 30), other)), 0.9999f);
}

TEST(Quaternion, EulerAnglesComeBackPositive)
{
    Vector3 e = Quaternion::Euler(-10, 0, 0).get_eulerAngles();
    EXPECT_VEC3_NEAR(e, 350, 0, 0, 1e-3f);
    Vector3 round = Quaternion::Euler(10, 20, 30).get_eulerAngles();
    EXPECT_VEC3_NEAR(round, 10, 20, 30, 1e-3f);
    // Angles a hair below zero are left alone to hide rounding noise: -0.005 stays, while -0.006
    // gains 360. At the top end 359.999 loses 360 and becomes -0.001, so a result can be slightly
    // negative.
    Vector3 w = Quaternion::Internal_MakePositive(Vector3(-0.005f, -0.006f, 359.999f));
    EXPECT_EQ(w.x, -0.005f);
    EXPECT_NEAR(w.y, 359.994f, 1e-4f);
    EXPECT_NEAR(w.z, -0.001f, 1e-4f);
    // Radians, not made positive.
    EXPECT_NEAR(Quaternion::Euler(-10, 0, 0).ToEulerAngles().x, -10.0f * 0.0174532924f, 1e-6f);
}

TEST(Quaternion, EqualityUsesTheDotProduct)
{
    Quaternion q = Quaternion::Euler(10, 20, 30);
    Quaternion neg(-q.x, -q.y, -q.z, -q.w);
    EXPECT_TRUE(q == q);
    // The operator looks at the signed dot, which is -1 here, so the negated quaternion is unequal
    // although it is the same rotation. Angle ignores the sign and reports 0.
    EXPECT_FALSE(q == neg);
    EXPECT_EQ(Quaternion::Angle(q, neg), 0.0f);
    EXPECT_FALSE(q.Equals(neg));
    Quaternion nan(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1);
    EXPECT_FALSE(nan == nan);
    // Equals goes component by component and takes NaN as equal to NaN, while a dot containing NaN
    // fails every comparison.
    EXPECT_TRUE(nan.Equals(nan));
    EXPECT_NEAR(Quaternion::Angle(Quaternion::get_identity(), Quaternion::Euler(0, 90, 0)), 90.0f, 1e-3f);
    // A dot of 0.9999995 is above the threshold: no angle.
    float c = 0.9999995f;
    // The second quaternion really turns by about 0.11 degrees around Y, yet Angle reports exactly
    // 0 for it.
    EXPECT_EQ(Quaternion::Angle(Quaternion(0, 0, 0, 1), Quaternion(0, std::sqrt(1 - c * c), 0, c)), 0.0f);
    // The type in the box counts, not just the four numbers.
    EXPECT_FALSE(Quaternion(0, 0, 0, 1).Equals(rt::Box(ZeruzEngine::Vector4(0, 0, 0, 1))));
    EXPECT_TRUE(Quaternion(0, 0, 0, 1).Equals(rt::Box(Quaternion(0, 0, 0, 1))));
}

TEST(Quaternion, NormalizeAndInverse)
{
    // A zero quaternion has no direction to keep, so normalizing gives the identity rather than a
    // division by zero.
    EXPECT_TRUE(Quaternion::Normalize(Quaternion(0, 0, 0, 0)).Equals(Quaternion(0, 0, 0, 1)));
    EXPECT_TRUE(Quaternion::Normalize(Quaternion(0, 0, 0, 2)).Equals(Quaternion(0, 0, 0, 1)));
    // Inverse only negates x, y and z. It does not divide by the squared length (30 here), so it
    // is a true inverse for unit quaternions only.
    EXPECT_TRUE(Quaternion::Inverse(Quaternion(1, 2, 3, 4)).Equals(Quaternion(-1, -2, -3, 4)));
    EXPECT_TRUE(Quaternion::Inverse(Quaternion(0, 0, 0, 2)).Equals(Quaternion(0, 0, 0, 2)));
}

TEST(Quaternion, RotateTowardsStepsAndStops)
{
    Quaternion to = Quaternion::Euler(0, 90, 0);
    ExpectSameRotation(Quaternion::RotateTowards(Quaternion::get_identity(), to, 30), Quaternion::Euler(0, 30, 0));
    // The gap is 90 degrees, so a step of 120 stops at the target instead of overshooting.
    ExpectSameRotation(Quaternion::RotateTowards(Quaternion::get_identity(), to, 120), to);
    Quaternion same = Quaternion::RotateTowards(to, to, 5);
    EXPECT_TRUE(same.Equals(to));
}

TEST(Quaternion, LookRotationDegenerateDirections)
{
    // Messages from earlier tests would spoil the counts below. The count is still 1 at the end,
    // which shows that the parallel and ordinary directions log nothing.
    mathtest::LogCapture::Reset();
    EXPECT_TRUE(Quaternion::LookRotation(Vector3(0, 0, 0)).Equals(Quaternion(0, 0, 0, 1)));
    EXPECT_EQ(mathtest::LogCapture::Count("Look rotation viewing vector is zero"), 1);
    // Forward parallel to up: the rotation taking Z onto Y.
    Quaternion up = Quaternion::LookRotation(Vector3(0, 1, 0), Vector3(0, 1, 0));
    EXPECT_VEC3_NEAR(up * Vector3(0, 0, 1), 0, 1, 0, 1e-5f);
    Quaternion right = Quaternion::LookRotation(Vector3(1, 0, 0));
    EXPECT_VEC3_NEAR(right * Vector3(0, 0, 1), 1, 0, 0, 1e-5f);
    EXPECT_VEC3_NEAR(right * Vector3(0, 1, 0), 0, 1, 0, 1e-5f);
    EXPECT_EQ(mathtest::LogCapture::Count("Look rotation viewing vector is zero"), 1);
}

TEST(Quaternion, FromToRotationDegenerateDirections)
{
    EXPECT_TRUE(Quaternion::FromToRotation(Vector3(0, 0, 0), Vector3(1, 0, 0)).Equals(Quaternion(0, 0, 0, 1)));
    EXPECT_TRUE(Quaternion::FromToRotation(Vector3(1, 0, 0), Vector3(0.000001f, 0, 0)).Equals(Quaternion(0, 0, 0, 1)));
    // Opposite vectors have a zero cross product and so no unique axis. Only the turned vector is
    // checked, which leaves the choice of axis free.
    EXPECT_VEC3_NEAR(Quaternion::FromToRotation(Vector3(1, 0, 0), Vector3(-1, 0, 0)) * Vector3(1, 0, 0), -1, 0, 0, 1e-5f);
    // The lengths 2 and 5 must not matter, only the directions.
    EXPECT_VEC3_NEAR(Quaternion::FromToRotation(Vector3(0, 2, 0), Vector3(0, 0, 5)) * Vector3(0, 1, 0), 0, 0, 1, 1e-5f);
    ExpectSameRotation(Quaternion::FromToRotation(Vector3(1, 0, 0), Vector3(1, 0, 0)), Quaternion(0, 0, 0, 1));
}

TEST(Quaternion, AxisAngleBothWays)
{
    EXPECT_TRUE(Quaternion::AngleAxis(90, Vector3(0, 0, 0)).Equals(Quaternion(0, 0, 0, 1)));
    // The axis is normalized first: z is sin 45 = 0.7071, where using the length 2 as given would
    // make it 1.4142.
    Quaternion q = Quaternion::AngleAxis(90, Vector3(0, 0, 2));
    EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(q.x, 0.0f);
    // Starts at a value the call cannot return for the identity, so an output left unwritten would
    // fail the check for 0.
    float angle = -1;
    Vector3 axis;
    Quaternion::get_identity().ToAngleAxis(&angle, &axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_TRUE(axis.Equals(Vector3(1, 0, 0)));
    q.ToAngleAxis(&angle, &axis);
    EXPECT_NEAR(angle, 90.0f, 1e-3f);
    EXPECT_VEC3_NEAR(axis, 0, 0, 1, 1e-5f);
}

TEST(Quaternion, InterpolationsTakeTheShorterArc)
{
    Quaternion a = Quaternion::Euler(0, 10, 0);
    Quaternion b = Quaternion::Euler(0, 70, 0);
    Quaternion l = Quaternion::Lerp(a, b, 2.0f);
    ExpectSameRotation(l, b);
    EXPECT_NEAR(Quaternion::Dot(l, l), 1.0f, 1e-6f);
    Quaternion negA(-a.x, -a.y, -a.z, -a.w);
    // A plain half-way blend of a and its negation would sum to zero. Flipping one sign first
    // keeps the result on a.
    ExpectSameRotation(Quaternion::Lerp(a, negA, 0.5f), a);
    ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 40, 0));
    ExpectSameRotation(Quaternion::Slerp(a, b, 5.0f), b);
    // Unclamped, 1.5 times the 60 degree gap is added to the start: 10 + 90 = 100.
    ExpectSameRotation(Quaternion::SlerpUnclamped(a, b, 1.5f), Quaternion::Euler(0, 100, 0));
}

TEST(Quaternion, RotatingAVectorAndIndexer)
{
    Quaternion q = Quaternion::AngleAxis(90, Vector3(0, 0, 1));
    EXPECT_VEC3_NEAR(q * Vector3(1, 0, 0), 0, 1, 0, 1e-6f);
    // A non-unit quaternion scales and skews: (0, 0, 1, 1) gives
    // x = (1 - 2) * 1, y = (0 + 2) * 1.
    EXPECT_VEC3_NEAR(Quaternion(0, 0, 1, 1) * Vector3(1, 0, 0), -1, 2, 0, 0);
    EXPECT_EQ(q.get_Item(3), q.w);
    // Managed exceptions are thrown as pointers, hence the star in the expected type.
    EXPECT_THROW(q.get_Item(4), System::IndexOutOfRangeException*);
    EXPECT_EQ(rt::ToUtf8(Quaternion(0, 0, 0, 1).ToString().Get()), rt::ToUtf8(ZeruzEngine::Vector4(0, 0, 0, 1).ToString().Get()));
}
}  // namespace
