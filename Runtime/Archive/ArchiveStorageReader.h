// One archive: its tables, its archive file (opened on demand, closed when
// nobody uses it), one decompressor per compression type and a cache of
// decoded blocks shared by every reader of the archive.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Runtime/Archive/ArchiveFormat.h"
#include "Runtime/Archive/Decompressor.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

class MemoryFile;

// Result codes of reading the directory.
enum ArchiveReadResult : int
{
    kArchiveReadOk = 0,
    kArchiveReadFailure = 1,
    kArchiveFormatError = -1,
};

// One decoded block, or for a streamed block one window of it.
struct CachedBlock
{
    static constexpr uint32_t kNoBlock = 0xffffffffu;

    uint32_t blockIndex = kNoBlock;
    uint32_t windowStart = 0;
    // The decoded bytes; windowSize bytes are valid.  May be a buffer of the
    // caller's (not owned) for a block decoded straight into it.
    uint8_t* output = nullptr;
    uint32_t windowSize = 0;
    uint32_t outputCapacity = 0;
    bool ownsOutput = true;
    std::atomic<int32_t> users{0};
    std::atomic<int32_t> busy{0};
    int32_t lastUse = 0;
    void* streamState = nullptr;
    int streamType = 0;
    std::vector<uint8_t> input;
    uint32_t inputConsumed = 0;
    uint32_t inputRead = 0;
};

class ArchiveStorageReader : public ThreadSharedObject<ArchiveStorageReader>
{
public:
    explicit ArchiveStorageReader(MemLabelId label);
    ~ArchiveStorageReader() override;

    // Opens the archive file and reads its directory.  0 on success (the
    // file stays open, count 1), -1 when it cannot be opened or its format
    // is not accepted, 1 when it is truncated.
    int Initialize(const FileEntryData& archiveEntry, uint64_t startOffset, bool closeWhenUnused, bool logErrors);
    // Reads the signature, header, block table and directory.
    int ReadDirectory(uint64_t startOffset);

    // Every OpenFile is matched by one ReleaseFile.
    bool OpenFile(bool logErrors);
    void ReleaseFile();

    bool FindBlock(uint64_t offset, uint32_t& blockIndex) const;
    // Bytes of the uncompressed stream.
    bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t& actual);
    bool GetPhysicalLocation(const ArchiveNode& node, core::string& path, uint64_t& offset, uint64_t& size);

    const ArchiveStorageHeader& GetHeader() const { return m_Header; }
    const std::vector<StorageBlock>& GetBlocks() const { return m_Blocks; }
    const std::vector<ArchiveNode>& GetNodes() const { return m_Nodes; }
    bool IsDirectoryComplete() const { return m_DirectoryComplete; }
    uint64_t GetStreamLength() const { return m_UncompressedOffsets.empty() ? 0 : m_UncompressedOffsets.back(); }
    const char* GetArchivePath() const { return m_ArchiveEntry.GetPath(); }
    uint64_t GetDataStart() const { return m_DataStart; }

    const core::string& GetNamePrefix() const { return m_NamePrefix; }
    void SetNamePrefix(const core::string& prefix) { m_NamePrefix = prefix; }
    const core::string& GetMountDirectory() const { return m_MountDirectory; }
    void SetMountDirectory(const core::string& folder) { m_MountDirectory = folder; }

    // For tests: the number of cache records, whether the file is open, and
    // how many times a compressed block was decoded from its start.
    size_t GetCachedBlockCount();
    uint64_t GetDecodeStartCount() const { return m_DecodeStarts.load(std::memory_order_relaxed); }
    bool IsFileOpen();

private:
    class Stream;

    int ReadFSHeader(Stream& in);
    int ReadBlocksInfo(Stream& header);
    int ReadLegacyWebRaw(Stream& in, bool web);
    int ReadLegacyArchive(Stream& in, uint64_t startOffset);
    int ReadNode(Stream& in, ArchiveNode& node);
    // The old forms' directory from the start of the stream: 0 done, 1 the
    // bytes end first, -1 malformed.
    int ReadLegacyDirectory(const uint8_t* bytes, uint64_t length);
    int ValidateTables();
    void BuildOffsets();
    // Per block, the first decoded byte its stored data cannot produce, for
    // blocks whose decoder has failed on it while the file was open.
    static constexpr uint32_t kNoDecodeFailure = 0xffffffffu;
    void ForgetDecodeFailures();
    uint32_t DecodeFailure(uint32_t block) const;
    void NoteDecodeFailure(uint32_t block, uint32_t position);
    void DiscoverDirectory(uint64_t offset, const void* bytes, uint64_t length);
    void CompleteDirectoryAtOpen();

    IDecompressor* GetDecompressor(int type);
    bool RawRead(uint64_t offset, uint64_t length, void* destination, uint64_t& delivered);
    int DecodeWholeBlock(CachedBlock& record, uint32_t block);
    int DecodeWindow(CachedBlock& record, uint32_t block, uint32_t maxBytes);
    bool SizeOutput(CachedBlock& record, uint32_t size);
    void ResetRecord(CachedBlock& record, uint32_t block);
    void FreeRecord(CachedBlock* record);
    CachedBlock* FindCachedBlock(uint32_t block, uint32_t offsetInBlock);
    CachedBlock* AcquireCachedBlock(uint32_t block, int& decodeResult);
    void ReleaseCachedBlock(CachedBlock* record);
    void DropCache();
    bool ReadWholeBlock(uint32_t block, void* destination, CachedBlock*& temporary, uint64_t& delivered);
    bool ReadPartOfBlock(uint32_t block, uint32_t offsetInBlock, uint32_t length, void* destination, uint64_t& delivered);

    ArchiveStorageHeader m_Header;
    uint8_t m_DataHash[16];
    std::vector<StorageBlock> m_Blocks;
    std::vector<ArchiveNode> m_Nodes;
    std::vector<uint64_t> m_UncompressedOffsets;
    std::vector<uint64_t> m_CompressedOffsets;
    MemoryFile* m_PendingDirectoryFile;
    bool m_DirectoryComplete;
    // The old form's directory cannot be read from the stream's start.
    bool m_DirectoryInvalid = false;
    FileEntryData m_ArchiveEntry;
    FileAccessor m_Accessor;
    uint64_t m_FileSize;
    bool m_CloseWhenUnused;
    uint64_t m_DataStart;
    int32_t m_OpenCount;
    std::mutex m_FileMutex;
    core::string m_NamePrefix;
    core::string m_MountDirectory;
    bool m_SkipWebSizeField;
    std::vector<CachedBlock*> m_Cache;
    std::unique_ptr<std::atomic<uint32_t>[]> m_DecodeFailedAt;
    std::mutex m_CacheMutex;
    std::atomic<int32_t> m_NextUseStamp;
    std::atomic<uint64_t> m_DecodeStarts{0};
    uint64_t m_StartOffset = 0;
    std::mutex m_DecompressorMutex;
    IDecompressor* m_Decompressors[kCompressionTypeCount];
    MemLabelId m_Label;
};
