/*
 * Tints particle colours by a gradient, and offers the same gradient sampling for four values or
 * one. A colour kernel takes a time for each particle from its age or speed, samples either the
 * prepared tables or the gradient itself, and multiplies the result into the colour already
 * stored. GetColorKernelKind picks the sampling from the gradient's state and modes, and
 * RunColorKernel turns that choice into one specialised loop. Colours are packed with red in the
 * lowest byte and blended in 16-bit integer steps, and the one-lane overloads repeat the wrap and
 * shift of the vector ones so that both widths agree.
 */
#include "Runtime/ParticleSystem/ParticleGradientKernels.h"

#include <cstring>

#include "Runtime/Math/Simd4.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

static_assert(ParticleColorInput{}.randomStream == ParticleStream::kColorOverLifetime, "colour inputs draw from the colour-over-lifetime stream by default");

namespace
{
// ---- packed byte colours, four per vector or one -------------------------
inline __m128i WeightsAsShorts(__m128i w, bool high)
{
    // Only the low 16 bits of a weight count, as in the one-lane form.
    const __m128i both = _mm_or_si128(_mm_and_si128(w, _mm_set1_epi32(0xffff)), _mm_slli_epi32(w, 16));
    // Each weight ends up in four neighbouring shorts, one for each channel of its colour. The low
    // half serves colours 0 and 1, the high half colours 2 and 3.
    return high ? _mm_unpackhi_epi32(both, both) : _mm_unpacklo_epi32(both, both);
}

// Blends two colours held as eight 16-bit channels. The product may wrap past 16 bits, but only
// the low byte of the result is kept and the wrap does not reach it. From 0 to 255 at weight 255,
// 65025 + 128 reads as -383 when signed, the shift gives -2, and the mask gives 254, the same as
// 65153 / 256 rounded down.
inline __m128i BlendHalf(__m128i a16, __m128i b16, __m128i w16)
{
    const __m128i d = _mm_sub_epi16(b16, a16);
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(d, w16), _mm_set1_epi16(128));
    // The mask also matters to the pack that follows: without it the -2 of a wrapped product would
    // saturate to 0 instead of becoming 254.
    return _mm_and_si128(_mm_add_epi16(a16, _mm_srai_epi16(x, 8)), _mm_set1_epi16(0xff));
}

// a + floor(((b - a) * w + 128) / 256) per byte, w per colour.
inline Int4 BlendPackedColors(Int4 a, Int4 b, Int4 w)
{
    // Interleaving with zero widens the bytes to shorts, two colours per half.
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = BlendHalf(_mm_unpacklo_epi8(a.v, zero), _mm_unpacklo_epi8(b.v, zero), WeightsAsShorts(w.v, false));
    const __m128i hi = BlendHalf(_mm_unpackhi_epi8(a.v, zero), _mm_unpackhi_epi8(b.v, zero), WeightsAsShorts(w.v, true));
    return {_mm_packus_epi16(lo, hi)};
}

// One-lane form of the blend above; the casts to 16 bits reproduce the wrap of the vector
// multiply.
inline Int1 BlendPackedColors(Int1 a, Int1 b, Int1 w)
{
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch)
    {
        const uint16_t ca = (a.v >> (8 * ch)) & 0xff;
        const uint16_t cb = (b.v >> (8 * ch)) & 0xff;
        const uint16_t d = static_cast<uint16_t>(cb - ca);
        const uint16_t x = static_cast<uint16_t>(d * static_cast<uint16_t>(w.v) + 128);
        // The shift has to be a signed one to round down for a falling channel. From 200 to 100 at
        // weight 128, x is -12672 when signed, the shift gives -50 and the result is 150.
        const uint16_t s = static_cast<uint16_t>(static_cast<int16_t>(x) >> 8);
        out |= static_cast<uint32_t>(static_cast<uint16_t>(ca + s) & 0xff) << (8 * ch);
    }
    return {out};
}

