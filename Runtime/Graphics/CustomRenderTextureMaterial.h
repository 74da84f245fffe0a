// The material calls of custom render textures, kept apart because the
// material headers and the texture headers each declare the texture
// dimension type.
#pragma once
#include <cstdint>

#include "Runtime/Shaders/FastPropertyName.h"

class Material;
struct ColorRGBAf;
struct ShaderVector4f;

// A material of the shader of that name (none when it is not loaded).
Material* CreateCustomRenderTextureResourceMaterial(const char* shaderName, uint32_t hideFlags);
void DestroyCustomRenderTextureMaterial(Material* material);
// The material's instance id (0 for none), and the live material of an id
// (null once it was destroyed, by whoever destroyed it).
int32_t GetCustomRenderTextureMaterialID(const Material* material);
Material* FindCustomRenderTextureMaterial(int32_t instanceID);
void SetCustomRenderTextureVector(Material& material, FastPropertyName name, const ShaderVector4f& value);
void SetCustomRenderTextureVectorArray(Material& material, FastPropertyName name, const ShaderVector4f* values, int count);
void SetCustomRenderTextureFloatArray(Material& material, FastPropertyName name, const float* values, int count);
void SetCustomRenderTextureColor(Material& material, FastPropertyName name, const ColorRGBAf& color);
void SetCustomRenderTextureTexture(Material& material, FastPropertyName name, int32_t textureInstanceID);
// Makes the pass current on the device; false when the material has no such pass.
bool SetCustomRenderTexturePass(Material& material, int pass);
// The material's CRC over its shader and property values.
uint32_t ComputeCustomRenderTextureMaterialCRC(const Material& material);
// Whether any texture property of the material holds that texture.
bool CustomRenderTextureMaterialReads(const Material& material, int32_t textureInstanceID);
