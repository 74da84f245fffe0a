// The shaders and the sky material of the reflection probe GLES tests,
// packed from data/shaders by the project's own shader packer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/Graphics/CommandBuffer/ImageFilters.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/Shaders/GpuPrograms/ProgramCreationSupport.h"
#include "tools/shaderpacker/ShaderPacker.h"

Object* MakeSkyTestTexture(const uint8_t rgb[3]);

namespace
{
int ProbeGlesRendererForReading() { return 11; }
} // namespace

// Packs a shader file, registers it with the mapper under its own name and
// appends it to owned.
Object* PackProbeTestShader(ScriptMapper& mapper, const char* file, const char* name, std::vector<Object*>& owned)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(PackShaderFile(std::string(std::getenv("ZERUZ_SOURCE_DIR")) + "/data/shaders/" + file, bytes, error)) << error;
    if (bytes.empty())
        return nullptr;
    SetRealGfxDeviceRendererQuery(&ProbeGlesRendererForReading);
    Shader* shader = programtest::NewShader();
    ReadObjectFromVector(*shader, bytes);
    SetRealGfxDeviceRendererQuery(nullptr);
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(0);
    owned.push_back(shader);
    mapper.AddShader(shader, name);
    return shader;
}

void SetProbeTestDefaultShader(Object* shader)
{
    Shader::SetDefaultRuntimeShader(shader != nullptr ? static_cast<Shader*>(shader)->GetShaderFormShader() : nullptr);
}

// The six-faced sky with one solid colour per face (+z, -z, +x, -x, +y, -y).
int32_t MakeProbeTestSky(Object* skyShader, const uint8_t colours[6][3], std::vector<Object*>& owned)
{
    static const char* const kFaces[6] = {"_FacePosZ", "_FaceNegZ", "_FacePosX", "_FaceNegX", "_FacePosY", "_FaceNegY"};
    Material* m = Material::CreateMaterial(static_cast<Shader*>(skyShader), 0);
    owned.push_back(m);
    m->SetColor(FastPropertyName("_Tint"), ColorRGBAf{1, 1, 1, 1});
    for (int face = 0; face < 6; ++face)
    {
        Object* t = MakeSkyTestTexture(colours[face]);
        owned.push_back(t);
        m->SetTexture(FastPropertyName(kFaces[face]), t->GetInstanceID());
    }
    return m->GetInstanceID();
}

// A mirror quad over the unit square of the current target, facing
// normal, drawn with a fresh material of the mirror shader.
bool DrawProbeTestMirror(Object* mirrorShader, const float normal[3], std::vector<Object*>& owned)
{
    Material* m = Material::CreateMaterial(static_cast<Shader*>(mirrorShader), 0);
    owned.push_back(m);
    if (m->SetPass(0, GetDefaultPassContext(), 0) == -1)
        return false;
    static const float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kImmediateQuads);
    for (const auto& c : kCorners)
    {
        device.ImmediateNormal(normal[0], normal[1], normal[2]);
        device.ImmediateVertex(c[0], c[1], 0.0f);
    }
    device.ImmediateEnd();
    return true;
}

void PrepareProbeTestShaders()
{
    SetGlobalMaximumShaderLOD(2147483647);
}

// The next test's device must not get this one's declarations, nor its
// copy-blit material (made on first use from this test's shader).
void ClearProbeTestVertexFormats()
{
    ClearStaticVertexFormats();
    if (Material* copy = ImageFilters::PeekBlitMaterial(kBlitCopy))
        DestroySingleObject(copy);
    ImageFilters::ForgetBlitMaterials();
}

