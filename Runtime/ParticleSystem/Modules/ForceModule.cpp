/*
 * Adds a curve-driven force to particles, either step by step or in closed form. Both stepped
 * entry points go through ForceUpdate, which builds the matrix and picks one ForceLoop
 * instantiation by lane count, curve kind and random mode. UpdateProcedural instead integrates the
 * curves over age and adds velocity and position shares at once. The per-frame generators are
 * state of the module that stepping advances, so those results depend on the order of calls, while
 * the closed form draws only from particle seeds.
 */
#include "Runtime/ParticleSystem/Modules/ForceModule.h"

#include "Runtime/ParticleSystem/Modules/ParticleCurveIntegrals.h"
#include "Runtime/ParticleSystem/ParticleCurveLanes.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
// Shared by the stepped and closed-form paths; changing it changes the blend of particles whose
// curves use random values.
constexpr uint32_t kForceStream = 306581307u;
}

ForceModule::ForceModule(MemLabelId label) : x(label), y(label), z(label)
{
    ForceModule::Reset();
}

// Leaves the per-frame generators as they are; only seeding restarts them.
void ForceModule::Reset()
{
    enabled = false;
    inWorldSpace = false;
    randomizePerFrame = false;
    x.Reset(kMinMaxCurveConstant, 0.0f);
    y.Reset(kMinMaxCurveConstant, 0.0f);
    z.Reset(kMinMaxCurveConstant, 0.0f);
}

namespace
{
void ForceMatrix(const ForceModule& m, const ParticleModuleUpdateInput& in, ParticleModuleMatrix& out)
{
    ModuleToSimulationMatrix(out, in.ro.moveWithTransform == 1, m.inWorldSpace, in.state.localToWorld, in.state.worldToLocal, in.state.scales[1]);
}

// Curve kind and random mode are template parameters, so the choice between them costs nothing
// inside the loop.
template<class L, int K, bool PerFrame>
void ForceLoop(ForceModule& m, const ParticleModuleMatrix& matrix, ParticleSystemParticles& ps, size_t first, size_t end, const float* dt4)
{
    typedef typename L::F F;
    const CurveLanes<L, K> cx(m.x), cy(m.y), cz(m.z);
    const ParticleMatrixLanes<L> M(matrix);
    const F percent = L::Set(0.01f);
    const float* ages = ps.agePercent.data();
    const uint32_t* seeds = ps.randomSeed.data();
    float* velocity[3] = {ps.velocity[0].data(), ps.velocity[1].data(), ps.velocity[2].data()};
    // The group's three per-frame draws, kept for the one-lane twin's four
    // particles.
    float drawn[3][4] = {};
    for (size_t i = first; i < end; i += L::kCount)
    {
        // Ages are stored in percent while the curves take 0 to 1: an age of 25 is evaluated at
        // 0.25.
        const F t = L::Load(ages + i) * percent;
        F u[3] = {L::Set(0.0f), L::Set(0.0f), L::Set(0.0f)};
        if constexpr (PerFrame)
        {
            // True on each pass with four lanes, but on every fourth pass with one. From first = 8
            // the one-lane loop draws at 8 and 12 and reuses the values between, which keeps the
            // generators in step with the four-lane loop.
            if (((i - first) & 3) == 0)
                for (float(&d)[4] : drawn)
                    Store(d, m.random.NextFloat());
            for (int a = 0; a < 3; ++a)
                u[a] = ParticleDeltaLanes<L>(drawn[a], i, first);
        }
        else if constexpr (CurveLanes<L, K>::kNeedsRandom)
        {
            // Rebuilt from the particle's own seed on each step, so its three values stay the same
            // throughout its life.
            ParticleRandomLanes<L> random(L::Load(seeds + i), kForceStream);
            for (F& v : u)
                v = random.Next();
        }
        const F fx = cx.Evaluate(t, u[0]), fy = cy.Evaluate(t, u[1]), fz = cz.Evaluate(t, u[2]);
        const F dt = ParticleDeltaLanes<L>(dt4, i, first);
        for (int a = 0; a < 3; ++a)
            Store(velocity[a] + i, L::Load(velocity[a] + i) + dt * M.Row(a, fx, fy, fz));
    }
}

template<class L>
void ForceUpdate(ForceModule& m, const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, const float* dt4)
{
    ParticleModuleMatrix matrix;
    ForceMatrix(m, in, matrix);
    WithParticleCurveKind(GetParticleCurveTripleKind(m.x, m.y, m.z), [&](auto k) {
        if (m.randomizePerFrame)
            ForceLoop<L, decltype(k)::value, true>(m, matrix, ps, first, end, dt4);
        else
            ForceLoop<L, decltype(k)::value, false>(m, matrix, ps, first, end, dt4);
    });
}
}

