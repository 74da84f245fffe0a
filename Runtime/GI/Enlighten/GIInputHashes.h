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
