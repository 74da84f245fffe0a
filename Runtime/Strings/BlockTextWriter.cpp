/*
 * Collects text in separately allocated blocks and joins it on request. AppendInt32 and
 * AppendUInt32 format their value and pass it to Append, which fills the last block and calls
 * AddBlock once that one is full. Only the last block can be partly filled; m_FinishedLength sums
 * the blocks before it.
 */
#include "Runtime/Strings/BlockTextWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Strings/Format.h"

// A size of 0 becomes 1, because with empty blocks Append would copy nothing per pass and never
// finish.
BlockTextWriter::BlockTextWriter(size_t blockSize, MemLabelId label)
    : m_FinishedLength(0), m_BlockSize(blockSize ? blockSize : 1), m_Label(label), m_Blocks(nullptr), m_BlockCount(0), m_BlockCapacity(0)
{
}

BlockTextWriter::~BlockTextWriter()
{
    Clear();
}

void BlockTextWriter::Clear()
{
    for (size_t i = 0; i < m_BlockCount; ++i)
        FreeWithLabel(m_Blocks[i].data, m_Label);
    if (m_Blocks != nullptr)
        FreeWithLabel(m_Blocks, m_Label);
    m_Blocks = nullptr;
    m_BlockCount = 0;
    m_BlockCapacity = 0;
    m_FinishedLength = 0;
}

void BlockTextWriter::AddBlock()
{
    if (m_BlockCount == m_BlockCapacity)
    {
        // Capacity grows 4, 8, 16 and so on. Only the Block records may move here; the text they
        // point to stays put.
        size_t capacity = m_BlockCapacity ? m_BlockCapacity * 2 : 4;
        m_Blocks = static_cast<Block*>(ReallocWithLabel(m_Blocks, capacity * sizeof(Block), 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        m_BlockCapacity = capacity;
    }
    // Must run before m_BlockCount grows, while the last record is still the block just filled.
    if (m_BlockCount != 0)
        m_FinishedLength += m_Blocks[m_BlockCount - 1].used;
    Block& block = m_Blocks[m_BlockCount++];
    block.data = static_cast<char*>(MallocWithLabel(static_cast<size_t>(m_BlockSize), 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    block.used = 0;
    block.capacity = m_BlockSize;
}

void BlockTextWriter::Append(const char* bytes, size_t length)
{
    while (length != 0)
    {
        if (m_BlockCount == 0 || m_Blocks[m_BlockCount - 1].used == m_Blocks[m_BlockCount - 1].capacity)
            AddBlock();
        Block& block = m_Blocks[m_BlockCount - 1];
        // With 4-byte blocks, 10 bytes go in as 4, 4 and 2, which leaves m_FinishedLength at 8.
        size_t n = std::min(length, static_cast<size_t>(block.capacity - block.used));
        std::memcpy(block.data + block.used, bytes, n);
        block.used += n;
        bytes += n;
        length -= n;
    }
}

void BlockTextWriter::AppendInt32(int32_t value)
{
    core::string text = FormatInt32(value);
    Append(text.c_str(), text.size());
}

void BlockTextWriter::AppendUInt32(uint32_t value)
{
    core::string text = FormatUInt32(value);
    Append(text.c_str(), text.size());
}

core::string BlockTextWriter::ToString(MemLabelId label) const
{
    core::string out(label);
    out.reserve(GetLength());
    for (size_t i = 0; i < m_BlockCount; ++i)
        out.append(m_Blocks[i].data, static_cast<size_t>(m_Blocks[i].used));
    return out;
}
