// Colour by speed: each particle's render colour is multiplied by the
// module's gradient at its speed mapped through the speed range.  The
// stored particle colours are never written.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"

class ParticleSystemParticles;

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    explicit ColorBySpeedModule(MemLabelId label) : gradient(label) { ColorBySpeedModule::Reset(); }
    void Reset() override
    {
        enabled = false;
        gradient.Reset(kMinMaxGradientGradient);
        range = ParticleSpeedRange();
    }
    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range");
        range.Clamp();
    }

    // Multiplies the colours of particles [0, count) (the buffer padded to a
    // multiple of four) by the module colour at each particle's speed.
    void ApplyToColors(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t count) const;
    // One particle's colour, for callers outside the render colours: the
    // exact speed and the gradient evaluated directly; c' = c (g + 1) >> 8.
    void ApplyToParticle(const Vector3f& velocity, const Vector3f& moduleVelocity, uint32_t randomSeed, ColorRGBA32& color) const;

    MinMaxGradient gradient;
    ParticleSpeedRange range;
};
