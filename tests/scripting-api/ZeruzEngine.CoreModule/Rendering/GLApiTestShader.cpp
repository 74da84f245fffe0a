// The two-pass shader the Graphics blit test draws with.
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"

// Fills the parsed form completely before the two awake calls. The caller owns the returned shader
// and has to destroy it.
Object* MakeGLApiTwoPassShader()
{
    ::Shader* shader = static_cast<::Shader*>(Object::Produce(TypeOf<::Shader>(), TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    SerializedShader& form = *shader->GetParsedForm();
    form.m_Name = "Api/TwoPasses";
    SerializedSubShader sub;
    for (int p = 0; p < 2; ++p)
    {
        SerializedPass pass;
        // Bits 1 and 2 match the stage indices the loop below fills, so the mask is (1 << 1) | (1
        // << 2) = 6; change both together.
        pass.m_ProgramMask = (1u << 1) | (1u << 2);
        for (int stage = 1; stage <= 2; ++stage)
        {
            SerializedSubProgram program;
            program.m_GpuProgramType = stage == 1 ? 23 : 24;
            pass.m_Programs[stage].m_SubPrograms.push_back(program);
        }
        sub.m_Passes.push_back(pass);
    }
    form.m_SubShaders.push_back(sub);
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(0);
    return shader;
}
