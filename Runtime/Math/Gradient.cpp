/*
 * Evaluates a gradient whose colour and alpha keys lie on separate timelines, and bakes it into a
 * table of packed colours. EvaluateKeys chooses two keys and a fraction; Evaluate4 calls it once
 * per timeline for each sample, EvaluatePacked4 turns the results into bytes, and BuildOptimized
 * sends its merged key times through that. Stored keys are walked in array order and not sorted
 * here; BuildOptimized sorts only its own copy of the times.
 */
#include "Runtime/Math/Gradient.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <utility>

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = i < 2 ? ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f) : ColorRGBAf();
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
    m_Mode = kGradientModeBlend;
}

// A lone key becomes a constant pair spanning the whole range. Slot 1's alpha is left alone
// because it belongs to the alpha timeline.
void Gradient::EnsureTwoColorKeys()
{
    if (m_NumColorKeys >= 2)
        return;
    m_NumColorKeys = 2;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = 65535;
}

// Copies alpha only, since slot 1's RGB may belong to a colour key.
void Gradient::EnsureTwoAlphaKeys()
{
    if (m_NumAlphaKeys >= 2)
        return;
    m_NumAlphaKeys = 2;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = 65535;
}

bool Gradient::operator==(const Gradient& o) const
{
    if (m_Mode != o.m_Mode || m_NumColorKeys != o.m_NumColorKeys || m_NumAlphaKeys != o.m_NumAlphaKeys)
        return false;
    for (int i = 0; i < GetColorKeyCount(); ++i)
        if (m_ColorTimes[i] != o.m_ColorTimes[i] || m_Keys[i].r != o.m_Keys[i].r || m_Keys[i].g != o.m_Keys[i].g || m_Keys[i].b != o.m_Keys[i].b)
            return false;
    for (int i = 0; i < GetAlphaKeyCount(); ++i)
        if (m_AlphaTimes[i] != o.m_AlphaTimes[i] || m_Keys[i].a != o.m_Keys[i].a)
            return false;
    return true;
}

namespace
{

// One channel set at time t: blend interpolates between the keys around t,
// fixed takes the first key at or after t; outside the keys the end key holds.
template<class Channel>
void EvaluateKeys(const uint16_t* keyTimes, int count, int mode, float t, Channel channel)
{
    // Without a callback the caller's starting value stands, which in Evaluate4 is opaque white.
    if (count <= 0)
        return;
    const float first = keyTimes[0] / 65535.0f;
    if (t <= first)
    {
        channel(0, 0, 0.0f);
        return;
    }
    for (int i = 1; i < count; ++i)
    {
        const float t1 = keyTimes[i] / 65535.0f;
        if (t <= t1)
        {
            if (mode == kGradientModeFixed)
            {
                channel(i, i, 0.0f);
                return;
            }
            const float t0 = keyTimes[i - 1] / 65535.0f;
            const float span = t1 - t0;
            // Earlier keys failed the test, so t lies after t0 and no later than t1. With keys at
            // 13107 (0.2) and 39321 (0.6), t = 0.3 gives 0.1 / 0.4 = 0.25.
            channel(i - 1, i, span > 0.0f ? (t - t0) / span : 1.0f);
            return;
        }
    }
    // Reached when t is past every key, and also for NaN, which fails each comparison.
    channel(count - 1, count - 1, 0.0f);
}
}

void Gradient::Evaluate4(const float times[4], ColorRGBAf out[4]) const
{
    const int colorCount = GetColorKeyCount();
    const int alphaCount = GetAlphaKeyCount();
    for (int n = 0; n < 4; ++n)
    {
        ColorRGBAf c(1.0f, 1.0f, 1.0f, 1.0f);
        EvaluateKeys(m_ColorTimes, colorCount, m_Mode, times[n], [&](int a, int b, float f) {
            c.r = m_Keys[a].r + (m_Keys[b].r - m_Keys[a].r) * f;
            c.g = m_Keys[a].g + (m_Keys[b].g - m_Keys[a].g) * f;
            c.b = m_Keys[a].b + (m_Keys[b].b - m_Keys[a].b) * f;
        });
        EvaluateKeys(m_AlphaTimes, alphaCount, m_Mode, times[n], [&](int a, int b, float f) {
            c.a = m_Keys[a].a + (m_Keys[b].a - m_Keys[a].a) * f;
        });
        out[n] = c;
    }
}

