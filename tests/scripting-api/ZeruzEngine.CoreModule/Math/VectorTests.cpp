/*
 * Checks the two-, three- and four-component vectors at the places where float arithmetic needs a
 * rule: tiny, infinite and NaN lengths, signed zeros, tolerant against exact equality, and hashes
 * built from bit patterns. Each test builds its own vectors and shares nothing with the others.
 * Exact results are compared with Same or Equals, because the vectors' own == operator accepts
 * small differences and would let a slightly wrong value pass. Results that involve roots or
 * trigonometry are compared within a tolerance.
 */
#include <cmath>
#include <limits>

#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/Math/MathTestSupport.h"

using ZeruzEngine::Vector2;
using ZeruzEngine::Vector3;
using ZeruzEngine::Vector4;

namespace
{
using mathtest::kNaN;
using mathtest::kInf;

// Plain float comparison, used in place of the tolerant operator. Zero and negative zero match,
// and a NaN component never matches, so NaN results need their own check.
bool Same(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEST(Vector3, NormalizeDropsTinyVectors)
{
    struct Case
    {
        Vector3 in;
        Vector3 out;
    } cases[] = {
        {Vector3(0.000005f, 0, 0), Vector3(0, 0, 0)},   // magnitude not above 0.00001
        {Vector3(0.00001f, 0, 0), Vector3(0, 0, 0)},    // exactly the threshold
        {Vector3(0.00002f, 0, 0), Vector3(1, 0, 0)},
        {Vector3(0, 0, 0), Vector3(0, 0, 0)},
        {Vector3(0, -3, 4), Vector3(0, -0.6f, 0.8f)},
    };
    // Every case goes through all three forms: the static function, the getter that returns a
    // copy, and the method that changes the vector in place. They must share one threshold.
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Same(Vector3::Normalize(c.in), c.out)) << c.in.x << "," << c.in.y << "," << c.in.z;
        EXPECT_TRUE(Same(c.in.get_normalized(), c.out));
        Vector3 v = c.in;
        v.Normalize();
        EXPECT_TRUE(Same(v, c.out));
    }
    // Infinite length: inf / inf is NaN, finite components become 0.
    Vector3 n = Vector3::Normalize(Vector3(kInf, 1, 0));
    EXPECT_TRUE(std::isnan(n.x));
    EXPECT_EQ(n.y, 0.0f);
    // NaN length is not above the threshold: zero.
    EXPECT_TRUE(Same(Vector3::Normalize(Vector3(kNaN, 0, 0)), Vector3(0, 0, 0)));
}

TEST(Vector3, TolerantOperatorAgainstExactEquals)
{
    // The tolerance lies between these cases: a gap of about 1e-6 is equal, one of about 1e-4 is
    // not.
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3.000001f));
    EXPECT_FALSE(Vector3(1, 2, 3).Equals(Vector3(1, 2, 3.000001f)));
    EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 3.0001f));
    EXPECT_TRUE(Vector3(1, 2, 3) != Vector3(1, 2, 3.0001f));

    Vector3 nan(kNaN, 0, 0);
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    // Exact Equals takes NaN as equal to itself, so a vector holding NaN can still be found by
    // value.
    EXPECT_TRUE(nan.Equals(nan));

    Vector3 zero(0, 0, 0);
    Vector3 negZero(-0.0f, 0, 0);
    EXPECT_TRUE(zero == negZero);
    EXPECT_TRUE(zero.Equals(negZero));
    // The hash reads bits, and negative zero has its sign bit set, so two vectors that Equals
    // accepts can hash differently.
    EXPECT_NE(zero.GetHashCode(), negZero.GetHashCode());
    EXPECT_TRUE(Vector3(kInf, 0, 0).Equals(Vector3(kInf, 0, 0)));
    EXPECT_FALSE(Vector3(kInf, 0, 0) == Vector3(kInf, 0, 0));  // inf - inf is NaN
}

TEST(Vector3, EqualsObjectNeedsABoxedVector3)
{
    Vector3 v(1, 2, 3);
    EXPECT_TRUE(v.Equals(rt::Box(Vector3(1, 2, 3))));
    EXPECT_FALSE(v.Equals(rt::Box(Vector4(1, 2, 3, 0))));
    EXPECT_FALSE(v.Equals(static_cast<const System::Object*>(nullptr)));
}

TEST(Vector3, HashCombinesBitPatterns)
{
    // 1.0f = 0x3F800000, 2.0f = 0x40000000, 3.0f = 0x40400000.
    int32_t expected = 0x3F800000 ^ static_cast<int32_t>(0x40000000u << 2) ^ (0x40400000 >> 2);
    // The y pattern shifted left by 2 overflows to 0 and z gives 0x10100000, so the result is
    // 0x2F900000. The shift is done unsigned because it runs past the sign bit.
    EXPECT_EQ(Vector3(1, 2, 3).GetHashCode(), expected);
    // Negative patterns shift arithmetically.
    EXPECT_EQ(Vector3(0, 0, -2).GetHashCode(), static_cast<int32_t>(0xC0000000) >> 2);
}

