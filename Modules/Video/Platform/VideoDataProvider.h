// Byte sources under video container readers: a byte range of a local file
// read in place, a copy of such a range in memory, or a range of a whole
// download.  `UrlToLocalPath`
// turns the address a player was given into what a provider opens.
// A provider is used by one thread at a time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class EngineFile;

std::string UrlToLocalPath(const std::string& address);

class VideoDataProvider
{
public:
    virtual ~VideoDataProvider() = default;
    // Selects [offset, offset + size) of the source; size 0 (or a size past
    // the end) means up to the end.
    virtual bool Init(const char* path, uint64_t offset, uint64_t size) = 0;
    virtual uint64_t Read(uint64_t count, void* destination) = 0;
    virtual uint64_t ReadAt(uint64_t position, uint64_t count, void* destination) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t GetSize() const = 0;
    virtual uint64_t GetPosition() const = 0;
};

class VideoDataFileProvider : public VideoDataProvider
{
public:
    VideoDataFileProvider() = default;
    ~VideoDataFileProvider() override;
    bool Init(const char* path, uint64_t offset, uint64_t size) override;
    uint64_t Read(uint64_t count, void* destination) override;
    uint64_t ReadAt(uint64_t position, uint64_t count, void* destination) override;
    bool Seek(uint64_t position) override;
    uint64_t GetSize() const override { return m_Size; }
    uint64_t GetPosition() const override;
    const std::string& GetPath() const { return m_Path; }

private:
    void CloseFile();
    EngineFile* m_File = nullptr;
    std::string m_Path;
    uint64_t m_Size = 0;
    uint64_t m_Start = 0;
};

class VideoDataMemProvider : public VideoDataProvider
{
public:
    bool Init(const char* path, uint64_t offset, uint64_t size) override;
    uint64_t Read(uint64_t count, void* destination) override;
    uint64_t ReadAt(uint64_t position, uint64_t count, void* destination) override;
    bool Seek(uint64_t position) override;
    uint64_t GetSize() const override { return m_Data.size(); }
    uint64_t GetPosition() const override { return m_Position; }

protected:
    std::vector<uint8_t> m_Data;
    uint64_t m_Position = 0;
};

// Downloads the whole body of a URL (blocking the calling thread), then keeps
// the selected range of it in memory.  The wait ends at the request's
// time-out, and a body growing past the cap is aborted, so a stalled or
// endless source cannot hold the reader's thread or exhaust memory.
class VideoDataWebProvider : public VideoDataMemProvider
{
public:
    static constexpr uint64_t kDefaultTimeoutMs = 60000;
    static constexpr uint64_t kDefaultBodyCap = uint64_t(1) << 30;

    bool Init(const char* url, uint64_t offset, uint64_t size) override;
    void SetTimeoutMs(uint64_t milliseconds) { m_TimeoutMs = milliseconds == 0 ? kDefaultTimeoutMs : milliseconds; }
    uint64_t GetTimeoutMs() const { return m_TimeoutMs; }
    void SetBodyCap(uint64_t bytes) { m_BodyCap = bytes; }
    uint64_t GetBodyCap() const { return m_BodyCap; }

private:
    uint64_t m_TimeoutMs = kDefaultTimeoutMs;
    uint64_t m_BodyCap = kDefaultBodyCap;
};
