/*
 * Keeps a curve's keys finite and in time order, creates and compares curves, and bakes weighted
 * segments into keys on whole frames joined by straight lines. Assign drops keys with a non-finite
 * time or value, sorts the rest and resets the evaluation records. Baking reads the curve through
 * a function pointer per value type, which SetCurveEvaluator must have stored before; without it,
 * a bake that meets a weighted segment reports an error and fails.
 */
#include "Runtime/Math/AnimationCurveKeys.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
template<class T>
struct Components;
template<>
struct Components<float>
{
    static constexpr int kCount = 1;
    static float& Get(float& v, int) { return v; }
    static float Get(const float& v, int) { return v; }
};
template<>
struct Components<Vector3f>
{
    static constexpr int kCount = 3;
    static float& Get(Vector3f& v, int k) { return v[k]; }
    static float Get(const Vector3f& v, int k) { return v[k]; }
};
template<>
struct Components<Quaternionf>
{
    static constexpr int kCount = 4;
    static float& Get(Quaternionf& v, int k) { return v[k]; }
    static float Get(const Quaternionf& v, int k) { return v[k]; }
};

template<class T>
bool IsFiniteValue(const T& v)
{
    for (int k = 0; k < Components<T>::kCount; ++k)
        if (!std::isfinite(Components<T>::Get(v, k)))
            return false;
    return true;
}

// Compares by value: 0 equals -0, and a NaN equals nothing, itself included.
template<class T>
bool SameBits(const T& a, const T& b)
{
    for (int k = 0; k < Components<T>::kCount; ++k)
        if (Components<T>::Get(a, k) != Components<T>::Get(b, k))
            return false;
    return true;
}

template<class T>
bool KeysEqual(const KeyframeTpl<T>& a, const KeyframeTpl<T>& b)
{
    return a.time == b.time && SameBits(a.value, b.value) && SameBits(a.inSlope, b.inSlope) && SameBits(a.outSlope, b.outSlope) &&
           a.weightedMode == b.weightedMode && SameBits(a.inWeight, b.inWeight) && SameBits(a.outWeight, b.outWeight);
}

// Installed once at start-up, read by bakes on any thread.
std::atomic<CurveEvaluateFunction<float>> gFloatEvaluator{nullptr};
std::atomic<CurveEvaluateFunction<Vector3f>> gVector3Evaluator{nullptr};
std::atomic<CurveEvaluateFunction<Quaternionf>> gQuaternionEvaluator{nullptr};

// The argument is not read; its type selects the evaluator. The acquire pairs with the release in
// SetCurveEvaluator.
CurveEvaluateFunction<float> GetEvaluator(const AnimationCurveTpl<float>*) { return gFloatEvaluator.load(std::memory_order_acquire); }
CurveEvaluateFunction<Vector3f> GetEvaluator(const AnimationCurveTpl<Vector3f>*) { return gVector3Evaluator.load(std::memory_order_acquire); }
CurveEvaluateFunction<Quaternionf> GetEvaluator(const AnimationCurveTpl<Quaternionf>*)
{
    return gQuaternionEvaluator.load(std::memory_order_acquire);
}

// A key as the bake writes it: slopes 0, default weights, no weighting.
template<class T>
KeyframeTpl<T> BakedKey(float time, const T& value)
{
    return KeyframeTpl<T>(time, value);
}

// Frame index of a time at the rate, floor(t * rate + 0.5), clamped so that
// absurd rates or times cannot overflow the conversion.
int64_t FrameIndex(float time, float rate)
{
    // Rounds to the nearest frame: time 0.12 at rate 30 is 3.6, and floor(4.1) gives 4.
    const double f = std::floor(static_cast<double>(time) * static_cast<double>(rate) + 0.5);
    // The comparison is negated so that a NaN is caught here too and does not reach the
    // conversion.
    if (!(f > -1e15))
        return static_cast<int64_t>(-1e15);
    if (!(f < 1e15))
        return static_cast<int64_t>(1e15);
    return static_cast<int64_t>(f);
}

// Upper bound on the keys one bake may add, so that a huge rate from data
// cannot exhaust memory.
constexpr int64_t kMaxBakedFramesPerSegment = 1 << 20;

// Whether the segment from p to n is weighted, and the frame indices the
// bake samples inside it: from + 1 up to (not including) to.
template<class T>
bool WeightedSegmentFrames(const KeyframeTpl<T>& kp, const KeyframeTpl<T>& kn, float sampleRate, int64_t& from, int64_t& to)
{
    if ((kp.weightedMode & kWeightedModeOut) == 0 && (kn.weightedMode & kWeightedModeIn) == 0)
        return false;
    from = FrameIndex(kp.time, sampleRate);
    // The extra 1 is there because from itself is not sampled: the frames strictly between from
    // and to then number at most the limit.
    to = std::min(FrameIndex(kn.time, sampleRate), from + kMaxBakedFramesPerSegment + 1);
    return true;
}
}

