// Back ends of the block cursors: what a block is comes from here.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Strings/String.h"

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;
    // Reads past the blocks; false unless all size bytes were delivered.
    virtual bool DirectRead(void* destination, size_t position, size_t size) = 0;
    // The block's bytes as [start, end); empty when the block holds none.
    virtual void LockCacheBlock(int blockIndex, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int blockIndex) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual core::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    // Contiguous memory of the whole stream, for back ends that have it.
    virtual void* GetAddressOfMemory();
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;
    virtual bool CompleteWriting(size_t size) = 0;
    virtual size_t QueryReserved() const { return 0; }
    virtual void LockCacheBlock(int blockIndex, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int blockIndex) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual core::string GetPathName() const = 0;
    virtual void* GetAddressOfMemory();
};
