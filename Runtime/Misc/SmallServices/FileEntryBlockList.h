// File entries of a directory listing, kept in blocks of 32 so that entries
// never move once handed out while the listing grows.  Owned by the thread
// that runs the listing.
#pragma once
#include <cstddef>
#include <vector>

#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/stl_allocator.h"

typedef std::vector<FileEntryData, stl_allocator<FileEntryData>> FileEntryBlock;

class FileEntryBlockList
{
public:
    enum { kEntriesPerBlock = 32 };

    explicit FileEntryBlockList(MemLabelId label) : m_Label(label), m_Blocks(label) {}
    ~FileEntryBlockList();
    FileEntryBlockList(const FileEntryBlockList&) = delete;
    FileEntryBlockList& operator=(const FileEntryBlockList&) = delete;

    // Adds blocks until they hold room for count entries; each new block is
    // reserved for exactly 32.
    void Reserve(size_t count);
    // A new entry at the block's end (empty path, no handlers, no open file,
    // no error); a full block doubles its room first.
    static FileEntryData& Append(FileEntryBlock& block);

    size_t GetBlockCount() const { return m_Blocks.size(); }
    FileEntryBlock& GetBlock(size_t index) { return *m_Blocks[index]; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
    dynamic_array<FileEntryBlock*> m_Blocks;
};
