// Fuzz target for the stored render texture: fuzzed object bytes through
// the streamed reader or, by name, through the safe reader with the
// texture's own type tree; the loaded descriptor is then woken, created on
// the null device and released.
//
// Input: [0] bit 0 selects the safe reader, then the object bytes.
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
bool RenderTextureFuzzQuiet(const LogEntry&) { return false; }

const TypeTree& RenderTextureFuzzTree()
{
    static TypeTree* tree = [] {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderTextureClass();
        InitializeObjectModel();
        static GfxDeviceNull device;
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        CreateRenderSurfaceRegistry();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxRenderTextureSize = 2048;
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        TypeTree* t = new TypeTree();
        RenderTexture* texture = RenderTexture::CreateFromCode(kMemBaseObject);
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
    SetLogEntryCallback(&RenderTextureFuzzQuiet);
    const TypeTree& tree = RenderTextureFuzzTree();
    const std::vector<uint8_t> bytes(data + 1, data + size);
    RenderTexture* texture = RenderTexture::CreateFromCode(kMemBaseObject);
    if ((data[0] & 1) != 0)
    {
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0);
        reader.Init(tree.Root(), cache, 0, bytes.size());
        texture->VirtualRedirectTransfer(reader);
    }
    else
        ReadObjectFromVector(*texture, bytes);
    texture->AwakeFromLoad(0);
    // Large but valid sizes are within the device's limit; creation on the
    // null device allocates no pixels.
    if (texture->Create())
        (void)texture->GetRuntimeMemorySize();
    texture->Release();
    DestroySingleObject(texture);
    SetLogEntryCallback(nullptr);
    return 0;
}
