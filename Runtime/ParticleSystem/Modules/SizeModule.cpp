/*
 * Scales particle sizes by curves, evaluated over age in one module and over speed in the other.
 * Both batch updates run through one templated path that picks the base sizes, resolves the curve
 * kind per axis and then loops over the particles in lanes. The single-particle methods repeat the
 * same arithmetic on a script record. When both modules run, the lifetime pass must come first,
 * because it always restarts from the start sizes and would discard the by-speed result.
 */
#include "Runtime/ParticleSystem/Modules/SizeModule.h"

#include <cmath>

#include "Runtime/ParticleSystem/Modules/ParticleCurveIntegrals.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleHelpers.h"
#include "Runtime/ParticleSystem/ParticleCurveLanes.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Each module draws from its own stream, so one particle seed gives the two modules separate
// random values.
constexpr uint32_t kSizeStream = 2368504881u;
constexpr uint32_t kSizeBySpeedStream = 4085612399u;

void ResetSizeCurves(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
{
    for (MinMaxCurve* c : {&x, &y, &z})
        c->Reset(kMinMaxCurveCurve, 1.0f);
}

// base * max(0, v) over [first, end) for one axis; by speed the curve time
// is the mapped speed of velocity + animated velocity (NaN maps to 0).
template<class L, int K, bool BySpeed>
void SizeAxisLoop(const MinMaxCurve& c, ParticleSystemParticles& ps, int axis, const float* base, uint32_t stream, ParticleSpeedScaleOffset map,
                  size_t first, size_t end)
{
    typedef typename L::F F;
    const CurveLanes<L, K> curve(c);
    const F percent = L::Set(0.01f), zero = L::Set(0.0f), one = L::Set(1.0f);
    const F scale = L::Set(map.scale), offset = L::Set(map.offset);
    float* out = ps.size[axis].data();
    // The loop steps by whole lane groups, so with four lanes the range 0 to 5 also writes
    // elements 5 to 7; the arrays need room for that.
    for (size_t i = first; i < end; i += L::kCount)
    {
        F t;
        if constexpr (BySpeed)
        {
            // A constant curve doesn't depend on time, so the velocity loads and the speed
            // calculation are skipped.
            if constexpr (K == kParticleCurveConstant)
                t = zero;
            else
            {
                F v[3];
                for (int a = 0; a < 3; ++a)
                    v[a] = L::Load(ps.velocity[a].data() + i) + L::Load(ps.animatedVelocity[a].data() + i);
                const F speed = ParticleSpeedLanes<L>(v[0], v[1], v[2]);
                t = Min(Max(offset + speed * scale, zero), one);
            }
        }
        else
            t = L::Load(ps.agePercent.data() + i) * percent;
        F r = zero;
        // Seed and stream are the same for each axis, so a particle blends its x, y and z curves
        // with one shared random value.
        if constexpr (CurveLanes<L, K>::kNeedsRandom)
            r = ParticleRandomFirst<L>(L::Load(ps.randomSeed.data() + i), stream);
        // A negative curve value gives size zero, not a negative size: base 2 with curve 0.5
        // stores 1, with curve -0.5 stores 0.
        Store(out + i, L::Load(base + i) * Max(curve.Evaluate(t, r), zero));
    }
}

template<class L, bool BySpeed, class Module>
void SizeUpdate(const Module& m, ParticleSystemParticles& ps, size_t first, size_t end, bool sizesWritten, uint32_t stream, ParticleSpeedScaleOffset map)
{
    if (!ps.usesSize)
        return;
    const int axes = ps.uses3DSize ? 3 : 1;
    for (int a = 0; a < axes; ++a)
    {
        // Starting from the current sizes multiplies in place, so a repeated call compounds;
        // starting from the start sizes gives the same result each time.
        const float* base = sizesWritten ? ps.size[a].data() : ps.startSize[a].data();
        const MinMaxCurve& c = m.AxisCurve(a);
        // The curve kind becomes a template constant here, once per axis, which keeps the choice
        // out of the particle loop.
        WithParticleCurveKind(GetParticleCurveKind(c), [&](auto k) { SizeAxisLoop<L, decltype(k)::value, BySpeed>(c, ps, a, base, stream, map, first, end); });
    }
}

template<class Module>
void SizeOfOneParticle(const Module& m, float t, uint32_t seed, uint32_t stream, bool allAxes, float sizes[3])
{
    // One draw serves all axes, matching the batch loop.
    const float r = ParticleRandom01(seed, stream);
    for (int a = 0; a < (allAxes ? 3 : 1); ++a)
    {
        const MinMaxCurve& c = m.AxisCurve(a);
        sizes[a] *= std::max(0.0f, ParticleCurveValueAt(c, GetParticleCurveKind(c), t, r));
    }
}
}

SizeModule::SizeModule(MemLabelId label) : curve(label), y(label), z(label)
{
    SizeModule::Reset();
}

void SizeModule::Reset()
{
    enabled = false;
    separateAxes = false;
    ResetSizeCurves(curve, y, z);
}

void SizeModule::Update(ParticleSystemParticles& ps, size_t first, size_t end) const
{
    SizeUpdate<Lanes4, false>(*this, ps, first, end, false, kSizeStream, ParticleSpeedScaleOffset{0.0f, 0.0f});
}

void SizeModule::Update1(ParticleSystemParticles& ps, size_t first, size_t end) const
{
    SizeUpdate<Lanes1, false>(*this, ps, first, end, false, kSizeStream, ParticleSpeedScaleOffset{0.0f, 0.0f});
}

void SizeModule::UpdateParticle(const ParticleScriptRecord& p, bool allAxes, float sizes[3]) const
{
    // A start lifetime of 5 with 2 remaining gives 0.6, the same time the batch loop gets from an
    // age percent of 60.
    const float t = p.startLifetime != 0.0f ? (p.startLifetime - p.remainingLifetime) / p.startLifetime : 0.0f;
    SizeOfOneParticle(*this, t, p.randomSeed, kSizeStream, allAxes, sizes);
}

SizeBySpeedModule::SizeBySpeedModule(MemLabelId label) : curve(label), y(label), z(label)
{
    SizeBySpeedModule::Reset();
}

void SizeBySpeedModule::Reset()
{
    enabled = false;
    range = ParticleSpeedRange();
    separateAxes = false;
    ResetSizeCurves(curve, y, z);
}

void SizeBySpeedModule::Update(ParticleSystemParticles& ps, size_t first, size_t end, bool sizesWritten) const
{
    SizeUpdate<Lanes4, true>(*this, ps, first, end, sizesWritten, kSizeBySpeedStream, SpeedRangeToScaleOffset(range.x, range.y));
}

void SizeBySpeedModule::Update1(ParticleSystemParticles& ps, size_t first, size_t end, bool sizesWritten) const
{
    SizeUpdate<Lanes1, true>(*this, ps, first, end, sizesWritten, kSizeBySpeedStream, SpeedRangeToScaleOffset(range.x, range.y));
}

void SizeBySpeedModule::UpdateParticle(const ParticleScriptRecord& p, bool allAxes, float sizes[3]) const
{
    const Vector3f v = p.velocity + p.animatedVelocity;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const ParticleSpeedScaleOffset map = SpeedRangeToScaleOffset(range.x, range.y);
    const float mapped = speed * map.scale + map.offset;
    // The comparison is false for NaN, so that case also lands on 0.
    const float t = mapped > 0.0f ? std::min(1.0f, mapped) : 0.0f;
    SizeOfOneParticle(*this, t, p.randomSeed, kSizeBySpeedStream, allAxes, sizes);
}
