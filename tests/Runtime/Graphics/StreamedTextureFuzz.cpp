// Fuzz target for streamed texture bytes: a 2D texture whose pixels lie in a
// resource file beside it, read through the upload service onto the null
// device as a loaded texture is.
//
// Input: [0] bits 0-1 the master texture limit, bit 2 a later request for
// the full mip chain; [1..2] the length n of the serialized texture (16-bit
// little-endian); then the texture's n bytes (the streamed reader's form)
// and, after them, the resource file.  The texture names the file
// "texture.resS", a path relative to the folder the target works in.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
bool StreamedTextureFuzzQuiet(const LogEntry&) { return false; }

void StreamedTextureFuzzSetUp()
{
    static const bool done = [] {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        InitializeObjectModel();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxTextureSize = 16384;
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        static GfxDeviceNull device;
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        return true;
    }();
    (void)done;
}

// The folder of this run that the texture's relative path resolves in.
const std::string& StreamedTextureFuzzFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/zeruz-streamed-texture-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        static std::string s_Folder;
        s_Folder = pattern;
        std::atexit([] {
            std::remove((s_Folder + "/texture.resS").c_str());
            rmdir(s_Folder.c_str());
        });
        return s_Folder;
    }();
    return folder;
}

// Works in the run's folder while it lives: the fuzzer writes its corpus
// and findings relative to the folder it was started in.
class StreamedTextureFuzzWorkingFolder
{
public:
    StreamedTextureFuzzWorkingFolder()
    {
        if (getcwd(m_Saved, sizeof(m_Saved)) == nullptr || chdir(StreamedTextureFuzzFolder().c_str()) != 0)
            std::abort();
    }
    ~StreamedTextureFuzzWorkingFolder()
    {
        if (chdir(m_Saved) != 0)
            std::abort();
    }
    StreamedTextureFuzzWorkingFolder(const StreamedTextureFuzzWorkingFolder&) = delete;
    StreamedTextureFuzzWorkingFolder& operator=(const StreamedTextureFuzzWorkingFolder&) = delete;

private:
    char m_Saved[4096];
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    StreamedTextureFuzzSetUp();
    SetLogEntryCallback(&StreamedTextureFuzzQuiet);
    const uint8_t flags = data[0];
    const size_t objectSize = std::min<size_t>(size_t(data[1]) | (size_t(data[2]) << 8), size - 3);
    const std::vector<uint8_t> object(data + 3, data + 3 + objectSize);
    StreamedTextureFuzzWorkingFolder folder;
    FILE* f = std::fopen("texture.resS", "wb");
    if (f == nullptr)
        std::abort();
    const size_t fileSize = size - 3 - objectSize;
    if (std::fwrite(data + 3 + objectSize, 1, fileSize, f) != fileSize || std::fclose(f) != 0)
        std::abort();

    Texture::SetMasterTextureLimit(flags & 3, false);
    Texture2D* texture = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    ReadObjectFromVector(*texture, object);
    texture->AwakeFromLoadThreaded();
    texture->AwakeFromLoad(0);
    if ((flags & 4) != 0)
    {
        Texture::SetMasterTextureLimit(0, false);
        texture->RequestMipLevel(0);
    }
    GetTextureUploadService().Update();
    DestroySingleObject(texture);
    GetTextureUploadService().Update();
    Texture::SetMasterTextureLimit(0, false);
    return 0;
}
