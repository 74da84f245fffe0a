// Fuzz target for the quality settings' readers: fuzzed object bytes through
// the streamed reader or, by name, through the safe reader with the
// manager's own type tree; the result is checked, applied and written back.
//
// Input: [0] bit 0 selects the safe reader, then the object bytes.
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
bool QualityFuzzQuiet(const LogEntry&) { return false; }

const TypeTree& QualityFuzzTree()
{
    static TypeTree* tree = [] {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTextureClass();
        RegisterQualitySettingsClass();
        InitializeObjectModel();
        TypeTree* t = new TypeTree();
        Object* q = Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault);
        q->Reset();
        GenerateTypeTree(*q, *t, 0);
        DestroySingleObject(q);
        return t;
    }();
    return *tree;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SetLogEntryCallback(&QualityFuzzQuiet);
    const TypeTree& tree = QualityFuzzTree();
    const std::vector<uint8_t> bytes(data + 1, data + size);
    auto* q = static_cast<QualitySettings*>(Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    if ((data[0] & 1) != 0)
    {
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0);
        reader.Init(tree.Root(), cache, 0, bytes.size());
        q->VirtualRedirectTransfer(reader);
    }
    else
        ReadObjectFromVector(*q, bytes);
    q->CheckConsistency();
    q->ApplySettings(0, true);
    (void)q->GetShadowDistance();
    std::vector<uint8_t> written;
    WriteObjectToVector(*q, written);
    DestroySingleObject(q);
    Texture::SetMasterTextureLimit(0, false);
    SetLogEntryCallback(nullptr);
    return 0;
}
