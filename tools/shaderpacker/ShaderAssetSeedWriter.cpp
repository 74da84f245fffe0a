// Writes the seeds of the shader-asset fuzz target into the given folder:
// binary sub-program blocks, a shader with program entries for two
// platforms, each for the streamed and the by-name read, and a shader name
// registry; with ZERUZ_SOURCE_DIR set, also the engine's shaders packed from
// data/shaders.  The first byte of a seed picks what the target does with
// the rest.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "tools/shaderpacker/ShaderPacker.h"
#include "tools/shaderpacker/SubProgramBinaryWriter.h"

namespace
{
// Fills a sub-program with an entry for each kind of parameter table used here, and adds a vector
// parameter both before and after a constant buffer exists. The keyword is what tells the vertex
// and fragment samples apart.
SerializedSubProgram MakeSubProgram(const char* keyword, int32_t programType)
{
    SerializedSubProgram sub;
    sub.m_GpuProgramType = programType;
    sub.m_KeywordSet.Enable(CreateShaderKeyword(keyword));
    sub.m_Channels.Bind(0, 0);
    sub.m_Channels.Bind(3, 1);
    sub.AddVectorParam("_Global", 0, 0, 0, 4);
    sub.AddConstantBuffer("ZeruzPerMaterial", 48);
    sub.AddVectorParam("_Color", 0, 0, 0, 4);
    sub.AddMatrixParam("_Matrix", 16, 0, 0, 4);
    sub.AddStructParam("Light", 80, 2, 16);
    sub.AddVectorParam("Light.color", 0, 0, 0, 4);
    sub.AddTextureParam("_MainTex", 0, 0, false, 2);
    sub.AddConstantBufferBinding("ZeruzPerMaterial", 0);
    sub.AddBufferParam("_Buffer", 1);
    sub.AddUAVParam("_Out", 2, 3);
    sub.AddSamplerParam(0x11, 0);
    return sub;
}

// Writes the mode byte, then the payload. Modes used in main are 0 for a sub-program block, 1 and
// 2 for a shader read streamed or by name, and 3 for the registry.
bool Save(const std::string& dir, const char* name, uint8_t mode, const std::vector<uint8_t>& bytes)
{
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    std::fputc(mode, f);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close is evaluated first, so the file is closed after a short write too, and an error
    // while flushing counts as a failure.
    return std::fclose(f) == 0 && ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // The types that Object::Produce is asked for below are registered here, so this startup has
    // to stay ahead of them.
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterShaderClass();
    RegisterScriptMapperClass();
    InitializeObjectModel();

    const std::vector<uint8_t> code = {'v', 'o', 'i', 'd', ' ', 'm', 'a', 'i', 'n', '(', ')', '{', '}'};
    const std::vector<uint8_t> vertex = WriteSubProgramBinaryData(MakeSubProgram("FOG_EXP", 4), code);
    const std::vector<uint8_t> fragment = WriteSubProgramBinaryData(MakeSubProgram("SPOT", 4), code);
    // A failed save does not end the run: ok stays false, later saves are skipped through the &&
    // chains, and the exit code becomes 1.
    bool ok = Save(dir, "block-vertex", 0, vertex) && Save(dir, "block-fragment", 0, fragment);

    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    SerializedShader& form = *shader->GetParsedForm();
    form.m_Name = "Seed/Shader";
    form.m_SubShaders.resize(1);
    form.m_SubShaders[0].m_Passes.resize(1);
    SerializedPass& pass = form.m_SubShaders[0].m_Passes[0];
    // Bits 1 and 2 stand for the program slots 1 and 2 filled below, giving a mask of 6.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    pass.m_Programs[1].m_SubPrograms.push_back(MakeSubProgram("FOG_EXP", 4));
    // The index is the position in the list given to WriteProgramBlob: vertex is 0 and fragment is
    // 1, so a change of order there must be repeated here.
    pass.m_Programs[1].m_SubPrograms.back().m_BlobIndex = 0;
    pass.m_Programs[2].m_SubPrograms.push_back(MakeSubProgram("SPOT", 4));
    pass.m_Programs[2].m_SubPrograms.back().m_BlobIndex = 1;
    pass.m_Tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("ALWAYS");
    const std::vector<uint8_t> blob = WriteProgramBlob({vertex, fragment});
    // Both platform entries carry the same blob, so the indices above fit either one.
    const ShaderProgramBlobs entries = PackProgramEntries({{14, blob}, {9, blob}});
    shader->SetProgramBlobsForWriting(&entries);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*shader, bytes);
    // One serialized image serves both seeds; just the leading mode byte differs.
    ok = ok && Save(dir, "shader-streamed", 1, bytes) && Save(dir, "shader-by-name", 2, bytes);
    // The shader was given the address of a local object, so the pointer is taken back once the
    // bytes are written.
    shader->SetProgramBlobsForWriting(nullptr);

    // The shader name registry with two names, one of them an old one.
    ScriptMapper* mapper = static_cast<ScriptMapper*>(
        Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The registry is handed the live shader, which is why the mapper is destroyed before the
    // shader further down.
    mapper->AddShader(shader, "Legacy Shaders/Diffuse");
    std::vector<uint8_t> registry;
    WriteObjectToVector(*mapper, registry);
    ok = ok && Save(dir, "registry-streamed", 3, registry);
    DestroySingleObject(mapper);
    DestroySingleObject(shader);

    // The engine's own shaders, packed from their GLSL.
    if (const char* source = std::getenv("ZERUZ_SOURCE_DIR"))
    {
        for (const char* name : {"Internal-ErrorShader", "Internal-Clear", "Internal-Colored"})
        {
            std::vector<uint8_t> packed;
            std::string error;
            // A shader that cannot be packed is reported and the loop goes on, so one run shows
            // the errors of all three.
            if (!PackShaderFile(std::string(source) + "/data/shaders/" + name + ".shader", packed, error))
            {
                std::fprintf(stderr, "%s\n", error.c_str());
                ok = false;
                continue;
            }
            // Once ok is false nothing more is written, though the remaining shaders are still
            // packed and their errors printed.
            ok = ok && Save(dir, (std::string(name) + "-streamed").c_str(), 1, packed) &&
                 Save(dir, (std::string(name) + "-by-name").c_str(), 2, packed);
        }
    }
    // Comes after both objects made above have been destroyed.
    ShutdownObjectModel();
    return ok ? 0 : 1;
}
