// Materials hold their textures by instance id; the property sheet binds
// them through these answers, read from the texture when the sheet asks.
#include "Runtime/Graphics/TextureBindingFacts.h"

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
class MaterialTextureAnswers final : public ShaderTextureQueries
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

// The sheet reads the answers at once and keeps none of them: one record
// per thread serves every call.
const ShaderTextureQueries* AnswerMaterialTexture(int32_t textureInstanceID)
{
    thread_local MaterialTextureAnswers s_Answers;
    s_Answers.facts = TextureBindingFacts();
    return GetTextureBindingFacts(textureInstanceID, s_Answers.facts) ? &s_Answers : nullptr;
}
}  // namespace

void InstallMaterialTextureQuery() { SetMaterialTextureQuery(&AnswerMaterialTexture); }
