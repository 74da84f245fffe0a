// The object factory's helpers and its curve bundles: easing, pulses,
// bearings, digits, curve simplification and comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/scene/Curves.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "tests/game/GameTestSupport.h"

namespace
{
using namespace Game;
namespace Z = ZeruzEngine;
using gametest::Thrown;

// Keys sit at times 0, 1, 2 and so on. Every key gets an in tangent of 0.5 and an out tangent of
// -0.5, so a test can tell which side of a key a helper has rewritten.
Ref<Z::AnimationCurve> CurveOf(const std::vector<float>& values)
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    for (size_t i = 0; i < values.size(); ++i)
        c->AddKey(Z::Keyframe(float(i), values[i], 0.5f, -0.5f));
    return c;
}

std::vector<float> TimesOf(Ref<Z::AnimationCurve> c)
{
    std::vector<float> t;
    for (int32_t i = 0; i < c->get_length(); ++i)
        t.push_back(c->GetKey(i).m_Time);
    return t;
}

TEST(ObjectFactory, EasingAndPulses)
{
    // Input outside 0 to 1 is clamped: -1 gives 0 and 2 gives 1.
    EXPECT_EQ(ObjectFactory::SineEase(-1.0f), 0.0f);
    EXPECT_EQ(ObjectFactory::SineEase(0.5f), 0.5f);
    EXPECT_EQ(ObjectFactory::SineEase(2.0f), 1.0f);
    // With false the pulse falls from 1 over each period, with true it rises from 0. Negative time
    // wraps instead of mirroring: -0.25 sits at 0.75 of its period, which leaves 0.25. A whole
    // period counts as the start of the next, hence 1 at time 1.
    EXPECT_EQ(ObjectFactory::Pulse(false, 0.25f, 1.0f), 0.75f);
    EXPECT_EQ(ObjectFactory::Pulse(false, -0.25f, 1.0f), 0.25f);
    EXPECT_EQ(ObjectFactory::Pulse(true, 0.25f, 1.0f), 0.25f);
    EXPECT_EQ(ObjectFactory::Pulse(false, 1.0f, 1.0f), 1.0f);
    // Squeezed into the first half of each period.
    EXPECT_EQ(ObjectFactory::PulseWidth(true, 0.25f, 1.0f, 0.5f), 0.5f);
    // Past the squeezed half the value holds at 1 until the period ends.
    EXPECT_EQ(ObjectFactory::PulseWidth(true, 0.75f, 1.0f, 0.5f), 1.0f);
}

TEST(ObjectFactory, BearingsAreClockwiseFromUpWithTheBias)
{
    const struct
    {
        // The expected angles match x pushed 0.1 away from zero, with x = 0 counted as left. So
        // (0, 1) acts as (-0.1, 1), 5.71 degrees short of 360, and (1, 1) acts as (1.1, 1), whose
        // angle from up is atan(1.1) = 47.73.
        float x, y, degrees;
    } cases[] = {{1, 0, 90.0f}, {-1, 0, 270.0f}, {0, 1, 354.29f}, {0, -1, 185.71f}, {1, 1, 47.73f}};
    for (const auto& c : cases)
        EXPECT_NEAR(ObjectFactory::BearingDegrees(0, 0, c.x, c.y), c.degrees, 0.005f) << c.x << "," << c.y;
}