// Divides the product by 255 with rounding and without a division. 200 times 128 gives x = 25728,
// adding x >> 8 makes 25828, and the last shift leaves 100. The largest case, 255 times 255,
// reaches 65407, so the sum still fits in an unsigned short and gives 255; the shifts must
// therefore be logical.
inline __m128i MultiplyHalf(__m128i c16, __m128i m16)
{
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(c16, m16), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

inline Int4 MultiplyColorLanes(Int4 c, Int4 m)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = MultiplyHalf(_mm_unpacklo_epi8(c.v, zero), _mm_unpacklo_epi8(m.v, zero));
    const __m128i hi = MultiplyHalf(_mm_unpackhi_epi8(c.v, zero), _mm_unpackhi_epi8(m.v, zero));
    return {_mm_packus_epi16(lo, hi)};
}

// One-lane form of the multiply; alpha is multiplied like the other three channels.
inline Int1 MultiplyColorLanes(Int1 c, Int1 m)
{
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch)
    {
        const uint16_t cc = (c.v >> (8 * ch)) & 0xff;
        const uint16_t cm = (m.v >> (8 * ch)) & 0xff;
        const uint16_t x = static_cast<uint16_t>(cc * cm + 128);
        out |= static_cast<uint32_t>(static_cast<uint16_t>(x + (x >> 8)) >> 8) << (8 * ch);
    }
    return {out};
}

