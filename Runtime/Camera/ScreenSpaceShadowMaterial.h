// The screen-space shadow collection's material side, apart from the render
// texture side: the two name texture kinds alike.  One process-wide
// material follows the graphics settings' screen-space shadow shader.
#pragma once
#include <cstdint>

class Material;
class ShaderKeywordSet;
struct Matrix4x4f;

// The setting's mode is not 0 and it names a shader.
bool ScreenSpaceShadowSettingOn();
// The material kept in step with the setting's shader, or null; mode gets
// the setting's mode.
Material* ScreenSpaceShadowMaterial(int* mode);
// The pass of the active subshader whose "ShadowmapFilter" tag has the
// value, or -1 (also for a null value).
int FindScreenSpaceShadowFilterPass(const Material& material, const char* value);
void SetScreenSpaceShadowMap(Material& material, int32_t textureInstanceID);
// The device projection's depth terms (z = a * depth + b), the far distance
// the rays reach and 1 for an orthographic projection.
void SetScreenSpaceShadowDepthParams(Material& material, float a, float b, float farDistance, float orthographic);
// The device projection's depth and w rows, for the passes serving projections
// set by hand.
void SetScreenSpaceShadowProjectionRows(Material& material, const Matrix4x4f& deviceProjection);
// Applies the pass with the keywords in force over the global values.
bool ApplyScreenSpaceShadowPass(Material& material, int pass, const ShaderKeywordSet& keywords);
// Forgets the process-wide collection material.
void CleanupScreenSpaceShadows();
