/*
 * Slows particles in two steps: it first pulls speeds above a limit back toward it, then applies
 * drag to the result. Both steps work on the total of velocity and animated velocity but store
 * only velocity, so the animated part is subtracted again before the store. ClampUpdate picks the
 * passes from the settings and turns the curve kind into a template argument, which keeps that
 * choice out of the particle loops. The loops step by whole lane groups, so a range that is not a
 * multiple of L::kCount also touches elements past its end.
 */
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"

#include <cmath>

#include "Runtime/ParticleSystem/ParticleCurveLanes.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
// Passed with the particle's seed when a random value is drawn, so that the limit and the drag use
// different streams. The seed is only read, so a particle keeps its pick for as long as its seed
// stays the same.
constexpr uint32_t kLimitStream = 0x13371337u;
constexpr uint32_t kDragStream = 0xA6790296u;
}

// All five curves start as the constant 1; the Reset call then sets drag to 0. The qualified name
// fixes the call to this class's own Reset.
ClampVelocityModule::ClampVelocityModule(MemLabelId label) : x(label), y(label), z(label), magnitude(label), drag(label)
{
    for (MinMaxCurve* c : {&x, &y, &z, &magnitude, &drag})
        c->Reset(kMinMaxCurveConstant, 1.0f);
    ClampVelocityModule::Reset();
}

// Leaves the limit curves x, y, z and magnitude as they are.
void ClampVelocityModule::Reset()
{
    enabled = false;
    inWorldSpace = false;
    separateAxis = false;
    multiplyDragByParticleSize = true;
    multiplyDragByParticleVelocity = true;
    dampen = 0.0f;
    drag.Reset(kMinMaxCurveConstant, 0.0f);
}

