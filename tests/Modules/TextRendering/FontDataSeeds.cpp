// Writes the seed inputs of the embedded font file fuzz target: the
// installed face the font tests read, cut to its table directory and to a
// few of its first tables, and the small header the font seeds embed.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/fuzz/SeedFolder.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const char* const path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    std::ifstream in(path, std::ios::binary);
    const std::string face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (face.size() < 4096)
    {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    fuzzseeds::SeedFolder seeds(argv[1]);
    seeds.Add(face);
    for (size_t cut : {size_t(12 + 16 * 4), size_t(1024), size_t(16384)})
        seeds.Add(face.substr(0, cut));
    seeds.Add(std::string("\x00\x01\x00\x00\x00\x00\x00\x00", 8));
    return seeds.Ok() ? 0 : 1;
}
