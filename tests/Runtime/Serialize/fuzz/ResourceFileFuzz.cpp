// Fuzz target for files beside a serialized file that are read by offset and
// size: byte 0 picks the reader, bytes 1 to 8 are the window's offset and
// size (32-bit little-endian each, as an audio clip's resource keeps them),
// the rest is the file.  Even picks load the file as a resource image;
// odd picks open the window as an audio clip does (as a sample, a stream or
// compressed, by bits 1 and 2), then play and read it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Runtime/File/FileSystem.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "tests/platform/audiokit/KitFuzzSupport.h"

namespace
{
const std::string& ResourceFuzzPath()
{
    static const std::string path = [] {
        // Resource images are found and read through the engine's file
        // system, as the persistent manager reads them.
        CreateFileSystem();
        char pattern[] = "/tmp/zeruz-resource-fuzz-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0)
            std::abort();
        close(fd);
        const std::string name = pattern;
        static std::string s_Remove;
        s_Remove = name;
        std::atexit([] { std::remove(s_Remove.c_str()); });
        return name;
    }();
    return path;
}

uint32_t ResourceFuzzWord(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    const uint8_t pick = data[0];
    const uint32_t offset = ResourceFuzzWord(data + 1);
    const uint32_t length = ResourceFuzzWord(data + 5);
    const std::string& path = ResourceFuzzPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    const size_t fileSize = size - 9;
    if (std::fwrite(data + 9, 1, fileSize, f) != fileSize || std::fclose(f) != 0)
        std::abort();

    if ((pick & 1) == 0)
    {
        ResourceImage* image = LoadResourceImage(path);
        if (image == nullptr || image->size != fileSize)
            std::abort();
        // A reader takes the window only when it lies inside the image.
        volatile uint8_t sum = 0;
        if (uint64_t(offset) + length <= image->size)
            for (uint32_t i = 0; i < length; i += 61)
                sum = uint8_t(sum + image->data[offset + i]);
        DestroyResourceImage(image);
        return 0;
    }
    static const FMOD_MODE kModes[] = {FMOD_CREATESAMPLE, FMOD_CREATESTREAM, FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESAMPLE};
    FMOD_CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.length = length;
    ex.fileoffset = offset;
    FMOD::Sound* sound = nullptr;
    if (kitfuzz::Kit()->createSound(path.c_str(), kModes[(pick >> 1) & 3], &ex, &sound) == FMOD_OK)
        kitfuzz::PlayReadAndRelease(sound, pick);
    return 0;
}
