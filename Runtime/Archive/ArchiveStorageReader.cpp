/*
 * Opens an archive file, reads its tables and serves byte ranges of the uncompressed stream held
 * in its blocks. Initialize opens the file, ReadDirectory picks a parser by signature and
 * ValidateTables checks the result; once Initialize has succeeded, reads leave the tables alone.
 * Read walks the blocks: whole ones go straight into the caller's buffer, parts of compressed ones
 * through a cache of decoded blocks and stream windows. Locks nest in the order m_FileMutex,
 * m_CacheMutex, m_DecompressorMutex, so RawRead, which takes the first, must not be called with
 * either of the others held.
 */
#include "Runtime/Archive/ArchiveStorageReader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// Strings of the format are short names; one without its NUL in this many
// bytes is not a string of an archive.
constexpr size_t kMaxArchiveStringLength = 4096;
// The old "ZeruzWeb" form names its directory only inside its data: at most
// this much of the stream is decoded at open to find it.
constexpr uint64_t kMaxDirectoryDiscoveryBytes = 4u << 20;
// Smallest records on disk, for checking counts against the bytes left.
constexpr uint64_t kStorageBlockBytes = 10;
// Offset, size, flags and the NUL of an empty path: 21 bytes.
constexpr uint64_t kArchiveNodeMinBytes = 8 + 8 + 4 + 1;
// The NUL of an empty name, then a 4-byte offset and size: 9 bytes.
constexpr uint64_t kLegacyNodeMinBytes = 1 + 4 + 4;
}

// Big-endian reads from an open accessor, bounded by an end position.
class ArchiveStorageReader::Stream
{
public:
    Stream(FileAccessor& accessor, uint64_t position, uint64_t end) : m_Accessor(accessor), m_Position(position), m_End(end) {}

    uint64_t Position() const { return m_Position; }
    // A position beyond the end counts as nothing left, so Seek needs no check of its own: the
    // next read fails instead.
    uint64_t Remaining() const { return m_End > m_Position ? m_End - m_Position : 0; }
    void Seek(uint64_t position) { m_Position = position; }

    // Delivers the full size or fails, and the position moves only on success. A size of 0
    // succeeds without touching the accessor.
    bool ReadBytes(void* out, uint64_t size)
    {
        if (size > Remaining())
            return false;
        uint64_t got = 0;
        if (size > 0 && (!m_Accessor.ReadAt(m_Position, size, out, got) || got != size))
            return false;
        m_Position += size;
        return true;
    }

    bool ReadU16(uint16_t& value)
    {
        uint8_t b[2];
        if (!ReadBytes(b, 2))
            return false;
        // The bytes 01 02 give 0x0102, which is 258.
        value = static_cast<uint16_t>((b[0] << 8) | b[1]);
        return true;
    }

    bool ReadU32(uint32_t& value)
    {
        uint8_t b[4];
        if (!ReadBytes(b, 4))
            return false;
        value = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
        return true;
    }

    bool ReadU64(uint64_t& value)
    {
        uint32_t high, low;
        if (!ReadU32(high) || !ReadU32(low))
            return false;
        // The high half comes first in the file.
        value = (uint64_t(high) << 32) | low;
        return true;
    }

    // 64 bytes at a time up to the NUL; the end of the data ends the string
    // too.  -1 for a string too long to be one of the format's.
    int ReadString(core::string& out)
    {
        out.clear();
        char chunk[64];
        for (;;)
        {
            const uint64_t want = std::min<uint64_t>(sizeof(chunk), Remaining());
            if (want == 0)
                return kArchiveReadOk;
            uint64_t got = 0;
            if (!m_Accessor.ReadAt(m_Position, want, chunk, got) || got == 0)
                return kArchiveReadOk;
            const void* nul = std::memchr(chunk, '\0', static_cast<size_t>(got));
            const size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - chunk) : static_cast<size_t>(got);
            // Checked before appending, so the string never grows past the limit even when no NUL
            // turns up.
            if (out.size() + n > kMaxArchiveStringLength)
                return kArchiveFormatError;
            out.append(chunk, n);
            if (nul != nullptr)
            {
                // Moves just past the NUL. Bytes of the chunk beyond it belong to the next field
                // and are read again from there.
                m_Position += n + 1;
                return kArchiveReadOk;
            }
            m_Position += got;
        }
    }

private:
    FileAccessor& m_Accessor;
    uint64_t m_Position;
    uint64_t m_End;
};

ArchiveStorageReader::ArchiveStorageReader(MemLabelId label)
    : ThreadSharedObject<ArchiveStorageReader>(label),
      m_PendingDirectoryFile(nullptr),
      m_DirectoryComplete(false),
      m_FileSize(0),
      m_CloseWhenUnused(true),
      m_DataStart(0),
      m_OpenCount(0),
      m_SkipWebSizeField(false),
      m_NextUseStamp(0),
      m_Label(label)
{
    std::memset(m_DataHash, 0, sizeof(m_DataHash));
    // Decompressors are made on first use, by GetDecompressor.
    for (IDecompressor*& d : m_Decompressors)
        d = nullptr;
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    if (m_PendingDirectoryFile != nullptr)
        ZERUZ_DELETE(m_PendingDirectoryFile, kMemTempAlloc);
    // The cache has to go before the decompressors, because freeing a record hands its stream
    // state back to the decompressor that made it.
    DropCache();
    for (int i = 0; i < kCompressionTypeCount; ++i)
        DestroyDecompressor(m_Decompressors[i], m_Label);
    m_Accessor.Close();
}

// ---------------------------------------------------------------------------
// Opening

bool ArchiveStorageReader::OpenFile(bool logErrors)
{
    std::lock_guard<std::mutex> guard(m_FileMutex);
    // Only the first user opens the accessor. The count goes up before the attempt and stays up if
    // it fails.
    if (m_OpenCount++ > 0)
        return true;
    if (!m_Accessor.Open(m_ArchiveEntry, kFileOpenRead))
    {
        m_Accessor.Close();
        if (logErrors)
            ErrorStringMsg("Unable to open archive file: %s", m_ArchiveEntry.GetPath());
        m_FileSize = 0;
        return false;
    }
    m_FileSize = m_Accessor.GetSize();
    return true;
}

void ArchiveStorageReader::ReleaseFile()
{
    // With this off, the count never falls here and the file stays open until the reader is
    // destroyed.
    if (!m_CloseWhenUnused)
        return;
    std::lock_guard<std::mutex> guard(m_FileMutex);
    // A release without a matching open is ignored, so the count cannot become negative.
    if (m_OpenCount <= 0 || --m_OpenCount > 0)
        return;
    m_Accessor.Close();
    // Done with m_FileMutex still held, so the file cannot be opened again halfway through the
    // clearing.
    DropCache();
}

bool ArchiveStorageReader::IsFileOpen()
{
    std::lock_guard<std::mutex> guard(m_FileMutex);
    return m_OpenCount > 0;
}

