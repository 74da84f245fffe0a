// Writes the seed inputs of the decoder fuzz target: small images of ETC,
// ETC2, EAC and ASTC blocks built from their layouts, for both entries.
#include "tests/Runtime/Graphics/BlockBuilder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
bool Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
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
    const std::string folder = argv[1];
    blocks::Rng rng(99);
    // Source format indices of the target: 0 ETC, 1 ETC2, 2 punch-through,
    // 3 ETC2 RGBA, 4 EAC R, 5 EAC RG, 9 ASTC 5x5.
    struct Seed { int source; int destination; int width; int height; };
    const Seed seeds[] = {
        {0, 0, 8, 8}, {1, 1, 6, 5}, {2, 2, 8, 4}, {2, 0, 4, 4}, {3, 0, 8, 8}, {3, 2, 5, 7}, {4, 3, 8, 8}, {4, 0, 4, 6},
        {5, 4, 8, 4}, {5, 0, 4, 4}, {9, 0, 10, 5},
    };
    int n = 0;
    for (const Seed& s : seeds)
    {
        for (int entry = 0; entry < 2; ++entry)
        {
            std::vector<uint8_t> bytes = {uint8_t(entry), uint8_t(s.source), uint8_t(s.destination), uint8_t(s.width - 1),
                                          uint8_t(s.height - 1), uint8_t(s.width - 1), uint8_t(s.height / 2), 1, 1, 2, 2};
            if (s.source == 9)
            {
                // Two constant-colour ASTC blocks.
                for (int b = 0; b < 2; ++b)
                {
                    const uint8_t block[16] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x80, 0, 0x40, 0, 0x20, 0xFF, 0xFF};
                    bytes.insert(bytes.end(), block, block + 16);
                }
            }
            else
            {
                const int count = ((s.width + 3) / 4) * ((s.height + 3) / 4);
                const bool two = s.source == 3 || s.source == 5;
                const std::vector<uint64_t> colour = blocks::ColorBlocksOfEveryMode(rng, count, s.source == 2, n % 2);
                for (int i = 0; i < count; ++i)
                {
                    if (s.source >= 4)
                    {
                        blocks::AppendWord(bytes, blocks::RandomEAC(rng, true));
                        if (two)
                            blocks::AppendWord(bytes, blocks::RandomEAC(rng, true));
                    }
                    else
                    {
                        if (two)
                            blocks::AppendWord(bytes, blocks::RandomEAC(rng, true));
                        blocks::AppendWord(bytes, colour[size_t(i)]);
                    }
                }
            }
            if (!Write(folder + "/seed" + std::to_string(n++) + ".bin", bytes))
            {
                std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
                return 1;
            }
        }
    }
    return 0;
}
