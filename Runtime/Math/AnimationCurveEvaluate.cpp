#include "Runtime/Math/AnimationCurveEvaluate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool IsWeightedSegment(const Keyframe& lhs, const Keyframe& rhs)
{
    return (lhs.weightedMode & kWeightedModeOut) != 0 || (rhs.weightedMode & kWeightedModeIn) != 0;
}

bool IsStepped(const Keyframe& lhs, const Keyframe& rhs)
{
    return lhs.outSlope == kInfinity || rhs.inSlope == kInfinity;
}

// The segment [lhs, rhs] whose left key is the last key with time <= t; the
// hint's neighbours are tried before a binary search.
void FindIndex(const AnimationCurve& curve, int hint, float t, int& lhs, int& rhs)
{
    const int count = curve.GetKeyCount();
    const Keyframe* keys = curve.m_Curve.data();
    if (hint != -1 && hint >= 0 && hint < count)
    {
        if (keys[hint].time < t)
        {
            for (int k = 0; k < 3; ++k)
                if (hint + 1 + k < count && keys[hint + 1 + k].time > t)
                {
                    lhs = hint + k;
                    rhs = std::min(lhs + 1, count - 1);
                    return;
                }
        }
        else
        {
            for (int k = 0; k < 3; ++k)
                if (hint - k >= 0 && keys[hint - k].time <= t)
                {
                    lhs = hint - k;
                    rhs = std::min(lhs + 1, count - 1);
                    return;
                }
        }
    }
    const Keyframe* p = std::upper_bound(keys, keys + count, t, [](float v, const Keyframe& k) { return v < k.time; });
    int pos = static_cast<int>(p - keys);
    lhs = pos - 1;
    rhs = std::min(pos, count - 1);
    // A time before the first key (reached only through rounding) uses the
    // first segment rather than an index below 0.
    if (lhs < 0)
        lhs = 0;
}

double CubeRoot(double x)
{
    double r = std::exp(static_cast<double>(std::log(static_cast<float>(std::fabs(x)))) / 3.0);
    return x < 0.0 ? -r : r;
}

float FindBezierParameter(float s, float w1, float p2)
{
    const float f = s < 0.5f ? 0.0f : 1.0f;
    const double a = 3.0 * w1 - 3.0 * p2 + 1.0;
    const double b = 3.0 * p2 - 6.0 * w1;
    const double c = 3.0 * w1;
    auto inRange = [](double u) { return u >= 0.0 && u <= 1.0; };
    if (std::fabs(a) > 0.001)
    {
        const double p = -b / (3.0 * a);
        const double q = p * p * p + (b * c + 3.0 * a * s) / (6.0 * a * a);
        const double r = c / (3.0 * a) - p * p;
        const double d = q * q + r * r * r;
        if (d >= 0.0 || d != d)
        {
            const double sd = std::sqrt(d);
            const double u = p + CubeRoot(q + sd) + CubeRoot(q - sd);
            return inRange(u) ? static_cast<float>(u) : f;
        }
        const double theta = std::atan2(std::sqrt(-d), q);
        const double rho = CubeRoot(std::sqrt(q * q - d));
        const double candidates[3] = {p + 2.0 * rho * std::cos(theta / 3.0), p + 2.0 * rho * std::cos(theta / 3.0 + 2.0943952),
                                      p + 2.0 * rho * std::cos(theta / 3.0 - 2.0943952)};
        for (double u : candidates)
            if (inRange(u))
                return static_cast<float>(u);
        return f;
    }
    if (std::fabs(b) > 0.001)
    {
        const double e = std::sqrt(c * c + 4.0 * b * s);
        const double candidates[2] = {(-c - e) / (2.0 * b), (e - c) / (2.0 * b)};
        for (double u : candidates)
            if (inRange(u))
                return static_cast<float>(u);
        return f;
    }
    if (std::fabs(c) > 0.001)
        return static_cast<float>(s / c);
    return 0.0f;
}

float WrapTime(const AnimationCurve& curve, float t)
{
    const float begin = curve.m_Curve[0].time;
    const float end = curve.m_Curve[curve.GetKeyCount() - 1].time;
    const float length = end - begin;
    const float x = t - begin;
    // Keys that all share one time leave no period to wrap by (it would
    // divide by zero): every time maps to that time.
    if (!(length > 0.0f))
        return begin;
    int mode;
    if (t < begin)
        mode = curve.m_PreInfinity;
    else if (t > end)
        mode = curve.m_PostInfinity;
    else
        return t;
    if (mode == kCurveWrapClamp)
        return t < begin ? begin : end;
    if (mode == kCurveWrapPingPong)
        return begin + (length - std::fabs(x - 2.0f * length * std::floor(x / (2.0f * length)) - length));
    return begin + (x - length * std::floor(x / length));
}

