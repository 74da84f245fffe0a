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
constexpr uint32_t kRotationStream = 1793934638u;
constexpr uint32_t kRotationBySpeedStream = 3737431713u;

void ResetRotationCurves(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
{
    x.Reset(kMinMaxCurveConstant, 0.0f);
    y.Reset(kMinMaxCurveConstant, 0.0f);
    z.Reset(kMinMaxCurveConstant, 0.7853982f);
}

template<class L>
typename L::F DirectionLanes(typename L::I seeds, typename L::I product, typename L::F randomizeDirection)
{
    const typename L::F r1 = ParticleRandomFirstFrom<L>(seeds, product, kDirectionStream);
    return Select(CmpGt(r1, randomizeDirection), L::Set(1.0f), L::Set(-1.0f));
}

template<class L, int K, bool BySpeed>
void RotationAxisLoop(const MinMaxCurve& c, ParticleSystemParticles& ps, int axis, float randomizeDirection, uint32_t stream,
                      ParticleSpeedScaleOffset map, size_t first, size_t end)
{
    typedef typename L::F F;
    const CurveLanes<L, K> curve(c);
    const F percent = L::Set(0.01f), zero = L::Set(0.0f), one = L::Set(1.0f);
    const F scale = L::Set(map.scale), offset = L::Set(map.offset), randomize = L::Set(randomizeDirection);
    float* out = ps.angularVelocity[axis].data();
    for (size_t i = first; i < end; i += L::kCount)
    {
        F t = zero;
        if constexpr (BySpeed && K != kParticleCurveConstant)
        {
            F v[3];
            for (int a = 0; a < 3; ++a)
                v[a] = L::Load(ps.velocity[a].data() + i) + L::Load(ps.animatedVelocity[a].data() + i);
            t = Min(Max(offset + ParticleSpeedLanes<L>(v[0], v[1], v[2]) * scale, zero), one);
        }
        else if constexpr (!BySpeed)
            t = L::Load(ps.agePercent.data() + i) * percent;
        // The direction's and the curve's draws share one multiply of the seeds.
        const typename L::I seeds = L::Load(ps.randomSeed.data() + i);
        const typename L::I product = ParticleSeedProduct<L>(seeds);
        F r = zero;
        if constexpr (CurveLanes<L, K>::kNeedsRandom)
            r = ParticleRandomFirstFrom<L>(seeds, product, stream);
        Store(out + i, L::Load(out + i) + DirectionLanes<L>(seeds, product, randomize) * curve.Evaluate(t, r));
    }
}

template<class L, bool BySpeed, class Module>
void RotationUpdate(const Module& m, ParticleSystemParticles& ps, float randomizeDirection, size_t first, size_t end, uint32_t stream,
                    ParticleSpeedScaleOffset map)
{
    if (!ps.usesAngularVelocity)
        return;
    const bool all = m.separateAxes && ps.uses3DRotation;
    for (int a = all ? 0 : 2; a < 3; ++a)
    {
        const MinMaxCurve& c = m.AxisCurve(a);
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
    if (first >= count)
        return;
    const ParticleClosedFormInputs in4(ps.agePercent.data(), ps.randomSeed.data(), first, count, kRotationStream, 1);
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
            for (size_t j = 0; j < 4 && first + k + j < count; ++j)
            {
                const size_t i = first + k + j;
                const float sign = direction.r[0][k + j] > randomizeRotationDirection ? 1.0f : -1.0f;
                float lifetime;
                Store(&lifetime, Reciprocal(Lanes1::Set(ps.invStartLifetime[i])));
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
    RotationUpdate<Lanes4, true>(*this, ps, randomizeRotationDirection, first, end, kRotationBySpeedStream, SpeedRangeToScaleOffset(range.x, range.y));
}

void RotationBySpeedModule::Update1(ParticleSystemParticles& ps, float randomizeRotationDirection, size_t first, size_t end) const
{
    RotationUpdate<Lanes1, true>(*this, ps, randomizeRotationDirection, first, end, kRotationBySpeedStream, SpeedRangeToScaleOffset(range.x, range.y));
}
