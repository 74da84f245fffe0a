#include "Runtime/Math/Gradient.h"

#include <xmmintrin.h>
#include <emmintrin.h>

namespace
{
inline __m128 Select(__m128 mask, __m128 whenSet, __m128 whenClear)
{
    return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, whenClear));
}

inline float HorizontalMin(__m128 v)
{
    v = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(v);
}

// Each sample's segment ends at the first key (of those validKeys marks)
// whose time is at or after the sample's.  Found for each sample by one compare against all the
// keys, which walking the keys four-wide would need a branch per key for:
// four spread-out times mispredict where that walk stops.
inline int FirstKeyAtOrAfter(__m128 keyTimesLow, __m128 keyTimesHigh, float t, int validKeys)
{
    const __m128 v = _mm_set1_ps(t);
    const int mask = _mm_movemask_ps(_mm_cmple_ps(v, keyTimesLow)) | (_mm_movemask_ps(_mm_cmple_ps(v, keyTimesHigh)) << 4);
    return __builtin_ctz(mask & validKeys);
}

// How far each sample is along its segment, 0..1 (a segment of two keys at
// one time ends at once).
inline __m128 SegmentFractions(const float* keyTime, const int (&segment)[4], __m128 t)
{
    const __m128 keyEnd = _mm_setr_ps(keyTime[segment[0]], keyTime[segment[1]], keyTime[segment[2]], keyTime[segment[3]]);
    const __m128 keyStart = _mm_setr_ps(keyTime[segment[0] - 1], keyTime[segment[1] - 1], keyTime[segment[2] - 1], keyTime[segment[3] - 1]);
    const __m128 span = _mm_max_ps(_mm_sub_ps(keyEnd, keyStart), _mm_set1_ps(0.000001f));
    return _mm_min_ps(_mm_div_ps(_mm_sub_ps(t, keyStart), span), _mm_set1_ps(1.0f));
}

// One key set (the colour keys with three channels, or the alpha keys with
// one) for four samples.  channels[] are the indices into each key's
// ColorRGBAf.
template<bool Fixed, int Channels>
__attribute__((always_inline)) inline void EvaluateKeys4(const ColorRGBAf* keys, const uint16_t* keyTimes, int count, const int (&channels)[Channels], __m128 times,
                   __m128 (&out)[Channels])
{
    for (int c = 0; c < Channels; ++c)
        out[c] = _mm_set1_ps(1.0f);
    if (count < 2)
        return;
    // All eight stored times at once (those past the count are masked out
    // below).
    static_assert(Gradient::kMaxKeys == 8, "two vectors of four key times");
    const __m128i packedTimes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keyTimes));
    const __m128 keyTimesLow = _mm_cvtepi32_ps(_mm_unpacklo_epi16(packedTimes, _mm_setzero_si128()));
    const __m128 keyTimesHigh = _mm_cvtepi32_ps(_mm_unpackhi_epi16(packedTimes, _mm_setzero_si128()));
    alignas(16) float keyTime[Gradient::kMaxKeys];
    _mm_store_ps(keyTime, keyTimesLow);
    _mm_store_ps(keyTime + 4, keyTimesHigh);
    const float first = keyTime[0];
    const float last = keyTime[count - 1];
    // A NaN time lands on the first key: max returns its second operand.
    __m128 t = _mm_mul_ps(times, _mm_set1_ps(65535.0f));
    // Past the last key a sample takes the last key's value, even when the
    // key before it shares its time (the search would stop on that one).
    const __m128 pastLast = _mm_cmpgt_ps(t, _mm_set1_ps(last));
    t = _mm_min_ps(_mm_max_ps(t, _mm_set1_ps(first)), _mm_set1_ps(last));
    // Every clamped time is at or before the last key, so its bit ends the
    // search when no key before it does.
    // Fixed mode counts the first key only when the earliest sample is on
    // it: keys stored out of order may put other samples before it.
    const bool firstKeyCounts = Fixed && HorizontalMin(t) == first;
    const int validKeys = (((1 << count) - 1) & (firstKeyCounts ? ~0 : ~1)) | (1 << (count - 1));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, t);
    int segment[4];
    for (int n = 0; n < 4; ++n)
        segment[n] = FirstKeyAtOrAfter(keyTimesLow, keyTimesHigh, lanes[n], validKeys);

    if constexpr (Fixed && Channels == 3)
    {
        // The colour keys: each sample's key whole (four floats), turned
        // planar.
        const float* key = &keys[0].r;
        __m128 sample[4];
        for (int n = 0; n < 4; ++n)
            sample[n] = _mm_loadu_ps(key + 4 * segment[n]);
        _MM_TRANSPOSE4_PS(sample[0], sample[1], sample[2], sample[3]);
        for (int c = 0; c < Channels; ++c)
            out[c] = sample[channels[c]];
    }
    else if (Fixed)
    {
        for (int c = 0; c < Channels; ++c)
            out[c] = _mm_setr_ps(keys[segment[0]][channels[c]], keys[segment[1]][channels[c]], keys[segment[2]][channels[c]], keys[segment[3]][channels[c]]);
    }
    else
    {
        const __m128 f = SegmentFractions(keyTime, segment, t);
        for (int c = 0; c < Channels; ++c)
        {
            const int ch = channels[c];
            const __m128 previous = _mm_setr_ps(keys[segment[0] - 1][ch], keys[segment[1] - 1][ch], keys[segment[2] - 1][ch], keys[segment[3] - 1][ch]);
            const __m128 value = _mm_setr_ps(keys[segment[0]][ch], keys[segment[1]][ch], keys[segment[2]][ch], keys[segment[3]][ch]);
            out[c] = _mm_add_ps(previous, _mm_mul_ps(f, _mm_sub_ps(value, previous)));
        }
    }
    if (_mm_movemask_ps(pastLast) != 0)
        for (int c = 0; c < Channels; ++c)
            out[c] = Select(pastLast, _mm_set1_ps(keys[count - 1][channels[c]]), out[c]);
}

