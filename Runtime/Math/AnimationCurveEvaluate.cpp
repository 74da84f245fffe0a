/*
 * Turns a time into a curve value for float, vector and quaternion curves. Evaluate first asks a
 * one-segment record: while the time stays in its window, just a cubic polynomial is computed. On
 * a miss it applies the wrap mode, finds the segment and refills the record. Weighted segments,
 * and times outside the keys under wrap modes other than clamp and repeat, go to
 * EvaluateWithoutCache, which stores nothing. The search needs keys in time order, and an edit has
 * to reset the curve's records, or an old window would go on answering.
 */
#include "Runtime/Math/AnimationCurveEvaluate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Per-component access: every form is evaluated component by component with
// the key time as the only time.
template<class T>
struct Comp;
template<>
struct Comp<float>
{
    static constexpr int kCount = 1;
    static float& At(float& v, int) { return v; }
    static float At(const float& v, int) { return v; }
};
template<>
struct Comp<Vector3f>
{
    static constexpr int kCount = 3;
    static float& At(Vector3f& v, int k) { return v[k]; }
    static float At(const Vector3f& v, int k) { return v[k]; }
};
template<>
struct Comp<Quaternionf>
{
    static constexpr int kCount = 4;
    static float& At(Quaternionf& v, int k) { return v[k]; }
    static float At(const Quaternionf& v, int k) { return v[k]; }
};

template<class T>
T Zero()
{
    return MakeUniform<T>(0.0f);
}

template<class T>
bool IsWeightedSegment(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    return (lhs.weightedMode & kWeightedModeOut) != 0 || (rhs.weightedMode & kWeightedModeIn) != 0;
}

// Which components of the segment are stepped (hold the left value): a
// +infinity out slope of the left key or in slope of the right key.
template<class T>
bool SteppedComponents(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, bool stepped[4])
{
    bool any = false;
    for (int k = 0; k < Comp<T>::kCount; ++k)
    {
        stepped[k] = Comp<T>::At(lhs.outSlope, k) == kInfinity || Comp<T>::At(rhs.inSlope, k) == kInfinity;
        any = any || stepped[k];
    }
    // A rotation cannot hold some components and move others: any stepped
    // component holds the whole quaternion.
    if constexpr (std::is_same_v<T, Quaternionf>)
        for (int k = 0; k < 4; ++k)
            stepped[k] = any;
    return any;
}

// Runs after the interpolation, because an infinite slope leaves infinity or NaN in the held
// components. Those are overwritten here; the others keep their result.
template<class T>
void ApplySteppedRule(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& value)
{
    bool stepped[4];
    if (!SteppedComponents(lhs, rhs, stepped))
        return;
    for (int k = 0; k < Comp<T>::kCount; ++k)
        if (stepped[k])
            Comp<T>::At(value, k) = Comp<T>::At(lhs.value, k);
}

// The segment [lhs, rhs] whose left key is the last key with time <= t; the
// hint's neighbours are tried before a binary search.  Inlined, so that its
// answer reaches the evaluation waiting for it in registers, not through memory.
template<class T>
[[gnu::always_inline]] inline void FindIndex(const AnimationCurveTpl<T>& curve, int hint, float t, int& lhs, int& rhs)
{
    const int count = curve.GetKeyCount();
    const KeyframeTpl<T>* keys = curve.m_Curve.data();
    // This path reads keys hint - 2 to hint + 3, so all six must exist. A hint nearer to an end
    // takes the checked loops below, and one outside the array goes straight to the binary search.
    if (hint >= 2 && hint + 3 < count)
    {
        // Both neighbourhoods are tested without data-dependent branches: the
        // side of the hint a random time falls on would mispredict half the
        // time.  Each answer is the first neighbour the stepwise test below
        // would stop at.
        const bool after = keys[hint].time < t;
        const bool a0 = keys[hint + 1].time > t, a1 = keys[hint + 2].time > t, a2 = keys[hint + 3].time > t;
        const bool b0 = keys[hint].time <= t, b1 = keys[hint - 1].time <= t, b2 = keys[hint - 2].time <= t;
        // Each key passed moves the answer one place. With hint 4 and t between keys 6 and 7, a0
        // and a1 are false and a2 is true, so forward is 4 + 1 + 1 = 6.
        const int forward = hint + int(!a0) + int(!a0 & !a1);
        const int backward = hint - int(!b0) - int(!b0 & !b1);
        const bool found = after ? (a0 | a1 | a2) : (b0 | b1 | b2);
        if (found)
        {
            lhs = after ? forward : backward;
            rhs = lhs + 1;
            return;
        }
    }
    else if (hint >= 0 && hint < count)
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
    // Upper bound without data-dependent branches: random times would
    // mispredict nearly every step of a branching search.
    int pos = 0;
    // pos counts the keys known to be at or before t, n those still undecided. For times 0, 1, 2,
    // 3 and t = 1.5, testing key 2 leaves n = 2, then testing key 1 gives pos = 2 and n = 0, so
    // lhs is 1 and rhs is 2.
    for (int n = count; n > 0;)
    {
        const int half = n / 2;
        const bool right = !(t < keys[pos + half].time);
        pos = right ? pos + half + 1 : pos;
        n = right ? n - half - 1 : half;
    }
    // At or after the last key pos equals count, and both indices name the last key. The Hermite
    // and Bezier forms then meet a zero length and return its value.
    lhs = pos - 1;
    rhs = std::min(pos, count - 1);
    // A time before the first key (reached only through rounding) uses the
    // first segment rather than an index below 0.
    if (lhs < 0)
        lhs = 0;
}