void FillCacheData(const Keyframe& lhs, const Keyframe& rhs, int index, float offset, AnimationCurve::Cache& cache)
{
    cache.index = index;
    cache.time = lhs.time + offset;
    cache.timeEnd = rhs.time + offset;
    const float dx = std::max(rhs.time - lhs.time, 0.0001f);
    const float dy = rhs.value - lhs.value;
    const float m1 = lhs.outSlope;
    const float m2 = rhs.inSlope;
    if (m1 == kInfinity || m2 == kInfinity)
    {
        cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = 0.0f;
        cache.coeff[3] = lhs.value;
        return;
    }
    const float dx2 = dx * dx;
    cache.coeff[0] = (m1 * dx + m2 * dx - 2.0f * dy) / (dx2 * dx);
    cache.coeff[1] = (3.0f * dy - 2.0f * m1 * dx - m2 * dx) / dx2;
    cache.coeff[2] = m1;
    cache.coeff[3] = lhs.value;
}

void FillConstant(AnimationCurve::Cache& cache, float time, float timeEnd, float value)
{
    cache.time = time;
    cache.timeEnd = timeEnd;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = 0.0f;
    cache.coeff[3] = value;
}

float Polynomial(const AnimationCurve::Cache& cache, float t)
{
    const float d = t - cache.time;
    return cache.coeff[3] + d * (cache.coeff[2] + d * (cache.coeff[1] + d * cache.coeff[0]));
}

// Stored wrap code of a scripting wrap-mode number and back.
int WrapCodeFromScripting(int mode)
{
    switch (mode)
    {
        case 0: return kCurveWrapDefault;
        case 1: return kCurveWrapClamp;
        case 2: return kCurveWrapRepeat;
        case 3: return kCurveWrapClamp;
        case 4: return kCurveWrapPingPong;
        default: return kCurveWrapClamp;
    }
}

int WrapCodeToScripting(int code)
{
    switch (code)
    {
        case 0: return 4;
        case 1: return 2;
        case 2: return 8;
        case 3: return 0;
        default: return 8;
    }
}
}  // namespace

float HermiteInterpolate(float t, const Keyframe& lhs, const Keyframe& rhs)
{
    const float dx = rhs.time - lhs.time;
    if (dx == 0.0f)
        return lhs.value;
    const float s = (t - lhs.time) / dx;
    const float m0 = dx * lhs.outSlope;
    const float m1 = dx * rhs.inSlope;
    const float s2 = s * s;
    const float s3 = s2 * s;
    return (2.0f * s3 - 3.0f * s2 + 1.0f) * lhs.value + (s3 - 2.0f * s2 + s) * m0 + (s3 - s2) * m1 + (3.0f * s2 - 2.0f * s3) * rhs.value;
}

float BezierInterpolate(float t, const Keyframe& lhs, const Keyframe& rhs)
{
    const float dx = rhs.time - lhs.time;
    if (dx == 0.0f)
        return lhs.value;
    const float s = (t - lhs.time) / dx;
    const float m0 = dx * lhs.outSlope;
    const float m1 = dx * rhs.inSlope;
    const float w1 = (lhs.weightedMode & kWeightedModeOut) != 0 ? lhs.outWeight : kDefaultKeyWeight;
    const float w2 = (rhs.weightedMode & kWeightedModeIn) != 0 ? rhs.inWeight : kDefaultKeyWeight;
    const float u = FindBezierParameter(s, w1, 1.0f - w2);
    const float iu = 1.0f - u;
    return iu * iu * iu * lhs.value + 3.0f * u * iu * iu * (lhs.value + m0 * w1) + 3.0f * u * u * iu * (rhs.value - m1 * w2) +
           u * u * u * rhs.value;
}

