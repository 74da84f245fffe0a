// Fuzz target over the stored compute shader: the first input byte picks
// a streamed read (even) or a read by name against the class's own type
// tree (odd); whatever was read is written out again and every kernel's
// lists are walked.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/StoredValueConversions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ComputeShader.h"

namespace
{
bool Quiet(const LogEntry&) { return false; }
bool QuietConsole(int, const char*, va_list) { return true; }
// Filled once by Setup and then read by every odd-mode input, so no run may change or free it.
TypeTree* s_Tree = nullptr;

ComputeShader* Produce()
{
    return static_cast<ComputeShader*>(Object::Produce(TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
}

void Setup()
{
    SetLogEntryCallback(Quiet);
    SetConsolePrintCallback(QuietConsole);
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterComputeShaderClass();
    InitializeObjectModel();
    RegisterStoredValueConversions();
    // A throwaway shader is enough here: the tree describes the fields of the class, not the data
    // of one object. It can only be produced after the registrations above.
    ComputeShader* shader = Produce();
    s_Tree = new TypeTree();
    GenerateTypeTree(*shader, *s_Tree, 0);
    DestroySingleObject(shader);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The initialiser of a function-local static runs on the first call only, so later inputs
    // reuse the registered types and the tree.
    static bool ready = (Setup(), true);
    (void)ready;
    // Without a first byte there is no mode to pick, and data + 1 would lie past data + size
    // below. A one-byte input goes on with an empty payload.
    if (size < 1)
        return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    ComputeShader* shader = Produce();
    if (data[0] % 2 == 0)
        ReadObjectFromVector(*shader, bytes, kReadWriteFromSerializedFile);
    else
    {
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(kReadWriteFromSerializedFile, kMemBaseObject);
        reader.Init(s_Tree->Root(), cache, 0, bytes.size());
        shader->VirtualRedirectTransfer(reader);
    }
    size_t total = 0;
    for (const ComputeShaderVariant& v : shader->GetVariants())
        for (const ComputeShaderKernel& k : v.kernels)
            total += k.code.size() + k.cbs.size() + k.textures.size() + k.inBuffers.size() + k.outBuffers.size() + k.threadGroupSize[2];
    // No read result is checked, so the writer also gets shaders left half filled by short or
    // damaged input.
    std::vector<uint8_t> again;
    WriteObjectToVector(*shader, again);
    DestroySingleObject(shader);
    (void)total;
    return 0;
}
