// Colour over lifetime: the module, its gradient (by default white over the
// whole life) and the per-particle colour kernels the render colours run.
#pragma once
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleGradientKernels.h"

class ParticleSystemParticles;
struct ParticleScriptRecord;

class ColorModule : public ParticleSystemModule
{
public:
    explicit ColorModule(MemLabelId label) : gradient(label) { ColorModule::Reset(); }
    void Reset() override
    {
        enabled = false;
        gradient.Reset(kMinMaxGradientGradient);
    }
    static const char* GetTypeString() { return "ColorModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
    }

    // Multiplies the colours of particles [0, count) (the buffer padded to
    // a multiple of four) by the module colour at each particle's age.
    void Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t count) const;
    // One particle's colour as it is drawn now (its age from the record's
    // lifetimes), multiplied in place as c x (m + 1) / 256 rounded down;
    // answers the module colour m.
    ColorRGBA32 UpdateParticle(const ParticleScriptRecord& particle, ColorRGBA32& color) const;

    MinMaxGradient gradient;

    // The kernel of the given kind over particles [0, count) in groups of
    // four (UpdateKernel1: one at a time); tables are the gradient's
    // optimised pair, unused by the generic kernel.
    static void UpdateKernel(ColorKernelKind kind, const MinMaxGradient& gradient, const OptimizedGradient tables[2], const ParticleColorInput& particles,
                             ColorRGBA32* colors);
    static void UpdateKernel1(ColorKernelKind kind, const MinMaxGradient& gradient, const OptimizedGradient tables[2], const ParticleColorInput& particles,
                              ColorRGBA32* colors);
};
