/*
 * Gathers text in fixed-size heap blocks whose records sit in a dynamic_array. Append drives the
 * work: it fills the last block, asks AddBlock for another when that is full, and the number
 * methods feed it formatted text. GetLength adds the last block's used count to m_FinishedLength,
 * so AddBlock must keep that sum current.
 */
#include "Runtime/Strings/Common/BlockTextWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Strings/Format.h"

BlockTextWriter::BlockTextWriter(size_t blockSize, MemLabelId label)
    : m_FinishedLength(0), m_BlockSize(blockSize ? blockSize : 1), m_Label(label), m_Blocks(label)
{
}

BlockTextWriter::~BlockTextWriter()
{
    Clear();
}

void BlockTextWriter::Clear()
{
    for (const Block& block : m_Blocks)
        FreeWithLabel(block.data, m_Label);
    // The array holds plain records, so the text is freed first; the swap then hands the record
    // storage to a local that releases it on return.
    dynamic_array<Block> empty(m_Label);
    m_Blocks.swap(empty);
    m_FinishedLength = 0;
}

void BlockTextWriter::AddBlock()
{
    // The old last block joins the finished sum before push_back makes another block the last one.
    if (!m_Blocks.empty())
        m_FinishedLength += m_Blocks.back().used;
    Block block;
    block.data = static_cast<char*>(MallocWithLabel(static_cast<size_t>(m_BlockSize), 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    block.used = 0;
    block.capacity = m_BlockSize;
    m_Blocks.push_back(block);
}

void BlockTextWriter::Append(const char* bytes, size_t length)
{
    while (length != 0)
    {
        if (m_Blocks.empty() || m_Blocks.back().used == m_Blocks.back().capacity)
            AddBlock();
        Block& block = m_Blocks.back();
        // Never 0 here, since a full block was just replaced and block sizes are at least 1.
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
    for (const Block& block : m_Blocks)
        out.append(block.data, static_cast<size_t>(block.used));
    return out;
}