// Folds the vector twice, first swapping its halves and then its neighbours, so that lane 0 holds
// the minimum of all four. The scans use it to skip keys that every lane has already passed.
inline float SmallestTimeLane(Float4 v)
{
    __m128 m = _mm_min_ps(v.v, _mm_shuffle_ps(v.v, v.v, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(m);
}
inline float SmallestTimeLane(Float1 v) { return _mm_cvtss_f32(v.v); }

// Red goes in the lowest byte and alpha in the highest, the order that PackColor builds and
// ColorFromPackedBits takes apart.
inline uint32_t PackedColorBits(ColorRGBA32 c)
{
    return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16 | static_cast<uint32_t>(c.a) << 24;
}
inline ColorRGBA32 ColorFromPackedBits(uint32_t u)
{
    return ColorRGBA32(static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24));
}

// ---- float colours to bytes ------------------------------------------------
// Clamped to 0..1 (NaN to 0), times 255, plus 0.5, truncated, packed.
template<class L>
inline typename L::I PackChannelBytes(typename L::F v)
{
    v = Min(Max(v, L::Set(0.0f)), L::Set(1.0f));
    // 0.5 becomes 127.5 + 0.5 = 128, and 1.0 becomes 255.5, truncated to 255. The clamp keeps the
    // value within one byte.
    return TruncateToInt(v * L::Set(255.0f) + L::Set(0.5f));
}

// Colours split by channel: c[0] to c[3] are red, green, blue and alpha, each with one value per
// lane.
template<class L>
struct ColorLanes
{
    typename L::F c[4];
};

// The channels can be joined with a plain OR because each one fits in its own byte.
template<class L>
inline typename L::I PackColor(const ColorLanes<L>& v)
{
    return PackChannelBytes<L>(v.c[0]) | ShiftLeft<8>(PackChannelBytes<L>(v.c[1])) | ShiftLeft<16>(PackChannelBytes<L>(v.c[2])) | ShiftLeft<24>(PackChannelBytes<L>(v.c[3]));
}

// ---- gradient keys, walked for all lanes at once ---------------------------
// Times in key units (0..65535).  Past the last key a sample takes the last
// key, even when the key before shares its time.
template<class L, bool Fixed>
inline void EvaluateKeyChannels(const ColorRGBAf* keys, const uint16_t* keyTimes, int count, int firstChannel, int channels, typename L::F times,
                                typename L::F* out)
{
    typedef typename L::F F;
    // Channels start at one, so with fewer than two keys the colour part is white and the alpha
    // part opaque.
    for (int c = 0; c < channels; ++c)
        out[c] = L::Set(1.0f);
    if (count < 2)
        return;
    const float first = keyTimes[0];
    const float last = keyTimes[count - 1];
    F t = times * L::Set(65535.0f);
    // Has to be tested before the clamp below, which would make a late sample look equal to the
    // last key.
    const F pastLast = CmpGt(t, L::Set(last));
    t = Min(Max(t, L::Set(first)), L::Set(last));
    const float smallest = SmallestTimeLane(t);
    int j = 1;
    // Skips keys that lie before every lane. The last key is never skipped, so the loops below
    // have at least one key to visit.
    while (j < count - 1 && keyTimes[j] < smallest)
        ++j;
    // In fixed mode a sample takes the first key at or after it, and only one at or before the
    // first key takes key 0. With keys at 0, 32768 and 65535, time 0.25 is 16383.75 and takes the
    // colour of key 1.
    if (Fixed && smallest == first)
        j = 0;

    // One is never less than zero, so this is a mask with no lane set.
    F finished = CmpLt(L::Set(1.0f), L::Set(0.0f));
    if (Fixed)
    {
        for (; j < count; ++j)
        {
            const F keyTime = L::Set(static_cast<float>(keyTimes[j]));
            // Each key overwrites all lanes still open, and a lane closes only after the write, so
            // it keeps the key that closed it.
            for (int c = 0; c < channels; ++c)
                out[c] = Select(finished, out[c], L::Set(keys[j][firstChannel + c]));
            finished = MaskOr(finished, CmpLe(t, keyTime));
            if (AllSet(finished))
                break;
        }
    }
    else
    {
        // Index j - 1 is valid because j starts at 1 and only the fixed mode sets it back to 0.
        F previousTime = L::Set(static_cast<float>(keyTimes[j - 1]));
        F previous[3];
        for (int c = 0; c < channels; ++c)
            previous[c] = L::Set(keys[j - 1][firstChannel + c]);
        for (; j < count; ++j)
        {
            const F keyTime = L::Set(static_cast<float>(keyTimes[j]));
            // Two keys may share a time; the lower bound avoids a division by zero.
            const F span = Max(keyTime - previousTime, L::Set(0.000001f));
            // Lanes beyond this key would give more than 1. They are held at the key's value until
            // a later key overwrites them.
            const F f = Min((t - previousTime) / span, L::Set(1.0f));
            for (int c = 0; c < channels; ++c)
            {
                const F value = L::Set(keys[j][firstChannel + c]);
                out[c] = Select(finished, out[c], previous[c] + f * (value - previous[c]));
                // Updated for all lanes, finished or not, since the next segment starts at this
                // key for every lane still open.
                previous[c] = value;
            }
            previousTime = keyTime;
            finished = MaskOr(finished, CmpLe(t, keyTime));
            if (AllSet(finished))
                break;
        }
    }
    // Matters when the last two keys share a time. With both at 40000, time 0.8 is 52428 and is
    // clamped to 40000, which closes the lane at the earlier of the two; this step replaces that
    // with the last key.
    if (AnySet(pastLast))
        for (int c = 0; c < channels; ++c)
            out[c] = Select(pastLast, L::Set(keys[count - 1][firstChannel + c]), out[c]);
}

// Colour and alpha keys have their own times and counts but share one key array: the first walk
// reads channels 0 to 2 of it and the second reads channel 3.
template<class L, bool Fixed>
inline typename L::I SampleGradientKeys(const Gradient& g, typename L::F times)
{
    ColorLanes<L> v;
    EvaluateKeyChannels<L, Fixed>(g.m_Keys, g.m_ColorTimes, g.GetColorKeyCount(), 0, 3, times, v.c);
    EvaluateKeyChannels<L, Fixed>(g.m_Keys, g.m_AlphaTimes, g.GetAlphaKeyCount(), 3, 1, times, v.c + 3);
    return PackColor<L>(v);
}

// A missing gradient gives opaque white, which leaves a colour unchanged when multiplied in.
template<class L, bool Fixed>
inline typename L::I SampleGradientOrWhite(const Gradient* g, typename L::F times)
{
    return g != nullptr ? SampleGradientKeys<L, Fixed>(*g, times) : L::SetInt(0xffffffffu);
}

// Turns a random value into a byte weight by truncation: 0.5 gives 127 and 1.0 gives 255.
template<class L>
inline typename L::I RandomWeight(typename L::F randoms)
{
    return TruncateToInt(randoms * L::Set(255.0f));
}

// The two flags apply only to the one-gradient and two-gradient states and must match the modes of
// the gradients, as GetMinMaxGradientInstance reports them. Note the order, maximum first; the
// table functions put the minimum first.
template<class L, bool MaxFixed, bool MinFixed>
inline typename L::I EvaluateGradientLanes(const MinMaxGradient& gradient, typename L::F t, typename L::F r)
{
    typedef typename L::F F;
    switch (gradient.GetState())
    {
    case kMinMaxGradientColor:
    {
        ColorLanes<L> v;
        for (int c = 0; c < 4; ++c)
            v.c[c] = L::Set(gradient.maxColor[c]);
        return PackColor<L>(v);
    }
    case kMinMaxGradientGradient:
        return SampleGradientOrWhite<L, MaxFixed>(gradient.GetMaxGradient(), t);
    // Two colours are blended as floats and rounded to bytes once, at the end.
    case kMinMaxGradientTwoColors:
    {
        ColorLanes<L> v;
        for (int c = 0; c < 4; ++c)
        {
            const F lo = L::Set(gradient.minColor[c]);
            v.c[c] = lo + r * (L::Set(gradient.maxColor[c]) - lo);
        }
        return PackColor<L>(v);
    }
    // Here both ends are already bytes when they are blended, so the result follows the integer
    // blend and its truncated weight.
    case kMinMaxGradientTwoGradients:
    {
        const typename L::I lo = SampleGradientOrWhite<L, MinFixed>(gradient.GetMinGradient(), t);
        const typename L::I hi = SampleGradientOrWhite<L, MaxFixed>(gradient.GetMaxGradient(), t);
        return BlendPackedColors(lo, hi, RandomWeight<L>(r));
    }
    // The remaining states use the random value as the time, so each particle takes one place on
    // the gradient whatever its age. The mode is read here because the template flags are not
    // consulted.
    default:
    {
        const Gradient* g = gradient.GetMaxGradient();
        if (g != nullptr && g->m_Mode != kGradientModeBlend)
            return SampleGradientKeys<L, true>(*g, r);
        return SampleGradientOrWhite<L, false>(g, r);
    }
    }
}

// ---- optimised tables --------------------------------------------------------
template<class L, bool Fixed>
inline typename L::I SampleTable(const OptimizedGradient& table, typename L::F t)
{
    typedef typename L::F F;
    typedef typename L::I I;
    const I white = L::SetInt(0xffffffffu);
    // Limits the scan to the table's capacity even if the stored count is larger.
    const int n = table.keyCount < OptimizedGradient::kMaxKeys ? table.keyCount : OptimizedGradient::kMaxKeys;
    const float smallest = SmallestTimeLane(t);
    // Blending reads sample j - 1, so it starts at 1. A table with fewer than two samples
    // therefore gives white when blending.
    int j = Fixed ? 0 : 1;
    // Samples every lane has passed hold no lane's segment.
    while (j < n - 1 && table.times[j] <= smallest)
        ++j;
    // Each lane keeps what its segment needs; blend sampling blends once
    // after the scan.  A lane no segment takes stays white.
    I from = white, to = white;
    // A lane that no segment takes keeps these values, which give it a weight of zero.
    F segmentStart = t, rcpDelta = L::Set(0.0f);
    F settled = CmpLt(L::Set(1.0f), L::Set(0.0f));
    for (; j < n; ++j)
    {
        // The last sample takes every lane left (t = 1.0 included).
        const F here = j == n - 1 ? CmpLe(L::Set(0.0f), L::Set(1.0f)) : CmpGt(L::Set(table.times[j]), t);
        // Only lanes that reach their segment at this sample are written; settled ones keep what
        // they have.
        const F fresh = MaskAndNot(settled, here);
        to = SelectInt(fresh, L::SetInt(table.colors[j]), to);
        if (!Fixed)
        {
            from = SelectInt(fresh, L::SetInt(table.colors[j - 1]), from);
            segmentStart = Select(fresh, L::Set(table.times[j - 1]), segmentStart);
            // The entry at j belongs to the segment that ends at sample j.
            rcpDelta = Select(fresh, L::Set(table.rcpTimeDeltas[j]), rcpDelta);
        }
        // The comparison is strict, so a time equal to a sample's time belongs to the next
        // segment, except at the last sample.
        settled = MaskOr(settled, here);
        if (AllSet(settled))
            break;
    }
    // Fixed sampling takes the colour at the end of the segment, with no blend.
    if (Fixed)
        return to;
    const F d = Min(Max(t - segmentStart, L::Set(0.0f)), L::Set(1.0f));
    // At 0.25 into a segment with a reciprocal of 2, the weight is 0.25 * 2 * 255 = 127.5,
    // truncated to 127.
    const I w = TruncateToInt(d * rcpDelta * L::Set(255.0f));
    return BlendPackedColors(from, to, w);
}

// Entry 1 of the pair is the minimum and entry 0 the maximum. Both are sampled at the same time
// and then blended by the particle's random value.
template<class L, bool MinFixed, bool MaxFixed>
inline typename L::I SamplePairLanes(const OptimizedGradient pair[2], typename L::F t, typename L::F r)
{
    const typename L::I lo = SampleTable<L, MinFixed>(pair[1], t);
    const typename L::I hi = SampleTable<L, MaxFixed>(pair[0], t);
    return BlendPackedColors(lo, hi, RandomWeight<L>(r));
}

template<class L>
inline typename L::F LoadTimes(const float* p) { return L::Load(p); }

inline void StoreColors(ColorRGBA32* out, Int4 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v.v); }
inline void StoreColors(ColorRGBA32* out, Int1 v) { *out = ColorFromPackedBits(v.v); }
// The second parameter is never read. Its type picks the overload, since the two forms could not
// differ by return type alone.
inline Int4 LoadColors(const ColorRGBA32* p, Int4*) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
inline Int1 LoadColors(const ColorRGBA32* p, Int1*) { return {PackedColorBits(*p)}; }