float EvaluateCurveWithoutCache(const AnimationCurve& curve, float t)
{
    const int count = curve.GetKeyCount();
    if (count == 0)
        return 0.0f;
    if (count == 1)
        return curve.m_Curve[0].value;
    const float begin = curve.m_Curve[0].time;
    const float end = curve.m_Curve[count - 1].time;
    if (!std::isfinite(begin) || !std::isfinite(end))
        return 0.0f;
    const float wrapped = WrapTime(curve, t);
    int lhs = 0;
    int rhs = 0;
    FindIndex(curve, curve.m_Cache.index, wrapped, lhs, rhs);
    const Keyframe& l = curve.m_Curve[lhs];
    const Keyframe& r = curve.m_Curve[rhs];
    float value = IsWeightedSegment(l, r) ? BezierInterpolate(wrapped, l, r) : HermiteInterpolate(wrapped, l, r);
    if (IsStepped(l, r))
        value = l.value;
    return value;
}

float EvaluateCurve(AnimationCurve& curve, float t, AnimationCurve::Cache* cache)
{
    const int count = curve.GetKeyCount();
    if (count == 1)
        return curve.m_Curve[0].value;
    AnimationCurve::Cache& c = cache != nullptr ? *cache : curve.m_Cache;
    if (c.time <= t && t < c.timeEnd)
        return Polynomial(c, t);
    if (count == 0)
        return 0.0f;
    const float begin = curve.m_Curve[0].time;
    const float end = curve.m_Curve[count - 1].time;
    if (!std::isfinite(begin) || !std::isfinite(end))
        return 0.0f;
    float wrapped = t;
    float offset = 0.0f;
    const bool repeatable = end - begin > 0.0f;
    if (t >= end)
    {
        if (curve.m_PostInfinity == kCurveWrapRepeat && repeatable)
        {
            wrapped = begin + ((t - begin) - (end - begin) * std::floor((t - begin) / (end - begin)));
            wrapped = std::min(std::max(wrapped, begin), end);
            offset = t - wrapped;
        }
        else if (curve.m_PostInfinity == kCurveWrapClamp || curve.m_PostInfinity == kCurveWrapRepeat)
        {
            FillConstant(c, end, kInfinity, curve.m_Curve[count - 1].value);
            return Polynomial(c, t);
        }
        else
            return EvaluateCurveWithoutCache(curve, t);
    }
    else if (t < begin)
    {
        if (curve.m_PreInfinity == kCurveWrapRepeat && repeatable)
        {
            wrapped = begin + ((t - begin) - (end - begin) * std::floor((t - begin) / (end - begin)));
            offset = t - wrapped;
        }
        else if (curve.m_PreInfinity == kCurveWrapClamp || curve.m_PreInfinity == kCurveWrapRepeat)
        {
            FillConstant(c, t - 1000.0f, begin, curve.m_Curve[0].value);
            return Polynomial(c, t);
        }
        else
            return EvaluateCurveWithoutCache(curve, t);
    }
    int lhs = 0;
    int rhs = 0;
    FindIndex(curve, c.index, wrapped, lhs, rhs);
    const Keyframe& l = curve.m_Curve[lhs];
    const Keyframe& r = curve.m_Curve[rhs];
    if (IsWeightedSegment(l, r))
        return EvaluateCurveWithoutCache(curve, t);
    FillCacheData(l, r, lhs, offset, c);
    return Polynomial(c, t);
}

int AddCurveKey(AnimationCurve& curve, const Keyframe& key)
{
    curve.InvalidateCache();
    Keyframe* first = curve.m_Curve.begin();
    Keyframe* last = curve.m_Curve.end();
    Keyframe* at = std::lower_bound(first, last, key.time, [](const Keyframe& k, float v) { return k.time < v; });
    if (at != last && at->time == key.time)
        return -1;
    const size_t index = static_cast<size_t>(at - first);
    curve.m_Curve.push_back(key);
    std::rotate(curve.m_Curve.begin() + index, curve.m_Curve.end() - 1, curve.m_Curve.end());
    return static_cast<int>(index);
}

void RemoveCurveKey(AnimationCurve& curve, int index)
{
    curve.InvalidateCache();
    curve.m_Curve.erase(curve.m_Curve.begin() + index);
}

void SetCurvePreInfinity(AnimationCurve& curve, int wrapMode)
{
    curve.m_PreInfinity = WrapCodeFromScripting(wrapMode);
    curve.InvalidateCache();
}

void SetCurvePostInfinity(AnimationCurve& curve, int wrapMode)
{
    curve.m_PostInfinity = WrapCodeFromScripting(wrapMode);
    curve.InvalidateCache();
}

int GetCurvePreInfinity(const AnimationCurve& curve) { return WrapCodeToScripting(curve.m_PreInfinity); }
int GetCurvePostInfinity(const AnimationCurve& curve) { return WrapCodeToScripting(curve.m_PostInfinity); }
