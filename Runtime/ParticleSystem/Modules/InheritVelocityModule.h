// Inherit velocity: particles take on their emitter's velocity, the one at
// their birth (initial mode) or the current one (current mode), scaled by a
// curve over their lifetime.  Only systems simulated in world space move.
#pragma once
#include <cstddef>

#include "Runtime/ParticleSystem/Modules/ParticleModuleHelpers.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

class InheritVelocityModule : public ParticleSystemModule
{
public:
    enum Mode
    {
        kInitial = 0,
        kCurrent = 1,
    };
    explicit InheritVelocityModule(MemLabelId label);
    void Reset() override;
    static const char* GetTypeString() { return "InheritVelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferClamped(transfer, m_Mode, "m_Mode", int32_t(0), int32_t(1));
        TransferMinMaxCurveBounded(transfer, m_Curve, "m_Curve");
    }

    // Whether new particles keep their emitter velocity in the store (the
    // initial mode with a curve over their life).
    bool StoresEmitterVelocity() const;
    // At birth, initial mode: velocity += emitter velocity * m for the
    // constant modes; the curve modes store the emitter velocity instead.
    void ApplyAtBirth(ParticleSystemParticles& ps, size_t first, size_t end, const Vector3f& emitterVelocity) const;
    // animated velocity += source * m over [first, end) in whole groups of
    // four; Update1 is the one-lane twin.
    void Update(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end) const;
    void Update1(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end) const;

    int32_t m_Mode = kInitial;
    MinMaxCurve m_Curve;
};