// Works on the magnitude and puts the sign back, since a logarithm takes no negative number: -8
// gives 2 and then -2. Zero stays zero, because the logarithm is minus infinity and exp of that is
// 0.
double CubeRoot(double x)
{
    double r = std::exp(static_cast<double>(std::log(static_cast<float>(std::fabs(x)))) / 3.0);
    return x < 0.0 ? -r : r;
}

// Solves a u^3 + b u^2 + c u = s for the curve parameter u, where s is the time as a fraction of
// the segment and w1 and p2 are the time positions of the inner control points. With w1 = 1/3 and
// p2 = 2/3, a and b vanish, c is 1 and u equals s. A leading factor too near zero to divide by
// drops the equation to quadratic or linear.
float FindBezierParameter(float s, float w1, float p2)
{
    // The end of the segment nearer to s, returned when no root lies between 0 and 1.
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
        // Here the real cube roots give a root directly. A NaN is let in too; it fails the range
        // test and ends as f.
        if (d >= 0.0 || d != d)
        {
            const double sd = std::sqrt(d);
            const double u = p + CubeRoot(q + sd) + CubeRoot(q - sd);
            return inRange(u) ? static_cast<float>(u) : f;
        }
        // A negative d means three real roots, a third of a turn apart in angle; the first one
        // between 0 and 1 is taken.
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

// Keys that all share one time leave no period to wrap by (the wrap would
// divide by zero).  Outside a clamped end such a curve is its first key.
template<class T>
bool WrapsAZeroLengthPeriod(const AnimationCurveTpl<T>& curve, float t, float begin, float end)
{
    if (end - begin > 0.0f)
        return false;
    const int mode = t < begin ? curve.m_PreInfinity : curve.m_PostInfinity;
    return mode != kCurveWrapClamp;
}

// Maps a time outside the keys into them; a time inside, the exact end included, comes back
// unchanged. Unless the side is clamped, a zero length must be ruled out before the call, as both
// formulas divide by it.
template<class T>
float WrapTime(const AnimationCurveTpl<T>& curve, float t)
{
    const float begin = curve.m_Curve[0].time;
    const float end = curve.m_Curve[curve.GetKeyCount() - 1].time;
    const float length = end - begin;
    const float x = t - begin;
    int mode;
    if (t < begin)
        mode = curve.m_PreInfinity;
    else if (t > end)
        mode = curve.m_PostInfinity;
    else
        return t;
    if (mode == kCurveWrapClamp)
        return t < begin ? begin : end;
    // Measures the distance from the turning point within a period of twice the length. With begin
    // 0 and length 2, t = 3.5 lies 1.5 from the turning point at 2 and gives 0.5, on the way back.
    if (mode == kCurveWrapPingPong)
        return begin + (length - std::fabs(x - 2.0f * length * std::floor(x / (2.0f * length)) - length));
    // kCurveWrapDefault ends here too and so repeats. floor rounds down for negative x as well:
    // begin 0, length 2 and t = -0.5 give -0.5 + 2 = 1.5.
    return begin + (x - length * std::floor(x / length));
}

// Inlined so that the evaluation after it takes the coefficients from
// registers rather than waiting for them to come back from the record.
template<class T>
[[gnu::always_inline]] inline void FillCacheData(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, int index, float offset, typename AnimationCurveTpl<T>::Cache& cache)
{
    cache.index = index;
    // The offset moves the segment to where the caller's unwrapped time lies, so later times in
    // the same repetition hit the window without being wrapped again.
    cache.time = lhs.time + offset;
    cache.timeEnd = rhs.time + offset;
    // The lower bound keeps keys that share a time from dividing by zero.
    const float dx = std::max(rhs.time - lhs.time, 0.0001f);
    const float dx2 = dx * dx;
    for (int k = 0; k < Comp<T>::kCount; ++k)
    {
        const float dy = Comp<T>::At(rhs.value, k) - Comp<T>::At(lhs.value, k);
        const float m1 = Comp<T>::At(lhs.outSlope, k);
        const float m2 = Comp<T>::At(rhs.inSlope, k);
        // A cubic in the distance from the left key that meets both values and both slopes. For dx
        // = 2, a rise of 4 and flat slopes the first two factors are -8 / 8 = -1 and 12 / 4 = 3;
        // at distance 1 they add up to 2, half the rise.
        Comp<T>::At(cache.coeff[0], k) = (m1 * dx + m2 * dx - 2.0f * dy) / (dx2 * dx);
        Comp<T>::At(cache.coeff[1], k) = (3.0f * dy - 2.0f * m1 * dx - m2 * dx) / dx2;
        Comp<T>::At(cache.coeff[2], k) = m1;
        Comp<T>::At(cache.coeff[3], k) = Comp<T>::At(lhs.value, k);
    }
    // An infinite slope has spoilt the factors computed above, so held components are rewritten as
    // a constant.
    bool stepped[4];
    if (SteppedComponents(lhs, rhs, stepped))
        for (int k = 0; k < Comp<T>::kCount; ++k)
            if (stepped[k])
            {
                Comp<T>::At(cache.coeff[0], k) = Comp<T>::At(cache.coeff[1], k) = Comp<T>::At(cache.coeff[2], k) = 0.0f;
                Comp<T>::At(cache.coeff[3], k) = Comp<T>::At(lhs.value, k);
            }
}

// The index is left alone, so the next search still has its old hint.
template<class T>
void FillConstant(typename AnimationCurveTpl<T>::Cache& cache, float time, float timeEnd, const T& value)
{
    cache.time = time;
    cache.timeEnd = timeEnd;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = Zero<T>();
    cache.coeff[3] = value;
}

// Expects the time as the caller gave it, since cache.time already contains the repetition's
// offset.
template<class T>
T Polynomial(const typename AnimationCurveTpl<T>::Cache& cache, float t)
{
    const float d = t - cache.time;
    T out;
    for (int k = 0; k < Comp<T>::kCount; ++k)
        Comp<T>::At(out, k) = Comp<T>::At(cache.coeff[3], k) +
                              d * (Comp<T>::At(cache.coeff[2], k) + d * (Comp<T>::At(cache.coeff[1], k) + d * Comp<T>::At(cache.coeff[0], k)));
    return out;
}

// Stored wrap code of a scripting wrap-mode number and back.
int WrapCodeFromScripting(int mode)
{
    // Several numbers share the clamp code, so reading a mode back need not return the number that
    // was set: 1 is stored as kCurveWrapClamp and read back as 8, which on being set falls to the
    // default and is stored as clamp again.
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

// Reads the first and the last key, so the curve must have one; both callers test the count first.
template<class T>
bool HasFiniteEnds(const AnimationCurveTpl<T>& curve)
{
    return std::isfinite(curve.m_Curve[0].time) && std::isfinite(curve.m_Curve[curve.GetKeyCount() - 1].time);
}
}  // namespace

template<class T>
T HermiteInterpolate(float t, const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    const float dx = rhs.time - lhs.time;
    if (dx == 0.0f)
        return lhs.value;
    const float s = (t - lhs.time) / dx;
    const float s2 = s * s;
    const float s3 = s2 * s;
    T out;
    for (int k = 0; k < Comp<T>::kCount; ++k)
    {
        // Slopes are per unit of time while s runs from 0 to 1, so they are scaled by the segment
        // length. At s = 0.5 the four weights below are 0.5, 0.125, -0.125 and 0.5.
        const float m0 = dx * Comp<T>::At(lhs.outSlope, k);
        const float m1 = dx * Comp<T>::At(rhs.inSlope, k);
        Comp<T>::At(out, k) = (2.0f * s3 - 3.0f * s2 + 1.0f) * Comp<T>::At(lhs.value, k) + (s3 - 2.0f * s2 + s) * m0 + (s3 - s2) * m1 +
                              (3.0f * s2 - 2.0f * s3) * Comp<T>::At(rhs.value, k);
    }
    return out;
}

// Each component is solved by itself, as its weights may differ from the others'. The weights
// place the inner control points in time at w1 and 1 - w2; the parameter found there then goes
// into the value curve, whose inner points lie along the two slopes.
template<class T>
T BezierInterpolate(float t, const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    const float dx = rhs.time - lhs.time;
    if (dx == 0.0f)
        return lhs.value;
    const float s = (t - lhs.time) / dx;
    T out;
    for (int k = 0; k < Comp<T>::kCount; ++k)
    {
        const float m0 = dx * Comp<T>::At(lhs.outSlope, k);
        const float m1 = dx * Comp<T>::At(rhs.inSlope, k);
        const float w1 = (lhs.weightedMode & kWeightedModeOut) != 0 ? Comp<T>::At(lhs.outWeight, k) : kDefaultKeyWeight;
        const float w2 = (rhs.weightedMode & kWeightedModeIn) != 0 ? Comp<T>::At(rhs.inWeight, k) : kDefaultKeyWeight;
        const float u = FindBezierParameter(s, w1, 1.0f - w2);
        const float iu = 1.0f - u;
        const float lv = Comp<T>::At(lhs.value, k);
        const float rv = Comp<T>::At(rhs.value, k);
        Comp<T>::At(out, k) = iu * iu * iu * lv + 3.0f * u * iu * iu * (lv + m0 * w1) + 3.0f * u * u * iu * (rv - m1 * w2) + u * u * u * rv;
    }
    return out;
}

template<class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    const int count = GetKeyCount();
    if (count == 0)
        return Zero<T>();
    if (count == 1)
        return m_Curve[0].value;
    if (!HasFiniteEnds(*this))
        return Zero<T>();
    const float begin = m_Curve[0].time;
    const float end = m_Curve[count - 1].time;
    if ((t < begin || t > end) && WrapsAZeroLengthPeriod(*this, t, begin, end))
        return m_Curve[0].value;
    const float wrapped = WrapTime(*this, t);
    int lhs = 0;
    int rhs = 0;
    FindIndex(*this, m_Cache.index, wrapped, lhs, rhs);
    const Keyframe& l = m_Curve[lhs];
    const Keyframe& r = m_Curve[rhs];
    T value = IsWeightedSegment(l, r) ? BezierInterpolate(wrapped, l, r) : HermiteInterpolate(wrapped, l, r);
    ApplySteppedRule(l, r, value);
    return value;
}

