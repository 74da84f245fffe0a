// Writes the seed inputs of the resource file fuzz target: clips encoded by
// the data builder's own audio writers (PCM and ADPCM WAVE, Vorbis) placed
// in a resource file after other bytes, as the builder appends clips to a
// scene's resource file, with the window over each clip, over the whole file
// and past its end; and the same files as resource images.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/fuzz/SeedFolder.h"
#include "tools/databuilder/AudioAssets.h"

namespace
{
std::string ResourceSeed(uint8_t pick, uint32_t offset, uint32_t length, const std::string& file)
{
    std::string s(1, char(pick));
    for (uint32_t v : {offset, length})
        for (int i = 0; i < 4; ++i)
            s.push_back(char((v >> (8 * i)) & 0xFF));
    return s + file;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    fuzzseeds::SeedFolder seeds(argv[1]);
    const std::vector<float> track = MakeClickTrack(8000, 240.0, 2);
    const std::string clips[] = {EncodePcm16Wav(track, 8000), EncodeImaAdpcmWav(track, 8000), EncodeVorbis(track, 8000)};
    const std::string before(37, '\x5a');
    for (const std::string& clip : clips)
    {
        const std::string file = before + clip + std::string(11, '\0');
        const uint32_t at = uint32_t(before.size());
        const uint32_t n = uint32_t(clip.size());
        for (uint8_t mode = 0; mode < 3; ++mode)
            seeds.Add(ResourceSeed(uint8_t(1 | (mode << 1)), at, n, file));
        seeds.Add(ResourceSeed(1, 0, uint32_t(file.size()), file));
        seeds.Add(ResourceSeed(3, at, n + 100, file));
        seeds.Add(ResourceSeed(0, at, n, file));
    }
    return seeds.Ok() ? 0 : 1;
}