// On success the file is left open with a count of one, which the caller gives back through
// ReleaseFile. On failure the file is closed and the tables are emptied.
int ArchiveStorageReader::Initialize(const FileEntryData& archiveEntry, uint64_t startOffset, bool closeWhenUnused, bool logErrors)
{
    m_ArchiveEntry = archiveEntry;
    m_CloseWhenUnused = closeWhenUnused;
    if (!OpenFile(logErrors))
    {
        // The count was raised even so.
        std::lock_guard<std::mutex> guard(m_FileMutex);
        m_OpenCount = 0;
        return kArchiveFormatError;
    }
    int result = ReadDirectory(startOffset);
    if (result == kArchiveReadOk)
    {
        // Has to come before CompleteDirectoryAtOpen, which calls Read and so needs the offset
        // tables.
        BuildOffsets();
        if (!m_DirectoryComplete)
            CompleteDirectoryAtOpen();
        if (!m_DirectoryComplete)
            result = kArchiveFormatError;
    }
    if (result != kArchiveReadOk)
    {
        // Only a format error is logged here; a read failure is reported through the result alone.
        if (result == kArchiveFormatError && logErrors)
            ErrorStringMsg("Unable to read header from archive file: %s", m_ArchiveEntry.GetPath());
        // ReleaseFile does nothing while m_CloseWhenUnused is off, so it is switched on for this
        // one call and then put back.
        const bool close = m_CloseWhenUnused;
        m_CloseWhenUnused = true;
        ReleaseFile();
        m_CloseWhenUnused = close;
        m_Blocks.clear();
        m_Nodes.clear();
        m_UncompressedOffsets.clear();
        m_CompressedOffsets.clear();
        return result;
    }
    return kArchiveReadOk;
}

// ---------------------------------------------------------------------------
// Directory

int ArchiveStorageReader::ReadDirectory(uint64_t startOffset)
{
    // Clears what an earlier attempt may have left, since the parsers fill these tables without
    // emptying them all first.
    m_Blocks.clear();
    m_Nodes.clear();
    m_DirectoryComplete = false;
    m_DirectoryInvalid = false;
    m_SkipWebSizeField = false;
    m_FileSize = m_Accessor.GetSize();
    m_StartOffset = startOffset;
    // Later checks subtract startOffset from m_FileSize and count on this order.
    if (startOffset > m_FileSize)
        return kArchiveReadFailure;
    Stream in(m_Accessor, startOffset, m_FileSize);
    core::string signature;
    if (in.ReadString(signature) != kArchiveReadOk)
        return kArchiveFormatError;

    int result;
    if (signature == kSignatureFS)
    {
        m_Header.signature = signature;
        result = ReadFSHeader(in);
    }
    else if (signature == kSignatureArchive)
    {
        m_Header.signature = signature;
        result = ReadLegacyArchive(in, startOffset);
    }
    else if (signature == kSignatureRaw || signature == kSignatureWeb)
    {
        const bool web = signature == kSignatureWeb;
        uint32_t version = 0;
        const uint64_t at = in.Position();
        if (!in.ReadU32(version))
            return kArchiveReadFailure;
        // The version was only peeked at to choose the parser; both parsers read it again
        // themselves.
        in.Seek(at);
        if (web && version == 6)
        {
            // The current layout under the old name.
            m_Header.signature = kSignatureFS;
            result = ReadFSHeader(in);
        }
        else
        {
            m_Header.signature = signature;
            result = ReadLegacyWebRaw(in, web);
        }
    }
    else
        return kArchiveFormatError;
    if (result != kArchiveReadOk)
        return result;

    // Data follows the header and the blocks info, unless that info is at the end. With a 50-byte
    // header and 200 bytes of info from offset 0, data starts at 250, or at 50 when the info comes
    // last. The older parsers put their data offset into compressedBlocksInfoSize, so there it is
    // simply added.
    if (m_Header.signature == kSignatureFS)
        m_DataStart = startOffset + ArchiveHeaderSize(m_Header) + ((m_Header.flags & kArchiveBlocksInfoLast) ? 0 : m_Header.compressedBlocksInfoSize);
    else
        m_DataStart = startOffset + m_Header.compressedBlocksInfoSize;

    // In this form 8 bytes that are not compressed data sit behind the first 5 bytes of the block.
    // RawRead jumps over them, so the block counts as 8 bytes shorter: 1000 stored bytes become
    // 992.
    if (m_Header.signature == kSignatureWeb && !m_Blocks.empty() && m_Blocks[0].compressedSize > 8)
    {
        m_SkipWebSizeField = true;
        m_Blocks[0].compressedSize -= 8;
    }

    if (m_Header.signature == kSignatureRaw)
    {
        // The directory is the start of the stored data.
        BuildOffsets();
        const uint64_t end = m_FileSize;
        Stream directory(m_Accessor, m_DataStart, end);
        std::vector<ArchiveNode> nodes;
        uint32_t count = 0;
        if (!directory.ReadU32(count))
            return kArchiveReadFailure;
        // Bounds the allocation below by the file: a count of 1000 needs at least 9000 bytes to be
        // left.
        if (uint64_t(count) * kLegacyNodeMinBytes > directory.Remaining())
            return kArchiveReadFailure;
        nodes.resize(count);
        for (ArchiveNode& node : nodes)
        {
            uint32_t offset, size;
            if (directory.ReadString(node.path) != kArchiveReadOk)
                return kArchiveFormatError;
            if (!directory.ReadU32(offset) || !directory.ReadU32(size))
                return kArchiveReadFailure;
            node.offset = offset;
            node.size = size;
            node.flags = LegacyNodeFlagsFromName(node.path);
        }
        m_Nodes.swap(nodes);
        m_DirectoryComplete = true;
    }
    // For the web form the node table is still empty here; ReadLegacyDirectory applies the same
    // node checks later.
    return ValidateTables();
}

int ArchiveStorageReader::ReadFSHeader(Stream& in)
{
    ArchiveStorageHeader& h = m_Header;
    if (!in.ReadU32(h.formatVersion))
        return kArchiveReadFailure;
    if (h.formatVersion > kArchiveMaxFormatVersion)
        return kArchiveFormatError;
    // The strings are read in file order, and ArchiveHeaderSize later uses their lengths to find
    // where the header ends.
    if (in.ReadString(h.engineVersion) != kArchiveReadOk || in.ReadString(h.engineRevision) != kArchiveReadOk)
        return kArchiveFormatError;
    if (!in.ReadU64(h.size) || !in.ReadU32(h.compressedBlocksInfoSize) || !in.ReadU32(h.uncompressedBlocksInfoSize) || !in.ReadU32(h.flags))
        return kArchiveReadFailure;
    // Blocks info that would shrink when decoded is refused.
    if (h.uncompressedBlocksInfoSize < h.compressedBlocksInfoSize)
        return kArchiveFormatError;
    return ReadBlocksInfo(in);
}

