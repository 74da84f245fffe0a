/*
 * Checks float curve evaluation against hand-worked values, against a Hermite segment found by
 * linear scan, and the cached path against the uncached one. Most tests build a curve with Assign,
 * evaluate it and then read m_Cache, where a start time of +infinity marks an empty record. A
 * filled record answers a time it covers without looking at the keys, so a test that edits m_Curve
 * directly must call InvalidateCache before such a time shows the change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Math/AnimationCurveEvaluate.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

Keyframe SlopedKey(float time, float value, float inSlope, float outSlope)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// Keys 0.1 to 1 apart with values and slopes drawn from the same range.
AnimationCurve RandomSlopedCurve(int count, std::mt19937& rng)
{
    // The lower bound of 0.1 keeps the times strictly increasing, so no segment has zero length
    // and a key's index equals its place in the loop.
    std::uniform_real_distribution<float> d(0.1f, 1.0f);
    std::vector<Keyframe> keys;
    float time = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        keys.push_back(SlopedKey(time, d(rng), d(rng), d(rng)));
        time += d(rng);
    }
    AnimationCurve c;
    c.Assign(keys.data(), keys.size());
    return c;
}

// (0, 0) and (1, 1) with slopes 1: the straight line.
AnimationCurve Line()
{
    AnimationCurve c;
    Keyframe keys[] = {SlopedKey(0, 0, 1, 1), SlopedKey(1, 1, 1, 1)};
    c.Assign(keys, 2);
    return c;
}

TEST(AnimationCurveEvaluate, ClampBeforeTheStartFillsAThousandSecondRecord)
{
    AnimationCurve c = Line();
    EXPECT_EQ(EvaluateCurve(c, -5), 0.0f);
    // The record opens 1000 before the requested time, -5 - 1000 = -1005, and closes at the first
    // key.
    EXPECT_EQ(c.m_Cache.time, -1005.0f);
    EXPECT_EQ(c.m_Cache.timeEnd, 0.0f);
    // A hit reads the record, not the keys.
    c.m_Curve[0].value = 42.0f;
    EXPECT_EQ(EvaluateCurve(c, -500), 0.0f);
    // -1006 lies just before the record's start, so this call misses, goes back to the keys and
    // sees 42.
    EXPECT_EQ(EvaluateCurve(c, -1006), 42.0f);
    c.InvalidateCache();
    EXPECT_EQ(EvaluateCurve(c, 7), 1.0f);
    EXPECT_EQ(c.m_Cache.time, 1.0f);
    EXPECT_EQ(c.m_Cache.timeEnd, kInf);
}

TEST(AnimationCurveEvaluate, RepeatKeepsHittingOnePeriod)
{
    AnimationCurve c = Line();
    c.m_PostInfinity = kCurveWrapRepeat;
    c.m_PreInfinity = kCurveWrapRepeat;
    EXPECT_EQ(EvaluateCurve(c, 1.0f), 0.0f);  // the end wraps to the start
    EXPECT_FLOAT_EQ(EvaluateCurve(c, 1.25f), 0.25f);
    // The record is kept in unwrapped time: 1.25 falls in the second period, so it covers 1 to 2
    // rather than 0 to 1. For -0.25 it starts at -1.
    EXPECT_EQ(c.m_Cache.time, 1.0f);
    EXPECT_EQ(c.m_Cache.timeEnd, 2.0f);
    EXPECT_FLOAT_EQ(EvaluateCurve(c, -0.25f), 0.75f);
    EXPECT_EQ(c.m_Cache.time, -1.0f);
    c.m_Curve[1].value = 100.0f;  // not seen while the record covers the time
    EXPECT_FLOAT_EQ(EvaluateCurve(c, -0.5f), 0.5f);
}

TEST(AnimationCurveEvaluate, DefaultModeWrapsWithoutTheCache)
{
    AnimationCurve c = Line();
    c.m_PostInfinity = kCurveWrapDefault;
    EXPECT_EQ(EvaluateCurve(c, 1.0f), 1.0f);  // the last key itself, unlike repeat
    EXPECT_FLOAT_EQ(EvaluateCurve(c, 1.25f), 0.25f);
    EXPECT_EQ(c.m_Cache.time, kInf);
}

TEST(AnimationCurveEvaluate, PingPongMirrorsEverySecondPeriod)
{
    AnimationCurve c = Line();
    c.m_PostInfinity = kCurveWrapPingPong;
    // 1.25 is 0.25 into the second, mirrored period and reads 1 - 0.25 = 0.75; 2.25 is 0.25 into
    // the third, which runs forward again.
    EXPECT_FLOAT_EQ(EvaluateCurve(c, 1.25f), 0.75f);
    EXPECT_FLOAT_EQ(EvaluateCurve(c, 2.25f), 0.25f);
    EXPECT_FLOAT_EQ(EvaluateCurve(c, 3.5f), 0.5f);
}

TEST(AnimationCurveEvaluate, SteppedAndNegativeInfiniteSlopes)
{
    AnimationCurve c;
    Keyframe keys[] = {SlopedKey(0, 3, 0, kInf), SlopedKey(1, 8, 0, 0)};
    c.Assign(keys, 2);
    // An out slope of +infinity holds the left key's value up to the right key's time.
    EXPECT_EQ(EvaluateCurve(c, 0.5f), 3.0f);
    EXPECT_EQ(EvaluateCurve(c, 0.99f), 3.0f);
    EXPECT_EQ(EvaluateCurveWithoutCache(c, 0.5f), 3.0f);
    c.m_Curve[0].outSlope = -kInf;  // an ordinary, useless slope
    // The record filled above covers 0.5 and would still return 3.
    c.InvalidateCache();
    EXPECT_FALSE(std::isfinite(EvaluateCurve(c, 0.5f)));
    EXPECT_FALSE(std::isfinite(EvaluateCurveWithoutCache(c, 0.5f)));
}

TEST(AnimationCurveEvaluate, WeightedSegmentsAreNeverCached)
{
    // Weights of 1/3 put the Bezier handles where the Hermite form has them.
    AnimationCurve c;
    Keyframe keys[] = {SlopedKey(0, 0, 0, 2), SlopedKey(2, 1, -1, 0)};
    keys[0].weightedMode = kWeightedModeOut;
    keys[1].weightedMode = kWeightedModeIn;
    c.Assign(keys, 2);
    for (float t : {0.1f, 0.5f, 1.0f, 1.7f})
    {
        EXPECT_NEAR(EvaluateCurve(c, t), HermiteInterpolate(t, c.m_Curve[0], c.m_Curve[1]), 1e-5f) << t;
        // With no record kept, the weight change below takes effect without InvalidateCache.
        EXPECT_EQ(c.m_Cache.time, kInf);
    }
    // Heavier handles change the shape.
    c.m_Curve[0].outWeight = 0.9f;
    EXPECT_GT(std::fabs(EvaluateCurve(c, 0.5f) - HermiteInterpolate(0.5f, c.m_Curve[0], c.m_Curve[1])), 1e-3f);
}

TEST(AnimationCurveEvaluate, CachedAndUncachedAgreeOnARandomCurve)
{
    const unsigned seed = std::random_device{}();
    // The seed differs from run to run, so a failure has to print it to be repeatable.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-5, 5);
    AnimationCurve c;
    Keyframe keys[12];
    // Keys sit 0.5 apart with a jitter of at most 5 * 0.05 = 0.25 either way, so neighbours cannot
    // change places.
    for (int i = 0; i < 12; ++i)
        keys[i] = SlopedKey(static_cast<float>(i) * 0.5f + value(rng) * 0.05f, value(rng), value(rng), value(rng));
    c.Assign(keys, 12);
    const float begin = c.m_Curve[0].time;
    const float end = c.m_Curve[11].time;
    for (int i = 0; i <= 400; ++i)
    {
        float t = begin + (end - begin) * static_cast<float>(i) / 400.0f;
        float cached = EvaluateCurve(c, t);
        float direct = EvaluateCurveWithoutCache(c, t);
        // The tolerance grows with the value: 0.002 near zero, 0.01 where the curve reads 4.
        EXPECT_NEAR(cached, direct, 2e-3f * (1.0f + std::fabs(direct))) << t;
    }
    // Backwards, so the hint searches the other way.
    for (int i = 400; i >= 0; --i)
    {
        float t = begin + (end - begin) * static_cast<float>(i) / 400.0f;
        EXPECT_NEAR(EvaluateCurve(c, t), EvaluateCurveWithoutCache(c, t), 2e-3f * (1.0f + std::fabs(EvaluateCurveWithoutCache(c, t))));
    }
}

TEST(AnimationCurveEvaluate, SearchWithoutHintFindsTheSegmentOfALinearScan)
{
    std::mt19937 rng(11);
    for (int count : {2, 3, 4, 5, 7, 8, 9, 16, 17, 63, 64, 65})
    {
        AnimationCurve c = RandomSlopedCurve(count, rng);
        std::vector<float> times;
        for (int i = 0; i < count; ++i)
            times.push_back(c.m_Curve[size_t(i)].time);  // exactly at every key
        for (int i = 0; i < 200; ++i)
            times.push_back(std::uniform_real_distribution<float>(0.0f, c.m_Curve.back().time)(rng));
        for (float t : times)
        {
            int lhs = 0;
            // Stops at count - 2, so a right key always exists. A time equal to a key's belongs to
            // the segment starting there, except at the last key: with keys at 0, 0.5 and 1, both
            // t = 0.5 and t = 1 give lhs = 1.
            while (lhs + 2 < count && c.m_Curve[size_t(lhs) + 1].time <= t)
                ++lhs;
            const float expected = HermiteInterpolate(t, c.m_Curve[size_t(lhs)], c.m_Curve[size_t(lhs) + 1]);
            c.InvalidateCache();
            EXPECT_NEAR(EvaluateCurveWithoutCache(c, t), expected, 1e-5f) << count << " keys, t " << t;
        }
    }
}

TEST(AnimationCurveEvaluate, EveryHintLandsOnTheSegmentOfALinearScan)
{
    // A cached evaluation starts its search at the record's last segment:
    // from any key, on either side of the time, near or far, it must land
    // on the same segment and give the same bits as a search started right.
    std::mt19937 rng(23);
    for (int count : {2, 3, 4, 5, 6, 7, 9, 64})
    {
        AnimationCurve c = RandomSlopedCurve(count, rng);
        const float end = c.m_Curve.back().time;
        std::vector<float> times;
        for (int i = 0; i + 1 < count; ++i)
        {
            const float at = c.m_Curve[size_t(i)].time;
            times.push_back(at);
            // One float to either side of the key: the left segment must be chosen right up to the
            // key's time and the right one from it on.
            times.push_back(std::nextafter(at, -kInf));
            times.push_back(std::nextafter(at, kInf));
            times.push_back(0.5f * (at + c.m_Curve[size_t(i) + 1].time));
        }
        times.push_back(std::nextafter(end, -kInf));
        for (float t : times)
        {
            // Drops times such as the float just below the first key's 0, where the wrap mode
            // would answer instead of the segment search.
            if (!(t >= 0.0f && t < end))
                continue;
            int lhs = 0;
            while (lhs + 2 < count && c.m_Curve[size_t(lhs) + 1].time <= t)
                ++lhs;
            // A new Cache covers no time, so Evaluate has to search and index serves only as the
            // place to start.
            AnimationCurve::Cache right;
            right.index = lhs;
            const float expected = c.Evaluate(t, &right);
            ASSERT_EQ(right.index, lhs) << count << " keys, t " << t;
            // Runs to count - 1, the last key, which starts no segment but must still work as a
            // hint.
            for (int hint = 0; hint < count; ++hint)
            {
                AnimationCurve::Cache cache;
                cache.index = hint;
                const float value = c.Evaluate(t, &cache);
                EXPECT_EQ(cache.index, lhs) << count << " keys, hint " << hint << ", t " << t;
                // Comparing bytes is stricter than ==, which would let 0 and -0 pass as equal.
                EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << count << " keys, hint " << hint << ", t " << t;
            }
        }
    }
}

TEST(AnimationCurveEvaluate, EmptyOneKeyAndNonFiniteEnds)
{
    AnimationCurve empty;
    EXPECT_EQ(EvaluateCurve(empty, 1.0f), 0.0f);
    AnimationCurve one;
    Keyframe k = SlopedKey(3, 9, 1, 1);
    one.Assign(&k, 1);
    one.m_PreInfinity = kCurveWrapPingPong;
    // One key spans no period, so its value is returned whatever the wrap mode.
    EXPECT_EQ(EvaluateCurve(one, -50.0f), 9.0f);
    EXPECT_EQ(EvaluateCurveWithoutCache(one, 50.0f), 9.0f);
    // Keys read from a stream are not stripped: an infinite end gives 0.
    AnimationCurve bad = Line();
    bad.m_Curve[1].time = kInf;
    bad.InvalidateCache();
    EXPECT_EQ(EvaluateCurve(bad, 0.5f), 0.0f);
}

TEST(AnimationCurveEvaluate, KeysSharingOneTimeDoNotWrapIntoNaN)
{
    AnimationCurve c;
    Keyframe keys[] = {SlopedKey(1, 3, 0, 0), SlopedKey(1, 5, 0, 0)};
    c.Assign(keys, 2);
    for (int mode : {kCurveWrapRepeat, kCurveWrapPingPong, kCurveWrapDefault})
    {
        c.m_PreInfinity = mode;
        c.m_PostInfinity = mode;
        c.InvalidateCache();
        // The first key's value, never the NaN of a zero-length period.
        for (float t : {4.0f, 1.0f, -4.0f})
        {
            // Cleared for each time so that no call is answered from the record of the one before.
            c.InvalidateCache();
            EXPECT_EQ(EvaluateCurve(c, t), 3.0f) << mode << " " << t;
            EXPECT_EQ(EvaluateCurveWithoutCache(c, t), 3.0f) << mode << " " << t;
        }
    }
}

TEST(AnimationCurveEvaluate, AddAndRemoveKeys)
{
    AnimationCurve c = Line();
    EXPECT_EQ(EvaluateCurve(c, 0.5f), 0.5f);
    EXPECT_NE(c.m_Cache.time, kInf);
    EXPECT_EQ(AddCurveKey(c, SlopedKey(1, 7, 0, 0)), -1);
    EXPECT_EQ(c.m_Cache.time, kInf);  // invalidated even though nothing was added
    EXPECT_EQ(c.GetKeyCount(), 2);
    // The result is the new key's index; the old key at 1 moves up to index 2, which is why the
    // next add returns 3.
    EXPECT_EQ(AddCurveKey(c, SlopedKey(0.5f, 7, 0, 0)), 1);
    EXPECT_EQ(AddCurveKey(c, SlopedKey(2, 7, 0, 0)), 3);
    EXPECT_EQ(c.m_Curve[1].time, 0.5f);
    RemoveCurveKey(c, 1);
    EXPECT_EQ(c.GetKeyCount(), 3);
    EXPECT_EQ(c.m_Curve[1].time, 1.0f);
}
}  // namespace
