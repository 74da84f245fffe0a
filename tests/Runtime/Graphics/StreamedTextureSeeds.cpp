// Writes the seed inputs of the streamed texture fuzz target: textures whose
// pixels the engine's own writer put in a resource file (plain, with mips,
// not a power of two, block-compressed, several images), each followed by
// that file.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"

// Writes one input file per table entry into the folder named on the command line. For each entry
// it creates a texture, points it at pixels in a resource file, serializes it, and joins a
// three-byte header, the object bytes and the resource bytes into one input. The exit code is 2
// without a folder and 1 when a step fails.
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
        uint32_t initFlags;
        int images;
        // Becomes byte 0 of the input: 2 | 4 asks for a master limit of 2 and then for the full
        // mip chain.
        uint8_t inputFlags;
    };
    const Seed seeds[] = {
        {8, 4, kTexFormatRGBA32, 0, 1, 0},
        {64, 64, kTexFormatRGBA32, kTexInitMipChain, 1, 2 | 4},
        {100, 60, kTexFormatRGBA32, 0, 1, 0},
        {16, 16, kTexFormatDXT1, kTexInitMipChain, 1, 1},
        {16, 16, kTexFormatETC_RGB4, kTexInitMipChain, 1, 0},
        {8, 8, kTexFormatAlpha8, kTexInitMipChain, 6, 0},
    };
    int index = 0;
    bool ok = true;
    for (const Seed& s : seeds)
    {
        Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
        t->SetName("seed");
        if (!t->InitTexture(s.width, s.height, s.format, s.initFlags, s.images))
            return 1;
        SharedTextureData* data = t->GetTextureData();
        // The file holds 16 bytes of something else, then the pixels.
        std::vector<uint8_t> file(16, 0xAB);
        // The bytes wrap at 256 (11, 48, 85 and so on). As 37 is odd, all 256 values occur before
        // the pattern repeats, which makes misplaced data visible.
        for (int64_t i = 0; i < data->GetDataSize(); ++i)
            file.push_back(uint8_t(i * 37 + 11));
        StreamingInfo info;
        // Skips exactly the 16 filler bytes, so a reader that ignored the offset would pick up
        // 0xAB.
        info.offset = 16;
        info.size = uint32_t(data->GetDataSize());
        info.path = "texture.resS";
        t->SetIsReadable(false);
        t->SetStreamedData(info);
        std::vector<uint8_t> object;
        WriteObjectToVector(*t, object);
        DestroySingleObject(t);
        // The header has two bytes for the length, low byte first: 300 is stored as 44, 1.
        if (object.size() > 0xFFFF)
            return 1;
        std::vector<uint8_t> input{s.inputFlags, uint8_t(object.size() & 0xFF), uint8_t(object.size() >> 8)};
        input.insert(input.end(), object.begin(), object.end());
        input.insert(input.end(), file.begin(), file.end());
        FILE* f = std::fopen((std::string(argv[1]) + "/streamed-texture-" + std::to_string(index++)).c_str(), "wb");
        if (f == nullptr)
            return 1;
        // The call stands before `&& ok`, so each file is still written and closed after an
        // earlier failure.
        ok = std::fwrite(input.data(), 1, input.size(), f) == input.size() && ok;
        ok = std::fclose(f) == 0 && ok;
    }
    return ok ? 0 : 1;
}
