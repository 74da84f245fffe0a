/*
 * Turns particles by a curve over their age or over their speed, with a random share of them
 * turning backwards. Both modules' updates run through one templated loop that adds to the angular
 * velocity, four particles or one at a time. IntegrateAge instead adds the turn accumulated over a
 * particle's age straight to its rotation, from the curve's integral. All paths draw the direction
 * from the same stream, so a seed gives one direction throughout. None of them tests the enabled
 * flag; that is left to the caller.
 */
#include "Runtime/ParticleSystem/Modules/RotationModule.h"

#include "Runtime/ParticleSystem/Modules/ParticleCurveIntegrals.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleHelpers.h"
#include "Runtime/ParticleSystem/ParticleCurveLanes.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// The direction shares the start rotation's stream, so a particle turns the
// same way everywhere.
constexpr uint32_t kDirectionStream = 4281053604u;
// The draw that picks a value between two curves has its own stream in each module, so the two
// picks are separate from each other and from the direction. Changing a stream changes how
// existing seeds play back.
constexpr uint32_t kRotationStream = 1793934638u;
constexpr uint32_t kRotationBySpeedStream = 3737431713u;

void ResetRotationCurves(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
{
    x.Reset(kMinMaxCurveConstant, 0.0f);
    y.Reset(kMinMaxCurveConstant, 0.0f);
    // 45 degrees a second in radians. With x and y at 0, switching on separate axes does not
    // change the motion until a curve is edited.
    z.Reset(kMinMaxCurveConstant, 0.7853982f);
}

// Signed word compares as lane masks.
inline Float4 WordAbove(Int4 a, Int4 b) { return {_mm_castsi128_ps(_mm_cmpgt_epi32(a.v, b.v))}; }
// The one-lane form compares in a vector register too: a branch on a
// random direction would be mispredicted half the time.
inline Float1 WordAbove(Int1 a, Int1 b)
{
    const __m128i x = _mm_cvtsi32_si128(static_cast<int32_t>(a.v)), y = _mm_cvtsi32_si128(static_cast<int32_t>(b.v));
    return {_mm_castsi128_ps(_mm_cmpgt_epi32(x, y))};
}

// Turning forwards where the direction's draw is above randomizeDirection:
// its word at or above the first word that passes, so no draw is made a
// float.  lastBackward = that first word - 1 (-1 when every word passes).
template<class L>
typename L::F ForwardLanes(typename L::I seeds, typename L::I product, typename L::I lastBackward)
{
    return WordAbove(ParticleRandomFirstWordFrom<L>(seeds, product, kDirectionStream), lastBackward);
}

// Adds one axis's turn for the particles from first up to end. Whole lane groups are loaded and
// stored: with four lanes, first 0 and end 6, the second group also updates elements 6 and 7, so
// the arrays need storage that far.
template<class L, int K, bool BySpeed>
void RotationAxisLoop(const MinMaxCurve& c, ParticleSystemParticles& ps, int axis, float randomizeDirection, uint32_t stream,
                      ParticleSpeedScaleOffset map, size_t first, size_t end)
{
    typedef typename L::F F;
    const CurveLanes<L, K> curve(c);
    const F percent = L::Set(0.01f), zero = L::Set(0.0f), one = L::Set(1.0f), minusOne = L::Set(-1.0f);
    const F scale = L::Set(map.scale), offset = L::Set(map.offset);
    // When no word counts as backward, 0 - 1u wraps to all ones, which the signed compare reads as
    // -1, below every word from 0 up.
    const typename L::I lastBackward = L::SetInt(ParticleRandomWordsAtOrBelow(randomizeDirection) - 1u);
    // A constant's two signed values, made by the same products as per
    // particle.
    const F forwardValue = one * curve.scalar, backwardValue = minusOne * curve.scalar;
    float* out = ps.angularVelocity[axis].data();
    for (size_t i = first; i < end; i += L::kCount)
    {
        F t = zero;
        // A constant ignores t, so the by-speed form skips the speed computation for it.
        if constexpr (BySpeed && K != kParticleCurveConstant)
        {
            F v[3];
            for (int a = 0; a < 3; ++a)
                v[a] = L::Load(ps.velocity[a].data() + i) + L::Load(ps.animatedVelocity[a].data() + i);
            // The speed mapped into the curve's 0 to 1 domain: with scale 0.1 and offset 0, speed
            // 5 reads the curve at 0.5 and speed 25 at its end.
            t = Min(Max(offset + ParticleSpeedLanes<L>(v[0], v[1], v[2]) * scale, zero), one);
        }
        else if constexpr (!BySpeed)
            t = L::Load(ps.agePercent.data() + i) * percent;
        // The direction's and the curve's draws share one multiply of the seeds.
        const typename L::I seeds = L::Load(ps.randomSeed.data() + i);
        const typename L::I product = ParticleSeedProduct<L>(seeds);
        const F forward = ForwardLanes<L>(seeds, product, lastBackward);
        F turn;
        if constexpr (K == kParticleCurveConstant)
            turn = Select(forward, forwardValue, backwardValue);
        else
        {
            F r = zero;
            if constexpr (CurveLanes<L, K>::kNeedsRandom)
                r = ParticleRandomFirstFrom<L>(seeds, product, stream);
            turn = Select(forward, one, minusOne) * curve.Evaluate(t, r);
        }
        // Added, not assigned, so both rotation modules can contribute to one particle; a second
        // run over the same range would count the turn twice.
        Store(out + i, L::Load(out + i) + turn);
    }
}

template<class L, bool BySpeed, class Module>
void RotationUpdate(const Module& m, ParticleSystemParticles& ps, float randomizeDirection, size_t first, size_t end, uint32_t stream,
                    ParticleSpeedScaleOffset map)
{
    if (!ps.usesAngularVelocity)
        return;
    const bool all = m.separateAxes && ps.uses3DRotation;
    // Axis 2 alone turns unless the module separates its axes and the particles also carry 3D
    // rotation.
    for (int a = all ? 0 : 2; a < 3; ++a)
    {
        const MinMaxCurve& c = m.AxisCurve(a);
        // The curve's kind is resolved once per axis and becomes a template argument, which keeps
        // that choice out of the particle loop.
        WithParticleCurveKind(GetParticleCurveKind(c),
                              [&](auto k) { RotationAxisLoop<L, decltype(k)::value, BySpeed>(c, ps, a, randomizeDirection, stream, map, first, end); });
    }
}
}

