// Writes the seed inputs of the image loading fuzz target: PNG (RGB and
// RGBA), JPEG and TGA files made by the engine's own encoders.
#include <cstdio>
#include <string>
#include <vector>

#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"

// Writes four small image files into the folder named by the first argument, pairing each file
// name with a pixel format and an encoder. The engine's start-up calls run before the first
// texture is created. Each 13 by 9 texture is filled with i * 37 + 11 cut to eight bits (11, 48
// and so on to 233, then 14), so the encoders get the same pixels on every run. A missing argument
// returns 2, a failed set-up, encode or open returns 1 at once, and a short write lowers the count
// so that the end returns 1.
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
        const char* name;
        TextureFormat format;
        int encode;
    };
    const Seed seeds[] = {{"rgb.png", kTexFormatRGB24, kTextureEncodePNG},
                          {"rgba.png", kTexFormatARGB32, kTextureEncodePNG},
                          {"rgb.jpg", kTexFormatRGB24, kTextureEncodeJPG},
                          {"rgb.tga", kTexFormatRGB24, kTextureEncodeTGA}};
    int written = 0;
    for (const Seed& s : seeds)
    {
        Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
        if (!t->InitTexture(13, 9, s.format, 0))
            return 1;
        SharedTextureData* data = t->GetTextureData();
        for (int64_t i = 0; i < data->GetDataSize(); ++i)
            data->GetData()[i] = uint8_t(i * 37 + 11);
        std::vector<uint8_t> bytes;
        if (!EncodeTo(*t, bytes, s.encode, 75))
            return 1;
        DestroySingleObject(t);
        FILE* f = std::fopen((std::string(argv[1]) + "/" + s.name).c_str(), "wb");
        if (f == nullptr)
            return 1;
        written += std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() ? 1 : 0;
        std::fclose(f);
    }
    return written == 4 ? 0 : 1;
}