void ForceModule::Update(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, const float dt[4])
{
    ForceUpdate<Lanes4>(*this, in, ps, first, end, dt);
}

void ForceModule::Update1(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, const float dt[4])
{
    ForceUpdate<Lanes1>(*this, in, ps, first, end, dt);
}

void ForceModule::UpdateProcedural(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first) const
{
    ParticleModuleMatrix matrix;
    ForceMatrix(*this, in, matrix);
    ParticleCurveKind kind;
    // In the two constant cases x decides for all axes; a single axis that is not optimized sends
    // all three to the generic kind.
    if (x.GetState() == kMinMaxCurveConstant)
        kind = kParticleCurveConstant;
    else if (x.GetState() == kMinMaxCurveTwoConstants)
        kind = kParticleCurveTwoConstants;
    else if (x.IsOptimized() && y.IsOptimized() && z.IsOptimized())
        kind = kParticleCurveOptimized;
    else
        kind = kParticleCurveGeneric;
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    ParticleCurveIntegral integrals[3];
    for (int a = 0; a < 3; ++a)
        integrals[a].Prepare(*curves[a], kind, true);
    const size_t count = ps.GetParticleCount();
    if (first >= count)
        return;
    const bool random = kind != kParticleCurveConstant;
    const ParticleClosedFormInputs in4(ps.agePercent.data(), ps.randomSeed.data(), first, count, kForceStream, random ? 3 : 0);
    static const float kZero[4] = {};
    for (size_t k = 0; k < in4.padded; k += 4)
    {
        float i1[3][4], i2[3][4];
        for (int a = 0; a < 3; ++a)
            integrals[a].Evaluate4(&in4.t[k], random ? &in4.r[a][k] : kZero, i1[a], i2[a]);
        float lifetime[4];
        // The last group can reach past the count: with first 0 and count 6, the group at k = 4
        // writes only j = 0 and 1.
        for (size_t j = 0; j < 4 && first + k + j < count; ++j)
        {
            const size_t i = first + k + j;
            Store(&lifetime[j], Reciprocal(Lanes1::Set(ps.invStartLifetime[i])));
            const Vector3f dv = matrix.Apply(Vector3f(i1[0][j], i1[1][j], i1[2][j]));
            const Vector3f dp = matrix.Apply(Vector3f(i2[0][j], i2[1][j], i2[2][j]));
            // Integrals over normalised age need one factor of lifetime for velocity and two for
            // position. A constant force of 2 at age 0.5 of a lifetime of 3 has integrals 1 and
            // 0.25, giving 3 and 2.25 before the matrix, as 1.5 seconds of that force would.
            const float lifetime2 = lifetime[j] * lifetime[j];
            for (int a = 0; a < 3; ++a)
            {
                ps.velocity[a][i] = ps.velocity[a][i] + lifetime[j] * (&dv.x)[a];
                ps.position[a][i] = ps.position[a][i] + lifetime2 * (&dp.x)[a];
            }
        }
    }
}

void ForceModule::CalculateProceduralBounds(Vector3f& min, Vector3f& max, const Matrix4x4f& worldToLocal, float t) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    // The double integral's range grows with the square of time: a range of -1 to 3 at t = 2
    // becomes -4 to 12.
    const float t2 = t * t;
    for (int a = 0; a < 3; ++a)
    {
        float lo = 0.0f, hi = 0.0f;
        curves[a]->GetDoubleIntegralRange(lo, hi);
        (&min.x)[a] = lo * t2;
        (&max.x)[a] = hi * t2;
    }
    // World-axis curves give a world-axis box, which is brought into local space here, in place.
    if (inWorldSpace)
        TransformParticleBoundsBox(worldToLocal, min, max);
}
