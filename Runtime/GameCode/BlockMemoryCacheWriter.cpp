/*
 * Grows a list of fixed-size blocks as the writer locks them, and trims the surplus once the final
 * length is known.
 */
#include "Runtime/GameCode/BlockMemoryCacheWriter.h"

#include "Runtime/Memory/MemoryMacros.h"

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label) : m_Label(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (uint8_t* block : m_Blocks)
        FreeWithLabel(block, m_Label);
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t size)
{
    m_Length = size;
    // A length of 600 keeps 600 / 256 + 1 = 3 blocks; an exact 512 also keeps 3, one more than its
    // data fills.
    const size_t keep = size / kBlockSize + 1;
    while (m_Blocks.size() > keep)
    {
        FreeWithLabel(m_Blocks.back(), m_Label);
        m_Blocks.pop_back();
    }
    return true;
}

void BlockMemoryCacheWriter::LockCacheBlock(int blockIndex, uint8_t** start, uint8_t** end)
{
    while (m_Blocks.size() <= static_cast<size_t>(blockIndex))
        m_Blocks.push_back(static_cast<uint8_t*>(NewWithLabel(kBlockSize, m_Label, 16, __FILE__, __LINE__)));
    *start = m_Blocks[static_cast<size_t>(blockIndex)];
    *end = *start + kBlockSize;
    ++m_LockCount;
}
