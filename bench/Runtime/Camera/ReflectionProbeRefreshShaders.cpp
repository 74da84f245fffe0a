// The shaders and sky material of the probe refresh benchmark, packed from
// data/shaders (kept apart: material headers clash with texture headers).
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/shaderpacker/ShaderPacker.h"

// Packs shader sources into bytes, reads them back as live shader objects registered by name, and
// builds a sky material with six coloured faces. Every object made here is also appended to the
// caller's owned list. A shader has to be packed before it can become the default or carry the
// sky.
Object* MakeSkyTestTexture(const uint8_t rgb[3]);

namespace
{
int ProbeBenchRenderer() { return 11; }
} // namespace

Object* PackProbeBenchShader(ScriptMapper& mapper, const char* file, const char* name, std::vector<Object*>& owned)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!PackShaderFile(std::string(ZERUZ_BENCH_SOURCE_DIR) + "/data/shaders/" + file, bytes, error))
    {
        std::fprintf(stderr, "%s: %s\n", file, error.c_str());
        return nullptr;
    }
    // The query answers with the number the device is created with, and is installed just for the
    // time the shader is read from its bytes.
    SetRealGfxDeviceRendererQuery(&ProbeBenchRenderer);
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectFromVector(*shader, bytes);
    SetRealGfxDeviceRendererQuery(nullptr);
    // The object is produced and read by hand, so both awake steps are called by hand too, before
    // the shader is registered.
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(0);
    owned.push_back(shader);
    mapper.AddShader(shader, name);
    return shader;
}

void SetProbeBenchDefaultShader(Object* shader)
{
    // A null shader clears the default instead of being dereferenced.
    Shader::SetDefaultRuntimeShader(shader != nullptr ? static_cast<Shader*>(shader)->GetShaderFormShader() : nullptr);
    // The largest 32-bit int, so no shader's LOD lies above the limit.
    SetGlobalMaximumShaderLOD(2147483647);
}

int32_t MakeProbeBenchSky(Object* skyShader, std::vector<Object*>& owned)
{
    // Names and colours pair up by index, so _FaceNegZ gets {40, 200, 40}; the six colours differ,
    // which tells the faces apart.
    static const char* const kFaces[6] = {"_FacePosZ", "_FaceNegZ", "_FacePosX", "_FaceNegX", "_FacePosY", "_FaceNegY"};
    static const uint8_t kColours[6][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}, {40, 200, 200}, {200, 40, 200}};
    Material* m = Material::CreateMaterial(static_cast<Shader*>(skyShader), 0);
    owned.push_back(m);
    m->SetColor(FastPropertyName("_Tint"), ColorRGBAf{1, 1, 1, 1});
    for (int face = 0; face < 6; ++face)
    {
        Object* t = MakeSkyTestTexture(kColours[face]);
        owned.push_back(t);
        m->SetTexture(FastPropertyName(kFaces[face]), t->GetInstanceID());
    }
    return m->GetInstanceID();
}
