// A read back end over another that fails its Nth read (direct reads and
// block locks counted together, from 1): the failed read delivers nothing
// and leaves a fill pattern where its bytes would have gone, standing for
// memory the read never wrote.  Used by the serialized-file tests and the
// serialized-file fuzz target.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Serialize/CacheReaderBase.h"

class FailingCacheReader : public CacheReaderBase
{
public:
    static constexpr uint8_t kFill = 0x7F;

    // failAt 0: no read fails.  Later reads work again unless failAfter is set.
    FailingCacheReader(CacheReaderBase& inner, int failAt, bool failAfter = false)
        : m_Inner(inner), m_FailAt(failAt), m_FailAfter(failAfter), m_Fill(inner.GetCacheSize(), kFill)
    {
    }

    bool DirectRead(void* destination, size_t position, size_t size) override
    {
        if (NextFails())
        {
            std::memset(destination, kFill, size);
            return false;
        }
        return m_Inner.DirectRead(destination, position, size);
    }
    void LockCacheBlock(int blockIndex, uint8_t** start, uint8_t** end) override
    {
        if (NextFails())
        {
            // An empty block: nothing of it was read.
            *start = *end = m_Fill.data();
            m_FailedBlocks.push_back(blockIndex);
            return;
        }
        m_Inner.LockCacheBlock(blockIndex, start, end);
    }
    void UnlockCacheBlock(int blockIndex) override
    {
        for (size_t i = 0; i < m_FailedBlocks.size(); ++i)
        {
            if (m_FailedBlocks[i] == blockIndex)
            {
                m_FailedBlocks.erase(m_FailedBlocks.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
        m_Inner.UnlockCacheBlock(blockIndex);
    }
    size_t GetCacheSize() const override { return m_Inner.GetCacheSize(); }
    core::string GetPathName() const override { return m_Inner.GetPathName(); }
    size_t GetFileLength() const override { return m_Inner.GetFileLength(); }

    int GetReadCount() const { return m_Reads; }
    bool HasFailed() const { return m_FailAt > 0 && m_Reads >= m_FailAt; }

private:
    bool NextFails()
    {
        ++m_Reads;
        return m_FailAt > 0 && (m_Reads == m_FailAt || (m_FailAfter && m_Reads > m_FailAt));
    }

    CacheReaderBase& m_Inner;
    int m_FailAt;
    bool m_FailAfter;
    int m_Reads = 0;
    std::vector<uint8_t> m_Fill;
    std::vector<int> m_FailedBlocks;
};
