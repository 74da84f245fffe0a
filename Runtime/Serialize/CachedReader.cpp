#include "Runtime/Serialize/CachedReader.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"

void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

// ---------------------------------------------------------------------------
// CachedReader

CachedReader::~CachedReader()
{
    UnlockBlock();
}

void CachedReader::UnlockBlock()
{
    if (m_Cache != nullptr && m_BlockIndex >= 0)
        m_Cache->UnlockCacheBlock(m_BlockIndex);
}

void CachedReader::LockBlock(int blockIndex)
{
    UnlockBlock();
    m_BlockIndex = blockIndex;
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    m_Cache->LockCacheBlock(blockIndex, &start, &end);
    // Every block ends at the range end, not just the first: the inline
    // read would otherwise pass it unchecked.
    const size_t blockPosition = static_cast<size_t>(blockIndex) * m_BlockSize;
    const size_t inRange = m_RangeEnd > blockPosition ? m_RangeEnd - blockPosition : 0;
    if (start != nullptr && static_cast<size_t>(end - start) > inRange)
        end = start + inRange;
    m_BlockStart = start;
    m_BlockEnd = end;
}

void CachedReader::InitRead(CacheReaderBase& cache, size_t position, size_t size)
{
    UnlockBlock();
    m_Cache = &cache;
    m_BlockSize = cache.GetCacheSize();
    m_RangeStart = position;
    m_RangeEnd = position + size;
    m_OutOfBounds = false;
    m_ReadFailed = false;
    const int block = static_cast<int>(position / m_BlockSize);
    LockBlock(block);
    m_Cursor = m_BlockStart + (position - static_cast<size_t>(block) * m_BlockSize);
}

void CachedReader::FailRead()
{
    // Not a range fault of the file: the opener reports the unreadable file.
    m_ReadFailed = true;
    m_OutOfBounds = true;
    m_BlockEnd = m_Cursor;
}

bool CachedReader::Check(size_t position, size_t size)
{
    if (m_OutOfBounds)
        return false;
    if (position + size > m_Cache->GetFileLength() || position + size > m_RangeEnd || position < m_RangeStart)
    {
        core::string message("The file '");
        message += m_Cache->GetPathName();
        message += "' is corrupted! Remove it and launch zeruz again!\n[Position out of bounds!]";
        ErrorString(message.c_str());
        m_OutOfBounds = true;
        // Every later read takes the slow path and yields zeros.
        m_BlockEnd = m_Cursor;
        return false;
    }
    return true;
}

void CachedReader::SetPosition(size_t position)
{
    if (!Check(position, 0))
        return;
    const int block = static_cast<int>(position / m_BlockSize);
    if (block != m_BlockIndex)
        LockBlock(block);
    m_Cursor = m_BlockStart + (position - static_cast<size_t>(block) * m_BlockSize);
}

void CachedReader::UpdateReadCache(void* data, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(data);
    const size_t position = GetPosition();
    if (!Check(position, size))
    {
        std::memset(out, 0, size);
        return;
    }
    size_t done = 0;
    while (done < size)
    {
        const size_t available = m_Cursor < m_BlockEnd ? static_cast<size_t>(m_BlockEnd - m_Cursor) : 0;
        const size_t n = std::min(available, size - done);
        if (n > 0)
        {
            std::memcpy(out + done, m_Cursor, n);
            m_Cursor += n;
            done += n;
            continue;
        }
        const size_t at = position + done;
        const int block = static_cast<int>(at / m_BlockSize);
        if (block == m_BlockIndex)
        {
            // The block holds fewer bytes than the file says (its read
            // failed): zeros, never bytes left from another block.
            std::memset(out + done, 0, size - done);
            FailRead();
            return;
        }
        LockBlock(block);
        m_Cursor = m_BlockStart + (at - static_cast<size_t>(block) * m_BlockSize);
    }
}

void CachedReader::ReadDirect(void* data, size_t size)
{
    if (m_Cursor + size <= m_BlockEnd)
    {
        std::memcpy(data, m_Cursor, size);
        m_Cursor += size;
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(data);
    size_t position = GetPosition();
    if (!Check(position, size))
    {
        std::memset(out, 0, size);
        return;
    }
    size_t done = 0;
    if (position % m_BlockSize != 0)
    {
        const size_t n = std::min(size, m_BlockSize - position % m_BlockSize);
        UpdateReadCache(out, n);
        done += n;
        position += n;
    }
    const size_t end = std::min(m_Cache->GetFileLength(), position + (size - done));
    if (end > position)
    {
        const size_t whole = (end - position) / m_BlockSize * m_BlockSize;
        if (whole > 0)
        {
            if (!m_Cache->DirectRead(out + done, position, whole))
            {
                std::memset(out + done, 0, size - done);
                FailRead();
                return;
            }
            done += whole;
            position += whole;
            SetPosition(position);
        }
    }
    while (done < size && !m_OutOfBounds)
    {
        const size_t n = std::min(m_BlockSize, size - done);
        UpdateReadCache(out + done, n);
        done += n;
    }
    if (done < size)
        std::memset(out + done, 0, size - done);
}

void CachedReader::AlignSlow()
{
    const size_t inBlock = static_cast<size_t>(m_Cursor - m_BlockStart);
    const size_t aligned = (inBlock + 3) & ~size_t(3);
    if (aligned != inBlock)
        SetPosition(static_cast<size_t>(m_BlockIndex) * m_BlockSize + aligned);
}

size_t CachedReader::End()
{
    const size_t position = GetPosition();
    Check(position, 0);
    UnlockBlock();
    m_BlockIndex = -1;
    m_Cursor = m_BlockStart = m_BlockEnd = nullptr;
    return position;
}

// ---------------------------------------------------------------------------
// CachedWriter

void CachedWriter::LockBlock(int blockIndex)
{
    if (m_BlockIndex >= 0)
        m_Cache->UnlockCacheBlock(m_BlockIndex);
    m_BlockIndex = blockIndex;
    m_Cache->LockCacheBlock(blockIndex, &m_BlockStart, &m_BlockEnd);
}

void CachedWriter::InitWrite(CacheWriterBase& cache)
{
    m_Cache = &cache;
    m_BlockSize = cache.GetCacheSize();
    m_BlockIndex = -1;
    LockBlock(0);
    m_Cursor = m_BlockStart;
}

void CachedWriter::UpdateWriteCache(const void* data, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size)
    {
        const size_t room = static_cast<size_t>(m_BlockEnd - m_Cursor);
        const size_t n = std::min(room, size - done);
        std::memcpy(m_Cursor, in + done, n);
        m_Cursor += n;
        done += n;
        if (m_Cursor == m_BlockEnd)
        {
            LockBlock(m_BlockIndex + 1);
            m_Cursor = m_BlockStart;
        }
    }
}

void CachedWriter::Align()
{
    const uint8_t zero = 0;
    while ((static_cast<size_t>(m_Cursor - m_BlockStart)) % 4 != 0)
        Write(&zero, 1);
}

void CachedWriter::SetPosition(size_t position)
{
    const int block = static_cast<int>(position / m_BlockSize);
    if (block != m_BlockIndex)
        LockBlock(block);
    m_Cursor = m_BlockStart + (position - static_cast<size_t>(block) * m_BlockSize);
}

bool CachedWriter::CompleteWriting()
{
    const size_t size = GetPosition();
    if (m_BlockIndex >= 0)
        m_Cache->UnlockCacheBlock(m_BlockIndex);
    m_BlockIndex = -1;
    m_Cursor = m_BlockStart = m_BlockEnd = nullptr;
    return m_Cache->CompleteWriting(size);
}
