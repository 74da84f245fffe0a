// Trails: the module's settings, the recording and expiry of each
// particle's trail points in particle mode, and the trail-point lifetime
// the renderer asks for too.  Ribbon settings only serve the renderer.
#pragma once
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

struct Matrix4x4f;
class ParticleSystemParticles;

class TrailModule : public ParticleSystemModule
{
public:
    explicit TrailModule(MemLabelId label);
    void Reset() override;
    static const char* GetTypeString() { return "TrailModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        // A changed mode or space empties the trails at the next update.
        const int32_t oldMode = mode;
        const bool oldWorldSpace = worldSpace;
        TransferClamped(transfer, mode, "mode", 0, 1);
        TransferClamped(transfer, ratio, "ratio", 0.0f, 1.0f);
        TransferMinMaxCurveClamped(transfer, lifetime, "lifetime", 0.0f, 1.0f);
        TransferClamped(transfer, minVertexDistance, "minVertexDistance", 0.0f, kNoUpperBoundFloat);
        TransferClamped(transfer, textureMode, "textureMode", 0, 3);
        TransferClamped(transfer, ribbonCount, "ribbonCount", 1, kNoUpperBoundInt);
        TransferClamped(transfer, shadowBias, "shadowBias", 0.0f, kNoUpperBoundFloat);
        TransferBool(transfer, worldSpace, "worldSpace");
        TransferBool(transfer, dieWithParticles, "dieWithParticles");
        TransferBool(transfer, sizeAffectsWidth, "sizeAffectsWidth");
        TransferBool(transfer, sizeAffectsLifetime, "sizeAffectsLifetime");
        TransferBool(transfer, inheritParticleColor, "inheritParticleColor");
        TransferBool(transfer, generateLightingData, "generateLightingData");
        TransferBool(transfer, splitSubEmitterRibbons, "splitSubEmitterRibbons");
        TransferBool(transfer, attachRibbonsToTransform, "attachRibbonsToTransform");
        transfer.Align();
        transfer.Transfer(colorOverLifetime, "colorOverLifetime");
        TransferMinMaxCurveNonNegative(transfer, widthOverTrail, "widthOverTrail");
        transfer.Transfer(colorOverTrail, "colorOverTrail");
        if (mode != oldMode || worldSpace != oldWorldSpace)
            clearRequest = true;
    }

    // Records trail points for particles [first, end) after dt seconds of
    // trail time; toWorld (null: none) takes positions into world space.
    void Update(ParticleSystemParticles& ps, size_t first, size_t end, float dt, const Matrix4x4f* toWorld);
    // The trail-point lifetime of particle i in seconds.
    float GetTrailLifetime(const ParticleSystemParticles& ps, size_t i) const;
    // Whether particle i records a trail: its seed against the ratio.
    bool RecordsTrail(uint32_t randomSeed) const;

    int32_t mode;
    float ratio;
    MinMaxCurve lifetime;
    float minVertexDistance;
    int32_t textureMode;
    int32_t ribbonCount;
    float shadowBias;
    bool worldSpace;
    bool dieWithParticles;
    bool sizeAffectsWidth;
    bool sizeAffectsLifetime;
    bool inheritParticleColor;
    bool generateLightingData;
    bool splitSubEmitterRibbons;
    bool attachRibbonsToTransform;
    MinMaxGradient colorOverLifetime;
    MinMaxCurve widthOverTrail;
    MinMaxGradient colorOverTrail;
    bool clearRequest = false;
    float trailClock = 0.0f;
};