// A particle's speed by the refined reciprocal square root, 0 at rest, and
// its time through the speed range.
template<class L>
typename L::F SpeedTime(const ParticleColorInput& in, size_t i)
{
    typedef typename L::F F;
    F axis[3];
    for (int k = 0; k < 3; ++k)
        axis[k] = L::Load(in.velocity[k] + i) + L::Load(in.moduleVelocity[k] + i);
    const F zero = L::Set(0.0f);
    const F s = axis[0] * axis[0] + (axis[1] * axis[1] + axis[2] * axis[2]);
    const F moving = CmpGt(s, zero);
    // At rest the root is taken of 1 instead of 0, since zero times an infinite reciprocal would
    // be NaN; the outer select then gives a speed of 0.
    const F speed = Select(moving, s * ReciprocalSqrt(Select(moving, s, L::Set(1.0f))), zero);
    // With an offset of -0.5 and a scale of 0.25, a speed of 3 gives a time of 0.25. Results
    // outside 0 to 1 are clamped.
    return Min(L::Set(1.0f), Max(zero, L::Set(in.speedOffset) + speed * L::Set(in.speedScale)));
}

template<class L, bool BySpeed, class Sample>
void ColorKernelLoopOf(const ParticleColorInput& in, ColorRGBA32* colors, Sample sample)
{
    typedef typename L::F F;
    typedef typename L::I I;
    const F toNormalized = L::Set(0.01f);
    // Works in whole groups: with four lanes a count of 5 reads and writes 8 entries, so the
    // arrays need room up to the next multiple of four.
    for (size_t i = 0; i < in.count; i += L::kCount)
    {
        const F t = BySpeed ? SpeedTime<L>(in, i) : L::Load(in.agePercent + i) * toNormalized;
        const I m = sample(t, i);
        const I c = LoadColors(colors + i, static_cast<I*>(nullptr));
        // The colours are changed in place, so a second run on the same array would apply the
        // gradient twice.
        StoreColors(colors + i, MultiplyColorLanes(c, m));
    }
}

