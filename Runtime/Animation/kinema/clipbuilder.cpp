/*
 * Bakes animation curves into the two sampled forms of a clip. For the streamed form, the Add
 * calls turn each curve segment into one cubic key per component, and Finish sorts the collected
 * keys by time, groups equal times into frames and writes them as 32-bit words with a terminating
 * frame. The dense form keeps no builder object: Init sizes the sample array and must run before
 * the Add calls, which evaluate a curve at every frame and fill its columns. In both forms a
 * vector or rotation curve takes consecutive scalar curve indices from its first index on.
 */
#include "Runtime/Animation/kinema/clipbuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AnimationCurveEvaluate.h"

namespace kinema
{
namespace
{
// Lets the templates below treat a float, vector or rotation as kCount scalars. The primary
// template has no definition, so any other value type fails to compile.
template<class T>
struct BuilderComponents;
template<>
struct BuilderComponents<float>
{
    static constexpr int kCount = 1;
    static float At(const float& v, int) { return v; }
};
template<>
struct BuilderComponents<Vector3f>
{
    static constexpr int kCount = 3;
    static float At(const Vector3f& v, int k) { return v[k]; }
};
template<>
struct BuilderComponents<Quaternionf>
{
    static constexpr int kCount = 4;
    static float At(const Quaternionf& v, int k) { return v[k]; }
};

// The cubic of the segment lhs..rhs per component, as the curve's own
// cached evaluation computes it (stepped components hold the left value;
// a rotation holds all four when any is stepped).
template<class T>
void SegmentCoefficients(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float coeff[][4])
{
    typedef BuilderComponents<T> C;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Two keys at the same time would otherwise give a zero length and a division by zero below.
    const float dx = std::max(rhs.time - lhs.time, 0.0001f);
    const float dx2 = dx * dx;
    bool anyStepped = false;
    bool stepped[4] = {};
    for (int k = 0; k < C::kCount; ++k)
    {
        // Positive infinity on either side of the segment marks the component as stepped.
        stepped[k] = C::At(lhs.outSlope, k) == kInf || C::At(rhs.inSlope, k) == kInf;
        anyStepped = anyStepped || stepped[k];
    }
    for (int k = 0; k < C::kCount; ++k)
    {
        const float v0 = C::At(lhs.value, k);
        const bool hold = std::is_same_v<T, Quaternionf> ? anyStepped : stepped[k];
        if (hold)
        {
            coeff[k][0] = coeff[k][1] = coeff[k][2] = 0.0f;
            coeff[k][3] = v0;
            continue;
        }
        const float dy = C::At(rhs.value, k) - v0;
        const float m1 = C::At(lhs.outSlope, k);
        const float m2 = C::At(rhs.inSlope, k);
        // The cubic runs over t, the time since the left key, not over a 0 to 1 fraction; hence
        // the divisions by powers of dx. Example: values 0 to 1 over dx = 2 with flat slopes give
        // -0.25, 0.75, 0, 0, and at t = 2 that is -2 + 3 = 1, the right value.
        coeff[k][0] = (m1 * dx + m2 * dx - 2.0f * dy) / (dx2 * dx);
        coeff[k][1] = (3.0f * dy - 2.0f * m1 * dx - m2 * dx) / dx2;
        coeff[k][2] = m1;
        coeff[k][3] = v0;
    }
}

// Copies the bit pattern without converting the value, so times and coefficients can share one
// word array with counts and indices.
uint32_t StreamedFloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

template<class T>
void SampleDense(DenseClip& clip, uint32_t firstIndex, AnimationCurveTpl<T>& curve)
{
    typedef BuilderComponents<T> C;
    float* samples = clip.m_SampleArray.Get();
    // The sum is taken in 64 bits so a large first index cannot wrap. A three-component curve at
    // index 2 of a 4-curve clip needs 5 columns and is skipped whole, leaving its samples as they
    // were.
    if (samples == nullptr || curve.GetKeyCount() == 0 || uint64_t(firstIndex) + C::kCount > clip.m_CurveCount)
        return;
    typename AnimationCurveTpl<T>::Cache cache;
    for (int32_t i = 0; i < clip.m_FrameCount; ++i)
    {
        // Each time is computed from the frame number, not by adding steps, so rounding does not
        // build up over a long clip.
        const T v = curve.EvaluateClamp(clip.m_BeginTime + float(i) / clip.m_SampleRate, &cache);
        // Samples are stored row by row, one row per frame. With 5 curves, frame 2 of a curve at
        // index 3 starts at sample 2 * 5 + 3 = 13.
        float* row = samples + size_t(i) * clip.m_CurveCount + firstIndex;
        for (int k = 0; k < C::kCount; ++k)
            row[k] = C::At(v, k);
    }
}
}  // namespace

// The constructor is private, so builders come from here and are released with Destroy. The
// expected key count only reserves space; a wrong estimate costs reallocation, not keys.
StreamedClipBuilder* StreamedClipBuilder::Create(int32_t curveCount, size_t expectedKeyCount)
{
    StreamedClipBuilder* builder = new StreamedClipBuilder();
    builder->m_CurveCount = curveCount;
    builder->m_Keys.reserve(expectedKeyCount);
    return builder;
}

void StreamedClipBuilder::Destroy(StreamedClipBuilder* builder)
{
    delete builder;
}

// Emits one key per component for each curve key, plus a leading hold. A float curve with keys at
// 0 and 1 yields three: its first value from the begin time, the cubic at 0 and its last value
// held from 1. An empty curve adds nothing.
template<class T>
void StreamedClipBuilder::AddCurve(int32_t firstIndex, const AnimationCurveTpl<T>& curve)
{
    typedef BuilderComponents<T> C;
    const int count = curve.GetKeyCount();
    if (count == 0)
        return;
    const KeyframeTpl<T>& first = curve.GetKey(0);
    const KeyframeTpl<T>& last = curve.GetKey(count - 1);
    auto add = [&](float time, const float (*coeff)[4]) {
        for (int k = 0; k < C::kCount; ++k)
            m_Keys.push_back(StreamedKey{time, firstIndex + k, {coeff[k][0], coeff[k][1], coeff[k][2], coeff[k][3]}});
    };
    float coeff[4][4] = {};
    // Without this hold, times before the first key would have no segment. It is left out when the
    // first key already sits at the begin time, which would put two keys there.
    if (first.time != kStreamedClipBeginTime)
    {
        for (int k = 0; k < C::kCount; ++k)
            coeff[k][0] = coeff[k][1] = coeff[k][2] = 0.0f, coeff[k][3] = C::At(first.value, k);
        add(kStreamedClipBeginTime, coeff);
    }
    for (int j = 0; j + 1 < count; ++j)
    {
        SegmentCoefficients(curve.GetKey(j), curve.GetKey(j + 1), coeff);
        add(curve.GetKey(j).time, coeff);
    }
    // No segment follows the last key, so a constant keeps its value from there on.
    for (int k = 0; k < C::kCount; ++k)
        coeff[k][0] = coeff[k][1] = coeff[k][2] = 0.0f, coeff[k][3] = C::At(last.value, k);
    add(last.time, coeff);
}

void StreamedClipBuilder::AddFloatCurve(int32_t curveIndex, const AnimationCurve& curve)
{
    AddCurve(curveIndex, curve);
}

void StreamedClipBuilder::AddVector3Curve(int32_t firstIndex, const AnimationCurveVec3& curve)
{
    AddCurve(firstIndex, curve);
}

void StreamedClipBuilder::AddQuaternionCurve(int32_t firstIndex, const AnimationCurveQuat& curve)
{
    AddCurve(firstIndex, curve);
}

void StreamedClipBuilder::AddConstantKeys(int32_t curveIndex, const float* times, const float* values, size_t count)
{
    // The zero terms make each value hold until the next key. times[0] is not read, since the
    // first value applies from the start of the stream.
    for (size_t i = 0; i < count; ++i)
        m_Keys.push_back(StreamedKey{i == 0 ? kStreamedClipBeginTime : times[i], curveIndex, {0.0f, 0.0f, 0.0f, values[i]}});
}

void StreamedClipBuilder::Finish(StreamedClipBuilder& builder, StreamedClip& clip, RuntimeBaseAllocator& alloc)
{
    std::vector<StreamedKey>& keys = builder.m_Keys;
    // A key without a time (curves read from data can hold one) has no
    // place in the stream and would break the ordering.
    keys.erase(std::remove_if(keys.begin(), keys.end(), [](const StreamedKey& k) { return std::isnan(k.time); }), keys.end());
    // Stable: two keys of one curve at one time keep their order, so the
    // later segment is the one the sampler ends up holding.
    std::stable_sort(keys.begin(), keys.end(), [](const StreamedKey& a, const StreamedKey& b) {
        // With NaN times removed this is a consistent ordering. Within one time, keys run by
        // ascending curve index.
        return a.time != b.time ? a.time < b.time : a.curveIndex < b.curveIndex;
    });
    std::vector<uint32_t> words;
    words.reserve(keys.size() * 5 + 2);
    for (size_t i = 0; i < keys.size();)
    {
        size_t end = i + 1;
        // Only exactly equal times share a frame; nearly equal ones get frames of their own.
        while (end < keys.size() && keys[end].time == keys[i].time)
            ++end;
        // A frame is its time, its key count, then five words per key: curve index and four
        // coefficients. Two keys at one time take 2 + 2 * 5 = 12 words.
        words.push_back(StreamedFloatBits(keys[i].time));
        words.push_back(uint32_t(end - i));
        for (; i < end; ++i)
        {
            words.push_back(uint32_t(keys[i].curveIndex));
            for (float c : keys[i].coeff)
                words.push_back(StreamedFloatBits(c));
        }
    }
    // The terminator is an infinite time with zero keys. FindStreamedClipFault refuses a nonempty
    // stream that lacks it, and it is written even when there are no keys.
    words.push_back(StreamedFloatBits(std::numeric_limits<float>::infinity()));
    words.push_back(0);
    AllocateBlobArray(clip.dataSize, clip.data, uint32_t(words.size()), alloc);
    std::memcpy(clip.data.Get(), words.data(), words.size() * sizeof(uint32_t));
    clip.curveCount = uint32_t(std::max(builder.m_CurveCount, 0));
}

namespace DenseClipBuilder
{
void Init(DenseClip& clip, uint32_t curveCount, RuntimeBaseAllocator& alloc, float beginTime, float endTime, float sampleRate)
{
    // The ceiling as truncation after adding the largest float below 1, in
    // double: in float the sum rounds up to the next integer whenever the
    // product is already whole, adding a frame.  Truncation stays within int
    // range; NaN counts as 0.
    double product = double((endTime - beginTime) * sampleRate);
    // Example: a product of 30 becomes 30.99999994, truncates to 30 and gives 31 frames; 30.2
    // becomes about 31.2 and gives 32.
    if (product >= 0.0)
        product += 0.99999994039535522;
    // A negative product ends at 0 or below, so the minimum of two frames applies.
    const int32_t whole = product > 0.0 ? int32_t(std::min(product, 1.0e9)) : (product > -1.0e9 ? int32_t(product) : 0);
    int32_t frames = std::max(2, whole + 1);
    // The sample count is a 32-bit field: a range and rate asking for more
    // leave the dense part empty rather than wrap the count.
    if (uint64_t(frames) * curveCount > UINT32_MAX)
    {
        // Both counts drop to 0 so they agree with the empty array, and later Add calls find no
        // column to write.
        ErrorStringMsg("Dense clip of %d frames and %u curves is too large", frames, curveCount);
        frames = 0;
        curveCount = 0;
    }
    clip.m_FrameCount = frames;
    clip.m_CurveCount = curveCount;
    clip.m_SampleRate = sampleRate;
    clip.m_BeginTime = beginTime;
    AllocateBlobArray(clip.m_SampleArraySize, clip.m_SampleArray, uint32_t(uint64_t(frames) * curveCount), alloc);
}

void AddFloatCurve(DenseClip& clip, uint32_t firstIndex, AnimationCurve& curve)
{
    SampleDense(clip, firstIndex, curve);
}

void AddVector3Curve(DenseClip& clip, uint32_t firstIndex, AnimationCurveVec3& curve)
{
    SampleDense(clip, firstIndex, curve);
}

void AddQuaternionCurve(DenseClip& clip, uint32_t firstIndex, AnimationCurveQuat& curve)
{
    SampleDense(clip, firstIndex, curve);
}
}  // namespace DenseClipBuilder
}  // namespace kinema
