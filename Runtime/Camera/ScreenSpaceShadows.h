// The screen-space shadow mask of a directional light with cascaded shadows:
// after its shadow map is drawn, a full-screen quad with the graphics
// settings' screen-space shadow shader rebuilds each pixel's position from
// the camera depth texture, finds it in its cascade and writes how much of
// the light reaches it.  Lit passes then read the mask instead of the map.
// Main thread only.
#pragma once
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

class Camera;
class RenderTexture;
class ShaderKeywordSet;
struct RenderNodeQueue;

struct ScreenSpaceShadowLight
{
    int32_t lightInstanceID = 0;
    int shadowType = 1;        // 1 hard, 2 soft
    int shadowProjection = 1;  // 1 stable fit
    int qualityShadows = 0;    // the current quality level's shadows
    float shadowDistance = 0.0f;
};

// Draws the mask for the camera from the light's shadow map (returned to
// the temporary pool unless the camera renders both eyes) and answers it,
// with "SHADOWS_SCREEN" set in the keywords; null when the setting turns the
// collection off (warned once) or no mask texture is to be had.
RenderTexture* RenderScreenSpaceShadows(Camera& camera, const ScreenSpaceShadowLight& light, RenderTexture* shadowMap, ShaderKeywordSet& keywords,
                                        RenderNodeQueue* nodes);
// Whether the setting names a shader and is on, with the device able to
// draw the mask.
bool ScreenSpaceShadowsEnabled();

// The four far-plane rays (camera space, z forward, length f along z) of
// the screen corners (0, 0), (1, 0), (1, 1), (0, 1) for a projection.
void ComputeScreenSpaceShadowRays(const Matrix4x4f& projection, float farDistance, float rays[4][3]);
