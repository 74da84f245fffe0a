/*
 * Adds a share of the emitter's velocity to particles, either once at birth or on each update. In
 * the initial mode a constant multiplier is settled at birth, straight into the particle's
 * velocity. In the initial mode with a curve, birth only stores the emitter's velocity and the
 * update scales it by the particle's age. The current mode does all its work in the update and
 * writes to the animated velocity. StoresEmitterVelocity is the test that birth and update share
 * to agree on which of them applies the initial mode.
 */
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"

#include "Runtime/ParticleSystem/Modules/ParticleCurveIntegrals.h"
#include "Runtime/ParticleSystem/ParticleCurveLanes.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

InheritVelocityModule::InheritVelocityModule(MemLabelId label) : m_Curve(label)
{
    InheritVelocityModule::Reset();
}

void InheritVelocityModule::Reset()
{
    enabled = false;
    m_Mode = kInitial;
    m_Curve.Reset(kMinMaxCurveConstant, 0.0f);
}

bool InheritVelocityModule::StoresEmitterVelocity() const
{
    // The constant modes do not vary with age, so they need no stored velocity; only the curve
    // modes have to look it up again later.
    return enabled && m_Mode == kInitial && (m_Curve.GetState() == kMinMaxCurveCurve || m_Curve.GetState() == kMinMaxCurveTwoCurves);
}

void InheritVelocityModule::ApplyAtBirth(ParticleSystemParticles& ps, size_t first, size_t end, const Vector3f& emitterVelocity) const
{
    if (m_Mode != kInitial)
        return;
    if (StoresEmitterVelocity())
    {
        // The arrays are written only when the store has them; InheritUpdate tests the same flag
        // before it reads them.
        if (ps.usesEmitterVelocity)
            for (size_t i = first; i < end; ++i)
                for (int a = 0; a < 3; ++a)
                    ps.emitterVelocity[a][i] = (&emitterVelocity.x)[a];
        return;
    }
    const ParticleCurveKind kind = GetParticleCurveKind(m_Curve);
    for (size_t i = first; i < end; ++i)
    {
        // Age 0 will do because only constant modes get here. A multiplier of 0.5 and an emitter
        // moving at 4 along x add 2 to the particle's x velocity.
        const float m = ParticleCurveValueAt(m_Curve, kind, 0.0f, ParticleRandom01(ps.randomSeed[i], ParticleStream::kInheritVelocity));
        for (int a = 0; a < 3; ++a)
            ps.velocity[a][i] += (&emitterVelocity.x)[a] * m;
    }
}

namespace
{
// PerParticle: the initial mode, each particle's stored emitter velocity;
// else the current one, shared by all.
template<class L, int K, bool PerParticle>
void InheritLoop(const InheritVelocityModule& m, const Vector3f& current, ParticleSystemParticles& ps, size_t first, size_t end)
{
    typedef typename L::F F;
    const CurveLanes<L, K> curve(m.m_Curve);
    const F percent = L::Set(0.01f);
    // The current mode with a constant: the product once for the range.
    const F shared[3] = {L::Set(current.x) * curve.scalar, L::Set(current.y) * curve.scalar, L::Set(current.z) * curve.scalar};
    // Whole lane groups are read and written: with four lanes, a range of 6 touches 8 entries, so
    // the arrays need room up to the next group.
    for (size_t i = first; i < end; i += L::kCount)
    {
        F add[3];
        if constexpr (K == kParticleCurveConstant && !PerParticle)
            add[0] = shared[0], add[1] = shared[1], add[2] = shared[2];
        else
        {
            F r = L::Set(0.0f);
            if constexpr (CurveLanes<L, K>::kNeedsRandom)
                r = ParticleRandomFirst<L>(L::Load(ps.randomSeed.data() + i), ParticleStream::kInheritVelocity);
            // Ages are stored as 0 to 100 and the curve takes 0 to 1, so an age of 50 is evaluated
            // at 0.5.
            const F value = curve.Evaluate(L::Load(ps.agePercent.data() + i) * percent, r);
            for (int a = 0; a < 3; ++a)
                add[a] = (PerParticle ? L::Load(ps.emitterVelocity[a].data() + i) : L::Set((&current.x)[a])) * value;
        }
        for (int a = 0; a < 3; ++a)
        {
            float* av = ps.animatedVelocity[a].data() + i;
            Store(av, L::Load(av) + add[a]);
        }
    }
}

template<class L>
void InheritUpdate(const InheritVelocityModule& m, const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end)
{
    if (in.ro.moveWithTransform != 1)
        return;
    // A constant initial mode was already added at birth, and going on would add it a second time.
    if (m.m_Mode == InheritVelocityModule::kInitial && (!m.StoresEmitterVelocity() || !ps.usesEmitterVelocity))
        return;
    // The mode and the curve's form are chosen here, once per call.
    WithParticleCurveKind(GetParticleCurveKind(m.m_Curve), [&](auto k) {
        if (m.m_Mode == InheritVelocityModule::kInitial)
            InheritLoop<L, decltype(k)::value, true>(m, in.state.emitterVelocity, ps, first, end);
        else
            InheritLoop<L, decltype(k)::value, false>(m, in.state.emitterVelocity, ps, first, end);
    });
}
}

void InheritVelocityModule::Update(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end) const
{
    InheritUpdate<Lanes4>(*this, in, ps, first, end);
}

void InheritVelocityModule::Update1(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end) const
{
    InheritUpdate<Lanes1>(*this, in, ps, first, end);
}
