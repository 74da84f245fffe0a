// Shared by the program creation and pass selection tests: a null device
// answering as a chosen renderer, shaders whose program blob is written by
// the shader packer's writers and read back as stored, and a Metal back-end
// hook whose programs fail or link by their code.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramCreation.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/shaderpacker/SubProgramBinaryWriter.h"

namespace programtest
{
class RendererDevice : public GfxDeviceNull
{
public:
    explicit RendererDevice(int renderer) { SetRendererKind(renderer, 1, 0); }
};

struct ShaderDeleter
{
    void operator()(Shader* s) const { DestroySingleObject(s); }
};
typedef std::unique_ptr<Shader, ShaderDeleter> ShaderPtr;

inline int& ReadRenderer()
{
    static int renderer = 4;
    return renderer;
}
inline int QueryReadRenderer()
{
    return ReadRenderer();
}

inline Shader* NewShader()
{
    return static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A stored shader named name whose one program blob, for the platform of
// the renderer, holds the pieces; read back as the renderer would.
inline ShaderPtr StoredShader(const char* name, const std::vector<std::vector<uint8_t>>& pieces, int renderer)
{
    ShaderPtr writer(NewShader());
    writer->SetName(name);
    writer->GetParsedForm()->m_Name = name;
    const ShaderProgramBlobs blobs =
        PackProgramEntries({{GetShaderCompilerPlatformForRenderer(renderer), WriteProgramBlob(pieces)}});
    writer->SetProgramBlobsForWriting(&blobs);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*writer, bytes);
    writer->SetProgramBlobsForWriting(nullptr);

    ReadRenderer() = renderer;
    SetRealGfxDeviceRendererQuery(&QueryReadRenderer);
    ShaderPtr shader(NewShader());
    ReadObjectFromVector(*shader, bytes);
    SetRealGfxDeviceRendererQuery(nullptr);
    return shader;
}

// Metal programs: code starting "bad" cannot run, "linked" serves both stages.
inline int& MetalCreations()
{
    static int count = 0;
    return count;
}
inline GpuProgram* TestMetalBackEnd(int type, const void* code, size_t size, GpuProgramCreationParams&)
{
    ++MetalCreations();
    GpuProgram* program = new GpuProgram();
    program->stage = type == 23 ? kGpuProgramStageVertex : kGpuProgramStageFragment;
    program->level = 2;
    const std::string text(static_cast<const char*>(code), size);
    if (text.rfind("bad", 0) == 0)
        program->notSupported = true;
    if (text.rfind("linked", 0) == 0)
        program->stage = kGpuProgramStageLinked;
    return program;
}

// Installs a device of the renderer as the real and main-thread device and
// the Metal hook; restores the capabilities it changes.
class ProgramTest : public testing::Test
{
protected:
    explicit ProgramTest(int renderer = 16) : m_Device(renderer) {}
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        SetGpuProgramFactoryMetal(&TestMetalBackEnd);
        MetalCreations() = 0;
    }
    void TearDown() override
    {
        SetGpuProgramFactoryMetal(nullptr);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    RendererDevice m_Device;
    GraphicsCaps m_SavedCaps;
};
}  // namespace programtest
