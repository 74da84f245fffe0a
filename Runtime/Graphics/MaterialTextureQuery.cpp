// Materials hold their textures by instance id; the property sheet binds
// them through these answers, read from the texture when the sheet asks.
#include "Runtime/Graphics/TextureBindingAnswers.h"

#include "Runtime/GfxDevice/ShaderGlobals.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// The sheet reads the answers at once and keeps none of them: one record
// per thread serves every call.
const ShaderTextureQueries* AnswerMaterialTexture(int32_t textureInstanceID)
{
    thread_local TextureBindingAnswers s_Answers;
    s_Answers.facts = TextureBindingFacts();
    return GetTextureBindingFacts(textureInstanceID, s_Answers.facts) ? &s_Answers : nullptr;
}
// Compute kernels are given device texture ids.
const ShaderTextureQueries* AnswerComputeTexture(TextureID texture)
{
    thread_local TextureBindingAnswers s_Answers;
    s_Answers.facts = TextureBindingFacts();
    return GetTextureBindingFactsOfDeviceID(texture.m_ID, s_Answers.facts) ? &s_Answers : nullptr;
}
// Render passes bind their input attachments by device texture id into the
// global properties, which every pass reads after the material's.
void BindGlobalTextureOfDeviceID(FastPropertyName name, TextureID texture)
{
    ShaderPropertySheet& sheet = GetGlobalShaderProperties();
    const ShaderTextureQueries* queries = texture.m_ID != 0 ? AnswerComputeTexture(texture) : nullptr;
    sheet.SetTexture(TexturePropertyNames(name), queries);
    if (queries == nullptr && texture.m_ID != 0)
        sheet.SetTextureIds(name, int32_t(texture.m_ID), kTexDim2D, 1);
}
}  // namespace

void InstallMaterialTextureQuery()
{
    SetMaterialTextureQuery(&AnswerMaterialTexture);
    SetComputeTextureQuery(&AnswerComputeTexture);
    SetGlobalShaderTextureSetter(&BindGlobalTextureOfDeviceID);
}
