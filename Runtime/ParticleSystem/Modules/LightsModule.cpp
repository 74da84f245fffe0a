#include "Runtime/ParticleSystem/Modules/LightsModule.h"

#include "Runtime/Serialize/TransferImplementation.h"

const char kLightTemplateTypeName[] = "PPtr<Light>";

LightsModule::LightsModule(MemLabelId label) : rangeCurve(label), intensityCurve(label)
{
    LightsModule::Reset();
}

void LightsModule::Reset()
{
    enabled = false;
    ratio = 0.0f;
    randomDistribution = true;
    color = true;
    range = true;
    intensity = true;
    rangeCurve.Reset(kMinMaxCurveConstant, 1.0f);
    intensityCurve.Reset(kMinMaxCurveConstant, 1.0f);
    maxLights = 20;
}

template<class TransferFunction>
void LightsModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    TransferClamped(transfer, ratio, "ratio", 0.0f, 1.0f);
    transfer.Transfer(light, "light");
    // The four flags are packed without alignment after them.
    TransferBool(transfer, randomDistribution, "randomDistribution");
    TransferBool(transfer, color, "color");
    TransferBool(transfer, range, "range");
    TransferBool(transfer, intensity, "intensity");
    TransferMinMaxCurveNonNegative(transfer, rangeCurve, "rangeCurve");
    TransferMinMaxCurveNonNegative(transfer, intensityCurve, "intensityCurve");
    TransferClamped(transfer, maxLights, "maxLights", int32_t(0), kNoUpperBoundInt);
}
ZERUZ_INSTANTIATE_TRANSFER(LightsModule)
