/*
 * Serves a file either in fixed-size blocks, kept in two buffers, or by direct reads that bypass
 * them. LockCacheBlock waits for reads in flight, reuses a buffer that holds the wanted block or
 * fills one at once, and may then queue the following block into the other buffer. ReadAheadDone
 * ends such a queued read under the block's mutex and wakes the waiters. A block index of -1 marks
 * a buffer without usable bytes.
 */
#include "Runtime/Serialize/FileCacherRead.h"

#include <algorithm>

#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

FileCacherRead::FileCacherRead(MemLabelId label, const core::string& path, size_t blockSize, bool readAhead)
    : m_Label(label), m_BlockSize(blockSize), m_FileLength(0), m_Path(ToAbsolutePath(path)), m_ReadAhead(readAhead)
{
    // The length is taken once, here; block sizes and range checks rely on this value afterwards.
    FileEntryData entry(m_Path);
    m_FileLength = static_cast<size_t>(entry.GetSize());
    for (Block& block : m_Blocks)
    {
        block.buffer = static_cast<uint8_t*>(ZERUZ_MALLOC_ALIGNED(m_Label, m_BlockSize, 16));
        block.owner = this;
        // The request points back at its block, so the blocks have to stay at the same address
        // while the object lives.
        block.request.userData = &block;
        block.request.callback = ReadAheadDone;
    }
}

FileCacherRead::~FileCacherRead()
{
    for (Block& block : m_Blocks)
    {
        // A queued read still writes into the buffer, so it must end before the buffer is freed.
        WaitForPending(block);
        ZERUZ_FREE(m_Label, block.buffer);
    }
}

bool FileCacherRead::ReadNow(const core::string& path, void* buffer, uint64_t offset, uint64_t size)
{
    if (AsyncReadManager* manager = GetAsyncReadManager())
    {
        AsyncReadRequest request;
        request.path = path;
        request.buffer = buffer;
        request.size = size;
        request.offset = offset;
        manager->ReadNow(request);
        return request.status.load(std::memory_order_acquire) == kAsyncReadRequestComplete;
    }
    FileAccessor file;
    uint64_t done = 0;
    bool ok = file.Open(path.c_str(), kFileOpenRead);
    // A read may deliver less than asked, so the loop goes on from what has arrived; zero bytes
    // count as failure and keep it from spinning.
    while (ok && done < size)
    {
        uint64_t got = 0;
        ok = file.ReadAt(offset + done, size - done, static_cast<uint8_t*>(buffer) + done, got) && got > 0;
        done += got;
    }
    file.Close();
    return done == size;
}

void FileCacherRead::ReadAheadDone(AsyncReadRequest& request, int32_t status)
{
    Block& block = *static_cast<Block*>(request.userData);
    std::lock_guard<std::mutex> guard(block.mutex);
    if (status != kAsyncReadRequestComplete)
    {
        // A failed read leaves nothing to serve.
        block.index = -1;
        block.bytes = 0;
    }
    block.pending = false;
    // Notifying with the mutex held keeps a waiting destructor from tearing down the block while
    // its condition variable is in use here.
    block.done.notify_all();
}

void FileCacherRead::WaitForPending(Block& block)
{
    std::unique_lock<std::mutex> lock(block.mutex);
    block.done.wait(lock, [&block]() { return !block.pending; });
}

bool FileCacherRead::ReadBlock(Block& block, int blockIndex, bool async)
{
    const size_t offset = static_cast<size_t>(blockIndex) * m_BlockSize;
    // With 100-byte blocks and a 250-byte file, block 2 starts at 200 and holds 50 bytes; block 3
    // would start at 300 and is refused, leaving the buffer's contents and index alone.
    if (offset >= m_FileLength)
        return false;
    const size_t size = std::min(m_BlockSize, m_FileLength - offset);
    block.index = blockIndex;
    block.bytes = size;
    AsyncReadManager* manager = async ? GetAsyncReadManager() : nullptr;
    if (manager != nullptr)
    {
        block.request.path = m_Path;
        block.request.buffer = block.buffer;
        block.request.size = size;
        block.request.offset = offset;
        {
            std::lock_guard<std::mutex> guard(block.mutex);
            // Set before queueing: a request that finished first would have its cleared flag
            // overwritten, and the next wait would not end.
            block.pending = true;
        }
        manager->QueueRequest(block.request);
        return true;
    }
    if (async)
    {
        // Nothing reads ahead without the asynchronous reader.
        block.index = -1;
        block.bytes = 0;
        return false;
    }
    // Counts attempts, failed ones included; queued reads and DirectRead are not counted.
    ++m_SyncReads;
    if (!ReadNow(m_Path, block.buffer, offset, size))
    {
        // Never the bytes of an earlier block under this one's index.
        block.index = -1;
        block.bytes = 0;
        return false;
    }
    return true;
}

void FileCacherRead::LockCacheBlock(int blockIndex, uint8_t** start, uint8_t** end)
{
    Block* chosen = nullptr;
    for (Block& block : m_Blocks)
    {
        // Both blocks are waited for, not just the wanted one, because the index and byte count of
        // either may change until its read is over.
        WaitForPending(block);
        if (block.index == blockIndex)
            chosen = &block;
    }
    if (chosen == nullptr)
    {
        chosen = &m_Blocks[0];
        for (int i = 1; i >= 0; --i)
        {
            if (!m_Blocks[i].locked)
            {
                chosen = &m_Blocks[i];
                break;
            }
        }
        ReadBlock(*chosen, blockIndex, false);
    }
    // If the read failed or the block lies past the end, the index does not match and the caller
    // gets an empty range instead of another block's bytes.
    chosen->locked = true;
    *start = chosen->buffer;
    *end = chosen->buffer + (chosen->index == blockIndex ? chosen->bytes : 0);

    // Reading in sequence alternates the buffers: block 0 is read at once into the second buffer
    // and block 1 queued into the first; locking block 1 then finds it there and queues block 2
    // into the second.
    if (m_ReadAhead)
    {
        Block& other = chosen == &m_Blocks[0] ? m_Blocks[1] : m_Blocks[0];
        if (!other.locked && other.index != blockIndex + 1)
            ReadBlock(other, blockIndex + 1, true);
    }
}

void FileCacherRead::UnlockCacheBlock(int blockIndex)
{
    for (Block& block : m_Blocks)
    {
        if (block.index == blockIndex && block.locked)
        {
            block.locked = false;
            return;
        }
    }
    // A block whose read failed was handed out under no index.
    for (Block& block : m_Blocks)
    {
        if (block.index == -1)
            block.locked = false;
    }
}

bool FileCacherRead::DirectRead(void* destination, size_t position, size_t size)
{
    // Comparing the position first keeps the unsigned subtraction from wrapping.
    if (position > m_FileLength || m_FileLength - position < size)
        AssertMsg(false, "m_FileSize - position < size");
    return size == 0 || ReadNow(m_Path, destination, position, size);
}
