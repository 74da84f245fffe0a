// Writes the seed inputs of the 2D texture fuzz target: textures written by
// the engine's own writer (plain, with mips, block-compressed, several
// images, streamed) for both readers.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
// Writes two input files per table entry into the folder named on the command line, one for each
// reader the fuzz target can choose. Each texture is created, filled with a byte pattern and
// serialized once; the helper then stores a selector byte followed by those bytes. The exit code
// is 2 without a folder and 1 when a texture is refused or a write fails.
bool WriteTexture2DSeed(const std::string& path, uint8_t selector, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(&selector, 1, 1, f) == 1 && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression, so the file is closed even after a failed write, and
    // an error on the final flush counts too.
    return std::fclose(f) == 0 && ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTexture2DClass();
    InitializeObjectModel();
    struct Seed
    {
        int width, height;
        TextureFormat format;
        uint32_t flags;
        int images;
        bool streamed;
    };
    const Seed seeds[] = {
        {4, 4, kTexFormatRGBA32, 0, 1, false},          {12, 8, kTexFormatRGBA32, kTexInitMipChain, 1, false},
        {6, 6, kTexFormatDXT1, 0, 1, false},            {16, 16, kTexFormatETC_RGB4, kTexInitMipChain, 1, false},
        {8, 8, kTexFormatAlpha8, kTexInitMipChain, 6, false}, {8, 8, kTexFormatRGB565, 0, 1, true},
    };
    int index = 0;
    bool ok = true;
    for (const Seed& s : seeds)
    {
        Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
        t->SetName("seed");
        if (!t->InitTexture(s.width, s.height, s.format, s.flags, s.images))
            return 1;
        SharedTextureData* data = t->GetTextureData();
        // Fills all mips and images in one run, as the data size covers the whole layout.
        for (int64_t i = 0; i < data->GetDataSize(); ++i)
            data->GetData()[i] = uint8_t(i * 37 + 11);
        // Set after the fill, with the size taken from the texture's own data. The resource file
        // itself is not written here.
        if (s.streamed)
        {
            StreamingInfo info;
            info.offset = 0;
            info.size = uint32_t(data->GetDataSize());
            info.path = "texture.resS";
            t->SetStreamedData(info);
        }
        std::vector<uint8_t> bytes;
        WriteObjectToVector(*t, bytes);
        // Selector 0 is the streamed reader and 1 the safe one. The index rises for both, so six
        // textures give files 0 to 11.
        for (uint8_t selector : {uint8_t(0), uint8_t(1)})
            ok = WriteTexture2DSeed(std::string(argv[1]) + "/texture2d-" + std::to_string(index++), selector, bytes) && ok;
        DestroySingleObject(t);
    }
    return ok ? 0 : 1;
}