// The time source is chosen once per call.
template<class L, class Sample>
void ColorKernelLoop(const ParticleColorInput& in, ColorRGBA32* colors, Sample sample)
{
    // A non-null first velocity pointer selects speed; all three velocity and all three module
    // velocity arrays are then read, and the ages are not.
    if (in.velocity[0] != nullptr)
        ColorKernelLoopOf<L, true>(in, colors, sample);
    else
        ColorKernelLoopOf<L, false>(in, colors, sample);
}

// The table kinds read only the two tables, and the generic kind reads only the gradient, so the
// kind must match what the caller has prepared.
template<class L>
void RunColorKernel(ColorKernelKind kind, const MinMaxGradient& gradient, const OptimizedGradient tables[2], const ParticleColorInput& in, ColorRGBA32* colors)
{
    typedef typename L::F F;
    // The draw depends only on the seed and the stream, so a particle with an unchanged seed keeps
    // its blend from one call to the next.
    auto random = [&](size_t i) { return ParticleRandomFirst<L>(L::Load(in.randomSeed + i), in.randomStream); };
    switch (kind)
    {
    case kColorKernelMaxBlend:
        ColorKernelLoop<L>(in, colors, [&](F t, size_t) { return SampleTable<L, false>(tables[0], t); });
        break;
    case kColorKernelMaxFixed:
        ColorKernelLoop<L>(in, colors, [&](F t, size_t) { return SampleTable<L, true>(tables[0], t); });
        break;
    case kColorKernelPairBlendBlend:
        ColorKernelLoop<L>(in, colors, [&](F t, size_t i) { return SamplePairLanes<L, false, false>(tables, t, random(i)); });
        break;
    // The kind's name and the template flags both give the minimum's mode first, then the
    // maximum's.
    case kColorKernelPairBlendFixed:
        ColorKernelLoop<L>(in, colors, [&](F t, size_t i) { return SamplePairLanes<L, false, true>(tables, t, random(i)); });
        break;
    case kColorKernelPairFixedBlend:
        ColorKernelLoop<L>(in, colors, [&](F t, size_t i) { return SamplePairLanes<L, true, false>(tables, t, random(i)); });
        break;
    case kColorKernelPairFixedFixed:
        ColorKernelLoop<L>(in, colors, [&](F t, size_t i) {
            const typename L::I lo = SampleTable<L, true>(tables[1], t);
            const typename L::I hi = SampleTable<L, true>(tables[0], t);
            return BlendPackedColors(lo, hi, RandomWeight<L>(random(i)));
        });
        break;
    case kColorKernelGeneric:
    default:
        // Both flags can be false because the states that GetColorKernelKind sends here are plain
        // colours, two colours, or the default branch, which tests the mode itself.
        ColorKernelLoop<L>(in, colors, [&](F t, size_t i) { return EvaluateGradientLanes<L, false, false>(gradient, t, random(i)); });
        break;
    }
}
}

