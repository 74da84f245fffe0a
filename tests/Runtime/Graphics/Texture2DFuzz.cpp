// Fuzz target for the 2D texture readers: fuzzed object bytes through the
// streamed reader or, by name, through the safe reader with the texture's
// own type tree; whatever was kept is then extracted and written back.
//
// Input: [0] bit 0 selects the safe reader, then the object bytes.
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
bool Texture2DFuzzQuiet(const LogEntry&) { return false; }

const TypeTree& Texture2DFuzzTree()
{
    static TypeTree* tree = [] {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        InitializeObjectModel();
        TypeTree* t = new TypeTree();
        Texture2D* texture = Texture2D::CreateFromCode(0x20, kMemBaseObject);
        GenerateTypeTree(*texture, *t, 0);
        DestroySingleObject(texture);
        return t;
    }();
    return *tree;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SetLogEntryCallback(&Texture2DFuzzQuiet);
    const TypeTree& tree = Texture2DFuzzTree();
    const std::vector<uint8_t> bytes(data + 1, data + size);
    Texture2D* texture = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    if ((data[0] & 1) != 0)
    {
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0);
        reader.Init(tree.Root(), cache, 0, bytes.size());
        texture->VirtualRedirectTransfer(reader);
    }
    else
        ReadObjectFromVector(*texture, bytes);
    if (SharedTextureData* pixels = texture->GetTextureData(); pixels != nullptr && pixels->GetData() != nullptr)
    {
        Image out(16, 16, kTexFormatRGBA32);
        pixels->ExtractImage(out, 0, true, 0);
        pixels->ExtractImage(out, 2, false, pixels->GetImageCount() - 1);
    }
    // Writing back copies every pixel: a layout past the fuzzing memory
    // budget is only read.
    const SharedTextureData* kept = texture->GetTextureData();
    if (kept == nullptr || kept->GetDataSize() <= (int64_t(64) << 20))
    {
        std::vector<uint8_t> written;
        WriteObjectToVector(*texture, written);
    }
    DestroySingleObject(texture);
    SetLogEntryCallback(nullptr);
    return 0;
}
