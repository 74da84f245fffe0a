// Fills a folder with small archives in every signature, flag and block
// kind, and copies in the inputs kept as regression seeds: the seed corpus
// of the archive reader's fuzz target.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/archive/ArchiveWriter.h"

namespace
{
// Builds the one node list that all generated seeds share: 700, 1000 and 1300 bytes, 3000 in
// total. The bytes repeat every 23 positions (node 0 starts "ahovf"), so they compress well and
// come out the same on each run. Node i starts i letters further on, which gives neighbouring
// nodes different content.
std::vector<ArchiveWriterNode> SeedNodes()
{
    std::vector<ArchiveWriterNode> nodes(3);
    nodes[0].path = "globalgamemanagers";
    nodes[1].path = "level0";
    nodes[2].path = "sub/sharedassets0.assets.resS";
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        for (size_t k = 0; k < 700 + 300 * i; ++k)
            nodes[i].data.push_back(static_cast<uint8_t>((k * 7 + i) % 23 + 'a'));
        // The first two nodes carry the serialized-file flag and the third does not, so both flag
        // values occur in the directories that store flags.
        nodes[i].flags = i < 2 ? uint32_t(kNodeIsSerializedFile) : 0u;
    }
    return nodes;
}

// Inputs that once crashed or stalled the reader.  A missing folder is an
// error: the corpus would silently lose them.
bool CopyRegressionSeeds(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // With the error_code overload a folder that cannot be opened is reported below instead of
    // being thrown.
    fs::directory_iterator it(ZERUZ_ARCHIVE_REGRESSION_SEEDS, error);
    if (error)
    {
        std::fprintf(stderr, "%s: %s\n", ZERUZ_ARCHIVE_REGRESSION_SEEDS, error.message().c_str());
        return false;
    }
    for (const fs::directory_entry& entry : it)
    {
        if (!entry.is_regular_file())
            continue;
        // The prefix keeps a copied input from replacing a generated seed of the same name, such
        // as "fs-lz4". Overwriting lets the tool run again into a folder that is already filled.
        const fs::path target = fs::path(folder) / ("regression-" + entry.path().filename().string());
        if (!fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, error))
        {
            std::fprintf(stderr, "%s: %s\n", entry.path().c_str(), error.message().c_str());
            return false;
        }
    }
    return true;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<ArchiveWriterNode> nodes = SeedNodes();
    struct Seed
    {
        const char* name;
        const char* signature;
        uint32_t version;
        uint32_t flags;
        int info;
        int block;
        bool streamed;
        uint32_t blockSize;
    };
    const uint32_t dir = kArchiveDirectoryWithBlocks;
    // The values follow the field order of Seed. With 3000 bytes of node data, a block size of 512
    // gives six blocks (the last has 440 bytes), 700 gives five and 0 gives one. "web6" needs the
    // header size flag, or WriteCurrent rejects it. "web3", "web4", "raw1" and "raw4" go through
    // WriteWebRaw, which reads neither the block fields nor the flags; their versions select which
    // optional header fields are written.
    const Seed seeds[] = {
        {"fs-none", kSignatureFS, 6, dir, 0, kCompressionNone, false, 512},
        {"fs-lz4", kSignatureFS, 6, dir, 0, kCompressionLz4, false, 512},
        {"fs-lz4hc-info-lz4", kSignatureFS, 6, dir, kCompressionLz4, kCompressionLz4High, false, 512},
        {"fs-lzma-info-lzma", kSignatureFS, 6, dir, kCompressionLzma, kCompressionLzma, false, 1024},
        {"fs-lzma-stream", kSignatureFS, 6, dir, 0, kCompressionLzma, true, 0},
        {"fs-none-stream", kSignatureFS, 6, dir, 0, kCompressionNone, true, 0},
        {"fs-info-last", kSignatureFS, 6, dir | kArchiveBlocksInfoLast, kCompressionLz4, kCompressionLz4, false, 700},
        {"fs-no-signature-size", kSignatureFS, 5, dir | kArchiveHeaderSizeWithoutSignature, 0, kCompressionLz4, false, 512},
        {"fs-no-directory", kSignatureFS, 6, 0, 0, kCompressionLz4, false, 512},
        {"web6", kSignatureWeb, 6, dir | kArchiveHeaderSizeWithoutSignature, kCompressionLzma, kCompressionLz4, false, 512},
        {"web3", kSignatureWeb, 3, 0, 0, kCompressionLzma, true, 0},
        {"web4", kSignatureWeb, 4, 0, 0, kCompressionLzma, true, 0},
        {"raw1", kSignatureRaw, 1, 0, 0, kCompressionNone, true, 0},
        {"raw4", kSignatureRaw, 4, 0, 0, kCompressionNone, true, 0},
        {"archive-lz4", kSignatureArchive, 5, 0, 0, kCompressionLz4, false, 512},
        {"archive-lzma-stream", kSignatureArchive, 5, 0, 0, kCompressionLzma, true, 0},
    };
    for (const Seed& s : seeds)
    {
        ArchiveWriterOptions o;
        o.signature = s.signature;
        o.formatVersion = s.version;
        o.archiveFlags = s.flags;
        o.blocksInfoCompression = s.info;
        o.blockCompression = s.block;
        o.streamed = s.streamed;
        o.blockSize = s.blockSize;
        // The target folder must already exist, because opening the output does not create it. The
        // first failure ends the run and leaves the seeds written so far.
        const std::string error = WriteArchiveFile(nodes, o, folder + "/" + s.name);
        if (!error.empty())
        {
            std::fprintf(stderr, "%s: %s\n", s.name, error.c_str());
            return 1;
        }
    }
    return CopyRegressionSeeds(folder) ? 0 : 1;
}
