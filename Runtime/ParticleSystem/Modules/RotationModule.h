// Rotation over lifetime and rotation by speed: angular velocity from
// curves at the particle's normalised age, or at its speed mapped into 0..1
// by the speed range.  Neither integrates: the chunk pass clears the
// angular velocity, the modules add to it and the integration turns the
// particles.
#pragma once
#include <cstddef>

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"

class ParticleSystemParticles;

class RotationModule : public ParticleSystemModule
{
public:
    explicit RotationModule(MemLabelId label);
    void Reset() override;
    static const char* GetTypeString() { return "RotationModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferMinMaxCurve(transfer, x, "x");
        TransferMinMaxCurve(transfer, y, "y");
        TransferMinMaxCurve(transfer, curve, "curve");
        TransferBool(transfer, separateAxes, "separateAxes");
        transfer.Align();
    }

    // angular velocity += sign * v(t) over [first, end) in whole groups of
    // four; Update1 is the one-lane twin.
    void Update(ParticleSystemParticles& ps, float randomizeRotationDirection, size_t first, size_t end) const;
    void Update1(ParticleSystemParticles& ps, float randomizeRotationDirection, size_t first, size_t end) const;
    // rotation += L * sign * (integral of v over the age) for particles
    // [first, count), all just emitted with elapsed ages.
    void IntegrateAge(ParticleSystemParticles& ps, float randomizeRotationDirection, size_t first = 0) const;

    // Axis 0, 1, 2 (x, y, z): x and y only with separate axes.
    const MinMaxCurve& AxisCurve(int axis) const { return axis == 0 ? x : (axis == 1 ? y : curve); }

    MinMaxCurve x, y, curve;
    bool separateAxes = false;
};

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    explicit RotationBySpeedModule(MemLabelId label);
    void Reset() override;
    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferMinMaxCurve(transfer, x, "x");
        TransferMinMaxCurve(transfer, y, "y");
        TransferMinMaxCurve(transfer, curve, "curve");
        TransferBool(transfer, separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(range, "range", kTransferAsArrayEntryFlag);
        range.Clamp();
    }

    void Update(ParticleSystemParticles& ps, float randomizeRotationDirection, size_t first, size_t end) const;
    void Update1(ParticleSystemParticles& ps, float randomizeRotationDirection, size_t first, size_t end) const;

    const MinMaxCurve& AxisCurve(int axis) const { return axis == 0 ? x : (axis == 1 ? y : curve); }

    MinMaxCurve x, y, curve;
    bool separateAxes = false;
    ParticleSpeedRange range;
};
