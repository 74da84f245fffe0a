// Colour over lifetime: the module and its per-particle colour kernels.  The
// module's settings arrive with its own serialized form; here it carries the
// base field and the kernels the render-data pass runs.
#pragma once
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleGradientKernels.h"

class ColorModule : public ParticleSystemModule
{
public:
    explicit ColorModule(MemLabelId) { ColorModule::Reset(); }
    void Reset() override { enabled = false; }
    static const char* GetTypeString() { return "ColorModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { ParticleSystemModule::Transfer(transfer); }

    // The kernel of the given kind over particles [0, count) in groups of
    // four (UpdateKernel1: one at a time); tables are the gradient's
    // optimised pair, unused by the generic kernel.
    static void UpdateKernel(ColorKernelKind kind, const MinMaxGradient& gradient, const OptimizedGradient tables[2], const ParticleColorInput& particles,
                             ColorRGBA32* colors);
    static void UpdateKernel1(ColorKernelKind kind, const MinMaxGradient& gradient, const OptimizedGradient tables[2], const ParticleColorInput& particles,
                              ColorRGBA32* colors);
};
