// The curve's value forms, its clamped evaluation, editing and stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "Runtime/Math/AnimationCurveEvaluate.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// Writes the wrap fields directly, so pre and post are the stored kCurveWrap numbers, not the ones
// SetPreInfinity translates.
AnimationCurve Curve(std::initializer_list<Keyframe> keys, int pre = kCurveWrapClamp, int post = kCurveWrapClamp)
{
    AnimationCurve c;
    c.Assign(keys.begin(), keys.size());
    c.m_PreInfinity = pre;
    c.m_PostInfinity = post;
    return c;
}

TEST(AnimationCurve, OneKeyIsConstantUnderEveryWrapMode)
{
    // 0 to 3 are the four stored wrap numbers, and the key's slopes of 3 and -3 must not bend the
    // result.
    for (int pre = 0; pre < 4; ++pre)
        for (int post = 0; post < 4; ++post)
        {
            AnimationCurve c = Curve({Key(2, 7, 3, -3)}, pre, post);
            for (float t : {-100.0f, 1.0f, 2.0f, 2.5f, 1e6f})
            {
                EXPECT_EQ(c.Evaluate(t), 7.0f) << pre << post << t;
                EXPECT_EQ(c.EvaluateClamp(t), 7.0f);
                EXPECT_EQ(c.EvaluateWithoutCache(t), 7.0f);
            }
        }
}

// Each row: wrap modes, time, expected value, on the line (0,0)-(1,1).
TEST(AnimationCurve, WrapModeTable)
{
    struct Row
    {
        int pre, post;
        float t, expected;
    };
    // Reading -0.25 tells the modes apart: repeat and default move it one period on to 0.75,
    // ping-pong reflects it at 0 to 0.25. The slopes of 1 make the value equal the wrapped time.
    const Row rows[] = {
        {kCurveWrapClamp, kCurveWrapRepeat, 1.0f, 0.0f},    // the end wraps to the start
        {kCurveWrapClamp, kCurveWrapRepeat, 1.25f, 0.25f},
        {kCurveWrapClamp, kCurveWrapDefault, 1.0f, 1.0f},   // default keeps the last key at its time
        {kCurveWrapClamp, kCurveWrapDefault, 1.25f, 0.25f},
        {kCurveWrapClamp, kCurveWrapPingPong, 1.25f, 0.75f},
        {kCurveWrapClamp, kCurveWrapPingPong, 2.25f, 0.25f},
        {kCurveWrapPingPong, kCurveWrapClamp, -0.25f, 0.25f},
        {kCurveWrapRepeat, kCurveWrapClamp, -0.25f, 0.75f},
        {kCurveWrapDefault, kCurveWrapClamp, -0.25f, 0.75f},
        {kCurveWrapClamp, kCurveWrapClamp, 9.0f, 1.0f},
        {kCurveWrapClamp, kCurveWrapClamp, -9.0f, 0.0f},
    };
    for (const Row& r : rows)
    {
        AnimationCurve c = Curve({Key(0, 0, 1, 1), Key(1, 1, 1, 1)}, r.pre, r.post);
        EXPECT_NEAR(c.Evaluate(r.t), r.expected, 1e-6f) << r.pre << " " << r.post << " " << r.t;
        // The uncached form leaves a time in [begin, end] unwrapped: repeat at
        // the very end is the cached path's rule only.
        if (!(r.post == kCurveWrapRepeat && r.t == 1.0f))
        {
            EXPECT_NEAR(c.EvaluateWithoutCache(r.t), r.expected, 1e-6f) << r.pre << " " << r.post << " " << r.t;
        }
    }
    // The default mode never fills the record.
    AnimationCurve d = Curve({Key(0, 0, 1, 1), Key(1, 1, 1, 1)}, kCurveWrapDefault, kCurveWrapDefault);
    d.Evaluate(1.5f);
    d.Evaluate(-1.5f);
    EXPECT_EQ(d.m_Cache.time, kInf);
}

