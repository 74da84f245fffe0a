// The render settings' writes into the global shader state, kept apart from
// the texture headers (the property sheet names texture dimensions itself).
#pragma once
#include <cstdint>

// Built-in vectors go into the device's table (marked changed), other names
// into the global property sheet.
void RenderSettingsWriteGlobalVector(const char* name, float x, float y, float z, float w);
void RenderSettingsWriteGlobalFloat(const char* name, float value);
void RenderSettingsWriteGlobalTexture(const char* name, int32_t textureID, int32_t dimension);
// "zeruz_Ambient", the ambient colour the deferred paths hand their shaders:
// the current render settings' ambient colour in the project's colour space
// (alpha as it is); nothing without render settings.
void RenderSettingsWriteAmbient();
// Clears the three fog keywords, then enables the one of mode 1, 2 or 3.
void RenderSettingsSetFogKeywords(int mode);
// Whether the keyword is on in the global keyword set.
bool IsGlobalShaderKeywordEnabled(const char* name);
