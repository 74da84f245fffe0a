// The double-precision vector's operations and its two equalities.
#include <gtest/gtest.h>

#include "game/services/Vector3d.h"
#include "tests/game/GameTestSupport.h"

namespace
{
using Game::Vector3d;
using gametest::Thrown;

TEST(Vector3d, NormalizingATinyVectorGivesZero)
{
    // A length of 1e-5 is already too short to normalize: the result is zero and not (1, 0, 0).
    EXPECT_TRUE(Vector3d(1e-5, 0, 0).normalized().Equals(Vector3d::zero));
    // Equals has no tolerance, yet this holds because 3 / 5 and 4 / 5 round to the same doubles as
    // the literals.
    EXPECT_TRUE(Vector3d(0, 3, 4).normalized().Equals(Vector3d(0, 0.6, 0.8)));
    EXPECT_EQ(Vector3d(0, 3, 4).magnitude(), 5.0);
    EXPECT_EQ(Vector3d(1, 2, 2).sqrMagnitude(), 9.0);
}

TEST(Vector3d, ToleranceEqualityDiffersFromExactEquals)
{
    // The difference of 0.9e-5 lies within the tolerance of ==, and the 1.1e-5 used below lies
    // outside it.
    const Vector3d a(1, 2, 3), b(1 + 0.9e-5, 2, 3);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a.Equals(b));
    EXPECT_FALSE(a == Vector3d(1 + 1.1e-5, 2, 3));
    System::Object* boxed = rt::Box(a);
    EXPECT_TRUE(a.Equals(boxed));
    EXPECT_FALSE(a.Equals(rt::Box(b)));
    // An object of another class compares unequal and does not throw.
    EXPECT_FALSE(a.Equals(static_cast<System::Object*>(rt::NewString("v"))));
    // 0.0 and -0.0 are equal but differ in their bits, so the hash must not be taken from the raw
    // bits alone.
    EXPECT_EQ(Vector3d(0.0, 0, 0).GetHashCode(), Vector3d(-0.0, 0, 0).GetHashCode());
}

TEST(Vector3d, IndexerAndInterpolation)
{
    Vector3d v(1, 2, 3);
    v.set_Item(2, 9);
    EXPECT_EQ(v.get_Item(0), 1.0);
    EXPECT_EQ(v.get_Item(2), 9.0);
    EXPECT_EQ(Thrown([&] { v.get_Item(3); }), "IndexOutOfRangeException");
    EXPECT_EQ(Thrown([&] { v.set_Item(-1, 0); }), "IndexOutOfRangeException");
    const Vector3d a(0, 0, 0), b(2, 4, -2);
    // Lerp limits the factor to 1 and stops at b, while LerpUnclamped goes past it: 1.5 * (2, 4,
    // -2) = (3, 6, -3).
    EXPECT_TRUE(Vector3d::Lerp(a, b, 1.5).Equals(b));
    EXPECT_TRUE(Vector3d::LerpUnclamped(a, b, 1.5).Equals(Vector3d(3, 6, -3)));
    EXPECT_TRUE(Vector3d::Cross(Vector3d::right, Vector3d::up).Equals(Vector3d::forward));
    EXPECT_EQ(Vector3d::Dot(Vector3d(1, 2, 3), Vector3d(4, 5, 6)), 32.0);
    EXPECT_TRUE((-(b / 2.0 * 2.0 - a)).Equals(Vector3d(-2, -4, 2)));
    // Scale multiplies in single precision first.
    const Vector3d s = Vector3d::Scale(ZeruzEngine::Vector3(0.1f, 1, 1), ZeruzEngine::Vector3(0.1f, 1, 1));
    // The float product is rounded before it is widened; multiplying as doubles would give a
    // different value.
    EXPECT_EQ(s.x, static_cast<double>(0.1f * 0.1f));
    EXPECT_EQ(Vector3d::FromVector3(ZeruzEngine::Vector3(0.5f, 1, 2)).ToVector3().z, 2.0f);
}
}  // namespace