void Gradient::EvaluatePacked4(const float times[4], uint32_t out[4]) const
{
    ColorRGBAf c[4];
    Evaluate4(times, c);
    for (int n = 0; n < 4; ++n)
    {
        uint32_t packed = 0;
        for (int ch = 0; ch < 4; ++ch)
        {
            // NaN clamps to 0 as well.
            const float v = c[n][ch] > 0.0f ? std::min(c[n][ch], 1.0f) : 0.0f;
            // Adding 0.5 before truncation rounds to nearest: 0.5 becomes 128. Channel 0, red,
            // takes the lowest byte.
            packed |= static_cast<uint32_t>(v * 255.0f + 0.5f) << (8 * ch);
        }
        out[n] = packed;
    }
}

void Gradient::BuildOptimized(OptimizedGradient& out) const
{
    float times[OptimizedGradient::kMaxKeys];
    int count = 0;
    // Exact comparison suffices because both timelines divide 16-bit integers by 65535, so equal
    // stored times give equal floats. Eight keys from each timeline can at most fill the 16 slots.
    auto add = [&](float t) {
        for (int i = 0; i < count; ++i)
            if (times[i] == t)
                return;
        times[count++] = t;
    };
    for (int i = 0; i < GetColorKeyCount(); ++i)
        add(m_ColorTimes[i] / 65535.0f);
    for (int i = 0; i < GetAlphaKeyCount(); ++i)
        add(m_AlphaTimes[i] / 65535.0f);

    if (m_Mode == kGradientModeFixed)
    {
        // Sample just before each key, where a fixed gradient still shows
        // the key's own colour.
        const float offset = 65537.0f / 4294967296.0f;
        // The shift is about 0.0000153, one step of the stored times. It runs before the closing
        // 1.0 is added, so that entry stays exact.
        for (int i = 0; i < count; ++i)
            times[i] -= offset;
    }

    if (count < 2)
    {
        times[count++] = 1.0f;
    }
    else
    {
        // Colour and alpha times were appended one group after the other, so they need merging
        // into ascending order for the deltas below.
        for (int pass = 0; pass < count; ++pass)
            for (int i = 0; i + 1 < count - pass; ++i)
                if (times[i] > times[i + 1])
                    std::swap(times[i], times[i + 1]);
        // A full table gives up its largest time for the closing 1.0. Otherwise 1.0 is appended
        // even if already present: a default gradient yields 0, 1, 1.
        if (count > 15)
            times[count - 1] = 1.0f;
        else
            times[count++] = 1.0f;
    }

    out.keyCount = count;
    // Rounds up to whole groups of four for EvaluatePacked4: 3 becomes 4 and 16 stays 16. Padding
    // lanes sample time 1.0.
    const int padded = (count + 3) & ~3;
    for (int i = 0; i < OptimizedGradient::kMaxKeys; ++i)
        out.times[i] = i < count ? times[i] : 1.0f;
    for (int i = 0; i < padded; i += 4)
        EvaluatePacked4(out.times + i, out.colors + i);
    for (int i = padded; i < OptimizedGradient::kMaxKeys; ++i)
        out.colors[i] = 0;

    out.rcpTimeDeltas[0] = 0.0f;
    for (int i = 1; i < OptimizedGradient::kMaxKeys; ++i)
    {
        if (i >= padded)
        {
            out.rcpTimeDeltas[i] = 0.0f;
            continue;
        }
        // The floor keeps repeated times from dividing by zero. For times 0, 1, 1 the entries at 1
        // and 2 come out near 1 and 1000000.
        const float d = std::max(out.times[i] - out.times[i - 1], 0.000001f);
        // Reciprocal estimate refined by two Newton steps: x' = x * (2 - d * x).
        const __m128 dv = _mm_set_ss(d);
        __m128 x = _mm_rcp_ss(dv);
        const __m128 two = _mm_set_ss(2.0f);
        x = _mm_mul_ss(x, _mm_sub_ss(two, _mm_mul_ss(dv, x)));
        x = _mm_mul_ss(x, _mm_sub_ss(two, _mm_mul_ss(dv, x)));
        out.rcpTimeDeltas[i] = _mm_cvtss_f32(x);
    }
}
