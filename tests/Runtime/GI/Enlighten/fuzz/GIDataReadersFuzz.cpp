// Fuzz target over the eight GI data readers: the first byte picks the kind,
// the rest is the file, held in the memory file system and read through the
// engine's page-cached stream.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/File/FileSystem.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/File/PathNameUtility.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool Quiet(const LogEntry&) { return true; }
bool QuietConsole(int, const char*, va_list) { return true; }
void QuietKit(const char*) {}

// The file system has to exist before its memory part can be mounted, so CreateFileSystem comes
// first. The log callbacks go in earlier still, so that they also cover the mounting.
void Setup()
{
    SetLogEntryCallback(Quiet);
    SetConsolePrintCallback(QuietConsole);
    Geo::SetErrorReport(QuietKit);
    CreateFileSystem();
    GetFileSystem()->Mount(&GetFileSystem()->GetMemory());
}

// The index is the kind from the first byte, so the order must match the cases of the switch
// below.
const char* const kExtensions[8] = { "iws.neo", "vis", "rsc.neo", "rgb", "ecm", "caw", "rpc.neo", "pos" };
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser runs Setup on the first input alone; the comma operator then yields
    // true.
    static bool ready = (Setup(), true);
    (void)ready;
    // Without a first byte there is no kind, and size - 1 further down would wrap around.
    if (size < 1)
        return 0;
    // A first byte of 10 gives 10 % 8 = 2: extension "rsc.neo" and the system core reader.
    const int kind = data[0] % 8;
    Hash128 hash;
    // The hash is fixed at 0xA0 to 0xAF, so inputs of one kind reuse one path.
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = uint8_t(0xA0 + i);
    const core::string folder("mem:/gi");
    const core::string path = JoinPath(folder, GetGIDataRelativePath(hash, kExtensions[kind]));
    {
        FileAccessor out;
        if (!out.Open(path.c_str(), kFileOpenWrite))
            return 0;
        uint64_t written = 0;
        out.Write(size - 1, data + 1, written);
        out.Close();
    }
    RadiosityData system;
    ProbeSetData probeSet;
    switch (kind)
    {
    case 0: ReadInputWorkspaceFile(system.inputWorkspace, folder, hash); break;
    case 1: ReadVisibilityDataFile(system.visibilityData, folder, hash); break;
    case 2: ReadSystemCoreFile(system.systemCore, folder, hash); break;
    case 3: ReadRGBXTextureFile(system.rgbxTexture, folder, hash); break;
    case 4: ReadChartIndexMapFile(system.chartIndexMap, folder, hash); break;
    case 5: ReadMaterialDataFile(system.materialData, folder, hash); break;
    case 6: ReadProbeSetCoreFile(probeSet.probeSetCore, folder, hash); break;
    default: ReadProbeSetPositionsFile(probeSet.positions, folder, hash); break;
    }
    // Touch what was read, so a short allocation shows.
    if (system.chartIndexMap && system.chartIndexMap->data)
    {
        // The sizes are widened before multiplying, so the product is not cut to 32 bits. A 4 x 3
        // map reads index 11. The volatile target keeps the load from being optimised away.
        volatile uint32_t last = system.chartIndexMap->data[size_t(system.chartIndexMap->width) * size_t(system.chartIndexMap->height) - 1];
        (void)last;
    }
    if (system.rgbxTexture && system.rgbxTexture->GetTexels())
    {
        volatile uint32_t last = system.rgbxTexture->GetTexels()[size_t(system.rgbxTexture->GetWidth()) * size_t(system.rgbxTexture->GetHeight()) - 1];
        (void)last;
    }
    ReleaseRadiosityData(system);
    ReleaseProbeSetData(probeSet);
    return 0;
}
