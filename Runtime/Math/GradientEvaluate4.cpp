#include "Runtime/Math/Gradient.h"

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

// Walks one key set (the colour keys with three channels, or the alpha keys
// with one) for four samples.  channels[] are the indices into each key's
// ColorRGBAf.
template<bool Fixed, int Channels>
__attribute__((always_inline)) inline void EvaluateKeys4(const ColorRGBAf* keys, const uint16_t* keyTimes, int count, const int (&channels)[Channels], __m128 times,
                   __m128 (&out)[Channels])
{
    for (int c = 0; c < Channels; ++c)
        out[c] = _mm_set1_ps(1.0f);
    if (count < 2)
        return;
    const float first = keyTimes[0];
    const float last = keyTimes[count - 1];
    // A NaN time lands on the first key: max returns its second operand.
    __m128 t = _mm_mul_ps(times, _mm_set1_ps(65535.0f));
    // Past the last key a sample takes the last key's value, even when the
    // key before it shares its time (the walk would stop on that one).
    const __m128 pastLast = _mm_cmpgt_ps(t, _mm_set1_ps(last));
    t = _mm_min_ps(_mm_max_ps(t, _mm_set1_ps(first)), _mm_set1_ps(last));
    const float smallest = HorizontalMin(t);
    int j = 1;
    while (j < count - 1 && keyTimes[j] < smallest)
        ++j;
    if (Fixed && smallest == first)
        j = 0;

    __m128 finished = _mm_setzero_ps();
    if (Fixed)
    {
        for (; j < count; ++j)
        {
            const __m128 keyTime = _mm_set1_ps(static_cast<float>(keyTimes[j]));
            for (int c = 0; c < Channels; ++c)
                out[c] = Select(finished, out[c], _mm_set1_ps(keys[j][channels[c]]));
            finished = _mm_or_ps(finished, _mm_cmple_ps(t, keyTime));
            if (_mm_movemask_ps(finished) == 0xF)
                break;
        }
    }
    else
    {
        // Each key's time and values serve as the end of one segment and
        // the start of the next.
        __m128 previousTime = _mm_set1_ps(static_cast<float>(keyTimes[j - 1]));
        __m128 previous[Channels];
        for (int c = 0; c < Channels; ++c)
            previous[c] = _mm_set1_ps(keys[j - 1][channels[c]]);
        for (; j < count; ++j)
        {
            const __m128 keyTime = _mm_set1_ps(static_cast<float>(keyTimes[j]));
            const __m128 span = _mm_max_ps(_mm_sub_ps(keyTime, previousTime), _mm_set1_ps(0.000001f));
            const __m128 f = _mm_min_ps(_mm_div_ps(_mm_sub_ps(t, previousTime), span), _mm_set1_ps(1.0f));
            for (int c = 0; c < Channels; ++c)
            {
                const __m128 value = _mm_set1_ps(keys[j][channels[c]]);
                out[c] = Select(finished, out[c], _mm_add_ps(previous[c], _mm_mul_ps(f, _mm_sub_ps(value, previous[c]))));
                previous[c] = value;
            }
            previousTime = keyTime;
            finished = _mm_or_ps(finished, _mm_cmple_ps(t, keyTime));
            if (_mm_movemask_ps(finished) == 0xF)
                break;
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
