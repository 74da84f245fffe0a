/*
 * Fills the per-particle custom data streams from curves or gradients. Update visits each stream,
 * skips those that are disabled or absent from the store, and sends the rest down one of two
 * paths: a curve loop per component, or a colour loop that writes four floats per particle. Both
 * paths pick their loop once, from the curve kind or gradient state, so no such choice is made per
 * particle. Results depend on a particle's age and random seed, not on earlier custom data.
 */
#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"

#include <algorithm>

#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/ParticleCurveLanes.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

CustomDataModule::CustomDataModule(MemLabelId label)
    : vector{{MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)},
             {MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)}},
      color{MinMaxGradient(label), MinMaxGradient(label)}
{
    // Named with its class, so the call is bound here without virtual dispatch, which in a
    // constructor would not reach a derived override anyway.
    CustomDataModule::Reset();
}

void CustomDataModule::Reset()
{
    enabled = false;
    for (int i = 0; i < kStreams; ++i)
    {
        mode[i] = kModeDisabled;
        vectorComponentCount[i] = kComponents;
        color[i].Reset(kMinMaxGradientColor);
        for (MinMaxCurve& c : vector[i])
            c.Reset(kMinMaxCurveConstant, 0.0f);
    }
}

namespace
{
// Vector streams count up from this number and colour streams count down from the one below, so
// the two sets never meet: the vectors take the base to base + 7, the colours the two numbers
// before it.
constexpr uint32_t kCustomVectorStream = 1940387771u;  // + 4 stream + component
constexpr uint32_t kCustomColorStream = 1940387770u;   // - stream

// One loop per curve form, chosen once per stream and component.
template<class L, int K>
void CustomVectorLoop(const MinMaxCurve& curve, uint32_t stream, ParticleSystemParticles& ps, float* out, size_t first, size_t end)
{
    typedef typename L::F F;
    const CurveLanes<L, K> lanes(curve);
    for (size_t i = first; i < end; i += L::kCount)
    {
        // Ages are stored as percentages and curves are read over 0 to 1, so an age of 25 is read
        // at 0.25.
        const F t = L::Load(ps.agePercent.data() + i) * L::Set(0.01f);
        F r = L::Set(0.0f);
        // Decided at compile time: curve kinds without randomness pay for no draw and pass r = 0.
        if constexpr (CurveLanes<L, K>::kNeedsRandom)
            r = ParticleRandomFirst<L>(L::Load(ps.randomSeed.data() + i), stream);
        Store(out + i, lanes.Evaluate(t, r));
    }
}

template<class L>
void CustomVector(const MinMaxCurve& curve, uint32_t stream, ParticleSystemParticles& ps, float* out, size_t first, size_t end)
{
    WithParticleCurveKind(GetParticleCurveGroupKind(curve, nullptr, 0),
                          [&](auto k) { CustomVectorLoop<L, decltype(k)::value>(curve, stream, ps, out, first, end); });
}

typedef GradientSamples4 (*GradientSampler)(const Gradient& gradient, const float times[4]);
GradientSampler SamplerFor(const Gradient* g)
{
    // A null gradient also gets the blend sampler. That pointer is never called, because
    // CustomColor starts a loop that samples a gradient only after finding it non-null.
    return g != nullptr && g->m_Mode != kGradientModeBlend ? &Gradient::EvaluateFixed4 : &Gradient::EvaluateBlend4;
}

// Every particle's colour as four floats, one loop per gradient state; the
// gradients' modes are looked up once per call.
template<int State>
void CustomColorLoop(const MinMaxGradient& gradient, uint32_t stream, ParticleSystemParticles& ps, ParticleFloatStream out[4])
{
    const size_t count = ps.GetParticleCount();
    const Gradient* maxGradient = gradient.GetMaxGradient();
    const Gradient* minGradient = gradient.GetMinGradient();
    const GradientSampler sampleMax = SamplerFor(maxGradient), sampleMin = SamplerFor(minGradient);
    const ColorRGBAf& lo = gradient.minColor;
    const ColorRGBAf& hi = gradient.maxColor;
    for (size_t i = 0; i < count; i += 4)
    {
        // The last group may be short: with 5 particles the second pass has n = 1. The unused
        // slots of t and r stay 0, are sampled along with the rest, and are not written out.
        const size_t n = std::min<size_t>(4, count - i);
        float t[4] = {}, r[4] = {};
        for (size_t k = 0; k < n; ++k)
        {
            if constexpr (State == kMinMaxGradientGradient || State == kMinMaxGradientTwoGradients)
                t[k] = ps.agePercent[i + k] * 0.01f;
            if constexpr (State != kMinMaxGradientColor && State != kMinMaxGradientGradient)
                r[k] = ParticleRandom01(ps.randomSeed[i + k], stream);
        }
        GradientSamples4 c;
        if constexpr (State == kMinMaxGradientColor)
            for (int k = 0; k < 4; ++k)
                c.r[k] = hi.r, c.g[k] = hi.g, c.b[k] = hi.b, c.a[k] = hi.a;
        else if constexpr (State == kMinMaxGradientTwoColors)
            for (int k = 0; k < 4; ++k)
            {
                // One random number serves all four channels, so the result lies on the line
                // between the two colours: 0.2 and 0.6 with r = 0.5 give 0.4.
                c.r[k] = lo.r + r[k] * (hi.r - lo.r);
                c.g[k] = lo.g + r[k] * (hi.g - lo.g);
                c.b[k] = lo.b + r[k] * (hi.b - lo.b);
                c.a[k] = lo.a + r[k] * (hi.a - lo.a);
            }
        else if constexpr (State == kMinMaxGradientGradient)
            c = sampleMax(*maxGradient, t);
        else if constexpr (State == kMinMaxGradientTwoGradients)
        {
            // Both gradients are read at the same age, then mixed by the particle's own random
            // number, which depends on its seed and so holds still as it ages.
            const GradientSamples4 a = sampleMin(*minGradient, t), b = sampleMax(*maxGradient, t);
            for (int k = 0; k < 4; ++k)
            {
                c.r[k] = a.r[k] + r[k] * (b.r[k] - a.r[k]);
                c.g[k] = a.g[k] + r[k] * (b.g[k] - a.g[k]);
                c.b[k] = a.b[k] + r[k] * (b.b[k] - a.b[k]);
                c.a[k] = a.a[k] + r[k] * (b.a[k] - a.a[k]);
            }
        }
        else
            c = sampleMax(*maxGradient, r);  // a random colour of the gradient
        for (size_t k = 0; k < n; ++k)
        {
            out[0][i + k] = c.r[k];
            out[1][i + k] = c.g[k];
            out[2][i + k] = c.b[k];
            out[3][i + k] = c.a[k];
        }
    }
}

// A state that reads a gradient the colour does not hold writes nothing.
void CustomColor(const MinMaxGradient& gradient, uint32_t stream, ParticleSystemParticles& ps, ParticleFloatStream out[4])
{
    const uint16_t state = gradient.GetState();
    if (state == kMinMaxGradientColor)
        return CustomColorLoop<kMinMaxGradientColor>(gradient, stream, ps, out);
    if (state == kMinMaxGradientTwoColors)
        return CustomColorLoop<kMinMaxGradientTwoColors>(gradient, stream, ps, out);
    // The test comes after the two plain colour states because they read just minColor and
    // maxColor; every state below samples the max gradient.
    if (gradient.GetMaxGradient() == nullptr)
        return;
    if (state == kMinMaxGradientGradient)
        return CustomColorLoop<kMinMaxGradientGradient>(gradient, stream, ps, out);
    if (state == kMinMaxGradientTwoGradients)
    {
        if (gradient.GetMinGradient() != nullptr)
            CustomColorLoop<kMinMaxGradientTwoGradients>(gradient, stream, ps, out);
        return;
    }
    CustomColorLoop<kMinMaxGradientRandomColor>(gradient, stream, ps, out);
}
}