template<class T>
T AnimationCurveTpl<T>::Evaluate(float t, Cache* cache)
{
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;
    // The window test comes before the checks for no keys and non-finite ends, so a record must
    // match the curve's present keys. The editing methods reset the curve's own records but cannot
    // reach one that a caller passes in.
    Cache& c = cache != nullptr ? *cache : m_Cache;
    if (c.time <= t && t < c.timeEnd)
        return Polynomial<T>(c, t);
    if (count == 0 || !HasFiniteEnds(*this))
        return Zero<T>();
    const float begin = m_Curve[0].time;
    const float end = m_Curve[count - 1].time;
    if (t >= end && WrapsAZeroLengthPeriod(*this, t, begin, end))
        return m_Curve[0].value;
    if (t < begin && WrapsAZeroLengthPeriod(*this, t, begin, end))
        return m_Curve[0].value;
    float wrapped = t;
    float offset = 0.0f;
    if (t >= end)
    {
        if (m_PostInfinity == kCurveWrapRepeat)
        {
            // With keys from 0 to 2, t = 5 wraps to 5 - 2 * 2 = 1 and the offset becomes 4, so a
            // segment from 0 to 2 is cached as 4 to 6. A time equal to end wraps to begin.
            wrapped = begin + ((t - begin) - (end - begin) * std::floor((t - begin) / (end - begin)));
            wrapped = std::min(std::max(wrapped, begin), end);
            offset = t - wrapped;
        }
        else if (m_PostInfinity == kCurveWrapClamp)
        {
            FillConstant<T>(c, end, kInfinity, m_Curve[count - 1].value);
            return Polynomial<T>(c, t);
        }
        else
            return EvaluateWithoutCache(t);
    }
    else if (t < begin)
    {
        if (m_PreInfinity == kCurveWrapRepeat)
        {
            wrapped = begin + ((t - begin) - (end - begin) * std::floor((t - begin) / (end - begin)));
            offset = t - wrapped;
        }
        else if (m_PreInfinity == kCurveWrapClamp)
        {
            // The window reaches 1000 back from t and ends at the first key; a time still earlier
            // misses it and fills it anew.
            FillConstant<T>(c, t - 1000.0f, begin, m_Curve[0].value);
            return Polynomial<T>(c, t);
        }
        else
            return EvaluateWithoutCache(t);
    }
    int lhs = 0;
    int rhs = 0;
    FindIndex(*this, c.index, wrapped, lhs, rhs);
    const Keyframe& l = m_Curve[lhs];
    const Keyframe& r = m_Curve[rhs];
    // A weighted segment is no plain cubic in time and cannot be kept as four factors. The
    // unwrapped t is passed on, because EvaluateWithoutCache does its own wrapping.
    if (IsWeightedSegment(l, r))
        return EvaluateWithoutCache(t);
    FillCacheData(l, r, lhs, offset, c);
    return Polynomial<T>(c, t);
}

