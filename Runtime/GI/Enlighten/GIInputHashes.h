// What the solver is told about the scene's lights, keyed by hashes of
// their GI-relevant properties: a light whose position, orientation, colour
// or kind changes leaves the solver under its old key and comes back under
// a new one.
#pragma once
#include <cstdint>

#include "Runtime/GI/Enlighten/SortedKeyArray.h"
#include "Runtime/Serialize/SerializedTypes.h"

// Each float becomes trunc(x * 1000 + 0.5) as a 32-bit integer, then a
// fresh 128-bit hash of those integers.
Hash128 HashQuantizedMatrix(const float matrix[16]);
Hash128 HashQuantizedVector3(const float vector[3]);

// Light types as the engine stores them.
enum GILightType : int32_t
{
    kGILightSpot = 0,
    kGILightDirectional = 1,
    kGILightPoint = 2,
    kGILightRectangle = 3,
    kGILightDisc = 4,
};

// One engine light as the light input reads it.
struct GILightInput
{
    int32_t instanceID = 0;
    int32_t type = kGILightPoint;
    float localToWorld[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    float colour[4] = { 1, 1, 1, 1 };     // the light's colour
    float renderColour[4] = { 1, 1, 1, 1 };  // its rendering (final) colour
    float intensity = 1.0f;
    float range = 10.0f;
    float areaRange = 0.0f;
    float spotAngle = 30.0f;  // degrees
    float bounceIntensity = 1.0f;
    int32_t shadowType = 0;
    float colorTemperature = 6570.0f;
    int32_t bakeType = 4;  // effective: 4 realtime
    int32_t mixedLightingMode = 0;
    bool linearIntensity = false;
    bool useColorTemperature = false;
};

struct GILightRecord
{
    GIKey key;
    int32_t instanceID = 0;
    int32_t type = 0;
    float position[3] = {};
    float direction[3] = {};
    float colour[4] = {};
    float range = 0.0f;
    float spotAngle = 0.0f;       // radians
    float innerSpotAngle = 0.0f;  // radians
};

GIKey ComputeLightGuid(const GILightInput& light);
GILightRecord MakeLightRecord(const GILightInput& light);

// S continued with A's 16 bytes, then with B's.
Hash128 AppendHashes(const Hash128& seed, const Hash128& a, const Hash128& b);

// What a material hash reads beyond the material: the texture sampling
// settings of a texture reference ({wrap U, wrap V, wrap W, filter}; false
// when the reference names no texture), the active colour space and the
// scene's albedo boost.
struct GIMaterialHashContext
{
    bool (*textureSampling)(int32_t textureReference, int32_t out[4], void* user) = nullptr;
    void* user = nullptr;
    int32_t activeColorSpace = 0;
    float albedoBoost = 1.0f;
};

// One entry per saved property (sorted, so the order they were added in
// does not count), then the lightmap flags, keywords, colour space and
// boost; a texture counts by its sampling settings, not its contents.
// Null: (0, 0).
Hash128 ComputeMaterialHash(const class Material* material, const GIMaterialHashContext& context);
// The skybox material's hash with the sun's direction (forward (0, 0, -1)
// without a sun).
Hash128 ComputeSkyboxHash(const class Material* skybox, const float sunDirection[3], const GIMaterialHashContext& context);
Hash128 ComputeSkyboxEnvironmentHash(const Hash128& skyboxHash, float ambientIntensity);

// The render settings' ambient source, as the environment input reads it.
struct GIAmbientSource
{
    int mode = 3;  // 0 skybox, 1 gradient, other values flat
    float sky[4] = {};
    float equator[4] = {};
    float ground[4] = {};
    float intensity = 1.0f;
    bool hasSkybox = false;
};

// The environment's hash from the ambient source: the skybox environment
// hash in mode 0 with a skybox (skyboxEnvironmentHash), the three linearised
// gradient colours in mode 1, else the linearised sky colour unless it is
// black; then the mode and a constant.
Hash128 ComputeEnvironmentHash(const GIAmbientSource& source, const Hash128* skyboxEnvironmentHash);