void CustomDataModule::Update(ParticleSystemParticles& ps, size_t first, size_t end, bool oneLane) const
{
    for (int i = 0; i < kStreams; ++i)
    {
        // The store's flag is tested as well as the mode, since the arrays of a stream it does not
        // use may not be there to write.
        if (mode[i] == kModeDisabled || !ps.usesCustomData[i])
            continue;
        if (mode[i] == kModeColor)
        {
            CustomColor(color[i], kCustomColorStream - static_cast<uint32_t>(i), ps, ps.customData[i]);
            continue;
        }
        // Clamped again here because the field is public and can be set without Transfer: 0
        // becomes 1 and 7 becomes 4. Components past the count keep whatever the store holds.
        const int components = std::clamp<int32_t>(vectorComponentCount[i], 1, kComponents);
        for (int j = 0; j < components; ++j)
        {
            // Each component has its own random stream: stream 1, component 2 uses the base plus
            // 6.
            const uint32_t stream = kCustomVectorStream + 4u * static_cast<uint32_t>(i) + static_cast<uint32_t>(j);
            float* out = ps.customData[i][j].data();
            if (oneLane)
                CustomVector<Lanes1>(vector[i][j], stream, ps, out, first, end);
            else
                CustomVector<Lanes4>(vector[i][j], stream, ps, out, first, end);
        }
    }
}