// Holds the end values outside the keys whatever the wrap codes say. It needs a record apart from
// Evaluate's, whose window past the end may hold a repeated segment and would give another value
// here.
template<class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t, Cache* cache)
{
    const int count = GetKeyCount();
    // Callers evaluate only curves with keys; an empty one gives the zero
    // value rather than reading past the array.
    if (count == 0)
        return Zero<T>();
    if (count == 1)
        return m_Curve[0].value;
    Cache& c = cache != nullptr ? *cache : m_ClampCache;
    if (c.time <= t && t < c.timeEnd)
        return Polynomial<T>(c, t);
    const float begin = m_Curve[0].time;
    const float end = m_Curve[count - 1].time;
    if (t > end)
        FillConstant<T>(c, end, kInfinity, m_Curve[count - 1].value);
    else if (t < begin)
        FillConstant<T>(c, t - 1000.0f, begin, m_Curve[0].value);
    else
    {
        int lhs = 0;
        int rhs = 0;
        FindIndex(*this, c.index, t, lhs, rhs);
        const Keyframe& l = m_Curve[lhs];
        const Keyframe& r = m_Curve[rhs];
        if (IsWeightedSegment(l, r))
            return EvaluateWithoutCache(t);
        FillCacheData(l, r, lhs, 0.0f, c);
    }
    return Polynomial<T>(c, t);
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // An inside-out range: taking the minimum and maximum with other ranges leaves those
    // unchanged.
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve[0].time, m_Curve[m_Curve.size() - 1].time);
}