TEST(AnimationCurve, EvaluateClampRecords)
{
    // Under repeat, Evaluate would wrap -5 to 1 and give 1, so the 0 below can only come from
    // clamping.
    AnimationCurve c = Curve({Key(0, 0, 1, 1), Key(1, 1, 1, 1), Key(2, 5)}, kCurveWrapRepeat, kCurveWrapRepeat);
    // Both ends clamp whatever the wrap modes, through the clamp cache only.
    EXPECT_EQ(c.EvaluateClamp(-5.0f), 0.0f);
    EXPECT_EQ(c.m_ClampCache.time, -1005.0f);
    EXPECT_EQ(c.m_ClampCache.timeEnd, 0.0f);
    EXPECT_EQ(c.m_Cache.time, kInf);
    c.m_Curve[0].value = 42.0f;
    EXPECT_EQ(c.EvaluateClamp(-500.0f), 0.0f);  // a hit
    c.m_Curve[0].value = 0.0f;
    c.InvalidateCache();
    // At exactly the last time the segment record has zero length: the value
    // is the last key's and the next call searches again.
    EXPECT_EQ(c.EvaluateClamp(2.0f), 5.0f);
    EXPECT_EQ(c.m_ClampCache.time, 2.0f);
    EXPECT_EQ(c.m_ClampCache.timeEnd, 2.0f);
    EXPECT_EQ(c.EvaluateClamp(3.0f), 5.0f);
    EXPECT_EQ(c.m_ClampCache.timeEnd, kInf);
    // 0.5 lies before the open-ended record that 3.0 left behind, so the call searches again and
    // ends on segment 0.
    EXPECT_FLOAT_EQ(c.EvaluateClamp(0.5f), 0.5f);
    EXPECT_EQ(c.m_ClampCache.index, 1 - 1);
    // A record of the caller's own leaves the curve's caches alone.
    AnimationCurve::Cache own;
    // Empties the clamp record as well; without it the last check would see the segment record
    // left by 0.5.
    c.InvalidateCache();
    EXPECT_FLOAT_EQ(c.EvaluateClamp(0.25f, &own), 0.25f);
    EXPECT_EQ(own.timeEnd, 1.0f);
    EXPECT_EQ(c.m_ClampCache.time, kInf);
}

TEST(AnimationCurve, SteppedAndWeightedSegments)
{
    AnimationCurve step = Curve({Key(0, 2, 0, kInf), Key(1, 8)});
    // The step lasts until the right key's time, so 0.99 still reads 2 and nothing of the 8.
    EXPECT_EQ(step.Evaluate(0.99f), 2.0f);
    EXPECT_EQ(step.EvaluateClamp(0.5f), 2.0f);
    EXPECT_EQ(step.EvaluateWithoutCache(0.5f), 2.0f);
    AnimationCurve minus = Curve({Key(0, 2, 0, -kInf), Key(1, 8)});
    // Of the two infinities only the positive one makes a step; the negative one goes through the
    // ordinary arithmetic and gives a non-finite result.
    EXPECT_FALSE(std::isfinite(minus.EvaluateWithoutCache(0.5f)));

    AnimationCurve plain = Curve({Key(0, 0, 0, 2), Key(1, 1, -1, 0)});
    AnimationCurve weighted = plain;
    // The modes are set on the two sides facing the segment while the weights keep their default,
    // with which the weighted form must draw the same curve as the unweighted one.
    weighted.m_Curve[0].weightedMode = kWeightedModeOut;
    weighted.m_Curve[1].weightedMode = kWeightedModeIn;
    for (float t = 0.0f; t < 1.0f; t += 0.0625f)
    {
        EXPECT_NEAR(weighted.Evaluate(t), plain.EvaluateWithoutCache(t), 1e-5f) << t;
        EXPECT_NEAR(weighted.EvaluateClamp(t), plain.EvaluateWithoutCache(t), 1e-5f) << t;
    }
    EXPECT_EQ(weighted.m_Cache.time, kInf);
    EXPECT_EQ(weighted.m_ClampCache.time, kInf);
}

