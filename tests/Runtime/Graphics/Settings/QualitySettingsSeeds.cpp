// Writes the seed inputs of the quality settings fuzz target: managers
// written by the engine's own writer (the six built-in levels, one level,
// none) for both readers.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
bool WriteQualitySeed(const std::string& path, uint8_t selector, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    // The selector byte goes first, where the fuzz target looks for it. The file is closed even
    // after a short write, and a failing close also counts as failure.
    const bool ok = std::fwrite(&selector, 1, 1, f) == 1 && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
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
    RegisterTextureClass();
    RegisterQualitySettingsClass();
    InitializeObjectModel();
    bool ok = true;
    int index = 0;
    // Reset builds six levels, so resize only ever trims. The current index becomes 5, 0 or -1,
    // and the last of these seeds an index without a level.
    for (const size_t keep : {size_t(6), size_t(1), size_t(0)})
    {
        auto* q = static_cast<QualitySettings*>(Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        q->Reset();
        q->m_QualitySettings.resize(keep);
        q->m_CurrentQuality = int(keep) - 1;
        q->m_StrippedMaximumLODLevel = 1;
        std::vector<uint8_t> bytes;
        WriteObjectToVector(*q, bytes);
        // Both readers get the same bytes, so even file numbers take the streamed reader and odd
        // ones the safe reader. The write stands before "&& ok" so that one failure does not skip
        // later files.
        for (const uint8_t selector : {uint8_t(0), uint8_t(1)})
            ok = WriteQualitySeed(std::string(argv[1]) + "/quality-" + std::to_string(index++), selector, bytes) && ok;
        DestroySingleObject(q);
    }
    return ok ? 0 : 1;
}