TEST(Vector3, Angles)
{
    EXPECT_NEAR(Vector3::Angle(Vector3(1, 0, 0), Vector3(0, 1, 0)), 90.0f, 1e-4f);
    // A zero vector has no direction; the angle is defined as 0 instead of the NaN that 0 / 0
    // would give.
    EXPECT_EQ(Vector3::Angle(Vector3(1, 0, 0), Vector3(0, 0, 0)), 0.0f);
    EXPECT_NEAR(Vector3::Angle(Vector3(1, 0, 0), Vector3(-1, 0, 0)), 180.0f, 1e-4f);
    // The arc cosine is steep near 1: a cosine one float step below 1 already reads as about
    // 0.0198 degrees, hence the wide tolerance.
    EXPECT_NEAR(Vector3::Angle(Vector3(3, 3, 0), Vector3(3, 3, 0)), 0.0f, 0.02f);
    // The cross product of the two vectors is (0, -1, 0). It points against the axis, so the angle
    // is negative; turning the axis round flips the sign.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0)), -90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, -1, 0)), 90.0f, 1e-4f);
    // An axis perpendicular to the cross product counts as positive.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0)), 90.0f, 1e-4f);
}

TEST(Vector3, ProjectReflectClampLerp)
{
    // A length equal to the limit is not shortened, so the vector comes back exactly.
    EXPECT_TRUE(Same(Vector3::ClampMagnitude(Vector3(3, 4, 0), 5), Vector3(3, 4, 0)));
    EXPECT_VEC3_NEAR(Vector3::ClampMagnitude(Vector3(3, 4, 0), 2.5f), 1.5f, 2.0f, 0.0f, 1e-6f);
    EXPECT_TRUE(Same(Vector3::Project(Vector3(1, 1, 0), Vector3(0, 0, 0)), Vector3(0, 0, 0)));
    // The target need not have unit length: the dot 6 over the squared length 4, times 2, gives 3.
    EXPECT_TRUE(Same(Vector3::Project(Vector3(2, 3, 4), Vector3(0, 2, 0)), Vector3(0, 3, 0)));
    EXPECT_TRUE(Same(Vector3::Reflect(Vector3(1, -1, 0), Vector3(0, 1, 0)), Vector3(1, 1, 0)));
    EXPECT_TRUE(Same(Vector3::Lerp(Vector3(0, 0, 0), Vector3(10, 10, 10), 2), Vector3(10, 10, 10)));
    EXPECT_TRUE(Same(Vector3::Lerp(Vector3(0, 0, 0), Vector3(10, 10, 10), 0.5f), Vector3(5, 5, 5)));
    EXPECT_TRUE(Same(Vector3::Cross(Vector3(1, 0, 0), Vector3(0, 1, 0)), Vector3(0, 0, 1)));
    Vector3 s(1, 2, 3);
    s.Scale(Vector3(2, 3, 4));
    EXPECT_TRUE(Same(s, Vector3(2, 6, 12)));
    // The NaN in the first vector gives way to 7. NaN in the second vector is not covered here.
    EXPECT_TRUE(Same(Vector3::Min(Vector3(1, 5, kNaN), Vector3(2, 4, 7)), Vector3(1, 4, 7)));
}

TEST(Vector3, IndexerRaisesOutsideZeroToTwo)
{
    Vector3 v(1, 2, 3);
    EXPECT_EQ(v.get_Item(2), 3.0f);
    EXPECT_THROW(v.get_Item(3), System::IndexOutOfRangeException*);
    EXPECT_THROW(v.set_Item(-1, 0), System::IndexOutOfRangeException*);
    // The failed write above must leave all components as they were.
    EXPECT_TRUE(Same(v, Vector3(1, 2, 3)));
    v.set_Item(1, 9);
    EXPECT_EQ(v.y, 9.0f);
}

