// Writes the seed inputs of the cube map, volume and array fuzz target:
// textures written by the engine's own writer for both readers.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
// Puts the selector byte in front of the object bytes, the layout in which the fuzz target expects
// its input. Returns true only if the file opened, both writes were complete and the close
// succeeded.
bool WriteLayeredSeed(const std::string& path, uint8_t selector, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(&selector, 1, 1, f) == 1 && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts because buffered bytes may reach the disk only here.
    return std::fclose(f) == 0 && ok;
}

template<class T>
T* MakeLayeredSeedObject()
{
    T* t = static_cast<T*>(ProduceObjectOfClass<T>(kMemBaseObject, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(t);
    t->Reset();
    t->SetName("seed");
    return t;
}

void FillLayeredSeedBytes(uint8_t* p, uint64_t size)
{
    // The multiplier is odd, so the byte values repeat only after 256 bytes: 11, 48, 85 and so on,
    // with index 7 wrapping from 270 to 14.
    for (uint64_t i = 0; i < size; ++i)
        p[i] = uint8_t(i * 37 + 11);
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
    RegisterCubemapClass();
    RegisterTexture3DClass();
    RegisterTexture2DArrayClass();
    RegisterCubemapArrayClass();
    InitializeObjectModel();
    // InitTexture checks these capabilities, so they are filled in by hand before the first
    // texture is made. The cube array below needs 2 x 6 = 12 of the 64 slices.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.npotSupport = 2;
    caps.has3DTextures = caps.has3DAndArrayTextures = caps.hasCubeArrayTextures = true;
    caps.maxTextureArraySlices = 64;
    caps.maxTextureSize = 4096;
    std::vector<std::pair<int, std::vector<uint8_t>>> written;
    // Serializes the object and then destroys it, so the pointer passed in must not be used
    // afterwards. The kind has to match the class numbers of the fuzz target.
    auto keep = [&](int kind, Object* o) {
        std::vector<uint8_t> bytes;
        WriteObjectToVector(*o, bytes);
        written.push_back({kind, bytes});
        DestroySingleObject(o);
    };
    // Two rounds of four classes give eight objects. The volume and the array also change format
    // between rounds, so Alpha8 and DXT1 appear without mips and RGBA32 with them.
    for (const bool mips : {false, true})
    {
        Cubemap* cube = MakeLayeredSeedObject<Cubemap>();
        if (!cube->InitTexture(8, 8, kTexFormatRGBA32, mips ? kTexInitMipChain : 0u, 6))
            return 1;
        FillLayeredSeedBytes(cube->GetTextureData()->GetData(), uint64_t(cube->GetTextureData()->GetDataSize()));
        keep(0, cube);
        Texture3D* volume = MakeLayeredSeedObject<Texture3D>();
        if (!volume->InitTexture(4, 4, 4, mips ? kTexFormatRGBA32 : kTexFormatAlpha8, mips))
            return 1;
        FillLayeredSeedBytes(volume->GetPixelData(), volume->GetDataSize());
        keep(1, volume);
        Texture2DArray* array = MakeLayeredSeedObject<Texture2DArray>();
        if (!array->InitTexture(8, 4, 3, mips ? kTexFormatRGBA32 : kTexFormatDXT1, mips))
            return 1;
        FillLayeredSeedBytes(array->GetPixelData(), array->GetDataSize());
        keep(2, array);
        CubemapArray* cubes = MakeLayeredSeedObject<CubemapArray>();
        if (!cubes->InitTexture(4, 4, 2, kTexFormatRGBA32, mips))
            return 1;
        FillLayeredSeedBytes(cubes->GetPixelData(), cubes->GetDataSize());
        keep(3, cubes);
    }
    int index = 0;
    bool ok = true;
    // The same bytes go out once per reader, giving 16 files; a cube array for the safe reader
    // gets selector (3 << 1) | 1 = 7. The write stands before "&& ok" so that one failure does not
    // stop the remaining files.
    for (const auto& [kind, bytes] : written)
        for (uint8_t reader : {uint8_t(0), uint8_t(1)})
            ok = WriteLayeredSeed(std::string(argv[1]) + "/layered-" + std::to_string(index++), uint8_t((kind << 1) | reader), bytes) && ok;
    return ok ? 0 : 1;
}
