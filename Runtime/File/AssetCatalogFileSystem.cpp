/*
 * Serves read-only files from a folder, turning a prefixed path into an asset name and that name
 * into a file below the folder. Opening, the existence test and the size of an unopened entry
 * share this lookup, so they agree on what counts as an asset. An open entry carries a heap record
 * with descriptor, length and position, and reading, seeking and closing work on that record. A
 * null record means the entry is not open. No lock guards the record, so calls on one entry must
 * not overlap.
 */
#include "Runtime/File/AssetCatalogFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Runtime/File/ShellPaths.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// The open file of an asset entry.
struct AssetCatalogFile
{
    // Owned by the record: Close closes it before the record is freed.
    int fd;
    // Taken once at Open; reads and seeks are bounded by it even if the file grows later.
    uint64_t length;
    uint64_t position;
};

// m_OpenFile is untyped, so the cast holds only for entries opened by this handler.
AssetCatalogFile* OpenFileOf(FileEntryData& entry)
{
    return static_cast<AssetCatalogFile*>(entry.m_OpenFile);
}
}

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix, const char* catalogFolder)
    : m_Prefix(prefix != nullptr ? prefix : ""), m_CatalogFolder(catalogFolder != nullptr ? catalogFolder : "")
{
}

// With the prefix "res:" the path "res:/icons/a" shares four characters, then the slash is
// skipped, which leaves "icons/a".
core::string AssetCatalogFileSystemHandler::AssetNameFromPath(const char* path, const char* prefix)
{
    size_t i = 0;
    while (path[i] != '\0' && prefix[i] != '\0' && path[i] == prefix[i])
        ++i;
    while (path[i] == '/')
        ++i;
    return core::string(path + i);
}

core::string AssetCatalogFileSystemHandler::LoadDataAsset(const core::string& name)
{
    // Worked out on each lookup, so a changed bundle path takes effect without a new handler.
    const core::string folder = !m_CatalogFolder.empty() ? m_CatalogFolder : JoinPath(ShellAppBundlePath(), core::string(kAssetCatalogFolderName));
    struct stat st;
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        PrintConsole("Asset catalog file system is available since iOS9 (path: \"%s\")", name.c_str());
        return core::string();
    }
    // Asset names come from content: they must stay inside the catalog.
    core::string file;
    if (!JoinPathInsideRoot(folder, name, file))
        return core::string();
    // An asset counts only when it has data.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return core::string();
    return file;
}

bool AssetCatalogFileSystemHandler::Open(FileEntryData& entry, int mode, int)
{
    if (mode != kFileOpenRead)
        return false;
    const core::string file = LoadDataAsset(AssetNameFromPath(entry.m_Path, m_Prefix.c_str()));
    if (file.empty())
        return false;
    // A signal can interrupt open, which is then tried again. O_CLOEXEC keeps the descriptor out
    // of programs started by exec.
    int fd;
    do
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    // Asking the descriptor rather than the path ties the length to the file actually opened.
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
    {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // An earlier file is closed only after the new one has opened, so a failed reopen leaves the
    // entry usable as before.
    if (entry.m_OpenFile != nullptr)
        Close(entry);
    AssetCatalogFile* record = ZERUZ_NEW(AssetCatalogFile, kMemFile);
    record->fd = fd;
    record->length = static_cast<uint64_t>(st.st_size);
    record->position = 0;
    entry.m_Handler = this;
    entry.m_AccessHandler = this;
    entry.m_OpenFile = record;
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& actual)
{
    actual = 0;
    AssetCatalogFile* record = OpenFileOf(entry);
    if (record == nullptr)
        return false;
    // With length 100, position 90 and size 20 this gives 10. A position past the end gives 0, and
    // testing it first keeps the unsigned subtraction from wrapping.
    const uint64_t n = position <= record->length ? std::min(size, record->length - position) : 0;
    uint64_t done = 0;
    while (done < n)
    {
        // pread may deliver less than asked, so the loop continues from done.
        const ssize_t got = ::pread(record->fd, static_cast<char*>(buffer) + done, static_cast<size_t>(n - done), static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        // An error or an early end stops the loop, and the call still returns true; actual holds
        // the bytes that arrived.
        if (got <= 0)
            break;
        done += static_cast<uint64_t>(got);
    }
    actual = done;
    // A positioned read also moves the current position, so a following Read continues after it.
    record->position = position + done;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& actual)
{
    AssetCatalogFile* record = OpenFileOf(entry);
    if (record == nullptr)
    {
        actual = 0;
        return false;
    }
    return ReadAt(entry, record->position, size, buffer, actual);
}

bool AssetCatalogFileSystemHandler::Close(FileEntryData& entry)
{
    AssetCatalogFile* record = OpenFileOf(entry);
    if (record == nullptr)
        return false;
    ::close(record->fd);
    ZERUZ_DELETE(record, kMemFile);
    // Clearing the pointer makes a second Close return false instead of freeing the record again.
    entry.m_OpenFile = nullptr;
    entry.m_LastError = kFileErrorNone;
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntryData& entry, int64_t offset, int origin)
{
    AssetCatalogFile* record = OpenFileOf(entry);
    if (record == nullptr)
        return false;
    int64_t target;
    switch (origin)
    {
        case kFileSeekBegin: target = offset; break;
        case kFileSeekCurrent: target = static_cast<int64_t>(record->position) + offset; break;
        // The offset counts backward from the end: length 100 and offset 10 give 90.
        case kFileSeekEnd: target = static_cast<int64_t>(record->length) - offset; break;
        default:
            // An unknown origin rewinds to the start and counts as success.
            record->position = 0;
            return true;
    }
    // Before the start is no position either.
    if (target < 0 || static_cast<uint64_t>(target) > record->length)
        return false;
    record->position = static_cast<uint64_t>(target);
    return true;
}

int64_t AssetCatalogFileSystemHandler::Position(FileEntryData& entry)
{
    AssetCatalogFile* record = OpenFileOf(entry);
    return record != nullptr ? static_cast<int64_t>(record->position) : 0;
}

uint64_t AssetCatalogFileSystemHandler::Size(FileEntryData& entry)
{
    // An open entry answers from its record; otherwise the asset is looked up by path, and a
    // missing one gives 0.
    if (AssetCatalogFile* record = OpenFileOf(entry))
        return record->length;
    const core::string file = LoadDataAsset(AssetNameFromPath(entry.m_Path, m_Prefix.c_str()));
    struct stat st;
    return !file.empty() && ::stat(file.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

bool AssetCatalogFileSystemHandler::HandlesPath(const char* path)
{
    // An empty prefix would match every path in strncmp, so it is ruled out first.
    return !m_Prefix.empty() && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

core::string AssetCatalogFileSystemHandler::ToAbsolutePath(const char* path)
{
    return JoinPath(m_Prefix, core::string(path));
}

void AssetCatalogFileSystemHandler::AttachEntry(FileEntryData& entry)
{
    entry.m_Handler = this;
    entry.m_AccessHandler = this;
}

bool AssetCatalogFileSystemHandler::Exists(FileEntryData& entry)
{
    return !LoadDataAsset(AssetNameFromPath(entry.m_Path, m_Prefix.c_str())).empty();
}
