/*
 * Allocates, fills and frees the blocks that hold a directory listing's entries; the list owns its
 * blocks.
 */
#include "Runtime/Misc/SmallServices/FileEntryBlockList.h"

#include "Runtime/Memory/MemoryMacros.h"

FileEntryBlockList::~FileEntryBlockList()
{
    for (FileEntryBlock* block : m_Blocks)
        ZERUZ_DELETE(block, m_Label);
}

void FileEntryBlockList::Reserve(size_t count)
{
    // With one block, a count of 33 adds a second, since 32 < 33; a smaller count never removes
    // blocks.
    while (m_Blocks.size() * kEntriesPerBlock < count)
    {
        FileEntryBlock* block = ZERUZ_NEW(FileEntryBlock, m_Label, stl_allocator<FileEntryData>(m_Label));
        block->reserve(kEntriesPerBlock);
        m_Blocks.push_back(block);
    }
}

FileEntryData& FileEntryBlockList::Append(FileEntryBlock& block)
{
    // Growing moves the block's entries, so earlier references hold only while the block stays
    // within its reserved room.
    if (block.size() == block.capacity())
        block.reserve(block.capacity() == 0 ? static_cast<size_t>(kEntriesPerBlock) : 2 * block.capacity());
    return block.emplace_back();
}
