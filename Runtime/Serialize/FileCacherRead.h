// A file read in blocks for the block cursors: two block buffers, the next
// block optionally read ahead on the asynchronous reader (when one exists;
// without it every read is made at once and nothing is read ahead).
#pragma once
#include <condition_variable>
#include <mutex>

#include "Runtime/AsyncRead/AsyncReadManager.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Serialize/CacheReaderBase.h"

class FileCacherRead : public CacheReaderBase
{
public:
    FileCacherRead(MemLabelId label, const core::string& path, size_t blockSize, bool readAhead);
    ~FileCacherRead() override;

    bool DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int blockIndex, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(int blockIndex) override;
    size_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return m_Path; }
    size_t GetFileLength() const override { return m_FileLength; }

    // For tests: synchronous block reads made so far.
    int GetSyncReadCount() const { return m_SyncReads; }

private:
    struct Block
    {
        uint8_t* buffer = nullptr;
        int index = -1;
        bool locked = false;
        size_t bytes = 0;
        AsyncReadRequest request;
        bool pending = false;
        std::mutex mutex;
        std::condition_variable done;
        FileCacherRead* owner = nullptr;
    };

    static void ReadAheadDone(AsyncReadRequest& request, int32_t status);
    static bool ReadNow(const core::string& path, void* buffer, uint64_t offset, uint64_t size);
    void WaitForPending(Block& block);
    bool ReadBlock(Block& block, int blockIndex, bool async);

    MemLabelId m_Label;
    size_t m_BlockSize;
    size_t m_FileLength;
    core::string m_Path;
    bool m_ReadAhead;
    Block m_Blocks[2];
    int m_SyncReads = 0;
};
