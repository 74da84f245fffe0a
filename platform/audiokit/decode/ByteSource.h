// Where encoded bytes come from: the host's file callbacks, a file of the
// host's own, or memory; always seen through a window (offset, length).
#pragma once
#include "platform/audiokit/AudioKit.h"
#include <cstdint>
#include <memory>

namespace audiokit
{
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Reads up to size bytes at the current position; false on a failed read.
    bool Read(void* buffer, size_t size, size_t* got);
    bool Seek(uint64_t position);
    uint64_t Tell() const { return m_Position; }
    uint64_t Size() const { return m_Size; }
    uint64_t Remaining() const { return m_Position < m_Size ? m_Size - m_Position : 0; }

protected:
    // Raw access in the underlying file's coordinates.
    virtual bool RawRead(uint64_t position, void* buffer, size_t size, size_t* got) = 0;
    uint64_t m_Offset = 0; // window start in the underlying file
    uint64_t m_Size = 0;   // window length
    uint64_t m_Position = 0;
};

struct FileCallbacks
{
    FMOD_FILE_OPENCALLBACK open = nullptr;
    FMOD_FILE_CLOSECALLBACK close = nullptr;
    FMOD_FILE_READCALLBACK read = nullptr;
    FMOD_FILE_SEEKCALLBACK seek = nullptr;
    bool Valid() const { return open && close && read && seek; }
};

// Opens name through the callbacks when they are complete, else as a path.
// The window is [offset, offset + length) of the file; length 0 means to its end.
FMOD_RESULT OpenFileSource(const char* name, const FileCallbacks& callbacks, uint64_t offset, uint64_t length, std::unique_ptr<ByteSource>& out);
// Memory the caller keeps alive (or that the kit copied) for the source's life.
std::unique_ptr<ByteSource> OpenMemorySource(const uint8_t* data, size_t size);
}
