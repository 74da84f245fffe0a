// A text writer that appends into a chain of fixed-size blocks.  Blocks
// never move once written, so long generated texts (shader source, names)
// grow without copying what is already there.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Strings/StringRef.h"
#include "Runtime/Utilities/dynamic_array.h"

class BlockTextWriter
{
public:
    struct Block
    {
        char* data;
        uint64_t used;
        uint64_t capacity;
    };

    // A block size of 0 is taken as 1.
    BlockTextWriter(size_t blockSize, MemLabelId label);
    ~BlockTextWriter();
    BlockTextWriter(const BlockTextWriter&) = delete;
    BlockTextWriter& operator=(const BlockTextWriter&) = delete;

    void Append(const char* bytes, size_t length);
    void Append(core::string_ref text) { Append(text.data(), text.size()); }
    void AppendInt32(int32_t value);
    void AppendUInt32(uint32_t value);

    size_t GetLength() const { return static_cast<size_t>(m_FinishedLength) + (m_Blocks.empty() ? 0 : m_Blocks.back().used); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    const Block& GetBlock(size_t i) const { return m_Blocks[i]; }
    size_t GetBlockSize() const { return static_cast<size_t>(m_BlockSize); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    // The whole text in one string.
    core::string ToString(MemLabelId label = kMemString) const;
    // Frees every block.
    void Clear();

private:
    void AddBlock();

    uint64_t m_FinishedLength;
    uint64_t m_BlockSize;
    MemLabelId m_Label;
    dynamic_array<Block> m_Blocks;
};
