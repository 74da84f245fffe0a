// Memory back ends of the block cursors.
#pragma once
#include <vector>

#include "Runtime/Serialize/CacheReaderBase.h"

// A byte array (not owned) in 256-byte blocks.
class MemoryCacheReader : public CacheReaderBase
{
public:
    static constexpr size_t kBlockSize = 256;
    // Holds a reference, so the array must outlive the reader. Resizing it while a block is locked
    // can leave the cursor's pointers dangling.
    explicit MemoryCacheReader(const std::vector<uint8_t>& data) : m_Data(data) {}

    bool DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int blockIndex, uint8_t** start, uint8_t** end) override;
    // The index is ignored: locks are only counted, and the count returns to zero once each lock
    // has had its unlock.
    void UnlockCacheBlock(int) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    core::string GetPathName() const override { return core::string("MemoryStream"); }
    size_t GetFileLength() const override { return m_Data.size(); }
    void* GetAddressOfMemory() override { return const_cast<uint8_t*>(m_Data.data()); }
    int GetLockCount() const { return m_LockCount; }

private:
    const std::vector<uint8_t>& m_Data;
    int m_LockCount = 0;
};

// Appends into a byte array (not owned) in 256-byte blocks.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;
    // The caller's array is written in place and is longer than the data until CompleteWriting
    // cuts it to the final size.
    explicit MemoryCacheWriter(std::vector<uint8_t>& data) : m_Data(data) {}

    bool CompleteWriting(size_t size) override;
    void LockCacheBlock(int blockIndex, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(int) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    core::string GetPathName() const override { return core::string("MemoryStream"); }
    // Valid only until the array next grows or is trimmed, since either may move it.
    void* GetAddressOfMemory() override { return m_Data.data(); }
    int GetLockCount() const { return m_LockCount; }

private:
    std::vector<uint8_t>& m_Data;
    int m_LockCount = 0;
};

// Equally sized memory blocks (not owned).
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    // The table needs an entry for each started block: 250 bytes in 100-byte blocks take three,
    // the last used for 50 bytes. Table and blocks must outlive the reader.
    MemoryCacherReadBlocks(uint8_t** blocks, size_t length, size_t blockSize) : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize) {}

    bool DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int blockIndex, uint8_t** start, uint8_t** end) override;
    // Locking keeps no state here, so there is nothing to release.
    void UnlockCacheBlock(int) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return core::string("none"); }
    size_t GetFileLength() const override { return m_Length; }
    // Address of the first block only; later blocks need not follow it in memory, so the table
    // must be used to reach them.
    void* GetAddressOfMemory() override { return m_Blocks[0]; }

private:
    uint8_t** m_Blocks;
    size_t m_Length;
    size_t m_BlockSize;
};