// Works out the flags for the template versions. A missing gradient counts as not fixed, which
// makes no difference because it samples as white either way.
MinMaxGradientInstance GetMinMaxGradientInstance(const MinMaxGradient& gradient)
{
    const uint16_t state = gradient.GetState();
    const Gradient* maxG = gradient.GetMaxGradient();
    const Gradient* minG = gradient.GetMinGradient();
    MinMaxGradientInstance instance;
    instance.maxFixed = MinMaxGradient::UsesMaxGradient(state) && maxG != nullptr && maxG->m_Mode != kGradientModeBlend;
    instance.minFixed = state == kMinMaxGradientTwoGradients && minG != nullptr && minG->m_Mode != kGradientModeBlend;
    return instance;
}

template<bool MaxFixed, bool MinFixed>
void EvaluateMinMaxGradient4(const MinMaxGradient& gradient, const float times[4], const float randoms[4], ColorRGBA32 out[4])
{
    StoreColors(out, EvaluateGradientLanes<Lanes4, MaxFixed, MinFixed>(gradient, LoadFloat4(times), LoadFloat4(randoms)));
}

template<bool MaxFixed, bool MinFixed>
ColorRGBA32 EvaluateMinMaxGradient1(const MinMaxGradient& gradient, float time, float random)
{
    return ColorFromPackedBits(EvaluateGradientLanes<Lanes1, MaxFixed, MinFixed>(gradient, Lanes1::Set(time), Lanes1::Set(random)).v);
}

// The template bodies are in this file, so each combination that other files call has to be
// instantiated here.
template void EvaluateMinMaxGradient4<false, false>(const MinMaxGradient&, const float[4], const float[4], ColorRGBA32[4]);
template void EvaluateMinMaxGradient4<true, false>(const MinMaxGradient&, const float[4], const float[4], ColorRGBA32[4]);
template void EvaluateMinMaxGradient4<false, true>(const MinMaxGradient&, const float[4], const float[4], ColorRGBA32[4]);
template void EvaluateMinMaxGradient4<true, true>(const MinMaxGradient&, const float[4], const float[4], ColorRGBA32[4]);
template ColorRGBA32 EvaluateMinMaxGradient1<false, false>(const MinMaxGradient&, float, float);
template ColorRGBA32 EvaluateMinMaxGradient1<true, false>(const MinMaxGradient&, float, float);
template ColorRGBA32 EvaluateMinMaxGradient1<false, true>(const MinMaxGradient&, float, float);
template ColorRGBA32 EvaluateMinMaxGradient1<true, true>(const MinMaxGradient&, float, float);