TEST(AnimationCurve, EditingRangeAndWrapNumbers)
{
    AnimationCurve empty;
    // An empty range is (+infinity, -infinity), so taking the minimum and maximum with another
    // range yields that range.
    EXPECT_EQ(empty.GetRange(), std::make_pair(kInf, -kInf));
    EXPECT_EQ(empty.Evaluate(3.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateClamp(3.0f), 0.0f);

    AnimationCurve c = Curve({Key(0, 0), Key(1, 1), Key(2, 2), Key(3, 3), Key(4, 4)});
    EXPECT_EQ(c.GetRange(), std::make_pair(0.0f, 4.0f));
    // Fills the record, so that the rejected add below is seen to clear it.
    c.Evaluate(0.5f);
    EXPECT_EQ(c.AddKey(Key(2, 9)), -1);
    EXPECT_EQ(c.m_Cache.time, kInf);
    EXPECT_EQ(c.GetKeyCount(), 5);
    EXPECT_EQ(c.m_Curve[2].value, 2.0f);
    // The end index is exclusive: keys 1 and 2 go, and those at times 0, 3 and 4 stay.
    c.RemoveKeys(1, 3);
    ASSERT_EQ(c.GetKeyCount(), 3);
    EXPECT_EQ(c.m_Curve[0].time, 0.0f);
    EXPECT_EQ(c.m_Curve[1].time, 3.0f);
    EXPECT_EQ(c.m_Curve[2].time, 4.0f);
    c.RemoveKey(5);  // out of range: unchanged
    EXPECT_EQ(c.GetKeyCount(), 3);

    AnimationCurve s = Curve({Key(0, 0, 1, 1), Key(4, 4, 1, 1)});
    const float before = s.Evaluate(1.0f);
    // Times shrink by 0.25, so 4 becomes 1, and slopes grow by 1 / 0.25 = 4 to keep the shape.
    s.ScaleTime(0.25f);
    EXPECT_EQ(s.GetRange(), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(s.m_Curve[0].outSlope, 4.0f);
    // The value once at 1 is now at 0.25. The record from the earlier call would give 0.25 here
    // instead of 1, so ScaleTime must also have dropped it.
    EXPECT_FLOAT_EQ(s.Evaluate(0.25f), before);

    struct WrapRow
    {
        int set, stored, read;
    };
    // The setters take one set of numbers and store another: 0 becomes 3, 2 becomes 1, 4 becomes
    // 0. Everything else tried here is stored as 2, and that reads back as 8, so 1, 3 and -1 do
    // not return as they were set.
    const WrapRow rows[] = {{0, 3, 0}, {1, 2, 8}, {2, 1, 2}, {3, 2, 8}, {4, 0, 4}, {8, 2, 8}, {-1, 2, 8}};
    for (const WrapRow& r : rows)
    {
        s.Evaluate(0.5f);
        s.SetPreInfinity(r.set);
        EXPECT_EQ(s.m_Cache.time, kInf);
        s.SetPostInfinity(r.set);
        EXPECT_EQ(s.m_PreInfinity, r.stored) << r.set;
        EXPECT_EQ(s.m_PostInfinity, r.stored) << r.set;
        EXPECT_EQ(s.GetPreInfinity(), r.read) << r.set;
        EXPECT_EQ(s.GetPostInfinity(), r.read) << r.set;
    }
}

// Vector and quaternion curves against one float curve per component.
TEST(AnimationCurve, VectorFormsAgreeWithFloatCurvesPerComponent)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> v(-3.0f, 3.0f);
    AnimationCurveVec3 c3;
    AnimationCurveQuat c4;
    AnimationCurve f[4];
    float time = 0.0f;
    for (int i = 0; i < 6; ++i)
    {
        // Steps of 0.2 to 0.7 keep the times increasing, which matters because the keys are pushed
        // straight into m_Curve without Assign.
        time += 0.2f + 0.5f * std::fabs(v(rng)) / 3.0f;
        KeyframeTpl<Vector3f> k3(time, Vector3f(v(rng), v(rng), v(rng)));
        KeyframeTpl<Quaternionf> k4(time, Quaternionf(v(rng), v(rng), v(rng), v(rng)));
        k3.inSlope = Vector3f(v(rng), v(rng), v(rng));
        k3.outSlope = Vector3f(v(rng), v(rng), v(rng));
        k4.inSlope = Quaternionf(v(rng), v(rng), v(rng), v(rng));
        k4.outSlope = Quaternionf(v(rng), v(rng), v(rng), v(rng));
        if (i == 2)
        {
            k3.weightedMode = kWeightedModeOut;
            // A different weight per component, so mixing up components would show. Together with
            // the in mode on key 3 this weights a single segment of the vector curve; the
            // quaternion curve gets none.
            k3.outWeight = Vector3f(0.1f, 0.5f, 0.9f);
        }
        if (i == 3)
            k3.weightedMode = kWeightedModeIn;
        c3.m_Curve.push_back(k3);
        c4.m_Curve.push_back(k4);
    }
    // g mirrors c3 and f mirrors c4, one float curve per component; f copies no weights because no
    // quaternion key is weighted.
    AnimationCurve g[3];
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 6; ++i)
        {
            const auto& q = c4.m_Curve[i];
            Keyframe key(q.time, q.value[k]);
            key.inSlope = q.inSlope[k];
            key.outSlope = q.outSlope[k];
            f[k].m_Curve.push_back(key);
            if (k < 3)
            {
                const auto& p = c3.m_Curve[i];
                Keyframe kk(p.time, p.value[k]);
                kk.inSlope = p.inSlope[k];
                kk.outSlope = p.outSlope[k];
                kk.weightedMode = p.weightedMode;
                kk.inWeight = p.inWeight[k];
                kk.outWeight = p.outWeight[k];
                g[k].m_Curve.push_back(kk);
            }
        }
    for (AnimationCurve* c : {&f[0], &f[1], &f[2], &f[3], &g[0], &g[1], &g[2]})
        c->m_PostInfinity = kCurveWrapRepeat;
    c3.m_PostInfinity = c4.m_PostInfinity = kCurveWrapRepeat;
    // Covers the clamped stretch before the first key, the keys themselves and repeats up to 2.5
    // times the last key's time.
    for (float t = -1.0f; t < time * 2.5f; t += 0.037f)
    {
        const Vector3f a = c3.Evaluate(t);
        const Vector3f b = c3.EvaluateClamp(t);
        const Quaternionf q = c4.Evaluate(t);
        for (int k = 0; k < 3; ++k)
        {
            // Exact equality: each component must give the very float that a float curve gives, in
            // the weighted segment too.
            EXPECT_EQ(a[k], g[k].Evaluate(t)) << t << " " << k;
            EXPECT_EQ(b[k], g[k].EvaluateClamp(t)) << t << " " << k;
        }
        // Holds only if the quaternion result is left unnormalised, as scaling would change the
        // components.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(q[k], f[k].Evaluate(t)) << t << " " << k;
    }
}

