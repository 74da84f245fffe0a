// Writes asset-bundle archives in every form the reader accepts, so that
// tests, fuzz seeds and the demo bundle can be made by the project itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Archive/ArchiveFormat.h"

struct ArchiveWriterNode
{
    std::string path;
    std::vector<uint8_t> data;
    // kNodeIsFolder / kNodeIsSerializedFile; the old forms derive them.
    uint32_t flags = 0;
};

struct ArchiveWriterOptions
{
    // kSignatureFS, kSignatureWeb, kSignatureRaw or kSignatureArchive.
    std::string signature = kSignatureFS;
    // "ZeruzFS": up to 6.  "ZeruzWeb" 6 is the current layout under the
    // old name (it needs kArchiveHeaderSizeWithoutSignature); below 6 the
    // old forms' header.  "ZeruzArchive" is always 5.
    uint32_t formatVersion = 6;
    std::string engineVersion = "5.x.x";
    std::string engineRevision = "2018.4.27f1";
    // Current layout only: kArchiveDirectoryWithBlocks, kArchiveBlocksInfoLast,
    // kArchiveHeaderSizeWithoutSignature (compression bits come from below).
    uint32_t archiveFlags = kArchiveDirectoryWithBlocks;
    int blocksInfoCompression = kCompressionNone;
    int blockCompression = kCompressionLz4;
    bool streamed = false;
    // Bytes of the stream per block; 0: one block for the whole stream.
    uint32_t blockSize = 128 * 1024;
    // Blocks that do not shrink are stored as they are (type 0).
    bool storeIncompressible = true;
};

// One block in the form the decoders read: LZ4 and LZ4 high compression as
// raw LZ4 blocks; LZMA as its 5 property bytes and the coded data, without
// an end mark.  False when the type is unknown or the coder fails.
bool CompressArchiveBlock(int type, const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// Empty on success, else why the archive could not be written.
std::string WriteArchive(const std::vector<ArchiveWriterNode>& nodes, const ArchiveWriterOptions& options, std::vector<uint8_t>& out);
std::string WriteArchiveFile(const std::vector<ArchiveWriterNode>& nodes, const ArchiveWriterOptions& options, const std::string& path);

// Every regular file below folder as a node named by its path relative to
// it ("/" separated), in name order.
std::string CollectFolderNodes(const std::string& folder, std::vector<ArchiveWriterNode>& nodes);
