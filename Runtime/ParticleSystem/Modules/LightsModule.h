// Particle lights: the settings that give a share of the particles a copy
// of a template light each, the light's colour, range and intensity taken
// from the particle and from two curves over its life.
#pragma once
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

extern const char kLightTemplateTypeName[];

class LightsModule : public ParticleSystemModule
{
public:
    explicit LightsModule(MemLabelId label);
    // Leaves the template reference as it is.
    void Reset() override;
    static const char* GetTypeString() { return "LightsModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ParticleModuleReference<kLightTemplateTypeName> light;
    // Share of new particles that carry a light, [0, 1].
    float ratio = 0.0f;
    // The share drawn per particle, or spread regularly.
    bool randomDistribution = true;
    // The particle's colour is the light's; its size multiplies the range;
    // its alpha multiplies the intensity.
    bool color = true;
    bool range = true;
    bool intensity = true;
    // Multipliers over the particle's normalized age.
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    // How many of the module's lights one camera examines; no upper bound.
    int32_t maxLights = 20;
};