// Finds the blocks info from the header fields rather than from the stream's position, decodes it
// into memory if it is compressed, and then parses either source through the same Stream code.
int ArchiveStorageReader::ReadBlocksInfo(Stream&)
{
    const ArchiveStorageHeader& h = m_Header;
    const uint64_t headerStart = m_StartOffset;
    uint64_t position;
    if (h.flags & kArchiveBlocksInfoLast)
    {
        if (h.size == 0 || h.compressedBlocksInfoSize > h.size)
            return kArchiveReadFailure;
        // Counted back from the archive's end: size 1000 with 100 bytes of info puts it at 900
        // from the archive's start.
        position = headerStart + (h.size - h.compressedBlocksInfoSize);
    }
    else
        position = headerStart + ArchiveHeaderSize(h);
    // The first test keeps the subtraction in the second from wrapping.
    if (position > m_FileSize || h.compressedBlocksInfoSize > m_FileSize - position)
        return kArchiveReadFailure;
    // Checked before the buffer for the decoded table is allocated.
    if (h.uncompressedBlocksInfoSize > kMaxBlocksInfoSize)
        return kArchiveFormatError;

    const int compression = static_cast<int>(h.flags & kArchiveCompressionBits);
    std::vector<uint8_t> decoded;
    FileEntryData memoryEntry;
    FileAccessor memoryAccessor;
    FileAccessor* source = &m_Accessor;
    uint64_t begin = position;
    uint64_t end = position + h.uncompressedBlocksInfoSize;
    if (compression != kCompressionNone)
    {
        // Refuses a claimed size that LZ4 cannot reach, before allocating for it: 10 stored bytes
        // allow at most 10 * 255 + 64 = 2614.
        if ((compression == kCompressionLz4 || compression == kCompressionLz4High) && h.uncompressedBlocksInfoSize > uint64_t(h.compressedBlocksInfoSize) * kLz4MaxExpansion + 64)
            return kArchiveFormatError;
        // Lives only for this one table, so it is destroyed on the failing paths as well and does
        // not enter m_Decompressors.
        IDecompressor* decompressor = CreateDecompressor(compression, kMemTempAlloc);
        if (decompressor == nullptr)
            return kArchiveFormatError;
        std::vector<uint8_t> stored(h.compressedBlocksInfoSize);
        uint64_t got = 0;
        if (!stored.empty() && (!m_Accessor.ReadAt(position, stored.size(), stored.data(), got) || got != stored.size()))
        {
            DestroyDecompressor(decompressor, kMemTempAlloc);
            return kArchiveReadFailure;
        }
        decoded.resize(h.uncompressedBlocksInfoSize);
        size_t inSize = stored.size();
        size_t outSize = decoded.size();
        const bool ok = decompressor->Decompress(stored.data(), inSize, decoded.data(), outSize);
        DestroyDecompressor(decompressor, kMemTempAlloc);
        // A result of any other length than the header names is refused, since the parser below
        // takes the whole buffer as table data.
        if (!ok || outSize != decoded.size())
            return kArchiveReadFailure;
        memoryEntry = MakeMemoryFileEntry(kMemTempAlloc, kFileOpenRead, decoded.data(), decoded.size(), false);
        memoryAccessor.Open(memoryEntry, kFileOpenRead);
        source = &memoryAccessor;
        begin = 0;
        end = decoded.size();
    }
    else if (end > m_FileSize)
        end = m_FileSize;

    // From here on the order is fixed: hash, block count, blocks, then node count and nodes if the
    // flag says so.
    Stream info(*source, begin, end);
    if (!info.ReadBytes(m_DataHash, sizeof(m_DataHash)))
        return kArchiveReadFailure;
    uint32_t blockCount = 0;
    if (!info.ReadU32(blockCount))
        return kArchiveReadFailure;
    // The product is formed in 64 bits, so a huge count cannot wrap to a small one and slip
    // through.
    if (uint64_t(blockCount) * kStorageBlockBytes > info.Remaining())
        return kArchiveReadFailure;
    m_Blocks.resize(blockCount);
    for (StorageBlock& block : m_Blocks)
    {
        if (!info.ReadU32(block.uncompressedSize) || !info.ReadU32(block.compressedSize) || !info.ReadU16(block.flags))
            return kArchiveReadFailure;
    }
    if (h.flags & kArchiveDirectoryWithBlocks)
    {
        uint32_t nodeCount = 0;
        if (!info.ReadU32(nodeCount))
            return kArchiveReadFailure;
        // At 21 bytes or more per node, this keeps the resize in proportion to the data that is
        // there.
        if (uint64_t(nodeCount) * kArchiveNodeMinBytes > info.Remaining())
            return kArchiveReadFailure;
        m_Nodes.resize(nodeCount);
        for (ArchiveNode& node : m_Nodes)
        {
            const int r = ReadNode(info, node);
            if (r != kArchiveReadOk)
                return r;
        }
    }
    // Also set when the flag is missing; the archive then simply has no nodes.
    m_DirectoryComplete = true;
    return kArchiveReadOk;
}

int ArchiveStorageReader::ReadNode(Stream& in, ArchiveNode& node)
{
    if (!in.ReadU64(node.offset) || !in.ReadU64(node.size) || !in.ReadU32(node.flags))
        return kArchiveReadFailure;
    return in.ReadString(node.path);
}

// Reads the header that both old forms share and reduces its size table to a single block over all
// the data. The directory is not here but at the start of that data, so the caller has to fetch it
// separately.
int ArchiveStorageReader::ReadLegacyWebRaw(Stream& in, bool web)
{
    ArchiveStorageHeader& h = m_Header;
    if (!in.ReadU32(h.formatVersion))
        return kArchiveReadFailure;
    if (in.ReadString(h.engineVersion) != kArchiveReadOk || in.ReadString(h.engineRevision) != kArchiveReadOk)
        return kArchiveFormatError;
    uint32_t skipped;
    // Newer versions of the form have a 16-byte hash and one more integer at this point, and both
    // are passed over.
    if (h.formatVersion >= 4)
    {
        uint8_t hash[16];
        if (!in.ReadBytes(hash, sizeof(hash)) || !in.ReadU32(skipped))
            return kArchiveReadFailure;
    }
    uint32_t dataOffset, firstCount, pairCount;
    if (!in.ReadU32(skipped) || !in.ReadU32(dataOffset) || !in.ReadU32(firstCount) || !in.ReadU32(pairCount))
        return kArchiveReadFailure;
    if (pairCount < firstCount)
        return kArchiveReadFailure;
    // Each pair takes 8 bytes, so a count that the file cannot hold is refused before the loop.
    if (uint64_t(pairCount) * 8 > in.Remaining())
        return kArchiveReadFailure;
    uint32_t compressed = 0, uncompressed = 0;
    // Each pair overwrites the one before, so the last pair's sizes are those of the block made
    // below.
    for (uint32_t i = 0; i < pairCount; ++i)
    {
        if (!in.ReadU32(compressed) || !in.ReadU32(uncompressed))
            return kArchiveReadFailure;
    }
    uint32_t size = 0;
    if (h.formatVersion >= 2 && !in.ReadU32(size))
        return kArchiveReadFailure;
    if (h.formatVersion >= 3 && !in.ReadU32(skipped))
        return kArchiveReadFailure;
    h.size = size;
    // These fields carry the data offset to ReadDirectory, which adds it to the archive's start.
    h.compressedBlocksInfoSize = dataOffset;
    h.uncompressedBlocksInfoSize = dataOffset;
    h.flags = 0;
    if (pairCount > 0)
    {
        StorageBlock block;
        block.compressedSize = compressed;
        block.uncompressedSize = uncompressed;
        // Streamed in both forms, so that ValidateTables does not hold the block to the limit for
        // blocks decoded whole.
        block.flags = static_cast<uint16_t>(static_cast<int>(web ? kCompressionLzma : kCompressionNone) | static_cast<int>(kBlockDecodedAsStream));
        m_Blocks.push_back(block);
    }
    return kArchiveReadOk;
}

