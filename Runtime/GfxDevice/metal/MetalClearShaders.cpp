#include "Runtime/GfxDevice/metal/MetalClearShaders.h"

#include <cstring>

#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"

#include "MetalClearShaderSource.inc"

namespace
{
constexpr const char* kClearProgramName = "Hidden/InternalClearMetal";
constexpr int kPositionChannel = 0;
constexpr int kColorChannel = 3;

GpuProgramMetal* MakeClearProgram(int kind, const char* entry)
{
    GpuProgramMetal* program = new GpuProgramMetal();
    if (!program->CreateFromSource(kind, kMetalClearShaderSource, std::strlen(kMetalClearShaderSource), entry))
    {
        delete program;
        return nullptr;
    }
    program->SetName(kClearProgramName);
    return program;
}
} // namespace

const char* GetMetalClearShaderSource()
{
    return kMetalClearShaderSource;
}

bool MetalClearShaders::Create(GfxDeviceMetal&)
{
    if (m_VertexProgram == nullptr)
        m_VertexProgram = MakeClearProgram(GpuProgramMetal::kKindVertex, "mtlClearVertexShader");
    if (m_FragmentProgram == nullptr)
        m_FragmentProgram = MakeClearProgram(GpuProgramMetal::kKindFragment, "mtlClearFragmentShader");
    if (m_VertexParameters == nullptr)
    {
        m_VertexParameters = new GpuProgramParameterTable();
        ConstantBufferParam globals;
        globals.nameId = FastPropertyName("VGlobals").index;
        globals.size = 128;
        globals.bindPoint = 0;
        globals.kind = kConstantBufferCheckedBuiltin;
        m_VertexParameters->constantBuffers.push_back(globals);
        m_VertexParameters->AddMatrixParam("zeruz_ObjectToWorld", 0, 0, 0, 4, 0, -1, nullptr);
        m_VertexParameters->AddMatrixParam("zeruz_MatrixVP", 64, 0, 0, 4, 0, -1, nullptr);
        m_VertexParameters->Finish();
    }
    if (m_FragmentParameters == nullptr)
    {
        m_FragmentParameters = new GpuProgramParameterTable();
        m_FragmentParameters->Finish();
    }
    if (m_VertexProgram != nullptr)
    {
        m_VertexProgram->channelMask = (1 << kPositionChannel) | (1 << kColorChannel);
        for (int& slot : m_VertexProgram->channelSlots)
            slot = -1;
        m_VertexProgram->channelSlots[kPositionChannel] = 0;
        m_VertexProgram->channelSlots[kColorChannel] = 3;
    }
    return m_VertexProgram != nullptr;
}

void MetalClearShaders::Destroy()
{
    delete m_VertexProgram;
    delete m_FragmentProgram;
    delete m_VertexParameters;
    delete m_FragmentParameters;
    m_VertexProgram = nullptr;
    m_FragmentProgram = nullptr;
    m_VertexParameters = nullptr;
    m_FragmentParameters = nullptr;
}
