// The small per-object lighting states the render loops keep while they
// draw: spherical harmonics, LOD fade, light-probe proxy volume, reflection
// probe pair and the negative-scale sign, each writing the device's
// built-in values only when its value changes; and the lighting snapshot a
// render loop takes once.
#pragma once
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/ShaderKeywords.h"

struct LightingSnapshot
{
    float ambientProbe[27] = {};
    float ambientVectors[7][4] = {};
    float realtimeProbeScale = 1.0f;
    // Light-probe data of the scene; null while no light probes exist.
    const void* probeSet = nullptr;
    const float* bakedCoefficients = nullptr;
    const void* occlusion = nullptr;
    const float* realtimeCoefficients = nullptr;
    uint8_t flags = 0;  // bit 0 probes present; bit 1 with a second array
};

void CaptureLightingSnapshot(LightingSnapshot& snapshot, const SphericalHarmonicsL2& ambientProbe, float realtimeProbeScale);

// "zeruz_WorldTransformParams".w = -1 for an odd negative scale, else 1.
void SetWorldTransformSign(BuiltinValueStore& store, bool oddNegativeScale);

// "zeruz_LODFade" = (|f|, min(floor(16 |f|), 15) / 16, 0, 0); the cross-fade
// keyword only for f > 0.
void SetDeviceLODFade(BuiltinValueStore& store, ShaderKeywordSet& keywords, float fade);
struct ObjectLODFadeState
{
    float last = 0.0f;
    void Begin(BuiltinValueStore& store);
    // False when f is equivalent to the last value and nothing was written.
    bool Set(BuiltinValueStore& store, ShaderKeywordSet& keywords, float fade);
};

struct ObjectSHState
{
    float current[7][4] = {};
    void Begin(BuiltinValueStore& store, ShaderKeywordSet& keywords);
    void Set(BuiltinValueStore& store, ShaderKeywordSet& keywords, const float vectors[7][4], bool enabled);
};

struct ProbeVolumeRecord
{
    Vector3f centre{0, 0, 0};
    Vector3f size{0, 0, 0};
    uint8_t flag = 0;
    float scale = 1.0f;
    Matrix4x4f worldToObject;
    int32_t textureID = 0;
    int32_t secondTextureID = 0;
};
struct ObjectProbeVolumeState
{
    int32_t lastVolume = -1;
    void Begin(BuiltinValueStore& store);
    void Set(BuiltinValueStore& store, const ProbeVolumeRecord& volume, int probeUsage, bool valid);
};

struct ReflectionProbeSlot
{
    float boxCentre[3] = {};
    float boxExtents[3] = {};
    int32_t textureID = 0;
    float hdr[4] = {};
    float position[4] = {};  // w: box projection
};
struct ReflectionProbePair
{
    ReflectionProbeSlot probe[2];
    float blend = 0.0f;
};
void WriteReflectionProbePair(BuiltinValueStore& store, const ReflectionProbePair& pair);
void BeginObjectReflectionProbes(BuiltinValueStore& store, ReflectionProbePair& pair);