// Follows two offsets to the tables: the metadata offset counts from the archive's start, the
// directory offset from the metadata. Each is checked against the bytes left before it is used.
int ArchiveStorageReader::ReadLegacyArchive(Stream& in, uint64_t startOffset)
{
    ArchiveStorageHeader& h = m_Header;
    uint64_t metadataOffset;
    if (!in.ReadU64(metadataOffset))
        return kArchiveReadFailure;
    if (metadataOffset > m_FileSize - startOffset)
        return kArchiveReadFailure;
    in.Seek(startOffset + metadataOffset);
    if (!in.ReadU32(h.formatVersion))
        return kArchiveReadFailure;
    if (h.formatVersion != kArchiveLegacyFormatVersion)
        return kArchiveFormatError;
    if (in.ReadString(h.engineVersion) != kArchiveReadOk || in.ReadString(h.engineRevision) != kArchiveReadOk)
        return kArchiveFormatError;
    uint8_t hash[16];
    uint32_t skipped, directoryOffset, dataOffset, nodeCount, blockCount;
    if (!in.ReadBytes(hash, sizeof(hash)) || !in.ReadU32(skipped) || !in.ReadU32(skipped) || !in.ReadU32(directoryOffset))
        return kArchiveReadFailure;
    // Cannot wrap, because metadataOffset was already checked against the same difference.
    if (directoryOffset > m_FileSize - startOffset - metadataOffset)
        return kArchiveReadFailure;
    in.Seek(startOffset + metadataOffset + directoryOffset);
    if (!in.ReadU32(dataOffset) || !in.ReadU32(nodeCount))
        return kArchiveReadFailure;
    if (uint64_t(nodeCount) * kArchiveNodeMinBytes > in.Remaining())
        return kArchiveReadFailure;
    m_Nodes.resize(nodeCount);
    for (ArchiveNode& node : m_Nodes)
    {
        const int r = ReadNode(in, node);
        if (r != kArchiveReadOk)
            return r;
    }
    if (!in.ReadU32(blockCount))
        return kArchiveReadFailure;
    if (blockCount > 0)
    {
        // The table holds block boundaries, one more than there are blocks. The sum is made in 64
        // bits, so the highest 32-bit count does not become 0.
        const uint64_t entries = uint64_t(blockCount) + 1;
        if (entries * (8 + 16) > in.Remaining())
            return kArchiveReadFailure;
        std::vector<uint64_t> uncompressed(entries), compressed(entries);
        std::vector<uint32_t> kinds(entries), streamed(entries);
        // The table is stored as two runs, first the uncompressed offsets, then the compressed
        // offsets with their kinds, so one loop cannot read both.
        for (uint64_t i = 0; i < entries; ++i)
        {
            if (!in.ReadU64(uncompressed[i]))
                return kArchiveReadFailure;
        }
        for (uint64_t i = 0; i < entries; ++i)
        {
            if (!in.ReadU64(compressed[i]) || !in.ReadU32(kinds[i]) || !in.ReadU32(streamed[i]))
                return kArchiveReadFailure;
        }
        m_Blocks.resize(blockCount);
        for (uint32_t i = 0; i < blockCount; ++i)
        {
            // Offsets that run backwards or blocks over 4 GiB are no table.
            if (uncompressed[i + 1] < uncompressed[i] || compressed[i + 1] < compressed[i] ||
                uncompressed[i + 1] - uncompressed[i] > 0xffffffffu || compressed[i + 1] - compressed[i] > 0xffffffffu)
                return kArchiveFormatError;
            // A block's size is the distance between neighbouring boundaries: offsets 0, 100 and
            // 250 make blocks of 100 and 150 bytes.
            m_Blocks[i].uncompressedSize = static_cast<uint32_t>(uncompressed[i + 1] - uncompressed[i]);
            m_Blocks[i].compressedSize = static_cast<uint32_t>(compressed[i + 1] - compressed[i]);
            m_Blocks[i].flags = static_cast<uint16_t>((kinds[i] & kBlockCompressionBits) | ((streamed[i] & 1) ? kBlockDecodedAsStream : 0));
        }
    }
    h.compressedBlocksInfoSize = dataOffset;
    h.uncompressedBlocksInfoSize = dataOffset;
    h.flags = kArchiveDirectoryWithBlocks;
    m_DirectoryComplete = true;
    return kArchiveReadOk;
}

// Runs after any form has been parsed and holds what later code builds on: block sizes that fit
// their type, stored bytes that are in the file, and nodes that lie inside the stream.
int ArchiveStorageReader::ValidateTables()
{
    uint64_t stored = 0;
    uint64_t stream = 0;
    for (const StorageBlock& block : m_Blocks)
    {
        const int type = block.Compression();
        // Plain blocks are copied byte for byte, and GetPhysicalLocation maps stream offsets to
        // file offsets on the strength of this.
        if (type == kCompressionNone && block.uncompressedSize != block.compressedSize)
            return kArchiveFormatError;
        // Equal sizes under a compressed type are exempt from the limits, as nothing expands
        // there.
        if (type != kCompressionNone && block.uncompressedSize != block.compressedSize)
        {
            // A streamed block may be larger, because it is decoded one window at a time.
            if (!block.IsStreamed() && block.uncompressedSize > kMaxWholeBlockSize)
                return kArchiveFormatError;
            if ((type == kCompressionLz4 || type == kCompressionLz4High) && block.uncompressedSize > uint64_t(block.compressedSize) * kLz4MaxExpansion + 64)
                return kArchiveFormatError;
        }
        stored += block.compressedSize;
        stream += block.uncompressedSize;
    }
    // Every stored byte must be in the file: no read or buffer is then sized
    // by a count that the file cannot back.
    const uint64_t skipped = m_SkipWebSizeField ? 8 : 0;
    // The 8 bytes taken off the first web block are added back, since they are in the file too.
    if (m_DataStart > m_FileSize || stored + skipped > m_FileSize - m_DataStart)
        return kArchiveReadFailure;
    if (m_DirectoryComplete)
    {
        for (const ArchiveNode& node : m_Nodes)
        {
            // Subtracting instead of adding offset and size keeps a huge size from wrapping past
            // the test.
            if (node.offset > stream || node.size > stream - node.offset || !IsSafeArchiveNodeName(node.path))
                return kArchiveFormatError;
        }
    }
    return kArchiveReadOk;
}

// Running sums with one extra entry for the total: blocks of 100 and 50 bytes give 0, 100, 150. A
// block's end is thus the next entry, and the last entry is the stream's length.
void ArchiveStorageReader::BuildOffsets()
{
    m_UncompressedOffsets.assign(m_Blocks.size() + 1, 0);
    m_CompressedOffsets.assign(m_Blocks.size() + 1, 0);
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        m_UncompressedOffsets[i + 1] = m_UncompressedOffsets[i] + m_Blocks[i].uncompressedSize;
        m_CompressedOffsets[i + 1] = m_CompressedOffsets[i] + m_Blocks[i].compressedSize;
    }
    m_DecodeFailedAt.reset(new std::atomic<uint32_t>[m_Blocks.size()]);
    ForgetDecodeFailures();
}

void ArchiveStorageReader::ForgetDecodeFailures()
{
    if (m_DecodeFailedAt == nullptr)
        return;
    // kNoDecodeFailure has to compare above any position, so that the tests for an earlier failure
    // stay false.
    for (size_t i = 0; i < m_Blocks.size(); ++i)
        m_DecodeFailedAt[i].store(kNoDecodeFailure, std::memory_order_relaxed);
}

uint32_t ArchiveStorageReader::DecodeFailure(uint32_t block) const
{
    // Relaxed order is enough: a mark seen late costs one more decode that fails, not a wrong
    // result.
    return m_DecodeFailedAt != nullptr ? m_DecodeFailedAt[block].load(std::memory_order_relaxed) : kNoDecodeFailure;
}

void ArchiveStorageReader::NoteDecodeFailure(uint32_t block, uint32_t position)
{
    if (m_DecodeFailedAt == nullptr)
        return;
    // Keeps the smallest position noted by any thread. With 900 known, 500 replaces it and a later
    // 700 changes nothing. When the exchange fails, it reloads the known value and the comparison
    // is made again.
    uint32_t known = m_DecodeFailedAt[block].load(std::memory_order_relaxed);
    while (position < known && !m_DecodeFailedAt[block].compare_exchange_weak(known, position, std::memory_order_relaxed))
    {
    }
}

