// Writes the seed inputs of the vertex data fuzz target: vertex data of
// several layouts written by the engine's own writer, for each reader.
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "tests/Runtime/Graphics/Mesh/VertexDataTestSupport.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Writes the selector byte that the fuzz target reads first, then the record. An existing file is
// overwritten, and a file that cannot be opened gives false.
bool WriteVertexSeed(const std::string& path, uint8_t reader, const std::vector<uint8_t>& record)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(&reader, 1, 1, f) == 1;
    ok = ok && std::fwrite(record.data(), 1, record.size(), f) == record.size();
    // fclose comes first in the condition so that the file is closed even after a failed write,
    // and an error while flushing also counts as failure.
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
    struct Layout
    {
        uint32_t mask;
        uint32_t vertices;
        // Goes into the high four bits of the normal's layout entry, so it matters only where the
        // mask has bit 1.
        uint8_t normalStream;
    };
    const Layout layouts[] = {
        {0x1, 3, 0}, {0x1B, 5, 1}, {0x3007, 4, 0}, {0x3FFF, 2, 2}, {0x30, 7, 0},
    };
    // Numbers run on through both loops: seeds 0 to 9 hold five layouts for two readers, 10 to 12
    // the legacy records.
    int n = 0;
    for (const Layout& l : layouts)
    {
        VertexData vd;
        StreamsLayout layout = DefaultStreamsLayout();
        layout.entries[1] = static_cast<uint8_t>((l.normalStream << 4) | 1);
        ChannelFormat formats[kVertexChannelCount];
        for (int i = 0; i < kVertexChannelCount; ++i)
            formats[i] = kDefaultChannelFormats[i];
        formats[kVertexChannelTexCoord1] = {kVertexFormatFloat16, 2};
        formats[kVertexChannelBlendWeight] = {kVertexFormatUNorm8, 4};
        vd.Resize(l.vertices, l.mask, 0, layout, formats);
        vertextest::FillPattern(vd);
        const std::vector<uint8_t> record = serializetest::WriteStruct(vd);
        for (uint8_t reader : {uint8_t(0), uint8_t(1)})
        {
            if (!WriteVertexSeed(folder + "/seed" + std::to_string(n++), reader, record))
                return 1;
        }
    }
    for (uint32_t mask : {0x23u, 0x3Fu, 0x1u})
    {
        vertextest::LegacyVertexData legacy;
        legacy.currentChannels = mask;
        legacy.vertexCount = 3;
        // The size is 144 bytes whatever the mask. Four bytes of 0x3F read as a float of about
        // 0.747.
        legacy.data.assign(3 * 48, 0x3F);
        if (!WriteVertexSeed(folder + "/seed" + std::to_string(n++), 2, serializetest::WriteStruct(legacy)))
            return 1;
    }
    return 0;
}
