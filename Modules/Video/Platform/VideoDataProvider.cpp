/*
 * Resolves player addresses and serves a chosen byte range through sources that share one reading
 * interface. Init must come first: it picks the range with a common clamp, and from then on
 * positions count from the start of the range, not of the source. The file source keeps its file
 * open and takes its position from the file's cursor, while the memory source fills a vector once
 * and copies out of it with its own cursor. The download source replaces just the filling step and
 * inherits the reading. Reads at or past the end of the range return 0.
 */
#include "Modules/Video/Platform/VideoDataProvider.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>

#include "Modules/ZeruzWebRequest/Public/DownloadHandler.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"

#include "Runtime/File/EngineFile.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
std::string MakeAbsolute(const std::string& path)
{
    FileSystem* fs = GetFileSystem();
    return fs != nullptr ? std::string(fs->ToAbsolutePath(path.c_str()).c_str()) : path;
}

// Both providers select the same range: the start is clamped to the file and
// a size of 0, or one past the end, takes the rest.
void SelectRange(uint64_t length, uint64_t offset, uint64_t size, uint64_t& start, uint64_t& rangeSize)
{
    // Clamping the start first keeps the subtraction below from wrapping. With a length of 100, an
    // offset of 90 and a size of 20, the start is 90, the rest is 10 and the range gets 10 bytes;
    // an offset of 150 gives an empty range at 100.
    start = std::min(offset, length);
    const uint64_t rest = length - start;
    rangeSize = size >= 1 && size <= rest ? size : rest;
}
}  // namespace