// The result tells the caller whether more bytes could help: a read failure means that the prefix
// ends too early, a format error that no longer prefix would parse. m_Nodes is replaced only by a
// complete directory.
int ArchiveStorageReader::ReadLegacyDirectory(const uint8_t* bytes, uint64_t length)
{
    // Parsed straight from the bytes: the search below may run it on a
    // growing prefix of the stream several times.
    uint64_t at = 0;
    auto readU32 = [&](uint32_t& value) {
        // The offset never passes the length, so the difference cannot wrap.
        if (length - at < 4)
            return false;
        value = (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) | uint32_t(bytes[at + 3]);
        at += 4;
        return true;
    };
    uint32_t count = 0;
    if (!readU32(count))
        return kArchiveReadFailure;
    const uint64_t stream = GetStreamLength();
    // The directory is itself part of the stream, so it cannot have more entries than the stream
    // has room for.
    if (uint64_t(count) * kLegacyNodeMinBytes > stream)
        return kArchiveFormatError;
    std::vector<ArchiveNode> nodes;
    for (uint32_t i = 0; i < count; ++i)
    {
        // One more than the longest name, to leave space for its NUL.
        const uint64_t room = std::min<uint64_t>(length - at, kMaxArchiveStringLength + 1);
        const void* nul = std::memchr(bytes + at, '\0', static_cast<size_t>(room));
        // 4097 bytes without a NUL are too long for a name; fewer may just mean that the rest has
        // not been read yet.
        if (nul == nullptr)
            return room > kMaxArchiveStringLength ? kArchiveFormatError : kArchiveReadFailure;
        ArchiveNode node;
        const size_t nameLength = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (bytes + at));
        node.path.assign(reinterpret_cast<const char*>(bytes + at), nameLength);
        at += nameLength + 1;
        uint32_t offset, size;
        if (!readU32(offset) || !readU32(size))
            return kArchiveReadFailure;
        node.offset = offset;
        node.size = size;
        node.flags = LegacyNodeFlagsFromName(node.path);
        // ValidateTables ran before these nodes were known, so the same tests are made here.
        if (node.offset > stream || node.size > stream - node.offset || !IsSafeArchiveNodeName(node.path))
            return kArchiveFormatError;
        // Grown one node at a time, so memory follows the entries really found and not the count.
        nodes.push_back(node);
    }
    m_Nodes.swap(nodes);
    return kArchiveReadOk;
}

// Read passes on whatever it has delivered while the directory is incomplete. That happens only
// during Initialize, which either completes the directory or fails and clears the blocks, so no
// lock is taken.
void ArchiveStorageReader::DiscoverDirectory(uint64_t offset, const void* bytes, uint64_t length)
{
    if (m_DirectoryComplete)
        return;
    // The first piece is tried in place; if it holds the whole directory, nothing is copied.
    if (offset == 0 && m_PendingDirectoryFile == nullptr)
    {
        const int r = ReadLegacyDirectory(static_cast<const uint8_t*>(bytes), length);
        if (r == kArchiveReadOk)
        {
            m_DirectoryComplete = true;
            return;
        }
        if (r == kArchiveFormatError)
        {
            m_DirectoryInvalid = true;
            return;
        }
    }
    if (m_DirectoryInvalid)
        return;
    // The piece was too short, so the stream's start is now collected in memory and parsed again
    // as it grows.
    if (m_PendingDirectoryFile == nullptr)
    {
        MultiBlocksMemoryFileData* data = ZERUZ_NEW(MultiBlocksMemoryFileData, kMemTempAlloc, kMemTempAlloc, 8192);
        m_PendingDirectoryFile = ZERUZ_NEW(MemoryFile, kMemTempAlloc, kMemTempAlloc, data, kFileOpenReadWrite);
        data->Release();
    }
    const uint64_t have = m_PendingDirectoryFile->Length();
    // Only bytes that continue what was collected keep it contiguous.
    if (offset > have || offset + length <= have)
        return;
    uint64_t written = 0;
    // Appends just the new tail. With 100 bytes collected, a piece of 90 bytes at offset 60 adds
    // its last 50, starting 40 bytes in.
    m_PendingDirectoryFile->WriteAt(have, length - (have - offset), static_cast<const uint8_t*>(bytes) + (have - offset), written);
    void* all = nullptr;
    MemoryFileData* data = m_PendingDirectoryFile->GetData();
    // The length first: the data's lock is held from LockData on.
    const uint64_t collected = data->Length();
    data->LockData(all);
    const int r = ReadLegacyDirectory(static_cast<const uint8_t*>(all), collected);
    data->UnlockData(all);
    if (r == kArchiveReadOk)
    {
        m_DirectoryComplete = true;
        // The parsed nodes hold their own names, so the collected bytes are no longer needed.
        ZERUZ_DELETE(m_PendingDirectoryFile, kMemTempAlloc);
        m_PendingDirectoryFile = nullptr;
    }
    else if (r == kArchiveFormatError)
        m_DirectoryInvalid = true;
}

// Needed for the web form, the one whose parser leaves the directory open.
void ArchiveStorageReader::CompleteDirectoryAtOpen()
{
    // Reading the start of the stream feeds the directory discovery.
    // Pieces double in size, so the directory is parsed a few times only.
    const uint64_t end = std::min(GetStreamLength(), kMaxDirectoryDiscoveryBytes);
    std::vector<uint8_t> chunk;
    uint64_t piece = kArchiveStreamWindowSize;
    // The loop only reads and watches the two flags, which DiscoverDirectory sets from inside
    // Read. With full reads the pieces are 64 KiB, 128 KiB and so on, which reaches the 4 MiB
    // limit in seven steps.
    for (uint64_t offset = 0; offset < end && !m_DirectoryComplete && !m_DirectoryInvalid; piece *= 2)
    {
        uint64_t got = 0;
        const uint64_t want = std::min<uint64_t>(piece, end - offset);
        chunk.resize(static_cast<size_t>(want));
        if (!Read(offset, want, chunk.data(), got) || got == 0)
            break;
        offset += got;
    }
    // Still there when the directory was not found within the limit, a read failed or the bytes
    // turned out to be invalid.
    if (m_PendingDirectoryFile != nullptr)
    {
        ZERUZ_DELETE(m_PendingDirectoryFile, kMemTempAlloc);
        m_PendingDirectoryFile = nullptr;
    }
    // Blocks decoded to find the directory are not kept.
    std::lock_guard<std::mutex> guard(m_FileMutex);
    // This also clears the decode failure marks.
    DropCache();
}

// ---------------------------------------------------------------------------
// Reading

bool ArchiveStorageReader::FindBlock(uint64_t offset, uint32_t& blockIndex) const
{
    if (m_Blocks.empty())
        return false;
    // Finds the first boundary above the offset; the block is the one before it. With boundaries
    // 0, 100, 150, offset 50 gives index 1 and so block 0. Since the first boundary is 0, the
    // index is at least 1. Blocks of length 0 share a boundary with the next block and are passed
    // over.
    const auto it = std::upper_bound(m_UncompressedOffsets.begin(), m_UncompressedOffsets.end(), offset);
    const size_t k = static_cast<size_t>(it - m_UncompressedOffsets.begin());
    if (k < m_Blocks.size())
    {
        blockIndex = static_cast<uint32_t>(k - 1);
        return true;
    }
    // The index equals the block count inside the last block: offset 120 gives 2 of 2 and ends up
    // here. Offset 150 is past the stream and fails.
    if (offset < m_UncompressedOffsets.back())
    {
        blockIndex = static_cast<uint32_t>(m_Blocks.size() - 1);
        return true;
    }
    return false;
}

// One decompressor serves all threads that read its type. The lock covers its creation, not its
// use, so the state of a running stream is kept in the cache record.
IDecompressor* ArchiveStorageReader::GetDecompressor(int type)
{
    if (type <= kCompressionNone)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_DecompressorMutex);
    // Keeps the index inside the array for type numbers beyond the known ones.
    const int slot = type < kCompressionTypeCount ? type : kCompressionTypeCount - 1;
    if (m_Decompressors[slot] == nullptr)
        m_Decompressors[slot] = CreateDecompressor(type, m_Label);
    return m_Decompressors[slot];
}