RotationModule::RotationModule(MemLabelId label) : x(label), y(label), curve(label)
{
    RotationModule::Reset();
}

void RotationModule::Reset()
{
    enabled = false;
    separateAxes = false;
    ResetRotationCurves(x, y, curve);
}

void RotationModule::Update(ParticleSystemParticles& ps, float randomizeRotationDirection, size_t first, size_t end) const
{
    RotationUpdate<Lanes4, false>(*this, ps, randomizeRotationDirection, first, end, kRotationStream, ParticleSpeedScaleOffset{0.0f, 0.0f});
}

void RotationModule::Update1(ParticleSystemParticles& ps, float randomizeRotationDirection, size_t first, size_t end) const
{
    RotationUpdate<Lanes1, false>(*this, ps, randomizeRotationDirection, first, end, kRotationStream, ParticleSpeedScaleOffset{0.0f, 0.0f});
}

void RotationModule::IntegrateAge(ParticleSystemParticles& ps, float randomizeRotationDirection, size_t first) const
{
    const bool all = separateAxes && ps.uses3DRotation;
    const size_t count = ps.GetParticleCount();
    // Leaves before the inputs are built for an empty range.
    if (first >= count)
        return;
    const ParticleClosedFormInputs in4(ps.agePercent.data(), ps.randomSeed.data(), first, count, kRotationStream, 1);
    // The same particles read through the direction's stream, so its entries line up with those of
    // in4.
    const ParticleClosedFormInputs direction(ps.agePercent.data(), ps.randomSeed.data(), first, count, kDirectionStream, 1);
    for (int a = all ? 0 : 2; a < 3; ++a)
    {
        const MinMaxCurve& c = AxisCurve(a);
        ParticleCurveIntegral integral;
        integral.Prepare(c, GetParticleCurveKind(c), false);
        for (size_t k = 0; k < in4.padded; k += 4)
        {
            float out[4];
            integral.Evaluate4(&in4.t[k], &in4.r[0][k], out, nullptr);
            // The last group of four may reach past the last particle; the test on count keeps the
            // surplus results from being written.
            for (size_t j = 0; j < 4 && first + k + j < count; ++j)
            {
                const size_t i = first + k + j;
                // A draw of 0.3 turns forwards at a setting of 0.25 and backwards at 0.5.
                const float sign = direction.r[0][k + j] > randomizeRotationDirection ? 1.0f : -1.0f;
                float lifetime;
                Store(&lifetime, Reciprocal(Lanes1::Set(ps.invStartLifetime[i])));
                // The integral runs over age as a fraction, so the lifetime in seconds scales it
                // to an angle. A constant 0.785 at half of a 4 second life integrates to 0.393,
                // and times 4 gives 1.57, the same 90 degrees as 2 seconds at 45.
                ps.rotation[a][i] = ps.rotation[a][i] + (lifetime * sign) * out[j];
            }
        }
    }
}

RotationBySpeedModule::RotationBySpeedModule(MemLabelId label) : x(label), y(label), curve(label)
{
    RotationBySpeedModule::Reset();
}

void RotationBySpeedModule::Reset()
{
    enabled = false;
    range = ParticleSpeedRange();
    separateAxes = false;
    ResetRotationCurves(x, y, curve);
}

void RotationBySpeedModule::Update(ParticleSystemParticles& ps, float randomizeRotationDirection, size_t first, size_t end) const
{
    // The speed range becomes a scale and offset once per call, so the loop needs only a multiply
    // and an add per particle.
    RotationUpdate<Lanes4, true>(*this, ps, randomizeRotationDirection, first, end, kRotationBySpeedStream, SpeedRangeToScaleOffset(range.x, range.y));
}

void RotationBySpeedModule::Update1(ParticleSystemParticles& ps, float randomizeRotationDirection, size_t first, size_t end) const
{
    RotationUpdate<Lanes1, true>(*this, ps, randomizeRotationDirection, first, end, kRotationBySpeedStream, SpeedRangeToScaleOffset(range.x, range.y));
}
