/*
 * Implements the block interface over memory: reading a byte array, growing one for writing, and
 * reading a table of separate blocks. Locking hands out pointers straight into that memory, so
 * nothing is buffered. Past the end the readers answer an empty range, while the writer enlarges
 * its array.
 */
#include "Runtime/Serialize/MemoryCacheReader.h"

#include <algorithm>
#include <cstring>

bool MemoryCacheReader::DirectRead(void* destination, size_t position, size_t size)
{
    // Bytes past the array are not there to copy.
    if (position >= m_Data.size())
        return size == 0;
    // Copies what exists and reports a short read: 20 bytes asked at 290 of a 300-byte array copy
    // 10 and answer false.
    const size_t n = std::min(size, m_Data.size() - position);
    std::memcpy(destination, m_Data.data() + position, n);
    return n == size;
}

void MemoryCacheReader::LockCacheBlock(int blockIndex, uint8_t** start, uint8_t** end)
{
    const size_t offset = static_cast<size_t>(blockIndex) * kBlockSize;
    uint8_t* base = const_cast<uint8_t*>(m_Data.data());
    // With 300 bytes, block 1 spans 256 to 300 and block 2 is empty. The empty lock is counted
    // too, so it needs its unlock.
    if (offset >= m_Data.size())
        *start = *end = base + m_Data.size();
    else
    {
        *start = base + offset;
        *end = *start + std::min(kBlockSize, m_Data.size() - offset);
    }
    ++m_LockCount;
}

void MemoryCacheWriter::LockCacheBlock(int blockIndex, uint8_t** start, uint8_t** end)
{
    const size_t blockEnd = kBlockSize * (static_cast<size_t>(blockIndex) + 1);
    if ((m_Data.size() >> 30) == 0)
    {
        // Resizing may move the array, which invalidates pointers from earlier locks. Block 3
        // needs 4 * 256 = 1024 bytes.
        if (m_Data.size() < blockEnd)
            m_Data.resize(blockEnd);
    }
    else if (m_Data.size() < blockEnd)
    {
        // From 1 GiB on the array grows in exact 256 MiB steps.
        const size_t step = size_t(256) << 20;
        const size_t size = (kBlockSize * static_cast<size_t>(blockIndex) + step + kBlockSize) / step * step;
        m_Data.reserve(size);
        m_Data.resize(size);
    }
    *start = m_Data.data() + kBlockSize * static_cast<size_t>(blockIndex);
    *end = *start + kBlockSize;
    ++m_LockCount;
}

bool MemoryCacheWriter::CompleteWriting(size_t size)
{
    // Drops the unused tail of the last block; the array had grown in whole blocks.
    m_Data.resize(size);
    m_Data.shrink_to_fit();
    return true;
}

void MemoryCacherReadBlocks::LockCacheBlock(int blockIndex, uint8_t** start, uint8_t** end)
{
    const size_t offset = static_cast<size_t>(blockIndex) * m_BlockSize;
    if (offset >= m_Length)
    {
        *start = *end = nullptr;
        return;
    }
    *start = m_Blocks[blockIndex];
    *end = *start + std::min(m_BlockSize, m_Length - offset);
}

bool MemoryCacherReadBlocks::DirectRead(void* destination, size_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t done = 0;
    // Asking 100 bytes at 80 from 100-byte blocks copies 20 from block 0 and 80 from block 1. The
    // length test keeps each locked range non-empty, so every pass advances.
    while (done < size && position + done < m_Length)
    {
        const int block = static_cast<int>((position + done) / m_BlockSize);
        uint8_t* start;
        uint8_t* end;
        LockCacheBlock(block, &start, &end);
        const size_t inBlock = (position + done) % m_BlockSize;
        const size_t n = std::min(static_cast<size_t>(end - start) - inBlock, size - done);
        std::memcpy(out + done, start + inBlock, n);
        UnlockCacheBlock(block);
        done += n;
    }
    return done == size;
}
