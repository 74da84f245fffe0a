// zeruz-archive: packs every file below a folder into one archive.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/archive/ArchiveWriter.h"

namespace
{
// Only prints. Callers write "return Usage(), 2", where the comma operator drops the void result
// and makes 2 the exit code.
void Usage()
{
    std::fprintf(stderr,
        "usage: zeruz-archive [options] FOLDER OUTPUT\n"
        "  --signature NAME        ZeruzFS (default), ZeruzWeb, ZeruzRaw, ZeruzArchive\n"
        "  --format-version N      format version (default 6; ZeruzArchive is 5)\n"
        "  --compression KIND      none, lz4 (default), lz4hc, lzma\n"
        "  --info-compression KIND compression of the blocks info (default none)\n"
        "  --block-size BYTES      bytes per block (default 131072; 0: one block)\n"
        "  --stream                mark blocks as decoded in windows\n"
        "  --info-last             put the blocks info at the end\n"
        "  --no-directory          leave the node directory out of the blocks info\n"
        "  --header-without-signature  header size rule without the signature\n");
}

// The index of the matching name becomes the kind, so the order of the names has to follow the
// values of the kCompression constants. The match is exact and case-sensitive; without one, kind
// stays unchanged and the result is false.
bool ParseKind(const char* text, int& kind)
{
    const char* names[] = {"none", "lzma", "lz4", "lz4hc"};
    for (int i = 0; i < 4; ++i)
    {
        if (std::strcmp(text, names[i]) == 0)
        {
            kind = i;
            return true;
        }
    }
    return false;
}
}

int main(int argc, char** argv)
{
    // Options that are not given keep the defaults of ArchiveWriterOptions. Some combinations are
    // rejected only by the writer: ZeruzWeb with format version 6, for example, also needs
    // --header-without-signature.
    ArchiveWriterOptions options;
    std::string folder, output;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        // An option that needs a value but comes last matches none of the value branches. It falls
        // through to the test for a leading dash and ends in the usage text.
        const bool hasValue = i + 1 < argc;
        if (a == "--signature" && hasValue)
        {
            options.signature = argv[++i];
            // Options apply from left to right, so a --format-version placed before this one is
            // overwritten and one placed after it wins.
            if (options.signature == kSignatureArchive)
                options.formatVersion = kArchiveLegacyFormatVersion;
        }
        else if (a == "--format-version" && hasValue)
            options.formatVersion = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--compression" && hasValue)
        {
            if (!ParseKind(argv[++i], options.blockCompression))
                return Usage(), 2;
        }
        else if (a == "--info-compression" && hasValue)
        {
            if (!ParseKind(argv[++i], options.blocksInfoCompression))
                return Usage(), 2;
        }
        else if (a == "--block-size" && hasValue)
            options.blockSize = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--stream")
            options.streamed = true;
        else if (a == "--info-last")
            options.archiveFlags |= kArchiveBlocksInfoLast;
        else if (a == "--no-directory")
            options.archiveFlags &= ~uint32_t(kArchiveDirectoryWithBlocks);
        else if (a == "--header-without-signature")
            options.archiveFlags |= kArchiveHeaderSizeWithoutSignature;
        else if (!a.empty() && a[0] == '-')
            return Usage(), 2;
        else if (folder.empty())
            folder = a;
        else if (output.empty())
            output = a;
        else
            return Usage(), 2;
    }
    // The first plain argument is the folder and the second the output; a third has already ended
    // in the usage text.
    if (folder.empty() || output.empty())
        return Usage(), 2;
    std::vector<ArchiveWriterNode> nodes;
    // An empty string means success in both calls, so the archive is written only after the whole
    // folder has been read into memory. Exit code 1 stands for a failure here, 2 for wrong
    // arguments.
    std::string error = CollectFolderNodes(folder, nodes);
    if (error.empty())
        error = WriteArchiveFile(nodes, options, output);
    if (!error.empty())
    {
        std::fprintf(stderr, "zeruz-archive: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