void SetCurveEvaluator(CurveEvaluateFunction<float> f) { gFloatEvaluator.store(f, std::memory_order_release); }
void SetCurveEvaluator(CurveEvaluateFunction<Vector3f> f) { gVector3Evaluator.store(f, std::memory_order_release); }
void SetCurveEvaluator(CurveEvaluateFunction<Quaternionf> f) { gQuaternionEvaluator.store(f, std::memory_order_release); }

template<class T>
void AnimationCurveTpl<T>::StripInvalidKeys()
{
    // Slopes are not tested, since plus infinity there is how a key asks for a held value.
    // remove_if keeps the order of the remaining keys, and the resize can only shrink.
    Keyframe* kept = std::remove_if(m_Curve.begin(), m_Curve.end(),
                                    [](const Keyframe& k) { return !std::isfinite(k.time) || !IsFiniteValue(k.value); });
    m_Curve.resize_uninitialized(static_cast<size_t>(kept - m_Curve.begin()));
}

template<class T>
void AnimationCurveTpl<T>::Sort()
{
    // Keys mostly arrive in order; a stable sort of a sorted run would
    // still take a buffer and a merge pass.
    const auto earlier = [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; };
    if (std::is_sorted(m_Curve.begin(), m_Curve.end(), earlier))
        return;
    // Stable, so keys that share a time stay in the order they were given.
    std::stable_sort(m_Curve.begin(), m_Curve.end(), earlier);
}

template<class T>
void AnimationCurveTpl<T>::Assign(const Keyframe* keys, size_t count)
{
    // Null becomes an empty range, which leaves the curve without keys.
    if (keys == nullptr)
        count = 0;
    m_Curve.assign(keys, keys + count);
    // Stripping has to come before sorting: a NaN time would break the ordering that the sort
    // requires.
    StripInvalidKeys();
    Sort();
    InvalidateCache();
}

template<class T>
bool AnimationCurveTpl<T>::operator==(const AnimationCurveTpl& o) const
{
    // The evaluation records take no part: curves with the same keys and settings are equal
    // whatever was last evaluated.
    if (m_Curve.size() != o.m_Curve.size() || m_PreInfinity != o.m_PreInfinity || m_PostInfinity != o.m_PostInfinity ||
        m_RotationOrder != o.m_RotationOrder)
        return false;
    for (size_t i = 0; i < m_Curve.size(); ++i)
        if (!KeysEqual(m_Curve[i], o.m_Curve[i]))
            return false;
    return true;
}

// Null or zero keys give an empty curve. The caller owns the result and hands it to Delete, which
// uses the same memory label.
template<class T>
AnimationCurveTpl<T>* AnimationCurveTpl<T>::Create(const Keyframe* keys, size_t count)
{
    AnimationCurveTpl* curve = ZERUZ_NEW(AnimationCurveTpl, kMemDefault);
    if (keys != nullptr && count > 0)
        curve->Assign(keys, count);
    return curve;
}

template<class T>
void AnimationCurveTpl<T>::Assign(AnimationCurveTpl* curve, const Keyframe* keys, size_t count)
{
    if (curve == nullptr)
        return;
    curve->Assign(keys, count);
}

template<class T>
void AnimationCurveTpl<T>::Delete(AnimationCurveTpl* curve)
{
    ZERUZ_DELETE(curve, kMemDefault);
}

template<class T>
bool AnimationCurveTpl<T>::Equals(const AnimationCurveTpl* a, const AnimationCurveTpl* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return *a == *b;
}

template<class T>
void SetLinearTangent(AnimationCurveTpl<T>& curve, int i)
{
    if (i < 0 || i + 1 >= curve.GetKeyCount())
        return;
    KeyframeTpl<T>& a = curve.GetKey(i);
    KeyframeTpl<T>& b = curve.GetKey(i + 1);
    // Both differences are left minus right, so the signs cancel: times 1 and 3 with values 2 and
    // 8 give -6 / -2 = 3. The slopes on the outer sides of the two keys stay as they are.
    const float dt = a.time - b.time;
    for (int k = 0; k < Components<T>::kCount; ++k)
    {
        const float slope = (Components<T>::Get(a.value, k) - Components<T>::Get(b.value, k)) / dt;
        Components<T>::Get(a.outSlope, k) = slope;
        Components<T>::Get(b.inSlope, k) = slope;
    }
}

