// A texture's binding facts given to the shader property sheet as its
// texture queries.
#pragma once
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// Answers the property sheet's texture queries from a plain copy of the facts, without touching
// the texture itself. The owner fills facts before the sheet asks, and fills it again when the
// texture changes, since nothing here refreshes it. Default facts have texture ID 0 and so count
// as unusable. Multisampling is fixed at off with one sample.
class TextureBindingAnswers final : public ShaderTextureQueries
{
public:
    TextureBindingFacts facts;
    int32_t GetTextureID() const override { return facts.textureID; }
    int32_t GetCurrentTextureID() const override { return facts.currentTextureID; }
    int GetDeviceWidth() const override { return facts.deviceWidth; }
    int GetDeviceHeight() const override { return facts.deviceHeight; }
    int GetDataWidth() const override { return facts.dataWidth; }
    int GetDataHeight() const override { return facts.dataHeight; }
    int GetDimension() const override { return facts.dimension; }
    bool IsUnusable() const override { return facts.textureID == 0; }
    bool GetBindMultisampled() const override { return false; }
    int GetSampleCount() const override { return 1; }
    float GetTexelSizeX() const override { return facts.texelSizeX; }
    float GetTexelSizeY() const override { return facts.texelSizeY; }
    int GetEncodingMode() const override { return facts.usageMode; }
    int GetColorSpaceValue() const override { return facts.colorSpace; }
};
