// Fuzz target over the stored shader: the first input byte picks the path
// for the rest: 0 one binary sub-program block, 1 a shader read streamed,
// 2 a shader read by name against its own type tree, 3 the shader name
// registry read streamed and asked for every name it holds.  A shader read
// goes on to hand out every program piece and parse it as a block.
// References all resolve to nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/StoredValueConversions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
bool Quiet(const LogEntry&) { return false; }
bool QuietConsole(int, const char*, va_list) { return true; }
void NoFileID(int32_t, int32_t& fileID, int64_t& pathID) { fileID = 0, pathID = 0; }
int32_t NoInstanceID(int32_t, int64_t) { return 0; }
const PersistentReferenceHooks s_Hooks{&NoFileID, &NoInstanceID};
int GLES3() { return 11; }
TypeTree* s_Tree = nullptr;

void Setup()
{
    SetLogEntryCallback(Quiet);
    SetConsolePrintCallback(QuietConsole);
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterShaderClass();
    RegisterScriptMapperClass();
    InitializeObjectModel();
    RegisterStoredValueConversions();
    SetPersistentReferenceHooks(&s_Hooks);
    SetRealGfxDeviceRendererQuery(&GLES3);
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    s_Tree = new TypeTree();
    GenerateTypeTree(*shader, *s_Tree, 0);
    DestroySingleObject(shader);
}

void ParseBlock(const uint8_t* data, size_t size)
{
    size_t codeOffset = 0;
    std::unique_ptr<SerializedSubProgram> sub(CreateSubProgramFromBinaryData(data, data + size, codeOffset));
    PeekBinaryProgramType(data, data + size);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (Setup(), true);
    (void)ready;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 4;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    if (mode == 3)
    {
        ScriptMapper* mapper = static_cast<ScriptMapper*>(
            Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
        ReadObjectFromVector(*mapper, bytes, kReadWriteFromSerializedFile);
        for (const auto& pair : mapper->GetObjectToName())
            mapper->FindShader(pair.second);
        DestroySingleObject(mapper);
        return 0;
    }
    if (mode == 0)
    {
        ParseBlock(bytes.data(), bytes.size());
        return 0;
    }
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mode == 1)
        ReadObjectFromVector(*shader, bytes, kReadWriteFromSerializedFile);
    else
    {
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(kReadWriteFromSerializedFile, kMemBaseObject);
        reader.Init(s_Tree->Root(), cache, 0, bytes.size());
        shader->VirtualRedirectTransfer(reader);
    }
    const uint8_t* piece = nullptr;
    uint32_t length = 0;
    for (uint32_t k = 0; k < 64 && shader->GetCompiledProgramPiece(k, piece, length); ++k)
        ParseBlock(piece, length);
    DestroySingleObject(shader);
    return 0;
}
