#include "platform/audiokit/decode/ByteSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace audiokit
{
bool ByteSource::Read(void* buffer, size_t size, size_t* got)
{
    *got = 0;
    const uint64_t remaining = Remaining();
    if (size > remaining)
        size = static_cast<size_t>(remaining);
    if (size == 0)
        return true;
    size_t n = 0;
    if (!RawRead(m_Offset + m_Position, buffer, size, &n))
        return false;
    if (n > size)
        return false;
    m_Position += n;
    *got = n;
    return true;
}

bool ByteSource::Seek(uint64_t position)
{
    if (position > m_Size)
        return false;
    m_Position = position;
    return true;
}

namespace
{
class CallbackSource final : public ByteSource
{
public:
    CallbackSource(const FileCallbacks& cb, void* handle, void* userdata)
        : m_Callbacks(cb), m_Handle(handle), m_UserData(userdata) {}
    ~CallbackSource() override { m_Callbacks.close(m_Handle, m_UserData); }

    FMOD_RESULT SetWindow(uint64_t fileSize, uint64_t offset, uint64_t length)
    {
        if (offset > fileSize)
            return FMOD_ERR_FILE_BAD;
        m_Offset = offset;
        m_Size = length == 0 ? fileSize - offset : length;
        if (m_Size > fileSize - offset)
            return FMOD_ERR_FILE_BAD;
        return FMOD_OK;
    }

protected:
    bool RawRead(uint64_t position, void* buffer, size_t size, size_t* got) override
    {
        if (position > 0xFFFFFFFFull)
            return false;
        if (position != m_FilePosition)
        {
            if (m_Callbacks.seek(m_Handle, static_cast<unsigned>(position), m_UserData) != FMOD_OK)
                return false;
            m_FilePosition = position;
        }
        size_t total = 0;
        while (total < size)
        {
            const size_t chunk = size - total > 0x40000000u ? 0x40000000u : size - total;
            unsigned int n = 0;
            const FMOD_RESULT r = m_Callbacks.read(m_Handle, static_cast<uint8_t*>(buffer) + total, static_cast<unsigned>(chunk), &n, m_UserData);
            if (n > chunk)
                return false; // a callback that claims more than it was given is not trusted
            total += n;
            m_FilePosition += n;
            if (r == FMOD_ERR_FILE_EOF || n == 0)
                break;
            if (r != FMOD_OK)
                return false;
        }
        *got = total;
        return true;
    }

private:
    FileCallbacks m_Callbacks;
    void* m_Handle;
    void* m_UserData;
    uint64_t m_FilePosition = 0;
};

class PosixSource final : public ByteSource
{
public:
    explicit PosixSource(int fd) : m_Fd(fd) {}
    ~PosixSource() override { ::close(m_Fd); }

    FMOD_RESULT SetWindow(uint64_t fileSize, uint64_t offset, uint64_t length)
    {
        if (offset > fileSize)
            return FMOD_ERR_FILE_BAD;
        m_Offset = offset;
        m_Size = length == 0 ? fileSize - offset : length;
        if (m_Size > fileSize - offset)
            return FMOD_ERR_FILE_BAD;
        return FMOD_OK;
    }

protected:
    bool RawRead(uint64_t position, void* buffer, size_t size, size_t* got) override
    {
        size_t total = 0;
        while (total < size)
        {
            const ssize_t n = ::pread(m_Fd, static_cast<uint8_t*>(buffer) + total, size - total, static_cast<off_t>(position + total));
            if (n < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (n == 0)
                break;
            total += static_cast<size_t>(n);
        }
        *got = total;
        return true;
    }

private:
    int m_Fd;
};

class MemorySource final : public ByteSource
{
public:
    MemorySource(const uint8_t* data, size_t size) : m_Data(data) { m_Size = size; }

protected:
    bool RawRead(uint64_t position, void* buffer, size_t size, size_t* got) override
    {
        if (position > m_Size || size > m_Size - position)
            return false;
        std::memcpy(buffer, m_Data + position, size);
        *got = size;
        return true;
    }

private:
    const uint8_t* m_Data;
};
}

FMOD_RESULT OpenFileSource(const char* name, const FileCallbacks& callbacks, uint64_t offset, uint64_t length, std::unique_ptr<ByteSource>& out)
{
    if (!name)
        return FMOD_ERR_INVALID_PARAM;
    if (callbacks.Valid())
    {
        unsigned int fileSize = 0;
        void* handle = nullptr;
        void* userdata = nullptr;
        const FMOD_RESULT r = callbacks.open(name, 0, &fileSize, &handle, &userdata);
        if (r != FMOD_OK)
            return r;
        if (!handle)
            return FMOD_ERR_FILE_NOTFOUND;
        auto source = std::make_unique<CallbackSource>(callbacks, handle, userdata);
        const FMOD_RESULT w = source->SetWindow(fileSize, offset, length);
        if (w != FMOD_OK)
            return w;
        out = std::move(source);
        return FMOD_OK;
    }
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FMOD_ERR_FILE_NOTFOUND;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    auto source = std::make_unique<PosixSource>(fd);
    const FMOD_RESULT w = source->SetWindow(static_cast<uint64_t>(st.st_size), offset, length);
    if (w != FMOD_OK)
        return w;
    out = std::move(source);
    return FMOD_OK;
}

std::unique_ptr<ByteSource> OpenMemorySource(const uint8_t* data, size_t size)
{
    return std::make_unique<MemorySource>(data, size);
}
}