std::string UrlToLocalPath(const std::string& address)
{
    if (address.size() >= 7)
    {
        std::string scheme = address.substr(0, 7);
        for (char& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (scheme == "file://")
            return MakeAbsolute(address.substr(7));
    }
    // Letters followed by "://" mark an address to be fetched, which goes back unchanged. When the
    // whole address is letters, the compare starts at its end, which is still a valid position and
    // simply doesn't match.
    size_t letters = 0;
    while (letters < address.size() && std::isalpha(static_cast<unsigned char>(address[letters])))
        ++letters;
    if (letters > 0 && address.compare(letters, 3, "://") == 0)
        return address;
    return MakeAbsolute(address);
}

VideoDataFileProvider::~VideoDataFileProvider() { CloseFile(); }

void VideoDataFileProvider::CloseFile()
{
    if (m_File == nullptr)
        return;
    if (m_File->IsOpen())
        m_File->Close();
    delete m_File;
    m_File = nullptr;
}

bool VideoDataFileProvider::Init(const char* path, uint64_t offset, uint64_t size)
{
    CloseFile();
    m_Size = 0;
    // If the open fails this object stays allocated but not open, which is why the other methods
    // test IsOpen as well as null. The next Init or the destructor frees it.
    m_File = new EngineFile();
    if (path == nullptr || !m_File->Open(core::string(path), kFileOpenRead))
        return false;
    SelectRange(m_File->GetSize(), offset, size, m_Start, m_Size);
    m_Path = path;
    Seek(0);
    return true;
}

uint64_t VideoDataFileProvider::Read(uint64_t count, void* destination)
{
    if (m_File == nullptr || !m_File->IsOpen())
        return 0;
    const uint64_t position = GetPosition();
    if (position >= m_Size)
        return 0;
    // The count is cut to what is left of the range, so a read can't run into the bytes that
    // follow it in the same file.
    return m_File->ReadAt(m_Start + position, destination, std::min(m_Size - position, count));
}

uint64_t VideoDataFileProvider::ReadAt(uint64_t position, uint64_t count, void* destination)
{
    if (m_File == nullptr || !m_File->IsOpen() || position >= m_Size)
        return 0;
    return m_File->ReadAt(m_Start + position, destination, std::min(m_Size - position, count));
}

bool VideoDataFileProvider::Seek(uint64_t position)
{
    if (m_File == nullptr || !m_File->IsOpen())
        return false;
    position = std::min(position, m_Size);
    // A zero-byte read places the file's cursor. Read and GetPosition both derive the position
    // from that cursor, so there is no second counter to keep in step.
    m_File->ReadAt(m_Start + position, nullptr, 0);
    return true;
}

uint64_t VideoDataFileProvider::GetPosition() const
{
    if (m_File == nullptr || !m_File->IsOpen())
        return 0;
    const uint64_t p = m_File->GetPosition();
    return p > m_Start ? p - m_Start : 0;
}

bool VideoDataMemProvider::Init(const char* path, uint64_t offset, uint64_t size)
{
    m_Data.clear();
    m_Position = 0;
    EngineFile file;
    if (path == nullptr || !file.Open(core::string(path), kFileOpenRead))
        return false;
    uint64_t start = 0, length = 0;
    SelectRange(file.GetSize(), offset, size, start, length);
    // An empty range is a success here, with nothing to read; the download's Init reports it as a
    // failure.
    if (length == 0)
        return file.Close(), true;
    m_Data.resize(length);
    const uint64_t got = file.ReadAt(start, m_Data.data(), length);
    file.Close();
    // A short read drops the partial data, so a failed Init never leaves a truncated range behind.
    if (got != length)
    {
        m_Data.clear();
        return false;
    }
    return true;
}

uint64_t VideoDataMemProvider::Read(uint64_t count, void* destination)
{
    const uint64_t n = ReadAt(m_Position, count, destination);
    m_Position += n;
    return n;
}

uint64_t VideoDataMemProvider::ReadAt(uint64_t position, uint64_t count, void* destination)
{
    if (m_Data.empty() || position >= m_Data.size())
        return 0;
    const uint64_t n = std::min<uint64_t>(count, m_Data.size() - position);
    if (n > 0)
        std::memcpy(destination, m_Data.data() + position, n);
    return n;
}

bool VideoDataMemProvider::Seek(uint64_t position)
{
    m_Position = std::min<uint64_t>(position, m_Data.size());
    return true;
}

bool VideoDataWebProvider::Init(const char* url, uint64_t offset, uint64_t size)
{
    m_Data.clear();
    m_Position = 0;
    if (url == nullptr)
        return false;
    ZeruzWebRequest* request = ZeruzWebRequest::Create();
    if (request == nullptr)
    {
        ErrorString("Cannot download video: no web request can be made");
        return false;
    }
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    request->SetDownloadHandler(handler);
    if (request->GetState() == kWebRequestCreated)
    {
        request->SetUrl(core::string(url));
        request->SetTimeout(m_TimeoutMs);
    }
    bool aborted = false;
    if (request->Begin() == kWebErrorOK)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_TimeoutMs);
        while (!request->IsFinished())
        {
            if (!aborted && (handler->GetReceivedBytes() > m_BodyCap || std::chrono::steady_clock::now() >= deadline))
            {
                // The transport ends the request once aborted; keep waiting
                // for that so nothing writes into the handler after it goes.
                aborted = true;
                request->Abort();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // A body may have come in whole between two checks.
    aborted = aborted || handler->GetReceivedBytes() > m_BodyCap;
    // The cap applies to the whole body, before the range is cut out of it; a body of exactly the
    // cap is still accepted.
    if (!aborted && request->GetState() == kWebRequestDone)
    {
        const uint64_t length = handler->GetDataLength();
        uint64_t start = 0, kept = 0;
        SelectRange(length, offset, size, start, kept);
        if (kept > 0)
            m_Data.assign(handler->GetData() + start, handler->GetData() + start + kept);
    }
    else if (aborted)
        ErrorStringMsg("Video download of %s stopped: %s", url, handler->GetReceivedBytes() > m_BodyCap ? "body too large" : "timed out");
    handler->Release();
    request->Release();
    return !m_Data.empty();
}
