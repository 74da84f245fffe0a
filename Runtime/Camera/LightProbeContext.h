// What one culling pass reads of the light probes: the ambient probe, the
// current asset's arrays and its flags, and the blend of a cell's probes at
// a position.  Filled on the main thread, read by render jobs.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Camera/LightProbes.h"

class LightmapSettings;

struct LightProbeSampleResult
{
    int32_t cell = -1;
    TetrahedronWeights weights;
    bool valid = false;
    int32_t singleProbe = -1;  // the probe an invalid result stands for
};

enum LightProbeKind
{
    kLightProbeBaked = 2,
    kLightProbeRealtime = 3,
    kLightProbeCombined = 4,
};

struct LightProbeContext
{
    SphericalHarmonicsL2 ambientProbe;
    float realtimeScale = 1.0f;
    const LightProbeData* data = nullptr;
    const std::vector<SphericalHarmonicsL2>* bakedCoefficients = nullptr;
    const std::vector<LightProbeOcclusion>* occlusion = nullptr;
    const std::vector<SphericalHarmonicsL2>* realtimeCoefficients = nullptr;
    uint8_t flags = 0;  // bit 0 probes present, bit 1 cells present

    // The probe references only when the settings' asset has probes.
    void Init(const LightmapSettings* settings, const SphericalHarmonicsL2& ambient);
    // False with cell -1 when there is nothing to walk; hint is the kept cell.
    bool GetTetrahedronWeights(const Vector3f& position, int32_t& hint, LightProbeSampleResult& result) const;
    void InterpolateSH(const LightProbeSampleResult& result, int kind, float out[27]) const;
    void InterpolateOcclusion(const LightProbeSampleResult& result, float out[4]) const;
    // How much of one light (by its baked light index) reaches the sample:
    // each probe's stored occlusion for that light, 1 where the probe does
    // not list it, blended by the weights; 1 for a negative index or
    // without occlusion data.
    float InterpolateLightOcclusion(const LightProbeSampleResult& result, int32_t lightIndex) const;
};

// The SH of a unit direction n: the sum over the 27 coefficients times the
// basis, per channel (the value a shader evaluates, without its constants).
void EvaluateProbeSH(const float sh[27], const Vector3f& n, float rgb[3]);