// Offsets count stored bytes from the data's start, without the web size field. A short read is a
// success with a smaller delivered count, so callers have to compare it. The mutex keeps the
// shared accessor to one read at a time.
bool ArchiveStorageReader::RawRead(uint64_t offset, uint64_t length, void* destination, uint64_t& delivered)
{
    delivered = 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    std::lock_guard<std::mutex> guard(m_FileMutex);
    if (m_SkipWebSizeField && offset < 5)
    {
        // The part before the skipped field is read on its own. With data at 100, offset 3 and
        // length 10, this reads 2 bytes at 103 and the rest below reads 8 bytes at 113.
        const uint64_t head = std::min<uint64_t>(5 - offset, length);
        uint64_t got = 0;
        if (!m_Accessor.ReadAt(m_DataStart + offset, head, out, got))
            return false;
        delivered += got;
        // Going on after a short head would leave a hole in the buffer.
        if (got < head || head == length)
            return true;
        out += head;
        length -= head;
        offset += head;
    }
    const uint64_t position = m_DataStart + offset + (m_SkipWebSizeField ? 8 : 0);
    uint64_t got = 0;
    if (length > 0 && !m_Accessor.ReadAt(position, length, out, got))
        return false;
    delivered += got;
    return true;
}

bool ArchiveStorageReader::SizeOutput(CachedBlock& record, uint32_t size)
{
    // A borrowed buffer is the caller's and cannot be replaced, so too large a size fails.
    if (!record.ownsOutput)
    {
        if (size > record.outputCapacity)
            return false;
        record.windowSize = size;
        return true;
    }
    // Buffers only grow, so a reused record seldom allocates. Old bytes are not carried over,
    // because the caller fills the buffer anew.
    if (size > record.outputCapacity)
    {
        uint8_t* bytes = static_cast<uint8_t*>(ZERUZ_MALLOC_ALIGNED(m_Label, size, 16));
        if (record.output != nullptr)
            ZERUZ_FREE(m_Label, record.output);
        record.output = bytes;
        record.outputCapacity = size;
    }
    record.windowSize = size;
    return true;
}

// Returns 0 when the block is complete, 1 when the file has fewer bytes than the block names, -1
// when it cannot be decoded and -2 when reading fails.
int ArchiveStorageReader::DecodeWholeBlock(CachedBlock& record, uint32_t b)
{
    const StorageBlock& block = m_Blocks[b];
    const int type = block.Compression();
    IDecompressor* decompressor = GetDecompressor(type);
    if (decompressor == nullptr && type != kCompressionNone)
        return -1;
    // A compressed type with equal sizes is held as plain bytes and must not reach the
    // decompressor.
    const bool stored = type == kCompressionNone || block.uncompressedSize == block.compressedSize;
    // The same stored bytes fail the same way: a block known to be
    // undecodable is not decoded again.
    if (!stored && DecodeFailure(b) != kNoDecodeFailure)
        return -1;
    if (!SizeOutput(record, block.uncompressedSize))
        return -1;
    record.windowStart = 0;
    uint64_t got = 0;
    if (stored)
    {
        // Read straight into the output, with no pass through the input buffer.
        if (!RawRead(m_CompressedOffsets[b], block.compressedSize, record.output, got))
            return -2;
        return got < block.compressedSize ? 1 : 0;
    }
    record.input.resize(block.compressedSize);
    if (!RawRead(m_CompressedOffsets[b], block.compressedSize, record.input.data(), got))
        return -2;
    if (got < block.compressedSize)
        return 1;
    size_t inSize = block.compressedSize;
    size_t outSize = block.uncompressedSize;
    m_DecodeStarts.fetch_add(1, std::memory_order_relaxed);
    if (!decompressor->Decompress(record.input.data(), inSize, record.output, outSize) || outSize != block.uncompressedSize)
    {
        // Position 0 marks the block as a whole, since there is no partial result to keep.
        NoteDecodeFailure(b, 0);
        return -1;
    }
    return 0;
}

// Replaces the record's window with the one that follows it. A block of 150000 bytes read in
// windows of 65536 gives 65536, 65536 and 18928 bytes. The results are those of DecodeWholeBlock,
// except that 1 means no further progress, with windowSize telling how much was made. The record
// must be held busy by the caller, as its buffer is overwritten.
int ArchiveStorageReader::DecodeWindow(CachedBlock& record, uint32_t b, uint32_t maxBytes)
{
    const StorageBlock& block = m_Blocks[b];
    const int type = block.Compression();
    IDecompressor* decompressor = GetDecompressor(type);
    if (decompressor == nullptr && type != kCompressionNone)
        return -1;
    // ResetRecord leaves the state null when it could not be created.
    if (type != kCompressionNone && record.streamState == nullptr)
        return -1;
    // A record just reset has start and size 0, so its first window begins at 0.
    record.windowStart += record.windowSize;
    record.windowSize = 0;
    // The smaller value is taken so that a start beyond the block gives 0 instead of wrapping.
    const uint32_t rest = block.uncompressedSize - std::min(record.windowStart, block.uncompressedSize);
    const uint32_t window = std::min(maxBytes, rest);
    // A window that reaches the point where this block's data is known to
    // be corrupt fails there again: it is not decoded a second time.
    if (window > 0 && DecodeFailure(b) < record.windowStart + window)
        return -1;
    if (record.windowStart == 0 && window > 0)
        m_DecodeStarts.fetch_add(1, std::memory_order_relaxed);
    if (!SizeOutput(record, window))
        return -1;
    uint32_t produced = 0;
    while (produced < window)
    {
        // Stored bytes are fetched when the last chunk is used up. What one window leaves over
        // stays in the record for the next.
        if (record.inputConsumed >= record.input.size())
        {
            const uint32_t left = block.compressedSize - record.inputRead;
            // At least 64 KiB at a time, even for a small window, to keep the number of file reads
            // down.
            const uint32_t chunk = std::min(left, std::max(maxBytes, kArchiveStreamWindowSize));
            record.input.resize(chunk);
            record.inputConsumed = 0;
            if (chunk > 0)
            {
                uint64_t got = 0;
                if (!RawRead(m_CompressedOffsets[b] + record.inputRead, chunk, record.input.data(), got))
                {
                    record.windowSize = produced;
                    return -2;
                }
                record.input.resize(static_cast<size_t>(got));
                // Counts what was really read, so a short read is continued from the right place.
                record.inputRead += static_cast<uint32_t>(got);
            }
        }
        const size_t available = record.input.size() - record.inputConsumed;
        size_t consumed = 0;
        size_t made = 0;
        if (type == kCompressionNone)
        {
            made = std::min<size_t>(available, window - produced);
            std::memcpy(record.output + produced, record.input.data() + record.inputConsumed, made);
            consumed = made;
        }
        else
        {
            // Both sizes go in as limits and come back as the amounts used and made.
            consumed = available;
            made = window - produced;
            // True only for the final window once all stored bytes have been fetched; earlier, the
            // stream still has more to come.
            const bool finish = record.inputRead == block.compressedSize && record.windowStart + window == block.uncompressedSize;
            if (!decompressor->DecompressStream(record.streamState, record.input.data() + record.inputConsumed, consumed, record.output + produced, made, finish))
            {
                // Corrupt data before the window is full: every later decode
                // of the block stops at the same byte.
                if (produced + made < window)
                    NoteDecodeFailure(b, record.windowStart + produced + static_cast<uint32_t>(made));
                // Records the bytes of the rounds before this one; those of the failed call are
                // not counted.
                record.windowSize = produced;
                return -1;
            }
        }
        record.inputConsumed += static_cast<uint32_t>(consumed);
        produced += static_cast<uint32_t>(made);
        // Without input or output the loop would turn forever; this is how a block cut off by the
        // file's end stops.
        if (consumed == 0 && made == 0)
        {
            record.windowSize = produced;
            return 1;
        }
    }
    record.windowSize = produced;
    return 0;
}

