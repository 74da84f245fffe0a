// Limit velocity over lifetime: pulls each particle's speed towards a limit
// (per axis or for the whole velocity) by a frame-rate independent share of
// the excess, then applies a drag that can stop a particle but never turn
// it round.
#pragma once
#include <cstddef>

#include "Runtime/ParticleSystem/Modules/ParticleModuleHelpers.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

class ClampVelocityModule : public ParticleSystemModule
{
public:
    explicit ClampVelocityModule(MemLabelId label);
    // Leaves the four limits as they are.
    void Reset() override;
    static const char* GetTypeString() { return "ClampVelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferMinMaxCurveNonNegative(transfer, x, "x");
        TransferMinMaxCurveNonNegative(transfer, y, "y");
        TransferMinMaxCurveNonNegative(transfer, z, "z");
        TransferMinMaxCurveNonNegative(transfer, magnitude, "magnitude");
        TransferBool(transfer, separateAxis, "separateAxis");
        TransferBool(transfer, inWorldSpace, "inWorldSpace");
        TransferBool(transfer, multiplyDragByParticleSize, "multiplyDragByParticleSize");
        TransferBool(transfer, multiplyDragByParticleVelocity, "multiplyDragByParticleVelocity");
        transfer.Align();
        TransferClamped(transfer, dampen, "dampen", 0.0f, 1.0f);
        TransferMinMaxCurveClamped(transfer, drag, "drag", 0.0f, 100000.0f);
    }

    // Limit, then drag, over [first, end) in whole groups of four; Update1
    // is the one-lane twin.  A particle that neither step changes keeps its
    // velocity bit for bit.
    void Update(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, const float dt[4]) const;
    void Update1(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, const float dt[4]) const;

    MinMaxCurve x, y, z, magnitude, drag;
    bool inWorldSpace = false;
    bool separateAxis = false;
    bool multiplyDragByParticleSize = true;
    bool multiplyDragByParticleVelocity = true;
    float dampen = 0.0f;
};
