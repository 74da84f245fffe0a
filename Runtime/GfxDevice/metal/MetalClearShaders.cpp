/*
 * Clears the current render target by drawing a full-screen quad through the device, for any mix
 * of colour, depth and stencil. Create builds the two programs and their parameter tables, and
 * Destroy releases them. ClearWithQuad needs Create to have run: it saves the device state it is
 * about to change, binds its own programs and states, draws, then puts the saved state back. The
 * caller's drawing can therefore continue as if the quad had not been drawn.
 */
#include "Runtime/GfxDevice/metal/MetalClearShaders.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"

#include "MetalClearShaderSource.inc"

namespace
{
constexpr const char* kClearProgramName = "Hidden/InternalClearMetal";
constexpr int kPositionChannel = 0;
constexpr int kColorChannel = 3;

// Gives a named program owned by the caller, or null when the entry point yields no function; the
// half-made object is deleted, so a non-null result has its function.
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

// Builds just the pieces that are still null, so a repeated call keeps what exists and retries a
// program that failed earlier. The result reports on the vertex program alone.
bool MetalClearShaders::Create(GfxDeviceMetalBase&)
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
        // Two 4x4 float matrices of 64 bytes each: the first at offset 0, the second at 64, ending
        // at 128.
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
        // Bits 0 and 3 give a mask of 9. The slots of all other channels are set to -1 first, so
        // just these two have a slot.
        m_VertexProgram->channelMask = (1 << kPositionChannel) | (1 << kColorChannel);
        for (int& slot : m_VertexProgram->channelSlots)
            slot = -1;
        m_VertexProgram->channelSlots[kPositionChannel] = 0;
        m_VertexProgram->channelSlots[kColorChannel] = 3;
        // The table must be filled by now: its one buffer sits at bind point 0, so the vertex
        // streams start at buffer argument 1.
        m_VertexProgram->SetFirstVertexBufferIndex(MetalFirstVertexBufferIndex(*m_VertexParameters));
    }
    return m_VertexProgram != nullptr;
}

// Nulling the pointers makes a second call harmless and lets Create build everything again.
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

// Bit 1 of flags selects colour, 2 depth and 4 stencil. With flags 5 the write mask is 15, depth
// writes are off and the stencil state is enabled.
void MetalClearShaders::ClearWithQuad(GfxDeviceMetalBase& device, uint32_t flags, const GfxColor& color)
{
    if (m_VertexProgram == nullptr || m_VertexParameters == nullptr || m_FragmentParameters == nullptr)
        return;
    MetalCommandContext& context = device.GetCommandContext();
    const DeviceBlendState* blend = device.GetBlendState();
    const DeviceRasterState* raster = device.GetRasterState();
    const DeviceDepthState* depth = device.GetDepthState();
    const DeviceStencilState* stencil = device.GetStencilState();
    const int stencilRef = device.GetStencilRef();
    // Saved before the clear's own values are bound, so that the caller's constant buffers can be
    // brought back after the draw.
    MetalConstantBuffers::SavedVersions versions;
    context.GetConstantBuffers().SaveCurrent(versions);
    GpuProgram* savedPrograms[kGfxShaderStageCount] = {};
    GfxShaderStageParameters savedParameters;
    // Stage 0 is skipped and stays null. For the rest just the program and the parameter owner are
    // recorded, and the stage is then unbound.
    for (int stage = 1; stage < kGfxShaderStageCount; ++stage)
    {
        savedPrograms[stage] = context.GetStageProgram(stage);
        savedParameters.owners[stage] = context.GetStageParameters(stage);
        context.SetStage(stage, nullptr, nullptr);
    }

    // Stage 1 vertex, 2 fragment; their values in one buffer.
    dynamic_array<uint8_t> packed;
    GpuProgram* programs[kGfxShaderStageCount] = {};
    GfxShaderStageParameters parameters;
    const GpuProgramParameterTable* tables[3] = {nullptr, m_VertexParameters, m_FragmentParameters};
    size_t offsets[3] = {};
    programs[1] = m_VertexProgram;
    programs[2] = m_FragmentProgram;
    for (int stage = 1; stage <= 2; ++stage)
    {
        offsets[stage] = packed.size();
        tables[stage]->PackValues(nullptr, nullptr, packed, 0, nullptr, nullptr);
        parameters.owners[stage] = tables[stage];
        parameters.sizes[stage] = static_cast<uint32_t>(packed.size() - offsets[stage]);
    }
    // The block pointers wait for a second loop because packing the fragment values can grow the
    // array and move the bytes already packed for the vertex stage.
    for (int stage = 1; stage <= 2; ++stage)
        parameters.blocks[stage] = packed.data() + offsets[stage];
    device.SetShadersThreadable(programs, &parameters);

    GfxBlendState blendState;
    // With the colour bit clear, a zero mask keeps the quad from touching colour in every target.
    for (GfxBlendTargetState& target : blendState.rt)
    {
        target = GfxBlendTargetState();
        target.writeMask = (flags & 1) != 0 ? 15 : 0;
    }
    GfxDepthState depthState;
    depthState.depthFunc = 8;
    depthState.depthWrite = (flags & 2) != 0;
    GfxStencilState stencilState;
    if ((flags & 4) != 0)
    {
        stencilState.enabled = true;
        stencilState.frontPass = 1;
        stencilState.backPass = 1;
    }
    GfxRasterState rasterState;
    rasterState.cullMode = 0;
    device.SetBlendState(device.CreateBlendState(blendState));
    device.SetDepthState(device.CreateDepthState(depthState));
    device.SetStencilState(device.CreateStencilState(stencilState), 0);
    device.SetRasterState(device.CreateRasterState(rasterState));

    // In wireframe the quad would cover just its edges, so the mode is off during the draw.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    // Copies, because the full-screen matrices loaded next replace the device's own.
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    LoadFullScreenOrthoMatrices(device);

    device.ImmediateBegin(kImmediateQuads);
    // The colour is set ahead of the vertices so that it applies to all four, which go round the
    // unit square in order.
    device.ImmediateColor(color.r, color.g, color.b, color.a);
    device.ImmediateVertex(0, 0, -100);
    device.ImmediateVertex(0, 1, -100);
    device.ImmediateVertex(1, 1, -100);
    device.ImmediateVertex(1, 0, -100);
    device.ImmediateEnd();

    device.SetWireframe(wireframe);
    // The saved parameters carry owners but no packed values, so the buffer contents come back
    // through RestoreCurrent afterwards.
    device.SetShadersThreadable(savedPrograms, &savedParameters);
    context.GetConstantBuffers().RestoreCurrent(versions);
    device.SetBlendState(blend);
    device.SetDepthState(depth);
    device.SetStencilState(stencil, stencilRef);
    device.SetRasterState(raster);
    // The view resets the world matrix, so the world goes last.
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}