namespace
{
template<class L>
struct VelocityLanes
{
    typedef typename L::F F;
    // Raw stream pointers fetched once per pass; they hold only while the streams are not resized.
    float* v[3];
    const float* av[3];
    explicit VelocityLanes(ParticleSystemParticles& ps)
    {
        for (int a = 0; a < 3; ++a)
        {
            v[a] = ps.velocity[a].data();
            av[a] = ps.animatedVelocity[a].data();
        }
    }
};

// Limits each axis on its own, in the module's space. One curve kind K serves all three axes, so
// it has to suit each of their curves.
template<class L, int K>
void LimitSeparateAxes(const ClampVelocityModule& m, const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end,
                       const float* k4)
{
    typedef typename L::F F;
    const CurveLanes<L, K> limits[3] = {CurveLanes<L, K>(m.x), CurveLanes<L, K>(m.y), CurveLanes<L, K>(m.z)};
    ParticleModuleMatrix toSimulation, toModule;
    const bool convert = GetModuleSpaceConversion(toSimulation, toModule, in.ro.moveWithTransform == 1, m.inWorldSpace, in.state.localToWorld,
                                                  in.state.worldToLocal);
    const ParticleMatrixLanes<L> back(toSimulation), into(toModule);
    const VelocityLanes<L> s(ps);
    // Negative zero has only the sign bit set, so the mask splits a float into its sign and its
    // absolute value.
    const F percent = L::Set(0.01f), signMask = L::Set(-0.0f);
    for (size_t i = first; i < end; i += L::kCount)
    {
        // Ages are stored as 0 to 100 while curves take 0 to 1, so 25 becomes 0.25.
        const F t = L::Load(ps.agePercent.data() + i) * percent;
        const F k = ParticleDeltaLanes<L>(k4, i, first);
        F r[3] = {L::Set(0.0f), L::Set(0.0f), L::Set(0.0f)};
        if constexpr (CurveLanes<L, K>::kNeedsRandom)
        {
            ParticleRandomLanes<L> random(L::Load(ps.randomSeed.data() + i), kLimitStream);
            // Successive draws of one stream, so each axis picks its own point between the two
            // limits.
            for (F& v : r)
                v = random.Next();
        }
        F v[3], av[3], T[3];
        for (int a = 0; a < 3; ++a)
        {
            v[a] = L::Load(s.v[a] + i);
            av[a] = L::Load(s.av[a] + i);
            T[a] = v[a] + av[a];
        }
        if (convert)
        {
            // All three rows are computed before T is overwritten, because each row reads all
            // three components.
            const F m0 = into.Row(0, T[0], T[1], T[2]), m1 = into.Row(1, T[0], T[1], T[2]), m2 = into.Row(2, T[0], T[1], T[2]);
            T[0] = m0, T[1] = m1, T[2] = m2;
        }
        // A comparison that is false in every lane: the empty mask to which the axes add theirs.
        F changed = CmpLt(L::Set(1.0f), L::Set(0.0f));
        for (int a = 0; a < 3; ++a)
        {
            const F limit = limits[a].Evaluate(t, r[a]);
            const F abs = MaskAndNot(signMask, T[a]);
            const F over = CmpGt(abs, limit);
            // With a total of -8, a limit of 5 and k = 0.5, the absolute value 8 becomes 8 + 0.5 *
            // (5 - 8) = 6.5, and the sign put back gives -6.5.
            const F pulled = abs + k * (limit - abs);
            T[a] = Select(over, MaskOr(MaskAnd(T[a], signMask), pulled), T[a]);
            changed = MaskOr(changed, over);
        }
        if (convert)
        {
            const F s0 = back.Row(0, T[0], T[1], T[2]), s1 = back.Row(1, T[0], T[1], T[2]), s2 = back.Row(2, T[0], T[1], T[2]);
            T[0] = s0, T[1] = s1, T[2] = s2;
        }
        // Lanes where no axis was over the limit get their loaded velocity back, so the trip
        // through module space and the subtraction cannot add rounding errors. If one axis was
        // over, all three are stored, since the way back can mix them.
        for (int a = 0; a < 3; ++a)
            Store(s.v[a] + i, Select(changed, T[a] - av[a], v[a]));
    }
}

// Limits the length of the total velocity and keeps its direction.
template<class L, int K>
void LimitMagnitude(const ClampVelocityModule& m, ParticleSystemParticles& ps, size_t first, size_t end, const float* k4)
{
    typedef typename L::F F;
    const CurveLanes<L, K> limitCurve(m.magnitude);
    const VelocityLanes<L> s(ps);
    const F percent = L::Set(0.01f), zero = L::Set(0.0f);
    for (size_t i = first; i < end; i += L::kCount)
    {
        const F t = L::Load(ps.agePercent.data() + i) * percent;
        const F k = ParticleDeltaLanes<L>(k4, i, first);
        F r = zero;
        if constexpr (CurveLanes<L, K>::kNeedsRandom)
            r = ParticleRandomFirst<L>(L::Load(ps.randomSeed.data() + i), kLimitStream);
        F v[3], av[3], T[3];
        for (int a = 0; a < 3; ++a)
        {
            v[a] = L::Load(s.v[a] + i);
            av[a] = L::Load(s.av[a] + i);
            T[a] = v[a] + av[a];
        }
        const F s2 = T[0] * T[0] + (T[1] * T[1] + T[2] * T[2]);
        const F inv = ReciprocalSqrt(s2);
        // The selection gives a particle at rest speed 0 without relying on the reciprocal root of
        // zero.
        const F speed = Select(CmpGt(s2, zero), s2 * inv, zero);
        const F limit = limitCurve.Evaluate(t, r);
        const F over = CmpGt(speed, limit);
        const F pulled = speed + k * (limit - speed);
        // Below this squared length the direction is taken as zero. If such a particle is still
        // over its limit, its total velocity becomes zero.
        const F unit = CmpGt(s2, L::Set(1e-30f));
        for (int a = 0; a < 3; ++a)
        {
            const F d = Select(unit, T[a] * inv, zero);
            Store(s.v[a] + i, Select(over, d * pulled - av[a], v[a]));
        }
    }
}

// Lowers the speed along the current direction and stops at zero, so drag cannot reverse a
// particle.
template<class L, int K>
void ApplyDrag(const ClampVelocityModule& m, ParticleSystemParticles& ps, size_t first, size_t end, const float* dt4)
{
    typedef typename L::F F;
    const CurveLanes<L, K> dragCurve(m.drag);
    const VelocityLanes<L> s(ps);
    const F percent = L::Set(0.01f), zero = L::Set(0.0f), one = L::Set(1.0f);
    const bool bySize = m.multiplyDragByParticleSize, bySpeed = m.multiplyDragByParticleVelocity;
    const bool current = ps.usesSize;
    const bool threeAxes = ps.uses3DSize;
    // Uses the current sizes when the system keeps them, else the start sizes.
    const ParticleFloatStream* sizes = current ? ps.size : ps.startSize;
    for (size_t i = first; i < end; i += L::kCount)
    {
        const F t = L::Load(ps.agePercent.data() + i) * percent;
        const F dt = ParticleDeltaLanes<L>(dt4, i, first);
        F r = zero;
        if constexpr (CurveLanes<L, K>::kNeedsRandom)
            r = ParticleRandomFirst<L>(L::Load(ps.randomSeed.data() + i), kDragStream);
        F v[3], av[3], T[3];
        for (int a = 0; a < 3; ++a)
        {
            v[a] = L::Load(s.v[a] + i);
            av[a] = L::Load(s.av[a] + i);
            T[a] = v[a] + av[a];
        }
        const F s2 = T[0] * T[0] + (T[1] * T[1] + T[2] * T[2]);
        const F speed = Select(CmpGt(s2, zero), s2 * ReciprocalSqrt(s2), zero);
        const F D = dragCurve.Evaluate(t, r);
        F sizeFactor = one;
        if (bySize)
        {
            F size = L::Load(sizes[0].data() + i);
            if (threeAxes)
                size = Max(Max(size, L::Load(sizes[1].data() + i)), L::Load(sizes[2].data() + i));
            // Treats the size, or the largest of three axes, as the diameter of a disc and scales
            // drag by its area: a size of 2 gives 3.14.
            const F half = size * L::Set(0.5f);
            sizeFactor = L::Set(3.14159265f) * (half * half);
        }
        const F speedFactor = bySpeed ? s2 : one;
        // At speed 4, drag 0.5 and dt 0.02, with the speed option on and the size option off, the
        // loss is 0.02 * 16 * 0.5 = 0.16, which leaves 3.84.
        const F slowed = Max(speed - ((dt * speedFactor) * D) * sizeFactor, zero);
        // Only a real loss of speed is stored, so a drag value of zero or below leaves the
        // velocity as it was.
        const F changed = CmpLt(slowed, speed);
        const F moving = CmpGt(speed, L::Set(1e-15f));
        for (int a = 0; a < 3; ++a)
        {
            const F d = Select(moving, T[a] / speed, zero);
            Store(s.v[a] + i, Select(changed, slowed * d - av[a], v[a]));
        }
    }
}

template<class L>
void ClampUpdate(const ClampVelocityModule& m, const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, const float* dt4)
{
    if (m.dampen > 0.0f)
    {
        // The share of the excess removed in this step: dampen per 1/30 s.
        float k4[4];
        // The power makes the result independent of the step length. With dampen 0.5, a step of
        // 1/30 s removes half the excess; a step of 1/60 s removes 1 - 0.5^0.5 = 0.293, and two of
        // them again leave half. A step of 0 removes nothing.
        for (int j = 0; j < 4; ++j)
            k4[j] = 1.0f - std::pow(1.0f - m.dampen, 30.0f * dt4[j]);
        if (m.separateAxis)
            WithParticleCurveKind(GetParticleCurveTripleKind(m.x, m.y, m.z),
                                  [&](auto k) { LimitSeparateAxes<L, decltype(k)::value>(m, in, ps, first, end, k4); });
        else
            WithParticleCurveKind(GetParticleCurveKind(m.magnitude), [&](auto k) { LimitMagnitude<L, decltype(k)::value>(m, ps, first, end, k4); });
    }
    // Runs after the limit and loads the velocities afresh, so drag acts on the limited speed. The
    // constant 0 from Reset skips the pass.
    if (m.drag.GetScalar() != 0.0f)
        WithParticleCurveKind(GetParticleCurveKind(m.drag), [&](auto k) { ApplyDrag<L, decltype(k)::value>(m, ps, first, end, dt4); });
}
}

void ClampVelocityModule::Update(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, const float dt[4]) const
{
    ClampUpdate<Lanes4>(*this, in, ps, first, end, dt);
}

// Runs the same code as Update with the Lanes1 type, so a change to the passes above applies to
// both.
void ClampVelocityModule::Update1(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, const float dt[4]) const
{
    ClampUpdate<Lanes1>(*this, in, ps, first, end, dt);
}
