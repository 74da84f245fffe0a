// What binding a texture to a shader property needs to know of it, read
// without the texture classes' headers (their texture kinds clash with the
// shader property sheet's).
#pragma once
#include <cstdint>

struct TextureBindingFacts
{
    int32_t textureID = 0;
    int32_t currentTextureID = 0;
    int deviceWidth = 0, deviceHeight = 0, dataWidth = 0, dataHeight = 0;
    int dimension = 0;
    float texelSizeX = 1.0f, texelSizeY = 1.0f;
    int usageMode = 0;
    int colorSpace = 0;
    // Mip levels, and the global mip reduction of the texture settings.
    int mipCount = 1;
    int mipReduction = 0;
};

// False when the instance is no texture.
bool GetTextureBindingFacts(int32_t textureInstanceID, TextureBindingFacts& out);
// The same for the texture of a device texture id; false when none has it.
bool GetTextureBindingFactsOfDeviceID(uint32_t textureID, TextureBindingFacts& out);

// Lets materials bind their textures by instance id.
void InstallMaterialTextureQuery();
