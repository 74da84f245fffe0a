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
    // The close comes first in the expression, so the file is closed even after a short write, and
    // a failure to flush the buffered bytes also counts as failure.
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
        // Entry 0 leads the target to the partial readers and entry 1 to the whole-image decoder.
        for (int entry = 0; entry < 2; ++entry)
        {
            // The target reduces these bytes modulo the image size. For an 8x8 seed the
            // destination becomes 7 % 8 + 1 = 8 wide and 4 % 8 + 1 = 5 high, and the rectangle
            // starts at (1, 1) with sides 2 % 7 + 1 = 3.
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
                // Partial blocks count as whole ones: 6x5 gives 2 * 2 = 4 blocks.
                const int count = ((s.width + 3) / 4) * ((s.height + 3) / 4);
                const bool two = s.source == 3 || s.source == 5;
                // The counter n goes up once per file and each seed writes two, so n % 2 equals
                // entry here: punch-through blocks have the opaque flag clear for the partial
                // readers and set for the whole-image decoder.
                const std::vector<uint64_t> colour = blocks::ColorBlocksOfEveryMode(rng, count, s.source == 2, n % 2);
                for (int i = 0; i < count; ++i)
                {
                    // EAC sources take one word per block, or red then green for RG; ETC2 RGBA
                    // takes its alpha word before the colour word.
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
    // The native decoder (entry bit 3): DXT and PVRTC images of random
    // bytes (source indices 14, 15, 17, 18, 22, 23, 24), and a crunch container.
    const int nativeSources[][3] = {{14, 8, 8}, {15, 6, 6}, {22, 8, 8}, {17, 16, 8}, {23, 16, 16}, {24, 8, 8}, {18, 8, 8}};
    for (const auto& ns : nativeSources)
    {
        // The destination deliberately differs from the source: 8x8 asks for 10x6, wider and
        // lower. The 256 bytes that follow are more than these images need; DXT3 at 8x8 takes four
        // 16-byte blocks, 64 bytes.
        std::vector<uint8_t> bytes = {8, uint8_t(ns[0]), 0, uint8_t(ns[1] - 1), uint8_t(ns[2] - 1), uint8_t(ns[1] + 1), uint8_t(ns[2] - 3), 1, 1, 2, 2};
        for (int i = 0; i < 256; ++i)
            bytes.push_back(uint8_t(rng.Next()));
        if (!Write(folder + "/seed" + std::to_string(n++) + ".bin", bytes))
            return 1;
    }
    {
        // Header fields as the crunch container reader takes them.
        std::vector<uint8_t> bytes = {8, 0, 0, 7, 7, 7, 7, 1, 1, 2, 2};
        // The size is 70 + 8 + 16 = 94 bytes, which fits the single byte stored at offset 9. A
        // header above 255 bytes would not.
        std::vector<uint8_t> header(70 + 4 * 2 + 16, 0);
        header[0] = 'H';
        header[1] = 'x';
        header[3] = 78;
        header[9] = uint8_t(header.size());
        header[13] = 8;
        header[15] = 8;
        header[16] = 2;
        header[17] = 1;
        header[28] = 1;
        header[73] = 78;
        header[77] = 80;
        bytes.insert(bytes.end(), header.begin(), header.end());
        if (!Write(folder + "/seed" + std::to_string(n++) + ".bin", bytes))
            return 1;
    }
    return 0;
}