template<class T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    Keyframe* first = m_Curve.begin();
    Keyframe* last = m_Curve.end();
    Keyframe* at = std::lower_bound(first, last, key.time, [](const Keyframe& k, float v) { return k.time < v; });
    if (at != last && at->time == key.time)
        return -1;
    // The index is taken before push_back, which may move the array and leave the pointers
    // dangling. The key then goes from the back to its place: adding 2 to times 0, 1, 3 gives
    // index 2, and the rotation turns 0, 1, 3, 2 into 0, 1, 2, 3.
    const size_t index = static_cast<size_t>(at - first);
    m_Curve.push_back(key);
    std::rotate(m_Curve.begin() + index, m_Curve.end() - 1, m_Curve.end());
    return static_cast<int>(index);
}

template<class T>
void AnimationCurveTpl<T>::RemoveKey(int index)
{
    if (index < 0 || index >= GetKeyCount())
        return;
    InvalidateCache();
    m_Curve.erase(m_Curve.begin() + index);
}

// The range excludes last and is cut to the keys that exist: -1 to 2 removes keys 0 and 1.
template<class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    InvalidateCache();
    first = std::max(first, 0);
    last = std::min(last, GetKeyCount());
    if (first >= last)
        return;
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
}

// Slopes are divided by the factor so that the curve keeps its shape: factor 2 moves a key from 3
// to 6 and turns a slope of 4 into 2. The factor must be positive, as zero would divide by zero
// and a negative one would reverse the key order.
template<class T>
void AnimationCurveTpl<T>::ScaleTime(float factor)
{
    for (Keyframe& k : m_Curve)
    {
        k.time *= factor;
        for (int c = 0; c < Comp<T>::kCount; ++c)
        {
            Comp<T>::At(k.inSlope, c) /= factor;
            Comp<T>::At(k.outSlope, c) /= factor;
        }
    }
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetPreInfinity(int wrapMode)
{
    m_PreInfinity = WrapCodeFromScripting(wrapMode);
    // A record may hold a window outside the keys that was filled under the old code.
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetPostInfinity(int wrapMode)
{
    m_PostInfinity = WrapCodeFromScripting(wrapMode);
    InvalidateCache();
}

template<class T>
int AnimationCurveTpl<T>::GetPreInfinity() const
{
    return WrapCodeToScripting(m_PreInfinity);
}

template<class T>
int AnimationCurveTpl<T>::GetPostInfinity() const
{
    return WrapCodeToScripting(m_PostInfinity);
}

// The member bodies are in this source file, so one that other sources use must be listed here; a
// member left out fails at link time.
#define INSTANTIATE_CURVE_EVALUATION(T)                                                          \
    template T HermiteInterpolate<T>(float, const KeyframeTpl<T>&, const KeyframeTpl<T>&);       \
    template T BezierInterpolate<T>(float, const KeyframeTpl<T>&, const KeyframeTpl<T>&);        \
    template T AnimationCurveTpl<T>::EvaluateWithoutCache(float) const;                          \
    template T AnimationCurveTpl<T>::Evaluate(float, Cache*);                                    \
    template T AnimationCurveTpl<T>::EvaluateClamp(float, Cache*);                               \
    template std::pair<float, float> AnimationCurveTpl<T>::GetRange() const;                     \
    template int AnimationCurveTpl<T>::AddKey(const Keyframe&);                                  \
    template void AnimationCurveTpl<T>::RemoveKey(int);                                          \
    template void AnimationCurveTpl<T>::RemoveKeys(int, int);                                    \
    template void AnimationCurveTpl<T>::ScaleTime(float);                                        \
    template void AnimationCurveTpl<T>::SetPreInfinity(int);                                     \
    template void AnimationCurveTpl<T>::SetPostInfinity(int);                                    \
    template int AnimationCurveTpl<T>::GetPreInfinity() const;                                   \
    template int AnimationCurveTpl<T>::GetPostInfinity() const;
INSTANTIATE_CURVE_EVALUATION(float)
INSTANTIATE_CURVE_EVALUATION(Vector3f)
INSTANTIATE_CURVE_EVALUATION(Quaternionf)
#undef INSTANTIATE_CURVE_EVALUATION

float EvaluateCurve(AnimationCurve& curve, float t, AnimationCurve::Cache* cache) { return curve.Evaluate(t, cache); }
// Leaves the curve's record untouched, so repeated calls within one segment search and interpolate
// again.
float EvaluateCurveWithoutCache(const AnimationCurve& curve, float t) { return curve.EvaluateWithoutCache(t); }
int AddCurveKey(AnimationCurve& curve, const Keyframe& key) { return curve.AddKey(key); }
void RemoveCurveKey(AnimationCurve& curve, int index) { curve.RemoveKey(index); }
void SetCurvePreInfinity(AnimationCurve& curve, int wrapMode) { curve.SetPreInfinity(wrapMode); }
void SetCurvePostInfinity(AnimationCurve& curve, int wrapMode) { curve.SetPostInfinity(wrapMode); }
int GetCurvePreInfinity(const AnimationCurve& curve) { return curve.GetPreInfinity(); }
int GetCurvePostInfinity(const AnimationCurve& curve) { return curve.GetPostInfinity(); }
