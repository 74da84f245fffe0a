// Size over lifetime and size by speed: the current size of a particle is
// its start size times a curve value at its normalised age, or at its speed
// mapped into 0..1 by the speed range.  Neither changes the start size.
#pragma once
#include <cstddef>

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleScriptRecord;

// The speed range of the by-speed modules: its two components 0 or more
// after every transfer.
struct ParticleSpeedRange
{
    float x = 0.0f, y = 1.0f;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
    void Clamp()
    {
        x = x > 0.0f ? x : 0.0f;
        y = y > 0.0f ? y : 0.0f;
    }
};

class SizeModule : public ParticleSystemModule
{
public:
    explicit SizeModule(MemLabelId label);
    void Reset() override;
    static const char* GetTypeString() { return "SizeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferMinMaxCurve(transfer, curve, "curve");
        TransferMinMaxCurve(transfer, y, "y");
        TransferMinMaxCurve(transfer, z, "z");
        TransferBool(transfer, separateAxes, "separateAxes");
        transfer.Align();
    }

    // Current sizes of [first, end) from the start sizes, in whole groups
    // of four; Update1 is the one-lane twin.
    void Update(ParticleSystemParticles& ps, size_t first, size_t end) const;
    void Update1(ParticleSystemParticles& ps, size_t first, size_t end) const;
    // One particle's sizes (three with allAxes, else the first) multiplied
    // in place; a zero start lifetime evaluates at t = 0.
    void UpdateParticle(const ParticleScriptRecord& particle, bool allAxes, float sizes[3]) const;

    const MinMaxCurve& AxisCurve(int axis) const { return !separateAxes || axis == 0 ? curve : (axis == 1 ? y : z); }

    MinMaxCurve curve, y, z;
    bool separateAxes = false;
};

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    explicit SizeBySpeedModule(MemLabelId label);
    void Reset() override;
    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferMinMaxCurve(transfer, curve, "curve");
        TransferMinMaxCurve(transfer, y, "y");
        TransferMinMaxCurve(transfer, z, "z");
        transfer.Transfer(range, "range", kTransferAsArrayEntryFlag);
        range.Clamp();
        TransferBool(transfer, separateAxes, "separateAxes");
        transfer.Align();
    }

    // From the current sizes when sizesWritten, else from the start sizes.
    void Update(ParticleSystemParticles& ps, size_t first, size_t end, bool sizesWritten) const;
    void Update1(ParticleSystemParticles& ps, size_t first, size_t end, bool sizesWritten) const;
    void UpdateParticle(const ParticleScriptRecord& particle, bool allAxes, float sizes[3]) const;

    const MinMaxCurve& AxisCurve(int axis) const { return !separateAxes || axis == 0 ? curve : (axis == 1 ? y : z); }

    MinMaxCurve curve, y, z;
    ParticleSpeedRange range;
    bool separateAxes = false;
};