TEST(ObjectFactory, DigitSplitting)
{
    Ref<rt::Array<int32_t>> a = rt::NewArray<int32_t>(4);
    // The filler is no digit, so a slot that was never written can't pass for a 0.
    for (int i = 0; i < 4; ++i)
        (*a)[i] = -7;
    // Zero still counts as one digit and takes a slot.
    EXPECT_EQ(ObjectFactory::SplitDigits(0, a), 1);
    EXPECT_EQ((*a)[0], 0);
    // The lowest digit comes first here; the reversed form below puts the highest first.
    EXPECT_EQ(ObjectFactory::SplitDigits(907, a), 3);
    EXPECT_EQ((*a)[0], 7);
    EXPECT_EQ((*a)[1], 0);
    EXPECT_EQ((*a)[2], 9);
    EXPECT_EQ(ObjectFactory::SplitDigitsReversed(907, a), 3);
    EXPECT_EQ((*a)[0], 9);
    EXPECT_EQ((*a)[1], 0);
    EXPECT_EQ((*a)[2], 7);
    // A negative number yields no digits and leaves the array alone: slot 0 still holds the 9 of
    // the call before.
    EXPECT_EQ(ObjectFactory::SplitDigits(-5, a), 0);
    EXPECT_EQ((*a)[0], 9);
    EXPECT_EQ(Thrown([&] { ObjectFactory::SplitDigits(12345, a); }), "IndexOutOfRangeException");
    // Even 0 needs room for its single digit.
    EXPECT_EQ(Thrown([] { ObjectFactory::SplitDigits(0, rt::NewArray<int32_t>(0)); }), "IndexOutOfRangeException");
}

TEST(ObjectFactory, FlatKeysAndFlatRunsGo)
{
    Ref<Z::AnimationCurve> flat = CurveOf({0, 0, 0, 1});
    ObjectFactory::RemoveFlatKeys(flat, 0.0f);
    // Only key 1 goes, as both its neighbours share its value. Key 2 stays because the rise to key
    // 3 starts there.
    EXPECT_EQ(TimesOf(flat), std::vector<float>({0, 2, 3}));

    Ref<Z::AnimationCurve> run = CurveOf({0, 0, 0, 0, 1});
    ObjectFactory::CollapseFlatRuns(run, 0.0f);
    ASSERT_EQ(TimesOf(run), std::vector<float>({0, 3, 4}));
    // The two ends of the collapsed run get zero tangents towards each other, so the curve stays
    // level between them. Their outward sides keep the tangents from CurveOf.
    EXPECT_EQ(run->GetKey(0).m_OutTangent, 0.0f);
    EXPECT_EQ(run->GetKey(1).m_InTangent, 0.0f);
    EXPECT_EQ(run->GetKey(1).m_OutTangent, -0.5f);
    EXPECT_EQ(run->GetKey(2).m_InTangent, 0.5f);

    // Too few keys to touch.
    Ref<Z::AnimationCurve> short3 = CurveOf({0, 0, 0});
    ObjectFactory::CollapseFlatRuns(short3, 0.0f);
    EXPECT_EQ(short3->get_length(), 3);
}

TEST(ObjectFactory, CurvesEqualWithinAThousandth)
{
    Ref<Z::AnimationCurve> a = CurveOf({1, 2, 3});
    // Only the time of the last key differs from a, so dt alone decides the result.
    auto shifted = [&](float dt) {
        Ref<Z::AnimationCurve> b = CurveOf({1, 2});
        b->AddKey(Z::Keyframe(2.0f + dt, 3.0f, 0.5f, -0.5f));
        return b;
    };
    EXPECT_FALSE(ObjectFactory::CurvesEqual(a, shifted(0.002f)));
    EXPECT_TRUE(ObjectFactory::CurvesEqual(a, shifted(0.0005f)));
    EXPECT_FALSE(ObjectFactory::CurvesEqual(a, CurveOf({1, 2})));
    EXPECT_FALSE(ObjectFactory::CurvesEqual(a, nullptr));
}

