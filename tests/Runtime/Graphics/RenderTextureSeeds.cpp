// Writes the seed inputs of the render-texture fuzz target: render textures
// written by the engine's own writer (plain, multisampled with mips, cube,
// volume, depth only) for both readers.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
// Writes one input in the layout that the fuzz target reads: the selector byte, then the object
// bytes. Returns false if opening, writing or closing fails.
bool WriteRenderTextureSeed(const std::string& path, uint8_t selector, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(&selector, 1, 1, f) == 1 && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a failed write; its own result
    // counts too, since buffered bytes may only reach the disk then.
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
    RegisterRenderTextureClass();
    InitializeObjectModel();
    struct Seed
    {
        int width, height, antiAliasing, colorFormat, depthFormat, dimension, volumeDepth;
        bool mips;
    };
    // The columns follow the fields of Seed. The second row, for example, is 64 x 32 with 4
    // samples, colour format 2, depth format 1, dimension 2, one slice and mip maps.
    const Seed seeds[] = {
        {256, 256, 1, 0, 2, 2, 1, false}, {64, 32, 4, 2, 1, 2, 1, true}, {32, 32, 1, 0, 0, 4, 1, false},
        {16, 16, 1, 14, 0, 3, 8, false},  {128, 128, 1, 1, 0, 2, 1, false},
    };
    int index = 0;
    for (const Seed& s : seeds)
    {
        RenderTexture* t = RenderTexture::CreateFromCode(kMemBaseObject);
        t->SetWidth(s.width);
        t->SetHeight(s.height);
        t->SetAntiAliasing(s.antiAliasing);
        t->SetColorFormat(s.colorFormat);
        t->SetDepthBufferFormat(s.depthFormat);
        t->SetDimension(s.dimension);
        t->SetVolumeDepth(s.volumeDepth);
        t->SetMipMap(s.mips);
        std::vector<uint8_t> bytes;
        WriteObjectToVector(*t, bytes);
        DestroySingleObject(t);
        // Both files of a texture hold the same object bytes and differ in the selector alone. The
        // index runs on across textures, so five textures give seed0 to seed9, with even numbers
        // for the streamed reader and odd ones for the safe reader.
        for (uint8_t selector : {uint8_t(0), uint8_t(1)})
            if (!WriteRenderTextureSeed(std::string(argv[1]) + "/seed" + std::to_string(index++), selector, bytes))
                return 1;
    }
    ShutdownObjectModel();
    ExecuteStaticCleanups();
    return 0;
}
