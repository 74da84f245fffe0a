// The asset-bundle archive format: nodes laid end to end in one uncompressed
// stream, cut into blocks stored compressed or plain, described by a table of
// blocks and a directory of nodes.  Every integer is big-endian; strings are
// NUL-terminated; nothing is padded.
#pragma once
#include <cstdint>

#include "Runtime/Strings/String.h"

inline constexpr const char* kSignatureFS = "ZeruzFS";
inline constexpr const char* kSignatureWeb = "ZeruzWeb";
inline constexpr const char* kSignatureRaw = "ZeruzRaw";
inline constexpr const char* kSignatureArchive = "ZeruzArchive";

enum ArchiveFlags : uint32_t
{
    kArchiveCompressionBits = 0x3f,
    kArchiveDirectoryWithBlocks = 0x40,
    kArchiveBlocksInfoLast = 0x80,
    kArchiveHeaderSizeWithoutSignature = 0x100,
};

enum BlockFlags : uint16_t
{
    kBlockCompressionBits = 0x3f,
    kBlockDecodedAsStream = 0x40,
};

enum NodeFlags : uint32_t
{
    kNodeIsFolder = 1,
    kNodeIsSerializedFile = 4,
};

enum CompressionType : int
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4High = 3,
    kCompressionTypeCount = 5,
};

// Highest "ZeruzFS" format version read.
inline constexpr uint32_t kArchiveMaxFormatVersion = 6;
// The only "ZeruzArchive" format version.
inline constexpr uint32_t kArchiveLegacyFormatVersion = 5;

// Limits on sizes an archive names before anything is allocated for them.
// The blocks info is a table of small records; a block decoded whole is
// held in memory at once (streamed blocks are decoded in windows).
inline constexpr uint32_t kMaxBlocksInfoSize = 64u << 20;
inline constexpr uint32_t kMaxWholeBlockSize = 128u << 20;
// LZ4 cannot expand one stored byte into more than 255 (a match of 15 + 255k
// bytes costs at least k + 1 bytes).
inline constexpr uint64_t kLz4MaxExpansion = 255;

// Size of a streamed decode window and of a stored-input chunk.
inline constexpr uint32_t kArchiveStreamWindowSize = 65536;

struct ArchiveStorageHeader
{
    core::string signature = kSignatureFS;
    uint32_t formatVersion = 6;
    core::string engineVersion = "5.x.x";
    core::string engineRevision = "2018.4.27f1";
    uint64_t size = 0;
    uint32_t compressedBlocksInfoSize = 0;
    uint32_t uncompressedBlocksInfoSize = 0;
    uint32_t flags = 0;
};

// 10 bytes on disk.
struct StorageBlock
{
    uint32_t uncompressedSize;
    uint32_t compressedSize;
    uint16_t flags;

    int Compression() const { return flags & kBlockCompressionBits; }
    bool IsStreamed() const { return (flags & kBlockDecodedAsStream) != 0; }
};

struct ArchiveNode
{
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
    core::string path;
};

// The header size of a "ZeruzFS" archive (the blocks info follows it).
uint64_t ArchiveHeaderSize(const ArchiveStorageHeader& header);

// Whether a node name may enter the file system: not empty, no leading "/",
// no backslash, no ".." component.  Such names could reach files outside
// the mount folder once joined with it.
bool IsSafeArchiveNodeName(const core::string& name);

// Node flags of the old forms, from the name: serialized file when the
// extension is empty, "assets" or "sharedAssets".
uint32_t LegacyNodeFlagsFromName(const core::string& name);