TEST(ObjectFactory, SmallMathsHelpers)
{
    const Z::Color c = ObjectFactory::LerpColor(Z::Color(0, 0, 0, 0), Z::Color(1, 1, 1, 1), 2.0f);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.a, 1.0f);
    // The last argument keeps the first colour's alpha while the other channels blend.
    const Z::Color kept = ObjectFactory::LerpColor(Z::Color(0, 0, 0, 0.25f), Z::Color(1, 1, 1, 1), 0.5f, true);
    EXPECT_EQ(kept.g, 0.5f);
    EXPECT_EQ(kept.a, 0.25f);
    const Z::Vector2 r = ObjectFactory::Rotate2D(1.0f, 0.0f, 90.0f);
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);
    // The normal comes first and is not normalised: (1, 1, 0) minus dot 2 times (0, 2, 0) gives y
    // = 1 - 4 = -3, where a unit normal would give 0.
    const Z::Vector3 p = ObjectFactory::ProjectOnPlane(Z::Vector3(0, 2, 0), Z::Vector3(1, 1, 0));
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, -3.0f);
    Ref<System::Object> o = rt::New<System::Object>();
    EXPECT_EQ(static_cast<uint32_t>(ObjectFactory::FlippedHash(o)), static_cast<uint32_t>(o->GetHashCode()) ^ 0x80000000u);
}

TEST(CurveBundles, ColoursBecomeLinearKeysAndTheFirstChannelDecidesHasKeys)
{
    Ref<CurveRGBA> c = rt::New<CurveRGBA>();
    EXPECT_FALSE(c->HasKeys());
    EXPECT_TRUE(ObjectFactory::IsEmptyCurveRGBA(c));
    EXPECT_TRUE(ObjectFactory::IsEmptyCurveRGBA(nullptr));
    Ref<rt::Array<Z::Color>> colors = rt::NewArray<Z::Color>(3);
    (*colors)[0] = Z::Color(0, 1, 0, 1);
    (*colors)[1] = Z::Color(1, 0, 0, 1);
    (*colors)[2] = Z::Color(1, 0, 1, 0);
    // The second argument is the spacing of the keys, so three colours land at 0, 0.5 and 1.
    c->SetFromColors(colors, 0.5f);
    EXPECT_TRUE(c->HasKeys());
    EXPECT_EQ(c->m_hR->get_length(), 3);
    EXPECT_EQ(c->m_hR->GetKey(2).m_Time, 1.0f);
    // Halfway along each straight segment.
    const Z::Color mid = c->Evaluate(0.25f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-5f);
    EXPECT_NEAR(mid.g, 0.5f, 1e-5f);
    const Z::Color later = c->Evaluate(0.75f);
    EXPECT_NEAR(later.b, 0.5f, 1e-5f);
    EXPECT_NEAR(later.a, 0.5f, 1e-5f);
    // Setting again replaces the keys.
    c->SetFromColors(colors, 1.0f);
    EXPECT_EQ(c->m_hR->get_length(), 3);
    EXPECT_EQ(c->m_hR->GetKey(2).m_Time, 2.0f);

    Ref<CurveXYZ> xyz = rt::New<CurveXYZ>();
    EXPECT_TRUE(ObjectFactory::IsEmptyCurveXYZ(xyz));
    // A key in one channel is enough for the bundle to count as filled.
    xyz->m_hX->AddKey(Z::Keyframe(0, 1));
    EXPECT_FALSE(ObjectFactory::IsEmptyCurveXYZ(xyz));
}

TEST(ObjectFactory, TheServiceKeepsItsBuffersAndNoTextureGivesNoRamp)
{
    Ref<ObjectFactory> f = Services::GetObjectFactory();
    EXPECT_EQ(f->m_hQuadIndices->get_Length(), 6);
    EXPECT_EQ((*f->m_hQuadIndices)[2], 2);
    EXPECT_EQ(f->m_hAnimatorScratch->get_Capacity(), 64);
    EXPECT_NE(f->GetSceneUtil().Get(), nullptr);
    // Without a texture the answer is a null curve, not an empty one, so callers must check for
    // it.
    EXPECT_EQ(f->GetRampCurve(nullptr, 0, 0).Get(), nullptr);
    EXPECT_EQ(ObjectFactory::FloatWriter()->GetCapacity(), 128);
    EXPECT_EQ(ObjectFactory::FloatReader()->GetCapacity(), 128);
}
}  // namespace