template<bool Fixed>
__attribute__((always_inline)) inline GradientSamples4 Evaluate4Wide(const Gradient& gradient, const float times[4])
{
    const __m128 t = _mm_loadu_ps(times);
    __m128 rgb[3];
    __m128 alpha[1];
    static constexpr int kRGB[3] = {0, 1, 2};
    static constexpr int kAlpha[1] = {3};
    EvaluateKeys4<Fixed, 3>(gradient.m_Keys, gradient.m_ColorTimes, gradient.GetColorKeyCount(), kRGB, t, rgb);
    EvaluateKeys4<Fixed, 1>(gradient.m_Keys, gradient.m_AlphaTimes, gradient.GetAlphaKeyCount(), kAlpha, t, alpha);
    GradientSamples4 result;
    _mm_store_ps(result.r, rgb[0]);
    _mm_store_ps(result.g, rgb[1]);
    _mm_store_ps(result.b, rgb[2]);
    _mm_store_ps(result.a, alpha[0]);
    return result;
}

// Clamped to 0..1 (NaN to 0), times 255, plus 0.5, truncated.
inline __m128i ToBytes(const float* channel)
{
    __m128 v = _mm_max_ps(_mm_load_ps(channel), _mm_setzero_ps());
    v = _mm_min_ps(v, _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}
}

GradientSamples4 Gradient::EvaluateBlend4(const Gradient& gradient, const float times[4])
{
    return Evaluate4Wide<false>(gradient, times);
}

GradientSamples4 Gradient::EvaluateFixed4(const Gradient& gradient, const float times[4])
{
    return Evaluate4Wide<true>(gradient, times);
}

void Gradient::Evaluate4Packed(const Gradient& gradient, const float times[4], ColorRGBA32 out[4])
{
    const GradientSamples4 s = gradient.m_Mode == kGradientModeBlend ? Evaluate4Wide<false>(gradient, times) : Evaluate4Wide<true>(gradient, times);
    // Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
    const __m128i packed = _mm_or_si128(_mm_or_si128(ToBytes(s.r), _mm_slli_epi32(ToBytes(s.g), 8)),
                                        _mm_or_si128(_mm_slli_epi32(ToBytes(s.b), 16), _mm_slli_epi32(ToBytes(s.a), 24)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
}