void SampleOptimizedGradientBlend4(const OptimizedGradient& table, const float times[4], ColorRGBA32 out[4])
{
    StoreColors(out, SampleTable<Lanes4, false>(table, LoadFloat4(times)));
}
void SampleOptimizedGradientFixed4(const OptimizedGradient& table, const float times[4], ColorRGBA32 out[4])
{
    StoreColors(out, SampleTable<Lanes4, true>(table, LoadFloat4(times)));
}
ColorRGBA32 SampleOptimizedGradientBlend1(const OptimizedGradient& table, float time)
{
    return ColorFromPackedBits(SampleTable<Lanes1, false>(table, Lanes1::Set(time)).v);
}
ColorRGBA32 SampleOptimizedGradientFixed1(const OptimizedGradient& table, float time)
{
    return ColorFromPackedBits(SampleTable<Lanes1, true>(table, Lanes1::Set(time)).v);
}

template<bool MinFixed, bool MaxFixed>
void SampleOptimizedGradientPair4(const OptimizedGradient pair[2], const float times[4], const float randoms[4], ColorRGBA32 out[4])
{
    StoreColors(out, SamplePairLanes<Lanes4, MinFixed, MaxFixed>(pair, LoadFloat4(times), LoadFloat4(randoms)));
}
template<bool MinFixed, bool MaxFixed>
ColorRGBA32 SampleOptimizedGradientPair1(const OptimizedGradient pair[2], float time, float random)
{
    return ColorFromPackedBits(SamplePairLanes<Lanes1, MinFixed, MaxFixed>(pair, Lanes1::Set(time), Lanes1::Set(random)).v);
}
// Only three combinations are instantiated for pairs; the kernel handles two fixed tables in its
// own case.
template void SampleOptimizedGradientPair4<false, false>(const OptimizedGradient[2], const float[4], const float[4], ColorRGBA32[4]);
template void SampleOptimizedGradientPair4<false, true>(const OptimizedGradient[2], const float[4], const float[4], ColorRGBA32[4]);
template void SampleOptimizedGradientPair4<true, false>(const OptimizedGradient[2], const float[4], const float[4], ColorRGBA32[4]);
template ColorRGBA32 SampleOptimizedGradientPair1<false, false>(const OptimizedGradient[2], float, float);
template ColorRGBA32 SampleOptimizedGradientPair1<false, true>(const OptimizedGradient[2], float, float);
template ColorRGBA32 SampleOptimizedGradientPair1<true, false>(const OptimizedGradient[2], float, float);

// Runs the one-lane multiply of the kernels, so a single colour gets the same rounding.
ColorRGBA32 MultiplyColors(ColorRGBA32 c, ColorRGBA32 m)
{
    return ColorFromPackedBits(MultiplyColorLanes(Int1{PackedColorBits(c)}, Int1{PackedColorBits(m)}).v);
}

ColorKernelKind GetColorKernelKind(const MinMaxGradient& gradient)
{
    const MinMaxGradientInstance instance = GetMinMaxGradientInstance(gradient);
    switch (gradient.GetState())
    {
    case kMinMaxGradientGradient:
        return instance.maxFixed ? kColorKernelMaxFixed : kColorKernelMaxBlend;
    case kMinMaxGradientTwoGradients:
        if (instance.minFixed)
            return instance.maxFixed ? kColorKernelPairFixedFixed : kColorKernelPairFixedBlend;
        return instance.maxFixed ? kColorKernelPairBlendFixed : kColorKernelPairBlendBlend;
    // These states have no table kernel, so the gradient is evaluated directly for each group.
    default:
        return kColorKernelGeneric;
    }
}

void RunColorUpdateKernel4(ColorKernelKind kind, const MinMaxGradient& gradient, const OptimizedGradient tables[2], const ParticleColorInput& particles,
                           ColorRGBA32* colors)
{
    RunColorKernel<Lanes4>(kind, gradient, tables, particles, colors);
}

// One-lane twin: it steps by single particles and touches nothing past the count.
void RunColorUpdateKernel1(ColorKernelKind kind, const MinMaxGradient& gradient, const OptimizedGradient tables[2], const ParticleColorInput& particles,
                           ColorRGBA32* colors)
{
    RunColorKernel<Lanes1>(kind, gradient, tables, particles, colors);
}