void SetLinearTangents(AnimationCurve& curve)
{
    for (int i = 0; i + 1 < curve.GetKeyCount(); ++i)
        SetLinearTangent(curve, i);
}

template<class T>
bool IsWeightedCurve(const AnimationCurveTpl<T>& curve)
{
    if (curve.GetKeyCount() < 2)
        return false;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        if (curve.GetKey(i).weightedMode != 0)
            return true;
    return false;
}

template<class T>
uint64_t CountBakedWeightedKeys(const AnimationCurveTpl<T>& curve, float sampleRate)
{
    if (!IsWeightedCurve(curve))
        return 0;
    // The bake keeps every key and adds the frames inside weighted segments.
    uint64_t keys = uint64_t(curve.GetKeyCount());
    for (int p = 0; p + 1 < curve.GetKeyCount(); ++p)
    {
        int64_t from = 0;
        int64_t to = 0;
        // A weighted segment from time 0 to 1 at rate 30 has from 0 and to 30, which adds frames 1
        // to 29 and makes 31 keys with the two ends. The test on to keeps the unsigned sum from
        // wrapping when no frame lies between.
        if (WeightedSegmentFrames(curve.GetKey(p), curve.GetKey(p + 1), sampleRate, from, to) && to > from + 1)
            keys += uint64_t(to - from - 1);
    }
    return keys;
}

// The result is built in a local curve and copied at the end, so destination may be the source
// itself and stays unchanged when false is returned. Just the keys are copied; destination keeps
// its own wrap codes.
template<class T>
bool BakeWeightedCurveSegments(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float sampleRate)
{
    const int count = source.GetKeyCount();
    if (count < 2)
        return false;
    const CurveEvaluateFunction<T> evaluate = GetEvaluator(&source);

    AnimationCurveTpl<T> baked;
    bool found = false;
    for (int p = 0; p < count - 1; ++p)
    {
        const KeyframeTpl<T>& kp = source.GetKey(p);
        const KeyframeTpl<T>& kn = source.GetKey(p + 1);
        int64_t from = 0;
        int64_t to = 0;
        if (!WeightedSegmentFrames(kp, kn, sampleRate, from, to))
        {
            if (found)
                baked.m_Curve.push_back(kn);
            continue;
        }
        if (evaluate == nullptr)
        {
            ErrorString("Cannot bake weighted curve segments: no curve evaluator is installed");
            return false;
        }
        // The first weighted segment starts the copy. Earlier keys are taken over as they are, and
        // the segment's left key is rebuilt with its in slope alone, since the linear tangent sets
        // its out slope.
        if (!found)
        {
            found = true;
            baked.m_Curve.assign(source.m_Curve.begin(), source.m_Curve.begin() + p);
            KeyframeTpl<T> first = BakedKey(kp.time, kp.value);
            first.inSlope = kp.inSlope;
            baked.m_Curve.push_back(first);
        }
        // Samples lie on whole frames, not at steps counted from the left key. Both ends are
        // rounded to the nearest frame, so the samples stay about half a frame or more inside the
        // segment and the times keep rising.
        for (int64_t i = from + 1; i < to; ++i)
        {
            const float t = static_cast<float>(i) / sampleRate;
            baked.m_Curve.push_back(BakedKey(t, evaluate(source, t)));
            SetLinearTangent(baked, baked.GetKeyCount() - 2);
        }
        // The right key keeps its out slope for the segment that follows; if that one is weighted
        // too, its linear tangent replaces the slope.
        KeyframeTpl<T> last = BakedKey(kn.time, kn.value);
        last.outSlope = kn.outSlope;
        baked.m_Curve.push_back(last);
        SetLinearTangent(baked, baked.GetKeyCount() - 2);
    }
    if (!found)
        return false;
    destination.m_Curve.assign(baked.m_Curve.begin(), baked.m_Curve.end());
    destination.InvalidateCache();
    return true;
}

// Instantiates the members whose bodies are in this source file; the evaluation members are
// instantiated beside theirs. A new free template needs its own line here.
#define INSTANTIATE_CURVE(T)                                                                                   \
    template struct AnimationCurveTpl<T>;                                                                      \
    template void SetLinearTangent<T>(AnimationCurveTpl<T>&, int);                                             \
    template bool IsWeightedCurve<T>(const AnimationCurveTpl<T>&);                                             \
    template uint64_t CountBakedWeightedKeys<T>(const AnimationCurveTpl<T>&, float);                           \
    template bool BakeWeightedCurveSegments<T>(const AnimationCurveTpl<T>&, AnimationCurveTpl<T>&, float);
INSTANTIATE_CURVE(float)
INSTANTIATE_CURVE(Vector3f)
INSTANTIATE_CURVE(Quaternionf)
#undef INSTANTIATE_CURVE