TEST(AnimationCurve, SteppedRulePerForm)
{
    AnimationCurveVec3 v;
    KeyframeTpl<Vector3f> a(0.0f, Vector3f(1, 1, 1));
    KeyframeTpl<Vector3f> b(1.0f, Vector3f(3, 3, 3));
    a.outSlope = Vector3f(0, kInf, 0);
    v.m_Curve.push_back(a);
    v.m_Curve.push_back(b);
    // Only y is stepped. With zero slopes x and z run from 1 to 3 and are at 2 halfway.
    const Vector3f r = v.Evaluate(0.5f);
    EXPECT_EQ(r.y, 1.0f);
    EXPECT_EQ(r.x, 2.0f);
    EXPECT_EQ(v.EvaluateWithoutCache(0.5f).y, 1.0f);
    EXPECT_EQ(v.EvaluateWithoutCache(0.5f).z, 2.0f);

    AnimationCurveQuat q;
    KeyframeTpl<Quaternionf> qa(0.0f, Quaternionf(1, 1, 1, 1));
    KeyframeTpl<Quaternionf> qb(1.0f, Quaternionf(3, 3, 3, 3));
    // An infinite in slope on the right key steps the segment just as an infinite out slope on the
    // left does.
    qb.inSlope = Quaternionf(0, 0, 0, kInf);
    q.m_Curve.push_back(qa);
    q.m_Curve.push_back(qb);
    // One stepped component holds the whole rotation, unnormalised.
    EXPECT_EQ(q.Evaluate(0.5f), Quaternionf(1, 1, 1, 1));
    EXPECT_EQ(q.EvaluateWithoutCache(0.5f), Quaternionf(1, 1, 1, 1));
    q.m_Curve[1].time = kInf;
    q.InvalidateCache();
    EXPECT_EQ(q.Evaluate(0.5f), Quaternionf(0, 0, 0, 0));
}

