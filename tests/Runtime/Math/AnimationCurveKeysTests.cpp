/*
 * Checks how curves are built from raw keys, how linear tangents are set, and how weighted
 * segments are baked into unweighted keys joined by linear tangents. Baking samples its source
 * through the evaluator that SetCurveEvaluator installs for the value type, which is state shared
 * between tests, so each test that bakes holds an EvaluatorScope. The installed evaluator draws
 * straight lines between keys, so expected samples can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "Runtime/Math/AnimationCurveKeys.h"

namespace
{
// Straight lines between keys: enough to tell sampled values apart.
template<class T>
T LinearEvaluate(const AnimationCurveTpl<T>& curve, float time)
{
    // Needs at least two keys with different times. Times are not clamped, and a time on an inner
    // key is read at the end of the segment before it, with f = 1.
    const int n = curve.GetKeyCount();
    int i = 0;
    while (i + 2 < n && curve.GetKey(i + 1).time < time)
        ++i;
    const auto& a = curve.GetKey(i);
    const auto& b = curve.GetKey(i + 1);
    const float f = (time - a.time) / (b.time - a.time);
    T r = a.value;
    float* rp = reinterpret_cast<float*>(&r);
    const float* ap = reinterpret_cast<const float*>(&a.value);
    const float* bp = reinterpret_cast<const float*>(&b.value);
    // Treats the value as a row of floats, so one body serves float, Vector3f and Quaternionf with
    // 1, 3 and 4 rounds.
    for (size_t k = 0; k < sizeof(T) / 4; ++k)
        rp[k] = ap[k] + (bp[k] - ap[k]) * f;
    return r;
}

// Installs the three evaluators for one test. The destructor also runs when an ASSERT leaves the
// test early; it sets null instead of what was there before, so scopes must not be nested.
struct EvaluatorScope
{
    EvaluatorScope()
    {
        SetCurveEvaluator(&LinearEvaluate<float>);
        SetCurveEvaluator(&LinearEvaluate<Vector3f>);
        SetCurveEvaluator(&LinearEvaluate<Quaternionf>);
    }
    ~EvaluatorScope()
    {
        // A bare nullptr would fit all three overloads, so the cast picks one.
        SetCurveEvaluator(static_cast<CurveEvaluateFunction<float>>(nullptr));
        SetCurveEvaluator(static_cast<CurveEvaluateFunction<Vector3f>>(nullptr));
        SetCurveEvaluator(static_cast<CurveEvaluateFunction<Quaternionf>>(nullptr));
    }
};

Keyframe Key(float time, float value, int mode = 0, float inSlope = 0, float outSlope = 0)
{
    Keyframe k(time, value);
    k.weightedMode = mode;
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    // Weights that differ from each other and from kDefaultKeyWeight, so a copied key can be told
    // from one that baking rebuilt.
    k.inWeight = 0.5f;
    k.outWeight = 0.25f;
    return k;
}

AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve c;
    c.Assign(keys.begin(), keys.size());
    return c;
}
}

TEST(AnimationCurveKeys, NewCurveAndAssignment)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Three of the seven keys survive, sorted by time: 0, 1 and 2. The others have an infinite
    // time or a NaN or infinite value; the NaN key shares time 1 with a finite key and must not
    // displace it.
    const Keyframe keys[] = {Key(2, 1), Key(inf, 0), Key(0, 5), Key(1, nan), Key(1, 3), Key(-inf, 1), Key(0.5f, -inf)};
    AnimationCurve* c = AnimationCurve::Create(nullptr, 0);
    EXPECT_EQ(c->GetKeyCount(), 0);
    EXPECT_EQ(c->m_PreInfinity, 2);
    EXPECT_EQ(c->m_PostInfinity, 2);
    EXPECT_EQ(c->m_RotationOrder, 4);
    EXPECT_EQ(c->m_Cache.time, inf);
    EXPECT_EQ(c->m_ClampCache.time, inf);
    // Plants a record so that the check after Assign can see it cleared.
    c->m_Cache.time = 0.5f;
    AnimationCurve::Assign(c, keys, 7);
    ASSERT_EQ(c->GetKeyCount(), 3);
    EXPECT_EQ(c->GetKey(0).time, 0.0f);
    EXPECT_EQ(c->GetKey(1).time, 1.0f);
    EXPECT_EQ(c->GetKey(1).value, 3.0f);
    EXPECT_EQ(c->GetKey(2).time, 2.0f);
    EXPECT_EQ(c->m_Cache.time, inf);

    AnimationCurve* d = AnimationCurve::Create(keys, 7);
    EXPECT_TRUE(AnimationCurve::Equals(c, d));
    EXPECT_TRUE(AnimationCurve::Equals(c, c));
    EXPECT_TRUE(AnimationCurve::Equals(nullptr, nullptr));
    EXPECT_FALSE(AnimationCurve::Equals(c, nullptr));
    struct Change
    {
        void (*apply)(AnimationCurve&);
    };
    const Change changes[] = {
        {[](AnimationCurve& x) { x.GetKey(1).outWeight = 0.3f; }}, {[](AnimationCurve& x) { x.GetKey(2).weightedMode = 1; }},
        {[](AnimationCurve& x) { x.m_PostInfinity = 1; }},          {[](AnimationCurve& x) { x.m_RotationOrder = 0; }},
        {[](AnimationCurve& x) { x.m_Curve.pop_back(); }},
    };
    for (const Change& ch : changes)
    {
        // Each change starts from its own copy, so every one must break equality alone.
        AnimationCurve changed = *d;
        ch.apply(changed);
        EXPECT_FALSE(AnimationCurve::Equals(c, &changed));
    }
    AnimationCurve::Delete(c);
    AnimationCurve::Delete(d);
}

TEST(AnimationCurveKeys, LinearTangentsAndWeightDetection)
{
    AnimationCurve c = MakeCurve({Key(0, 1), Key(2, 5), Key(3, -1)});
    // Slopes are rise over time: (5 - 1) / 2 = 2, then (-1 - 5) / 1 = -6, written to both keys
    // that face the segment.
    SetLinearTangents(c);
    EXPECT_EQ(c.GetKey(0).outSlope, 2.0f);
    EXPECT_EQ(c.GetKey(1).inSlope, 2.0f);
    EXPECT_EQ(c.GetKey(1).outSlope, -6.0f);
    EXPECT_EQ(c.GetKey(2).inSlope, -6.0f);
    EXPECT_EQ(c.GetKey(0).inSlope, 0.0f);
    // The last key has no successor: nothing changes.
    const AnimationCurve before = c;
    SetLinearTangent(c, 2);
    SetLinearTangent(c, -1);
    EXPECT_TRUE(c == before);

    AnimationCurveVec3 v;
    KeyframeTpl<Vector3f> vk[2] = {KeyframeTpl<Vector3f>(0, Vector3f(0, 1, 2)), KeyframeTpl<Vector3f>(0.5f, Vector3f(1, 1, -2))};
    v.Assign(vk, 2);
    SetLinearTangent(v, 0);
    // Worked out per component over a time step of 0.5: 1 / 0.5, 0 / 0.5 and -4 / 0.5.
    EXPECT_EQ(v.GetKey(0).outSlope, Vector3f(2, 0, -8));
    EXPECT_EQ(v.GetKey(1).inSlope, Vector3f(2, 0, -8));

    // A lone key has no segment for its weights to act on.
    EXPECT_FALSE(IsWeightedCurve(MakeCurve({Key(0, 1, 3)})));
    EXPECT_FALSE(IsWeightedCurve(MakeCurve({Key(0, 1), Key(1, 2)})));
    EXPECT_TRUE(IsWeightedCurve(MakeCurve({Key(0, 1), Key(1, 2, 1)})));
    AnimationCurveQuat q;
    KeyframeTpl<Quaternionf> qk[2] = {KeyframeTpl<Quaternionf>(0, Quaternionf()), KeyframeTpl<Quaternionf>(1, Quaternionf())};
    qk[0].weightedMode = 2;
    q.Assign(qk, 2);
    EXPECT_TRUE(IsWeightedCurve(q));
}

TEST(AnimationCurveKeys, BakeWithoutWeightedSegmentsLeavesDestination)
{
    EvaluatorScope evaluators;
    const AnimationCurve destinationBefore = MakeCurve({Key(7, 7)});
    // Weights that do not face a segment (in-weight on the first key,
    // out-weight on the last) do not make it weighted.
    const AnimationCurve sources[] = {MakeCurve({}), MakeCurve({Key(0, 1, 3)}), MakeCurve({Key(0, 1), Key(1, 2), Key(2, 0)}),
                                      MakeCurve({Key(0, 1, 1), Key(1, 2, 2)})};
    for (const AnimationCurve& source : sources)
    {
        AnimationCurve destination = destinationBefore;
        EXPECT_FALSE(BakeWeightedCurveSegments(source, destination, 30));
        EXPECT_TRUE(destination == destinationBefore);
    }
}

TEST(AnimationCurveKeys, BakeSamplesWeightedSegments)
{
    EvaluatorScope evaluators;
    // Segment 0-1 plain, 1-2 weighted (out-weight of key 1), 2-3 plain.
    const AnimationCurve source = MakeCurve({Key(0, 0, 0, 9, 8), Key(1, 10, 2, 7, 6), Key(1.4f, 2, 0, 5, 4), Key(2, 3, 0, 3, 2)});
    AnimationCurve destination = MakeCurve({Key(5, 5)});
    // At rate 10 keys 1 and 2 sit on frames 10 and 14, leaving frames 11 to 13 to sample. The old
    // key at 5 must be gone afterwards.
    ASSERT_TRUE(BakeWeightedCurveSegments(source, destination, 10));

    // Key 0 copied, key 1 restarted, frames 11..13 sampled, key 2 restarted, key 3 copied.
    const float times[] = {0, 1, 1.1f, 1.2f, 1.3f, 1.4f, 2};
    ASSERT_EQ(destination.GetKeyCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(destination.GetKey(i).time, times[i]) << i;
    EXPECT_TRUE(destination.GetKey(0).value == 0 && destination.GetKey(0).outSlope == 8 && destination.GetKey(0).inWeight == 0.5f);
    for (int i = 1; i <= 5; ++i)
    {
        const Keyframe& k = destination.GetKey(i);
        EXPECT_NEAR(k.value, LinearEvaluate(source, k.time), 1e-5f) << i;
        EXPECT_EQ(k.weightedMode, 0) << i;
        EXPECT_EQ(k.inWeight, kDefaultKeyWeight) << i;
        EXPECT_EQ(k.outWeight, kDefaultKeyWeight) << i;
        // Each added key is linked linearly with the key before it.
        const Keyframe& prev = destination.GetKey(i - 1);
        const float slope = (k.value - prev.value) / (k.time - prev.time);
        // Key 1 is left out because the key before it is a plain copy: it keeps out slope 8,
        // though the straight line to key 1 would be 10.
        if (i >= 2)
        {
            EXPECT_NEAR(k.inSlope, slope, 1e-3f) << i;
            EXPECT_NEAR(prev.outSlope, slope, 1e-3f) << i;
        }
    }
    // The weighted segment's first key keeps its in slope, its last key its out slope.
    EXPECT_EQ(destination.GetKey(1).inSlope, 7.0f);
    EXPECT_EQ(destination.GetKey(5).outSlope, 4.0f);
    const Keyframe& last = destination.GetKey(6);
    EXPECT_TRUE(last.value == 3 && last.inSlope == 3 && last.outSlope == 2 && last.inWeight == 0.5f);

    // Without an evaluator installed there is nothing to sample with.
    AnimationCurve untouched = MakeCurve({Key(5, 5)});
    SetCurveEvaluator(static_cast<CurveEvaluateFunction<float>>(nullptr));
    EXPECT_FALSE(BakeWeightedCurveSegments(source, untouched, 10));
    EXPECT_EQ(untouched.GetKeyCount(), 1);
}

TEST(AnimationCurveKeys, TheBakedKeyCountIsKnownBeforeBaking)
{
    EvaluatorScope evaluators;
    struct Case
    {
        const char* what;
        AnimationCurve curve;
        float rate;
        uint64_t keys;  // 2 + the frames strictly inside weighted segments
    };
    // Times become frame numbers by rounding: at rate 10, 0.04 and 0.96 become frames 0 and 10,
    // with 9 frames between. In the second row 7 is two copied keys, two restarted ones and three
    // samples. The last row would need about 1e10 frames and is cut off at 2^20 samples.
    const Case cases[] = {
        {"plain", MakeCurve({Key(0, 0), Key(1, 1)}), 10, 0},
        {"one weighted of three", MakeCurve({Key(0, 0, 0, 9, 8), Key(1, 10, 2, 7, 6), Key(1.4f, 2, 0, 5, 4), Key(2, 3, 0, 3, 2)}), 10, 7},
        {"in-weight of the later key", MakeCurve({Key(0, 0), Key(2, 1, 1)}), 4, 2 + 7},
        {"frames rounded at both ends", MakeCurve({Key(0.04f, 0, 2), Key(0.96f, 1)}), 10, 2 + 9},
        {"keys one frame apart", MakeCurve({Key(0, 0, 2), Key(0.1f, 1)}), 10, 2},
        {"a segment past the ceiling", MakeCurve({Key(0, 0, 2), Key(1e9f, 1)}), 10, 2 + (1u << 20)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CountBakedWeightedKeys(c.curve, c.rate), c.keys);
        AnimationCurve baked;
        // A count of 0 means no weighted segment, where baking returns false and writes nothing.
        if (c.keys != 0)
        {
            ASSERT_TRUE(BakeWeightedCurveSegments(c.curve, baked, c.rate));
            EXPECT_EQ(uint64_t(baked.GetKeyCount()), c.keys);
        }
    }
}

TEST(AnimationCurveKeys, BakeVectorCurves)
{
    EvaluatorScope evaluators;
    KeyframeTpl<Vector3f> keys[2] = {KeyframeTpl<Vector3f>(0, Vector3f(0, 0, 0)), KeyframeTpl<Vector3f>(0.5f, Vector3f(5, -5, 1))};
    keys[1].weightedMode = kWeightedModeIn;
    AnimationCurveVec3 source, destination;
    source.Assign(keys, 2);
    ASSERT_TRUE(BakeWeightedCurveSegments(source, destination, 4));
    // Frame 1 at 0.25 between frames 0 and 2.
    ASSERT_EQ(destination.GetKeyCount(), 3);
    EXPECT_EQ(destination.GetKey(1).time, 0.25f);
    EXPECT_EQ(destination.GetKey(1).value, Vector3f(2.5f, -2.5f, 0.5f));
    // The samples lie on one straight line, so both halves have the slope of the whole: 5 / 0.5 =
    // 10 in x.
    EXPECT_EQ(destination.GetKey(0).outSlope, Vector3f(10, -10, 2));
    EXPECT_EQ(destination.GetKey(2).inSlope, Vector3f(10, -10, 2));
}