TEST(Vector3, EngineSlerpAndRotateTowards)
{
    Vector3 half = Vector3::Slerp(Vector3(1, 0, 0), Vector3(0, 1, 0), 0.5f);
    EXPECT_VEC3_NEAR(half, std::sqrt(0.5f), std::sqrt(0.5f), 0.0f, 1e-5f);
    // The clamped form stops at the end; the unclamped one goes on.
    EXPECT_VEC3_NEAR(Vector3::Slerp(Vector3(1, 0, 0), Vector3(0, 1, 0), 2.0f), 0.0f, 1.0f, 0.0f, 1e-5f);
    // Twice the 90 degree arc is 180 degrees, which ends opposite the start.
    EXPECT_VEC3_NEAR(Vector3::SlerpUnclamped(Vector3(1, 0, 0), Vector3(0, 1, 0), 2.0f), -1.0f, 0.0f, 0.0f, 1e-5f);
    // Direction and length have separate limits. The direction turns 45 of the 90 degrees, and the
    // length grows from 1 by at most 0.5 towards 2, giving 1.5.
    Vector3 turned = Vector3::RotateTowards(Vector3(1, 0, 0), Vector3(0, 2, 0), 3.14159265f / 4.0f, 0.5f);
    EXPECT_VEC3_NEAR(turned, 1.5f * std::sqrt(0.5f), 1.5f * std::sqrt(0.5f), 0.0f, 1e-5f);
    Vector3 n(0, 3, 0);
    Vector3 t(1, 1, 0);
    // The first vector keeps its direction and only becomes unit length. The second loses its part
    // along the first: (1, 1, 0) becomes (1, 0, 0).
    Vector3::OrthoNormalize(&n, &t);
    EXPECT_VEC3_NEAR(n, 0, 1, 0, 1e-6f);
    EXPECT_VEC3_NEAR(t, 1, 0, 0, 1e-6f);
}

TEST(Vector3, ToStringFormatsThreeFloats)
{
    // -2.25 is exact in binary, so one decimal is a true tie; the expected text settles it as
    // -2.2, not -2.3.
    EXPECT_EQ(rt::ToUtf8(Vector3(1, -2.25f, 3).ToString().Get()), "(1.0, -2.2, 3.0)");
}

TEST(Vector2, LengthsNormalizeAndClamp)
{
    Vector2 v(3, 4);
    EXPECT_EQ(v.get_magnitude(), 5.0f);
    EXPECT_FLOAT_EQ(v.get_normalized().x, 0.6f);
    EXPECT_FLOAT_EQ(v.get_normalized().y, 0.8f);
    EXPECT_EQ(v.x, 3.0f);  // the copy was normalized, not v
    Vector2 c = Vector2::ClampMagnitude(v, 2.5f);
    EXPECT_NEAR(c.x, 1.5f, 1e-6f);
    EXPECT_NEAR(c.y, 2.0f, 1e-6f);
    Vector2 tiny(0.000001f, 0);
    EXPECT_TRUE(tiny.get_normalized().Equals(Vector2(0, 0)));
    Vector2 z(0, 0);
    z.Normalize();
    EXPECT_TRUE(z.Equals(Vector2(0, 0)));
    // The angle is unsigned, so a clockwise quarter turn also reads as 90.
    EXPECT_NEAR(Vector2::Angle(Vector2(1, 0), Vector2(0, -1)), 90.0f, 1e-4f);
    EXPECT_TRUE(Vector2(0.1f, 0.2f) == Vector2(0.1000001f, 0.2f));
    EXPECT_FALSE(Vector2(0.1f, 0.2f).Equals(Vector2(0.1000001f, 0.2f)));
    // Division works per component: 6 / 2 and 8 / 4.
    EXPECT_TRUE((Vector2(6, 8) / Vector2(2, 4)).Equals(Vector2(3, 2)));
    EXPECT_THROW(Vector2(1, 2).get_Item(2), System::IndexOutOfRangeException*);
}

TEST(Vector4, EqualityHashAndConversions)
{
    EXPECT_FALSE(Vector4(1, 2, 3, 4) == Vector4(1, 2, 3, 4.0001f));
    EXPECT_TRUE(Vector4(1, 2, 3, 4) == Vector4(1, 2, 3, 4.000001f));
    // z and w are shifted by different amounts, so swapping them changes the hash.
    EXPECT_NE(Vector4(1, 2, 3, 4).GetHashCode(), Vector4(1, 2, 4, 3).GetHashCode());
    EXPECT_EQ(Vector4(1, 2, 3, 4).GetHashCode(), 0x3F800000 ^ static_cast<int32_t>(0x40000000u << 2) ^ (0x40400000 >> 2) ^ (0x40800000 >> 1));
    EXPECT_TRUE(Vector4::ToVector2(Vector4(1, 2, 3, 4)).Equals(Vector2(1, 2)));
    // Widening fills the missing components with 0, and narrowing drops the extra ones.
    EXPECT_TRUE(Vector4::op_Implicit(Vector2(1, 2)).Equals(Vector4(1, 2, 0, 0)));
    EXPECT_TRUE(Vector4::op_Implicit(Vector3(1, 2, 3)).Equals(Vector4(1, 2, 3, 0)));
    EXPECT_TRUE(Vector2::op_Implicit(Vector3(1, 2, 3)).Equals(Vector2(1, 2)));
    EXPECT_TRUE(Vector4::Lerp(Vector4(0, 0, 0, 0), Vector4(2, 2, 2, 2), 0.5f).Equals(Vector4(1, 1, 1, 1)));
    Vector4 v;
    EXPECT_THROW(v.set_Item(4, 0), System::IndexOutOfRangeException*);
    EXPECT_TRUE(v.Equals(Vector4(0, 0, 0, 0)));
}
}  // namespace
