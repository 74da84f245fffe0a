// The shadow keywords of the render loop's pass context, the receiver values
// of cascaded shadows, whether the device and quality level allow shadows,
// and the screen-space collection's choices that need no draw: its filter
// pass and its once-only warning when the setting is off.
#pragma once
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

class ShaderKeywordSet;
struct BuiltinValueStore;

// Clears "SHADOWS_SOFT" and "SHADOWS_SPLIT_SPHERES" and sets them as the
// light asks; then exactly one of "SHADOWS_SCREEN" (screen space),
// "SHADOWS_CUBE" (point light) or "SHADOWS_DEPTH".
void SetLightShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, int shadowProjection, bool screenSpace, bool softAllowed);
void ClearShadowKeywords(ShaderKeywordSet& keywords);
// World-to-shadow of cascades 1-3, split distances, split spheres and
// cascade scales into the built-ins; "SHADOWS_SINGLE_CASCADE" with one
// cascade.
void SetCascadedShadowReceiverParams(const Matrix4x4f cascadeMatrices[4], int cascadeCount, const float splitDistances[5], const float splitSpheres[4][4],
                                     ShaderKeywordSet& keywords, BuiltinValueStore& builtins);

struct ShadowDeviceSupport
{
    bool depthTextures = true;
    bool shadowMaps = true;
    bool shadowSamplers = true;
    bool restricted = false;  // the device's shadow restriction flag
    bool softFilter = true;   // the screen-space soft filter is available
};
ShadowDeviceSupport GetShadowDeviceSupport();
bool ShadowsAvailable(const ShadowDeviceSupport& device, int qualityShadows, float shadowDistance, bool requireDistance);
bool ScreenSpaceShadowsSupported(const ShadowDeviceSupport& device);
bool SoftShadowsAllowed(const ShadowDeviceSupport& device, int qualityShadows, float shadowDistance);

// The collection pass's filter: the name of the "ShadowmapFilter" tag value
// wanted first and the one to fall back to (null: pass 0).
struct ScreenSpaceShadowFilter
{
    const char* wanted = nullptr;
    const char* fallback = nullptr;
};
ScreenSpaceShadowFilter ChooseScreenSpaceShadowFilter(bool soft, bool explicitNonAffineProjection);
// True when a projection is not affine: its bottom row is not (0, 0, 0, 1).
bool IsProjectionNonAffine(const Matrix4x4f& projection);

// The setting's mode 0 turns the collection off: warns once per process and
// answers false.
bool CheckScreenSpaceShadowsEnabled(int settingMode, bool haveMaterial);
// Forgets that the warning was given, for a check that counts it from a
// known start within the same process.
void ForgetScreenSpaceShadowsWarning();