TEST(AnimationCurve, StoredFormRoundTripsThroughEveryReader)
{
    using namespace serializetest;
    AnimationCurve c = Curve({Key(0, 1, 2, 3), Key(1.5f, -4, 5, 6)}, kCurveWrapPingPong, kCurveWrapDefault);
    c.m_Curve[1].weightedMode = 3;
    c.m_Curve[1].inWeight = 0.25f;
    c.m_RotationOrder = 1;
    std::vector<uint8_t> bytes = WriteStruct(c);
    // Count, two packed 28-byte keys, then three ints.
    ASSERT_EQ(bytes.size(), 4u + 56u + 12u);
    int32_t stored[4];
    std::memcpy(&stored[0], bytes.data(), 4);
    // Offset 60 is the 4-byte count plus two 28-byte keys. The ints that follow are pre, post and
    // rotation order, so ping-pong is stored as 0 and default as 3.
    std::memcpy(&stored[1], bytes.data() + 60, 12);
    EXPECT_EQ(stored[0], 2);
    EXPECT_EQ(stored[1], 0);
    EXPECT_EQ(stored[2], 3);
    EXPECT_EQ(stored[3], 1);

    AnimationCurve streamed;
    // Evaluates once before reading, so that the check after Transfer shows the old record was
    // dropped.
    streamed.Evaluate(0.0f);
    {
        MemoryCacheReader cache(bytes);
        StreamedBinaryReader reader(0);
        reader.GetCachedReader().InitRead(cache, 0, bytes.size());
        streamed.Transfer(reader);
    }
    EXPECT_TRUE(streamed == c);
    EXPECT_EQ(streamed.m_Cache.time, kInf);

    TypeTree tree;
    GenerateStructTree(c, tree, "AnimationCurve");
    const std::vector<std::string> dump = DumpTree(tree);
    std::string all;
    for (const std::string& line : dump)
        all += line + "\n";
    EXPECT_NE(all.find("0 Base:AnimationCurve"), std::string::npos) << all;
    EXPECT_NE(all.find("v2"), std::string::npos) << all;
    EXPECT_NE(all.find("m_Curve:vector"), std::string::npos) << all;
    EXPECT_NE(all.find("data:Keyframe 28"), std::string::npos) << all;
    EXPECT_NE(all.find("weightedMode:int"), std::string::npos) << all;
    // Walking the tree over the written bytes must use up exactly all 72, or the described layout
    // and the written one differ.
    EXPECT_EQ(WalkBytes(TypeTreeIterator(&tree, 0), bytes, 0), bytes.size());

    AnimationCurve safe;
    EXPECT_TRUE(SafeReadStruct(safe, tree, bytes, "AnimationCurve"));
    EXPECT_TRUE(safe == c);
}

TEST(AnimationCurve, VectorAndQuaternionKeysStoreUnpadded)
{
    using namespace serializetest;
    AnimationCurveVec3 v;
    v.m_Curve.push_back(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 2, 3)));
    AnimationCurveQuat q;
    q.m_Curve.push_back(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(1, 2, 3, 4)));
    q.m_Curve.push_back(KeyframeTpl<Quaternionf>(2.0f, Quaternionf(5, 6, 7, 8)));
    std::vector<uint8_t> vb = WriteStruct(v);
    std::vector<uint8_t> qb = WriteStruct(q);
    // A vector key takes 4 bytes for time, 4 for the mode and five vectors of 12: value, two
    // slopes, two weights. With quaternions of 16 that becomes 4 + 4 + 80 = 88.
    EXPECT_EQ(vb.size(), 4u + 68u + 12u);
    EXPECT_EQ(qb.size(), 4u + 2u * 88u + 12u);
    TypeTree tree;
    GenerateStructTree(q, tree, "AnimationCurve");
    AnimationCurveQuat back;
    EXPECT_TRUE(SafeReadStruct(back, tree, qb, "AnimationCurve"));
    EXPECT_TRUE(back == q);
}
}  // namespace
