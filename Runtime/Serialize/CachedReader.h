// Block cursors of the streamed and by-name transfer kinds: they walk a
// stream one fixed-size block at a time and copy straight out of, or into,
// the current block.
#pragma once
#include <cstring>

#include "Runtime/Serialize/CacheReaderBase.h"

struct ResourceImage;

class CachedReader
{
public:
    CachedReader() = default;
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;
    ~CachedReader();

    // Readable range [position, position + size); the cursor at position.
    void InitRead(CacheReaderBase& cache, size_t position, size_t size);

    void Read(void* data, size_t size)
    {
        if (m_Cursor <= m_BlockEnd && size <= static_cast<size_t>(m_BlockEnd - m_Cursor))
        {
            std::memcpy(data, m_Cursor, size);
            m_Cursor += size;
        }
        else
            UpdateReadCache(data, size);
    }
    template<class T>
    void Read(T& value)
    {
        // Through a local: a typed store cannot alias the cursor, so the
        // cursor stays in a register across a run of reads.
        if (m_Cursor <= m_BlockEnd && sizeof(T) <= static_cast<size_t>(m_BlockEnd - m_Cursor))
        {
            T local;
            std::memcpy(&local, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
            value = local;
        }
        else
            UpdateReadCache(&value, sizeof(T));
    }
    // Any size; whole blocks go straight to the destination.
    void ReadDirect(void* data, size_t size);
    void ReadAt(void* data, size_t size, size_t position)
    {
        SetPosition(position);
        Read(data, size);
    }
    // One value at an absolute position: straight from the locked block when
    // it lies there, else through the checked reposition.
    template<class T>
    void ReadAt(T& value, size_t position)
    {
        const size_t blockPosition = static_cast<size_t>(m_BlockIndex) * m_BlockSize;
        if (!m_OutOfBounds && m_BlockIndex >= 0 && position >= blockPosition && position >= m_RangeStart)
        {
            // Sizes, not pointers: an empty source has no block to step into.
            const size_t offset = position - blockPosition;
            const size_t held = static_cast<size_t>(m_BlockEnd - m_BlockStart);
            if (offset <= held && sizeof(T) <= held - offset)
            {
                uint8_t* at = m_BlockStart + offset;
                std::memcpy(&value, at, sizeof(T));
                m_Cursor = at + sizeof(T);
                return;
            }
        }
        ReadAt(&value, sizeof(T), position);
    }
    void Skip(size_t size) { SetPosition(GetPosition() + size); }
    void SetPosition(size_t position);
    size_t GetPosition() const { return static_cast<size_t>(m_Cursor - m_BlockStart) + static_cast<size_t>(m_BlockIndex) * m_BlockSize; }
    // To the next multiple of 4 relative to the block start; inside the
    // locked block this is a cursor step, only a step past it repositions.
    void Align()
    {
        const size_t pad = (4 - static_cast<size_t>(m_Cursor - m_BlockStart) % 4) % 4;
        if (m_Cursor + pad <= m_BlockEnd)
            m_Cursor += pad;
        else
            AlignSlow();
    }
    // Checks the final position, unlocks; answers the position.
    size_t End();

    bool IsOutOfBounds() const { return m_OutOfBounds; }
    // The back end could not deliver bytes inside the file (a failed or
    // short read); everything from there on was read as zeros.
    bool HasReadFailed() const { return m_ReadFailed; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    // False (after the corruption message, once) when size bytes from the
    // cursor leave the readable range; from then on reads yield zeros.
    bool RequireBytes(size_t size) { return Check(GetPosition(), size); }
    CacheReaderBase* GetCacher() { return m_Cache; }

    // The serialized file's resource images ("resG", "res", "resS").
    ResourceImage* resourceImages[3] = {nullptr, nullptr, nullptr};

private:
    void UpdateReadCache(void* data, size_t size);
    void AlignSlow();
    void FailRead();
    void LockBlock(int blockIndex);
    void UnlockBlock();
    // False (after the corruption message, once) when the range is wrong.
    bool Check(size_t position, size_t size);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    CacheReaderBase* m_Cache = nullptr;
    int32_t m_BlockIndex = -1;
    size_t m_BlockSize = 0;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    bool m_OutOfBounds = false;
    bool m_ReadFailed = false;
};

class CachedWriter
{
public:
    CachedWriter() = default;
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    void InitWrite(CacheWriterBase& cache);
    void Write(const void* data, size_t size)
    {
        if (m_Cursor + size < m_BlockEnd)
        {
            std::memcpy(m_Cursor, data, size);
            m_Cursor += size;
        }
        else
            UpdateWriteCache(data, size);
    }
    template<class T>
    void Write(const T& value) { Write(&value, sizeof(T)); }
    void Align();
    size_t GetPosition() const { return static_cast<size_t>(m_Cursor - m_BlockStart) + static_cast<size_t>(m_BlockIndex) * m_BlockSize; }
    void SetPosition(size_t position);
    bool CompleteWriting();
    CacheWriterBase* GetCacher() { return m_Cache; }

private:
    void UpdateWriteCache(const void* data, size_t size);
    void LockBlock(int blockIndex);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    int32_t m_BlockIndex = -1;
    size_t m_BlockSize = 0;
    CacheWriterBase* m_Cache = nullptr;
};