// Points a record at the start of another block, or at none for kNoBlock. The caller must be the
// only one using it. The output buffer is kept for reuse.
void ArchiveStorageReader::ResetRecord(CachedBlock& record, uint32_t b)
{
    const bool hasNew = b != CachedBlock::kNoBlock;
    const bool newStreamed = hasNew && m_Blocks[b].IsStreamed() && m_Blocks[b].Compression() != kCompressionNone;
    const int newType = hasNew ? m_Blocks[b].Compression() : 0;
    // A state of the same type is left in place and handed to CreateStreamState below; any other
    // goes back to the decompressor that made it, so this must run before streamType changes.
    if (record.streamState != nullptr && (!newStreamed || newType != record.streamType))
    {
        if (IDecompressor* old = GetDecompressor(record.streamType))
            old->DestroyStreamState(record.streamState);
        record.streamState = nullptr;
    }
    record.blockIndex = b;
    record.windowStart = 0;
    record.windowSize = 0;
    if (newStreamed)
    {
        IDecompressor* decompressor = GetDecompressor(newType);
        if (decompressor == nullptr || !decompressor->CreateStreamState(record.streamState, m_Blocks[b].uncompressedSize))
        {
            if (record.streamState != nullptr && decompressor != nullptr)
                decompressor->DestroyStreamState(record.streamState);
            // With no state DecodeWindow fails, so the error reaches the reader there.
            record.streamState = nullptr;
        }
        record.streamType = newType;
    }
    record.input.clear();
    record.inputConsumed = 0;
    record.inputRead = 0;
    // A growing stamp instead of a clock: the record with the smallest one has gone unused the
    // longest.
    record.lastUse = m_NextUseStamp.fetch_add(1, std::memory_order_relaxed);
}

void ArchiveStorageReader::FreeRecord(CachedBlock* record)
{
    if (record->streamState != nullptr)
    {
        if (IDecompressor* d = GetDecompressor(record->streamType))
            d->DestroyStreamState(record->streamState);
    }
    // A borrowed buffer belongs to the caller of Read and must not be freed here.
    if (record->ownsOutput && record->output != nullptr)
        ZERUZ_FREE(m_Label, record->output);
    ZERUZ_DELETE(record, m_Label);
}

// Frees the records without looking at their users or busy marks, so no read may be under way.
void ArchiveStorageReader::DropCache()
{
    std::lock_guard<std::mutex> guard(m_CacheMutex);
    for (CachedBlock* record : m_Cache)
        FreeRecord(record);
    m_Cache.clear();
    ForgetDecodeFailures();
}

size_t ArchiveStorageReader::GetCachedBlockCount()
{
    std::lock_guard<std::mutex> guard(m_CacheMutex);
    return m_Cache.size();
}

// Returns a record that the caller must give back with ReleaseCachedBlock, or null. Whole blocks
// are shared: busy is set only while they are decoded and users counts the readers. A streamed
// record has one reader at a time, which keeps busy set, because decoding on moves the window
// under everyone else.
CachedBlock* ArchiveStorageReader::FindCachedBlock(uint32_t b, uint32_t offsetInBlock)
{
    std::unique_lock<std::mutex> lock(m_CacheMutex);
    const bool streamed = m_Blocks[b].IsStreamed();
    CachedBlock* best = nullptr;
    for (CachedBlock* record : m_Cache)
    {
        if (record->blockIndex != b)
            continue;
        if (!streamed)
        {
            // Raised before the mutex is released, so that AcquireCachedBlock passes over this
            // record while the thread waits.
            record->users.fetch_add(1, std::memory_order_acq_rel);
            lock.unlock();
            // Another thread is decoding this block; waiting for it avoids decoding it twice. The
            // cache mutex is free meanwhile, which the decoding thread needs if it fails.
            while (record->busy.load(std::memory_order_acquire) != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            lock.lock();
            if (record->blockIndex != b)
            {
                // Its decode failed: the record holds nothing now.
                record->users.fetch_sub(1, std::memory_order_acq_rel);
                return nullptr;
            }
            record->lastUse = m_NextUseStamp.fetch_add(1, std::memory_order_relaxed);
            return record;
        }
        // A stream only moves forward: a record whose window starts at or
        // before the offset reaches it by decoding on from where it is,
        // never more than a restart from the block's start would.  The one
        // nearest to the offset is taken.
        int32_t expected = 0;
        // A stream in use by another reader is skipped, not waited for; if none is left, the
        // caller starts a second one.
        if (!record->busy.compare_exchange_strong(expected, 1, std::memory_order_acquire))
            continue;
        // With windows starting at 0 and 131072, offset 140000 takes the second and offset 100000
        // the first. Records that lose are set free again at once.
        if (record->windowStart > offsetInBlock || (best != nullptr && record->windowStart <= best->windowStart))
        {
            record->busy.store(0, std::memory_order_release);
            continue;
        }
        if (best != nullptr)
            best->busy.store(0, std::memory_order_release);
        best = record;
    }
    if (best != nullptr)
    {
        best->users.fetch_add(1, std::memory_order_acq_rel);
        best->lastUse = m_NextUseStamp.fetch_add(1, std::memory_order_relaxed);
    }
    return best;
}

// Takes over the idle record that has gone unused the longest, or adds one, and decodes the block
// into it. On failure it returns null and decodeResult tells why.
CachedBlock* ArchiveStorageReader::AcquireCachedBlock(uint32_t b, int& decodeResult)
{
    CachedBlock* chosen = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_CacheMutex);
        for (CachedBlock* record : m_Cache)
        {
            // Still held by a reader, or waited for by one in FindCachedBlock.
            if (record->users.load(std::memory_order_acquire) != 0)
                continue;
            int32_t expected = 0;
            if (!record->busy.compare_exchange_strong(expected, 1, std::memory_order_acquire))
                continue;
            // The best candidate so far stays marked busy; when an older one turns up, the mark
            // moves to that.
            if (chosen == nullptr || record->lastUse < chosen->lastUse)
            {
                if (chosen != nullptr)
                    chosen->busy.store(0, std::memory_order_release);
                chosen = record;
            }
            else
                record->busy.store(0, std::memory_order_release);
        }
        // The cache grows only when every record is in use, so its size follows the number of
        // reads going on at once.
        if (chosen == nullptr)
        {
            chosen = ZERUZ_NEW(CachedBlock, m_Label);
            chosen->busy.store(1, std::memory_order_relaxed);
            m_Cache.push_back(chosen);
        }
        // Done under the mutex and before decoding, so that other readers of a whole block find
        // the record and wait for it.
        ResetRecord(*chosen, b);
        chosen->users.store(1, std::memory_order_release);
    }
    const bool streamed = m_Blocks[b].IsStreamed();
    // Runs without m_CacheMutex, because decoding takes m_FileMutex in RawRead and would otherwise
    // break the lock order.
    decodeResult = streamed ? DecodeWindow(*chosen, b, kArchiveStreamWindowSize) : DecodeWholeBlock(*chosen, b);
    // A streamed block that ends early is still handed out, as the bytes before the gap can be
    // used.
    if (decodeResult == 0 || (decodeResult == 1 && streamed))
    {
        // Lets waiting readers in. A streamed record stays busy until ReleaseCachedBlock.
        if (!streamed)
            chosen->busy.store(0, std::memory_order_release);
        return chosen;
    }
    std::lock_guard<std::mutex> guard(m_CacheMutex);
    // The block index must be cleared before busy is, since waiting readers look at it next to see
    // that the decode failed.
    ResetRecord(*chosen, CachedBlock::kNoBlock);
    chosen->users.fetch_sub(1, std::memory_order_acq_rel);
    chosen->busy.store(0, std::memory_order_release);
    return nullptr;
}

