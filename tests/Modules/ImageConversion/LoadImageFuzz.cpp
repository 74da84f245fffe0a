// Fuzz target for image loading: any bytes through LoadImage into a fresh
// texture (no device: nothing is uploaded), which must end as a decoded
// image or the placeholder; the result is then encoded again.
#include <cstdint>
#include <vector>

#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
bool LoadImageFuzzQuiet(const LogEntry&) { return false; }

void LoadImageFuzzSetUp()
{
    static const bool s_Ready = [] {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        InitializeObjectModel();
        return true;
    }();
    (void)s_Ready;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetLogEntryCallback(&LoadImageFuzzQuiet);
    LoadImageFuzzSetUp();
    Texture2D* texture = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    // Bytes that are no image fail the load but still leave the
    // placeholder's pixels: the texture never ends without data.
    LoadImage(*texture, data, size, false, false);
    if (texture->GetTextureData() == nullptr)
        __builtin_trap();
    std::vector<uint8_t> png;
    if (texture->GetDataWidth() * texture->GetDataHeight() <= 4096)
        EncodeTo(*texture, png, kTextureEncodePNG, 0);
    DestroySingleObject(texture);
    return 0;
}