void ArchiveStorageReader::ReleaseCachedBlock(CachedBlock* record)
{
    // Worked out before the user count drops: from then on another thread may take the record over
    // and change its block.
    const bool streamed = record->blockIndex != CachedBlock::kNoBlock && m_Blocks[record->blockIndex].IsStreamed();
    record->users.fetch_sub(1, std::memory_order_acq_rel);
    if (streamed)
        record->busy.store(0, std::memory_order_release);
}

bool ArchiveStorageReader::ReadWholeBlock(uint32_t b, void* destination, CachedBlock*& temporary, uint64_t& delivered)
{
    delivered = 0;
    const StorageBlock& block = m_Blocks[b];
    if (block.Compression() == kCompressionNone)
        return RawRead(m_CompressedOffsets[b], block.uncompressedSize, destination, delivered);
    // Decoded straight into the caller's buffer, past the cache.
    if (temporary == nullptr)
        temporary = ZERUZ_NEW(CachedBlock, m_Label);
    // Lends the caller's buffer to the record, so the decoders write to it directly. One record
    // serves all whole blocks of a Read call, which frees it at the end.
    temporary->ownsOutput = false;
    temporary->output = static_cast<uint8_t*>(destination);
    temporary->outputCapacity = block.uncompressedSize;
    ResetRecord(*temporary, b);
    int result;
    if (block.IsStreamed())
        result = DecodeWindow(*temporary, b, block.uncompressedSize);
    else
        result = DecodeWholeBlock(*temporary, b);
    if (result == 0)
        delivered = block.uncompressedSize;
    else if (result == 1)
        delivered = temporary->windowSize;
    // Gives up the stream state and forgets the caller's buffer, so the record keeps no pointer to
    // it between blocks.
    ResetRecord(*temporary, CachedBlock::kNoBlock);
    temporary->output = nullptr;
    temporary->outputCapacity = 0;
    return result == 0 || result == 1;
}

bool ArchiveStorageReader::ReadPartOfBlock(uint32_t b, uint32_t offsetInBlock, uint32_t length, void* destination, uint64_t& delivered)
{
    delivered = 0;
    const StorageBlock& block = m_Blocks[b];
    // Plain bytes can be read at their place, so they need neither decoding nor the cache.
    if (block.Compression() == kCompressionNone)
        return RawRead(m_CompressedOffsets[b] + offsetInBlock, length, destination, delivered);

    CachedBlock* record = FindCachedBlock(b, offsetInBlock);
    int decodeResult = 0;
    if (record == nullptr)
        record = AcquireCachedBlock(b, decodeResult);
    // Result 1 means that the file ended inside a whole block: the read counts as successful with
    // nothing delivered.
    if (record == nullptr)
        return decodeResult == 1;

    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t position = offsetInBlock;
    uint32_t copied = 0;
    bool ok = true;
    while (copied < length)
    {
        // The window cannot go back, so an offset before it is out of reach for this record.
        if (position < record->windowStart)
        {
            ok = false;
            break;
        }
        // The wanted byte is not decoded yet. A whole block has nothing further to give, while a
        // stream decodes windows, dropping the unneeded ones, until the position falls inside.
        if (position >= record->windowStart + record->windowSize)
        {
            if (!block.IsStreamed())
                break;
            const int r = DecodeWindow(*record, b, kArchiveStreamWindowSize);
            if (r < 0)
            {
                ok = false;
                break;
            }
            // No bytes and no progress: the data ended early, and what was copied so far is the
            // answer.
            if (r == 1 && record->windowSize == 0)
                break;
            continue;
        }
        // With a window from 65536, position 70000 lies 4464 bytes in. A request that runs past
        // the window goes round the loop again.
        const uint32_t inWindow = position - record->windowStart;
        const uint32_t n = std::min(record->windowSize - inWindow, length - copied);
        std::memcpy(out + copied, record->output + inWindow, n);
        copied += n;
        position += n;
    }
    ReleaseCachedBlock(record);
    delivered = copied;
    return ok;
}

// Delivers as much of the range as the stream holds. With blocks of 100 bytes, 200 bytes from
// offset 50 become the second half of block 0, all of block 1 and the first half of block 2. An
// offset at or past the stream's end fails, while reaching the end partway is a success with a
// smaller count.
bool ArchiveStorageReader::Read(uint64_t offset, uint64_t size, void* buffer, uint64_t& actual)
{
    actual = 0;
    uint32_t b = 0;
    if (m_Blocks.empty() || !FindBlock(offset, b))
        return false;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t delivered = 0;
    CachedBlock* temporary = nullptr;
    bool ok = true;
    for (bool first = true; delivered < size && b < m_Blocks.size(); ++b, first = false)
    {
        const uint64_t blockStart = m_UncompressedOffsets[b];
        const uint32_t blockLength = m_Blocks[b].uncompressedSize;
        const uint32_t inBlock = first ? static_cast<uint32_t>(offset - blockStart) : 0;
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(size - delivered, blockLength - inBlock));
        uint64_t got = 0;
        // Only a block wanted in full can be decoded into the buffer directly, as a part would
        // spill over its end.
        if (inBlock == 0 && want == blockLength)
            ok = ReadWholeBlock(b, out + delivered, temporary, got);
        else
            ok = ReadPartOfBlock(b, inBlock, want, out + delivered, got);
        if (!ok)
            break;
        delivered += got;
        // Going on after a short block would place later bytes at the wrong offset.
        if (got < want)
            break;
    }
    if (temporary != nullptr)
        FreeRecord(temporary);
    if (!ok)
    {
        // Counts the blocks that came through before the failing one.
        actual = delivered;
        return false;
    }
    if (delivered > 0 && !m_DirectoryComplete)
        DiscoverDirectory(offset, buffer, delivered);
    actual = delivered;
    return true;
}

// Succeeds when the node's bytes lie in one unchanged run of the outer file, so that they can be
// read there without this reader.
bool ArchiveStorageReader::GetPhysicalLocation(const ArchiveNode& node, core::string& path, uint64_t& offset, uint64_t& size)
{
    uint64_t outerOffset = 0;
    uint64_t outerSize = 0;
    if (!m_ArchiveEntry.GetPhysicalLocation(path, outerOffset, outerSize))
        return false;
    uint32_t first = 0, last = 0;
    // An empty node has no last byte, so its own offset stands in and the subtraction cannot wrap.
    const uint64_t lastByte = node.size > 0 ? node.offset + node.size - 1 : node.offset;
    if (!FindBlock(node.offset, first) || !FindBlock(lastByte, last))
        return false;
    // One compressed block in the range is enough to rule out a direct position.
    for (uint32_t b = first; b <= last; ++b)
    {
        if (m_Blocks[b].Compression() != kCompressionNone)
            return false;
    }
    if (m_SkipWebSizeField)
        return false;
    // The bracket is how far stored and uncompressed offsets have drifted apart before the first
    // block. If an earlier block stores 100 bytes in 40, a node at stream offset 120 lies at
    // stored offset 60. The difference may wrap below zero, but the unsigned sum comes out right.
    // Plain blocks add no drift, so it holds up to the node's end.
    offset = outerOffset + m_DataStart + node.offset + (m_CompressedOffsets[first] - m_UncompressedOffsets[first]);
    size = node.size;
    return true;
}
